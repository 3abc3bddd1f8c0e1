// A chart control that records what the window asks of it, one line per call, and keeps the
// data grid so tests can read it back.
#pragma once

#include <QStringList>

#include <map>
#include <utility>

#include "windows/chart/ChartControl.h"

// The first word of a line is its key: failAt picks the call that throws by it, and callsOf()
// filters by it. Data points are the exception to the log, being kept in points only, so large
// grids do not flood calls.
class RecordingChartControl : public ChartControl {
public:
    // Lines stand in the order the calls came; a call that throws leaves none.
    QStringList calls;
    std::map<std::pair<int, int>, std::pair<double, int>> points; // (row, column) -> value, null
    std::map<int, QString> columnLabels, rowLabels;
    // Set by setDataSize; columns also answers seriesCount().
    int16_t rows = 0, columns = 0;
    QString shownTitle;
    std::map<QString, ChartFont> fonts; // "title", "axis 0", "legend", "footnote"
    // The call (by its first word) that throws, and what it throws.
    QString failAt;
    // Chooses between a ChartControlError and a plain std::logic_error, so both kinds of failure
    // can be tried.
    bool failAsControl = true;

    void setSwitch(Switch which, bool on) override {
        // A bool is written as 1 or 0, so expected lines end in a digit and not in "true" or
        // "false".
        log(QStringLiteral("switch %1 %2").arg(which).arg(on));
    }
    void setChartType(int16_t code) override { log(QStringLiteral("type %1").arg(code)); }
    void setStacked(bool on) override { log(QStringLiteral("stacked %1").arg(on)); }
    void setAxisScale(Axis axis, int16_t type, int16_t basis) override {
        log(QStringLiteral("scale %1 %2 %3").arg(axis).arg(type).arg(basis));
    }
    void setBackdropColor(int16_t r, int16_t g, int16_t b) override {
        log(QStringLiteral("backdrop %1 %2 %3").arg(r).arg(g).arg(b));
    }
    void setGridLine(Axis axis, GridLine line, int16_t style, int16_t r, int16_t g,
                     int16_t b) override {
        log(QStringLiteral("grid %1 %2 %3 %4 %5 %6")
                .arg(axis)
                .arg(line)
                .arg(style)
                .arg(r)
                .arg(g)
                .arg(b));
    }
    void setDataSize(int16_t rowLabels, int16_t columnLabels, int16_t r, int16_t c) override {
        // Logging comes first here and in the other setters that store something, so a call made
        // to fail leaves the stored state as it was.
        log(QStringLiteral("size %1 %2 %3 %4").arg(rowLabels).arg(columnLabels).arg(r).arg(c));
        rows = r;
        columns = c;
        // A new size drops the old points, but the labels recorded earlier stay.
        points.clear();
    }
    void setDataPoint(int16_t row, int16_t column, double value, int16_t null) override {
        // Only checks for the planned failure and adds no line, so callsOf("point") is always
        // empty while failAt can still be "point".
        check(QStringLiteral("point"));
        points[{row, column}] = {value, null};
    }
    void setColumnLabel(int16_t column, int16_t index, const QString& text) override {
        log(QStringLiteral("column %1 %2 %3").arg(column).arg(index).arg(text));
        // Keyed by column alone: a second label for the same column with another index replaces
        // the first here, though both lines remain in calls.
        columnLabels[column] = text;
    }
    void setRowLabel(int16_t row, int16_t index, const QString& text) override {
        log(QStringLiteral("row %1 %2 %3").arg(row).arg(index).arg(text));
        rowLabels[row] = text;
    }
    // Each column of the grid counts as one series.
    int32_t seriesCount() const override { return columns; }
    void setSeriesMarkers(int16_t series, float size, float pen) override {
        log(QStringLiteral("markers %1 %2 %3").arg(series).arg(size).arg(pen));
    }
    void setSeriesLine(int16_t series, float pen) override {
        log(QStringLiteral("line %1 %2").arg(series).arg(pen));
    }
    void setTitle(const QString& text) override {
        log(QStringLiteral("title %1").arg(text));
        shownTitle = text;
    }
    // Gives back the last text setTitle stored, so code that reads the title sees its own change.
    QString title() const override { return shownTitle; }
    void setLegendShown(bool on) override { log(QStringLiteral("legend %1").arg(on)); }
    void setFootnote(const QString& text) override { log(QStringLiteral("footnote %1").arg(text)); }
    void setAxisTitle(Axis axis, const QString& text, bool visible) override {
        log(QStringLiteral("axis-title %1 %2 %3").arg(axis).arg(text).arg(visible));
    }
    void setAxisLabelFormat(Axis axis, const QString& format) override {
        log(QStringLiteral("format %1 %2").arg(axis).arg(format));
    }
    void setTitleFont(const ChartFont& f) override { font(QStringLiteral("title"), f); }
    void setAxisFont(Axis axis, const ChartFont& f) override {
        font(QStringLiteral("axis %1").arg(axis), f);
    }
    void setLegendFont(const ChartFont& f) override { font(QStringLiteral("legend"), f); }
    void setFootnoteFont(const ChartFont& f) override { font(QStringLiteral("footnote"), f); }
    // Draws nothing on the device; the line only proves that printing was requested.
    void print(QPagedPaintDevice&) override { log(QStringLiteral("print")); }

    // The calls whose line starts with the word.
    QStringList callsOf(const QString& word) const {
        // The whole first word must match, so "title" finds neither "axis-title" nor "font title"
        // lines.
        QStringList out;
        for (const QString& c : calls)
            if (c.section(QLatin1Char(' '), 0, 0) == word) out << c;
        return out;
    }

private:
    // Throws if word is the call chosen in failAt, and otherwise does nothing.
    void check(const QString& word) {
        if (word != failAt) return;
        if (failAsControl) throw ChartControlError("the control went away");
        throw std::logic_error("no reason");
    }
    void log(const QString& line) {
        // Must run before the line is added, or a failed call would look as if it had been carried
        // out.
        check(line.section(QLatin1Char(' '), 0, 0));
        calls << line;
    }
    void font(const QString& which, const ChartFont& f) {
        // Every font setter logs under the word "font", as in "font axis 0 Arial 12 0", so failAt
        // set to "font" stops the first of them whichever it is. The two-string arg() fills %1 and
        // %2 together.
        log(QStringLiteral("font %1 %2 %3 %4").arg(which, f.face).arg(f.size).arg(f.style));
        fonts[which] = f;
    }
};
