// Times the tree window on a large project: Expand One Level of a node and the redraw that
// follows, Copy Records at the root (time and peak memory), printing a tree of some thousand
// nodes to PDF, and rebuilding and recolouring a large drawing after an edit.
//   bench_tree_window [--records N] [--print-nodes P] [--rebuild-nodes R] [--pdf FILE]
// (--pdf keeps the printed tree in FILE)
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QPdfWriter>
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
#include "engine/KVIndMotor.h"
#include "engine/KVIndTree.h"
#include "graph/KVTreeGrapher.h"
#include "platform/CScrollView.h"
#include "platform/CommandIds.h"
#include "platform/DataText.h"
#include "windows/tree/CGrapherView.h"
#include "windows/tree/TreeCommands.h"

namespace {

using bench::seconds;
using Clock = std::chrono::steady_clock;

// Shows a tree in a window of fixed size, so that redraws of different trees compare. The
// constructor runs the pending events, which keeps the work of the first showing out of the times
// taken later. The view is given the tree's address, so the tree must be declared before the View
// and outlive it.
struct View {
    CGrapherView view{nullptr};
    explicit View(KVIndTree* tree) {
        view.SetTree(tree);
        view.resize(1000, 700);
        view.show();
        view.OnInitialUpdate();
        QApplication::processEvents();
    }
    // repaint() paints before it returns, where update() would only queue a paint event, so the
    // time covers the painting itself.
    double redraw() {
        const auto t = Clock::now();
        view.Canvas()->viewport()->repaint();
        return seconds(t);
    }
};

} // namespace

int main(int argc, char** argv) {
    int records = 1000000;
    long printNodes = 5000, rebuildNodes = 10000;
    QString keptPdf;
    // A value is taken with ++i, so --pdf and the number options can come in any order. An option
    // at the end without its value is ignored.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--records") && i + 1 < argc)
            records = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--print-nodes") && i + 1 < argc)
            printNodes = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--rebuild-nodes") && i + 1 < argc)
            rebuildNodes = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--pdf") && i + 1 < argc)
            keptPdf = QString::fromLocal8Bit(argv[++i]);
    }
    // Qt picks its platform when QApplication is made, so this has to come first. A platform
    // already set in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    // Declared before the project, so it is destroyed after it: the directory goes away once the
    // project using the file in it is gone.
    QTemporaryDir dir;
    bench::ProjectEngine project(dir.path().toStdString() + "/tree.vrd", records);
    if (!project.ok) return 1;
    KVAttributeArray& dict = project.dict;
    KVError& error = project.error;
    KVDataBase& base = project.base;
    KVIndMotor& motor = *project.motor;
    T_KVList<int32_t>& sorted = project.sorted;
    std::printf("%d records x %d objects\n", records, dict.getCount());

    {
        // Each measurement has its own scope, so its tree and view are gone before the next tree
        // is built. The data base, the motor and the sorted records are shared by all three.
        KVIndTree tree(&base, &motor, &error, nullptr);
        motor.newRoot(&sorted, &tree);
        View v(&tree);
        // The command is given no node and works from the selection, so the root is selected
        // first, outside the clock.
        v.view.Grapher()->selectOne(v.view.Grapher()->getRoot());
        auto t = Clock::now();
        v.view.RunCommand(Cmd::ExpandSelectionOneLevel);
        const double expand = seconds(t);
        const double redraw = v.redraw();
        std::printf("expand one level of the root: %.3f s (%ld nodes shown), redraw %.4f s\n",
                    expand, bench::shownNodes(&tree), redraw);

        v.view.Grapher()->selectOne(v.view.Grapher()->getRoot());
        // A peak does not fall again, so the value before the copy is kept to show how much the
        // copy added. Equal figures mean that the copy stayed below an earlier peak.
        const long before = bench::peakMB();
        t = Clock::now();
        std::vector<std::string> blocks;
        // Called directly, without the command around it, so that building the text is timed apart
        // from handing it to the clipboard.
        TreeCmd::CopyRecordsBlocks(&tree, blocks, [](int) { return true; });
        const double build = seconds(t);
        size_t bytes = 0;
        for (const std::string& b : blocks)
            bytes += b.size();
        t = Clock::now();
        // The time includes turning the blocks into one QString as well as the clipboard's own
        // work.
        QGuiApplication::clipboard()->setText(DataBlocksToQString(blocks));
        const double clip = seconds(t);
        // Drops the text of the first copy before the whole command builds its own. The peak
        // printed next still counts it.
        blocks.clear();
        std::printf("copy records at the root: %.3f s to build %.1f MB of text, %.3f s to the "
                    "clipboard; peak %ld MB (%ld MB before)\n",
                    build, double(bytes) / (1024.0 * 1024.0), clip, bench::peakMB(), before);
        // Emptied so that the text of this copy is not held in memory while the command makes
        // another.
        QGuiApplication::clipboard()->clear();
        // The whole command, as a click runs it (its progress dialog included).
        v.view.Grapher()->selectOne(v.view.Grapher()->getRoot());
        t = Clock::now();
        v.view.RunCommand(Cmd::CopyRecords);
        std::printf("copy records at the root, the command: %.3f s\n", seconds(t));
        QGuiApplication::clipboard()->clear();
    }
    {
        KVIndTree tree(&base, &motor, &error, nullptr);
        motor.newRoot(&sorted, &tree);
        bench::growTo(motor, tree, printNodes);
        View v(&tree);
        // Without --pdf the file lies in the temporary directory and is removed with it.
        const QString file = keptPdf.isEmpty() ? dir.path() + "/tree.pdf" : keptPdf;
        auto t = Clock::now();
        int pages = 0;
        {
            // The writer has its own scope: its closing counts in the print time, and the file
            // size is read only once the writer is gone.
            QPdfWriter pdf(file);
            pdf.setResolution(300);
            pages = v.view.PrintTree(pdf);
        }
        std::printf("print %ld nodes to PDF: %.3f s, %d pages, %.1f MB\n", bench::shownNodes(&tree),
                    seconds(t), pages, double(QFileInfo(file).size()) / (1024.0 * 1024.0));
    }
    {
        KVIndTree tree(&base, &motor, &error, nullptr);
        motor.newRoot(&sorted, &tree);
        bench::growTo(motor, tree, rebuildNodes);
        View v(&tree);
        // The edit: the first branch of the root that has children collapsed, then the drawing
        // rebuilt with colours. A tree too small for one collapses its root, if anything.
        KVIndNode* branch = &tree;
        // Only the root's direct children are looked at, and the search ends at the first one that
        // has children itself.
        for (int32_t i = 0; i < tree._getChildrenCount(); ++i)
            if (tree.getChild(i)->_getChildrenCount() > 0) {
                branch = tree.getChild(i);
                break;
            }
        // The cut comes before the clock starts, so the time is that of the drawing and not of the
        // edit.
        branch->cut();
        auto t = Clock::now();
        v.view.RebuildDrawing(&tree, true);
        const double rebuild = seconds(t);
        const double redraw = v.redraw();
        // The nodes are counted after the cut, so the number can be well below the one asked for
        // with --rebuild-nodes.
        std::printf("rebuild and recolour %ld nodes after an edit: %.3f s, redraw %.4f s\n",
                    bench::shownNodes(&tree), rebuild, redraw);
    }
    return 0;
}
