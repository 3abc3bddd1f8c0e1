/*
 * Checks KVGrDevice's text measuring, pens and drawing on a painter over a 200 x 200 white image.
 * The fixture takes its font metrics from the font the device has selected, on the same image, so
 * expected widths are sums of the same advances and hold for whatever font the machine supplies.
 * The tests outside the fixture cover a device that has a view but no painter, and the font size
 * on printer and screen.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>

#include <cmath>

#include "GraphTestHost.h"
#include "graph/KVFontStyle.h"
#include "graph/KVGrDevice.h"

namespace {

// Results of getTextSize(). table points into the measured string, so it is valid only as long as
// that string; nPos tells how many entries of pos are in use.
struct Measured {
    int w = 0, h = 0, offset = 0, nPos = 0;
    int pos[3] = {0, 0, 0};
    const char* table = nullptr;
};

class Device : public ::testing::Test {
protected:
    void SetUp() override {
        ensureGuiApp();
        img = QImage(200, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        painter = std::make_unique<QPainter>(&img);
        dev.open(painter.get());
        dev.selectFont(KVFontStyle("DejaVu Sans", 9, KVFontStyle::Regular));
        // This must follow selectFont(), because it copies the font the device holds at that
        // moment.
        fm = std::make_unique<QFontMetrics>(dev.getFont(), &img);
    }
    void TearDown() override {
        // The device is closed while its painter is still active; only then is the painter ended.
        dev.closeg();
        painter->end();
    }
    Measured measure(const char* s) {
        Measured m;
        dev.getTextSize(s, m.w, m.h, m.table, m.offset, m.pos, m.nPos);
        return m;
    }
    int adv(const char* s) const { return fm->horizontalAdvance(QString::fromLatin1(s)); }
    QRgb at(int x, int y) const { return img.pixel(x, y) & 0xFFFFFF; }

    QImage img;
    std::unique_ptr<QPainter> painter;
    KVGrDevice dev;
    std::unique_ptr<QFontMetrics> fm;
};

} // namespace

TEST_F(Device, TableOnlyLabelIsAsWideAsItsColumns) {
    const char* s = "a\tbbbb\tc\nxxxxxxx\ty\tzz";
    const Measured m = measure(s);
    const int w1 = std::max(adv("a"), adv("xxxxxxx"));
    const int w2 = std::max(adv("bbbb"), adv("y"));
    const int w3 = std::max(adv("c"), adv("zz"));
    EXPECT_EQ(m.table, s);
    EXPECT_EQ(m.offset, 0);
    EXPECT_EQ(m.nPos, 2);
    // Positions are negative running widths with 10 px between columns. Columns of 40, 30 and 15
    // px give -(40 + 30 + 10) = -80 and -(85 + 20) = -105, and the whole label is 105 wide.
    EXPECT_EQ(m.pos[0], -(w1 + w2 + 10));
    EXPECT_EQ(m.pos[1], -(w1 + w2 + w3 + 20));
    EXPECT_EQ(m.w, w1 + w2 + w3 + 20); // no 200-px wrap width applies
    EXPECT_EQ(m.h, 2 * fm->height());
}

TEST_F(Device, RowsBeyondThreeCellsKeepTheRestInTheThird) {
    const Measured m = measure("a\tb\tc\td");
    EXPECT_EQ(m.nPos, 2);
    // The fourth cell joins the third, with a space in place of the tab.
    EXPECT_EQ(m.w, adv("a") + adv("b") + adv("c d") + 20);
}

TEST_F(Device, FreeLineThenTable) {
    const char* s = "Title\nk\tv\nkey\tvalue\n";
    const Measured m = measure(s);
    // "Title" and its newline take six characters, so the table starts at "k". The newline at the
    // very end adds no row: the height is three lines.
    EXPECT_EQ(m.table, s + 6);
    EXPECT_EQ(m.offset, fm->height() + 1);
    EXPECT_EQ(m.h, 3 * fm->height());
    EXPECT_EQ(m.nPos, 1);
    EXPECT_EQ(m.pos[0], -(adv("key") + adv("value") + 10));
}

TEST_F(Device, FreeTextWrapsAtTwoHundredPixels) {
    const Measured shortOne = measure("short");
    // An offset of -1 marks a label without a table.
    EXPECT_EQ(shortOne.offset, -1);
    EXPECT_EQ(shortOne.w, adv("short"));
    EXPECT_EQ(shortOne.h, fm->height());
    const Measured longOne =
        measure("a rather long sentence that will never fit on one line of two hundred pixels");
    EXPECT_LE(longOne.w, 200);
    // The lower bound catches wrapping that breaks lines much too early.
    EXPECT_GT(longOne.w, 150);
    EXPECT_GE(longOne.h, 2 * fm->height());
    EXPECT_EQ(measure("").w, 0);
}

TEST_F(Device, LabelsAreLatinOneWithWindowsCharacters) {
    const Measured m = measure("\x80 caf\xe9");
    // Byte 0x80 must be shown as U+20AC, while 0xE9 keeps its Latin-1 meaning.
    const QString shown = QString(QChar(0x20AC)) + QStringLiteral(" caf") + QChar(0xE9);
    EXPECT_EQ(m.w, int(std::ceil(QFontMetricsF(dev.getFont(), &img).horizontalAdvance(shown))));
}

TEST_F(Device, PreviousPenStaysValidAfterLaterSelections) {
    KVDrawingStyle red;
    red.color = KVRGBColor(255, 0, 0);
    KVDrawingStyle blue;
    blue.color = KVRGBColor(0, 0, 255);
    // selectPen() returns the pen it replaces, so first is the pen from before the test. The
    // copies are held by value, and later selections cannot change them.
    const QPen first = dev.selectPen(red);
    const QPen fromRed = dev.selectPen(blue); // hands back red, then blue replaces it
    dev.selectPen(0x00FF00u, 1);
    dev.unselectPen(fromRed);
    dev.line(10, 10, 60, 10);
    EXPECT_EQ(at(30, 10), 0xFF0000u);
    dev.unselectPen(first);
    EXPECT_EQ(dev.getPen(), first);
}

TEST_F(Device, TrackRectTwiceRestoresThePicture) {
    dev.fillRect(0, 0, 100, 100, 0x00336699u);
    const QImage before = img.copy();
    // Drawing the same shape a second time cancels the first, so tracking needs no saved
    // background.
    dev.trackRect(KVRect(10, 10, 80, 60));
    EXPECT_NE(img, before);
    dev.trackRect(KVRect(10, 10, 80, 60));
    EXPECT_EQ(img, before);
    dev.trackLine(5, 5, 90, 70);
    dev.trackLine(5, 5, 90, 70);
    EXPECT_EQ(img, before);
}

TEST_F(Device, ClearAreaOfZeroWidthReachesFar) {
    dev.fillRect(0, 0, 200, 200, 0u);
    // A width of 0 means open to the right: column 199 is cleared, column 49 is not, and row 30 is
    // the first one below the area.
    dev.clearArea(50, 20, 0, 10, 0);
    EXPECT_EQ(at(199, 25), 0xFFFFFFu);
    EXPECT_EQ(at(49, 25), 0u);
    EXPECT_EQ(at(100, 30), 0u);
}

TEST(DeviceView, ScrollToNegatesAndDrawingOutsideAPaintAsksForOne) {
    ensureGuiApp();
    TestView view;
    KVGrDevice dev;
    dev.set(&view);
    dev.scrollTo(KVPoint(10, 20));
    EXPECT_EQ(view.scroll, KVPoint(-10, -20));
    dev.open();
    ASSERT_EQ(dev.getPainter(), nullptr);
    dev.rect(0, 0, 10, 10);
    dev.line(0, 0, 10, 10);
    dev.closeg();
    // Two shapes drawn without a painter lead to one repaint request, not two.
    EXPECT_EQ(view.invalidations, 1);
}

TEST(DeviceFont, PrinterFontIsNinePointsInTheContextsUnits) {
    ensureGuiApp();
    QImage img(100, 100, QImage::Format_RGB32);
    img.setDotsPerMeterY(int(600 / 0.0254)); // a 600-dpi surface
    QPainter p(&img);
    // One logical unit is now one point, so 9 points must give 9 units, which the painter scales
    // to 75 dots. The screen device has no such scale and uses its resolution: 12 px at 96 dpi.
    p.scale(600.0 / 72.0, 600.0 / 72.0); // logical units of points, as a page mapping makes
    KVGrDevice printer(1);
    printer.open(&p);
    printer.selectFont(KVFontStyle("DejaVu Sans", 9, 0));
    EXPECT_EQ(printer.getFont().pixelSize(), 9);
    printer.closeg();
    KVGrDevice screen;
    screen.selectFont(KVFontStyle("DejaVu Sans", 9, 0));
    EXPECT_EQ(screen.getFont().pixelSize(), 9 * screen.getScreenResolution() / 72);
}
