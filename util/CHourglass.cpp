/*
 * Each guard raises a shared count and remembers the end hook at construction, so swapping hooks
 * midway cannot split a begin from its end.
 */
#include "util/CHourglass.h"

namespace {
CHourglass::Hook gBegin = nullptr;
CHourglass::Hook gEnd = nullptr;
int gDepth = 0;
} // namespace

void CHourglass::setHooks(Hook begin, Hook end) {
    gBegin = begin;
    gEnd = end;
}

CHourglass::CHourglass(void* window) : m_window(window), m_end(gBegin ? gEnd : nullptr) {
    ++gDepth;
    if (gBegin) gBegin(window);
}

CHourglass::~CHourglass() {
    --gDepth;
    if (m_end) m_end(m_window);
}

int CHourglass::depth() {
    return gDepth;
}
