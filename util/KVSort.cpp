#include "util/KVSort.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "util/KVPtrList.h"

namespace {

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

constexpr unsigned kThreshold = 4; // partitions this short are left to the insertion pass

// Every index stays inside [lo, hi]: a comparator that contradicts itself cannot walk out.
void quickPass(char* base, unsigned n, unsigned size, void* ctx, KVSortCompare cmp, char* pivot) {
    struct Range {
        unsigned lo, hi;
    };
    Range stack[64];
    int depth = 0;
    unsigned lo = 0, hi = n - 1;
    auto at = [&](unsigned i) { return base + static_cast<std::size_t>(i) * size; };
    for (;;) {
        unsigned mid = lo + (hi - lo) / 2;
        if (cmp(at(mid), at(lo), ctx) < 0) swapBytes(at(mid), at(lo), size);
        if (cmp(at(hi), at(mid), ctx) < 0) {
            swapBytes(at(mid), at(hi), size);
            if (cmp(at(mid), at(lo), ctx) < 0) swapBytes(at(mid), at(lo), size);
        }
        std::memcpy(pivot, at(mid), size);
        unsigned left = lo + 1, right = hi - 1;
        while (left <= right) {
            while (left < hi && cmp(at(left), pivot, ctx) < 0)
                ++left;
            while (right > lo && cmp(pivot, at(right), ctx) < 0)
                --right;
            if (left < right) {
                swapBytes(at(left), at(right), size);
                ++left, --right;
            } else {
                if (left == right) ++left, --right;
                break;
            }
        }
        // Now lo..right and left..hi remain; right may sit below lo only at lo's edge.
        bool lowShort = right <= lo || right - lo < kThreshold;
        bool highShort = left >= hi || hi - left < kThreshold;
        if (lowShort && highShort) {
            if (depth == 0) return;
            --depth;
            lo = stack[depth].lo, hi = stack[depth].hi;
        } else if (lowShort) {
            lo = left;
        } else if (highShort) {
            hi = right;
        } else if (right - lo > hi - left) {
            stack[depth++] = {lo, right}; // the larger part waits; the smaller goes first
            lo = left;
        } else {
            stack[depth++] = {left, hi};
            hi = right;
        }
    }
}

} // namespace

void _quicksort(void* basePtr, unsigned n, unsigned size, void* context, KVSortCompare cmp) {
    if (n < 2 || size == 0) return;
    char* base = static_cast<char*>(basePtr);
    auto at = [&](unsigned i) { return base + static_cast<std::size_t>(i) * size; };
    char small[64];
    char* pivot = size <= sizeof small ? small : static_cast<char*>(::operator new(size));
    if (n > kThreshold + 1) quickPass(base, n, size, context, cmp, pivot);

    // The smallest of the first few elements becomes the sentinel at the front.
    unsigned first = n < kThreshold + 1 ? n : kThreshold + 1;
    unsigned smallest = 0;
    for (unsigned i = 1; i < first; ++i)
        if (cmp(at(i), at(smallest), context) < 0) smallest = i;
    swapBytes(at(0), at(smallest), size);
    for (unsigned run = 1; run < n; ++run) {
        unsigned to = run;
        while (to > 0 && cmp(at(run), at(to - 1), context) < 0)
            --to; // bounded: no reliance on the sentinel
        if (to != run) {
            std::memcpy(pivot, at(run), size);
            std::memmove(at(to + 1), at(to), static_cast<std::size_t>(run - to) * size);
            std::memcpy(at(to), pivot, size);
        }
    }
    if (pivot != small) ::operator delete(pivot);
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
int callPtrCompare(const void* a, const void* b, void* ctx) {
    auto cmp = reinterpret_cast<int (*)(void*, void*)>(ctx);
    return cmp(const_cast<void*>(a), const_cast<void*>(b));
}
int callConstCompare(const void* a, const void* b, void* ctx) {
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
    void* p = std::realloc(m_items, sizeof(KVPermutation) * static_cast<std::size_t>(n));
    if (!p) throw std::bad_alloc();
    m_items = static_cast<KVPermutation*>(p);
    m_capacity = n;
}

void GeneSort::push(const KVPermutation& p) {
    if (m_count >= m_capacity) reserve(m_capacity + m_step);
    m_items[m_count++] = p;
}
