/*
 * Reports a drag to the grapher's drag function as phase 0 from the constructor, 1 from drag and 2
 * from release. Without a grapher or function the calls just track the points.
 */
#include "graph/KVDragContext.h"

#include "graph/KVGrapher.h"

KVDragContext::KVDragContext(const KVPoint& start, KVDragFunction fn, KVDragCallback move,
                             KVDragCallback end, KVGrapher* grapher)
    : m_start(start), m_previous(start), m_fn(fn), m_move(move), m_end(end), m_grapher(grapher) {
    const KVPoint s = start;
    if (m_grapher && m_fn) (m_grapher->*m_fn)(0, m_move, s, s, s);
}

void KVDragContext::drag(const KVPoint& p) {
    const KVPoint current = p;
    if (m_grapher && m_fn) (m_grapher->*m_fn)(1, m_move, current, m_previous, m_start);
    // Updated after the call, so that the function still sees the point before this one.
    m_previous = current;
}

void KVDragContext::release(const KVPoint& p) {
    // Copies: the drag function deletes this context.
    KVGrapher* g = m_grapher;
    const KVDragFunction fn = m_fn;
    const KVDragCallback end = m_end;
    const KVPoint current = p;
    const KVPoint previous = m_previous;
    const KVPoint start = m_start;
    if (g && fn) (g->*fn)(2, end, current, previous, start);
}
