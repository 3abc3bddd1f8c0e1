// Typed growable arrays of values: {capacity, growth step, count, items}, grown by a fixed step.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iosfwd>
#include <new>
#include <type_traits>
#include <utility>

#include <sys/mman.h>

// Holds two growable arrays that share one growth rule: when the count reaches the capacity, the
// capacity rises by a fixed step. T_KVList moves its items as raw bytes with realloc, memcpy and
// memmove, while T_KVListRef constructs, moves and destroys its items one by one and so takes
// types with real copy semantics. Growth may move the block, so pointers and references into a
// list end with the next call that reallocates. For bulk filling, call expandLimit, write through
// getList, then call setFilledCount.
template <class T> class T_KVList {
    static_assert(std::is_trivially_copyable_v<T>, "T_KVList moves its values as bytes");

public:
    // A step below 1 becomes 1, because growing by nothing would let push write past the block. A
    // capacity of 0 allocates nothing until the first push.
    explicit T_KVList(int32_t capacity = 16, int32_t step = 16) : m_step(step > 0 ? step : 1) {
        reallocTo(capacity);
    }
    // Copies the items from index from to the end: with 10 items and from 7, n is 3, and a step of
    // 16 makes the capacity 16. A start at or past the end gives an empty list with room for one
    // step.
    T_KVList(const T_KVList& other, int32_t from = 0) : m_step(other.m_step) {
        if (from < 0) from = 0;
        int32_t n = from < other.m_count ? other.m_count - from : 0;
        reallocTo(n > m_step ? n : m_step);
        if (n) std::memcpy(m_items, other.m_items + from, sizeof(T) * n);
        m_count = n;
    }
    T_KVList& operator=(const T_KVList& other) {
        if (this == &other) return *this;
        // With the count at zero first, a failed reallocation leaves an empty list that still owns
        // its old block.
        m_count = 0;
        m_step = other.m_step;
        reallocTo(other.m_capacity);
        if (other.m_count) std::memcpy(m_items, other.m_items, sizeof(T) * other.m_count);
        m_count = other.m_count;
        return *this;
    }
    ~T_KVList() { std::free(m_items); }

    // The value is passed by copy, so pushing one of the list's own items still works when the
    // reallocation moves the block.
    void push(T value) {
        if (m_count >= m_capacity) reallocTo(m_capacity + m_step);
        m_items[m_count++] = value;
    }
    void insert(T value, int32_t index) {
        assert(index >= 0 && index <= m_count);
        // Keeps the index in range where assert is compiled out: a negative one inserts at the
        // front, one past the count appends.
        index = index < 0 ? 0 : (index > m_count ? m_count : index);
        if (m_count >= m_capacity) reallocTo(m_capacity + m_step);
        // The ranges overlap, hence memmove. With 5 items and index 2, three items move up one
        // place.
        std::memmove(m_items + index + 1, m_items + index, sizeof(T) * (m_count - index));
        m_items[index] = value;
        ++m_count;
    }
    // Closes the gap and keeps the order; an index out of range is ignored and the capacity stays.
    void removeIndex(int32_t i) {
        if (i < 0 || i >= m_count) return;
        std::memmove(m_items + i, m_items + i + 1, sizeof(T) * (m_count - i - 1));
        --m_count;
    }
    int32_t find(const T& value) const {
        for (int32_t i = 0; i < m_count; ++i)
            if (m_items[i] == value) return i;
        return -1;
    }
    // Grows the count to n; new slots are value-initialised (zero).
    void alloc(int32_t n) {
        // The capacity becomes exactly n, even if it was larger: 3 items in 16 slots after
        // alloc(5) are 5 in 5, so the next push reallocates.
        if (m_count >= n) return;
        reallocTo(n);
        for (int32_t i = m_count; i < n; ++i)
            m_items[i] = T();
        m_count = n;
    }
    void expandLimit(int32_t n) {
        if (m_capacity < n) reallocTo(n);
    }
    // For a list filled through getList() after expandLimit: the first n items (at most the
    // capacity) become the list, left as written.
    void setFilledCount(int32_t n) {
        assert(n >= 0 && n <= m_capacity);
        m_count = n < 0 ? 0 : (n > m_capacity ? m_capacity : n);
    }
    void clear() { m_count = 0; }
    // Takes items (from malloc, room for capacity values, the first count of them filled) in
    // place of its own, which it frees.
    void adopt(T* items, int32_t count, int32_t capacity) {
        assert(items && count >= 0 && count <= capacity);
        // The new block will later go to free or realloc itself, which is why it has to come from
        // malloc.
        std::free(m_items);
        m_items = items;
        m_capacity = capacity;
        m_count = count;
    }

    int32_t getCount() const { return m_count; }
    int32_t getCapacity() const { return m_capacity; }
    int32_t getStep() const { return m_step; }
    T* getList() { return m_items; }
    const T* getList() const { return m_items; }
    T& operator[](int32_t i) { return m_items[i]; }
    const T& operator[](int32_t i) const { return m_items[i]; }

private:
    // Leaves m_count alone, so callers must keep it within the new capacity. When realloc fails
    // the old block is untouched and still held in m_items.
    void reallocTo(int32_t capacity) {
        if (capacity <= 0) {
            std::free(m_items);
            m_items = nullptr;
            m_capacity = 0;
            return;
        }
        void* p = std::realloc(static_cast<void*>(m_items),
                               sizeof(T) * static_cast<std::size_t>(capacity));
        if (!p) throw std::bad_alloc();
        m_items = static_cast<T*>(p);
        m_capacity = capacity;
        adviseLarge(p, sizeof(T) * static_cast<std::size_t>(capacity));
    }
    // A list of millions of records is filled at once: its memory is asked in large pages, so
    // that filling it takes one fault per 2 MB rather than one per 4 KB.
    static void adviseLarge(void* p, std::size_t bytes) {
        constexpr std::uintptr_t kLarge = std::uintptr_t(2) << 20;
        // From 4 MB up, a block holds at least one whole aligned 2 MB page wherever it starts.
        if (bytes < 2 * kLarge) return;
        // The start is rounded up and the end down, so the advice covers whole large pages inside
        // the block. A 4 MB block starting at 1 MB gives the range 2 MB to 4 MB.
        const std::uintptr_t from =
            (reinterpret_cast<std::uintptr_t>(p) + kLarge - 1) & ~(kLarge - 1);
        const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kLarge - 1);
        // This is a hint, so its result is ignored: the memory works the same if the kernel
        // declines.
        if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }

    int32_t m_capacity = 0;
    int32_t m_step;
    int32_t m_count = 0;
    T* m_items = nullptr;
};

// Values kept by copy and compared with T's operator==.
template <class T> class T_KVListRef {
public:
    explicit T_KVListRef(int32_t capacity = 16, int32_t step = 16) : m_step(step > 0 ? step : 1) {
        reserveExactly(capacity);
    }
    T_KVListRef(const T_KVListRef& other) : m_step(other.m_step) {
        reserveExactly(other.m_count > m_step ? other.m_count : m_step);
        for (int32_t i = 0; i < other.m_count; ++i)
            add(other.m_items[i]);
    }
    T_KVListRef& operator=(const T_KVListRef& other) {
        if (this == &other) return *this;
        // The copying is done before this list changes, so an exception from T's copy constructor
        // leaves it as it was. The swapped-out items are destroyed with copy.
        T_KVListRef copy(other);
        std::swap(m_capacity, copy.m_capacity);
        std::swap(m_step, copy.m_step);
        std::swap(m_count, copy.m_count);
        std::swap(m_items, copy.m_items);
        return *this;
    }
    ~T_KVListRef() {
        for (int32_t i = 0; i < m_count; ++i)
            m_items[i].~T();
        ::operator delete(static_cast<void*>(m_items));
    }

    void add(const T& value) {
        if (m_count >= m_capacity) reserveExactly(m_capacity + m_step);
        new (m_items + m_count) T(value);
        // Counted after construction, so a throwing copy constructor leaves no unbuilt item for
        // the destructor.
        ++m_count;
    }
    // Removes the first equal item, if there is one; later items shift down by move assignment and
    // the emptied last slot is destroyed.
    void remove(const T& value) {
        for (int32_t i = 0; i < m_count; ++i) {
            if (m_items[i] == value) {
                for (int32_t j = i; j + 1 < m_count; ++j)
                    m_items[j] = std::move(m_items[j + 1]);
                m_items[--m_count].~T();
                return;
            }
        }
    }
    int32_t getCount() const { return m_count; }
    T& operator[](int32_t i) { return m_items[i]; }
    const T& operator[](int32_t i) const { return m_items[i]; }

private:
    // Grows but never shrinks. The memory is raw, so T needs no default constructor, and slots
    // from m_count on hold no object.
    void reserveExactly(int32_t capacity) {
        if (capacity <= m_capacity) return;
        T* fresh = static_cast<T*>(::operator new(sizeof(T) * static_cast<std::size_t>(capacity)));
        for (int32_t i = 0; i < m_count; ++i) {
            new (fresh + i) T(std::move(m_items[i]));
            m_items[i].~T();
        }
        ::operator delete(static_cast<void*>(m_items));
        m_items = fresh;
        m_capacity = capacity;
    }

    int32_t m_capacity = 0;
    int32_t m_step;
    int32_t m_count = 0;
    T* m_items = nullptr;
};

// Each value in decimal, separated by ", ".
std::ostream& operator<<(std::ostream& out, const T_KVList<int32_t>& list);
