#pragma once

#include "util/KVRect.h"

class QPainter;

// What a page of a print job tells the view's preparation hook.
struct KVPrintInfo {
    int currentPage = 1;
    int pageCount = 1;
    void* user = nullptr;
};

// The host's scroll view that a drawing device draws into. Qt widgets cannot be drawn on outside
// their paint event, so a view may hand out no painter: drawing then becomes a repaint request.
class KVGrView {
public:
    virtual ~KVGrView() = default;

    // Client rectangle in view pixels, (0, 0) at the top-left corner.
    virtual KVRect getClientRect() const = 0;
    // Current scroll position of the view (positive, in graph coordinates).
    virtual KVPoint getScrollPosition() const { return KVPoint(); }
    virtual void scrollToPosition(const KVPoint&) {}
    // Asks for a repaint of the whole view, or of a rectangle given in graph coordinates.
    virtual void invalidate(bool erase) = 0;
    virtual void invalidateRect(const KVRect&, bool erase) { invalidate(erase); }

    // A painter on the view's client area outside a paint event, or null when there is none.
    virtual QPainter* beginPaint() { return nullptr; }
    virtual void endPaint(QPainter*) {}
    // The view's preparation of a painter it made: background mode, scroll origin, page mapping.
    virtual void prepareDC(QPainter&, const KVPrintInfo*) {}
};
