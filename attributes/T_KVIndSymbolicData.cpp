/*
 * Builds the statistics of an unordered symbolic column for tree nodes, and its empty root record
 * set. The record lists passed in are ignored. The insert and attach functions hand the new
 * statistics to the tree node, or delete them when there is none.
 */
#include "attributes/T_KVIndSymbolicData.h"

#include "attributes/T_KVIndSymbolicAttributeNode.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "engine/KVIndNode.h"

template <class T>
_KVIndAttributeNode* T_KVIndSymbolicData<T>::childAttributeNode(const T_KVList<int32_t>*, bool) {
    return new T_KVIndSymbolicAttributeNode<T>(this);
}

template <class T>
void T_KVIndSymbolicData<T>::insertChildAttributeNode(KVIndNode* node, const T_KVList<int32_t>*) {
    _KVIndAttributeNode* stats = childAttributeNode(nullptr, false);
    if (node)
        node->insertAttributeNode(stats);
    else
        delete stats;
}

template <class T> void T_KVIndSymbolicData<T>::attachRootAttributeNode(KVIndNode* node) {
    auto* stats = new T_KVIndSymbolicAttributeNode<T>(this);
    if (node)
        node->attachAttributeNode(stats);
    else
        delete stats;
}

template <class T>
KVIndExampleSetByConcept* T_KVIndSymbolicData<T>::createRootExampleSetByConcept() {
    auto* set = new KVIndExampleSet(this->m_weights);
    // One entry per code, the unknown one included, plus one more: 3 values give codes 0 to 3 and
    // 5 entries.
    const int32_t groups = this->m_domainSize + 2;
    auto* starts = new T_KVList<int32_t>(groups, 16);
    starts->alloc(groups);
    return new KVIndExampleSetByConcept(set, this->m_object, starts);
}

template class T_KVIndSymbolicData<unsigned char>;
template class T_KVIndSymbolicData<unsigned short>;
template class T_KVIndSymbolicData<unsigned int>;
