/*
 * Draws and measures through a QPainter taken from a stack of open contexts. Pen, brush and font
 * live in the device and are applied to whichever painter becomes current; the select calls return
 * the previous one, which the caller hands to the matching unselect call. Drawing with no painter
 * open asks the view for one repaint instead, while measuring works either way. A label is a
 * wrapped free part followed by a table with tabs: getTextSize finds the split and the column
 * positions, and tabbedTextOut draws the table with them.
 */
#include "graph/KVGrDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>

#include "graph/KVColor.h"
#include "graph/KVFontStyle.h"
#include "util/KVCharset.h"

namespace {

QString decode(const char* s, int n) {
    if (n <= 0) return QString();
    // One UTF-16 unit is reserved per byte, and KVDecodeText writes straight into the string's
    // buffer.
    QString out(n, Qt::Uninitialized);
    KVDecodeText(s, std::size_t(n), reinterpret_cast<char16_t*>(out.data()));
    return out;
}

QColor toQColor(uint32_t c) {
    // Red is the lowest byte and the top byte is ignored, so the no-colour value 0xFF000000 would
    // come out black; callers have to test for it first.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Measuring and drawing of wrapped text share these flags; if they differed, the text would no
// longer fit the size computed for it.
constexpr int kWrapFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs;
constexpr int kLineFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
constexpr int kColumnGap = 10;
constexpr int kMaxColumns = 3;
constexpr int kMinWrapWidth = 200;
// Stands for an unlimited extent in text boxes and in clearArea.
constexpr int kHuge = 32000;

int readScreenResolution() {
    // The cast fails without an application object or with one that has no GUI, and 96 is used
    // then.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* screen = app->primaryScreen())
            return std::max(1, int(screen->logicalDotsPerInchY()));
    return 96;
}

// One row of a label table: its cells, at most three (the rest of a longer row stays in the third).
struct Row {
    const char* cell[kMaxColumns];
    int len[kMaxColumns];
    int count;
};

Row splitRow(const char* s, int n) {
    Row r{};
    int start = 0;
    // The loop includes i == n to close the last cell, so an empty row still yields one empty
    // cell. With four cells, "a\tb\tc\td" is split into "a", "b" and "c\td". The cells point into
    // s and are not terminated.
    for (int i = 0; i <= n; ++i) {
        if (i == n || (s[i] == '\t' && r.count < kMaxColumns - 1)) {
            r.cell[r.count] = s + start;
            r.len[r.count] = i - start;
            ++r.count;
            start = i + 1;
        }
    }
    return r;
}

QString cellText(const Row& r, int k) {
    QString t = decode(r.cell[k], r.len[k]);
    // The tabs left in the third cell would otherwise be expanded. Widths of that cell must be
    // taken from this text, not from the raw bytes.
    if (k == kMaxColumns - 1) t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return t;
}

} // namespace

KVGrDevice::KVGrDevice(int printer) : m_printer(printer), m_screenRes(readScreenResolution()) {
    m_pen = QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    m_brush = QBrush(Qt::white);
}

KVGrDevice::~KVGrDevice() {
    // Levels still open are closed, which ends a paint that was begun through the view.
    while (isOpen())
        closeg();
}

void KVGrDevice::setBorder(int b) {
    m_border = b;
    m_border2 = 2 * b;
    m_localOffset = KVPoint(b, b);
}

KVRect KVGrDevice::getClientRect() const {
    return m_view ? m_view->getClientRect() : KVRect();
}

KVPoint KVGrDevice::getScrollPoint() const {
    return m_view ? m_view->getScrollPosition() : KVPoint();
}

void KVGrDevice::scrollTo(const KVPoint& p) {
    // The view takes the position with the opposite sign.
    if (m_view) m_view->scrollToPosition(KVPoint(-p.x, -p.y));
}

KVGrDevice* KVGrDevice::open(QPainter* painter, const KVPrintInfo* info) {
    bool owned = false;
    if (!painter && !m_stack.empty()) {
        painter = m_painter; // nested open without a context shares the one already open
    } else if (!painter && m_view) {
        painter = m_view->beginPaint();
        if (painter) {
            owned = true;
            m_view->prepareDC(*painter, info);
            const KVPoint s = m_view->getScrollPosition();
            const KVRect c = m_view->getClientRect();
            // The clip is the visible part in scrolled coordinates: a client area of 400 by 200
            // scrolled by (0, 300) gives the rectangle (0, 300, 400, 200).
            painter->setClipRect(
                QRect(c.left + s.x, c.top + s.y, c.right - c.left, c.bottom - c.top));
        }
    }
    // A level is pushed even when no painter was found, so each open needs its closeg. owned is
    // set just for a paint begun here; a nested or passed-in painter is left running when its
    // level closes.
    m_stack.push_back({painter, owned});
    m_painter = painter;
    m_repaintAsked = false;
    applyAll();
    return this;
}

void KVGrDevice::closeg() {
    if (m_stack.empty()) return;
    const Opened top = m_stack.back();
    m_stack.pop_back();
    if (top.owned && m_view) m_view->endPaint(top.painter);
    m_painter = m_stack.empty() ? nullptr : m_stack.back().painter;
    // The outer painter may have missed changes of pen, brush or font made while the inner one was
    // current.
    if (m_painter) applyAll();
}

int KVGrDevice::isPrintingContext() const {
    return m_painter && m_painter->device() &&
           dynamic_cast<QPagedPaintDevice*>(m_painter->device()) != nullptr;
}

void KVGrDevice::applyAll() {
    if (!m_painter) return;
    m_painter->setPen(m_pen);
    m_painter->setBrush(m_brush);
    m_painter->setFont(m_font);
}

const QFontMetrics& KVGrDevice::metrics() const {
    const QPaintDevice* device = m_painter ? m_painter->device() : nullptr;
    // Rebuilt when a font change has reset m_fm or the painter's device has changed. m_fmf,
    // m_lineHeight and m_advances belong to the same font and device, so call metrics() before
    // reading them.
    if (!m_fm || device != m_fmDevice) {
        m_fmDevice = device;
        m_fm.emplace(device ? QFontMetrics(m_font, device) : QFontMetrics(m_font));
        m_fmf.emplace(device ? QFontMetricsF(m_font, device) : QFontMetricsF(m_font));
        // Measured with the wrapping flags, so that the one-line shortcut in freeSize uses the
        // height wrapped layout gives for one line.
        m_lineHeight =
            m_fm->boundingRect(QRect(0, 0, kMinWrapWidth, kHuge), kWrapFlags, QStringLiteral("X"))
                .height();
        m_advances.clear();
    }
    return *m_fm;
}

int KVGrDevice::advance(const char* s, int n) const {
    // Must come before the lookup, because it empties the cache when the font or device has
    // changed.
    const QFontMetrics& fm = metrics();
    // Bounds the cache by dropping it whole; the widths are simply measured again.
    if (m_advances.size() > 4096) m_advances.clear();
    auto [it, fresh] = m_advances.try_emplace(std::string(s, size_t(n)), 0);
    if (fresh) it->second = fm.horizontalAdvance(decode(s, n));
    return it->second;
}

int KVGrDevice::naturalWidth(const char* s, int n) const {
    metrics();
    // Rounded up so that the box is not narrower than the text: 41.2 gives 42.
    return int(std::ceil(m_fmf->horizontalAdvance(decode(s, n))));
}

void KVGrDevice::freeSize(const char* s, int n, int wrap, int& w, int& h) const {
    const QFontMetrics& fm = metrics();
    // One line that fits needs no line breaking: the common case, and much cheaper.
    if (!std::memchr(s, '\n', size_t(n)) && !std::memchr(s, '\t', size_t(n))) {
        const int natural = naturalWidth(s, n);
        if (natural <= wrap) {
            w = natural;
            h = m_lineHeight;
            return;
        }
    }
    const QRect r = fm.boundingRect(QRect(0, 0, wrap, kHuge), kWrapFlags, decode(s, n));
    w = r.width();
    h = r.height();
}

bool KVGrDevice::canDraw() {
    if (m_painter) return true;
    // Outside a paint there is nothing to draw on: the next paint shows the new state.
    if (m_view && !m_repaintAsked) {
        m_repaintAsked = true;
        m_view->invalidate(false);
    }
    return false;
}

bool KVGrDevice::canXor() const {
    return m_painter && m_painter->paintEngine() &&
           m_painter->paintEngine()->type() == QPaintEngine::Raster;
}

int KVGrDevice::sx(int v) const {
    // Truncates towards zero: at a scale of 0.5, 5 becomes 2 and -5 becomes -2.
    return int(std::trunc(v * m_sx));
}

int KVGrDevice::sy(int v) const {
    return int(std::trunc(v * m_sy));
}

QFont KVGrDevice::selectFont(const KVFontStyle& style) {
    const QFont previous = m_font;
    KVLogFont lf;
    // pointRecord brings both height forms to tenths of a point, which the pixel formulas below
    // expect.
    KVFontStyle(style.pointRecord()).fillLogFont(lf, m_screenRes);
    QFont f(decode(lf.lfFaceName, int(strnlen(lf.lfFaceName, sizeof lf.lfFaceName))));
    int pixels;
    if (!m_printer) {
        // The height is read as tenths of a point.
        pixels = std::abs(int(std::trunc(double(m_screenRes) * lf.lfHeight / 720.0)));
    } else {
        // Only whole points count here, so 9.5 points print as 9.
        const int points = int(std::trunc(-lf.lfHeight * 0.1));
        int res = m_screenRes;
        double unitsPerLogical = 1.0;
        if (m_painter && m_painter->device()) {
            res = m_painter->device()->logicalDpiY();
            unitsPerLogical = std::abs(m_painter->deviceTransform().m22());
        }
        // The size is worked out in device pixels and divided by the painter's vertical scale,
        // because setPixelSize takes logical units. 9 points at 600 dpi are 75 device pixels; at a
        // scale of 6.25 that is 12.
        const int devicePixels = int(std::trunc(double(res) * points / 72.0));
        pixels =
            unitsPerLogical > 0 ? std::abs(int(std::trunc(devicePixels / unitsPerLogical))) : 0;
    }
    f.setPixelSize(std::max(1, pixels));
    f.setWeight(lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    m_font = f;
    if (m_painter) m_painter->setFont(m_font);
    // Discards the old font's measurements; the metrics() call just below builds the new ones.
    m_fm.reset();
    m_tabWidth = metrics()
                     .boundingRect(QRect(0, 0, kMinWrapWidth, 1), kWrapFlags, QStringLiteral("\t"))
                     .width();
    return previous;
}

void KVGrDevice::unselectFont(const QFont& previous) {
    m_font = previous;
    // Without this, text would go on being measured in the font just removed.
    m_fm.reset();
    if (m_painter) m_painter->setFont(m_font);
}

QPen KVGrDevice::selectPen(const KVDrawingStyle& style) {
    return selectPen(uint32_t(int32_t(style.color)), style.width);
}

QPen KVGrDevice::selectPen(uint32_t colour, int width) {
    const QPen previous = m_pen;
    // The caller may still pass the result to unselectPen, which then changes nothing.
    if (width < 0) return previous; // no such pen: the current one stays
    m_pen = QPen(toQColor(colour), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (m_painter) m_painter->setPen(m_pen);
    return previous;
}

void KVGrDevice::unselectPen(const QPen& previous) {
    m_pen = previous;
    if (m_painter) m_painter->setPen(m_pen);
}

QBrush KVGrDevice::selectBrush(const KVDrawingStyle& style) {
    const QBrush previous = m_brush;
    m_brush = QBrush(toQColor(uint32_t(int32_t(style.color))));
    if (m_painter) m_painter->setBrush(m_brush);
    return previous;
}

void KVGrDevice::unselectBrush(const QBrush& previous) {
    m_brush = previous;
    if (m_painter) m_painter->setBrush(m_brush);
}

void KVGrDevice::clear(int erase) {
    if (erase) {
        // Nothing is painted now: the view is asked to repaint with its background erased.
        if (m_view) m_view->invalidate(true);
        return;
    }
    if (!canDraw()) return;
    const KVRect c = getClientRect();
    m_painter->fillRect(QRect(0, 0, c.right - c.left, c.bottom - c.top), Qt::white);
}

void KVGrDevice::clearArea(int x, int y, int w, int h, int erase) {
    // A width or height of 0 means no limit in that direction.
    if (w == 0) w = kHuge;
    if (h == 0) h = kHuge;
    if (erase) {
        if (m_view) m_view->invalidateRect(KVRect(x, y, x + w, y + h), true);
        return;
    }
    if (canDraw()) m_painter->fillRect(QRect(x, y, w, h), Qt::white);
}

void KVGrDevice::clearArea(const KVPoint& pos, const KVPoint& size, int erase) {
    clearArea(pos.x, pos.y, size.x, size.y, erase);
}

void KVGrDevice::rect(int x, int y, int w, int h) {
    if (!canDraw()) return;
    // An outline only, through both corners, as four lines would draw it.
    m_painter->setBrush(Qt::NoBrush);
    // With a pen one pixel wide on an unscaled device this covers w + 1 columns: x = 5 and w = 10
    // touch columns 5 to 15. fillRect covers exactly w.
    m_painter->drawRect(x, y, w, h);
    m_painter->setBrush(m_brush);
}

void KVGrDevice::rect(const KVRect& r) {
    rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void KVGrDevice::fillRect(const KVRect& r, const KVRGBColor& c) {
    fillRect(r.left, r.top, r.right - r.left, r.bottom - r.top, uint32_t(int32_t(c)));
}

void KVGrDevice::fillRect(int x, int y, int w, int h, const KVRGBColor& c) {
    fillRect(x, y, w, h, uint32_t(int32_t(c)));
}

void KVGrDevice::fillRect(const KVRect& r, uint32_t colour) {
    fillRect(r.left, r.top, r.right - r.left, r.bottom - r.top, colour);
}

void KVGrDevice::fillRect(int x, int y, int w, int h, uint32_t colour) {
    if (canDraw() && w > 0 && h > 0) m_painter->fillRect(QRect(x, y, w, h), toQColor(colour));
}

void KVGrDevice::line(int x1, int y1, int x2, int y2) {
    if (!canDraw()) return;
    // The last point is not drawn; on an unscaled device that matters for joining lines.
    const QTransform& t = m_painter->worldTransform();
    if (t.isIdentity() && m_pen.width() <= 1) {
        // Pulls the end of a horizontal or vertical line back by one: (0, 0) to (10, 0) paints
        // columns 0 to 9. Slanted lines and single points stay as given.
        if (y1 == y2 && x1 != x2)
            x2 += x2 > x1 ? -1 : 1;
        else if (x1 == x2 && y1 != y2)
            y2 += y2 > y1 ? -1 : 1;
    }
    m_painter->drawLine(x1, y1, x2, y2);
}

void KVGrDevice::line(const KVPoint& a, const KVPoint& b) {
    line(a.x, a.y, b.x, b.y);
}

void KVGrDevice::circle(const KVPoint& pos, const KVPoint& size) {
    if (canDraw()) m_painter->drawEllipse(QRect(pos.x, pos.y, size.x, size.y));
}

void KVGrDevice::rectS(int x, int y, int w, int h) {
    rect(sx(x), sy(y), sx(w), sy(h));
}

void KVGrDevice::rectS(const KVRect& r) {
    // Scales the corners, where the overload above scales the width itself, so the two may differ
    // by one. At 0.5, x = 1 and w = 3 give a width of 1 there, but corners 1 and 4 become 0 and 2,
    // a width of 2.
    rect(KVRect(sx(r.left), sy(r.top), sx(r.right), sy(r.bottom)));
}

void KVGrDevice::lineS(int x1, int y1, int x2, int y2) {
    line(sx(x1), sy(y1), sx(x2), sy(y2));
}

void KVGrDevice::lineS(const KVPoint& a, const KVPoint& b) {
    lineS(a.x, a.y, b.x, b.y);
}

void KVGrDevice::circleS(const KVPoint& pos, const KVPoint& size) {
    circle(KVPoint(sx(pos.x), sy(pos.y)), KVPoint(sx(size.x), sy(size.y)));
}

void KVGrDevice::text(int x, int y, const char* s, int n) {
    if (!s || n <= 0 || !canDraw()) return;
    // The box is so large that in practice lines break just at line feeds.
    m_painter->drawText(QRect(x, y, kHuge, kHuge), kWrapFlags, decode(s, n));
}

void KVGrDevice::textLimited(int x, int y, int right, int bottom, const char* s, int n) {
    if (!s || n <= 0 || right <= x || bottom <= y || !canDraw()) return;
    const QRect r(x, y, right - x, bottom - y);
    // Brings m_lineHeight up to date for the current font and device before it is compared.
    metrics();
    if (!std::memchr(s, '\n', size_t(n)) && !std::memchr(s, '\t', size_t(n)) &&
        naturalWidth(s, n) <= r.width() && m_lineHeight <= r.height()) {
        // A single line that fits: nothing to clip.
        m_painter->drawText(QRect(x, y, r.width(), m_lineHeight), kLineFlags, decode(s, n));
        return;
    }
    m_painter->save();
    // A clip already set, such as the one from open, is narrowed and not replaced; restore brings
    // it back afterwards.
    m_painter->setClipRect(r, m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    m_painter->drawText(r, kWrapFlags, decode(s, n));
    m_painter->restore();
}

void KVGrDevice::textS(int x, int y, const char* s, int n) {
    text(sx(x), sy(y), s, n);
}

void KVGrDevice::tabbedTextOut(int x, int y, const char* s, int len, int nPos,
                               const int* positions) {
    if (!s || !canDraw()) return;
    if (len < 0) len = int(std::strlen(s));
    // The same height per row as getTextSize adds up, so the rows drawn fill the measured table.
    const int rowHeight = metrics().height();
    int start = 0;
    while (start < len) {
        int end = start;
        while (end < len && s[end] != '\n')
            ++end;
        const Row row = splitRow(s + start, end - start);
        for (int k = 0; k < row.count; ++k) {
            if (row.len[k] == 0) continue;
            const QString cell = cellText(row, k);
            // The first column starts at x. A later column without an entry in positions is not
            // drawn.
            if (k == 0 || k - 1 >= nPos) {
                if (k == 0) m_painter->drawText(QRect(x, y, kHuge, rowHeight), kLineFlags, cell);
                continue;
            }
            const int pos = positions[k - 1];
            if (pos < 0) {
                // A negative position is the column's right edge, as getTextSize returns it: with
                // x = 10, pos = -80 and a cell 30 wide, the cell starts at 60 and ends at 90. Zero
                // or a positive value is a left edge.
                const int w = k == kMaxColumns - 1 ? metrics().horizontalAdvance(cell)
                                                   : advance(row.cell[k], row.len[k]);
                m_painter->drawText(QRect(x - pos - w, y, w + kHuge, rowHeight), kLineFlags, cell);
            } else {
                m_painter->drawText(QRect(x + pos, y, kHuge, rowHeight), kLineFlags, cell);
            }
        }
        y += rowHeight;
        start = end + 1;
    }
}

void KVGrDevice::getTextSize(const char* s, int& width, int& height, const char*& tableStart,
                             int& tableOffset, int* positions, int& nPos) {
    width = 0;
    height = 0;
    // -1 tells the caller that there is no table; tableStart then points at the terminator.
    // positions needs room for two entries.
    tableOffset = -1;
    nPos = 0;
    const int len = s ? int(std::strlen(s)) : 0;
    tableStart = s ? s + len : s;
    if (len == 0) return;
    const QFontMetrics& fm = metrics();

    const char* tab = static_cast<const char*>(std::memchr(s, '\t', len));
    if (tab) {
        // The table starts with the whole line that holds the first tab and runs to the end of the
        // text, including later lines without a tab.
        const char* lineStart = tab;
        while (lineStart > s && lineStart[-1] != '\n')
            --lineStart;
        tableStart = lineStart;
    }

    // Table part: one row per line, columns right-aligned from the second on.
    int widths[kMaxColumns] = {0, 0, 0};
    int columns = 0;
    int tableHeight = 0;
    int tableWidth = 0;
    if (tab) {
        const char* end = s + len;
        const char* p = tableStart;
        // A line feed at the very end adds no row, but an empty line in between does, just as in
        // tabbedTextOut.
        while (p < end) {
            const char* e = static_cast<const char*>(std::memchr(p, '\n', end - p));
            if (!e) e = end;
            const Row row = splitRow(p, int(e - p));
            columns = std::max(columns, row.count);
            for (int k = 0; k < row.count; ++k)
                widths[k] = std::max(widths[k], k == kMaxColumns - 1
                                                    ? fm.horizontalAdvance(cellText(row, k))
                                                    : advance(row.cell[k], row.len[k]));
            tableHeight += fm.height();
            p = e + 1;
        }
        int right = 0;
        for (int k = 0; k < columns; ++k) {
            // Adds up the right edges: widths 40, 20 and 30 with gaps of 10 give 40, 70 and 110,
            // so positions becomes -70, -110 and the table is 110 wide.
            right += widths[k] + (k > 0 ? kColumnGap : 0);
            if (k > 0) positions[k - 1] = -right;
        }
        nPos = std::max(0, columns - 1);
        tableWidth = right;
    }

    int freeLen = int(tableStart - s);
    // If nothing but a line feed precedes the table, the free part is empty and freeSize still
    // gives it the height of one line.
    if (freeLen > 0 && s[freeLen - 1] == '\n')
        --freeLen; // the line feed ending the free part is not measured
    if (!tab) {
        freeSize(s, len, kMinWrapWidth, width, height);
        return;
    }
    if (tableStart == s) {
        tableOffset = 0;
        width = tableWidth;
        height = tableHeight;
        return;
    }
    int fw = 0;
    int fh = 0;
    // The free part may use the table's width when that exceeds the usual wrapping width.
    freeSize(s, freeLen, std::max(tableWidth, kMinWrapWidth), fw, fh);
    tableOffset = fh + 1;
    height = fh + tableHeight;
    width = std::max(tableWidth, fw);
}

void KVGrDevice::useTrack() {
    // A second call must not store the tracking pen as the pen to go back to.
    if (m_tracking) return;
    m_tracking = true;
    m_penBeforeTrack = m_pen;
    m_pen = QPen(Qt::black, 0, Qt::DotLine);
    if (m_painter) {
        m_painter->setPen(m_pen);
        m_painter->setBackgroundMode(Qt::OpaqueMode);
        // With this operation a black source inverts the pixels beneath it, so drawing the same
        // line again restores them.
        if (canXor()) m_painter->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    }
}

void KVGrDevice::endTrack() {
    if (!m_tracking) return;
    m_tracking = false;
    m_pen = m_penBeforeTrack;
    if (m_painter) {
        // Back to normal painting; otherwise later drawing would keep inverting the picture.
        if (canXor()) m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_painter->setPen(m_pen);
    }
}

void KVGrDevice::trackRect(const KVRect& r) {
    trackRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void KVGrDevice::trackRect(int x, int y, int w, int h) {
    if (!canDraw()) return;
    // Drawing the same dotted frame twice restores the picture; only raster surfaces can XOR.
    if (!canXor() || w <= 0 || h <= 0) return;
    m_painter->save();
    // White is the inverting source here, as this operation does not negate it. The pen and mode
    // are local to save and restore, so useTrack is not needed.
    m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    m_painter->setPen(QPen(Qt::white, 0, Qt::DotLine));
    m_painter->setBrush(Qt::NoBrush);
    // One less each way keeps the frame inside the rectangle: w = 10 covers columns x to x + 9.
    m_painter->drawRect(x, y, w - 1, h - 1);
    m_painter->restore();
}

void KVGrDevice::trackLine(int x1, int y1, int x2, int y2) {
    // Checked before drawing, because without XOR the line could not be removed by drawing it
    // again.
    if (!canDraw() || !canXor()) return;
    useTrack();
    m_painter->drawLine(x1, y1, x2, y2);
    // Also ends a tracking the caller had started, since useTrack does not count nested calls.
    endTrack();
}
