// Colours and drawing styles of the drawing library. No Qt here: the data library uses them too.
// A platform colour value is 0x00BBGGRR; any value above 0xFFFFFF means no colour.
#pragma once

#include <cstdint>

class KVHLSColor;

constexpr uint32_t kKVNoColor = 0xFF000000u;
inline bool KVIsColor(uint32_t value) {
    return value <= 0xFFFFFFu;
}

class KVRGBColor {
public:
    KVRGBColor() = default;
    KVRGBColor(int32_t value)
        : red(uint8_t(value & 0xFF)), green(uint8_t((value >> 8) & 0xFF)),
          blue(uint8_t((value >> 16) & 0xFF)) {}
    KVRGBColor(uint8_t r, uint8_t g, uint8_t b) : red(r), green(g), blue(b) {}
    // Three bytes in the order red, green, blue.
    explicit KVRGBColor(const unsigned char* rgb) : red(rgb[0]), green(rgb[1]), blue(rgb[2]) {}
    KVRGBColor(const KVHLSColor& hls);
    KVRGBColor& operator=(const KVHLSColor& hls);

    operator int32_t() const { return int32_t(uint32_t(blue) << 16 | uint32_t(green) << 8 | red); }
    uint32_t value() const { return uint32_t(int32_t(*this)); }

    bool operator==(const KVRGBColor& o) const {
        return red == o.red && green == o.green && blue == o.blue;
    }
    bool operator!=(const KVRGBColor& o) const { return !(*this == o); }

    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// Hue, lightness and saturation on 0..255; hue red 0, green 85, blue 170 (170 also for grey).
class KVHLSColor {
public:
    KVHLSColor() = default;
    explicit KVHLSColor(int32_t value) { *this = KVRGBColor(value); }
    KVHLSColor(const KVRGBColor& rgb) { *this = rgb; }
    KVHLSColor(uint8_t h, uint8_t l, uint8_t s) : hue(h), lightness(l), saturation(s) {}
    KVHLSColor& operator=(const KVRGBColor& rgb) {
        setRGB(rgb.red, rgb.green, rgb.blue);
        return *this;
    }
    void setRGB(int r, int g, int b);

    bool operator==(const KVHLSColor& o) const {
        return hue == o.hue && lightness == o.lightness && saturation == o.saturation;
    }
    bool operator!=(const KVHLSColor& o) const { return !(*this == o); }

    uint8_t hue = 0;
    uint8_t lightness = 0;
    uint8_t saturation = 0;
};

// The outline of a node box: the colour with its lightness halved.
KVRGBColor KVShadeColor(const KVRGBColor& c);

// Pen and brush of edges and lines; only width and colour reach the pens and brushes.
struct KVDrawingStyle {
    int width = 1;
    int style = 1;
    KVRGBColor color;

    bool operator==(const KVDrawingStyle& o) const {
        return width == o.width && style == o.style && color == o.color;
    }
    bool operator!=(const KVDrawingStyle& o) const { return !(*this == o); }
};
