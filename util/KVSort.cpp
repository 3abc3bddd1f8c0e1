/*
 * Sorts arrays of run-time element size by giving the shared quicksort template a byte-level view
 * of them. The KVqsort functions differ only in how the size is supplied. GeneSort builds an array
 * of KVPermutation records from indexes and element addresses, then sorts those records, so the
 * caller's list or array keeps its order. Its comparator travels through the context pointer to an
 * adapter that casts it back.
 */
#include "util/KVSort.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "util/KVPtrList.h"
#include "util/KVQuicksort.h"

namespace {

// Copying through memcpy lets the bytes be swapped whatever their alignment or real type.
template <class T> void swapAs(char* a, char* b) {
    T x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    std::memcpy(a, &y, sizeof y);
    std::memcpy(b, &x, sizeof x);
}

// Record numbers (4 bytes) and reals (8 bytes) are the common element sizes.
void swapBytes(char* a, char* b, unsigned size) {
    if (a == b) return;
    switch (size) {
    case 4:
        swapAs<uint32_t>(a, b);
        return;
    case 8:
        swapAs<uint64_t>(a, b);
        return;
    case 16:
        swapAs<uint64_t>(a, b), swapAs<uint64_t>(a + 8, b + 8);
        return;
    default:
        for (unsigned i = 0; i < size; ++i) {
            char t = a[i];
            a[i] = b[i];
            b[i] = t;
        }
    }
}

// Elements of a size known only at run time, held in a caller's buffer.
struct Bytes {
    char* base;
    unsigned size;
    void* ctx;
    KVSortCompare order;
    // Serves as both the pivot and moveTo's scratch space. That works because the insertion pass
    // starts after the last partition and compares by index alone.
    char* held;
    char* at(unsigned i) const { return base + static_cast<std::size_t>(i) * size; }
    int cmp(unsigned i, unsigned j) const { return order(at(i), at(j), ctx); }
    int cmpHeld(unsigned i) const { return order(at(i), held, ctx); }
    int heldCmp(unsigned i) const { return order(held, at(i), ctx); }
    void swap(unsigned i, unsigned j) const { swapBytes(at(i), at(j), size); }
    void hold(unsigned i) const { std::memcpy(held, at(i), size); }
    void moveTo(unsigned run, unsigned to) const {
        std::memcpy(held, at(run), size);
        // The ranges overlap, hence memmove. With run 5 and to 2, elements 2 to 4 shift to 3 to 5,
        // and the saved element then goes to 2.
        std::memmove(at(to + 1), at(to), static_cast<std::size_t>(run - to) * size);
        std::memcpy(at(to), held, size);
    }
};

} // namespace

void _quicksort(void* basePtr, unsigned n, unsigned size, void* context, KVSortCompare cmp) {
    if (n < 2 || size == 0) return;
    char small[64];
    // Elements up to 64 bytes use the stack buffer; larger ones need a heap block, released below
    // only when it was allocated.
    char* held = size <= sizeof small ? small : static_cast<char*>(::operator new(size));
    Bytes s{static_cast<char*>(basePtr), size, context, cmp, held};
    kvsort::quicksort(s, n);
    if (held != small) ::operator delete(held);
}

void KVqsort(void* base, unsigned n, unsigned size, void* context, KVSortCompare cmp) {
    _quicksort(base, n, size, context, cmp);
}
void KVqsort4(void* base, unsigned n, void* context, KVSortCompare cmp) {
    _quicksort(base, n, 4, context, cmp);
}
void KVqsort8(void* base, unsigned n, void* context, KVSortCompare cmp) {
    _quicksort(base, n, 8, context, cmp);
}

namespace {
// The arguments are addresses of the KVPermutation records being sorted, not the list's own
// pointers, so the comparator must expect records.
int callPtrCompare(const void* a, const void* b, void* ctx) {
    auto cmp = reinterpret_cast<int (*)(void*, void*)>(ctx);
    return cmp(const_cast<void*>(a), const_cast<void*>(b));
}
int callConstCompare(const void* a, const void* b, void* ctx) {
    // The cast must name the exact signature the constructor was given, which is why each
    // comparator type has its own adapter.
    auto cmp = reinterpret_cast<int (*)(const void*, const void*)>(ctx);
    return cmp(a, b);
}
} // namespace

GeneSort::GeneSort(KVPtrList& list, int (*cmp)(void*, void*)) {
    reserve(list.getCount() > m_step ? list.getCount() : m_step);
    for (int32_t i = 0; i < list.getCount(); ++i)
        push(KVPermutation(i, list[i]));
    _quicksort(m_items, static_cast<unsigned>(m_count), sizeof(KVPermutation),
               reinterpret_cast<void*>(cmp), callPtrCompare);
}

GeneSort::GeneSort(void* base, int n, unsigned size, int (*cmp)(const void*, const void*)) {
    // A negative count is treated as an empty array.
    if (n < 0) n = 0;
    reserve(n > m_step ? n : m_step);
    for (int i = 0; i < n; ++i)
        push(KVPermutation(i, static_cast<char*>(base) + static_cast<std::size_t>(i) * size));
    _quicksort(m_items, static_cast<unsigned>(m_count), sizeof(KVPermutation),
               reinterpret_cast<void*>(cmp), callConstCompare);
}

GeneSort::GeneSort(const GeneSort& other) : m_step(other.m_step) {
    reserve(other.m_count > m_step ? other.m_count : m_step);
    for (int32_t i = 0; i < other.m_count; ++i)
        push(other.m_items[i]);
}

GeneSort& GeneSort::operator=(const GeneSort& other) {
    if (this == &other) return *this;
    // Emptying first lets the existing block be reused; reserve reallocates only when the other
    // list needs more room.
    m_count = 0;
    reserve(other.m_count);
    for (int32_t i = 0; i < other.m_count; ++i)
        push(other.m_items[i]);
    return *this;
}

GeneSort::~GeneSort() {
    std::free(m_items);
}

void GeneSort::reserve(int32_t n) {
    if (n <= m_capacity) return;
    // Realloc may move the records as raw bytes, and the sort copies them the same way, so
    // KVPermutation must stay trivially copyable.
    void* p = std::realloc(m_items, sizeof(KVPermutation) * static_cast<std::size_t>(n));
    if (!p) throw std::bad_alloc();
    m_items = static_cast<KVPermutation*>(p);
    m_capacity = n;
}

void GeneSort::push(const KVPermutation& p) {
    if (m_count >= m_capacity) reserve(m_capacity + m_step);
    m_items[m_count++] = p;
}
