// The chart control of the program, drawn with Qt Charts: bars (side by side, stacked or as
// shares of each row's total), lines and points of column pairs, date and time axes from OLE
// dates. The 3D code draws a 3D bar chart with Qt Data Visualization where the desktop has
// OpenGL, else the flat bars. The footnote is a text under the plot; the title is edited in
// place by double-clicking it.
#pragma once

#include <QWidget>

#include <map>
#include <vector>

#include "windows/chart/ChartControl.h"

class Bars3DView;
class QChart;
class QChartView;
class QLineEdit;

class QtChartControl : public QWidget, public ChartControl {
    Q_OBJECT
public:
    explicit QtChartControl(QWidget* parent = nullptr);
    ~QtChartControl() override;

    void setSwitch(Switch which, bool on) override;
    void setChartType(int16_t code) override;
    void setStacked(bool on) override;
    void setAxisScale(Axis axis, int16_t type, int16_t basis) override;
    void setBackdropColor(int16_t red, int16_t green, int16_t blue) override;
    void setGridLine(Axis axis, GridLine line, int16_t style, int16_t red, int16_t green,
                     int16_t blue) override;
    void setDataSize(int16_t rowLabels, int16_t columnLabels, int16_t rows,
                     int16_t columns) override;
    void setDataPoint(int16_t row, int16_t column, double value, int16_t null) override;
    void setColumnLabel(int16_t column, int16_t labelIndex, const QString& text) override;
    void setRowLabel(int16_t row, int16_t labelIndex, const QString& text) override;
    int32_t seriesCount() const override { return m_columns; }
    void setSeriesMarkers(int16_t series, float markerSize, float penWidth) override;
    void setSeriesLine(int16_t series, float penWidth) override;
    void setTitle(const QString& text) override;
    QString title() const override { return m_title; }
    void setLegendShown(bool on) override;
    void setFootnote(const QString& text) override;
    void setAxisTitle(Axis axis, const QString& text, bool visible) override;
    void setAxisLabelFormat(Axis axis, const QString& format) override;
    void setTitleFont(const ChartFont& font) override;
    void setAxisFont(Axis axis, const ChartFont& font) override;
    void setLegendFont(const ChartFont& font) override;
    void setFootnoteFont(const ChartFont& font) override;
    void print(QPagedPaintDevice& printer) override;

    // Draws what was set so far (it is otherwise drawn when the event loop next runs).
    void flush();
    QChart* chart() const;
    // The 3D bar chart, when that is what is shown (null otherwise).
    Bars3DView* bars3D() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Cell {
        double value = 0;
        bool null = true;
    };
    struct AxisState {
        QString title;
        bool titleVisible = false;
        QString format;
        ChartFont font;
        QColor major, minor;
        bool hasMajor = false, hasMinor = false;
    };

    void changed();
    void rebuild();
    void rebuild3D();
    void placeFootnote();
    void editTitle();
    const Cell& at(int row, int column) const;

    QChartView* m_view;
    Bars3DView* m_bars3D = nullptr; // made the first time a 3D chart is shown
    bool m_threeDShown = false;
    QLineEdit* m_titleEditor;
    bool m_dirty = false;
    bool m_scheduled = false;
    int16_t m_code = kBars;
    bool m_stacked = false;
    bool m_shares = false;
    QColor m_backdrop = Qt::white;
    int32_t m_rows = 0, m_columns = 0;
    std::vector<Cell> m_cells;
    std::map<int, QString> m_columnLabels, m_rowLabels;
    std::map<int, std::pair<float, float>> m_markers;
    std::map<int, float> m_lines;
    QString m_title;
    bool m_legend = false;
    QString m_footnote;
    AxisState m_axes[3];
    ChartFont m_titleFont, m_legendFont, m_footnoteFont;
};
