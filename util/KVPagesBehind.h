// Gives back to the kernel the pages of arrays read once, in order, as the reading passes them:
// a list freed right after it is split then does not stay whole beside its children, and the
// memory it leaves in the allocator's heaps is not counted as in use.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

class KVPagesBehind {
public:
    // Arrays and runs shorter than this are left: each call flushes every thread's TLB.
    static constexpr std::size_t kLeast = std::size_t(256) << 10;
    // An array this long may be held in large pages (T_KVList asks them from twice this): its
    // runs end on their boundaries, so that it loses whole ones.
    static constexpr std::uintptr_t kLarge = std::uintptr_t(2) << 20;

    // items: count values of size bytes, owned alone by a list nothing reads after this pass.
    void add(const void* items, std::size_t size, long count) {
        if (!items || count <= 0 || m_count == kSpans) return;
        const std::size_t bytes = size * std::size_t(count);
        if (bytes < kLeast) return;
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(items);
        const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
        const std::uintptr_t align = bytes >= 2 * kLarge ? kLarge : page;
        m_spans[m_count++] = Span{base, size, (base + page - 1) & ~(page - 1), align};
    }
    bool any() const { return m_count > 0; }
    // Every value before position i of each array has been read for the last time.
    void passed(long i) {
        for (int k = 0; k < m_count; ++k) {
            Span& s = m_spans[k];
            const std::uintptr_t to = (s.base + std::uintptr_t(i) * s.size) & ~(s.align - 1);
            if (to < s.next + kLeast) continue;
            madvise(reinterpret_cast<void*>(s.next), to - s.next, MADV_DONTNEED);
            s.next = to;
        }
    }

private:
    struct Span {
        std::uintptr_t base;
        std::size_t size;
        std::uintptr_t next; // first byte not given back, on a page's boundary
        std::uintptr_t align;
    };
    static constexpr int kSpans = 4;
    Span m_spans[kSpans] = {};
    int m_count = 0;
};
