// Integer rectangle in device units; y grows downward. Valid when left <= right, top <= bottom.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "util/KVPoint.h"

// Stores four edges, from which position and size are derived. Moving shifts opposite edges
// together and so keeps the size, while the setters for a single edge change it. The operators,
// moveTo, setX and setY all go through move(dx, dy), and enlarge is shrink with negated amounts.
// Nothing here reorders edges except normalize, so a rectangle can become inverted through its
// setters or by shrinking.
class KVRect {
public:
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    KVRect() = default;
    KVRect(KVPoint topLeft, KVPoint bottomRight)
        : left(topLeft.x), top(topLeft.y), right(bottomRight.x), bottom(bottomRight.y) {}
    KVRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    void set(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }

    KVRect& operator+=(const KVPoint& p) {
        move(p.x, p.y);
        return *this;
    }
    KVRect& operator-=(const KVPoint& p) {
        move(-p.x, -p.y);
        return *this;
    }
    void move(const KVPoint& p) { move(p.x, p.y); }
    void move(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
    void moveTo(const KVPoint& p) { moveTo(p.x, p.y); }
    void moveTo(int x, int y) { move(x - left, y - top); }
    void setX(int x) { move(x - left, 0); }
    void setY(int y) { move(0, y - top); }
    // Moves the left edge alone, so the width changes; setX keeps it.
    void setXOnly(int x) { left = x; }
    void setYOnly(int y) { top = y; }
    // Measured from the current left and top, so set the position first if using setXOnly or
    // setYOnly.
    void setSize(const KVPoint& s) { right = left + s.x, bottom = top + s.y; }

    KVPoint lefTop() const { return KVPoint(left, top); }
    KVPoint rigBot() const { return KVPoint(right, bottom); }
    KVPoint getSize() const { return KVPoint(getWidth(), getHeight()); }
    int getX() const { return left; }
    int getY() const { return top; }
    // The plain difference of the edges: left 0 and right 10 give 10, although KVPointInRect
    // accepts the 11 values 0 to 10.
    int getWidth() const { return right - left; }
    int getHeight() const { return bottom - top; }

    // Each side moves, so the width falls by 2*dx: (0,0,10,10) shrunk by 2 is (2,2,8,8). Too large
    // an amount crosses the edges.
    void shrink(int dx, int dy) { left += dx, right -= dx, top += dy, bottom -= dy; }
    void shrink(int d) { shrink(d, d); }
    void enlarge(int dx, int dy) { shrink(-dx, -dy); }
    void enlarge(int d) { shrink(-d, -d); }

    // Zero width or height counts as empty, as do crossed edges, yet doesIntersect can still
    // answer 1 for a rectangle of zero width.
    int isEmpty() const { return (left < right && top < bottom) ? 0 : 1; }
    void intersect(const KVRect& r);
    void unify(const KVRect& r);
    void stayInside(const KVRect& r);
    int doesIntersect(const KVRect& r) const;
    void normalize();
    // Clips the segment p1-p2 to the rectangle (Cohen-Sutherland); 0 when it lies outside.
    int clip(KVPoint& p1, KVPoint& p2) const;

private:
    int cutCode(double x, double y) const;
};

// Built from an origin and a size.
class KVRectDim : public KVRect {
public:
    KVRectDim(int x, int y, int width, int height) : KVRect(x, y, x + width, y + height) {}
    // Lets a plain KVRect be assigned, since the derived class's own copy assignment would hide
    // the base's.
    KVRectDim& operator=(const KVRect& r) {
        KVRect::operator=(r);
        return *this;
    }
};

inline bool operator==(const KVRect& a, const KVRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const KVRect& a, const KVRect& b) {
    return !(a == b);
}
std::ostream& operator<<(std::ostream& out, const KVRect& r);

int KVPointInRect(const KVPoint& p, const KVRect& r); // edges inside
KVPoint KVPinPoint(const KVPoint& p, const KVRect& r);
