#pragma once

#include "engine/KVIndExampleSet.h"

// A node's records grouped by the value of the object to analyze: group g holds the records at
// positions groupStarts[g] up to groupStarts[g + 1]; the last start is the record count.
class KVIndExampleSetByConcept {
public:
    // Takes ownership of both lists.
    KVIndExampleSetByConcept(KVIndExampleSet* records, long groupingObject,
                             T_KVList<int32_t>* groupStarts);
    KVIndExampleSetByConcept(const KVIndExampleSetByConcept& other);
    KVIndExampleSetByConcept& operator=(const KVIndExampleSetByConcept&) = delete;
    ~KVIndExampleSetByConcept();

    // Adds other's records group by group, other's weights multiplied by factor.
    void merge(const KVIndExampleSetByConcept* other, double factor);

    KVIndExampleSet* getExampleSet() const { return m_records; }
    T_KVList<int32_t>* getGroupStarts() const { return m_groupStarts; }
    long getGroupingObject() const { return m_groupingObject; }
    long getGroupCount() const {
        return m_groupStarts->getCount() > 0 ? m_groupStarts->getCount() - 1 : 0;
    }
    long getCount() const { return m_records->getCount(); }
    double getWeight() const { return m_records->getWeight(-1); }

private:
    KVIndExampleSet* m_records;
    T_KVList<int32_t>* m_groupStarts;
    long m_groupingObject;
};
