// The small chart inside a node box: bars or one colour strip over a node's distribution, and an
// optional vertical strip of stacked segments. No Qt here: the data library fills it.
#pragma once

#include <cstdint>
#include <vector>

#include "util/T_KVList.h"

class KVGrDevice;

// One thing to paint, in chart coordinates.
struct KVBarChartShape {
    enum Kind { Fill, BlackLine, Outline }; // Outline uses the pen that was current before
    Kind kind;
    int x, y, w, h; // a line runs from (x, y) to (x + w, y + h)
    uint32_t color; // Fill only
};

class KVBarChart {
public:
    enum Style : int32_t {
        Visible = 0x1,
        Bars = 0x2,
        ReducedShown = 0x4,
        ReducedBars = 0x8,
        ReducedFilled = 0x10,
        ReducedVertical = 0x20,
        Vertical = 0x40,
    };
    static constexpr uint32_t kHidden = 0x02000000u; // in a colour list: the value is not drawn

    explicit KVBarChart(int32_t style = 0, int x = 0, int y = 0, int width = 20, int height = 50);
    KVBarChart(const KVBarChart& other) = default;
    KVBarChart& operator=(const KVBarChart& other) = default;
    ~KVBarChart() = default;

    void AddValue(double v);
    void AddValueVert(double v);
    void ClearValues();
    void SetColorsBarChart(T_KVList<int32_t>* colors) { m_colors = colors; }
    T_KVList<int32_t>* GetColorsBarChart() const { return m_colors; }
    int GetCount() const { return m_values.getCount(); }
    int GetCountVisible() const;
    bool IsHidden(int i) const;
    // The colour of value i, grey without a colour list or past its end.
    uint32_t GetColor(int i) const;
    double GetValue(int i) const { return m_values[i]; }
    int GetCountVert() const { return m_vertical.getCount(); }
    double GetMax() const { return m_max; }
    double GetTotal() const { return m_total; }

    void SetStyle(int32_t style) { m_style = style; }
    int32_t GetStyle() const { return m_style; }
    int IsVisible() const { return (m_style & Visible) != 0; }
    void SetPos(int x, int y) {
        m_x = x;
        m_y = y;
    }
    void SetSize(int width, int height) {
        m_width = width;
        m_height = height;
    }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetPosVert(int x, int y) {
        m_vx = x;
        m_vy = y;
    }
    void SetSizeVert(int width, int height) {
        m_vw = width;
        m_vh = height;
    }
    int GetPosVertX() const { return m_vx; }
    int GetPosVertY() const { return m_vy; }
    int GetWidthVert() const { return m_vw; }
    int GetHeightVert() const { return m_vh; }

    void CalcMax();
    // Called with the label's size; enlarges it by the chart and sets the chart's size.
    void CalcSize(int& width, int& height);
    void Draw(KVGrDevice* device, int32_t style);
    // What Draw paints, in order.
    void GetShapes(int32_t style, std::vector<KVBarChartShape>& out);
    int GetBarSize(int i) const;
    double GetColorSize(int i) const;

    static int32_t mostdifferent(int32_t color, const T_KVList<int32_t>& used);
    static void addShade(T_KVList<int32_t>& list, int32_t from, int32_t to, int start, int end);
    static void CompleteColor(T_KVList<int32_t>& list, int n);

private:
    void barShapes(std::vector<KVBarChartShape>& out);
    void colorsBoxShapes(std::vector<KVBarChartShape>& out);
    void verticalShapes(std::vector<KVBarChartShape>& out) const;

    T_KVList<double> m_vertical{16, 16};
    int m_vx = 0, m_vy = 0, m_vw = 0, m_vh = 0;
    T_KVList<int32_t>* m_colors = nullptr; // not owned
    double m_max = -1.0;
    double m_total = 0.0;
    T_KVList<double> m_values{16, 16};
    int32_t m_style;
    int m_height, m_width, m_x, m_y;
};
