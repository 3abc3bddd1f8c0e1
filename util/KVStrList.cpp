/*
 * Keeps a list that owns a duplicate of each string put into it, over a base list of plain
 * pointers. Adding duplicates the text, removing and replacing free the old string, and detach
 * gives the strings away unfreed. Resource text comes through a loader held in one global pointer.
 */
#include "util/KVStrList.h"

#include <cstring>
#include <ostream>

#include "util/cstr.h"

namespace {
KVStringResourceLoader gStringLoader = nullptr;
} // namespace

void KVSetStringResourceLoader(KVStringResourceLoader loader) {
    gStringLoader = loader;
}
KVStringResourceLoader KVGetStringResourceLoader() {
    return gStringLoader;
}

KVStrList::KVStrList(int32_t capacity, int32_t step) : KVPtrList(capacity, step) {}

// The base constructor brings over the pointers; duplicating each one keeps the two lists from
// freeing the same strings.
KVStrList::KVStrList(const KVStrList& other, int32_t from) : KVPtrList(other, from) {
    for (int32_t i = 0; i < m_count; ++i)
        m_items[i] = KVStrDup(static_cast<char*>(m_items[i]));
}

// Self-assignment has to leave early, because freeStrings would destroy the strings about to be
// copied.
KVStrList& KVStrList::operator=(const KVStrList& other) {
    if (this == &other) return *this;
    freeStrings();
    KVPtrList::operator=(other);
    for (int32_t i = 0; i < m_count; ++i)
        m_items[i] = KVStrDup(static_cast<char*>(m_items[i]));
    return *this;
}

KVStrList::~KVStrList() {
    freeStrings();
}

// Zeroing the count keeps the freed pointers out of reach of a second call; the array itself stays
// for reuse.
void KVStrList::freeStrings() {
    for (int32_t i = 0; i < m_count; ++i)
        KVStrFree(static_cast<char*>(m_items[i]));
    m_count = 0;
}

void KVStrList::add(const char* text) {
    KVPtrList::add(KVStrDup(text));
}

void KVStrList::insert(const char* text, int32_t index) {
    KVPtrList::insert(KVStrDup(text), index);
}

void KVStrList::removeIndex(int32_t i) {
    if (i < 0 || i >= m_count) return;
    KVStrFree(static_cast<char*>(m_items[i]));
    KVPtrList::removeIndex(i);
}

void KVStrList::replaceIndex(const char* text, int32_t i) {
    if (i < 0 || i >= m_count) return;
    char* copy = KVStrDup(text); // before the free: text may be the old string itself
    KVStrFree(static_cast<char*>(m_items[i]));
    m_items[i] = copy;
}

void KVStrList::remove(const char* text) {
    removeIndex(find(text));
}

int KVStrList::on(const char* text) const {
    for (int32_t i = 0; i < m_count; ++i)
        if (strequal((*this)[i], text)) return 1;
    return 0;
}

int KVStrList::caseOn(const char* text) const {
    return find(text) >= 0 ? 1 : 0;
}

int32_t KVStrList::find(const char* text) const {
    for (int32_t i = 0; i < m_count; ++i)
        if (strcasequal((*this)[i], text)) return i;
    return -1;
}

bool KVStrList::operator==(const KVStrList& other) const {
    if (this == &other) return true;
    if (m_count != other.m_count) return false;
    for (int32_t i = 0; i < m_count; ++i)
        if (!strcasequal((*this)[i], other[i])) return false;
    return true;
}

void KVStrList::addList(std::initializer_list<const char*> texts) {
    for (const char* t : texts) {
        if (!t) break;
        add(t);
    }
}

void KVStrList::clear() {
    freeStrings();
}

void KVStrList::trueClear() {
    freeStrings();
    reallocTo(0);
}

// The pointer is cleared before reallocTo, so that the array handed over is out of this list's
// reach.
void KVStrList::detach() {
    m_items = nullptr;
    m_capacity = 0;
    m_count = 0;
    reallocTo(m_step);
}

// With ',' the text a,,b gives a, an empty string and b. An unknown id gives one empty string,
// while no installed loader leaves the list empty.
void KVStrList::loadString(unsigned int id, char separator) {
    clear();
    if (!gStringLoader) return;
    cstr text;
    if (!gStringLoader(id, text)) text = "";
    const char* p = text.c();
    while (const char* sep = std::strchr(p, separator)) {
        // strchr finds the terminator when asked for 0, so leaving here keeps p inside the text,
        // which then becomes one entry.
        if (separator == 0) break;
        cstr piece;
        piece.copy(p, static_cast<int>(sep - p));
        add(piece.c());
        p = sep + 1;
    }
    add(p);
}

void KVPutSep(std::ostream& out, const KVStrList& list, const char* sep) {
    for (int32_t i = 0; i < list.getCount(); ++i) {
        if (i) out << sep;
        out << list[i];
    }
}

void KVPutComma(std::ostream& out, const KVStrList& list) {
    KVPutSep(out, list, ", ");
}

std::ostream& operator<<(std::ostream& out, const KVStrList& list) {
    KVPutSep(out, list, " ");
    return out;
}
