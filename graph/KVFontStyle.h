// A font description handed from the program to the drawing library.
// A style made from a platform record (the program's window fonts) holds its height as minus
// the size in tenths of a point (9 pt: -90), and so do the records the program stores. A style
// made from a family and a size holds the platform's pixel height at the screen's resolution
// (9 pt at 96 dpi: -12) and remembers its size, so that it draws and stores at that size.
#pragma once

#include <cstddef>
#include <cstdint>

class QFont;

// The 60-byte platform font record, kept field by field so saved records keep every byte.
struct KVLogFont {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};

    static constexpr std::size_t kSize = 60;
    // Little-endian, as saved.
    void toBytes(unsigned char out[kSize]) const;
    void fromBytes(const unsigned char in[kSize]);
    // The face name up to its terminator or the end of the field, whichever comes first.
    std::size_t faceNameLength() const;
};
static_assert(sizeof(KVLogFont) == KVLogFont::kSize, "the font record is 60 bytes");

class KVFontStyle {
public:
    enum { Regular = 0, Italic = 1, Bold = 2, BoldItalic = 3 };

    KVFontStyle() = default;
    explicit KVFontStyle(const KVLogFont& lf) : m_lf(lf), m_tenths(lf.lfHeight) {}
    KVFontStyle(const char* family, int size, int style) { toLogFont(family, size, style); }
    // "family-style-size", e.g. "Arial-b-12"; a faulty text falls back to size 9 (family "Arial").
    explicit KVFontStyle(const char* text);

    // size in points; style Regular, Italic, Bold or BoldItalic. The record's height is
    // -max(1, trunc(size x screen dpi / 72)).
    void toLogFont(const char* family, int size, int style);
    // out := the record; with resolution >= 0 the height is scaled from the screen's resolution.
    void fillLogFont(KVLogFont& out, int resolution) const;
    const KVLogFont& getLogFont() const { return m_lf; }
    // The record with its height as minus tenths of a point: the form drawn and stored, which
    // KVFontStyle(const KVLogFont&) reads back at the same size.
    KVLogFont pointRecord() const;
    // Size in points (rounded), 0 when the height is 0.
    int getPointSize() const;

    QFont toQFont() const;
    static KVFontStyle fromQFont(const QFont& font);

    // Dots per inch of the screen; 0 (the default) asks the screen, 96 without one.
    static void setScreenResolution(int dpi);
    static int screenResolution();

    bool operator==(const KVFontStyle& o) const;
    bool operator!=(const KVFontStyle& o) const { return !(*this == o); }

private:
    KVLogFont m_lf;
    // The height as minus tenths of a point, whatever form the record's height has.
    int32_t m_tenths = 0;
};
