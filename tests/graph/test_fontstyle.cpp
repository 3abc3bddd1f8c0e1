/*
 * Checks how KVFontStyle turns a style string, a face with a size, or a stored record into a
 * KVLogFont and a QFont. Heights appear in two forms: a sized style holds minus the pixel height
 * for the screen resolution, while pointRecord() and fromQFont() give minus tenths of a point. The
 * fixture pins the resolution to 96 dpi, so the expected pixel heights are fixed numbers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <QFont>
#include <QGuiApplication>

#include "GraphTestHost.h"
#include "graph/KVFontStyle.h"

namespace {

// The resolution is set on the class, not on one style, so it would leak from test to test; SetUp
// sets 96 again even after a test has changed it.
class FontStyle : public ::testing::Test {
protected:
    void SetUp() override {
        ensureGuiApp();
        KVFontStyle::setScreenResolution(96);
    }
    void TearDown() override { KVFontStyle::setScreenResolution(0); }
};

struct ParseCase {
    const char* text;
    const char* family;
    int weight;
    int italic;
    int size;
};

TEST_F(FontStyle, ParsesFamilyStyleAndSize) {
    // Empty parts between separators are skipped, and a missing style or size gives weight 400 or
    // size 9. An unknown style letter also stops the size from being read: "Arial-x-12" stays at
    // 9. A size with trailing letters, as in "12x", is dropped whole.
    const ParseCase cases[] = {
        {"Arial-b-12", "Arial", 700, 0, 12},
        {"Arial", "Arial", 400, 0, 9},
        {"Arial-bi", "Arial", 700, 1, 9},
        {"Arial-x-12", "Arial", 400, 0, 9},
        {"", "Arial", 400, 0, 9},
        {"Times--I,,10", "Times", 400, 1, 10},
        {"Arial-r-12x", "Arial", 400, 0, 9},
        {"--Courier-B-8", "Courier", 700, 0, 8},
    };
    for (const ParseCase& c : cases) {
        const KVFontStyle style(c.text);
        const KVLogFont& lf = style.getLogFont();
        EXPECT_STREQ(lf.lfFaceName, c.family) << c.text;
        EXPECT_EQ(lf.lfWeight, c.weight) << c.text;
        EXPECT_EQ(lf.lfItalic, c.italic) << c.text;
        // Integer division cuts the fraction off: size 10 gives 960 / 72 = 13, so the height is
        // -13, and size 8 gives -10.
        EXPECT_EQ(lf.lfHeight, -(c.size * 96 / 72)) << c.text;
        EXPECT_EQ(style.getPointSize(), c.size) << c.text;
    }
    EXPECT_EQ(KVFontStyle("Arial-b-12").getLogFont().lfHeight, -16);
}

TEST_F(FontStyle, SizedStylesHoldTheScreenHeightAndDrawAtTheirSize) {
    // The height never reaches 0: size 1 at 120 dpi is 120 / 72 = 1, and size 0 still gives -1.
    struct Case {
        int dpi, size, height;
    } cases[] = {{96, 9, -12}, {96, 10, -13}, {144, 9, -18}, {120, 1, -1}, {96, 0, -1}};
    for (const Case& c : cases) {
        KVFontStyle::setScreenResolution(c.dpi);
        const KVFontStyle style("Arial", c.size, KVFontStyle::Regular);
        EXPECT_EQ(style.getLogFont().lfHeight, c.height) << c.dpi << " " << c.size;
        if (c.size > 0) {
            EXPECT_DOUBLE_EQ(style.toQFont().pointSizeF(), double(c.size));
        }
    }
}

TEST_F(FontStyle, StoredRecordsReadBackAtTheSizeTheyWereWritten) {
    // A window font (tenths of a point) and a sized style both store minus tenths of a point.
    KVLogFont window;
    // Minus 95 is 9.5 points, so a record that kept only whole points would fail the checks below.
    window.lfHeight = -95;
    std::strcpy(window.lfFaceName, "Arial");
    for (const KVFontStyle& written :
         {KVFontStyle(window), KVFontStyle("Arial-b-12"), KVFontStyle("Times New Roman", 10, 1)}) {
        unsigned char bytes[KVLogFont::kSize];
        written.pointRecord().toBytes(bytes);
        KVLogFont stored;
        stored.fromBytes(bytes);
        const KVFontStyle read(stored);
        EXPECT_EQ(read.getPointSize(), written.getPointSize());
        EXPECT_DOUBLE_EQ(read.toQFont().pointSizeF(), written.toQFont().pointSizeF());
        EXPECT_EQ(read.getLogFont().lfWeight, written.getLogFont().lfWeight);
    }
    EXPECT_EQ(KVFontStyle(window).pointRecord().lfHeight, -95);
    EXPECT_EQ(KVFontStyle("Arial-b-12").pointRecord().lfHeight, -120);
    // The record form and the sized form of one size are different records.
    KVLogFont twelve = KVFontStyle("Arial-b-12").pointRecord();
    EXPECT_NE(KVFontStyle(twelve), KVFontStyle("Arial-b-12"));
}

TEST_F(FontStyle, FaceNameIsCutTo31Characters) {
    const std::string longName(40, 'x');
    const KVFontStyle style(longName.c_str(), 10, 0);
    const KVLogFont& lf = style.getLogFont();
    // One byte of the 32-byte name field is kept for the terminator.
    EXPECT_EQ(std::strlen(lf.lfFaceName), 31u);
}

TEST_F(FontStyle, FillLogFontScalesToAnotherResolution) {
    KVFontStyle f("Arial", 9, 0);
    KVLogFont out;
    f.fillLogFont(out, 96);
    EXPECT_EQ(out.lfHeight, -12);
    f.fillLogFont(out, 192);
    EXPECT_EQ(out.lfHeight, -24);
    // 9 * 300 / 72 is 37.5, cut to 37.
    f.fillLogFont(out, 300);
    EXPECT_EQ(out.lfHeight, -37);
    // A resolution of -1 stands for the screen's own, 96 here.
    f.fillLogFont(out, -1);
    EXPECT_EQ(out.lfHeight, -12);
}

TEST_F(FontStyle, EqualityIgnoresCaseOfFaceName) {
    EXPECT_EQ(KVFontStyle("arial", 10, 2), KVFontStyle("ARIAL", 10, 2));
    EXPECT_NE(KVFontStyle("Arial", 10, 2), KVFontStyle("Arial", 10, 3));
    EXPECT_NE(KVFontStyle("Arial", 10, 2), KVFontStyle("Arial", 11, 2));
}

TEST_F(FontStyle, RecordBytesRoundTripAndKeepUnusedFields) {
    unsigned char raw[KVLogFont::kSize];
    for (size_t i = 0; i < sizeof raw; ++i)
        raw[i] = uint8_t(i * 7 + 1); // no terminator in the name
    KVLogFont lf;
    lf.fromBytes(raw);
    // The bytes start 1, 8, 15, 22 and are read with the lowest byte first, which gives
    // 0x160F0801.
    EXPECT_EQ(lf.lfHeight, 0x160F0801);
    EXPECT_EQ(lf.lfItalic, raw[20]);
    // No byte of the name is zero, so the length has to stop at the end of the field; strlen would
    // run past it.
    EXPECT_EQ(lf.faceNameLength(), 32u);
    unsigned char again[KVLogFont::kSize];
    lf.toBytes(again);
    EXPECT_EQ(std::memcmp(raw, again, sizeof raw), 0);

    KVFontStyle style(lf);
    const QFont q = style.toQFont(); // reads the unterminated name safely
    EXPECT_EQ(q.family().size(), 32);
}

TEST_F(FontStyle, QFontRoundTrip) {
    const KVFontStyle f("DejaVu Sans", 12, KVFontStyle::BoldItalic);
    const QFont q = f.toQFont();
    EXPECT_EQ(q.family(), QString("DejaVu Sans"));
    EXPECT_DOUBLE_EQ(q.pointSizeF(), 12.0);
    EXPECT_TRUE(q.bold());
    EXPECT_TRUE(q.italic());
    // fromQFont() returns the record form, so it is compared with a style made from pointRecord()
    // and not with f itself.
    EXPECT_EQ(KVFontStyle::fromQFont(q), KVFontStyle(f.pointRecord()));

    QFont px("DejaVu Sans");
    px.setPixelSize(16); // 12 pt at 96 dpi
    EXPECT_EQ(KVFontStyle::fromQFont(px).getLogFont().lfHeight, -120);
}

} // namespace
