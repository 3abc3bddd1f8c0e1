/*
 * Collects written characters in m_pending and lays them out when a style order, page info, a sync
 * or the end of the print arrives, so that text is measured in the font it was written under. A
 * pass runs from printOnePage, through the writer's orders or replayPage, to endOfPrint. Orders
 * are numbered by m_order, and m_pageStarts ties a page to an order number, a byte offset and the
 * layout state there. A later pass must therefore issue the same orders, with text flushed at the
 * same points, or the remembered starts no longer match.
 */
#include "util/winpcbuf.h"

#include "util/KVCharset.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstring>

namespace {
// The string gets one UTF-16 unit per byte before KVDecodeText fills it, so n is both the input
// length and the result's size.
QString decode(const char* text, std::size_t n) {
    QString out(static_cast<qsizetype>(n), Qt::Uninitialized);
    KVDecodeText(text, n, reinterpret_cast<char16_t*>(out.data()));
    return out;
}
QString decode(const char* text) {
    return text ? decode(text, std::strlen(text)) : QString();
}
} // namespace

// The index into font is the style bits themselves: 5 is bold (1) plus underline (4). Without a
// device the 72 dpi defaults make one unit equal one point.
struct winpcbuf::Fonts {
    QFont font[8];
    QPaintDevice* device = nullptr;
    int dpiX = 72, dpiY = 72, width = 0, height = 0;
    int advance(int index, const char* text, std::size_t n) const {
        return QFontMetrics(font[index], device).horizontalAdvance(decode(text, n));
    }
};

winpcbuf::winpcbuf(winpcPrintInfo* info, QPainter* painter, const char* face, int pointSize,
                   int tabWidth)
    : m_info(info), m_painter(painter), m_fonts(std::make_unique<Fonts>()),
      m_tabWidth(std::max(tabWidth, 0)) {
    QPaintDevice* dev = painter ? painter->device() : nullptr;
    m_fonts->device = dev;
    if (dev) {
        m_fonts->dpiX = std::max(dev->logicalDpiX(), 1);
        m_fonts->dpiY = std::max(dev->logicalDpiY(), 1);
        m_fonts->width = dev->width();
        m_fonts->height = dev->height();
    }
    for (int i = 0; i < 8; ++i) {
        QFont& f = m_fonts->font[i];
        f.setFamily(decode(face));
        f.setStyleHint(QFont::SansSerif);
        // Points become device pixels: 12 points at 600 dpi give 100. The minimum of 1 is there
        // because Qt rejects a pixel size of zero or less.
        f.setPixelSize(std::max(1, pointSize * m_fonts->dpiY / 72));
        f.setWeight((i & 1) ? QFont::Bold : QFont::Medium);
        f.setItalic((i & 2) != 0);
        f.setUnderline((i & 4) != 0);
    }
    if (info) {
        m_firstPage = info->fromPage;
        m_lastPage = info->toPage;
    }
    // One font, bold with underline, sets the line height for all eight, so a style change within
    // a line does not move the lines below.
    QFontMetrics m(m_fonts->font[5], dev);
    m_lineHeight = std::max(1, m.height() + m.leading()); // a zero height would divide by zero
    // Has to come after m_lineHeight is set, because recomputePage divides by it.
    setMargins(0, 0, 0, 0);
}

winpcbuf::~winpcbuf() = default;

void winpcbuf::recomputePage() {
    int width = m_rightEdge - m_left;
    int lines = std::max(1, (m_bottomEdge - m_top) / m_lineHeight - 1);
    // Kept orders survive a new layout, since they hold text and styles but no positions.
    if (width != m_width || lines != m_linesPerPage) m_pageStarts.clear(); // another layout
    m_width = width;
    m_linesPerPage = lines;
}

void winpcbuf::setMargins(int left, int right, int top, int bottom) {
    // Margins come in points: 36 points at 600 dpi are 300 units.
    m_left = left * m_fonts->dpiX / 72;
    m_rightEdge = m_fonts->width - right * m_fonts->dpiX / 72;
    m_top = top * m_fonts->dpiY / 72;
    m_bottomEdge = m_fonts->height - bottom * m_fonts->dpiY / 72;
    recomputePage();
}

void winpcbuf::printPageInfo(const char* title, int distance) {
    if (!m_painter || !m_painter->isActive()) return;
    // Pending text belongs to the body and is laid out before the header and footer are drawn.
    flushPending();
    const QFont& font = m_fonts->font[m_font];
    QFontMetrics m(font, m_fonts->device);
    int d = distance * m_fonts->dpiY / 72;
    int h = m.height();
    int fivePoints = 5 * m_fonts->dpiY / 72;
    m_painter->save();
    m_painter->setFont(font);
    m_painter->drawText(QPoint(m_left, d + m.ascent()), decode(title));
    m_painter->drawLine(m_left, d + fivePoints + h, m_rightEdge, d + fivePoints + h);
    QString number = QString::number(m_info ? m_info->currentPage : m_page);
    int footerY = m_fonts->height - d - h;
    int x = m_left + (m_width - m.horizontalAdvance(number)) / 2;
    m_painter->drawText(QPoint(x, footerY + m.ascent()), number);
    m_painter->drawLine(m_left, footerY - fivePoints, m_rightEdge, footerY - fivePoints);
    m_painter->restore();
}

void winpcbuf::printOnePage(unsigned page) {
    m_pending.clear();
    m_font = 0;
    m_page = 1;
    m_line = 1;
    m_x = m_indent = 1;
    // First and last page are the same, so layout draws this page and stops once it is full.
    m_firstPage = m_lastPage = page;
    m_order = 0;
    m_resume = false;
    // A kept pass is not recorded again; one that never reached endOfPrint starts over with an
    // empty list.
    m_keeping = m_keepOrders && !m_kept;
    if (m_keeping) m_orders.clear();
    if (m_pageStarts.empty()) m_pageStarts.push_back(PageStart()); // page 1: the very start
    // Picks the latest known start that is not past the wanted page. With three starts known, page
    // 5 resumes at page 3 and measures pages 3 and 4 without drawing them; page 2 resumes at its
    // own start. Page 0 counts as 1 here.
    std::size_t known = std::min<std::size_t>(page ? page : 1, m_pageStarts.size());
    if (known > 1) {
        m_resume = true;
        m_resumeAt = m_pageStarts[known - 1];
        m_resumePage = static_cast<unsigned>(known);
    }
}

void winpcbuf::keepOrders(bool on) {
    m_keepOrders = on;
    if (!on) {
        m_kept = m_keeping = false;
        m_orders.clear();
    }
}

void winpcbuf::keep(Order::Kind kind, int font, const std::string* text) {
    if (!m_keeping) return;
    Order order{kind, font, {}};
    if (text) order.text = *text;
    m_orders.push_back(std::move(order));
}

bool winpcbuf::replayPage() {
    if (!m_kept) return false;
    // Straight to the order where the page begins; the pass stops once the page is full. The
    // orders after it could only turn more pages, which their own passes do.
    std::size_t i = 0;
    if (m_resume) {
        i = static_cast<std::size_t>(m_resumeAt.order);
        // The count must equal the resume order, so that beginOrder takes up the saved state at
        // the first replayed order. If the page begins after the last order, the loop does nothing
        // and endOfPrint resumes instead.
        m_order = m_resumeAt.order;
    }
    for (; i < m_orders.size() && m_page <= m_lastPage; ++i) {
        const Order& order = m_orders[i];
        switch (order.kind) {
        case Order::Text:
            layout(order.text);
            break;
        case Order::Font:
            setFont(order.font);
            break;
        case Order::Tab:
            tab();
            break;
        case Order::UnTab:
            unTab();
            break;
        case Order::EndOfPage:
            endOfPage();
            break;
        }
    }
    // The page info that follows is drawn in the font the whole text ends with.
    if (i < m_orders.size()) m_font = m_keptFont;
    return true;
}

std::size_t winpcbuf::resume() {
    // The page the pass resumes at begins here: take up the layout state it began with.
    m_x = m_resumeAt.x;
    m_indent = m_resumeAt.indent;
    m_font = m_resumeAt.font;
    m_line = 1;
    m_page = m_resumePage;
    m_resume = false;
    return m_resumeAt.offset;
}

// Runs once for every order, skipped ones too, as the count is what finds the resume point again.
// The result is nonzero only when the page begins inside a text order.
std::size_t winpcbuf::beginOrder() {
    std::size_t offset = 0;
    if (m_resume && m_order == m_resumeAt.order) offset = resume();
    ++m_order;
    return offset;
}

void winpcbuf::rememberPageStart(std::size_t offset) {
    // Starts are added strictly in page order, which keeps page n at index n - 1: with two known,
    // only page 3 is accepted. While skipping, the layout state is stale and must not be saved.
    if (m_resume || m_page != m_pageStarts.size() + 1) return;
    PageStart start;
    // beginOrder has already counted the current order, hence the - 1. For order 7, offset 120 is
    // saved as order 7, offset 120, while npos means the page starts after it and is saved as
    // order 8, offset 0.
    start.order = m_order - 1 + (offset == std::string::npos ? 1 : 0);
    start.offset = offset == std::string::npos ? 0 : offset;
    start.x = m_x;
    start.indent = m_indent;
    start.font = m_font;
    m_pageStarts.push_back(start);
}

void winpcbuf::setFont(int font) {
    flushPending();
    keep(Order::Font, font);
    beginOrder();
    // Bits add up until a 0 clears them: bold (1) then italic (2) gives 3. The mask keeps the
    // index within the eight fonts.
    m_font = font == 0 ? 0 : ((m_font | font) & 7);
}

void winpcbuf::tab() {
    flushPending();
    keep(Order::Tab);
    beginOrder();
    m_indent += m_tabWidth;
    // Text already past the new indent keeps its position; the indent then applies from the next
    // line.
    m_x = std::max(m_x, m_indent);
}

void winpcbuf::unTab() {
    flushPending();
    keep(Order::UnTab);
    beginOrder();
    // Positions count from 1, so 1 is the outermost indent and extra calls stay there.
    if (m_indent != 1) m_indent = std::max(1, m_indent - m_tabWidth);
    m_x = m_indent;
}

void winpcbuf::endOfPage() {
    flushPending(); // what was written before the break belongs to this page
    keep(Order::EndOfPage);
    beginOrder();
    bool laidOut = !m_resume && m_page <= m_lastPage; // the state here is the real one
    m_x = m_indent;
    m_line = 1;
    ++m_page;
    if (laidOut) rememberPageStart(std::string::npos); // the next page begins after this order
}

void winpcbuf::endOfPrint() {
    flushPending();
    if (m_keeping) {
        m_keeping = false;
        m_kept = true;
        m_keptFont = m_font;
    }
    if (m_resume) resume(); // the page begins after the last order
    // This ends the caller's page loop: if the pass stopped on page 3, mustContinue(4) answers 0.
    m_lastReached = m_page;
}

int winpcbuf::overflow(int c) {
    if (c != traits_type::eof()) m_pending += static_cast<char>(c);
    return traits_type::not_eof(c);
}

std::streamsize winpcbuf::xsputn(const char* s, std::streamsize n) {
    m_pending.append(s, static_cast<std::size_t>(n));
    return n;
}

int winpcbuf::sync() {
    flushPending();
    return 0;
}

void winpcbuf::flushPending() {
    if (m_pending.empty()) return;
    std::string text;
    text.swap(m_pending);
    layout(text);
}

void winpcbuf::advanceLine() {
    if (++m_line > m_linesPerPage) {
        m_line = 1;
        ++m_page;
    }
    m_x = m_indent;
}

void winpcbuf::layout(const std::string& text) {
    // Keeping and counting come before the early returns, because text that is not laid out in
    // this pass still takes an order number.
    keep(Order::Text, 0, &text);
    std::size_t start = beginOrder();
    if (m_resume) return; // a page before the one the pass resumes at: not laid out again
    if (m_page > m_lastPage || start > text.size()) return;
    bool draw = m_painter && m_painter->isActive();
    if (draw) m_painter->setFont(m_fonts->font[m_font]);
    const int font = m_font;
    const char* p = text.c_str() + start;
    const char* end = text.c_str() + text.size();
    while (p < end && m_page <= m_lastPage) {
        const char* nl =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        std::size_t len = nl ? static_cast<std::size_t>(nl - p) : static_cast<std::size_t>(end - p);
        bool continuesLine = !nl;
        std::size_t skip = nl ? 1 : 0;
        if (m_x + m_fonts->advance(font, p, len) > m_width) {
            continuesLine = false;
            // The cut falls before the newline, which therefore stays in the text for a later
            // round.
            skip = 0;
            auto fits = [&](std::size_t n) { return m_x + m_fonts->advance(font, p, n) < m_width; };
            std::size_t firstSpace = std::string::npos, lastFitSpace = std::string::npos;
            for (std::size_t i = 0; i < len; ++i) {
                if (p[i] != ' ') continue;
                if (firstSpace == std::string::npos) firstSpace = i;
                if (!fits(i)) break;
                lastFitSpace = i;
            }
            // Breaks at the last space that fits and swallows it. If "aaa bbb" is all that fits of
            // "aaa bbb ccc", len is 7 and the next line starts at "ccc".
            if (lastFitSpace != std::string::npos) {
                len = lastFitSpace;
                skip = 1;
            } else if (m_x > m_indent && firstSpace != std::string::npos) {
                len = 0; // the first word goes whole to the next line
            } else {
                // Cut inside the word; a line without text takes at least one character, so a
                // character wider than the line (or a zero width) cannot stall the layout.
                std::size_t limit = firstSpace == std::string::npos ? len : firstSpace;
                std::size_t n = 0;
                while (n < limit && fits(n + 1))
                    ++n;
                // Past the indent, n may stay 0: the text then moves to the next line, where m_x
                // equals the indent and one character is forced.
                if (n == 0 && m_x <= m_indent) n = 1;
                len = n;
            }
        }
        // Pages before the first wanted one are measured but not drawn, which still yields their
        // page starts.
        if (len && draw && m_page >= m_firstPage && m_page <= m_lastPage) {
            QFontMetrics m(m_fonts->font[font], m_fonts->device);
            int y = m_top + m_lineHeight * m_line;
            m_painter->drawText(QPoint(m_left + m_x, y + m.ascent()), decode(p, len));
        }
        unsigned page = m_page;
        if (continuesLine)
            m_x += m_fonts->advance(font, p, len);
        else
            advanceLine();
        p += len + skip;
        // p has already moved past the cut and the swallowed space or newline, so the offset names
        // the first byte of the new page.
        if (m_page != page) rememberPageStart(static_cast<std::size_t>(p - text.c_str()));
    }
}
