#pragma once

#include "attributes/T_KVIndAttributeData.h"

// Value column of an unordered Symbolic object: value codes only, no sorted order.
template <class T> class T_KVIndSymbolicData : public T_KVIndAttributeData<T> {
public:
    using T_KVIndAttributeData<T>::T_KVIndAttributeData;

    // The symbolic statistics read their tree node's records; the list is not used.
    void insertChildAttributeNode(KVIndNode* node, const T_KVList<int32_t>* records) override;
    _KVIndAttributeNode* childAttributeNode(const T_KVList<int32_t>*, bool) override;
    void attachRootAttributeNode(KVIndNode* node) override;
    KVIndExampleSetByConcept* createRootExampleSetByConcept() override;
};
