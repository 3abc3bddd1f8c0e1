/*
 * Sorts an ordered column once and lets the statistics of tree nodes inherit that order. The
 * constructor fetches the known records in value order and the unknown ones from the data base and
 * makes both lists 0-based. Child statistics are then made by filtering these lists, so they must
 * be filled before a child is asked for, while root statistics start with empty sets. The lists
 * stay with the column, and the statistics get copies of the indexes they need.
 */
#include "attributes/T_KVIndOrderedData.h"

#include "attributes/KVIndScratch.h"
#include "attributes/T_KVIndOrderedAttributeNode.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "engine/KVIndNode.h"

template <class T>
T_KVIndOrderedData<T>::T_KVIndOrderedData(KVDataBase* data, long object, T_KVList<double>* weights,
                                          T_KVList<int32_t>* recordNumbers,
                                          _KVIndAttributeData** cache, T_KVList<T>* values,
                                          bool orderLater)
    : T_KVIndAttributeData<T>(data, object, weights, recordNumbers, cache, values), m_known(16, 16),
      m_unknown(16, 16) {
    // With orderLater the lists stay empty here. Whoever fills them through orderLists must store
    // 0-based indexes, as the shift below is skipped.
    if (!data || orderLater) return;
    if (data->getExamplesOrdered(0, int32_t(object), m_known, m_unknown, Storage::code,
                                 this->m_values) != 0) {
        data->reportFile(KVDataBase::kWriteError);
    }
    // The data base counts records from 1; columns from 0.
    for (int32_t i = 0; i < m_known.getCount(); ++i)
        --m_known[i];
    for (int32_t i = 0; i < m_unknown.getCount(); ++i)
        --m_unknown[i];
}

// Costs time in proportion to the column's length, with no sorting. Null or empty records without
// allRecords give a node with two empty sets.
template <class T>
_KVIndAttributeNode* T_KVIndOrderedData<T>::childAttributeNode(const T_KVList<int32_t>* records,
                                                               bool allRecords) {
    const long n = this->getCount();
    auto* known = new KVIndExampleSet(this->m_weights);
    auto* unknown = new KVIndExampleSet(this->m_weights);
    if (allRecords) {
        // What the mask would keep: both lists whole.
        known->getRecords() = m_known;
        unknown->getRecords() = m_unknown;
    } else if (records && records->getCount() > 0) {
        // The scratch memory may hold marks of an earlier use, so it is cleared before marking.
        unsigned char* mask = this->scratch().marks(n);
        std::memset(mask, 0, size_t(n));
        for (int32_t i = 0; i < records->getCount(); ++i) {
            const int32_t r = (*records)[i];
            // Indexes outside the column are dropped and duplicates mark the same byte. With known
            // order 4, 1, 3, 0 and records 0, 1, 1, 9 in a column of 5, the child gets 1, 0: value
            // order, without repeats.
            if (r >= 0 && r < n) mask[r] = 1;
        }
        for (auto [from, to] : {std::pair{&m_known, known}, std::pair{&m_unknown, unknown}}) {
            to->getRecords().expandLimit(from->getCount());
            for (int32_t i = 0; i < from->getCount(); ++i)
                if (mask[(*from)[i]]) to->getRecords().push((*from)[i]);
        }
    }
    auto* node = new T_KVIndOrderedAttributeNode<T>(this, known, unknown);
    // Tie bits go by position in the whole known list. Filtering shifts the positions, so they fit
    // just the full copy.
    if (allRecords) node->tieMarksFromColumn();
    return node;
}

template <class T>
void T_KVIndOrderedData<T>::insertChildAttributeNode(KVIndNode* node,
                                                     const T_KVList<int32_t>* records) {
    _KVIndAttributeNode* stats = childAttributeNode(records, false);
    // The node takes over the statistics; without a node nobody would own them, so they are
    // deleted.
    if (node)
        node->insertAttributeNode(stats);
    else
        delete stats;
}

template <class T> void T_KVIndOrderedData<T>::attachRootAttributeNode(KVIndNode* node) {
    auto* stats = new T_KVIndOrderedAttributeNode<T>(this, new KVIndExampleSet(this->m_weights),
                                                     new KVIndExampleSet(this->m_weights));
    if (node)
        node->attachAttributeNode(stats);
    else
        delete stats;
}

template <class T>
KVIndExampleSetByConcept* T_KVIndOrderedData<T>::createRootExampleSetByConcept() {
    auto* set = new KVIndExampleSet(this->m_weights);
    // One start per group plus the end. A symbolic domain of 4 needs 6: four codes, the unknown
    // and the end. Other types need 3: known, unknown and the end.
    const int32_t groups = this->isSymbolicType() ? this->m_domainSize + 2 : 3;
    auto* starts = new T_KVList<int32_t>(groups, 16);
    starts->alloc(groups);
    return new KVIndExampleSetByConcept(set, this->m_object, starts);
}

// The member definitions are in a source file, so a new storage type must be added here to link.
template class T_KVIndOrderedData<double>;
template class T_KVIndOrderedData<char>;
template class T_KVIndOrderedData<short>;
template class T_KVIndOrderedData<int>;
template class T_KVIndOrderedData<unsigned int>;
template class T_KVIndOrderedData<unsigned short>;
template class T_KVIndOrderedData<unsigned char>;
