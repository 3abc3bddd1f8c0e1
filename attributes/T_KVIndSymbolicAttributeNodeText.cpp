// Distribution of the statistics of an unordered symbolic object.
#include "attributes/T_KVIndSymbolicAttributeNode.h"

#include "attributes/KVIndDistributionText.h"
#include "engine/KVIndExampleSetByConcept.h"

// Appends one cell per code, the last for the unknown code, behind what the list already holds.
// With 2 entries in out and 3 values, cells 2 to 5 are added and code 1 counts in cell 3.
template <class T>
void T_KVIndSymbolicAttributeNode<T>::computeDistribution(T_KVList<double>* out, int counts) {
    if (!out) return;
    const uint32_t domain = uint32_t(m_data->getDomainSize());
    const int32_t first = out->getCount();
    for (uint32_t v = 0; v <= domain; ++v)
        out->push(0.0);
    const KVIndExampleSetByConcept* owned = this->getExampleSetByConcept();
    // Without a record set the new cells stay zero, but the caller still finds all of them.
    if (!owned) return;
    const KVIndExampleSet& set = *owned->getExampleSet();
    const int32_t* rec = set.getRecords().getList();
    // Fetched after the pushes, since growing the list may move its storage.
    double* cells = out->getList() + first;
    for (long i = 0; i < set.getCount(); ++i)
        cells[code(rec[i])] += counts ? 1.0 : set.weightAt(i);
}

template <class T> int T_KVIndSymbolicAttributeNode<T>::writeDistribution(cstr* out) {
    return out ? kvindWriteCodeDistribution(this, out) : 0;
}

#define KV_SYMBOLIC_TEXT(T)                                                                        \
    template void T_KVIndSymbolicAttributeNode<T>::computeDistribution(T_KVList<double>*, int);    \
    template int T_KVIndSymbolicAttributeNode<T>::writeDistribution(cstr*);
KV_SYMBOLIC_TEXT(unsigned char)
KV_SYMBOLIC_TEXT(unsigned short)
KV_SYMBOLIC_TEXT(unsigned int)
