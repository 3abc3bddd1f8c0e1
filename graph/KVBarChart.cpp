/*
 * Turns lists of numbers into rectangles, lines and outlines that a caller can draw; nothing is
 * painted here. Values are added first, CalcSize then settles the dimensions and may switch the
 * chart off, and GetShapes emits bars or one proportional strip, with an optional divided column.
 * Colours are looked up by value index in a list whose entries also carry a hidden flag, so a
 * hidden value keeps its index but gets no shape. The maximum and total first cover all values and
 * are recomputed over the shown ones when some are hidden.
 */
#include "graph/KVBarChart.h"

#include <cmath>

namespace {

// Red sits in the low byte: rgb(255, 0, 0) is 0x0000FF and rgb(0, 0, 255) is 0xFF0000. The top
// byte stays clear.
constexpr uint32_t rgb(int r, int g, int b) {
    return uint32_t(b) << 16 | uint32_t(g) << 8 | uint32_t(r);
}

constexpr uint32_t kGrey = rgb(128, 128, 128);

constexpr uint32_t kDistinct[24] = {
    rgb(0, 0, 0),      rgb(0, 0, 255),    rgb(0, 255, 0),    rgb(255, 0, 0),    rgb(255, 255, 0),
    rgb(0, 255, 255),  rgb(255, 0, 255),  rgb(221, 0, 85),   rgb(221, 85, 0),   rgb(0, 85, 221),
    rgb(85, 0, 221),   rgb(85, 221, 0),   rgb(0, 221, 85),   rgb(221, 85, 85),  rgb(85, 85, 221),
    rgb(85, 221, 85),  rgb(221, 85, 85),  rgb(85, 238, 153), rgb(153, 238, 85), rgb(85, 153, 238),
    rgb(85, 238, 153), rgb(238, 153, 85), rgb(153, 85, 238), rgb(238, 85, 153)};

constexpr uint32_t kPalette[21] = {
    rgb(255, 0, 0),   rgb(255, 255, 0),  rgb(0, 255, 0),    rgb(0, 255, 255),   rgb(0, 0, 255),
    rgb(255, 0, 255), rgb(132, 0, 0),    rgb(132, 82, 0),   rgb(8, 132, 8),     rgb(8, 99, 99),
    rgb(0, 0, 115),   rgb(132, 0, 132),  rgb(231, 24, 140), rgb(155, 132, 0),   rgb(140, 255, 140),
    rgb(0, 165, 247), rgb(140, 66, 255), rgb(165, 99, 123), rgb(192, 192, 192), rgb(128, 128, 128),
    rgb(0, 0, 0)};

int channel(uint32_t c, int shift) {
    return int((c >> shift) & 0xFF);
}

} // namespace

KVBarChart::KVBarChart(int32_t style, int x, int y, int width, int height)
    : m_style(style), m_height(height), m_width(width), m_x(x), m_y(y) {}

void KVBarChart::AddValue(double v) {
    m_values.push(v);
    m_total += v;
    // Comparisons with NaN are false, so without the second test a NaN maximum could not be
    // replaced.
    if (v > m_max || std::isnan(m_max)) m_max = v;
}

void KVBarChart::AddValueVert(double v) {
    m_vertical.push(v);
}

void KVBarChart::ClearValues() {
    m_values.clear();
    m_vertical.clear();
    m_max = 0;
    m_total = 0;
}

bool KVBarChart::IsHidden(int i) const {
    // A list shorter than the values (a damaged file) hides nothing past its end.
    return m_colors && i < m_colors->getCount() && (uint32_t((*m_colors)[i]) & kHidden);
}

// The mask removes the hidden flag, leaving a plain colour; a value with no entry is grey.
uint32_t KVBarChart::GetColor(int i) const {
    if (!m_colors || i >= m_colors->getCount()) return kGrey;
    return uint32_t((*m_colors)[i]) & 0x00FFFFFFu;
}

int KVBarChart::GetCountVisible() const {
    int n = 0;
    for (int i = 0; i < m_values.getCount(); ++i)
        if (!IsHidden(i)) ++n;
    return n;
}

// Starting from 0 means that negative and NaN values leave the maximum at 0, for which GetBarSize
// returns 0.
void KVBarChart::CalcMax() {
    m_max = 0;
    for (int i = 0; i < m_values.getCount(); ++i)
        if (!IsHidden(i) && m_values[i] > m_max) m_max = m_values[i];
}

// Both arguments are read and enlarged. The width grows towards one pixel per shown value, up to
// 400, and is at least 35: 50 values in 30 pixels give 50, 10 values in 20 give 35. With nothing
// to show the Visible bit is cleared and stays so on later calls.
void KVBarChart::CalcSize(int& width, int& height) {
    const int n = GetCountVisible();
    if ((m_style & Visible) && n > 0) {
        if (width < n) width = n < 400 ? n : 400;
        if (width < 35) width = 35;
        m_height = (m_style & Bars) ? 20 : 10;
        m_width = width;
        height += m_height + 4;
    } else {
        m_style &= ~Visible;
        m_height = 0;
        m_width = 0;
    }
    if ((m_style & Vertical) && m_vertical.getCount() > 0) {
        m_vw = 10;
        width += 10;
        // Taken after the chart's height was added, so the column spans the chart as well.
        m_vh = height;
    }
}

int KVBarChart::GetBarSize(int i) const {
    const double v = m_values[i];
    // The negated tests also catch NaN, which a plain "<= 0" would let through.
    if (!(m_max > 0) || !(v > 0)) return 0;
    // With height 20 and maximum 8, a value of 3 gives 7.5, cut to 7. A value of 0.1 gives 0,
    // raised to 1 so that it still shows.
    const int s = int(std::trunc(v * m_height / m_max));
    return s < 1 ? 1 : s;
}

double KVBarChart::GetColorSize(int i) const {
    const double v = m_values[i];
    if (!(m_total > 0) || !(v > 0)) return 0;
    return v * m_width / m_total;
}

// A style of 0 means the chart's own. The column also needs Vertical in the chart's own style, as
// verticalShapes tests that again.
void KVBarChart::GetShapes(int32_t style, std::vector<KVBarChartShape>& out) {
    const int32_t s = style ? style : m_style;
    if (s & Vertical) verticalShapes(out);
    if (s & Visible) {
        if (s & Bars)
            barShapes(out);
        else
            colorsBoxShapes(out);
    }
}

void KVBarChart::barShapes(std::vector<KVBarChartShape>& out) {
    const int n = GetCountVisible();
    if (n == 0) return;
    if (n < m_values.getCount()) CalcMax();
    // The width holds n bars and n - 1 gaps of 0.3 bar. For 3 bars in 35 pixels, b is 35 / 3.6 =
    // 9.72 and the gap 2.92, so the bars are 9 wide and start at 0, 12 and 25.
    double b = m_width / ((n - 1) * 0.3 + n);
    double gap = 0.3 * b;
    if (b < 1.0) {
        // Too narrow for gaps: the bars touch.
        b = double(m_width) / n;
        gap = 0;
    }
    const int bw = int(std::trunc(b)) < 1 ? 1 : int(std::trunc(b));
    // The position stays fractional and is cut only for output, so rounding does not add up along
    // the row.
    double x = m_x;
    for (int i = 0; i < m_values.getCount(); ++i) {
        if (IsHidden(i)) continue;
        const int h = GetBarSize(i);
        out.push_back(
            {KVBarChartShape::Fill, int(std::trunc(x)), m_y + m_height - h, bw, h, GetColor(i)});
        x += b + gap;
    }
}

void KVBarChart::colorsBoxShapes(std::vector<KVBarChartShape>& out) {
    const int n = GetCountVisible();
    if (n == 0) return;
    if (n < m_values.getCount()) {
        m_total = 0;
        for (int i = 0; i < m_values.getCount(); ++i)
            if (!IsHidden(i)) m_total += m_values[i];
    }
    if (m_total == 0) return;
    double x = m_x;
    for (int i = 0; i < m_values.getCount(); ++i) {
        if (IsHidden(i)) continue;
        const double size = GetColorSize(i);
        // Zero, negative and NaN values have size 0; without this test the extra pixel below would
        // draw them.
        if (size == 0) continue;
        // One pixel more closes the gaps between segments.
        out.push_back({KVBarChartShape::Fill, int(std::trunc(x)), m_y, int(std::trunc(size + 1)),
                       m_height, GetColor(i)});
        x += size;
    }
}

void KVBarChart::verticalShapes(std::vector<KVBarChartShape>& out) const {
    if (!(m_style & Vertical)) return;
    double sum = 0;
    for (int i = 0; i < m_vertical.getCount(); ++i)
        sum += m_vertical[i];
    if (sum == 0) return;
    double y = m_vy;
    for (int i = 0; i + 1 < m_vertical.getCount(); ++i) {
        y += m_vh * m_vertical[i] / sum;
        out.push_back({KVBarChartShape::BlackLine, m_vx, int(std::trunc(y)), m_vw, 0, 0});
    }
    out.push_back({KVBarChartShape::Outline, m_vx, m_vy, m_vw, m_vh, 0});
}

// Picks the unused candidate with the largest squared distance over the three channels. The first
// wins a tie: for black, yellow comes before cyan and magenta. When all are used, the first
// candidate is returned.
int32_t KVBarChart::mostdifferent(int32_t color, const T_KVList<int32_t>& used) {
    const uint32_t c = uint32_t(color);
    int64_t best = 0;
    int bestIndex = 0;
    for (int i = 0; i < 24; ++i) {
        if (used.find(int32_t(kDistinct[i])) >= 0) continue;
        int64_t d = 0;
        for (int shift : {0, 8, 16}) {
            const int64_t diff = channel(kDistinct[i], shift) - channel(c, shift);
            d += diff * diff;
        }
        if (d > best) {
            best = d;
            bestIndex = i;
        }
    }
    return int32_t(kDistinct[bestIndex]);
}

void KVBarChart::addShade(T_KVList<int32_t>& list, int32_t from, int32_t to, int start, int end) {
    const int count = list.getCount();
    // A single entry has no length to divide by, so it simply takes the starting colour.
    if (start == end) {
        if (start >= 0 && start < count) list[start] = from;
        return;
    }
    const int L = end - start;
    for (int i = start; i <= end; ++i) {
        if (i < 0 || i >= count) continue;
        const int k = i - start;
        uint32_t v = 0;
        for (int shift : {0, 8, 16}) {
            const int f = channel(uint32_t(from), shift);
            const int t = channel(uint32_t(to), shift);
            // Both ends are included: from 0 to 255 over a length of 5, step 2 gives 102 and step
            // 5 gives 255.
            const int x = f + int(std::trunc(double(k) * (t - f) / L));
            v |= uint32_t(x & 0xFF) << shift;
        }
        list[i] = int32_t(v);
    }
}

// Extends the list to n entries, first from the palette up to 21, then with gradients between
// contrasting colours. A list that is long enough is left as it is.
void KVBarChart::CompleteColor(T_KVList<int32_t>& list, int n) {
    if (list.getCount() >= n) return;
    while (list.getCount() < 21 && list.getCount() < n)
        list.push(int32_t(kPalette[list.getCount()]));
    int m = list.getCount();
    const int32_t lastGiven = m ? list[m - 1] : 0;
    // The flag is stripped so that new entries do not inherit it and the exact match in
    // mostdifferent works.
    int32_t b = m ? int32_t(uint32_t(list[m - 1]) & ~kHidden) : int32_t(rgb(221, 221, 153));
    T_KVList<int32_t> used;
    for (int i = 0; i < m; ++i)
        used.push(int32_t(uint32_t(list[i]) & ~kHidden));
    int32_t c = mostdifferent(b, used);
    const int d = n - m;
    // Gives the list its full length first, because addShade skips indexes past the end.
    for (int i = 0; i < d; ++i)
        list.push(int32_t(rgb(221, 221, 221)));
    // More missing entries get longer gradients. For 20 missing, t is 5 and k is 5; the extra
    // gradient covers any remainder of the division.
    const int t = d < 8 ? 1 : d <= 14 ? 2 : d <= 50 ? 5 : d <= 100 ? 10 : 20;
    const int given = m;
    if (m == 0) m = 1;
    const int k = d / t + 1;
    int s = m - 1, e = s + t;
    for (int j = 0; j < k; ++j) {
        used.push(c);
        // Neighbouring gradients share an entry, the end colour of one being the start of the
        // next. Both ends are clamped to the last entry, so the final gradient may be shorter.
        addShade(list, b, c, s < n - 1 ? s : n - 1, e < n - 1 ? e : n - 1);
        const int32_t next = mostdifferent(c, used);
        b = c;
        c = next;
        s += t;
        e += t;
    }
    // The gradients start on the last given entry; it keeps its own value, hidden bit included.
    if (given > 0) list[given - 1] = lastGiven;
}
