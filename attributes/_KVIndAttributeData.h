#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/KVFailer.h"
#include "util/T_KVList.h"

class KVDataBase;
class KVIndNode;
class _KVIndAttributeNode;
class KVIndExampleSetByConcept;
class KVIndWorkers;
struct KVIndScratch;

// The value column of one object: the value of every record of set 0 in the narrowest storage
// that holds the object, and for ordered objects the records sorted by value. Owned by the
// engine; creates the statistics of its object at tree nodes.
class _KVIndAttributeData : public KVFailer {
public:
    _KVIndAttributeData(KVDataBase* data, long object, T_KVList<double>* weights,
                        T_KVList<int32_t>* recordNumbers);
    _KVIndAttributeData(const _KVIndAttributeData&) = delete;
    _KVIndAttributeData& operator=(const _KVIndAttributeData&) = delete;
    ~_KVIndAttributeData() override;

    // Empty unless a language library replaces it: columns report through the data base's
    // messages.
    const _KVErrMsg* getArrayErrors() const override { return _sArrayError; }
    static const _KVErrMsg* _sArrayError;

    // Statistics of this object for the given records (0-based column indexes), handed to
    // KVIndNode::insertAttributeNode.
    virtual void insertChildAttributeNode(KVIndNode* node, const T_KVList<int32_t>* records) = 0;
    // The same statistics, owned by the caller (null from a column that makes none);
    // allRecords: records holds every index of the column in order. Reads and changes nothing
    // shared but this thread's scratch and this column's own tie bits.
    virtual _KVIndAttributeNode* childAttributeNode(const T_KVList<int32_t>*, bool) {
        return nullptr;
    }
    // Statistics with no records, handed to KVIndNode::attachAttributeNode.
    virtual void attachRootAttributeNode(KVIndNode* node) = 0;
    // A new, empty record set grouped by this object's values; the caller owns it.
    virtual KVIndExampleSetByConcept* createRootExampleSetByConcept() = 0;
    // Makes this the engine's one expanded column and returns its values as doubles.
    virtual T_KVList<double>* growColumn() = 0;
    virtual int clearColumn() = 0;
    // The value of a record as a double, answering 1: a value code always (the unknown one is
    // the domain size); a number when known, or when unknownIsValue is set (then the stored
    // unknown value). 0, writing nothing, for an unknown number otherwise or a bad index.
    virtual int getColumnValue(long index, int unknownIsValue, double* value) const = 0;
    // Storage code of the column (1 to 8).
    virtual int32_t getStorage() const = 0;
    // Number of records in the column.
    virtual long getCount() const = 0;
    // An ordered column's lists of column indexes, known records in value order then unknown
    // ones, for the engine to fill when it made the column without its order; nulls for a
    // symbolic column.
    // ties: the known records' tie bits, as KVDataBase::OrderJob::finish fills them.
    struct OrderLists {
        T_KVList<int32_t>* known = nullptr;
        T_KVList<int32_t>* unknown = nullptr;
        std::vector<uint64_t>* ties = nullptr;
    };
    virtual OrderLists orderLists() { return {}; }

    long getAttributeNumber() const { return m_object; }
    KVDataBase* getDataBase() const { return m_data; }
    T_KVList<double>* getWeights() const { return m_weights; }
    T_KVList<int32_t>* getRecordNumbers() const { return m_recordNumbers; }
    // Number of values of a symbolic or ordered symbolic object (its unknown code).
    int32_t getDomainSize() const { return m_domainSize; }
    int32_t getType() const { return m_type; }
    int isSymbolicType() const { return m_type == 0 || m_type == 1 ? 1 : 0; }
    // The engine's weights when every record weighs 1.0 (the searches then skip reading them),
    // else null.
    const T_KVList<double>* getUnitWeights() const { return m_unitWeights ? m_weights : nullptr; }
    // The engine's threads, whose work arrays the statistics of this object use.
    void setWorkers(KVIndWorkers* workers) { m_workers = workers; }
    KVIndWorkers* getWorkers() const { return m_workers; }
    // Work arrays of the calling thread: the engine's, or the column's own when no engine
    // gave its threads.
    KVIndScratch& scratch();

    // An empty T_KVList of the storage's element type (capacity and step 16), for
    // KVDataBase::getValueLists; null for code 0 or an unknown code.
    static void* newValueList(int32_t storage);
    static void deleteValueList(int32_t storage, void* list);
    // The column of the class that fits the object's type and storage code; it takes over
    // values (made by newValueList and filled). Ordered columns read their sorted order from
    // the data base, unless orderLater: the caller then fills orderLists(). Null, with values
    // deleted, for a storage code that fits no column. unitWeights 0 or 1 says whether every
    // weight is 1 (the caller looked once for all its columns); -1 looks at them.
    static _KVIndAttributeData* create(KVDataBase* data, int32_t object, int32_t type,
                                       int32_t storage, T_KVList<double>* weights,
                                       T_KVList<int32_t>* recordNumbers,
                                       _KVIndAttributeData** cache, void* values,
                                       bool orderLater = false, int unitWeights = -1);
    static bool allUnitWeights(const T_KVList<double>& weights);

protected:
    T_KVList<double>* m_weights;
    T_KVList<int32_t>* m_recordNumbers;
    KVDataBase* m_data;
    long m_object;
    int32_t m_type = 0;
    int32_t m_domainSize = 0;
    bool m_unitWeights = false;
    KVIndWorkers* m_workers = nullptr;
    std::unique_ptr<KVIndScratch> m_ownScratch;
};
