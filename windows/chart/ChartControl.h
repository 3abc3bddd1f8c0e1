// The chart control of a picture window: the operations the window drives, in the control's
// own terms (type codes, a data grid counted from 1, 16-bit sizes). The program's control draws
// with Qt Charts; the tests record what is asked.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

class QPagedPaintDevice;

// A failure of the control itself (the window reports it as "Ole Error." with its text).
class ChartControlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ChartFont {
    QString face;
    float size = 0;    // points
    int16_t style = 0; // 1 emphasised, 0 plain
    bool operator==(const ChartFont&) const = default;
};

class ChartControl {
public:
    enum Axis : int16_t { kAxisX = 0, kAxisY = 1, kAxisZ = 2 };
    // Chart type codes.
    enum Code : int16_t { kBars3D = 0, kBars = 1, kXY = 16 };
    // Switches the window sets to fixed values; they change nothing the window relies on.
    enum Switch : int16_t { kChartSwitch31 = 31, kChartSwitch32 = 32, kPlotSwitch30 = 30 };
    // Grid line kinds of an axis.
    enum GridLine : int16_t { kMinorGrid = 1, kMajorGrid = 2 };

    virtual ~ChartControl() = default;

    virtual void setSwitch(Switch which, bool on) = 0;
    virtual void setChartType(int16_t code) = 0;
    // Bar series stacked on one another (bar charts with a Z object).
    virtual void setStacked(bool on) = 0;
    // The scale of an axis: type 2 with basis 4 shows each row as shares of its total.
    virtual void setAxisScale(Axis axis, int16_t type, int16_t basis) = 0;
    virtual void setBackdropColor(int16_t red, int16_t green, int16_t blue) = 0;
    virtual void setGridLine(Axis axis, GridLine line, int16_t style, int16_t red, int16_t green,
                             int16_t blue) = 0;

    // The data grid: label counts, then rows and columns; points and labels are counted from 1.
    virtual void setDataSize(int16_t rowLabels, int16_t columnLabels, int16_t rows,
                             int16_t columns) = 0;
    virtual void setDataPoint(int16_t row, int16_t column, double value, int16_t null) = 0;
    virtual void setColumnLabel(int16_t column, int16_t labelIndex, const QString& text) = 0;
    virtual void setRowLabel(int16_t row, int16_t labelIndex, const QString& text) = 0;

    // Series are the grid's columns; an X-Y chart plots column pairs, named by their first.
    virtual int32_t seriesCount() const = 0;
    // The pair that starts at series is drawn as points: markers of the size, pen width.
    virtual void setSeriesMarkers(int16_t series, float markerSize, float penWidth) = 0;
    // The pair that starts at series is drawn as a line of the pen width.
    virtual void setSeriesLine(int16_t series, float penWidth) = 0;

    virtual void setTitle(const QString& text) = 0;
    virtual QString title() const = 0;
    virtual void setLegendShown(bool on) = 0;
    virtual void setFootnote(const QString& text) = 0;
    virtual void setAxisTitle(Axis axis, const QString& text, bool visible) = 0;
    // The format of an axis's labels: a date format ("d/m/yy") or a time format ("h:mm").
    virtual void setAxisLabelFormat(Axis axis, const QString& format) = 0;

    virtual void setTitleFont(const ChartFont& font) = 0;
    // The axis's title and every one of its labels.
    virtual void setAxisFont(Axis axis, const ChartFont& font) = 0;
    virtual void setLegendFont(const ChartFont& font) = 0;
    virtual void setFootnoteFont(const ChartFont& font) = 0;

    // Draws the chart on a printer's pages (a device the caller set up).
    virtual void print(QPagedPaintDevice& printer) = 0;

    // The user edited the title in the control; title() holds the new text.
    std::function<void()> onTitleEdited;
};
