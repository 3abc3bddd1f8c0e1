// Times the browser and caption windows of a tree window on a large project: opening each,
// painting the reduced tree and the legend, and a drag of the browser's rectangle that scrolls
// the tree window as it moves. Their contents come from the drawn nodes and the display
// options, never from the records.
//   bench_browser [--records N] [--nodes M]
#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchHelpers.h"
#include "BenchTrees.h"
#include "ProjectData.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "data/KVIndPreferences.h"
#include "data/KVNodeColors.h"
#include "data/KVTreePreferences.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndTree.h"
#include "graph/KVTreeGrapher.h"
#include "platform/CScrollView.h"
#include "windows/browser/CGrInfoFrame.h"
#include "windows/browser/CGrInfoView.h"
#include "windows/browser/CGrReducedFrame.h"
#include "windows/browser/CGrReducedView.h"
#include "windows/tree/CGrapherView.h"

namespace {

using bench::seconds;
using Clock = std::chrono::steady_clock;

} // namespace

// Prepares the project, grows and shows the tree, then times the two windows one after the other
// over the same view. Returns 1 when the project could not be prepared.
int main(int argc, char** argv) {
    int records = 1000000;
    long nodes = 2000;
    for (int i = 1; i < argc; ++i) {
        // An option given last, without a value after it, is ignored and the default stays. atoi
        // turns text that is not a number into 0.
        if (!std::strcmp(argv[i], "--records") && i + 1 < argc)
            records = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--nodes") && i + 1 < argc)
            nodes = std::atol(argv[++i]);
    }
    // Qt picks its platform when QApplication is constructed, so this has to come first. A value
    // already in the environment is kept, which lets the benchmark run on a real display.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    // Declared before project, so the data base is destroyed before the directory holding its file
    // is removed.
    QTemporaryDir dir;
    bench::ProjectEngine project(dir.path().toStdString() + "/tree.vrd", records);
    if (!project.ok) return 1;
    KVAttributeArray& dict = project.dict;
    KVError& error = project.error;
    KVDataBase& base = project.base;
    KVIndMotor& motor = *project.motor;
    T_KVList<int32_t>& sorted = project.sorted;
    const int32_t target = dict.getCount() - 1;

    KVIndTree tree(&base, &motor, &error, nullptr);
    motor.newRoot(&sorted, &tree);
    // Whole levels are added, so the tree can end well above the number asked for, or below it
    // when a level adds nothing or 40 levels are done. The line printed below gives the count
    // reached.
    bench::growTo(motor, tree, nodes);
    // Node charts of the object to analyze and node colours on its first value.
    KVTreePreferences* display = tree.getTreePreferences();
    display->set(KVTreePreferences::kShowNodeChart, int32_t(1));
    display->set(KVTreePreferences::kAttributeBarChart, target);
    T_KVList<double> thresholds(16, 16);
    T_KVList<int32_t> colours(16, 16);
    for (double t : {0.0, 50.0, 80.0})
        thresholds.push(t);
    for (int32_t c : {0x0000FF, 0x00FF00, 0xFFFFFF})
        colours.push(c);
    KVNodeColors rule;
    rule.set(target, 0, thresholds, colours);
    display->set(KVTreePreferences::kNodeColors, rule);
    std::printf("%d records x %d objects, tree of %ld nodes\n", records, dict.getCount(),
                bench::shownNodes(&tree));

    CGrapherView view(nullptr);
    view.SetTree(&tree);
    view.resize(1000, 700);
    view.show();
    view.OnInitialUpdate();
    // Handles the tree window's pending events now, so that they are not counted in the time to
    // open the browser.
    QApplication::processEvents();

    auto t = Clock::now();
    CGrReducedFrame* browser = CGrReducedFrame::Open(&view);
    // Read before the events are processed, so the figure covers the Open call alone and not the
    // painting it may have queued.
    const double openBrowser = seconds(t);
    QApplication::processEvents();
    CGrReducedView* reduced = browser->View();
    t = Clock::now();
    // repaint draws before it returns, where update would only queue the work and leave nothing to
    // time.
    reduced->repaint();
    const double paintBrowser = seconds(t);

    const KVRect r = view.Grapher()->getReducedScrollRect();
    // Pressing at the centre puts the pointer inside the rectangle. With a rectangle from 10,20 to
    // 50,60 the press is at 30,40 and the drag ends at 110,120.
    const QPoint from((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    t = Clock::now();
    reduced->MousePress(from, Qt::LeftButton);
    for (int step = 1; step <= 20; ++step)
        reduced->MouseMove(from + QPoint(step * 4, step * 4), Qt::ControlModifier);
    // The release point equals the last move, 20 steps of 4 pixels, so releasing adds no further
    // movement.
    reduced->MouseRelease(from + QPoint(80, 80));
    // Processed inside the timed span, unlike after the opens, so that repaints queued by the
    // scrolling count as part of the drag.
    QApplication::processEvents();
    const double drag = seconds(t);

    t = Clock::now();
    CGrInfoFrame* caption = CGrInfoFrame::Open(&view);
    const double openCaption = seconds(t);
    QApplication::processEvents();
    t = Clock::now();
    // A Qt scroll area draws its contents on the viewport, so that is the widget to repaint.
    caption->View()->Canvas()->viewport()->repaint();
    const double paintCaption = seconds(t);

    std::printf("browser: open %.4f s, paint %.4f s, drag of 20 moves with Ctrl %.4f s\n",
                openBrowser, paintBrowser, drag);
    std::printf("caption: open %.4f s, paint %.4f s\n", openCaption, paintCaption);
    // Both frames were opened on view, a local of main, so they are deleted while it still exists.
    delete browser;
    delete caption;
    return 0;
}
