/*
 * Draws the chart control's state with Qt Charts, or with Bars3DView for 3D bars. The setters only
 * store what they are given and mark the control dirty; a timer then runs one rebuild for the
 * whole burst, and flush runs it at once for a caller that cannot wait, such as print. rebuild
 * makes a new chart from the stored cells, labels, fonts and axis states and swaps it in for the
 * old one. Title editing lies over either view: a double click opens a line editor, and Return
 * stores the text and calls onTitleEdited.
 */
#include "windows/chart/QtChartControl.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPercentBarSeries>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "windows/chart/Bars3DView.h"

namespace {

// An empty face or a size of 0 keeps what the fallback has, but the weight comes from the style
// alone, even when the fallback is bold.
QFont toFont(const ChartFont& f, const QFont& fallback) {
    QFont font = fallback;
    if (!f.face.isEmpty()) font.setFamily(f.face);
    if (f.size > 0) font.setPointSizeF(f.size);
    font.setBold(f.style == 1);
    return font;
}

// A label format names a date when it holds days or years; a date's "m" is its month.
bool isDateFormat(const QString& format) {
    return format.contains(QLatin1Char('d')) || format.contains(QLatin1Char('y'));
}
QString qtFormat(const QString& format) {
    // A time format passes unchanged, or the minutes of h:mm would turn into months; d/m/yy
    // becomes d/M/yy, as Qt writes months with a capital.
    if (!isDateFormat(format)) return format;
    QString out = format;
    return out.replace(QLatin1Char('m'), QLatin1Char('M'));
}

// An OLE date (days since 1899-12-30, the time as the fraction) as the axis's local time.
double oleToMSecs(double days) {
    // For 36526.25 the whole part is 2000-01-01 and the rest is 0.25 * 86400000 = 21600000 ms, or
    // 06:00. Rounding takes up the error of times that a binary fraction cannot hold exactly.
    const double whole = std::floor(days);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
    const int msecs = int(std::llround((days - whole) * 86400000.0));
    return double(QDateTime(date, QTime(0, 0)).addMSecs(msecs).toMSecsSinceEpoch());
}

QAbstractAxis* makeValueAxis(const QString& format) {
    // An empty format means plain numbers. rebuild uses the same test to decide whether the values
    // are converted to milliseconds, so the two must stay alike or points and axis would be in
    // different units.
    if (format.isEmpty()) return new QValueAxis;
    auto* axis = new QDateTimeAxis;
    axis->setFormat(qtFormat(format));
    return axis;
}

// An axis over [low, high]; a number axis then extends to round values, so its ticks fall on
// them. Without values (low above high) the axis keeps a range of its own, never a NaN one.
void setRange(QAbstractAxis* axis, double low, double high, bool padded) {
    // The negated comparison also catches NaN, for which any ordering test is false. When no point
    // was plotted, rebuild passes INFINITY and -INFINITY, which end here as 0 to 1.
    if (!(low <= high) || !std::isfinite(low) || !std::isfinite(high)) {
        low = 0;
        high = 1;
        padded = false;
    }
    // Padding adds 5 percent of the span at each end: 10 to 30 becomes 9 to 31.
    double room = padded ? (high - low) * 0.05 : 0;
    // A single value would give an axis without width: 40 gets 2 on each side, and 0 gets 1.
    if (!(room > 0) && high == low) room = low == 0 ? 1 : std::fabs(low) * 0.05;
    // The span of two huge values can overflow to infinity; the range then goes without padding.
    if (!std::isfinite(room)) room = 0;
    if (auto* dates = qobject_cast<QDateTimeAxis*>(axis)) {
        dates->setRange(QDateTime::fromMSecsSinceEpoch(qint64(low - room)),
                        QDateTime::fromMSecsSinceEpoch(qint64(high + room)));
    } else if (auto* values = qobject_cast<QValueAxis*>(axis)) {
        values->setRange(low - room, high + room);
        values->applyNiceNumbers();
    }
}

} // namespace

QtChartControl::QtChartControl(QWidget* parent)
    : QWidget(parent), m_view(new QChartView(this)), m_titleEditor(new QLineEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setRenderHint(QPainter::Antialiasing);
    // A graphics view receives its mouse events through the viewport, so a filter on the view
    // itself would miss the double click.
    m_view->viewport()->installEventFilter(this);
    m_titleEditor->hide();
    m_titleEditor->installEventFilter(this);
    connect(m_titleEditor, &QLineEdit::returnPressed, this, [this] {
        m_titleEditor->hide();
        // The text is stored before the callback runs, because the window reads the new name from
        // title().
        setTitle(m_titleEditor->text());
        if (onTitleEdited) onTitleEdited();
    });
    rebuild();
}

QtChartControl::~QtChartControl() {
    // The view only shows the chart here; deleting a graphics item takes it out of its scene, so
    // the scene does not delete it a second time.
    delete m_view->chart();
}

QChart* QtChartControl::chart() const {
    return m_view->chart();
}

Bars3DView* QtChartControl::bars3D() const {
    // The 3D widget is kept when the chart goes back to flat, so its existence alone does not tell
    // which view is showing.
    return m_threeDShown ? m_bars3D : nullptr;
}

// Gathers a burst of setter calls into one rebuild. Filling a grid of 100 rows and 4 columns makes
// 400 calls for the points alone, yet only the first starts a timer, which fires when control
// returns to the event loop. If flush gets there earlier, the timer finds nothing dirty and does
// nothing.
void QtChartControl::changed() {
    m_dirty = true;
    if (m_scheduled) return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        flush();
    });
}

void QtChartControl::flush() {
    if (m_dirty) rebuild();
}

void QtChartControl::setSwitch(Switch, bool) {}

void QtChartControl::setChartType(int16_t code) {
    m_code = code;
    changed();
}

void QtChartControl::setStacked(bool on) {
    m_stacked = on;
    changed();
}

void QtChartControl::setAxisScale(Axis axis, int16_t type, int16_t basis) {
    // Type 2 with basis 4 turns shares on; any other pair for the Y axis turns them off again. The
    // other axes have no influence on it.
    if (axis == kAxisY) m_shares = type == 2 && basis == 4;
    changed();
}

void QtChartControl::setBackdropColor(int16_t red, int16_t green, int16_t blue) {
    m_backdrop = QColor(red, green, blue);
    changed();
}

void QtChartControl::setGridLine(Axis axis, GridLine line, int16_t, int16_t red, int16_t green,
                                 int16_t blue) {
    // The style code is not kept: rebuild draws grid lines dotted whatever it was.
    AxisState& a = m_axes[axis];
    (line == kMajorGrid ? a.major : a.minor) = QColor(red, green, blue);
    (line == kMajorGrid ? a.hasMajor : a.hasMinor) = true;
    changed();
}

// Starts a new grid, so points, labels, markers and lines set earlier are gone; titles, fonts and
// axis states stay. The label counts are ignored, and a negative size counts as 0.
void QtChartControl::setDataSize(int16_t, int16_t, int16_t rows, int16_t columns) {
    m_rows = std::max<int32_t>(rows, 0);
    m_columns = std::max<int32_t>(columns, 0);
    m_cells.assign(size_t(m_rows) * size_t(m_columns), Cell{});
    m_columnLabels.clear();
    m_rowLabels.clear();
    m_markers.clear();
    m_lines.clear();
    changed();
}

void QtChartControl::setDataPoint(int16_t row, int16_t column, double value, int16_t null) {
    // Points outside the current grid are dropped silently, which keeps the index below within
    // m_cells.
    if (row < 1 || row > m_rows || column < 1 || column > m_columns) return;
    // Cells lie row by row: with 4 columns, row 2 and column 3 land at 1 * 4 + 2 = 6.
    m_cells[size_t(row - 1) * size_t(m_columns) + size_t(column - 1)] = {value, null != 0};
    changed();
}

// Counted from 1 like setDataPoint, but without a range check; the callers here loop within m_rows
// and m_columns.
const QtChartControl::Cell& QtChartControl::at(int row, int column) const {
    return m_cells[size_t(row - 1) * size_t(m_columns) + size_t(column - 1)];
}

void QtChartControl::setColumnLabel(int16_t column, int16_t, const QString& text) {
    m_columnLabels[column] = text;
    changed();
}

void QtChartControl::setRowLabel(int16_t row, int16_t, const QString& text) {
    m_rowLabels[row] = text;
    changed();
}

void QtChartControl::setSeriesMarkers(int16_t series, float markerSize, float penWidth) {
    m_markers[series] = {markerSize, penWidth};
    changed();
}

void QtChartControl::setSeriesLine(int16_t series, float penWidth) {
    m_lines[series] = penWidth;
    changed();
}

void QtChartControl::setTitle(const QString& text) {
    m_title = text;
    changed();
}

void QtChartControl::setLegendShown(bool on) {
    m_legend = on;
    changed();
}

void QtChartControl::setFootnote(const QString& text) {
    m_footnote = text;
    changed();
}

void QtChartControl::setAxisTitle(Axis axis, const QString& text, bool visible) {
    m_axes[axis].title = text;
    m_axes[axis].titleVisible = visible;
    changed();
}

void QtChartControl::setAxisLabelFormat(Axis axis, const QString& format) {
    m_axes[axis].format = format;
    changed();
}

void QtChartControl::setTitleFont(const ChartFont& font) {
    m_titleFont = font;
    changed();
}

void QtChartControl::setAxisFont(Axis axis, const ChartFont& font) {
    m_axes[axis].font = font;
    changed();
}

void QtChartControl::setLegendFont(const ChartFont& font) {
    m_legendFont = font;
    changed();
}

void QtChartControl::setFootnoteFont(const ChartFont& font) {
    m_footnoteFont = font;
    changed();
}

void QtChartControl::rebuild3D() {
    // Made on first use, so a control that shows only flat charts never builds the 3D view. The
    // filter goes on its title label, since that is where a double click starts the editing.
    if (!m_bars3D) {
        m_bars3D = new Bars3DView(this);
        layout()->addWidget(m_bars3D);
        m_bars3D->TitleLabel()->installEventFilter(this);
    }
    Bars3DData data;
    // Grid rows become the categories and grid columns the series, so the cells are read column by
    // column below. A row without a label shows its number.
    for (int r = 1; r <= m_rows; ++r) {
        auto label = m_rowLabels.find(r);
        data.categories << (label != m_rowLabels.end() ? label->second : QString::number(r));
    }
    for (int c = 1; c <= m_columns; ++c) {
        auto label = m_columnLabels.find(c);
        data.series << (label != m_columnLabels.end() ? label->second : QString());
        std::vector<double> line;
        // A null cell becomes a bar of height 0, as the 3D data has no mark for a missing value.
        for (int r = 1; r <= m_rows; ++r)
            line.push_back(at(r, c).null ? 0.0 : at(r, c).value);
        data.values.push_back(std::move(line));
    }
    if (m_shares) {
        // Each category's bars as shares of its total.
        for (int r = 0; r < m_rows; ++r) {
            // Values of 1 and 3 in one category become 25 and 75. Where the total is not above 0,
            // the bars of that category are set to 0.
            double total = 0;
            for (const auto& line : data.values)
                total += line[size_t(r)];
            for (auto& line : data.values)
                line[size_t(r)] = total > 0 ? line[size_t(r)] / total * 100 : 0.0;
        }
    }
    data.title = m_title;
    data.footnote = m_footnote;
    data.categoryTitle = m_axes[kAxisX].titleVisible ? m_axes[kAxisX].title : QString();
    data.valueTitle = m_axes[kAxisY].titleVisible ? m_axes[kAxisY].title : QString();
    data.titleFont = toFont(m_titleFont, font());
    data.axisFont = toFont(m_axes[kAxisX].font, font());
    data.footnoteFont = toFont(m_footnoteFont, font());
    data.backdrop = m_backdrop;
    m_bars3D->Show(data);
    // Both views sit in the same layout, so one has to be hidden when the other shows, or they
    // would share the space.
    m_view->hide();
    m_bars3D->show();
    m_threeDShown = true;
}

void QtChartControl::rebuild() {
    // Cleared before the early return below, so that a 3D rebuild counts as done too.
    m_dirty = false;
    // Without OpenGL the 3D code goes on to the flat part, where any code other than kXY is drawn
    // as bars.
    if (m_code == kBars3D && Bars3DView::Available()) {
        rebuild3D();
        return;
    }
    if (m_bars3D) m_bars3D->hide();
    m_view->show();
    m_threeDShown = false;
    auto* chart = new QChart;
    chart->setBackgroundBrush(m_backdrop);
    chart->setTitle(m_title);
    chart->setTitleFont(toFont(m_titleFont, chart->titleFont()));
    chart->legend()->setVisible(m_legend);
    chart->legend()->setFont(toFont(m_legendFont, chart->legend()->font()));
    chart->legend()->setAlignment(Qt::AlignRight);

    QAbstractAxis* axisX = nullptr;
    QAbstractAxis* axisY = nullptr;
    if (m_code == kXY) {
        const bool datesX = !m_axes[kAxisX].format.isEmpty();
        const bool datesY = !m_axes[kAxisY].format.isEmpty();
        axisX = makeValueAxis(m_axes[kAxisX].format);
        axisY = makeValueAxis(m_axes[kAxisY].format);
        chart->addAxis(axisX, Qt::AlignBottom);
        chart->addAxis(axisY, Qt::AlignLeft);
        double lowX = INFINITY, highX = -INFINITY, lowY = INFINITY, highY = -INFINITY;
        // Each pass takes the X values from column c and the Y values from c + 1. A last column
        // without a partner is left out, as with the single column of a cleared grid.
        for (int c = 1; c + 1 <= m_columns; c += 2) {
            QXYSeries* series;
            auto marker = m_markers.find(c);
            if (marker != m_markers.end()) {
                auto* points = new QScatterSeries;
                points->setMarkerSize(marker->second.first);
                series = points;
            } else {
                series = new QLineSeries;
            }
            auto label = m_columnLabels.find(c);
            series->setName(label != m_columnLabels.end() ? label->second : QString());
            for (int r = 1; r <= m_rows; ++r) {
                const Cell& x = at(r, c);
                const Cell& y = at(r, c + 1);
                // A point needs both halves. The finite test comes after the conversion, because
                // one infinite value would spoil the range shared by all series.
                if (x.null || y.null) continue;
                const double px = datesX ? oleToMSecs(x.value) : x.value;
                const double py = datesY ? oleToMSecs(y.value) : y.value;
                if (!std::isfinite(px) || !std::isfinite(py)) continue;
                series->append(px, py);
                lowX = std::min(lowX, px);
                highX = std::max(highX, px);
                lowY = std::min(lowY, py);
                highY = std::max(highY, py);
            }
            // The theme gives each series its colour when it joins the chart; only the width
            // is changed after that.
            chart->addSeries(series);
            // An axis can be attached only when it and the series are already in the chart, which
            // is why the axes were added before this loop.
            series->attachAxis(axisX);
            series->attachAxis(axisY);
            QPen pen = series->pen();
            if (marker != m_markers.end()) {
                pen.setWidthF(marker->second.second);
            } else {
                auto width = m_lines.find(c);
                pen.setWidthF(width != m_lines.end() ? width->second : 2);
            }
            series->setPen(pen);
        }
        // One range over every series, with room for the markers at its ends.
        setRange(axisX, lowX, highX, !m_markers.empty());
        setRange(axisY, lowY, highY, !m_markers.empty());
    } else {
        // Shares matter for the kind of series only when the bars are stacked. QPercentBarSeries
        // works out the percentages itself, so the values appended below stay as they are in the
        // grid.
        QAbstractBarSeries* bars = !m_stacked ? static_cast<QAbstractBarSeries*>(new QBarSeries)
                                   : m_shares
                                       ? static_cast<QAbstractBarSeries*>(new QPercentBarSeries)
                                       : static_cast<QAbstractBarSeries*>(new QStackedBarSeries);
        double highest = 0;
        // One sum for each row, of its positive values only, for the height of a stacked bar.
        std::vector<double> totals(size_t(std::max(m_rows, 0)), 0.0);
        for (int c = 1; c <= m_columns; ++c) {
            auto label = m_columnLabels.find(c);
            auto* set = new QBarSet(label != m_columnLabels.end() ? label->second : QString());
            for (int r = 1; r <= m_rows; ++r) {
                const double v =
                    at(r, c).null || !std::isfinite(at(r, c).value) ? 0.0 : at(r, c).value;
                set->append(v);
                highest = std::max(highest, v);
                totals[size_t(r - 1)] += std::max(v, 0.0);
            }
            bars->append(set);
        }
        // Stacked values of 3 and 4 reach 7, so scaling to the largest single value, 4, would cut
        // the bar off.
        if (m_stacked && !totals.empty()) highest = *std::max_element(totals.begin(), totals.end());
        chart->addSeries(bars);
        auto* categories = new QBarCategoryAxis;
        QStringList names;
        for (int r = 1; r <= m_rows; ++r) {
            auto label = m_rowLabels.find(r);
            names << (label != m_rowLabels.end() ? label->second : QString::number(r));
        }
        categories->append(names);
        axisX = categories;
        auto* values = new QValueAxis;
        axisY = values;
        chart->addAxis(axisX, Qt::AlignBottom);
        chart->addAxis(axisY, Qt::AlignLeft);
        bars->attachAxis(axisX);
        bars->attachAxis(axisY);
        // Set after the series joined: a range from 0 to round values over the highest bar.
        if (m_shares) {
            values->setRange(0, 100);
        } else {
            // Without a positive value the range falls back to 0 to 1, so the axis does not
            // collapse to nothing.
            values->setRange(0, highest > 0 ? highest : 1);
            values->applyNiceNumbers();
        }
    }
    // Both branches above have set the two axes, so titles, fonts and grid lines are handled once
    // for X-Y and bar charts alike.
    const std::pair<QAbstractAxis*, Axis> axes[] = {{axisX, kAxisX}, {axisY, kAxisY}};
    for (const auto& [axis, which] : axes) {
        const AxisState& a = m_axes[which];
        axis->setTitleText(a.title);
        // An empty title is hidden even when it was asked for, so that it takes no room beside the
        // axis.
        axis->setTitleVisible(a.titleVisible && !a.title.isEmpty());
        axis->setTitleFont(toFont(a.font, axis->titleFont()));
        axis->setLabelsFont(toFont(a.font, axis->labelsFont()));
        if (a.hasMajor) {
            QPen pen(a.major, 1, Qt::DotLine);
            axis->setGridLinePen(pen);
        }
        if (a.hasMinor) {
            axis->setMinorGridLineVisible(true);
            axis->setMinorGridLinePen(QPen(a.minor, 1, Qt::DotLine));
        }
    }
    if (!m_footnote.isEmpty()) {
        // A child of the chart, so it is deleted along with it at the next rebuild.
        auto* note = new QGraphicsSimpleTextItem(m_footnote, chart);
        note->setFont(toFont(m_footnoteFont, note->font()));
        // The tag by which placeFootnote finds this item among the chart's other children; both
        // places must use the same key and text.
        note->setData(0, QStringLiteral("footnote"));
        QMargins margins = chart->margins();
        // Widens the bottom margin by the height of the text and 4 more, so that the plot does not
        // run into the note.
        margins.setBottom(margins.bottom() + int(note->boundingRect().height()) + 4);
        chart->setMargins(margins);
    }
    // setChart hands the previous chart back to the caller, so it has to be deleted here. The new
    // one goes in first, so the view does not point at a deleted chart in between.
    QChart* old = m_view->chart();
    m_view->setChart(chart);
    delete old;
    // Comes after setChart, because the position depends on the size the view gives the chart.
    placeFootnote();
}

void QtChartControl::placeFootnote() {
    QChart* chart = m_view->chart();
    if (!chart) return;
    for (QGraphicsItem* item : chart->childItems()) {
        if (item->data(0).toString() != QLatin1String("footnote")) continue;
        const QRectF box = item->boundingRect();
        // The place is counted from the chart's bottom edge, so it has to be worked out again
        // after each resize: in a chart 400 high, a note 14 high sits at 380.
        item->setPos(8, chart->size().height() - box.height() - 6);
    }
}

void QtChartControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFootnote();
}

void QtChartControl::editTitle() {
    QChart* chart = m_view->chart();
    const int top = chart ? int(chart->plotArea().top()) : 30;
    // Starts from the title in force, so text abandoned earlier with Escape does not come back.
    m_titleEditor->setText(m_title);
    // Takes the middle half of the width and half the space above the plot, but at least 20
    // pixels: a plot starting at 60 gives a height of 30, one starting at 30 gives 20.
    m_titleEditor->setGeometry(width() / 4, 4, width() / 2, std::max(20, top / 2));
    m_titleEditor->show();
    // The 3D view is created after the editor and would otherwise lie on top of it.
    m_titleEditor->raise();
    m_titleEditor->selectAll();
    m_titleEditor->setFocus();
}

bool QtChartControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_titleEditor && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape closes the editor without touching m_title or calling onTitleEdited. Returning
        // true keeps the key from going any further.
        m_titleEditor->hide();
        return true;
    }
    if (m_bars3D && watched == m_bars3D->TitleLabel() &&
        event->type() == QEvent::MouseButtonDblClick) {
        editTitle();
        return true;
    }
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        QChart* chart = m_view->chart();
        const QPointF at = static_cast<QMouseEvent*>(event)->position();
        // The flat chart's title is not a widget of its own, so a double click anywhere above the
        // plot area counts as one on the title. Clicks lower down go on to the view.
        if (chart && at.y() < chart->plotArea().top()) {
            editTitle();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QtChartControl::print(QPagedPaintDevice& printer) {
    // Setters may have run since the last rebuild, with the timer still waiting; without this the
    // page would show the old state. It also settles m_threeDShown, which is read below.
    flush();
    QPainter painter(&printer);
    const QRect page = painter.viewport();
    QWidget* shown = m_threeDShown ? static_cast<QWidget*>(m_bars3D) : m_view;
    QSize size = shown->size().isEmpty() ? QSize(560, 400) : shown->size();
    // Grows or shrinks the size to fit the page without distortion: 560 by 400 on a page of 4000
    // by 6000 becomes 4000 by 2857, placed at the top left.
    size.scale(page.size(), Qt::KeepAspectRatio);
    if (m_threeDShown) {
        // Drawn off the screen at the window's size, then scaled to the page.
        const QImage image =
            m_bars3D->Render(shown->size().isEmpty() ? QSize(560, 400) : shown->size());
        painter.drawImage(QRect(page.topLeft(), size), image);
        return;
    }
    // The flat chart is drawn straight through the printer's painter, without a detour over an
    // image, so lines and text are not tied to the resolution of the screen.
    m_view->render(&painter, QRect(page.topLeft(), size));
}
