#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QPen>

#include "graph/KVGrView.h"
#include "util/KVRect.h"

class QPainter;
class KVGrManager;
class KVFontStyle;
struct KVDrawingStyle;
class KVRGBColor;

// One drawing surface: a QPainter handed in (paint event, image, printer, SVG) or one the view
// makes. Without a painter the device still measures text and turns drawing into repaint requests.
// Pens, brushes and fonts are values, so a "previous" object handed back always stays valid.
class KVGrDevice {
public:
    explicit KVGrDevice(int printer = 0);
    ~KVGrDevice();
    KVGrDevice(const KVGrDevice&) = delete;
    KVGrDevice& operator=(const KVGrDevice&) = delete;

    void init(KVGrManager* manager) { m_manager = manager; }
    KVGrManager* getManager() const { return m_manager; }
    void set(KVGrView* view) { m_view = view; }
    KVGrView* getView() const { return m_view; }
    void setPrinter(int printer) { m_printer = printer; }
    int isPrinter() const { return m_printer; }
    int exists() const { return m_view != nullptr; }

    void setBorder(int b);
    int getInsideBorder() const { return m_border; }
    int getInsideBorder2() const { return m_border2; }
    KVPoint getLocalOffset() const { return m_localOffset; }
    KVRect getClientRect() const;
    KVPoint getScrollPoint() const;
    // Graphers keep scroll positions negated: the view goes to (-p.x, -p.y).
    void scrollTo(const KVPoint& p);

    double getXScale() const { return m_sx; }
    double getYScale() const { return m_sy; }
    void setScale(double sx, double sy) {
        m_sx = sx;
        m_sy = sy;
    }
    KVPoint getOffset() const { return m_offset; }
    void setOffset(const KVPoint& p) { m_offset = p; }
    int getScreenResolution() const { return m_screenRes; }

    // Opens on the given painter (not owned) or on one the view makes and prepares. Nestable.
    KVGrDevice* open(QPainter* painter = nullptr, const KVPrintInfo* info = nullptr);
    void closeg();
    int isOpen() const { return !m_stack.empty(); }
    QPainter* getPainter() const { return m_painter; }
    // Drawing on a paged device (printer, PDF): the layout uses its logical units.
    int isPrintingContext() const;

    QFont selectFont(const KVFontStyle& style);
    void unselectFont(const QFont& previous);
    QPen selectPen(const KVDrawingStyle& style);
    QPen selectPen(uint32_t colour, int width = 1);
    QPen selectBlackPen() { return selectPen(0u, 1); }
    void unselectPen(const QPen& previous);
    QBrush selectBrush(const KVDrawingStyle& style);
    void unselectBrush(const QBrush& previous);
    const QFont& getFont() const { return m_font; }
    const QPen& getPen() const { return m_pen; }
    const QBrush& getBrush() const { return m_brush; }
    int getTabWidth() const { return m_tabWidth; }

    void clear(int erase);
    void clearArea(int x, int y, int w, int h, int erase);
    void clearArea(const KVPoint& pos, const KVPoint& size, int erase);
    void rect(int x, int y, int w, int h);
    void rect(const KVRect& r);
    void fillRect(const KVRect& r, const KVRGBColor& c);
    void fillRect(int x, int y, int w, int h, const KVRGBColor& c);
    void fillRect(const KVRect& r, uint32_t colour);
    void fillRect(int x, int y, int w, int h, uint32_t colour);
    void line(int x1, int y1, int x2, int y2);
    void line(const KVPoint& a, const KVPoint& b);
    void circle(const KVPoint& pos, const KVPoint& size);
    void rectS(int x, int y, int w, int h);
    void rectS(const KVRect& r);
    void lineS(int x1, int y1, int x2, int y2);
    void lineS(const KVPoint& a, const KVPoint& b);
    void circleS(const KVPoint& pos, const KVPoint& size);
    void text(int x, int y, const char* s, int n);
    void textLimited(int x, int y, int right, int bottom, const char* s, int n);
    void textS(int x, int y, const char* s, int n);
    void tabbedTextOut(int x, int y, const char* s, int len, int nPos, const int* positions);
    void getTextSize(const char* s, int& width, int& height, const char*& tableStart,
                     int& tableOffset, int* positions, int& nPos);

    void useTrack();
    void endTrack();
    void trackRect(const KVRect& r);
    void trackRect(int x, int y, int w, int h);
    void trackLine(int x1, int y1, int x2, int y2);

    // Platform calls that have nothing to do here.
    void flush() {}
    void destroy() {}
    void unmap() {}
    void close() {}
    void setBoldLine() {}
    void setThinLine() {}
    void setLineWidth(int) {}
    void scrollArea(int, int, int, int, int, int) {}
    void scrollArea(const KVRect&, const KVPoint&) {}
    void queryFont() {}
    void setFont() {}
    void* getFontInfo() { return nullptr; }

private:
    struct Opened {
        QPainter* painter;
        bool owned;
    };

    const QFontMetrics& metrics() const;
    // Width of a table cell, remembered per font: tables repeat their value names and counts.
    int advance(const char* s, int n) const;
    int naturalWidth(const char* s, int n) const;
    void freeSize(const char* s, int n, int wrap, int& w, int& h) const;
    bool canDraw();
    bool canXor() const;
    int sx(int v) const;
    int sy(int v) const;
    void applyAll();

    double m_sx = 1.0;
    double m_sy = 1.0;
    KVPoint m_offset;
    KVGrView* m_view = nullptr;
    QPainter* m_painter = nullptr;
    std::vector<Opened> m_stack;
    bool m_repaintAsked = false;
    int m_printer = 0;
    KVGrManager* m_manager = nullptr;
    int m_border = 0;
    int m_border2 = 0;
    KVPoint m_localOffset;
    int m_screenRes = 96;
    QPen m_pen;
    QBrush m_brush;
    QFont m_font;
    QPen m_penBeforeTrack;
    bool m_tracking = false;
    int m_tabWidth = 0;
    mutable std::optional<QFontMetrics> m_fm;
    mutable std::optional<QFontMetricsF> m_fmf;
    mutable const QPaintDevice* m_fmDevice = nullptr;
    mutable int m_lineHeight = 0;
    mutable std::unordered_map<std::string, int> m_advances;
};
