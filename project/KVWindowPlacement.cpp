/*
 * Copies a window-placement record to and from a stream as eleven numbers in a fixed order, and
 * judges whether its rectangle can be used.
 */
#include "project/KVWindowPlacement.h"

#include "data/KVBinStream.h"

namespace {
// Far beyond any screen; a side out there comes from a damaged record.
constexpr int32_t kFarSide = 1 << 20;
} // namespace

int KVWindowPlacement::write(KVBinStream& out) const {
    for (int32_t v : {length, flags, showCmd, minX, minY, maxX, maxY, left, top, right, bottom})
        if (int e = out.write(v)) return e;
    return 0;
}

int KVWindowPlacement::read(KVBinStream& in) {
    // The numbers land in an array first, so a record cut short leaves the fields unchanged.
    int32_t v[11];
    for (int32_t& x : v)
        if (int e = in.read(x)) return e;
    length = v[0];
    flags = v[1];
    showCmd = v[2];
    minX = v[3];
    minY = v[4];
    maxX = v[5];
    maxY = v[6];
    left = v[7];
    top = v[8];
    right = v[9];
    bottom = v[10];
    return 0;
}

// A default record, with left and right both 0, has no width and is refused. The show command and
// the minimized and maximized positions are not looked at.
bool KVWindowPlacement::isUsable() const {
    auto near = [](int32_t x) { return x > -kFarSide && x < kFarSide; };
    return near(left) && near(top) && near(right) && near(bottom) && right > left && bottom > top;
}
