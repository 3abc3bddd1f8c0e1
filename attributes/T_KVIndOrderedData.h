#pragma once

#include "attributes/T_KVIndAttributeData.h"

// Value column of an ordered object (Integer, Real, dates and times, Ordered Symbolic): the
// stored values and, sorted once, the column indexes of the known records in value order and
// those of the unknown records. Child statistics inherit the order by filtering.
template <class T> class T_KVIndOrderedData : public T_KVIndAttributeData<T> {
public:
    using Storage = KVIndStorage<T>;

    // Reads the sorted order of set 0 from the data base (cached in the data file, or sorted
    // and cached), unless the engine fills it itself (orderLater; see orderLists).
    T_KVIndOrderedData(KVDataBase* data, long object, T_KVList<double>* weights,
                       T_KVList<int32_t>* recordNumbers, _KVIndAttributeData** cache,
                       T_KVList<T>* values, bool orderLater = false);

    void insertChildAttributeNode(KVIndNode* node, const T_KVList<int32_t>* records) override;
    _KVIndAttributeNode* childAttributeNode(const T_KVList<int32_t>* records,
                                            bool allRecords) override;
    void attachRootAttributeNode(KVIndNode* node) override;
    KVIndExampleSetByConcept* createRootExampleSetByConcept() override;

    _KVIndAttributeData::OrderLists orderLists() override {
        return {&m_known, &m_unknown, &m_tieBits};
    }
    const T_KVList<int32_t>& getKnown() const { return m_known; }
    const T_KVList<int32_t>& getUnknown() const { return m_unknown; }
    // Per known record, a bit set when its value equals the one before (bit p of word p / 64);
    // empty unless the engine sorted the column itself and no root has taken them yet (the
    // first tree's root, made right after the sort, takes them: later roots read the values).
    const std::vector<uint64_t>& getTieBits() const { return m_tieBits; }
    void dropTieBits() { std::vector<uint64_t>().swap(m_tieBits); }

private:
    T_KVList<int32_t> m_known;
    T_KVList<int32_t> m_unknown;
    std::vector<uint64_t> m_tieBits;
};
