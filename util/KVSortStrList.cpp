/*
 * Finds where a new string belongs by scanning from the front, which relies on the entries already
 * being in the current mode's order.
 */
#include "util/KVSortStrList.h"

#include <cstring>

#include "util/KVText.h"

void KVSortStrList::add(const char* text) {
    if (!text) text = "";
    std::size_t len = std::strlen(text);
    int32_t i = 0;
    for (; i < m_count; ++i) {
        const char* s = (*this)[i];
        if (m_sortMode == 1) {
            std::size_t sl = std::strlen(s);
            if (sl > len || (sl == len && strcasecomp(text, s) <= 0)) break;
        } else if (strcasecomp(text, s) <= 0) {
            break;
        }
    }
    insert(text, i);
}
