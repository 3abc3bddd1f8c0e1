#pragma once

#include "attributes/KVIndCutSearch.h"
#include "attributes/T_KVIndAttributeData.h"
#include "attributes/_KVIndAttributeNode.h"
#include "engine/KVIndExampleSetByConcept.h"

// The part of every attribute node over storage T that answers for the object to analyze: the
// threshold searches of another, ordered object against this one.
template <class T> class T_KVIndConceptNode : public _KVIndAttributeNode {
public:
    explicit T_KVIndConceptNode(T_KVIndAttributeData<T>* column)
        : _KVIndAttributeNode(column), m_typed(column) {}

    int bestCutsSymbolic(KVIndExampleSet* known, KVIndExampleSet* unknown, T_KVList<int32_t>* ties,
                         double* power, double* khi2, T_KVList<int32_t>* cuts,
                         long tested) override;
    int bestCutNumeric(KVIndExampleSet* known, KVIndExampleSet* unknown, T_KVList<int32_t>* ties,
                       double* power, double* khi2, T_KVList<int32_t>* cuts, long tested) override;

    int classCodesInOrder(const int32_t* records, long n, unsigned char* codes) const override;
    int bestCutsSymbolicInOrder(const unsigned char* codes, const unsigned char* marks,
                                KVIndExampleSet* known, KVIndExampleSet* unknown, double* power,
                                double* khi2, T_KVList<int32_t>* cuts, long tested) override;

    T_KVIndAttributeData<T>* getTypedColumn() const { return m_typed; }

protected:
    KVIndCutOptions cutOptions(long tested) const;
    // Whether this object's unknown value counts as a value in the owner's options.
    int32_t unknownIsValue() const;

    T_KVIndAttributeData<T>* m_typed;
};

// The records regrouped by this object's value code, the unknown code last; each group keeps
// the records' order and their weights.
template <class T>
KVIndExampleSetByConcept* kvindGroupByCode(const T_KVIndAttributeData<T>* column,
                                           const KVIndExampleSet& records);
