// Stream buffer that lays text out in lines on printed pages: word wrap, indentation, eight
// font variants (bit 1 bold, 2 italic, 4 underline), margins, header, footer, page counting.
// Every page is printed by writing the whole text again after printOnePage(page); the buffer
// remembers where each page it has laid out begins (the writer's order and the layout state
// there), so the text of earlier pages is discarded unmeasured on later passes. A writer whose
// text is long may have the buffer keep the orders of its first pass and replay each later page
// from where it begins to where it ends, instead of writing the whole text again.
#pragma once

#include <memory>
#include <streambuf>
#include <string>
#include <vector>

class QPainter;

// What the print dialog and the printing loop hand in.
struct winpcPrintInfo {
    unsigned fromPage = 1;
    unsigned toPage = 0xFFFF;
    unsigned currentPage = 1; // shown in the footer
};

class winpcbuf : public std::streambuf {
public:
    // Draws with painter on its paged device (QPrinter, QPdfWriter); tab width in device units.
    winpcbuf(winpcPrintInfo* info, QPainter* painter, const char* face, int pointSize,
             int tabWidth);
    ~winpcbuf() override;
    winpcbuf(const winpcbuf&) = delete;
    winpcbuf& operator=(const winpcbuf&) = delete;

    void setMargins(int left, int right, int top, int bottom); // in points
    void printPageInfo(const char* title, int distance);       // distance from the edge in points
    void printOnePage(unsigned page);
    void setFont(int font); // 0 selects font 0; other values add their bits
    void tab();
    void unTab();
    void endOfPage();
    void endOfPrint();
    int mustContinue(unsigned page) const { return page <= m_lastReached ? 1 : 0; }
    // Keeps the orders of the next complete pass (from printOnePage to endOfPrint).
    void keepOrders(bool on);
    // After printOnePage: lays the page out from the kept orders. False while none are kept;
    // the writer then writes the whole text itself.
    bool replayPage();
    int getFont() const { return m_font; }

    int lineHeight() const { return m_lineHeight; }
    int linesPerPage() const { return m_linesPerPage; }
    unsigned currentPage() const { return m_page; }

protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;
    int underflow() override { return traits_type::eof(); }

private:
    struct Fonts;
    // Where a page begins: before the writer's order number `order`, `offset` bytes into it
    // when that order is text, and the layout state at that point.
    struct PageStart {
        unsigned long order = 0;
        std::size_t offset = 0;
        int x = 1, indent = 1, font = 0;
    };
    // One order of a kept pass: text, or a style order with its argument.
    struct Order {
        enum Kind : char { Text, Font, Tab, UnTab, EndOfPage } kind;
        int font = 0;
        std::string text;
    };
    void keep(Order::Kind kind, int font = 0, const std::string* text = nullptr);
    std::size_t beginOrder(); // counts one order; answers where to start in it
    std::size_t resume();
    void rememberPageStart(std::size_t offset);
    void flushPending();
    void layout(const std::string& text);
    void recomputePage();
    void advanceLine();

    winpcPrintInfo* m_info;
    QPainter* m_painter;
    std::unique_ptr<Fonts> m_fonts;
    std::string m_pending;
    int m_left = 0, m_rightEdge = 0, m_top = 0, m_bottomEdge = 0, m_width = 0;
    int m_lineHeight = 1;
    int m_linesPerPage = 1;
    int m_line = 1, m_x = 1, m_indent = 1;
    int m_tabWidth;
    unsigned m_page = 1, m_firstPage = 1, m_lastPage = 0xFFFF, m_lastReached = 0xFFFF;
    int m_font = 0;
    std::vector<PageStart> m_pageStarts; // [page - 1], for the current width and page length
    unsigned long m_order = 0;           // orders (text flushes and style orders) so far
    bool m_resume = false; // skipping orders up to m_resumeAt, where m_resumePage begins
    PageStart m_resumeAt;
    unsigned m_resumePage = 1;
    bool m_keepOrders = false;
    bool m_keeping = false; // this pass records its orders
    bool m_kept = false;    // m_orders holds a whole pass
    int m_keptFont = 0;     // the font at its end
    std::vector<Order> m_orders;
};
