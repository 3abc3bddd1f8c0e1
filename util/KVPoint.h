// Integer point in device units.
#pragma once

#include <cstdint>
#include <iosfwd>

// Holds a coordinate pair that starts at zero and passes by value; operator+ builds on += by
// changing its own copy of the left operand.
struct KVPoint {
    int32_t x = 0;
    int32_t y = 0;

    KVPoint() = default;
    KVPoint(int px, int py) : x(px), y(py) {}
    void set(int px, int py) { x = px, y = py; }
    KVPoint& operator+=(KVPoint p) {
        x += p.x, y += p.y;
        return *this;
    }
    KVPoint& operator-=(KVPoint p) {
        x -= p.x, y -= p.y;
        return *this;
    }
    // Both coordinates compare: a partial order.
    bool operator==(KVPoint p) const { return x == p.x && y == p.y; }
    bool operator!=(KVPoint p) const { return !(*this == p); }
    // Two points can be unordered: (1,5) and (2,3) are neither <, > nor ==. Also, <= is wider than
    // "< or ==": (1,2) <= (1,3) holds though both of those fail.
    bool operator<(KVPoint p) const { return x < p.x && y < p.y; }
    bool operator>(KVPoint p) const { return x > p.x && y > p.y; }
    bool operator<=(KVPoint p) const { return x <= p.x && y <= p.y; }
    bool operator>=(KVPoint p) const { return x >= p.x && y >= p.y; }
    std::ostream& operator<<(std::ostream& out) const;
};

inline KVPoint operator+(KVPoint a, KVPoint b) {
    return a += b;
}
std::ostream& operator<<(std::ostream& out, const KVPoint& p);

extern const KVPoint kgrZeroPoint;
