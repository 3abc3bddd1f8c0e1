/*
 * Keeps project windows inside the viewport and lines up the minimised ones. The event filter sees
 * a subwindow's Show event, lets QMdiArea handle it first, then marks the window with a dynamic
 * property and calls FitInside. The mark makes this a one-time correction, so a later hide and
 * show keeps the place the user chose.
 */
#include "app/CWorkArea.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <algorithm>

namespace {
constexpr const char* kPlaced = "vorelPlaced";
}

CWorkArea::CWorkArea(QWidget* parent) : QMdiArea(parent) {}

void CWorkArea::FitInside(QMdiSubWindow* window) const {
    if (!window || window->isMaximized() || window->isMinimized()) return;
    const QSize area = viewport()->size();
    // A viewport without size gives nothing to fit against.
    if (area.width() <= 0 || area.height() <= 0) return;
    const QRect g = window->geometry();
    const QSize least = window->minimumSize();
    // The minimum size wins over the area, so a window may stay larger than the viewport.
    const int width = std::max(std::min(g.width(), area.width()), least.width());
    const int height = std::max(std::min(g.height(), area.height()), least.height());
    // In an area 800 wide, a window 300 wide at left 700 moves to 500. The inner max keeps clamp's
    // upper bound from falling below 0 when the window is wider than the area.
    const int left = std::clamp(g.left(), 0, std::max(0, area.width() - width));
    const int top = std::clamp(g.top(), 0, std::max(0, area.height() - height));
    const QRect fitted(left, top, width, height);
    if (fitted != g) window->setGeometry(fitted);
}

void CWorkArea::ArrangeIcons() {
    const QSize area = viewport()->size();
    int x = 0;
    int bottom = area.height();
    int rowHeight = 0;
    for (QMdiSubWindow* w : subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isMinimized() || w->isHidden()) continue;
        const QSize s = w->size();
        // Icons 200 wide in an area 500 wide go to 0 and 200; the third would end at 600, so it
        // starts the next row up. With x at 0 there is no wrap, so an overwide icon still gets a
        // place.
        if (x > 0 && x + s.width() > area.width()) {
            x = 0;
            bottom -= rowHeight;
            rowHeight = 0;
        }
        w->move(x, bottom - s.height());
        x += s.width();
        rowHeight = std::max(rowHeight, s.height());
    }
}

bool CWorkArea::eventFilter(QObject* watched, QEvent* event) {
    const bool done = QMdiArea::eventFilter(watched, event);
    // A window's first showing has its size and place, given by its opener, a stored layout
    // or the area's own placing: whichever it is, the window must not reach outside.
    if (event->type() == QEvent::Show && isVisible())
        if (auto* w = qobject_cast<QMdiSubWindow*>(watched); w && !w->property(kPlaced).toBool()) {
            w->setProperty(kPlaced, true);
            FitInside(w);
        }
    return done;
}
