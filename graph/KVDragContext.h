#pragma once

#include "util/KVRect.h"

class KVGrapher;

// Called while a drag moves and when it ends, with the current, previous and start points.
using KVDragCallback = void (*)(KVGrapher*, const KVPoint& current, const KVPoint& previous,
                                const KVPoint& start);
// The grapher's drag function: phase 0 start, 1 move, 2 end.
using KVDragFunction = void (KVGrapher::*)(int phase, KVDragCallback callback,
                                           const KVPoint& current, const KVPoint& previous,
                                           const KVPoint& start);

// A drag in progress, owned by the grapher's mouse-drag pointer; the drag function deletes it at
// the end of the drag.
class KVDragContext {
public:
    KVDragContext(const KVPoint& start, KVDragFunction fn, KVDragCallback move, KVDragCallback end,
                  KVGrapher* grapher);
    void drag(const KVPoint& p);
    // May delete this context (the drag function's phase 2 does).
    void release(const KVPoint& p);

    const KVPoint& getStart() const { return m_start; }
    const KVPoint& getPrevious() const { return m_previous; }
    KVDragFunction getFunction() const { return m_fn; }
    KVGrapher* getGrapher() const { return m_grapher; }

private:
    KVPoint m_start;
    KVPoint m_previous;
    KVDragFunction m_fn;
    KVDragCallback m_move;
    KVDragCallback m_end;
    KVGrapher* m_grapher;
};
