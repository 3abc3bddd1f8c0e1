/*
 * Does the rectangle arithmetic that needs more than a line: combining, confining, clipping and
 * point tests. Edges count as inside throughout, so rectangles that only touch do intersect. Apart
 * from normalize, the code expects left <= right and top <= bottom and does not check it.
 */
#include "util/KVRect.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>

void KVRect::intersect(const KVRect& r) {
    left = std::max(left, r.left);
    top = std::max(top, r.top);
    right = std::min(right, r.right);
    bottom = std::min(bottom, r.bottom);
    // Disjoint rectangles collapse to all zeros, while touching ones keep their position with zero
    // width or height.
    if (bottom < top || right < left) set(0, 0, 0, 0);
}

void KVRect::unify(const KVRect& r) {
    // An empty rectangle still counts by its coordinates: a default one unified with (5,5,10,10)
    // gives (0,0,10,10).
    left = std::min(left, r.left);
    top = std::min(top, r.top);
    right = std::max(right, r.right);
    bottom = std::max(bottom, r.bottom);
}

void KVRect::stayInside(const KVRect& r) {
    if (top < r.top) move(0, r.top - top);
    // When this rectangle is larger than r, the later test wins, so it ends aligned to r's bottom
    // and right edges.
    if (bottom > r.bottom) move(0, r.bottom - bottom);
    if (left < r.left) move(r.left - left, 0);
    if (right > r.right) move(r.right - right, 0);
}

int KVRect::doesIntersect(const KVRect& r) const {
    return (std::min(right, r.right) >= std::max(left, r.left) &&
            std::min(bottom, r.bottom) >= std::max(top, r.top))
               ? 1
               : 0;
}

void KVRect::normalize() {
    if (top > bottom) std::swap(top, bottom);
    if (left > right) std::swap(left, right);
}

// One bit per side: 1 left, 2 right, 4 below, 8 above; 0 means inside or on an edge.
int KVRect::cutCode(double x, double y) const {
    int code = 0;
    if (x < left)
        code = 1;
    else if (x > right)
        code = 2;
    if (y > bottom)
        code |= 4;
    else if (y < top)
        code |= 8;
    return code;
}

int KVRect::clip(KVPoint& p1, KVPoint& p2) const {
    double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    int c1 = cutCode(x1, y1), c2 = cutCode(x2, y2);
    // Each pass moves one end onto a side; four passes per end reach the rectangle.
    for (int pass = 0; pass < 16; ++pass) {
        if (!c1 && !c2) {
            p1.set(static_cast<int>(std::trunc(x1)), static_cast<int>(std::trunc(y1)));
            p2.set(static_cast<int>(std::trunc(x2)), static_cast<int>(std::trunc(y2)));
            return 1;
        }
        // A shared bit means both ends lie beyond the same side, so nothing can be visible. The
        // points are left unchanged.
        if (c1 & c2) return 0;
        int code = c1 ? c1 : c2;
        double x = 0, y = 0;
        if (code & 1) {
            // The divisor is not zero: only one end has this bit, so the x values differ. For
            // (0,0,10,10) and the segment (-10,0) to (10,10), y = 0 + 10/20 * 10 = 5, which moves
            // the end to (0,5).
            x = left, y = y1 + (y2 - y1) / (x2 - x1) * (left - x1);
        } else if (code & 2) {
            x = right, y = y1 + (y2 - y1) / (x2 - x1) * (right - x1);
        } else if (code & 4) {
            y = bottom, x = x1 + (x2 - x1) / (y2 - y1) * (bottom - y1);
        } else {
            y = top, x = x1 + (x2 - x1) / (y2 - y1) * (top - y1);
        }
        if (code == c1) {
            x1 = x, y1 = y, c1 = cutCode(x1, y1);
        } else {
            x2 = x, y2 = y, c2 = cutCode(x2, y2);
        }
    }
    return 0;
}

std::ostream& operator<<(std::ostream& out, const KVRect& r) {
    return out << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom;
}

int KVPointInRect(const KVPoint& p, const KVRect& r) {
    return (p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom) ? 1 : 0;
}

KVPoint KVPinPoint(const KVPoint& p, const KVRect& r) {
    KVPoint q = p;
    if (q.x > r.right) q.x = r.right;
    if (q.x < r.left) q.x = r.left;
    if (q.y > r.bottom) q.y = r.bottom;
    if (q.y < r.top) q.y = r.top;
    return q;
}
