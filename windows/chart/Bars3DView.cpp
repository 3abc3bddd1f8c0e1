/*
 * Shows a table of numbers as 3D bars with a title above and a footnote below, on screen or as an
 * image. Show replaces the theme, the single series, the axis range and the texts from one
 * Bars3DData. Render then composes a page from that state, taking texts, fonts and background from
 * the widgets Show has set, so Show has to come first. Available tells whether OpenGL, which the
 * graph needs, can be used at all.
 */
#include "windows/chart/Bars3DView.h"

#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
#include <QVBoxLayout>
#include <QtDataVisualization/Q3DBars>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QBar3DSeries>
#include <QtDataVisualization/QBarDataProxy>
#include <QtDataVisualization/QCategory3DAxis>
#include <QtDataVisualization/QValue3DAxis>

#include <algorithm>
#include <cmath>

Bars3DView::Bars3DView(QWidget* parent)
    : QWidget(parent), m_graph(new Q3DBars), m_title(new QLabel(this)),
      m_footnote(new QLabel(this)) {
    // The container takes ownership of the graph window, so the graph goes with this widget and
    // needs no delete of its own.
    m_container = QWidget::createWindowContainer(m_graph, this);
    m_container->setMinimumSize(120, 90);
    m_title->setAlignment(Qt::AlignCenter);
    m_footnote->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_title);
    layout->addWidget(m_container, 1);
    layout->addWidget(m_footnote);
    // Shadows cost much on a software renderer and add nothing to reading the bars.
    m_graph->setShadowQuality(QAbstract3DGraph::ShadowQualityNone);
    m_graph->scene()->activeCamera()->setCameraPreset(Q3DCamera::CameraPresetIsometricRightHigh);
    m_graph->setBarThickness(1.0f);
    m_graph->setBarSpacing(QSizeF(0.3, 0.3));
    m_graph->rowAxis()->setTitleVisible(true);
    m_graph->columnAxis()->setTitleVisible(true);
    m_graph->valueAxis()->setTitleVisible(true);
    m_graph->valueAxis()->setLabelFormat(QStringLiteral("%.4g"));
}

bool Bars3DView::Available() {
    // The trial runs once, at the first call, and its answer is kept for the life of the program.
    // It counts as a success only if a context can really be made current on an offscreen surface.
    static const bool available = [] {
        QOpenGLContext context;
        if (!context.create()) return false;
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        const bool current = surface.isValid() && context.makeCurrent(&surface);
        if (current) context.doneCurrent();
        return current;
    }();
    return available;
}

void Bars3DView::Show(const Bars3DData& data) {
    Q3DTheme* theme = m_graph->activeTheme();
    // Setting the type resets the theme's other properties, so it must come before the colours and
    // the font.
    theme->setType(Q3DTheme::ThemeQt);
    theme->setBackgroundColor(data.backdrop);
    theme->setWindowColor(data.backdrop);
    theme->setFont(data.axisFont);
    theme->setLabelBackgroundEnabled(false);
    // The gradient spans the whole value axis rather than each bar, so equal heights show equal
    // colours.
    theme->setColorStyle(Q3DTheme::ColorStyleRangeGradient);
    QLinearGradient gradient;
    gradient.setColorAt(0.0, QColor(0x20, 0x4a, 0x87));
    gradient.setColorAt(1.0, QColor(0x8a, 0xe2, 0x34));
    theme->setBaseGradients({gradient});

    // Earlier series are removed and deleted first, so repeated calls do not pile up bars.
    for (QBar3DSeries* old : m_graph->seriesList()) {
        m_graph->removeSeries(old);
        delete old;
    }
    auto* series = new QBar3DSeries;
    series->setMesh(QAbstract3DSeries::MeshBevelBar);
    series->setItemLabelFormat(QStringLiteral("@rowLabel, @colLabel: @valueLabel"));
    auto* rows = new QBarDataArray;
    double highest = 0;
    for (const std::vector<double>& line : data.values) {
        auto* row = new QBarDataRow;
        for (double v : line) {
            // A NaN or infinite value is shown as 0; otherwise it could spoil the highest value
            // and with it the axis.
            const double shown = std::isfinite(v) ? v : 0.0;
            highest = std::max(highest, shown);
            row->append(QBarDataItem(float(shown)));
        }
        rows->append(row);
    }
    // The proxy takes ownership of the rows, and the graph takes the series on the next line.
    series->dataProxy()->resetArray(rows, data.series, data.categories);
    m_graph->addSeries(series);

    m_graph->rowAxis()->setTitle(data.seriesTitle);
    m_graph->rowAxis()->setTitleVisible(!data.seriesTitle.isEmpty());
    m_graph->columnAxis()->setTitle(data.categoryTitle);
    m_graph->valueAxis()->setTitle(data.valueTitle);
    // From 0 to a round value over the highest bar, in round steps.
    const double top = highest > 0 ? highest : 1.0;
    const double rough = top / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // The step is the first of 1, 2, 5 or 10 times the power of ten that is at least a fifth of
    // the top. For 37, rough is 7.4 and power 1, so the step is 10 and the axis ends at 40; for
    // 12, rough is 2.4, the step 5 and the end 15.
    double step = power * 10;
    for (double m : {1.0, 2.0, 5.0})
        if (rough <= m * power) {
            step = m * power;
            break;
        }
    // The small subtraction keeps a quotient that rounding left just over a whole number from
    // adding an empty segment.
    const int segments = std::max(1, int(std::ceil(top / step - 1e-9)));
    m_graph->valueAxis()->setSegmentCount(segments);
    m_graph->valueAxis()->setRange(0.0f, float(segments * step));

    m_title->setText(data.title);
    m_title->setFont(data.titleFont);
    m_title->setVisible(!data.title.isEmpty());
    m_footnote->setText(data.footnote);
    m_footnote->setFont(data.footnoteFont);
    m_footnote->setVisible(!data.footnote.isEmpty());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, data.backdrop);
    setPalette(palette);
    setAutoFillBackground(true);
}

QImage Bars3DView::Render(const QSize& size) {
    QImage page(size, QImage::Format_RGB32);
    page.fill(palette().color(QPalette::Window));
    QPainter p(&page);
    int top = 0, bottom = size.height();
    // isVisibleTo asks whether the label would show along with this widget, so the texts are drawn
    // even if the view itself was never on screen.
    if (m_title->isVisibleTo(this)) {
        p.setFont(m_title->font());
        const int h = QFontMetrics(m_title->font()).lineSpacing() + 8;
        p.drawText(QRect(0, 0, size.width(), h), Qt::AlignCenter, m_title->text());
        top = h;
    }
    if (m_footnote->isVisibleTo(this)) {
        p.setFont(m_footnote->font());
        const int h = QFontMetrics(m_footnote->font()).lineSpacing() + 8;
        p.drawText(QRect(8, size.height() - h, size.width() - 16, h),
                   Qt::AlignLeft | Qt::AlignVCenter, m_footnote->text());
        bottom -= h;
    }
    // The bars get the height the texts leave: on a page 300 high, with 28 for the title and 20
    // for the footnote, that is 252. At least one pixel row is kept when the texts fill the page.
    const QSize plot(size.width(), std::max(1, bottom - top));
    const QImage bars = m_graph->renderToImage(0, plot);
    // If the graph yields no image, the page still holds the background and the texts.
    if (!bars.isNull()) p.drawImage(QPoint(0, top), bars);
    return page;
}
