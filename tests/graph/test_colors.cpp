/*
 * Checks colour conversion between packed integers, RGB and HLS values and Qt's QColor, along with
 * shading and the drawing style's defaults. Known answers pin the scales and the byte order, and
 * round trips show how much the byte-sized HLS form loses.
 */
#include <gtest/gtest.h>

#include "graph/KVColor.h"

namespace {

struct HlsCase {
    int r, g, b;
    int h, l, s;
};

TEST(KVColor, PlatformValueIsBlueGreenRed) {
    KVRGBColor c(int32_t(0x00336699));
    EXPECT_EQ(c.red, 0x99);
    EXPECT_EQ(c.green, 0x66);
    EXPECT_EQ(c.blue, 0x33);
    EXPECT_EQ(int32_t(c), 0x00336699);
    const unsigned char bytes[3] = {1, 2, 3};
    EXPECT_EQ(int32_t(KVRGBColor(bytes)), 0x030201);
    EXPECT_EQ(KVRGBColor(int32_t(0x7F123456)), KVRGBColor(int32_t(0x00123456))); // top byte dropped
    EXPECT_TRUE(KVIsColor(0xFFFFFF));
    EXPECT_FALSE(KVIsColor(kKVNoColor));
}

// All three parts run from 0 to 255, so green, a third of the way round, has hue 85 and blue 170.
// Black and white also report 170; their saturation of 0 tells them from blue.
TEST(KVColor, RgbToHlsKnownAnswers) {
    const HlsCase cases[] = {
        {255, 255, 255, 170, 255, 0}, // white: no hue
        {0, 0, 0, 170, 0, 0},         {255, 0, 0, 0, 128, 255},
        {0, 255, 0, 85, 128, 255},    {0, 0, 255, 170, 128, 255},
    };
    for (const HlsCase& c : cases) {
        KVHLSColor hls(KVRGBColor(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)));
        EXPECT_EQ(hls.hue, c.h) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(hls.lightness, c.l) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(hls.saturation, c.s) << c.r << "," << c.g << "," << c.b;
    }
}

// The hue falls half a sixth of the circle below red's 0, so it wraps to about 255 - 21 = 234
// instead of going negative.
TEST(KVColor, RedMaximumWithSmallerBlueDeltaWrapsBelowFullCircle) {
    KVHLSColor hls;
    hls.setRGB(255, 0, 128); // blue nearer the maximum than green
    EXPECT_GT(hls.hue, 200);
    EXPECT_LT(hls.hue, 255);
}

TEST(KVColor, PureColoursRoundTrip) {
    // The three low bits switch red, green and blue, which covers all eight corners of the colour
    // cube.
    for (int bits = 0; bits < 8; ++bits) {
        const KVRGBColor c(uint8_t(bits & 1 ? 255 : 0), uint8_t(bits & 2 ? 255 : 0),
                           uint8_t(bits & 4 ? 255 : 0));
        const KVRGBColor back{KVHLSColor(c)};
        EXPECT_EQ(back, c) << bits << " gave " << int(back.red) << "," << int(back.green) << ","
                           << int(back.blue);
    }
}

// Steps of 17 give 16 levels a channel, both ends included. Rounding in HLS may move a channel by
// up to 4.
TEST(KVColor, RoundTripStaysCloseForEveryColourOfACoarseGrid) {
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 17) {
                const KVRGBColor c{uint8_t(r), uint8_t(g), uint8_t(b)};
                const KVRGBColor back{KVHLSColor(c)};
                EXPECT_NEAR(back.red, r, 4);
                EXPECT_NEAR(back.green, g, 4);
                EXPECT_NEAR(back.blue, b, 4);
            }
}

// White's 255 halves to 127. Red's 128 halves to 64, which at full saturation gives a red of 128.
TEST(KVColor, ShadeHalvesTheLightness) {
    EXPECT_EQ(KVShadeColor(KVRGBColor(255, 255, 255)), KVRGBColor(127, 127, 127));
    EXPECT_EQ(KVShadeColor(KVRGBColor(255, 0, 0)), KVRGBColor(128, 0, 0));
}

TEST(KVColor, DrawingStyleDefaultsAndEquality) {
    KVDrawingStyle a, b;
    EXPECT_EQ(a.width, 1);
    EXPECT_EQ(a.style, 1);
    EXPECT_EQ(a.color, KVRGBColor());
    EXPECT_EQ(a, b);
    b.color.blue = 1;
    EXPECT_NE(a, b);
}

} // namespace

#include "graph/KVQtColor.h"

namespace {

// An invalid QColor stands for no colour, in both directions.
TEST(KVQtColor, ConvertsByteOrderAndNoColour) {
    const QColor q = KVToQColor(0x00336699u);
    EXPECT_EQ(q.red(), 0x99);
    EXPECT_EQ(q.green(), 0x66);
    EXPECT_EQ(q.blue(), 0x33);
    EXPECT_EQ(KVFromQColor(q), 0x00336699u);
    EXPECT_FALSE(KVToQColor(kKVNoColor).isValid());
    EXPECT_EQ(KVFromQColor(QColor()), kKVNoColor);
    EXPECT_EQ(KVFromQColor(KVToQColor(KVRGBColor(1, 2, 3))), 0x030201u);
}

} // namespace
