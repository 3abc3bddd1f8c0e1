// A KVStrList kept in order: mode 0 case-insensitive ascending, mode 1 shorter strings first.
#pragma once

#include "util/KVStrList.h"

class KVSortStrList : public KVStrList {
public:
    explicit KVSortStrList(int32_t capacity = 16, int32_t step = 16) : KVStrList(capacity, step) {}
    KVSortStrList(const KVSortStrList& other) : KVStrList(other), m_sortMode(other.m_sortMode) {}
    KVSortStrList& operator=(const KVStrList& other) {
        KVStrList::operator=(other); // the mode stays
        return *this;
    }
    KVSortStrList& operator=(const KVSortStrList& other) {
        return *this = static_cast<const KVStrList&>(other);
    }

    void setSort(int mode) { m_sortMode = mode; }
    int getSort() const { return m_sortMode; }
    // Inserted before the first string it does not follow, so before its equals.
    void add(const char* text) override;

private:
    int m_sortMode = 0;
};
