// The platform's 44-byte window-placement record as the project file keeps it: eleven int32,
// each written and read as it is, so fields the program does not use come back unchanged.
#pragma once

#include <cstdint>

class KVBinStream;

struct KVWindowPlacement {
    int32_t length = 0;
    int32_t flags = 0;
    int32_t showCmd = 0;
    int32_t minX = 0, minY = 0;
    int32_t maxX = 0, maxY = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    static constexpr int kSize = 44;

    // 0, or the stream's code.
    int write(KVBinStream& out) const;
    int read(KVBinStream& in);

    // A normal rectangle a window can take: positive size, no side beyond any screen.
    bool isUsable() const;
    bool operator==(const KVWindowPlacement&) const = default;
};
static_assert(sizeof(KVWindowPlacement) == KVWindowPlacement::kSize,
              "the window-placement record is 44 bytes");
