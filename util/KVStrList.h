// List of owned string copies (shared allocator), searched without regard to case.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iosfwd>

#include "util/KVPtrList.h"

class cstr;

// Looks up string resource id; sets text and returns 1 when it exists, else 0.
// The program installs it; without one there are no string resources.
using KVStringResourceLoader = int (*)(unsigned int id, cstr& text);
void KVSetStringResourceLoader(KVStringResourceLoader loader);
KVStringResourceLoader KVGetStringResourceLoader();

class KVStrList : public KVPtrList {
public:
    explicit KVStrList(int32_t capacity = 16, int32_t step = 16);
    KVStrList(const KVStrList& other, int32_t from = 0);
    KVStrList& operator=(const KVStrList& other);
    ~KVStrList() override;

    virtual void add(const char* text);
    void insert(const char* text, int32_t index);
    void removeIndex(int32_t i);
    void replaceIndex(const char* text, int32_t i);
    void remove(const char* text);
    int on(const char* text) const;     // exact
    int caseOn(const char* text) const; // ignoring case
    int32_t find(const char* text) const;
    bool operator==(const KVStrList& other) const;
    bool operator!=(const KVStrList& other) const { return !(*this == other); }

    // Adds every argument up to the first null pointer, through the virtual add.
    template <class... Rest> void addva(const char* first, Rest... rest) {
        addList({first, static_cast<const char*>(rest)...});
    }
    template <class... Rest> void set(const char* first, Rest... rest) {
        clear();
        addList({first, static_cast<const char*>(rest)...});
    }
    void addList(std::initializer_list<const char*> texts);

    void clear();
    void trueClear();
    void detach(); // the caller took the array with getList() and now owns it and its strings

    char* operator[](int32_t i) const { return static_cast<char*>(m_items[i]); }
    char* last() const { return static_cast<char*>(m_items[m_count - 1]); }
    char** getList() { return reinterpret_cast<char**>(m_items); }

    // Splits string resource id at the separator; every piece, the last even when empty.
    void loadString(unsigned int id, char separator);

private:
    void freeStrings();
};

void KVPutSep(std::ostream& out, const KVStrList& list, const char* sep);
void KVPutComma(std::ostream& out, const KVStrList& list);
std::ostream& operator<<(std::ostream& out, const KVStrList& list);
