// Growable array of untyped pointers; owns its array, never the objects pointed to.
#pragma once

#include <cstdint>
#include <iosfwd>

class KVPtrList {
public:
    explicit KVPtrList(int32_t capacity = 16, int32_t step = 16);
    KVPtrList(const KVPtrList& other, int32_t from = 0);
    KVPtrList& operator=(const KVPtrList& other);
    virtual ~KVPtrList();

    void add(void* p);
    void insert(void* p, int32_t index);
    void remove(void* p);
    void removeIndex(int32_t i);
    void replaceIndex(void* p, int32_t i);
    int on(void* p) const { return find(p) >= 0 ? 1 : 0; }
    int32_t find(void* p) const;
    void concat(void** items, int32_t n);
    void concat(const KVPtrList& other);
    void expandLimit(int32_t n);
    // Grows the count to n; the new slots are null, so an owning list can delete every slot.
    void alloc(int32_t n);
    void clear() { m_count = 0; }

    void* operator[](int32_t i) const { return m_items[i]; }
    void* last() const { return m_items[m_count - 1]; }
    int32_t getCount() const { return m_count; }
    int32_t getCapacity() const { return m_capacity; }
    int32_t getStep() const { return m_step; }
    void** getList() { return m_items; }
    void* const* getList() const { return m_items; }
    void* pop() { return m_items[--m_count]; }

protected:
    void reallocTo(int32_t capacity);
    void growForOne();
    void freeArray();

    int32_t m_capacity;
    int32_t m_step;
    int32_t m_count;
    void** m_items;
};

std::ostream& operator<<(std::ostream& out, const KVPtrList& list);
