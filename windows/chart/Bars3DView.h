// The 3D bar chart of the chart control, drawn with Qt Data Visualization over OpenGL: the
// categories along the front, one row of bars behind another for each series, the title above
// and the footnote below. Where the desktop has no OpenGL the control draws flat bars instead.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <vector>

class Q3DBars;
class QLabel;

struct Bars3DData {
    QStringList categories;                  // along the front, left to right
    QStringList series;                      // one row of bars each, front to back
    std::vector<std::vector<double>> values; // values[series][category]
    QString title, footnote;
    QString categoryTitle, seriesTitle, valueTitle;
    QFont titleFont, axisFont, footnoteFont;
    QColor backdrop = Qt::white;
};

class Bars3DView : public QWidget {
    Q_OBJECT
public:
    explicit Bars3DView(QWidget* parent = nullptr);

    // Whether this desktop can draw the 3D chart (an OpenGL context can be made current).
    static bool Available();

    void Show(const Bars3DData& data);
    Q3DBars* Graph() const { return m_graph; }
    QLabel* TitleLabel() const { return m_title; }
    // The whole chart, title and footnote included, drawn at the given size.
    QImage Render(const QSize& size);

private:
    Q3DBars* m_graph;
    QWidget* m_container;
    QLabel* m_title;
    QLabel* m_footnote;
};
