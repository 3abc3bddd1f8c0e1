// The tree window's command table and its plain computations, and Copy Records in a view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "graph/KVTreeGrapher.h"
#include "platform/CLongOperation.h"
#include "platform/CProgressDlg.h"
#include "platform/CommandIds.h"
#include "tests/support/EngineProject.h"
#include "windows/tree/CGrapherView.h"
#include "windows/tree/TreeCommands.h"

namespace {

using TreeCmd::Selection;

// A value-initialised Selection stands for nothing selected. The rows that use it show which
// commands act on the tree as a whole, such as ExpandTreeOneLevel, and which need a selected node,
// such as CopyRecords.
Selection none() {
    return {};
}
// One selected node without children. The fields not set here keep Selection's defaults, so a case
// that depends on another field has to set it itself, as symbolicBranch does.
Selection leaf(bool root = false) {
    Selection s;
    s.count = 1;
    s.firstIsRoot = root;
    return s;
}
// One selected node with children. The first node is the whole selection here, so the first and
// any flags must agree, and a tree that has such a node also has a root with children.
Selection inner(bool folded = false) {
    Selection s;
    s.count = 1;
    s.firstHasChildren = s.anyHasChildren = true;
    s.firstFolded = folded;
    s.rootHasChildren = true;
    return s;
}
// Three nodes selected. anyChildren sets the flag for the selection as a whole and leaves
// firstHasChildren alone, so the two ExpandSelection rows that use it differ in that one flag:
// allowed when no selected node has children, refused when some node has.
Selection several(bool anyChildren) {
    Selection s;
    s.count = 3;
    s.anyHasChildren = anyChildren;
    s.rootHasChildren = true;
    return s;
}
// A leaf reached by a symbolic test, the selection for which the table expects Ungroup to be
// enabled. A plain leaf is refused the same command.
Selection symbolicBranch() {
    Selection s = leaf();
    s.firstSymbolicTest = true;
    s.rootHasChildren = true;
    return s;
}

// One row of the table: the command, the selection it is asked about and the answer expected while
// the dialogs are available.
struct Rule {
    int id;
    Selection selection;
    bool enabled;
};

TEST(TreeCommandRules, FollowTheSelection) {
    // Most commands with a condition come with a row on either side of it, so that a rule which is
    // always true or always false fails. Fold, for instance, is allowed on an unfolded inner node,
    // but refused on a folded one and on a leaf.
    const std::vector<Rule> rules = {
        {Cmd::Fold, inner(), true},
        {Cmd::Fold, inner(true), false},
        {Cmd::Fold, leaf(), false},
        {Cmd::Unfold, inner(true), true},
        {Cmd::Unfold, inner(), false},
        {Cmd::Group, several(false), true},
        {Cmd::Group, leaf(), false},
        {Cmd::CollapseSelection, inner(), true},
        {Cmd::CollapseSelection, leaf(), false},
        {Cmd::ExpandSelection, several(false), true},
        {Cmd::ExpandSelection, several(true), false},
        {Cmd::ExpandSelection, none(), false},
        {Cmd::ExpandSelectionOneLevel, leaf(), true},
        {Cmd::ExpandSelectionOneLevel, inner(), false},
        {Cmd::Ungroup, symbolicBranch(), true},
        {Cmd::Ungroup, leaf(), false},
        {Cmd::Ungroup, leaf(true), false},
        {Cmd::Segment, leaf(), true},
        {Cmd::Segment, leaf(true), false},
        {Cmd::Visualize, leaf(), true},
        {Cmd::ExpandSelectionWith, several(false), false},
        {Cmd::CopyRecords, leaf(true), true},
        {Cmd::CopyRecords, none(), false},
        {Cmd::RenameNode, leaf(), true},
        {Cmd::CopyTreePicture, leaf(), false},
        {Cmd::CollapseTreeOneLevel, none(), false},
        {Cmd::CollapseTreeOneLevel, several(false), true},
        {Cmd::ExpandSelectionWithNext, inner(), true},
        {Cmd::ExpandSelectionWithNext, leaf(), false},
        {Cmd::ExpandTreeOneLevel, none(), true},
        {Cmd::TreeBrowser, none(), true},
        {Cmd::RenameTree, none(), true},
        {Cmd::WhatIf, none(), true},
        {Cmd::DiscoverRules, none(), true},
    };
    // The frame and the context menu must give the same answer for each row. The third argument,
    // true here, says that the command's dialog is there; the next test passes false.
    for (const TreeCmd::Asker asker : {TreeCmd::Asker::Frame, TreeCmd::Asker::ContextMenu})
        for (const Rule& r : rules)
            EXPECT_EQ(TreeCmd::Enabled(r.id, r.selection, true, asker), r.enabled)
                << "command " << r.id;
}

TEST(TreeCommandRules, CommandsWithoutTheirDialogStayDisabled) {
    // RenameNode, Segment and Visualize are enabled for a single leaf in the table above, and
    // RenameTree, WhatIf, DiscoverRules and TreeBrowser even with nothing selected. It is
    // therefore the false argument, not the selection, that turns them off here.
    for (int id :
         {int(Cmd::ExpandSelectionWith), int(Cmd::RenameNode), int(Cmd::RenameTree),
          int(Cmd::Segment), int(Cmd::WhatIf), int(Cmd::DiscoverRules), int(Cmd::Visualize),
          int(Cmd::TreeBrowser), int(Cmd::TreeCaption), int(Cmd::ModifyDisplayOptions)})
        EXPECT_FALSE(TreeCmd::Enabled(id, symbolicBranch(), false)) << id;
    // Copying records needs no dialog, so the same false leaves it enabled.
    EXPECT_TRUE(TreeCmd::Enabled(Cmd::CopyRecords, leaf(), false));
    // An id that is not in the table counts as disabled, whatever is selected.
    EXPECT_FALSE(TreeCmd::Enabled(12345, leaf()));
}

TEST(TreeCommandTable, EveryCommandSaysWhatItShows) {
    // The lookup answers a pointer, so the test must stop here on null before the lines below read
    // through it.
    const TreeCmd::Command* expand = TreeCmd::Find(Cmd::ExpandSelectionOneLevel);
    ASSERT_NE(expand, nullptr);
    EXPECT_EQ(expand->progress, TreeCmd::Progress::WorkDialog);
    EXPECT_EQ(expand->workText, 501u);
    EXPECT_EQ(TreeCmd::Find(Cmd::CollapseTreeOneLevel)->workText, 509u);
    EXPECT_EQ(TreeCmd::Find(Cmd::Group)->progress, TreeCmd::Progress::None);
    // This redraw kind goes with the node staying selected after a collapse; the window test
    // checks that the selection count is still 1 then.
    EXPECT_EQ(TreeCmd::Find(Cmd::CollapseSelection)->redraw, TreeCmd::Redraw::NodeReselected);
}

// objects and powers are parallel lists. current and target are object numbers, not positions,
// while expected is a position in objects, or -1 when no object can be used. In the second case
// object 2 stands last, the search wraps to position 0, passes over object 0 as the target and
// answers position 1.
struct NextCase {
    std::vector<int32_t> objects;
    std::vector<double> powers;
    int32_t current;
    int32_t target;
    int expected;
    // The object numbers reported as unable to split, in the order they were passed. The target is
    // stepped over without being reported, and so are objects that have no power paired with them.
    std::vector<int32_t> skipped;
};

TEST(ExpandWithNext, StepsOverTheTargetAndObjectsThatCannotSplit) {
    const std::vector<NextCase> cases = {
        // The next object after the current one.
        {{0, 1, 2, 3}, {0.5, 0.4, 0.3, -1.0}, 0, 3, 1, {}},
        // Wraps round after the last, skipping the object to analyze.
        {{0, 1, 3, 2}, {0.5, 0.4, 0.3, -1.0}, 2, 0, 1, {}},
        // Objects that cannot split are named once and stepped over.
        {{0, 1, 2, 3}, {0.5, -2.0, -2.0, 0.1}, 0, 9, 3, {1, 2}},
        // Back to the current object when nothing else can split.
        {{0, 1, 2}, {0.5, -2.0, -2.0}, 0, 9, 0, {1, 2}},
        // Nothing usable at all, and an empty list: no endless loop, no index past the end.
        {{1, 2}, {-2.0, -2.0}, 7, 9, -1, {1, 2}},
        {{}, {}, 0, 1, -1, {}},
        {{4}, {0.5}, -1, 4, -1, {}},
        // Fewer powers than objects: only the paired ones count.
        {{0, 1, 2}, {0.5}, 0, 9, 0, {}},
    };
    for (const NextCase& c : cases) {
        // A fresh list for each case, so that names reported for an earlier one cannot make a
        // later comparison pass or fail.
        std::vector<int32_t> skipped;
        EXPECT_EQ(TreeCmd::NextSplittingIndex(c.objects, c.powers, c.current, c.target, &skipped),
                  c.expected);
        EXPECT_EQ(skipped, c.skipped);
    }
}

TEST(PrintPages, WidthsOfHalfOneAndOneAndAHalfPages) {
    // 720 x 900 pixels at 72 dpi: pages of 720 x 878 points.
    struct Case {
        // Partial pages round up: 1080 / 720 = 1.5 gives 2 across, and 879 points on 878 give 2
        // down. An empty drawing still takes one page. The page height is the paper's 900 less the
        // 22 points of the foot.
        int width, height, across, down;
    } cases[] = {
        {360, 439, 1, 1}, {720, 878, 1, 1}, {1080, 439, 2, 1}, {721, 879, 2, 2}, {0, 0, 1, 1}};
    for (const Case& c : cases) {
        const TreeCmd::PageLayout p = TreeCmd::LayoutPages(720, 900, 72, 72, c.width, c.height);
        EXPECT_EQ(p.pageWidth, 720);
        EXPECT_EQ(p.pageHeight, 878);
        EXPECT_EQ(p.across, c.across) << c.width;
        EXPECT_EQ(p.down, c.down) << c.height;
    }
}

TEST(PrintPages, APointIsAsWideAsItIsHighOnEveryPaper) {
    // A4 and Letter, portrait and landscape, at printer and PDF resolutions.
    struct Case {
        // Width and height are in device pixels, so 9921 at 1200 dpi are 595.26 points. A page
        // counted in whole points can only come near the exact scale, hence the tolerances below.
        int width, height, dpi;
    } cases[] = {{9921, 14031, 1200}, {14031, 9921, 1200}, {2480, 3508, 300},
                 {3508, 2480, 300},   {2550, 3300, 300},   {595, 842, 72}};
    for (const Case& c : cases) {
        const TreeCmd::PageLayout p =
            TreeCmd::LayoutPages(c.width, c.height, c.dpi, c.dpi, 100, 100);
        // Device pixels per point in either direction. They must agree with each other, or the
        // drawing would be stretched, and with the resolution: 1200 dpi gives 1200 / 72 = 16.67.
        const double across = double(p.viewportWidth) / p.pageWidth;
        const double down = double(p.viewportHeight) / p.pageHeight;
        EXPECT_NEAR(down / across, 1.0, 0.002) << c.width << "x" << c.height;
        EXPECT_NEAR(across, c.dpi / 72.0, 0.01) << c.width << "x" << c.height;
        // The foot's 22 points stay off the drawing: it ends above the paper's edge.
        EXPECT_LE(p.viewportHeight, c.height - 21 * c.dpi / 72) << c.width << "x" << c.height;
    }
}

TEST(PrintPages, APageNoHigherThanItsFootStillPrints) {
    // 22 points of paper less the foot's 22 leave nothing, so the page height is held at 1. A
    // drawing 50 points high then needs 50 pages down, and no division by zero takes place.
    const TreeCmd::PageLayout p = TreeCmd::LayoutPages(720, 22, 72, 72, 100, 50);
    EXPECT_EQ(p.pageHeight, 1);
    EXPECT_EQ(p.down, 50);
    // Zero paper and zero resolution get the same treatment: pages of one point by one make 10 x
    // 10 = 100 for this drawing.
    EXPECT_EQ(TreeCmd::LayoutPages(0, 0, 0, 0, 10, 10).count(), 100);
}

TEST(CopyRecords, TabSeparatedTableWithoutAFinalLineFeed) {
    using kvtest::Column;
    // A value name with a tab and another with a line feed must not break the table.
    kvtest::Project p("copyrecords",
                      {Column{"A", 0, {"x\ty", "line\nfeed"}, {0, 1}},
                       Column{"B", 3, {}, {2.5, std::nan("")}},
                       Column{"class", 0, {"yes", "no"}, {0, 1}}},
                      2);
    // The tree is read below, so a project that failed to load or build must end the test here.
    ASSERT_EQ(p.initResult, 0);
    ASSERT_EQ(p.build(), 0);
    // Expected in the text: record numbers count from 1, a tab or line feed inside a value name
    // becomes a space, a missing number becomes a question mark, and each line ends with a tab,
    // the last one too.
    const std::string text = TreeCmd::CopyRecordsText(p.tree.get());
    EXPECT_EQ(text, "RECORD_ID\tA\tB\tclass\t\n"
                    "1\tx y\t2.5\tyes\t\n"
                    "2\tline feed\t?\tno\t");
    // The length is computed by a separate function and must match the text byte for byte.
    EXPECT_EQ(TreeCmd::CopyRecordsLength(p.tree.get()), text.size());
}

// More records than one block: the blocks are made on threads and must join in record order.
struct ManyRecords {
    // Must stay even: the expected text gives each class exactly half of the records.
    static constexpr int kRecords = 40000;
    kvtest::Project p;
    std::string expected;

    static std::vector<kvtest::Column> columns() {
        kvtest::Column a{"A", 0, {"p", "q", "r"}, {}}, b{"B", 3, {}, {}},
            c{"class", 0, {"yes", "no"}, {}};
        for (int i = 0; i < kRecords; ++i) {
            // Column A holds an index into its three names and is missing for i = 7, 1007, 2007
            // and so on. Column B is missing at the multiples of 777, which include record 0, so
            // gaps fall in many places along the text.
            a.values.push_back(i % 1000 == 7 ? std::nan("") : double(i % 3));
            b.values.push_back(i % 777 == 0 ? std::nan("") : i * 0.5);
            c.values.push_back(double(i % 2));
        }
        return {a, b, c};
    }
    // p is declared before expected and is built first. columns is static, so it can be called
    // while the object itself is still under construction.
    ManyRecords() : p("copymany", columns(), 2) {
        T_KVList<int32_t> sorted(16, 16);
        p.motor->getSortedList(sorted);
        p.motor->newRoot(&sorted, p.tree.get());
        // The root's records come in the order of its record set: by class, then by number.
        expected = "RECORD_ID\tA\tB\tclass\t";
        for (int k = 0; k < kRecords; ++k) {
            // k is the line in the text and i the record on it. k = 0, 1, 2 give i = 0, 2, 4, the
            // class yes; from k = 20000 on come i = 1, 3, 5, the class no.
            const int i = k < kRecords / 2 ? 2 * k : 2 * (k - kRecords / 2) + 1;
            expected += "\n" + std::to_string(i + 1) + "\t";
            expected += i % 1000 == 7 ? "?" : std::string(1, char('p' + i % 3));
            expected += "\t";
            // Writes i * 0.5 without floating point: i = 4 gives 2 and i = 5 gives 2.5. A whole
            // value has no decimal part in the copied text.
            expected += i % 777 == 0 ? "?" : std::to_string(i / 2) + (i % 2 ? ".5" : "");
            expected += i % 2 ? "\tno\t" : "\tyes\t";
        }
    }
};

TEST(CopyRecords, BlocksMadeOnThreadsJoinInRecordOrder) {
    ManyRecords m;
    ASSERT_EQ(m.p.initResult, 0);
    std::vector<int> told;
    std::vector<std::string> blocks;
    // The callback hears the percentage done and answers whether to go on. Returning true
    // throughout lets the copy finish.
    ASSERT_TRUE(TreeCmd::CopyRecordsBlocks(m.p.tree.get(), blocks, [&](int percent) {
        told.push_back(percent);
        return true;
    }));
    // Nothing is put between the blocks, so they must carry their own line feeds, including the
    // one where two blocks meet.
    std::string joined;
    for (const std::string& b : blocks)
        joined += b;
    // Not EXPECT_EQ: a diff of two megabytes of text would not help.
    EXPECT_TRUE(joined == m.expected) << joined.substr(0, 200);
    EXPECT_TRUE(TreeCmd::CopyRecordsText(m.p.tree.get()) == m.expected);
    EXPECT_EQ(TreeCmd::CopyRecordsLength(m.p.tree.get()), m.expected.size());
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    // A first report below 100 and a last one of exactly 100 mean at least two reports, so
    // progress is told during the work and not just at its end.
    EXPECT_LT(told.front(), 100);
    EXPECT_EQ(told.back(), 100);
}

TEST(CopyRecords, AStopLeavesNoText) {
    ManyRecords m;
    // Stopping at the first call and at the second covers a refusal before any progress was
    // accepted and one after. With stopAt = 2 the first call returns 1 < 2, true, and the second 2
    // < 2, false.
    for (int stopAt : {1, 2}) {
        int calls = 0;
        // Old content in the list must go as well, or a caller could take it for a partial copy.
        std::vector<std::string> blocks{"left over"};
        EXPECT_FALSE(TreeCmd::CopyRecordsBlocks(m.p.tree.get(), blocks,
                                                [&](int) { return ++calls < stopAt; }));
        // Once the callback has refused it must not be called again.
        EXPECT_EQ(calls, stopAt);
        EXPECT_TRUE(blocks.empty());
    }
}

// The command in a view: a large node shows the progress dialog; Cancel leaves the clipboard
// as it was, and nothing of the long operation stays behind.
TEST(CopyRecords, CancelInTheProgressDialogLeavesTheClipboardAsItWas) {
    // Declared before the view, so that the tree is destroyed after the view that shows it.
    ManyRecords m;
    CGrapherView view(nullptr);
    view.SetTree(m.p.tree.get());
    view.resize(600, 400);
    view.show();
    view.OnInitialUpdate();
    // The cancelled run comes first, so the complete run after it also proves that a cancel leaves
    // the command usable.
    for (bool cancel : {true, false}) {
        QGuiApplication::clipboard()->setText("before");
        bool shown = false;
        QTimer press;
        // RunCommand returns when the copy is over, so the dialog has to be found and clicked from
        // inside it. A timer with interval 0 fires whenever events are processed during the
        // command.
        press.setInterval(0);
        QObject::connect(&press, &QTimer::timeout, [&] {
            CProgressDlg* d = view.ProgressDialog();
            if (!d) return;
            // The dialog is looked at before the click, since it may be going away afterwards.
            shown = d->isVisible() && d->TextLine()->text() == "Copying records...";
            if (cancel) QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
        });
        press.start();
        view.Grapher()->selectOne(view.Grapher()->getRoot());
        view.RunCommand(Cmd::CopyRecords);
        press.stop();
        EXPECT_TRUE(shown);
        EXPECT_EQ(view.ProgressDialog(), nullptr);
        EXPECT_FALSE(CLongOperation::Running());
        EXPECT_TRUE(view.isEnabled());
        const QString copied = QGuiApplication::clipboard()->text();
        if (cancel)
            EXPECT_EQ(copied, "before");
        else
            EXPECT_TRUE(copied.toStdString() == m.expected);
    }
}

} // namespace
