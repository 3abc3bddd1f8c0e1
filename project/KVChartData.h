// One picture of the project: the chart settings, the records it covers and the series computed
// from their values (frequencies of a symbolic object, density curves of a numeric one, or X-Y
// point sets), optionally split by the values of a symbolic object. Kept by the project and
// written as a picture record in the project file.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "data/KVFailer.h"
#include "project/ChartSettings.h"
#include "project/KVPictureRecord.h"
#include "util/KVStrList.h"
#include "util/T_KVList.h"
#include "util/cstr.h"

class KVBinStream;
class KVDataBase;
class KVError;
class KVIndMotor;
class KVIndNode;
class KVProject;

class KVChartData : public KVFailer, public KVPictureRecord {
public:
    enum Code {
        kCannotCreate = 1,
        kOleError = 2,
        kTooManyValues = 3,
        kDamagedRecord = 4,
    };
    // Labels of string 506, in its order.
    enum SeriesLabel { kFrequency = 0, kDensity = 1, kValue = 2, kTotal = 3 };
    // Points of a density curve.
    static constexpr int32_t kGridPoints = 101;
    // A stored picture with more value arrays than this is refused (the chart shows far fewer).
    static constexpr int32_t kMaxArrays = 1 << 20;

    class Accumulator;
    // Runs task(i) for every i below count on the engine's threads; returns once all are done.
    using Runner = std::function<void(long count, const std::function<void(long)>& task)>;

    KVChartData(KVError* error, KVProject* project);
    KVChartData(const KVChartData&) = delete;
    KVChartData& operator=(const KVChartData&) = delete;
    ~KVChartData() override;

    // The factory through which the project reads its pictures.
    static KVPictureRecord* create(KVError* error, KVProject* project);

    const _KVErrMsg* getArrayErrors() const override { return _sArrayError; }
    static void setArrayErrors(const _KVErrMsg* table) { _sArrayError = table; }
    static const _KVErrMsg* _sArrayError;
    static const _KVErrMsg kDefaultMessages[];

    // Takes the data base, a copy of the records (numbers from 1) and of the settings, clears
    // the objects the chart type does not use and sets the axis titles. Returns 0.
    int setParameters(KVDataBase* data, const T_KVList<int32_t>& records,
                      const ChartSettings& settings);
    // The series, from the values the engine holds (the node's engine, else the one given by
    // setMotor, else the project's). 0, or 1 with message 1 when the values cannot be read or
    // the work failed.
    int compute(KVIndNode* node);
    // The engine a picture of the whole population reads, in place of the project's.
    void setMotor(KVIndMotor* motor) { m_motor = motor; }

    // A deep copy without the kernel parameters; the caller owns it.
    KVChartData* clone() const override;

    // The picture record. Writing: 0, the stream's code for a string or a list, else 1.
    // Reading: 0, or the first failure's code with message 4 (a damaged record: short, with
    // counts, a chart type or object ids out of range, or a value that is not a number).
    int write(KVBinStream& out) const override;
    int read(KVDataBase* data, KVBinStream& in) override;

    // Appends the code's message (marked when first) and returns the code; the second adds the
    // exception's own message.
    int error(int code);
    int error(int code, const std::exception& e);

    int32_t getPointCount() const { return m_pointCount; }
    int32_t getSeriesCount() const { return int32_t(m_arrays.size()); }
    const std::vector<double>& getArray(int32_t i) const { return m_arrays[size_t(i)]; }
    const T_KVList<int32_t>& getArrayLengths() const { return m_arrayLengths; }
    const KVStrList& getCategoryNames() const { return m_categoryNames; }
    const KVStrList& getSeriesNames() const { return m_seriesNames; }
    const KVStrList& getXValueNames() const { return m_xValueNames; }
    const KVStrList& getZValueNames() const { return m_zValueNames; }
    const cstr& getXTitle() const { return m_xTitle; }
    const cstr& getYTitle() const { return m_yTitle; }
    const cstr& getZTitle() const { return m_zTitle; }
    const ChartSettings& getSettings() const { return m_settings; }
    int32_t getXObject() const { return m_xObject; }
    int32_t getYObject() const { return m_yObject; }
    int32_t getZObject() const { return m_zObject; }
    const T_KVList<int32_t>& getRecords() const { return m_records; }
    KVDataBase* getDataBase() const { return m_data; }
    KVProject* getProject() const { return m_project; }
    const char* getName() const override { return m_name.c(); }
    void setName(const char* name) override { m_name = name ? name : ""; }
    // The bandwidth of the last density computation, 0 before one.
    double getBandwidth() const { return m_kernel.bandwidth; }

private:
    struct KernelParameters {
        double bandwidth = 0;
        double cutOff = 7.0;
    };

    void clearSeries();
    int computePoints(KVIndMotor* motor);
    int computeSeries(KVIndMotor* motor);
    void computeFrequencies(const Accumulator& total, const std::vector<Accumulator>& byZ);
    // The total curve is that of total, or with totalOfGroups the sum of the groups' curves.
    void computeDensities(const Accumulator& total, const std::vector<Accumulator>& byZ,
                          bool totalOfGroups, const Runner& run);
    // One list per object, one value per record, unknown numbers as the unknown-real marker;
    // weights (when asked) the engine's weight of each record. 0 or 1 (message 1).
    int readValues(KVIndMotor* motor, const std::vector<int32_t>& objects,
                   std::vector<std::vector<double>>& columns, std::vector<double>* weights);
    void readValueNames(int32_t object, KVStrList& names) const;
    const char* seriesLabel(SeriesLabel label) const;
    int refuse(int code);

    ChartSettings m_settings;
    KVProject* m_project;
    KVDataBase* m_data = nullptr;
    KVIndMotor* m_motor = nullptr;
    cstr m_name;
    int32_t m_xObject = -1;
    int32_t m_yObject = -1;
    int32_t m_zObject = -1;
    T_KVList<int32_t> m_records{16, 16};
    std::vector<std::vector<double>> m_arrays;
    int32_t m_pointCount = 0;
    T_KVList<int32_t> m_arrayLengths{16, 16};
    KVStrList m_categoryNames;
    KVStrList m_seriesNames;
    KVStrList m_xValueNames;
    KVStrList m_zValueNames;
    cstr m_xTitle;
    cstr m_yTitle;
    cstr m_zTitle;
    KVStrList m_seriesLabels;
    KernelParameters m_kernel;
};
