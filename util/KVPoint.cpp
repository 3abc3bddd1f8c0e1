/*
 * Writes a point as x, a space, then y, and defines the shared zero point.
 */
#include "util/KVPoint.h"

#include <ostream>

const KVPoint kgrZeroPoint(0, 0);

std::ostream& KVPoint::operator<<(std::ostream& out) const {
    return out << x << ' ' << y;
}
std::ostream& operator<<(std::ostream& out, const KVPoint& p) {
    return p.operator<<(out);
}
