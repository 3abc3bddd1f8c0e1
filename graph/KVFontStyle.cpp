/*
 * Converts font descriptions between a family with a size, a "family-style-size" text, the 60-byte
 * record and QFont. A style carries its size twice: the record's height, which may be pixels or
 * tenths of a point, and m_tenths, which is tenths in both cases. Sizes for drawing and storing
 * come from m_tenths, while fillLogFont scales the record's own height. Pixel heights depend on
 * screenResolution at the time of the call, so a resolution override belongs before styles are
 * made.
 */
#include "graph/KVFontStyle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <QFont>
#include <QGuiApplication>
#include <QScreen>

#include "util/KVCharset.h"
#include "util/cstr.h"

namespace {

// A positive value overrides the screen's own resolution; 0 means ask the screen on each call.
int gScreenDpi = 0;

void put32(unsigned char* p, int32_t v) {
    const uint32_t u = uint32_t(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}

int32_t get32(const unsigned char* p) {
    // The bytes are widened to uint32_t first, because shifting a promoted int by 24 could run
    // into its sign bit.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
}

} // namespace

void KVLogFont::toBytes(unsigned char out[kSize]) const {
    put32(out, lfHeight);
    put32(out + 4, lfWidth);
    put32(out + 8, lfEscapement);
    put32(out + 12, lfOrientation);
    put32(out + 16, lfWeight);
    out[20] = lfItalic;
    out[21] = lfUnderline;
    out[22] = lfStrikeOut;
    out[23] = lfCharSet;
    out[24] = lfOutPrecision;
    out[25] = lfClipPrecision;
    out[26] = lfQuality;
    out[27] = lfPitchAndFamily;
    std::memcpy(out + 28, lfFaceName, sizeof lfFaceName);
}

void KVLogFont::fromBytes(const unsigned char in[kSize]) {
    lfHeight = get32(in);
    lfWidth = get32(in + 4);
    lfEscapement = get32(in + 8);
    lfOrientation = get32(in + 12);
    lfWeight = get32(in + 16);
    lfItalic = in[20];
    lfUnderline = in[21];
    lfStrikeOut = in[22];
    lfCharSet = in[23];
    lfOutPrecision = in[24];
    lfClipPrecision = in[25];
    lfQuality = in[26];
    lfPitchAndFamily = in[27];
    std::memcpy(lfFaceName, in + 28, sizeof lfFaceName);
}

std::size_t KVLogFont::faceNameLength() const {
    return strnlen(lfFaceName, sizeof lfFaceName);
}

void KVFontStyle::setScreenResolution(int dpi) {
    gScreenDpi = dpi > 0 ? dpi : 0;
}

int KVFontStyle::screenResolution() {
    if (gScreenDpi > 0) return gScreenDpi;
    if (qGuiApp) {
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            const int dpi = int(std::lround(s->logicalDotsPerInchY()));
            if (dpi > 0) return dpi;
        }
    }
    return 96;
}

void KVFontStyle::toLogFont(const char* family, int size, int style) {
    // The reset also zeroes the face name, so the copy of at most 31 bytes below stays terminated.
    // family must therefore not point into this style's own record.
    m_lf = KVLogFont();
    // Truncation loses the exact size, which is why m_tenths is kept beside it: 10 points at 96
    // dpi is 13.33 pixels, stored as -13, with m_tenths -100.
    m_lf.lfHeight = -std::max(1, int(std::trunc(double(size) * screenResolution() / 72.0)));
    m_tenths = -std::max(1, size * 10);
    m_lf.lfWeight = (style == Bold || style == BoldItalic) ? 700 : 400;
    m_lf.lfItalic = (style == Italic || style == BoldItalic) ? 1 : 0;
    if (family) {
        const std::size_t n = strnlen(family, sizeof m_lf.lfFaceName - 1);
        std::memcpy(m_lf.lfFaceName, family, n);
    }
}

KVFontStyle::KVFontStyle(const char* text) {
    std::vector<std::string> tokens;
    std::string cur;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '-' || *p == ',') {
            // Empty tokens are dropped, so repeated separators count as one.
            if (!cur.empty()) tokens.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty()) tokens.push_back(cur);

    // A fault resets just the size; what was read before it stays. "Times-b" keeps Times and bold
    // and gets size 9, while "Arial-b-12" gives height -16 at 96 dpi and m_tenths -120.
    bool faulty = false;
    std::string family = "Arial";
    int style = Regular;
    int size = 9;
    if (tokens.empty()) {
        faulty = true;
    } else {
        family = tokens[0];
        if (tokens.size() < 2) {
            faulty = true;
        } else {
            const char* s = tokens[1].c_str();
            if (strcasequal(s, "r"))
                style = Regular;
            else if (strcasequal(s, "i"))
                style = Italic;
            else if (strcasequal(s, "b"))
                style = Bold;
            else if (strcasequal(s, "bi"))
                style = BoldItalic;
            else
                faulty = true;
        }
        if (!faulty) {
            if (tokens.size() < 3) {
                faulty = true;
            } else {
                long v = 0;
                const std::string& t = tokens[2];
                // Six digits at most keep std::stol from throwing and size * 10 within an int.
                bool ok = !t.empty() && t.size() <= 6;
                for (char c : t)
                    ok = ok && c >= '0' && c <= '9';
                if (ok) v = std::stol(t);
                if (ok)
                    size = int(v);
                else
                    faulty = true;
            }
        }
    }
    if (faulty) size = 9;
    toLogFont(family.c_str(), size, style);
}

void KVFontStyle::fillLogFont(KVLogFont& out, int resolution) const {
    out = m_lf;
    if (resolution >= 0) {
        const int screen = screenResolution();
        // A height of -12 made at 96 dpi becomes -24 for a resolution of 192. The result is at
        // least one unit high, also for resolution 0.
        out.lfHeight =
            -std::max(1, int(std::trunc(double(resolution) * -double(m_lf.lfHeight) / screen)));
    }
}

KVLogFont KVFontStyle::pointRecord() const {
    KVLogFont lf = m_lf;
    lf.lfHeight = m_tenths;
    return lf;
}

int KVFontStyle::getPointSize() const {
    return int(std::lround(std::abs(m_tenths) / 10.0));
}

QFont KVFontStyle::toQFont() const {
    QString face(qsizetype(m_lf.faceNameLength()), Qt::Uninitialized);
    KVDecodeText(m_lf.lfFaceName, m_lf.faceNameLength(), reinterpret_cast<char16_t*>(face.data()));
    QFont f(face);
    // Taken from m_tenths, since lfHeight may be in pixels. A zero height becomes 1 point because
    // Qt rejects sizes that are not positive.
    const double points = std::abs(m_tenths) / 10.0;
    f.setPointSizeF(points > 0 ? points : 1.0);
    f.setWeight(m_lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(m_lf.lfItalic != 0);
    f.setUnderline(m_lf.lfUnderline != 0);
    f.setStrikeOut(m_lf.lfStrikeOut != 0);
    return f;
}

KVFontStyle KVFontStyle::fromQFont(const QFont& font) {
    KVLogFont lf;
    double points = font.pointSizeF();
    // Qt reports a point size of -1 for a font set in pixels, so it is converted: 12 pixels at 96
    // dpi is 9 points, height -90.
    if (points <= 0 && font.pixelSize() > 0) points = font.pixelSize() * 72.0 / screenResolution();
    lf.lfHeight = -std::max(1, int(std::lround(points * 10)));
    lf.lfWeight = font.bold() ? 700 : 400;
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    const QByteArray name = font.family().toLatin1();
    std::memcpy(lf.lfFaceName, name.constData(),
                std::min<std::size_t>(name.size(), sizeof lf.lfFaceName - 1));
    return KVFontStyle(lf);
}

bool KVFontStyle::operator==(const KVFontStyle& o) const {
    const KVLogFont& a = m_lf;
    const KVLogFont& b = o.m_lf;
    // Both height forms are compared, so a 9 point style made from a family (-12) differs from one
    // made from its pointRecord (-90).
    if (m_tenths != o.m_tenths || a.lfHeight != b.lfHeight || a.lfWidth != b.lfWidth ||
        a.lfEscapement != b.lfEscapement || a.lfOrientation != b.lfOrientation ||
        a.lfWeight != b.lfWeight || a.lfItalic != b.lfItalic || a.lfUnderline != b.lfUnderline ||
        a.lfStrikeOut != b.lfStrikeOut || a.lfCharSet != b.lfCharSet ||
        a.lfOutPrecision != b.lfOutPrecision || a.lfClipPrecision != b.lfClipPrecision ||
        a.lfQuality != b.lfQuality || a.lfPitchAndFamily != b.lfPitchAndFamily)
        return false;
    // Just the part before the terminator counts; bytes left behind it in a loaded record make no
    // difference.
    const std::string na(a.lfFaceName, a.faceNameLength());
    const std::string nb(b.lfFaceName, b.faceNameLength());
    return strcasequal(na.c_str(), nb.c_str()) != 0;
}
