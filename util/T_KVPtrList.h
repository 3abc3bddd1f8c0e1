// Typed pointer lists over KVPtrList: non-owning, and owning forms that delete their elements.
#pragma once

#include "util/KVPtrList.h"

// Puts typed methods over a list of untyped pointers, casting back to T* on reading. The plain
// list does not delete its elements; the owning forms delete them with the list, so those must
// come from new and belong to one owner. The copyable owning form empties itself through
// deleteElements and refills through copyFrom, which makes new objects.
template <class T> class T_KVPtrList : public KVPtrList {
public:
    explicit T_KVPtrList(int32_t capacity = 16, int32_t step = 16) : KVPtrList(capacity, step) {}
    T_KVPtrList(const T_KVPtrList& other, int32_t from = 0) : KVPtrList(other, from) {}
    T_KVPtrList& operator=(const T_KVPtrList& other) {
        KVPtrList::operator=(other);
        return *this;
    }
    ~T_KVPtrList() override = default;

    void add(T* p) { KVPtrList::add(p); }
    void insert(T* p, int32_t index) { KVPtrList::insert(p, index); }
    void remove(T* p) { KVPtrList::remove(p); }
    void replaceIndex(T* p, int32_t i) { KVPtrList::replaceIndex(p, i); }
    int on(T* p) const { return KVPtrList::on(p); }
    int32_t find(T* p) const { return KVPtrList::find(p); }
    T* operator[](int32_t i) const { return static_cast<T*>(m_items[i]); }
    T* last() const { return static_cast<T*>(KVPtrList::last()); }
    T* pop() { return static_cast<T*>(KVPtrList::pop()); }
    // Hands out the list's own array, so writing to it changes the list.
    T** getList() { return reinterpret_cast<T**>(m_items); }
};

// Deletes every non-null element when destroyed; cannot be copied.
template <class T> class T_KVDeleteListNoCopy : public T_KVPtrList<T> {
public:
    explicit T_KVDeleteListNoCopy(int32_t capacity = 16, int32_t step = 16)
        : T_KVPtrList<T>(capacity, step) {}
    // Two lists holding the same pointers would delete each element twice.
    T_KVDeleteListNoCopy(const T_KVDeleteListNoCopy&) = delete;
    T_KVDeleteListNoCopy& operator=(const T_KVDeleteListNoCopy&) = delete;
    ~T_KVDeleteListNoCopy() override { deleteElements(); }

protected:
    // Null entries are harmless to delete. The count returns to zero, so the destructor finds
    // nothing left to delete after a clear.
    void deleteElements() {
        for (int32_t i = 0; i < this->m_count; ++i) {
            delete static_cast<T*>(this->m_items[i]);
            this->m_items[i] = nullptr;
        }
        this->m_count = 0;
    }
};

// Owns its elements; copies duplicate every element with T's copy constructor.
template <class T> class T_KVDeleteList : public T_KVDeleteListNoCopy<T> {
public:
    explicit T_KVDeleteList(int32_t capacity = 16, int32_t step = 16)
        : T_KVDeleteListNoCopy<T>(capacity, step) {}
    // The base cannot be copied, so this starts as an empty list and copyFrom fills it.
    T_KVDeleteList(const T_KVDeleteList& other, int32_t from = 0)
        : T_KVDeleteListNoCopy<T>(other.m_step > 0 ? other.m_step : 16, other.m_step) {
        copyFrom(other, from);
    }
    T_KVDeleteList& operator=(const T_KVDeleteList& other) {
        // Without this test, assigning a list to itself would delete the elements it is about to
        // copy.
        if (this == &other) return *this;
        this->deleteElements();
        this->m_step = other.m_step;
        copyFrom(other, 0);
        return *this;
    }
    ~T_KVDeleteList() override = default;

    void clear() { this->deleteElements(); }

private:
    // Appends, so the list must be empty beforehand. With 5 elements and from 2, it copies three.
    void copyFrom(const T_KVDeleteList& other, int32_t from) {
        if (from < 0) from = 0;
        int32_t n = from < other.m_count ? other.m_count - from : 0;
        this->expandLimit(n > this->m_step ? n : this->m_step);
        for (int32_t i = 0; i < n; ++i) {
            T* src = static_cast<T*>(other.m_items[from + i]);
            // A null stays null, so positions match the source. The copy is a plain T, even where
            // the element is of a derived type.
            this->KVPtrList::add(src ? new T(*src) : nullptr);
        }
    }
};
