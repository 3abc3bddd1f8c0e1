// Colours cross into Qt here: platform values are 0x00BBGGRR, QColor's rgb() is 0xAARRGGBB.
#pragma once

#include <cstdint>

#include <QColor>

#include "graph/KVColor.h"

// An invalid QColor for no colour (any value above 0xFFFFFF).
inline QColor KVToQColor(uint32_t value) {
    if (!KVIsColor(value)) return QColor();
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}
inline QColor KVToQColor(const KVRGBColor& c) {
    return QColor(c.red, c.green, c.blue);
}

// kKVNoColor for an invalid QColor.
inline uint32_t KVFromQColor(const QColor& c) {
    if (!c.isValid()) return kKVNoColor;
    const QColor rgb = c.toRgb();
    return uint32_t(rgb.blue()) << 16 | uint32_t(rgb.green()) << 8 | uint32_t(rgb.red());
}
