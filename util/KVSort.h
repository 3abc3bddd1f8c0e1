// In-place quicksort whose comparator receives a caller context, and a sorted permutation.
#pragma once

#include <cstdint>

class KVPtrList;

// Negative when a sorts before b.
using KVSortCompare = int (*)(const void* a, const void* b, void* context);

// Not stable. Memory-safe whatever the comparator answers (an inconsistent one gives some order).
void _quicksort(void* base, unsigned n, unsigned size, void* context, KVSortCompare cmp);
void KVqsort(void* base, unsigned n, unsigned size, void* context, KVSortCompare cmp);
void KVqsort4(void* base, unsigned n, void* context, KVSortCompare cmp);
void KVqsort8(void* base, unsigned n, void* context, KVSortCompare cmp);

struct KVPermutation {
    int32_t index = 0; // position in the input
    void* ptr = nullptr;
    KVPermutation() = default;
    KVPermutation(int32_t i, void* p) : index(i), ptr(p) {}
    bool operator==(const KVPermutation& o) const { return index == o.index; }
};

// The items in sorted order, leaving the input where it is. The comparator gets two
// KVPermutation pointers.
class GeneSort {
public:
    GeneSort(KVPtrList& list, int (*cmp)(void*, void*));
    GeneSort(void* base, int n, unsigned size, int (*cmp)(const void*, const void*));
    GeneSort(const GeneSort& other);
    GeneSort& operator=(const GeneSort& other);
    ~GeneSort();

    const KVPermutation& operator[](int32_t i) const { return m_items[i]; }
    int32_t getPos(int32_t i) const { return m_items[i].index; }
    void* getPtr(int32_t i) const { return m_items[i].ptr; }
    int32_t getCount() const { return m_count; }

private:
    void reserve(int32_t n);
    void push(const KVPermutation& p);

    int32_t m_capacity = 0;
    int32_t m_step = 16;
    int32_t m_count = 0;
    KVPermutation* m_items = nullptr;
};
