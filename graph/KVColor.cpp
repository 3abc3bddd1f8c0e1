#include "graph/KVColor.h"

#include <algorithm>

void KVHLSColor::setRGB(int r, int g, int b) {
    const int mx = std::max({r, g, b});
    const int mn = std::min({r, g, b});
    const int sum = mx + mn;
    lightness = uint8_t((sum * 255 + 255) / 510);
    if (mx == mn) {
        saturation = 0;
        hue = 170;
        return;
    }
    const int span = mx - mn;
    if (lightness <= 127)
        saturation = uint8_t((span * 255 + sum / 2) / sum);
    else
        saturation = uint8_t((span * 255 + (510 - sum) / 2) / (510 - sum));
    const int dr = ((mx - r) * 42 + span / 2) / span;
    const int dg = ((mx - g) * 42 + span / 2) / span;
    const int db = ((mx - b) * 42 + span / 2) / span;
    int h;
    if (r == mx)
        h = db - dg;
    else if (g == mx)
        h = 85 + dr - db;
    else
        h = 170 + dg - dr;
    // Wrapped on the same 255-step circle the reverse conversion unwraps, so magenta comes back.
    h %= 255;
    if (h < 0) h += 255;
    hue = uint8_t(h);
}

namespace {

int channel(int m1, int m2, int h) {
    if (h < 0) h += 255;
    if (h > 255) h -= 255;
    int v;
    if (h < 42)
        v = m1 + ((m2 - m1) * h + 21) / 42;
    else if (h < 127)
        v = m2;
    else if (h < 170)
        v = m1 + ((m2 - m1) * (170 - h) + 21) / 42;
    else
        v = m1;
    // A sixth of the circle is 42.5 steps: the ramps may overshoot by a few steps.
    return std::clamp(v, std::min(m1, m2), std::max(m1, m2));
}

} // namespace

KVRGBColor::KVRGBColor(const KVHLSColor& hls) {
    *this = hls;
}

KVRGBColor& KVRGBColor::operator=(const KVHLSColor& hls) {
    const int H = hls.hue, L = hls.lightness, S = hls.saturation;
    if (S == 0) {
        red = green = blue = uint8_t(L);
        return *this;
    }
    int m2 = L <= 127 ? (L * (255 + S) + 127) / 255 : L + S - (L * S + 127) / 255;
    int m1 = 2 * L - m2;
    // Lightness is rounded up from a half step; a fully saturated light colour came from an odd
    // sum, so its darkest channel is one lower (pure red is lightness 128 and must give 0, not 1).
    if (S == 255 && L > 127) m1 = std::max(0, 2 * L - 256);
    m1 = std::clamp(m1, 0, 255);
    m2 = std::clamp(m2, 0, 255);
    red = uint8_t((channel(m1, m2, H + 85) * 255 + 127) / 255);
    green = uint8_t((channel(m1, m2, H) * 255 + 127) / 255);
    blue = uint8_t((channel(m1, m2, H - 85) * 255 + 127) / 255);
    return *this;
}

KVRGBColor KVShadeColor(const KVRGBColor& c) {
    KVHLSColor hls(c);
    hls.lightness = uint8_t(hls.lightness >> 1);
    return KVRGBColor(hls);
}
