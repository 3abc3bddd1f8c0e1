#pragma once

#include "attributes/KVIndValueGrouping.h"
#include "attributes/T_KVIndConceptNode.h"
#include "attributes/T_KVIndSymbolicData.h"

// Statistics of an unordered Symbolic object at a tree node. It keeps no record lists: it
// reads its tree node's records grouped by class and their codes from the column. A split on
// it makes one branch per group of values, found by the grouping search when it is evaluated.
template <class T> class T_KVIndSymbolicAttributeNode : public T_KVIndConceptNode<T> {
public:
    using Storage = KVIndStorage<T>;

    explicit T_KVIndSymbolicAttributeNode(T_KVIndSymbolicData<T>* column);

    _KVIndAttributeNode* copyNode() const override;
    int allValuesEqual() override;
    void mergeSorted(_KVIndAttributeNode*) override {}
    void absorbNode(_KVIndAttributeNode* other) override;
    KVIndPartition* partitionFromRanges(const T_KVPtrList<_KVIndRange>* ranges) override;
    long branchOfValue(double value, int unknown, const T_KVPtrList<_KVIndRange>* ranges) override;
    KVIndPartition* makePartition() override;
    void splitToChildren(KVIndPartition* partition, KVPtrList* out) override;
    void releaseLists() override {}
    int hasNoLists() const override { return 0; }
    void takeLists(_KVIndAttributeNode*) override {}
    void rebuildLists() override {}
    void writeTest(cstr* out, const _KVIndRange* range) override;
    void writeTestSql(cstr* out, const _KVIndRange* range) override;
    int readRange(KVBinStream& stream, _KVIndRange** out) override;
    int writeRange(KVBinStream& stream, const _KVIndRange* range) override;
    int writeDistribution(cstr* out) override;
    void computeDistribution(T_KVList<double>* out, int counts) override;
    KVIndExampleSetByConcept* createExampleSetByConcept(const KVIndExampleSet& records) override;
    void evaluatePower(_KVIndAttributeNode* conceptNode) override;

    const KVIndValueGroups& getGroups() const { return m_groups; }
    void setGroups(const KVIndValueGroups& groups) { m_groups = groups; }

private:
    // Partition of the owner's records from a branch per code (domain size + 1 entries).
    KVIndPartition* partitionByCode(const std::vector<int32_t>& branchOfCode, long branches);
    uint32_t code(int32_t record) const {
        const uint32_t c = uint32_t(m_data->values()[record]);
        const uint32_t d = uint32_t(m_data->getDomainSize());
        return c > d ? d : c;
    }

    T_KVIndSymbolicData<T>* m_data;
    KVIndValueGroups m_groups;
};
