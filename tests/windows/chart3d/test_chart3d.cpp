// The 3D bar chart as a person sees it: drawn through OpenGL (here a virtual X server with the
// Mesa software renderer), its bars, labels and titles, and on paper.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QTest>
#include <QtDataVisualization/Q3DBars>
#include <QtDataVisualization/QBar3DSeries>
#include <QtDataVisualization/QBarDataProxy>
#include <QtDataVisualization/QCategory3DAxis>
#include <QtDataVisualization/QValue3DAxis>

#include <set>

#include "windows/chart/Bars3DView.h"
#include "windows/chart/QtChartControl.h"

namespace {

// A bar chart of three categories for two series, as the chart window fills it.
void fill(QtChartControl& control, int16_t code) {
    control.setChartType(code);
    control.setDataSize(1, 1, 3, 2);
    const double values[3][2] = {{4, 1}, {9, 3}, {2, 6}};
    for (int16_t r = 1; r <= 3; ++r)
        for (int16_t c = 1; c <= 2; ++c)
            control.setDataPoint(r, c, values[r - 1][c - 1], 0);
    control.setColumnLabel(1, 1, QStringLiteral("yes"));
    control.setColumnLabel(2, 1, QStringLiteral("no"));
    const char* categories[] = {"red", "green", "blue"};
    for (int16_t r = 1; r <= 3; ++r)
        control.setRowLabel(r, 1, QString::fromLatin1(categories[r - 1]));
    control.setTitle(QStringLiteral("Chart 1"));
    control.setAxisTitle(ChartControl::kAxisX, QStringLiteral("colour"), true);
    control.setAxisTitle(ChartControl::kAxisY, QStringLiteral("Frequency"), true);
    control.setFootnote(QStringLiteral("Differentiate with regard to class"));
    control.flush();
}

int colours(const QImage& image) {
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            seen.insert(image.pixel(x, y) & 0xF0F0F0);
    return int(seen.size());
}

TEST(Chart3D, TheThreeDCodeDrawsRealBarsThroughOpenGL) {
    ASSERT_TRUE(Bars3DView::Available()) << "no OpenGL on " << qPrintable(qApp->platformName());
    QtChartControl control;
    control.resize(640, 480);
    control.show();
    fill(control, ChartControl::kBars3D);
    Bars3DView* view = control.bars3D();
    ASSERT_NE(view, nullptr);
    QTest::qWait(200);
    Q3DBars* graph = view->Graph();
    ASSERT_EQ(graph->seriesList().size(), 1);
    QBarDataProxy* proxy = graph->seriesList()[0]->dataProxy();
    // One row of bars per series, behind one another; the categories along the front.
    EXPECT_EQ(proxy->rowCount(), 2);
    EXPECT_EQ(proxy->rowLabels(), QStringList({"yes", "no"}));
    EXPECT_EQ(proxy->columnLabels(), QStringList({"red", "green", "blue"}));
    EXPECT_FLOAT_EQ(proxy->itemAt(0, 1)->value(), 9.0f);
    EXPECT_FLOAT_EQ(proxy->itemAt(1, 2)->value(), 6.0f);
    EXPECT_EQ(graph->columnAxis()->title(), "colour");
    EXPECT_EQ(graph->valueAxis()->title(), "Frequency");
    EXPECT_EQ(view->TitleLabel()->text(), "Chart 1");

    const QImage image = view->Render(QSize(640, 480));
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QStringLiteral(KV_TEST_BINARY_DIR "/chart3d-bars.png")));
    // Shaded bars, a floor and labels: far more than the few colours of an empty frame.
    EXPECT_GT(colours(image), 40);

    // On paper too.
    const QString pdf = QStringLiteral(KV_TEST_BINARY_DIR "/chart3d-print.pdf");
    QFile::remove(pdf);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    control.print(printer);
    EXPECT_GT(QFile(pdf).size(), 20000);

    // The 2D code goes back to the flat bars.
    fill(control, ChartControl::kBars);
    EXPECT_EQ(control.bars3D(), nullptr);
    ASSERT_NE(control.chart(), nullptr);
    EXPECT_EQ(control.chart()->series().size(), 1);
}

// Shares of each category's total (chart type 7) in 3D.
TEST(Chart3D, SharesOfEachCategoryInThreeD) {
    ASSERT_TRUE(Bars3DView::Available());
    QtChartControl control;
    control.resize(480, 360);
    control.show();
    control.setStacked(true);
    control.setAxisScale(ChartControl::kAxisY, 2, 4);
    fill(control, ChartControl::kBars3D);
    ASSERT_NE(control.bars3D(), nullptr);
    QBarDataProxy* proxy = control.bars3D()->Graph()->seriesList()[0]->dataProxy();
    EXPECT_FLOAT_EQ(proxy->itemAt(0, 0)->value(), 80.0f);
    EXPECT_FLOAT_EQ(proxy->itemAt(1, 0)->value(), 20.0f);
    EXPECT_FLOAT_EQ(proxy->itemAt(1, 2)->value(), 75.0f);
}

} // namespace

int main(int argc, char** argv) {
    // The platform comes from the environment: xcb on the virtual X server.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
