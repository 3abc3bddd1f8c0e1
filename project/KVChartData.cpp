/*
 * Holds one chart's settings, record list and computed series, and while the library loads
 * registers its message table and the factory that makes empty charts. setParameters turns the
 * settings into object ids and axis titles, clearSeries drops the computed values but leaves those
 * alone, and clone copies both. Failures go to an optional collector, and the code is handed back
 * so a caller can report and return in one step.
 */
#include "project/KVChartData.h"

#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "data/KVMessageTables.h"

const _KVErrMsg KVChartData::kDefaultMessages[] = {
    {kCannotCreate, "Cannot create a chart."},
    {kOleError, "Ole Error."},
    {kTooManyValues, "Too many values."},
    {kDamagedRecord, "A chart of the project is damaged and cannot be read."},
    {-1, nullptr},
};
const _KVErrMsg* KVChartData::_sArrayError = KVChartData::kDefaultMessages;
// A language library replaces the table along with the data library's own.
static KVMessageTableRegistrar s_register("KVChartData", &KVChartData::_sArrayError);

namespace {
constexpr unsigned kSeriesLabelsString = 506;
const char* const kSeriesLabels[] = {"Frequency", "Density", "Value", "Total"};

// Pictures are read by the project as soon as this library is loaded.
const bool kFactoryInstalled = (KVSetPictureFactory(&KVChartData::create), true);
} // namespace

KVPictureRecord* KVChartData::create(KVError* error, KVProject* project) {
    return new KVChartData(error, project);
}

KVChartData::KVChartData(KVError* error, KVProject* project) : KVFailer(error), m_project(project) {
    // The one string holds all the labels, parted by commas in SeriesLabel order, so the enum
    // value indexes the list directly.
    m_seriesLabels.loadString(kSeriesLabelsString, ',');
}

KVChartData::~KVChartData() = default;

const char* KVChartData::seriesLabel(SeriesLabel label) const {
    // Without the string (no resources loaded, or a language that lacks it) the built-in
    // English labels serve.
    if (m_seriesLabels.getCount() > int32_t(label) && *m_seriesLabels[int32_t(label)])
        return m_seriesLabels[int32_t(label)];
    return kSeriesLabels[label];
}

int KVChartData::error(int code) {
    // The collector may be null; the code is returned either way.
    if (m_error) m_error->error(getErrorMessage(code));
    return code;
}

int KVChartData::error(int code, const std::exception& e) {
    if (m_error) m_error->error(getErrorMessage(code), e);
    return code;
}

int KVChartData::setParameters(KVDataBase* data, const T_KVList<int32_t>& records,
                               const ChartSettings& settings) {
    m_data = data;
    m_records = records;
    m_settings = settings;
    const int32_t type = m_settings.chartType;
    // Type 0 thus keeps x alone, type 2 keeps x and z, type 4 keeps x and y, and type 5 keeps all
    // three.
    if (type == 0 || type == 1 || type == 4) m_settings.zObject = -1;
    if (type != 4 && type != 5) m_settings.yObject = -1;
    m_xObject = m_settings.xObject;
    m_yObject = m_settings.yObject;
    m_zObject = m_settings.zObject;

    // Emptied first, so an object that is now -1 cannot leave its former title behind.
    m_xTitle = "";
    m_yTitle = "";
    m_zTitle = "";
    if (!m_data) return 0;
    if (m_data->validAttribute(m_xObject)) m_data->attributeName(m_xObject, m_xTitle, 0);
    if (m_data->validAttribute(m_yObject))
        m_data->attributeName(m_yObject, m_yTitle, 0);
    else if (m_data->validAttribute(m_xObject))
        m_yTitle = seriesLabel(isChartSymbolicType(m_data->attributeType(m_xObject)) ? kFrequency
                                                                                     : kDensity);
    if (m_data->validAttribute(m_zObject)) m_data->attributeName(m_zObject, m_zTitle, 0);
    return 0;
}

// The point count goes with the arrays because it gives their length; settings, titles and records
// stay.
void KVChartData::clearSeries() {
    m_arrays.clear();
    m_pointCount = 0;
    m_arrayLengths.clear();
    m_categoryNames.clear();
    m_seriesNames.clear();
    m_xValueNames.clear();
    m_zValueNames.clear();
}

// The data base and engine are shared by pointer, not copied. m_kernel is left at its defaults, so
// getBandwidth answers 0 on the copy.
KVChartData* KVChartData::clone() const {
    auto* copy = new KVChartData(m_error, m_project);
    copy->m_settings = m_settings;
    copy->m_data = m_data;
    copy->m_motor = m_motor;
    copy->m_name = m_name;
    copy->m_xObject = m_xObject;
    copy->m_yObject = m_yObject;
    copy->m_zObject = m_zObject;
    copy->m_records = m_records;
    copy->m_arrays = m_arrays;
    copy->m_pointCount = m_pointCount;
    copy->m_arrayLengths = m_arrayLengths;
    copy->m_categoryNames = m_categoryNames;
    copy->m_seriesNames = m_seriesNames;
    copy->m_xValueNames = m_xValueNames;
    copy->m_zValueNames = m_zValueNames;
    copy->m_xTitle = m_xTitle;
    copy->m_yTitle = m_yTitle;
    copy->m_zTitle = m_zTitle;
    return copy;
}
