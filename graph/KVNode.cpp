/*
 * Ties view nodes to their host record, caches the label the host supplies, and sizes, draws and
 * prints their boxes. The constructor and update fetch label and colours through readHost;
 * simpleCalcSize then sets the bounds and the table layout that drawLabel relies on, so sizing has
 * to come before drawing. Selection, fold and colour flags live in the host, so all nodes of one
 * host share them. Screen drawing works from screenBox and printing from printBox. The host's bar
 * chart is moved and resized for each drawing, and the reduced and printed forms put it back
 * afterwards.
 */
#include "graph/KVNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graph/KVBarChart.h"
#include "graph/KVColor.h"
#include "graph/KVGrDevice.h"
#include "graph/_KVNode.h"
#include "util/KVText.h"

namespace {

// The bits down to kHasText are kept in the host's m_flags, so none of them may overlap.
constexpr uint32_t kSelected = 0x1;
constexpr uint32_t kHasLabel = 0x2;
constexpr uint32_t kOwnsLabel = 0x20;
constexpr uint32_t kCollapsed = 0x40;
constexpr uint32_t kHasBkg = 0x80;
constexpr uint32_t kHasText = 0x100;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kBlack = 0;
// A bit of the chart's style, not of the node's flags; it shares the value of kCollapsed but is
// tested against a different word.
constexpr long kStripStyle = 0x40;

// Any value above 0xFFFFFF means that no colour is set, including negative host values once cast
// to unsigned.
bool isColour(uint32_t c) {
    return c <= 0xFFFFFF;
}

// The outline of a coloured box: the colour at half its lightness.
uint32_t shadeOf(uint32_t colour) {
    return KVShadeColor(KVRGBColor(int32_t(colour))).value();
}

// Rounds toward zero: 7.9 gives 7 and -7.9 gives -7.
int truncInt(double v) {
    return int(std::trunc(v));
}

// A node's box on a device; w leaves out the fold marker at the right.
struct Box {
    // Unlike w, r still includes the fold marker, so l + w is where the marker starts.
    int l, t, r, b, w, h;
    bool folded;
};

Box screenBox(const KVRect& bounds, const KVPoint& o, bool folded) {
    const int l = bounds.left + o.x, t = bounds.top + o.y;
    const int r = bounds.right + o.x, b = bounds.bottom + o.y;
    return {l, t, r, b, (r - l) - (folded ? KVNode::kFoldMarkerWidth : 0), b - t, folded};
}

// Each edge is scaled and truncated by itself, so boxes that share an edge still meet. At scale
// 0.5, bounds 10 to 25 become 5 to 12, and a neighbour starting at 25 also starts at 12. The
// device offset is not added here.
Box printBox(const KVRect& bounds, double sx, double sy, bool folded) {
    const int l = truncInt(bounds.left * sx), t = truncInt(bounds.top * sy);
    const int r = truncInt(bounds.right * sx), b = truncInt(bounds.bottom * sy);
    return {l,     t,     r, b, (r - l) - (folded ? truncInt(KVNode::kFoldMarkerWidth * sx) : 0),
            b - t, folded};
}

// Keeps a chart's geometry and style across a call that draws it in another form.
struct ChartState {
    // A null chart is accepted: the fields stay zero and restore does nothing.
    explicit ChartState(KVBarChart* c) : chart(c) {
        if (!c) return;
        style = c->GetStyle();
        w = c->GetWidth();
        h = c->GetHeight();
        vx = c->GetPosVertX();
        vy = c->GetPosVertY();
        vw = c->GetWidthVert();
        vh = c->GetHeightVert();
    }
    // There is no destructor to do this, so the user of a ChartState must call it after the last
    // drawing.
    void restore() const {
        if (!chart) return;
        chart->SetStyle(style);
        chart->SetSize(w, h);
        chart->SetPosVert(vx, vy);
        chart->SetSizeVert(vw, vh);
    }
    KVBarChart* chart;
    long style = 0;
    int w = 0, h = 0, vx = 0, vy = 0, vw = 0, vh = 0;
};

} // namespace

KVNode::KVNode(void* userLabelData, _KVNode* host) : m_host(host) {
    if (m_host) {
        // The new node becomes the head of the host's chain, ahead of nodes already made for the
        // same host.
        m_nextSameHost = m_host->m_node;
        if (m_nextSameHost) m_nextSameHost->m_prevSameHost = this;
        m_host->m_node = this;
        // Keeps only the fold state, so a host folded earlier stays folded. It must come before
        // readHost, which sets the label and colour bits afresh.
        m_host->m_flags &= kCollapsed;
        readHost(userLabelData);
    }
}

// Frees the label first, which needs no host, then unlinks the node from the host's chain.
KVNode::~KVNode() {
    freeLabel();
    if (!m_host) return;
    if (m_prevSameHost)
        m_prevSameHost->m_nextSameHost = m_nextSameHost;
    else if (m_host->m_node == this)
        m_host->m_node = m_nextSameHost;
    if (m_nextSameHost) m_nextSameHost->m_prevSameHost = m_prevSameHost;
}

// Detaches every node in the chain, so they outlive the host without pointing to it. From then on
// their flags read as zero, they have no chart, and their destructors skip the unlinking.
void KVNode::hostDestroyed(_KVNode* host) {
    if (!host) return;
    for (KVNode* n = host->m_node; n;) {
        // Read before the links are cleared, or the walk would stop at the first node.
        KVNode* next = n->m_nextSameHost;
        if (n->m_host == host) {
            n->m_host = nullptr;
            n->m_prevSameHost = n->m_nextSameHost = nullptr;
        }
        n = next;
    }
    host->m_node = nullptr;
}

// Ownership is also held in the node, not just in the host's flag, so an owned label can still be
// freed after the host has gone. The host's flags are left untouched.
void KVNode::freeLabel() {
    if (m_label && m_ownsLabel) KVStrFree(m_label);
    m_label = nullptr;
    m_ownsLabel = false;
    m_tableStart = nullptr;
    m_tableOffset = -1;
    m_labelLength = 0;
    m_columnCount = 0;
}

// Needs a host, and overwrites m_label without freeing it, so a node that already has a label must
// call freeLabel first.
void KVNode::readHost(void* userLabelData) {
    m_label = nullptr;
    // A nonzero result means the node owns the text and must free it; otherwise the label is only
    // borrowed.
    const int owned = m_host->_calcLabel(userLabelData, &m_label);
    m_ownsLabel = owned != 0;
    if (m_ownsLabel)
        setFlag(kOwnsLabel);
    else
        clFlag(kOwnsLabel);
    if (m_label)
        setFlag(kHasLabel);
    else
        clFlag(kHasLabel);
    m_host->_calcBarChart(userLabelData);
    if (isColour(uint32_t(m_host->_getBkgColor())))
        setFlag(kHasBkg);
    else
        clFlag(kHasBkg);
    if (isColour(uint32_t(m_host->_getTextColor())))
        setFlag(kHasText);
    else
        clFlag(kHasText);
}

uint32_t KVNode::getFlag(uint32_t mask) const {
    return m_host ? (m_host->m_flags & mask) : 0;
}

void KVNode::setFlag(uint32_t bits) {
    if (m_host) m_host->m_flags |= bits;
}

void KVNode::clFlag(uint32_t bits) {
    if (m_host) m_host->m_flags &= ~bits;
}

uint32_t KVNode::getBkgColor() const {
    // Without a host this returns a value above 0xFFFFFF, which isColour rejects; getTextColor
    // does the same.
    return m_host ? uint32_t(m_host->_getBkgColor()) : 0xFF000000u;
}

uint32_t KVNode::getTextColor() const {
    return m_host ? uint32_t(m_host->_getTextColor()) : 0xFF000000u;
}

KVBarChart* KVNode::barChart() const {
    return m_host ? m_host->_getBarChart() : nullptr;
}

bool KVNode::inRect(const KVRect& r) const {
    // The whole box must lie inside r; touching edges count as inside, a mere overlap does not.
    return m_bounds.left >= r.left && m_bounds.right <= r.right && m_bounds.top >= r.top &&
           m_bounds.bottom <= r.bottom;
}

// Climbs through the first parent only, so an ancestor reached through another parent is not
// found. A node is not its own ancestor.
bool KVNode::isAncestorOf(const KVNode* n) const {
    if (!n) return false;
    for (const KVNode* p = n->nParents() ? n->getParent(0) : nullptr; p;
         p = p->nParents() ? p->getParent(0) : nullptr)
        if (p == this) return true;
    return false;
}

bool KVNode::isDescendantOf(const KVNode* n) const {
    return n && n->isAncestorOf(this);
}

void KVNode::calcSize(KVGrDevice* dev) {
    simpleCalcSize(dev);
}

KVPointerPart KVNode::findPart(KVGrDevice* dev, const KVPoint& p) {
    if (!hasLabel()) return KVPartNone;
    const KVPoint o = dev->getLocalOffset();
    // The local offset insets the box on both sides: bounds 0 to 100 with an offset of 3 leave 3
    // to 97. A point in the margin belongs to no part.
    const KVRect inner(m_bounds.left + o.x, m_bounds.top + o.y, m_bounds.right - o.x,
                       m_bounds.bottom - o.y);
    return KVPointInRect(p, inner) ? KVPartLabel : KVPartNone;
}

// The flag is set in the host, so its other nodes count as selected too, but only this node is
// repainted. The border is redrawn only when the state really changed, and a node without a host
// never changes.
void KVNode::hilite(KVGrDevice* dev, KVLight light, int redraw) {
    if (isDummy()) return;
    const bool was = isHilited();
    if (light)
        setFlag(kSelected);
    else
        clFlag(kSelected);
    if (was != isHilited() && redraw && dev) redrawBordure(dev);
}

// The old label has to go before readHost replaces the pointer. Sizing follows because text, chart
// or colours may have changed; the top left corner stays where it was.
void KVNode::update(KVGrDevice* dev, void* userLabelData) {
    if (m_host) {
        freeLabel();
        readHost(userLabelData);
    }
    calcSize(dev);
}

void KVNode::simpleCalcSize(KVGrDevice* dev) {
    int w = 0;
    int h = 0;
    m_tableOffset = -1;
    m_columnCount = 0;
    m_textWidth = 0;
    m_tableStart = m_label;
    // Both tests are needed: the flag lives in the host and can outlast this node's own pointer
    // after freeLabel.
    if (hasLabel() && m_label) {
        int len = int(std::strlen(m_label));
        // A final line feed would count as an extra row. It is cut in place, which is allowed only
        // for text the node owns.
        if (len > 0 && m_label[len - 1] == '\n' && m_ownsLabel) m_label[--len] = '\0';
        m_labelLength = len;
        dev->getTextSize(m_label, w, h, m_tableStart, m_tableOffset, m_columns, m_columnCount);
        m_textWidth = w;
    }
    // Keeps a node without text from shrinking to nothing.
    if (w == 0) w = kEmptySize;
    if (h == 0) h = kEmptySize;
    KVBarChart* chart = barChart();
    // The chart gets the text size before the fold marker is added, so the marker never counts as
    // room for it.
    if (chart && (chart->GetStyle() & (0x1 | kStripStyle))) chart->CalcSize(w, h);
    if (isCollapsed()) w += kFoldMarkerWidth;
    const int b2 = dev->getInsideBorder2();
    // Only right and bottom move. A text of 60 by 14 with getInsideBorder2() at 6, unfolded and
    // without a chart, gives a box of 66 by 20.
    m_bounds.right = m_bounds.left + w + b2;
    m_bounds.bottom = m_bounds.top + h + b2;
}

void KVNode::drawLabel(KVGrDevice* dev, int x, int y, int clipBottom) {
    if (!hasLabel() || !m_label || !m_tableStart) return;
    // The text before the table is drawn as free text, without its closing line feed. In
    // "Total\nA\tB" with the table at offset 6, the free part is cut from 6 to 5 characters, and
    // the table takes the remaining 9 - 6 = 3.
    int freeLen = int(m_tableStart - m_label);
    if (freeLen > 0 && m_label[freeLen - 1] == '\n' && m_tableOffset >= 0) --freeLen;
    if (freeLen > 0) dev->textLimited(x, y, x + m_textWidth, clipBottom, m_label, freeLen);
    if (m_tableOffset >= 0)
        dev->tabbedTextOut(x, y + m_tableOffset, m_tableStart,
                           int(m_label + m_labelLength - m_tableStart), m_columnCount, m_columns);
}

// Three nested rectangles, each one pixel further in, make a thick frame that stays inside the
// box.
void KVNode::drawSelection(KVGrDevice* dev, int l, int t, int w, int h) {
    const QPen prev = dev->selectBlackPen();
    dev->rect(l, t, w, h);
    dev->rect(l + 1, t + 1, w - 2, h - 2);
    dev->rect(l + 2, t + 2, w - 4, h - 4);
    dev->unselectPen(prev);
}

// Draws an L one pixel outside the right and bottom edges, shifted at the start so that it looks
// cast by the box.
void KVNode::drawShadow(KVGrDevice* dev, int l, int t, int r, int b) {
    dev->line(l + 1, b + 1, r + 2, b + 1);
    dev->line(r + 1, t + 1, r + 1, b + 2);
}

// Fills the body, the strip and the white band under a visible chart, then redraws the
// border the fill covered. Returns the band's height.
int KVNode::fillBackground(KVGrDevice* dev, int l, int t, int w, int h, uint32_t colour,
                           bool printing) {
    KVBarChart* chart = barChart();
    const bool strip = chart && (chart->GetStyle() & kStripStyle);
    // Example: with w 100, h 40, a strip 10 wide and a visible chart 16 high, the band is 20. The
    // strip fills 10 by 40 at l + 90, the body 90 by 20, and the white band 90 by 20 below it.
    const int band = chart && chart->IsVisible() ? chart->GetHeight() + 4 : 0;
    int d = w;
    if (strip) {
        d -= chart->GetWidthVert();
        dev->fillRect(l + d, t, chart->GetWidthVert(), h, colour);
    }
    dev->fillRect(l, t, d, h - band, colour);
    if (band) dev->fillRect(l, t + h - band, d, band, kWhite);
    // With neither band nor strip, the outline the caller draws next is enough.
    if (!band && !strip) return band;
    if (printing)
        redrawBordurePrint(dev);
    else
        redrawBordure(dev);
    return band;
}

void KVNode::simpleDraw(KVGrDevice* dev) {
    const auto [l, t, r, b, w, h, folded] = screenBox(m_bounds, dev->getOffset(), isCollapsed());
    KVBarChart* chart = barChart();
    if (chart) {
        // Stands the chart two pixels above the bottom edge: with b at 100 and a height of 16 it
        // starts at 82. This must precede the drawing below, which uses the stored position.
        chart->SetPos(l + dev->getInsideBorder(), b - chart->GetHeight() - 2);
        chart->SetPosVert(l + w - chart->GetWidthVert(), t);
        chart->SetSizeVert(chart->GetWidthVert(), h);
    }
    const bool selected = isHilited();
    if (hasBkgColor()) {
        const uint32_t bkg = getBkgColor();
        fillBackground(dev, l, t, w, h, bkg, false);
        const QPen prev = dev->selectPen(shadeOf(bkg), 1);
        dev->rect(l, t, w, h);
        dev->unselectPen(prev);
    } else {
        redrawBordure(dev);
        dev->rect(l, t, w, h);
    }
    // Comes after the outline, which would otherwise paint over the outer ring of the selection
    // frame.
    if (selected) drawSelection(dev, l, t, w, h);
    drawLabel(dev, l + dev->getInsideBorder(), t + dev->getInsideBorder(), b - 1);
    if (chart) {
        const long style = chart->GetStyle();
        // The strip has already been drawn by redrawBordure, so its bit is masked for this call
        // and put back right after.
        chart->SetStyle(style & ~kStripStyle);
        chart->Draw(dev, 0);
        chart->SetStyle(style);
    }
    const QPen prev = dev->selectBlackPen();
    // The shadow follows the box without the fold marker, which has a frame of its own.
    const int sr = folded ? r - kFoldMarkerWidth : r;
    if (folded) collapseDraw(dev, KVRect(l + w, t, kFoldMarkerWidth, h));
    drawShadow(dev, l, t, sr, b);
    dev->unselectPen(prev);
}

// Repaints the edge of the box without touching the label, which lets hilite change the selection
// cheaply. It needs bounds that are already computed.
void KVNode::redrawBordure(KVGrDevice* dev) {
    const auto [l, t, r, b, w, h, folded] = screenBox(m_bounds, dev->getOffset(), isCollapsed());
    // Several pens are selected below, so the one in use on entry is kept and put back at the end.
    const QPen remembered = dev->getPen();
    const bool coloured = hasBkgColor();
    const uint32_t bkg = coloured ? getBkgColor() : kWhite;
    // Repainting the bands erases earlier selection marks.
    dev->fillRect(l, t, w, kBorderBand, bkg);
    dev->fillRect(l, t, kBorderBand, h, bkg);
    dev->fillRect(l, t + h - 2, w, kBorderBand, bkg);
    dev->fillRect(l + w - 2, t, kBorderBand, h, bkg);
    if (coloured) dev->selectPen(shadeOf(bkg), 1);
    dev->rect(l, t, w, h);
    KVBarChart* chart = barChart();
    const bool strip = chart && (chart->GetStyle() & kStripStyle);
    if (chart && chart->IsVisible()) {
        const int ow = w - (strip ? chart->GetWidthVert() : 0);
        const int ch = chart->GetHeight();
        // Clears a white frame around the chart, then draws the dividing line on its top. With b
        // at 100 and a chart 16 high, the line is at 79 and the lower white bar starts at 98.
        const int y0 = b - ch - 5;
        dev->fillRect(l + 1, y0, ow - 1, 2, kWhite);
        dev->fillRect(l + 1, y0, 2, ch + 4, kWhite);
        dev->fillRect(l + 1, y0 + ch + 3, ow - 1, 2, kWhite);
        dev->fillRect(l + 1 + ow - 3, y0, 2, ch + 4, kWhite);
        if (!coloured) dev->selectBlackPen();
        dev->line(l + 1, y0, l + 1 + ow, y0);
    }
    if (chart) {
        // The strip is placed again here because hilite can call this without a full draw. Its
        // right edge stops at the fold marker.
        chart->SetPosVert(r - (folded ? kFoldMarkerWidth : 0) - chart->GetWidthVert(), t);
        chart->SetSizeVert(chart->GetWidthVert(), h);
        if (strip) {
            if (coloured) dev->selectPen(shadeOf(bkg), 1);
            chart->Draw(dev, kStripStyle);
        }
    }
    // The bands above erased the frame, so a node still selected gets it back; an unselected one
    // is left clean.
    if (isHilited()) drawSelection(dev, l, t, w, h);
    dev->selectBlackPen();
    if (folded) collapseDraw(dev, KVRect(l + w, t, kFoldMarkerWidth, h));
    drawShadow(dev, l, t, folded ? r - kFoldMarkerWidth : r, b);
    dev->unselectPen(remembered);
}

void KVNode::collapseDraw(KVGrDevice* dev, const KVRect& r) {
    // The rectangle carries x, y, width and height.
    const int x = r.left;
    const int y = r.top;
    const int mw = r.right;
    const int mh = r.bottom;
    const int cx = x + mw / 2 + 1;
    const int cy = y + mh / 2 - 1;
    // Draws a plus sign centred on cx, cy, then its square frame and a shadow. With x and y at 0,
    // width 8 and height 20, the centre is 5, 9.
    dev->line(cx - 2, cy, cx + 3, cy);
    dev->line(cx, cy - 2, cx, cy + 3);
    dev->rect(x + 1, cy - 4, kFoldMarkerWidth - 1, kFoldMarkerWidth - 1);
    dev->line(x + 1, cy + 6, x + mw + 2, cy + 6);
    dev->line(x + mw + 2, cy - 3, x + mw + 2, cy + 6);
}

// A plain form: the label goes out as one run of text, without table, fill or chart.
void KVNode::draw(KVGrDevice* dev) {
    const KVPoint o = dev->getOffset();
    const int l = m_bounds.left + o.x;
    const int t = m_bounds.top + o.y;
    const int w = getWidth();
    const int h = getHeight();
    if (hasLabel() && m_label)
        dev->text(l + dev->getInsideBorder(), t + dev->getInsideBorder(), m_label,
                  int(std::strlen(m_label)));
    dev->rect(l, t, w, h);
    if (isHilited()) drawSelection(dev, l, t, w, h);
}

void KVNode::redraw(KVGrDevice* dev) {
    const KVPoint o = dev->getOffset();
    dev->clearArea(m_bounds.left + o.x, m_bounds.top + o.y, getWidth(), getHeight(), 0);
    draw(dev);
}

// Draws the node for the reduced view. Bounds are scaled first and the offset added after, so the
// offset is in device pixels.
void KVNode::drawSmall(KVGrDevice* dev) {
    const double sx = dev->getXScale();
    const double sy = dev->getYScale();
    const KVPoint o = dev->getOffset();
    const int x = truncInt(m_bounds.left * sx + o.x);
    const int y = truncInt(m_bounds.top * sy + o.y);
    const int ws = truncInt(getWidth() * sx);
    // At least two pixels high, so a flat node stays visible at small scales.
    const int hs = std::max(2, truncInt(getHeight() * sy));
    KVBarChart* chart = barChart();
    if (chart) {
        const long st = chart->GetStyle();
        if ((st & 0x10) && hasBkgColor()) dev->fillRect(x, y, ws, hs, getBkgColor());
        if (st & (0x4 | 0x20)) {
            const ChartState saved(chart);
            // The style word holds separate bits for the reduced view; they are translated into
            // the ones the chart draws by: 0x4 to 0x1, 0x8 to 0x2, 0x20 to the strip bit, while
            // 0x10 stays.
            long call = 0;
            if (st & 0x4) call |= 0x1;
            if (st & 0x8) call |= 0x2;
            if (st & 0x10) call |= 0x10;
            if (st & 0x20) call |= kStripStyle;
            int wr = ws;
            if (st & 0x20) {
                // The strip takes a fifth of the width, at most 14 pixels: a box 100 wide gives 14
                // and leaves 86 for the rest.
                const int v = std::min(ws / 5, 14);
                chart->SetPosVert(x + ws - v, y);
                chart->SetSizeVert(v, hs);
                wr -= v;
            }
            // With hs at 33, r is 30. Bits 0x4 and 0x8 together get the lower 20 pixels, 0x4 alone
            // the lower 10, and a strip alone leaves all 30; each ends at y + 32.
            const int r = hs - 3;
            if ((st & 0x4) && (st & 0x8)) {
                chart->SetSize(wr - 4, 2 * r / 3);
                chart->SetPos(x + 3, y + 2 + r / 3);
            } else if (st & 0x4) {
                chart->SetSize(wr - 4, r / 3);
                chart->SetPos(x + 3, y + 2 + 2 * r / 3);
            } else {
                chart->SetSize(wr - 4, r);
                chart->SetPos(x + 3, y + 2);
            }
            chart->SetStyle(call);
            chart->Draw(dev, 0);
            // The chart belongs to the host and is shared with the full-size view, which would
            // otherwise keep this reduced geometry and style.
            saved.restore();
        }
    }
    dev->rect(x, y, ws, hs);
}

void KVNode::drawGhost(KVGrDevice* dev) {
    const KVPoint o = dev->getOffset();
    dev->trackRect(m_bounds.left + o.x, m_bounds.top + o.y, getWidth(), getHeight());
}

void KVNode::print(KVGrDevice*) {}

// Prints at the device's scales, with the chart resized for the duration and restored at the end.
void KVNode::simplePrint(KVGrDevice* dev) {
    const double sx = dev->getXScale();
    const double sy = dev->getYScale();
    const auto [l, t, r, b, w, h, folded] = printBox(m_bounds, sx, sy, isCollapsed());
    const QPen prev = dev->selectBlackPen();
    KVBarChart* chart = barChart();
    const ChartState saved(chart);
    if (chart) {
        // Sizes are scaled before the positions are set, since the positions are computed from the
        // scaled height and width.
        chart->SetSize(truncInt(chart->GetWidth() * sx), truncInt(chart->GetHeight() * sy));
        chart->SetSizeVert(truncInt(chart->GetWidthVert() * sx), h);
        chart->SetPos(l + dev->getInsideBorder(), b - chart->GetHeight() - 2);
        chart->SetPosVert(l + w - chart->GetWidthVert(), t);
    }
    int clipBottom = b - 1;
    if (hasBkgColor()) {
        // A node prints without its colour.
        const int band = fillBackground(dev, l, t, w, h, kWhite, true);
        dev->rect(l, t, w, h);
        // Stops the free text above the white chart band: with b at 200 and a band of 20, it is
        // clipped at 179.
        clipBottom = b - band - 1;
    } else {
        redrawBordurePrint(dev);
        dev->rect(l, t, w, h);
    }
    drawLabel(dev, l + dev->getInsideBorder(), t + dev->getInsideBorder(), clipBottom);
    if (chart) {
        // As on screen, the strip was already drawn with the border, so only the rest of the chart
        // is drawn here.
        chart->SetStyle(saved.style & ~kStripStyle);
        chart->Draw(dev, 0);
        chart->SetStyle(saved.style);
    }
    if (folded) {
        const int mx = r - 4;
        const int my = t + (h + 1) / 2;
        dev->line(mx - 2, my, mx + 2, my);
        dev->line(mx, my - 2, mx, my + 2);
        dev->rect(r - kFoldMarkerWidth, my - 4, kFoldMarkerWidth - 1, kFoldMarkerWidth - 1);
    }
    // Must follow the last use of the chart; leaving earlier would keep the print sizes for the
    // screen.
    saved.restore();
    dev->unselectPen(prev);
}

// Uses the chart's size and position as they stand, so simplePrint has to scale and place the
// chart before this is called.
void KVNode::redrawBordurePrint(KVGrDevice* dev) {
    const auto [l, t, r, b, w, h, folded] =
        printBox(m_bounds, dev->getXScale(), dev->getYScale(), isCollapsed());
    const QPen prev = dev->selectBlackPen();
    dev->rect(l, t, w, h);
    KVBarChart* chart = barChart();
    if (chart) {
        const bool strip = chart->GetStyle() & kStripStyle;
        if (chart->IsVisible()) {
            // The dividing line lies five pixels above the chart's height, measured from the
            // bottom, and stops short of the strip.
            const int y = b - chart->GetHeight() - 5;
            dev->line(l, y, l + w - (strip ? chart->GetWidthVert() : 0), y);
        }
        if (strip) chart->Draw(dev, kStripStyle);
    }
    dev->unselectPen(prev);
}
