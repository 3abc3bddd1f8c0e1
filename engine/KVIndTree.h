#pragma once

#include <memory>

#include "data/KVFailer.h"
#include "data/KVIndPreferences.h"
#include "data/KVTreePreferences.h"
#include "engine/KVIndNode.h"
#include "util/T_KVPtrList.h"
#include "util/cstr.h"

class KVBinStream;
class KVDataBase;
class KVError;
class KVIndMotor;
class KVIndPreferences;
class KVIndRegisteredPreferences;

// A decision tree: its own root node, plus its name, display options and the registry of the
// building options its nodes were developed with (each kept once, reference-counted).
class KVIndTree : public KVIndNode, public KVFailer {
public:
    KVIndTree(KVDataBase* data, KVIndMotor* engine, KVError* error, KVTreePreferences* display);
    KVIndTree(const KVIndTree&) = delete;
    KVIndTree& operator=(const KVIndTree& other);
    ~KVIndTree() override;

    // A deep copy; the caller owns it.
    KVIndTree* copy() const;

    KVDataBase* getDataBase() const { return m_data; }
    KVIndMotor* getIndMotor() const { return m_motor; }
    const char* getName() const { return m_treeName.c(); }
    void setName(const char* name) { m_treeName = cstr(name ? name : ""); }
    KVTreePreferences* getTreePreferences() const { return &m_display; }
    void setBinStream(KVBinStream* stream) { m_stream = stream; }
    KVBinStream* getBinStream() const { return m_stream; }
    KVError* getKeptError() const { return m_keptError; }

    // The tree record, through the stream given to setBinStream; value is kept by no reader.
    int write(int value);
    // Replaces the tree by the record; on a failure the tree is left empty (a root alone).
    int read();

    // Records reach a tree through the engine.
    int insertExamples(T_KVList<int32_t>*, T_KVList<double>*) { return 0; }
    // Records the engine gives the tree when one of its nodes first needs them (needRecords),
    // passed down with the building options current when they were given.
    void setPendingRecords(std::shared_ptr<const T_KVList<int32_t>> records,
                           const KVIndPreferences* options);
    bool hasPendingRecords() const { return m_pending != nullptr; }

    // Appends every node (pre-order) whose share of value among its records for object is
    // strictly above threshold.
    void collectNodesWhereGoodValueDistribution(T_KVPtrList<KVIndNode>* nodes, int32_t object,
                                                int32_t value, double threshold);

    // Option registry.
    const KVIndPreferences* registerPref();
    const KVIndPreferences* registerPrefIndex(long index);
    void unregisterPref(const KVIndPreferences* options);
    long findPrefIndex(const KVIndPreferences* options) const;
    const KVIndPreferences* findPref(long index) const;
    long getPrefCount() const { return m_registry.getCount(); }
    long getPrefUseCount(long index) const;

    const _KVErrMsg* getArrayErrors() const override;
    static void setArrayErrors(const _KVErrMsg* table) { _sArrayError = table; }
    static const _KVErrMsg* _sArrayError;

    // Appends the message of code to the collector and returns code.
    int reportError(int code) const { return report(code); }
    // Variance and known weight of a numeric object to analyze over the root's records, cached.
    double rootConceptVariance(double* weight);

    // Colours of the bar charts: the display options' own list, completed in place to n entries
    // so that the colours shown are the ones saved with the tree; null when it cannot be read.
    T_KVList<int32_t>* barChartColors(int n);
    // The same completion on any list (a copy for a legend, say).
    static void CompleteBarChartColors(T_KVList<int32_t>& colors, int n);

private:
    friend class KVIndNode;
    // Data-base record numbers and the building options they are to be passed down with: those
    // of the time they were given, as if the tree had taken them then.
    struct PendingRecords {
        std::shared_ptr<const T_KVList<int32_t>> records;
        KVIndPreferences options;
    };
    // Gives the tree the records set aside by setPendingRecords.
    void givePendingRecords();
    // Deletes every node below the root and the registry; the root becomes undeveloped.
    void dropContent();
    static int testValueDistribution(KVIndNode* node, void* user);

    KVDataBase* m_data;
    KVIndMotor* m_motor;
    cstr m_treeName;
    T_KVPtrList<KVIndRegisteredPreferences> m_registry;
    KVIndRegisteredPreferences* m_remembered = nullptr;
    long m_rememberedIndex = -1;
    mutable KVTreePreferences m_display;
    KVBinStream* m_stream = nullptr;
    KVError* m_keptError;

    const void* m_varianceSet = nullptr;
    long m_varianceCount = -1;
    long m_varianceConcept = -1;
    double m_variance = 0.0;
    double m_varianceWeight = 0.0;
    std::unique_ptr<PendingRecords> m_pending;
};
