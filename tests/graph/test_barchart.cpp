/*
 * Checks the bar chart's arithmetic on small inputs whose results can be worked out by hand: how
 * colour lists are completed, how a chart is sized, and which shapes GetShapes returns for its
 * values, style and colours. A chart keeps a pointer to its colour list, so the list has to stay
 * alive while the chart uses it. The last test draws through KVGrDevice onto a QImage and reads
 * pixels back, tying the computed shapes to what is painted.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graph/KVBarChart.h"
#include "graph/KVLabelFormat.h"
#include "graph/_KVNode.h"

namespace {

// Red sits in the low byte: rgb(255, 0, 0) is 0x0000FF, the reverse of how Qt packs a pixel.
constexpr int32_t rgb(int r, int g, int b) {
    return b << 16 | g << 8 | r;
}
constexpr int32_t kHidden = int32_t(KVBarChart::kHidden);

T_KVList<int32_t> list(std::initializer_list<int32_t> v) {
    T_KVList<int32_t> l;
    for (int32_t x : v)
        l.push(x);
    return l;
}

TEST(KVBarChart, CompleteEmptyListStartsWithThePalette) {
    T_KVList<int32_t> l;
    KVBarChart::CompleteColor(l, 3);
    ASSERT_EQ(l.getCount(), 3);
    EXPECT_EQ(l[0], rgb(255, 0, 0));
    EXPECT_EQ(l[1], rgb(255, 255, 0));
    EXPECT_EQ(l[2], rgb(0, 255, 0));
    KVBarChart::CompleteColor(l, 2); // long enough already
    EXPECT_EQ(l.getCount(), 3);
}

// The palette ends at index 20 with black. Index 21 is a shade on the way from black, and index 22
// reaches the target colour, which mostdifferent picks with the first 21 entries counted as used.
TEST(KVBarChart, CompleteBeyondThePaletteShadesFromTheLastColour) {
    T_KVList<int32_t> l;
    KVBarChart::CompleteColor(l, 30);
    ASSERT_EQ(l.getCount(), 30);
    EXPECT_EQ(l[19], rgb(128, 128, 128));
    EXPECT_EQ(l[20], rgb(0, 0, 0));
    // Step 2 from black towards the unused colour most different from it.
    const T_KVList<int32_t> palette(l);
    T_KVList<int32_t> used;
    for (int i = 0; i < 21; ++i)
        used.push(palette[i]);
    const int32_t first = KVBarChart::mostdifferent(0, used);
    EXPECT_EQ(used.find(first), -1);
    EXPECT_EQ(l[22], first);
    EXPECT_NE(l[21], rgb(221, 221, 221));
    for (int i = 21; i < 30; ++i)
        EXPECT_NE(l[i], rgb(221, 221, 221)) << i;
}

// New colours are derived from the last given entry, which here carries the hidden bit; it and the
// entries before it must still come out bit for bit as they went in.
TEST(KVBarChart, CompleteKeepsGivenEntriesAndTheirHiddenBit) {
    T_KVList<int32_t> l;
    KVBarChart::CompleteColor(l, 21);
    const int32_t last = l[20] | kHidden;
    l[20] = last;
    l[3] |= kHidden;
    const T_KVList<int32_t> before(l);
    KVBarChart::CompleteColor(l, 40);
    ASSERT_EQ(l.getCount(), 40);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(l[i], before[i]) << i;

    T_KVList<int32_t> small = list({rgb(1, 2, 3) | kHidden});
    KVBarChart::CompleteColor(small, 1);
    KVBarChart::CompleteColor(small, 2);
    EXPECT_EQ(small[0], rgb(1, 2, 3) | kHidden);
}

TEST(KVBarChart, MostDifferentSkipsUsedColours) {
    EXPECT_EQ(KVBarChart::mostdifferent(rgb(0, 0, 0), list({})), rgb(255, 255, 0));
    EXPECT_EQ(KVBarChart::mostdifferent(rgb(0, 0, 0), list({rgb(255, 255, 0)})), rgb(0, 255, 255));
    T_KVList<int32_t> all;
    // Feeds each answer back as used until one repeats, which shows that the candidates have run
    // out; 64 only bounds the loop. From then on the answer is black.
    for (int i = 0; i < 64; ++i) {
        const int32_t c = KVBarChart::mostdifferent(rgb(10, 10, 10), all);
        if (all.find(c) >= 0) break;
        all.push(c);
    }
    EXPECT_EQ(KVBarChart::mostdifferent(rgb(10, 10, 10), all), rgb(0, 0, 0));
}

// Both end indices are included, so entries 1 to 3 get the start, the midpoint and the end. A
// range of one entry has no step to divide by and takes the start colour.
TEST(KVBarChart, AddShadeWritesAGradient) {
    T_KVList<int32_t> l;
    l.alloc(5);
    KVBarChart::addShade(l, rgb(0, 0, 0), rgb(200, 100, 40), 1, 3);
    EXPECT_EQ(l[0], 0);
    EXPECT_EQ(l[1], rgb(0, 0, 0));
    EXPECT_EQ(l[2], rgb(100, 50, 20));
    EXPECT_EQ(l[3], rgb(200, 100, 40));
    KVBarChart::addShade(l, rgb(9, 9, 9), 0, 4, 4);
    EXPECT_EQ(l[4], rgb(9, 9, 9));
    KVBarChart::addShade(l, rgb(9, 9, 9), 0, 7, 9); // past the end: nothing
    EXPECT_EQ(l.getCount(), 5);
}

struct SizeCase {
    int values;
    int labelWidth;
    int32_t style;
    int width, chartHeight;
};

// Three values under a 20 px label are widened to 35, and 500 values stop at 400. Fifty values
// outgrow a 40 px label and take 50, while a 120 px label sets the width for three.
TEST(KVBarChart, SizeRule) {
    const SizeCase cases[] = {
        {3, 20, 0x1, 35, 10},
        {500, 100, 0x1, 400, 10},
        {50, 40, 0x3, 50, 20},
        {3, 120, 0x3, 120, 20},
    };
    for (const SizeCase& c : cases) {
        KVBarChart chart(c.style);
        for (int i = 0; i < c.values; ++i)
            chart.AddValue(1);
        int w = c.labelWidth, h = 30;
        chart.CalcSize(w, h);
        EXPECT_EQ(w, c.width) << c.values;
        EXPECT_EQ(chart.GetWidth(), c.width);
        EXPECT_EQ(chart.GetHeight(), c.chartHeight);
        // The label's height grows by the chart and 4 px more: 30 + 10 + 4 = 44 for style 0x1.
        EXPECT_EQ(h, 30 + c.chartHeight + 4);
    }
}

// With both colours hidden the horizontal chart takes no room. The strip does not depend on them:
// it adds 10 to the width and takes the full height of 30.
TEST(KVBarChart, AllHiddenHidesTheChartAndVerticalStripWidens) {
    T_KVList<int32_t> colours = list({rgb(1, 1, 1) | kHidden, rgb(2, 2, 2) | kHidden});
    KVBarChart chart(0x41);
    chart.SetColorsBarChart(&colours);
    chart.AddValue(1);
    chart.AddValue(2);
    chart.AddValueVert(1);
    int w = 50, h = 30;
    chart.CalcSize(w, h);
    EXPECT_FALSE(chart.IsVisible());
    EXPECT_EQ(chart.GetWidth(), 0);
    EXPECT_EQ(w, 60);
    EXPECT_EQ(chart.GetWidthVert(), 10);
    EXPECT_EQ(chart.GetHeightVert(), 30);
}

// The hidden 100 gets no bar and does not affect the scale. With 10 as the maximum, the value 5 is
// 5 / 10 * 20 = 10 px high and starts at y = 20 - 10, so bars stand on the bottom edge.
TEST(KVBarChart, BarsSkipHiddenValuesAndTheirMaximum) {
    T_KVList<int32_t> colours = list({rgb(255, 0, 0), rgb(0, 255, 0) | kHidden, rgb(0, 0, 255)});
    KVBarChart chart(0x3, 0, 0, 46, 20);
    chart.SetColorsBarChart(&colours);
    chart.AddValue(5);
    chart.AddValue(100);
    chart.AddValue(10);
    EXPECT_EQ(chart.GetCountVisible(), 2);
    std::vector<KVBarChartShape> shapes;
    chart.GetShapes(0, shapes);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_DOUBLE_EQ(chart.GetMax(), 10);
    // b = 46 / 2.3 = 20, gap 6.
    EXPECT_EQ(shapes[0].x, 0);
    EXPECT_EQ(shapes[0].w, 20);
    EXPECT_EQ(shapes[0].h, 10);
    EXPECT_EQ(shapes[0].y, 10);
    EXPECT_EQ(uint32_t(shapes[0].color), uint32_t(rgb(255, 0, 0)));
    // One bar and one gap, 20 + 6; the 2.3 counts two bars and a gap of 0.3 bar. The hidden value
    // leaves no hole.
    EXPECT_EQ(shapes[1].x, 26);
    EXPECT_EQ(shapes[1].h, 20);
    EXPECT_EQ(uint32_t(shapes[1].color), uint32_t(rgb(0, 0, 255)));
}

TEST(KVBarChart, NarrowBarsTouchWithoutGaps) {
    KVBarChart chart(0x3, 0, 0, 10, 20);
    for (int i = 0; i < 10; ++i)
        chart.AddValue(1);
    std::vector<KVBarChartShape> shapes;
    chart.GetShapes(0, shapes);
    ASSERT_EQ(shapes.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(shapes[i].x, i) << i;
        EXPECT_EQ(shapes[i].w, 1);
        EXPECT_EQ(uint32_t(shapes[i].color), uint32_t(rgb(128, 128, 128))); // no colour list
    }
}

// The visible total is 1 + 3 = 4, so the segments are 25 and 75 px. Each is drawn one pixel wider,
// which makes the first overlap the start of the second at x = 30.
TEST(KVBarChart, ColourStripRecomputesTheVisibleTotal) {
    T_KVList<int32_t> colours = list({rgb(1, 0, 0), rgb(2, 0, 0) | kHidden, rgb(3, 0, 0)});
    KVBarChart chart(0x1, 5, 0, 100, 10);
    chart.SetColorsBarChart(&colours);
    chart.AddValue(1);
    chart.AddValue(50);
    chart.AddValue(3);
    std::vector<KVBarChartShape> shapes;
    chart.GetShapes(0, shapes);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].x, 5);
    EXPECT_EQ(shapes[0].w, 26); // 25 + the closing pixel
    EXPECT_EQ(shapes[1].x, 30);
    EXPECT_EQ(shapes[1].w, 76);
}

// The second value has no list entry that could carry a hidden bit, so it counts as visible and
// falls back to grey.
TEST(KVBarChart, ShortColourListFromAFileHidesNothingPastItsEnd) {
    T_KVList<int32_t> colours = list({rgb(9, 9, 9)});
    KVBarChart chart(0x3, 0, 0, 46, 20);
    chart.SetColorsBarChart(&colours);
    chart.AddValue(1);
    chart.AddValue(2);
    EXPECT_EQ(chart.GetCountVisible(), 2);
    std::vector<KVBarChartShape> shapes;
    chart.GetShapes(0, shapes);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(uint32_t(shapes[1].color), uint32_t(rgb(128, 128, 128)));
}

// One part in four of the 40 px strip is 10, which puts the dividing line at y = 10 + 10. Two
// segments need one line, and the outline follows it.
TEST(KVBarChart, VerticalStripLinesBetweenSegments) {
    KVBarChart chart(0x40);
    chart.SetPosVert(100, 10);
    chart.SetSizeVert(10, 40);
    chart.AddValueVert(1);
    chart.AddValueVert(3);
    std::vector<KVBarChartShape> shapes;
    chart.GetShapes(0, shapes);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].kind, KVBarChartShape::BlackLine);
    EXPECT_EQ(shapes[0].y, 20);
    EXPECT_EQ(shapes[0].w, 10);
    EXPECT_EQ(shapes[1].kind, KVBarChartShape::Outline);
    // The strip is drawn only when the chart's own style asks for it.
    KVBarChart off(0x1);
    off.AddValueVert(1);
    shapes.clear();
    off.GetShapes(0x40, shapes);
    EXPECT_TRUE(shapes.empty());
}

TEST(KVBarChart, ValuesMaximumAndCopy) {
    KVBarChart chart;
    EXPECT_DOUBLE_EQ(chart.GetMax(), -1.0);
    EXPECT_EQ(chart.GetWidth(), 20);
    EXPECT_EQ(chart.GetHeight(), 50);
    chart.AddValue(-3);
    chart.AddValue(4);
    EXPECT_DOUBLE_EQ(chart.GetMax(), 4);
    EXPECT_DOUBLE_EQ(chart.GetTotal(), 1);
    // A negative value gets no bar but still lowers the total to 1, so the colour size of 4 is 4 /
    // 1 * 20 = 80, wider than the chart itself.
    EXPECT_EQ(chart.GetBarSize(0), 0);
    EXPECT_EQ(chart.GetBarSize(1), 50);
    EXPECT_DOUBLE_EQ(chart.GetColorSize(1), 80);
    T_KVList<int32_t> colours;
    chart.SetColorsBarChart(&colours);
    KVBarChart copy(chart);
    copy.AddValue(1);
    EXPECT_EQ(chart.GetCount(), 2);
    EXPECT_EQ(copy.GetColorsBarChart(), &colours);
    chart.ClearValues();
    EXPECT_EQ(chart.GetCount(), 0);
    EXPECT_DOUBLE_EQ(chart.GetMax(), 0);
}

class Leaf : public _KVNode {
public:
    int32_t _getChildrenCount() const override { return 0; }
    _KVNode* _getChild(int32_t) const override { return nullptr; }
};

TEST(KVNodeInterface, DefaultsGiveNothing) {
    Leaf n;
    // A made-up pointer that is never followed; finding it unchanged proves that the default
    // leaves the output argument alone.
    char* label = reinterpret_cast<char*>(1);
    EXPECT_EQ(n._calcLabel(nullptr, &label), 0);
    EXPECT_EQ(label, reinterpret_cast<char*>(1));
    EXPECT_EQ(n._getBarChart(), nullptr);
    EXPECT_EQ(n._getLocalFont(), nullptr);
    EXPECT_EQ(uint32_t(n._getBkgColor()), 0xFF000000u);
    EXPECT_EQ(uint32_t(n._getTextColor()), 0xFF000000u);
    EXPECT_EQ(n.m_flags, 0u);
}

TEST(KVLabelFormat, CellTextCannotAddCellsOrRows) {
    EXPECT_EQ(KVLabelCell("a\tb\nc\r"), "a b c ");
    EXPECT_EQ(KVLabelCell(nullptr), "");
}

} // namespace

#include <QImage>
#include <QPainter>

#include "GraphTestHost.h"
#include "graph/KVGrDevice.h"

namespace {

TEST(KVBarChartDraw, PaintsVisibleBarsOnTheDevice) {
    ensureGuiApp();
    QImage img(60, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    T_KVList<int32_t> colours = list({rgb(255, 0, 0), rgb(0, 255, 0) | kHidden, rgb(0, 0, 255)});
    KVBarChart chart(0x3, 0, 0, 46, 20);
    chart.SetColorsBarChart(&colours);
    chart.AddValue(5);
    chart.AddValue(100);
    chart.AddValue(10);
    {
        QPainter painter(&img);
        KVGrDevice dev;
        dev.open(&painter);
        chart.Draw(&dev, 0);
        dev.closeg();
    }
    // Masks off the alpha byte. Qt packs a pixel as 0xRRGGBB, so the chart's rgb(255, 0, 0) is
    // read back as 0xFF0000.
    auto at = [&](int x, int y) { return img.pixel(x, y) & 0xFFFFFF; };
    EXPECT_EQ(at(5, 15), 0xFF0000u); // red, half height
    EXPECT_EQ(at(5, 5), 0xFFFFFFu);
    EXPECT_EQ(at(30, 2), 0x0000FFu);  // blue, full height, after the gap
    EXPECT_EQ(at(23, 15), 0xFFFFFFu); // the gap; the hidden green bar is not drawn
}

} // namespace
