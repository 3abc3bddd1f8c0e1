/*
 * Keeps an array of raw pointers in one realloc'd block, with a count of slots in use and a
 * capacity. Additions first make room through reallocTo, then write, and raise the count last, so
 * the count stays within the capacity. Removal closes the gap and keeps the order, but does not
 * shrink the block. The pointed-to objects are not freed here.
 */
#include "util/KVPtrList.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>

#include "util/KVText.h"

namespace {
int32_t sanitizedStep(int32_t step) {
    return step > 0 ? step : 1;
} // a zero step could never grow
} // namespace

KVPtrList::KVPtrList(int32_t capacity, int32_t step)
    : m_capacity(0), m_step(sanitizedStep(step)), m_count(0), m_items(nullptr) {
    reallocTo(capacity > 0 ? capacity : 0);
}

KVPtrList::KVPtrList(const KVPtrList& other, int32_t from)
    : m_capacity(0), m_step(other.m_step), m_count(0), m_items(nullptr) {
    if (from < 0) from = 0;
    int32_t n = from < other.m_count ? other.m_count - from : 0;
    // Reserves at least one step: 20 items copied from index 5 give n = 15, and with a step of 16
    // the capacity is 16. A start past the end gives an empty list.
    reallocTo(n > m_step ? n : m_step);
    if (n) std::memcpy(m_items, other.m_items + from, sizeof(void*) * n);
    m_count = n;
}

KVPtrList& KVPtrList::operator=(const KVPtrList& other) {
    // Without this test, freeArray would discard the very items about to be copied.
    if (this == &other) return *this;
    freeArray();
    m_step = other.m_step;
    reallocTo(other.m_capacity);
    if (other.m_count) std::memcpy(m_items, other.m_items, sizeof(void*) * other.m_count);
    m_count = other.m_count;
    return *this;
}

KVPtrList::~KVPtrList() {
    std::free(m_items);
}

void KVPtrList::freeArray() {
    std::free(m_items);
    m_items = nullptr;
    m_capacity = 0;
    m_count = 0;
}

// Leaves m_count alone, so callers must not pass a capacity below it unless they reset the count.
// When realloc fails the old block and capacity stay valid and bad_alloc is thrown.
void KVPtrList::reallocTo(int32_t capacity) {
    if (capacity <= 0) {
        std::free(m_items);
        m_items = nullptr;
        m_capacity = 0;
        return;
    }
    void* p = std::realloc(m_items, sizeof(void*) * static_cast<std::size_t>(capacity));
    if (!p) throw std::bad_alloc();
    m_items = static_cast<void**>(p);
    m_capacity = capacity;
}

void KVPtrList::growForOne() {
    if (m_count >= m_capacity) reallocTo(m_capacity + m_step);
}

void KVPtrList::add(void* p) {
    growForOne();
    m_items[m_count++] = p;
}

void KVPtrList::insert(void* p, int32_t index) {
    assert(index >= 0 && index <= m_count);
    if (index < 0) index = 0;
    if (index > m_count) index = m_count;
    growForOne();
    // The tail must move up before the store, or the item now at index would be overwritten.
    memcup(m_items + index + 1, m_items + index, sizeof(void*) * (m_count - index));
    m_items[index] = p;
    ++m_count;
}

void KVPtrList::removeIndex(int32_t i) {
    if (i < 0 || i >= m_count) return;
    memcdown(m_items + i, m_items + i + 1, sizeof(void*) * (m_count - i - 1));
    --m_count;
}

void KVPtrList::remove(void* p) {
    // Drops the first match only; an absent pointer gives -1, which removeIndex ignores.
    removeIndex(find(p));
}

void KVPtrList::replaceIndex(void* p, int32_t i) {
    if (i >= 0 && i < m_count) m_items[i] = p;
}

int32_t KVPtrList::find(void* p) const {
    for (int32_t i = 0; i < m_count; ++i)
        if (m_items[i] == p) return i;
    return -1;
}

void KVPtrList::concat(void** items, int32_t n) {
    if (n <= 0) return;
    // Growing by the larger of step and n is enough because count never exceeds capacity: with
    // capacity 16, step 16, count 10 and n = 40, the new capacity is 56.
    if (m_count + n >= m_capacity) reallocTo(m_capacity + (m_step > n ? m_step : n));
    std::memcpy(m_items + m_count, items, sizeof(void*) * n);
    m_count += n;
}

void KVPtrList::concat(const KVPtrList& other) {
    if (&other == this) {
        // Growing may move the block and leave the source pointer dangling, so a list appended to
        // itself is read from a copy.
        KVPtrList copy(other);
        concat(copy.m_items, copy.m_count);
        return;
    }
    concat(other.m_items, other.m_count);
}

void KVPtrList::expandLimit(int32_t n) {
    if (m_capacity < n) reallocTo(n);
}

void KVPtrList::alloc(int32_t n) {
    if (m_count >= n) return;
    reallocTo(n);
    for (int32_t i = m_count; i < n; ++i)
        m_items[i] = nullptr;
    m_count = n;
}

std::ostream& operator<<(std::ostream& out, const KVPtrList& list) {
    for (int32_t i = 0; i < list.getCount(); ++i) {
        if (i) out << ", ";
        out << list[i];
    }
    return out;
}
