/*
 * Stores a window's placement, flags and name in a binary stream and brings a window lying beyond
 * the right or bottom edge back on screen. Write and Read must keep the same field order and be
 * given the same kind, since no mark is written for fields left out.
 */
#include "project/CWindowLayout.h"

#include "data/KVBinStream.h"

int CWindowLayout::Write(KVBinStream& out, int kind) const {
    if (int e = placement.write(out)) return e;
    if (int e = out.write(open)) return e;
    if (int e = out.write(valid)) return e;
    if (kind == kTree)
        if (int e = out.write(extra)) return e;
    if (kind != kSingle)
        if (int e = out.write(name)) return e;
    return 0;
}

int CWindowLayout::Read(KVBinStream& in, int kind) {
    if (int e = placement.read(in)) return e;
    if (int e = in.read(open)) return e;
    if (int e = in.read(valid)) return e;
    if (kind == kTree)
        if (int e = in.read(extra)) return e;
    if (kind != kSingle) return in.read(name);
    // A kSingle record carries no name, so an earlier one is cleared.
    name = "";
    return 0;
}

void CWindowLayout::FitScreen(int screenWidth, int screenHeight) {
    KVWindowPlacement& p = placement;
    // In 64 bits: a damaged rectangle must not overflow while it moves.
    if (p.top > screenHeight) {
        // Uses the old top, so it must run before top changes: on a height of 1080, top 2000 and
        // bottom 2600 become 100 and 700.
        p.bottom = int32_t(int64_t(p.bottom) - p.top + 100);
        p.top = 100;
    }
    if (p.left > screenWidth) {
        p.right = int32_t(int64_t(p.right) - p.left + 20);
        p.left = 20;
    }
}
