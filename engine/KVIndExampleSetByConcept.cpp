/*
 * Owns a record set together with the start positions of its groups, and merges two such pairs.
 * The starts are valid only for the record order they were made with, so merge builds a new set
 * and new starts side by side and puts both in place at the end. The destructor deletes both
 * lists, which is why the copy constructor duplicates them.
 */
#include "engine/KVIndExampleSetByConcept.h"

KVIndExampleSetByConcept::KVIndExampleSetByConcept(KVIndExampleSet* records, long groupingObject,
                                                   T_KVList<int32_t>* groupStarts)
    : m_records(records), m_groupStarts(groupStarts), m_groupingObject(groupingObject) {}

KVIndExampleSetByConcept::KVIndExampleSetByConcept(const KVIndExampleSetByConcept& other)
    : m_records(new KVIndExampleSet(*other.m_records)),
      m_groupStarts(new T_KVList<int32_t>(*other.m_groupStarts)),
      m_groupingObject(other.m_groupingObject) {}

KVIndExampleSetByConcept::~KVIndExampleSetByConcept() {
    delete m_records;
    delete m_groupStarts;
}

void KVIndExampleSetByConcept::merge(const KVIndExampleSetByConcept* other, double factor) {
    // A set merged with itself stays as it is and is not doubled.
    if (!other || other == this || other->m_records->getCount() == 0) return;
    const KVIndExampleSet& mine = *m_records;
    const KVIndExampleSet& theirs = *other->m_records;
    // Own weights are needed as soon as one side has them or factor is not 1, since the factor has
    // nowhere else to be kept. weightAt then supplies the values for a side without its own.
    int weighted = mine.hasWeights() || theirs.hasWeights() || factor != 1.0;

    long total = mine.getCount() + theirs.getCount();
    auto* records = new KVIndExampleSet(mine.getEngineWeights());
    records->getRecords().alloc(total);
    if (weighted) records->getWeights().alloc(total);
    int32_t* outRecords = records->getRecords().getList();
    double* outWeights = weighted ? records->getWeights().getList() : nullptr;

    auto* starts = new T_KVList<int32_t>(16, 16);
    starts->push(0);
    const long groups = getGroupCount();
    const long otherGroups = other->getGroupCount();
    const int32_t* myStarts = m_groupStarts->getList();
    const int32_t* theirStarts = other->m_groupStarts->getList();
    const int32_t* myRecords = mine.getRecords().getList();
    const int32_t* theirRecords = theirs.getRecords().getList();
    long out = 0;
    // Within a group this set's records come first, then the other's. Starts 0, 2, 3 merged with
    // 0, 1, 3 give groups of 2 + 1 and 1 + 2 records, so the new starts are 0, 3, 6.
    for (long g = 0; g < groups; ++g) {
        for (long i = myStarts[g]; i < myStarts[g + 1]; ++i) {
            outRecords[out] = myRecords[i];
            if (outWeights) outWeights[out] = mine.weightAt(i);
            ++out;
        }
        // This set's group count decides: further groups of other are left out, and where other
        // has fewer, the group keeps just its own records.
        if (g < otherGroups) {
            for (long i = theirStarts[g]; i < theirStarts[g + 1]; ++i) {
                outRecords[out] = theirRecords[i];
                if (outWeights) outWeights[out] = theirs.weightAt(i) * factor;
                ++out;
            }
        }
        starts->push(out);
    }
    // Records outside every group (mismatched groupings) are dropped; keep the counts exact.
    records->getRecords().alloc(out);
    while (records->getRecords().getCount() > out)
        records->getRecords().removeIndex(records->getRecords().getCount() - 1);
    if (weighted)
        while (records->getWeights().getCount() > out)
            records->getWeights().removeIndex(records->getWeights().getCount() - 1);

    // Deleted only now, because mine, myStarts and myRecords refer to the old lists throughout the
    // loops.
    delete m_records;
    delete m_groupStarts;
    m_records = records;
    m_groupStarts = starts;
}
