#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "attributes/T_KVIndConceptNode.h"
#include "attributes/T_KVIndOrderedData.h"

// Statistics of an ordered object at a tree node: the node's records in value order (known
// values) and those with an unknown value, thresholds by hand and the cuts of the last
// evaluation. Lists are filtered to the children, merged on insertion, released while the tree
// node sleeps and rebuilt when it wakes; they are never sorted again.
// An allocator whose resize leaves new bytes as they are: a split writes every mark and code of
// a child's lists, so zeroing them first would be one more pass over fresh memory.
template <class T> struct KVIndUninitialized : std::allocator<T> {
    template <class U> struct rebind { using other = KVIndUninitialized<U>; };
    KVIndUninitialized() = default;
    template <class U> KVIndUninitialized(const KVIndUninitialized<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};
using KVIndListBytes = std::vector<unsigned char, KVIndUninitialized<unsigned char>>;

template <class T> class T_KVIndOrderedAttributeNode : public T_KVIndConceptNode<T> {
public:
    using Storage = KVIndStorage<T>;

    // Takes ownership of both sets (null for none: the node is then asleep).
    T_KVIndOrderedAttributeNode(T_KVIndOrderedData<T>* column, KVIndExampleSet* known,
                                KVIndExampleSet* unknown);
    ~T_KVIndOrderedAttributeNode() override;

    _KVIndAttributeNode* copyNode() const override;
    int setThresholds(const T_KVList<double>& thresholds) override;
    int allValuesEqual() override;
    void mergeSorted(_KVIndAttributeNode* other) override;
    void absorbNode(_KVIndAttributeNode* other) override;
    KVIndPartition* partitionFromRanges(const T_KVPtrList<_KVIndRange>* ranges) override;
    long branchOfValue(double value, int unknown, const T_KVPtrList<_KVIndRange>* ranges) override;
    KVIndPartition* makePartition() override;
    void splitToChildren(KVIndPartition* partition, KVPtrList* out) override;
    void releaseLists() override;
    int hasNoLists() const override { return m_known ? 0 : 1; }
    void takeLists(_KVIndAttributeNode* other) override;
    void rebuildLists() override;
    KVIndExampleSetByConcept* createExampleSetByConcept(const KVIndExampleSet& records) override;
    void evaluatePower(_KVIndAttributeNode* conceptNode) override;
    // The tie marks and class codes evaluatePower would gather itself, in parts of at least
    // `records` records.
    long evaluationParts(_KVIndAttributeNode* conceptNode, long records) override;
    void fillEvaluationPart(_KVIndAttributeNode* conceptNode, long part, long parts) override;
    void endEvaluationParts() override;
    int writeDistribution(cstr* out) override;
    void writeTest(cstr* out, const _KVIndRange* range) override;
    void writeTestSql(cstr* out, const _KVIndRange* range) override;
    int readRange(KVBinStream& stream, _KVIndRange** out) override;
    int writeRange(KVBinStream& stream, const _KVIndRange* range) override;
    void computeDistribution(T_KVList<double>* out, int counts) override;

    KVIndExampleSet* getKnown() const { return m_known; }
    KVIndExampleSet* getUnknown() const { return m_unknown; }
    const T_KVList<T>& getThresholds() const { return m_thresholds; }
    const T_KVList<int32_t>& getCuts() const { return m_cuts; }
    T_KVIndOrderedData<T>* getOrderedColumn() const { return m_data; }
    // Tie marks and class codes kept beside the known records (empty when not known).
    const KVIndListBytes& getTieMarks() const { return m_marks.ties; }
    // Tie marks from the column's tie bits, which it takes, when the known records are all the
    // column's (in value order, so with the same marks); nothing otherwise.
    void tieMarksFromColumn();
    const KVIndListBytes& getClassCodes() const { return m_marks.codes; }

private:
    // What is kept beside the known records, in their order, through splits: their tie marks
    // (tieMarks; empty when unknown) and the class codes of the object to analyze of codesOf
    // (empty when not read yet), so that the threshold search walks them in order.
    struct ListMarks {
        KVIndListBytes ties;
        KVIndListBytes codes;
        const _KVIndAttributeData* codesOf = nullptr;
        // Gives the memory back: a sleeping node keeps none.
        void clear() {
            KVIndListBytes().swap(ties);
            KVIndListBytes().swap(codes);
            codesOf = nullptr;
        }
    };

    void wakeOwner();
    T valueAt(long position) const {
        return m_data->values()[m_known->getRecords().getList()[position]];
    }
    // Partition of the owner's records from a branch per record; ranges from the thresholds.
    KVIndPartition* buildPartition(const int32_t* branch, long branches,
                                   const T_KVList<double>& thresholds);
    // The children's lists of splitToChildren, with branch codes of type B (none: the record
    // is in no branch; every: in all of them).
    // listWeights: the children's weights are read from these lists (listWeightsFor).
    template <class B>
    void fillChildren(const KVIndPartition* partition, bool anyWeights, bool listWeights, B* branch,
                      B none, B every, std::vector<B>& gathered,
                      std::vector<KVIndExampleSet*>& known, std::vector<KVIndExampleSet*>& unknown,
                      const unsigned char* marks, const unsigned char* codes,
                      std::vector<ListMarks>& childMarks);
    // Whether a record's weight in each branch of the partition can be read from these lists in
    // order: the partition was made from the owner's records, which these lists hold with the
    // same weights, and every branch has its set (a record of one branch weighs there what it
    // weighs here; one of unknown value, that times the branch's share).
    bool listWeightsFor(const KVIndPartition* partition) const;
    // The same for two branches, without a branch per record; weighted: with the children's
    // weights read from the lists (listWeightsFor).
    // Whether the lists hold at least a sixteenth of the column: a split's map is then written
    // over the whole column, in order.
    bool coversColumn() const {
        return (m_known->getCount() + m_unknown->getCount()) * 16 >= m_data->getCount();
    }
    void fillTwoChildren(const KVIndPartition* partition, bool weighted,
                         std::vector<KVIndExampleSet*>& known,
                         std::vector<KVIndExampleSet*>& unknown, const unsigned char* marks,
                         const unsigned char* codes, std::vector<ListMarks>& childMarks);
    // Per known record, 1 when its value equals the one before it; null when not known.
    const unsigned char* tieMarks() const {
        return m_known && m_known->getCount() > 0 &&
                       long(m_marks.ties.size()) == m_known->getCount()
                   ? m_marks.ties.data()
                   : nullptr;
    }
    // Class codes of the known records read from conceptNode; null when they do not fit a byte.
    const unsigned char* classCodes(_KVIndAttributeNode* conceptNode);

    KVIndExampleSet* m_known;
    KVIndExampleSet* m_unknown;
    T_KVList<T> m_thresholds;
    T_KVList<int32_t> m_cuts;
    T_KVIndOrderedData<T>* m_data;
    ListMarks m_marks;
    // Every record weighs in these lists what it weighs in the owner's record set; false once a
    // merge gave a list without weights of its own weights of 1.0 beside the engine's.
    bool m_ownerWeights = true;
    // While evaluationParts' parts are filled: what they gather, and per part whether a value
    // was not equal to itself (the marks are then dropped, as kvindTieMarks drops them).
    bool m_partsMarks = false;
    bool m_partsCodes = false;
    // The known records' engine weights, gathered by the parts into the list's own weights
    // (the same values) for the evaluation and the split that follows, which then read them in
    // order; the split drops them. The parents' weights then cost what a split below the root
    // costs anyway, where every list carries weights.
    bool m_partsWeights = false;
    bool m_gatheredWeights = false;
    void dropGatheredWeights() {
        if (m_gatheredWeights && m_known) m_known->getWeights() = T_KVList<double>(0, 16);
        m_gatheredWeights = false;
    }
    std::vector<unsigned char> m_partsUnequal;
};
