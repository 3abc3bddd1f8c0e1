// The tree window in the program: opened from the document, drawn, selected, edited by its
// commands, printed and closed, with every dialog answered through the tree dialogs' interface.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>

#include "app/CVorelView.h"
#include "engine/KVIndNode.h"
#include "graph/KVGrManager.h"
#include "graph/KVTreeGrapher.h"
#include "graph/KVTreeNode.h"
#include "platform/CPrintJob.h"
#include "platform/CPrompt.h"
#include "platform/CScrollView.h"
#include "platform/CWorkInProgressDlg.h"
#include "platform/CommandIds.h"
#include "tests/app/DocumentFixture.h"
#include "windows/tree/CGrFrame.h"
#include "windows/tree/CGrTextView.h"
#include "windows/tree/CGrapherView.h"
#include "windows/tree/CTreeDialogs.h"

using doctest::DocumentTest;

namespace {

// The dialogs of the later families, answered in code.
struct TestDialogs : CTreeDialogs {
    // The command ids this object claims to handle. A command that needs a dialog is available in
    // a test once its id is listed here.
    std::vector<int> offered;
    int32_t chosen = -1;
    std::vector<double> thresholds;
    bool ok = true;
    std::string name;
    std::vector<int> ran;
    std::string segment;

    bool Offers(int id) const override {
        return std::find(offered.begin(), offered.end(), id) != offered.end();
    }
    // Fills in the object and the thresholds even when ok is false, so a cancelled dialog also
    // checks that the caller ignores what was written.
    bool ExpandWith(QWidget*, KVIndNode*, const T_KVList<int32_t>&, const T_KVList<double>&,
                    int32_t* object, T_KVList<double>* out) override {
        *object = chosen;
        for (double t : thresholds)
            out->push(t);
        return ok;
    }
    // Hands over the name whatever ok says, as TreeName does too; the caller has to go by the
    // returned value.
    bool NodeLabel(QWidget*, std::string* n) override {
        *n = name;
        return ok;
    }
    bool TreeName(QWidget*, KVIndTree*, std::string* n) override {
        *n = name;
        return ok;
    }
    void Segment(const std::string& text) override { segment = text; }
    // Records the commands handed to the dialogs as a whole, so that a test can tell who answered
    // a command.
    void Run(int id, CGrapherView&) override { ran.push_back(id); }
};

// Opens a project, makes its first tree and finds the window the document opened for it. The tests
// then act through clicks and routed commands, and compare the host tree with the drawing.
struct TreeWindowTest : DocumentTest {
    CVorelDoc* doc = nullptr;
    KVIndTree* tree = nullptr;
    CGrFrame* frame = nullptr;
    CGrapherView* view = nullptr;
    TestDialogs dialogs;

    void SetUp() override {
        DocumentTest::SetUp();
        if (HasFatalFailure()) return;
        // Installed before the project is made, so that the tree's window finds the dialogs from
        // its first moment.
        CTreeDialogs::Install(&dialogs);
        doc = newProject();
        ASSERT_NE(doc, nullptr);
        tree = doc->NewTree(1);
        ASSERT_NE(tree, nullptr);
        CProjectWindow* w = doc->Windows().FindWindow(WindowKind::Tree, tree->getName());
        ASSERT_NE(w, nullptr);
        view = dynamic_cast<CGrapherView*>(w);
        ASSERT_NE(view, nullptr);
        frame = qobject_cast<CGrFrame*>(view->Frame());
        ASSERT_NE(frame, nullptr);
        // Routed commands go to the active window, so the tree's frame has to be the active one.
        app->MainFrame()->WorkArea()->setActiveSubWindow(frame);
        // A fixed size gives the pane heights something definite to be compared with and keeps the
        // background click at (600, 5) inside the view.
        frame->setGeometry(0, 0, 640, 420);
        app->MainFrame()->show();
        app->MainFrame()->activateWindow();
        // Keyboard focus and shortcuts work in an active window, and activation arrives later than
        // the call that asks for it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(app->MainFrame()));
        QApplication::processEvents();
    }
    void TearDown() override {
        CTreeDialogs::Uninstall(&dialogs);
        DocumentTest::TearDown();
    }

    KVNode* drawn(KVIndNode* host) { return view->Grapher()->findNode(host); }
    // Clicks the middle of the drawn node. Bounds are in drawing coordinates and the mouse in view
    // coordinates, so the scroll position is taken off: bounds from 100 to 180 with a scroll of 40
    // give 140 - 40 = 100. With add the click holds Ctrl and extends the selection. The ASSERT
    // leaves this helper, not the calling test.
    void select(KVIndNode* host, bool add = false) {
        KVNode* n = drawn(host);
        ASSERT_NE(n, nullptr);
        const KVRect& b = n->getBounds();
        const QPoint s = view->Canvas()->GetScrollPosition();
        view->MousePress(QPoint((b.left + b.right) / 2 - s.x(), (b.top + b.bottom) / 2 - s.y()),
                         Qt::LeftButton, add ? Qt::ControlModifier : Qt::NoModifier);
    }
    bool route(int id) { return app->RouteCommand(id); }
    // Asks for the state along the same route a menu would, without running the command. A command
    // nobody answers counts as disabled.
    bool enabled(int id) {
        CCmdUI ui(id);
        return app->MainFrame()->OnCmdMsg(id, &ui) && ui.Enabled();
    }
    // Every drawn node shows a live host node: as many drawn nodes as shown host nodes.
    static long shownNodes(const _KVNode* n) {
        long count = 1;
        for (int32_t i = 0; i < n->_getChildrenCount(); ++i)
            count += shownNodes(n->_getChild(i));
        return count;
    }
    // Compares the counts of nodes, not their labels or positions. It is called after commands
    // that change the tree, to catch a drawing that was not rebuilt.
    void expectDrawingMatchesTree() { EXPECT_EQ(view->Grapher()->getNumNodes(), shownNodes(tree)); }
    // Answers the number of the object with exactly this name, or -1 when the database has none.
    int32_t objectNamed(const char* name) {
        for (int32_t a = 0; a < doc->GetProject()->GetDataBase()->getAttCount(); ++a) {
            cstr n;
            doc->GetProject()->GetDataBase()->attributeName(a, n, 1);
            if (std::string(n.c()) == name) return a;
        }
        return -1;
    }
};

TEST_F(TreeWindowTest, ARootOpensInItsWindowWithAUsableTextPane) {
    EXPECT_EQ(frame->windowTitle(), doc->GetTitle() + " - Tree 1");
    EXPECT_EQ(view->Grapher()->getNumNodes(), 1);
    // Index 0 of the splitter is the drawing and index 1 the text pane. Both need a usable height
    // as soon as the window opens.
    EXPECT_GE(frame->Splitter()->sizes().value(1), 60);
    EXPECT_GT(frame->Splitter()->sizes().value(0), 100);
    // The text pane keeps its height when the window grows.
    const int pane = frame->Splitter()->sizes().value(1);
    frame->resize(640, 560);
    QApplication::processEvents();
    EXPECT_EQ(frame->Splitter()->sizes().value(1), pane);

    select(tree);
    EXPECT_FALSE(frame->TextPane()->Text().isEmpty());
    // A click on the background clears the selection and the pane.
    view->MousePress(QPoint(600, 5), Qt::LeftButton, Qt::NoModifier);
    // The release ends the press begun above; the selection is checked after the complete click.
    view->MouseRelease(QPoint(600, 5));
    EXPECT_EQ(view->GetSelectionCount(), 0);
    EXPECT_TRUE(frame->TextPane()->Text().isEmpty());
}

// The document frees its trees while the frames it closed are still to be deleted: the tree
// window lets go of its tree when it is told to go, not when it is deleted.
TEST_F(TreeWindowTest, ClosingTheProjectLeavesNoWindowHoldingItsTree) {
    // Turns null when the frame is deleted, so the test can tell a closed frame from a deleted one
    // without touching freed memory.
    QPointer<CGrFrame> closing(frame);
    doc->OnCloseDocument();
    ASSERT_FALSE(closing.isNull());
    // The frame still exists at this point, so its view may be asked. Both pointers must already
    // be null, since the tree may be gone by now.
    EXPECT_EQ(view->ShownTree(), nullptr);
    EXPECT_EQ(view->GetTree(), nullptr);
    // Delivers the pending deletions at once rather than waiting for the event loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
}

TEST_F(TreeWindowTest, ShortcutsAndCommandsReachTheTreeFromTheTextPane) {
    select(tree);
    // The text pane becomes the active view through the focus. The shortcut below must still reach
    // the tree, whose root stays selected.
    frame->TextPane()->Edit()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(frame->GetActiveView(), frame->TextPane());
    // Ctrl+1: Expand Selection One Level, from the text pane.
    QTest::keyClick(frame->TextPane()->Edit(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_GT(tree->_getChildrenCount(), 0);
    expectDrawingMatchesTree();
    // The frame answers before the document: the tree's display options, not the project's.
    dialogs.offered = {Cmd::ModifyDisplayOptions};
    EXPECT_TRUE(route(Cmd::ModifyDisplayOptions));
    // The command was recorded by the tree's dialogs, which shows that the frame handled it before
    // the document could open its own sheet.
    EXPECT_EQ(dialogs.ran, std::vector<int>{Cmd::ModifyDisplayOptions});
    // Cut and Paste stay disabled in the text pane.
    EXPECT_FALSE(enabled(Cmd::EditCut));
    EXPECT_FALSE(enabled(Cmd::EditPaste));
    EXPECT_FALSE(enabled(Cmd::CopyTreePicture));
}

TEST_F(TreeWindowTest, EnableRulesFromTheFrameTheContextMenuAndTheTextPane) {
    // setUp makes the selection, on and off list the commands that must be enabled and disabled
    // for it. The functions run later, inside the loop, when the window is ready.
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::vector<int> on, off;
    };
    const std::vector<Case> cases = {
        {"nothing selected",
         [&] { view->Grapher()->clearSelection(); },
         {Cmd::ExpandTreeOneLevel},
         {Cmd::Fold, Cmd::Group, Cmd::ExpandSelection, Cmd::CopyRecords,
          Cmd::CollapseTreeOneLevel}},
        {"the root, a leaf",
         [&] { select(tree); },
         {Cmd::ExpandSelection, Cmd::ExpandSelectionOneLevel, Cmd::CopyRecords},
         {Cmd::Fold, Cmd::Unfold, Cmd::CollapseSelection, Cmd::Ungroup, Cmd::Group}},
    };
    for (const Case& c : cases)
        for (bool textFocused : {false, true}) {
            // Runs again for both focus positions, because the answers must not depend on which
            // pane has the focus.
            c.setUp();
            if (textFocused)
                frame->TextPane()->Edit()->setFocus();
            else
                view->Canvas()->setFocus();
            QApplication::processEvents();
            QMenu* menu = view->ContextMenu();
            for (int id : c.on) {
                EXPECT_TRUE(enabled(id)) << c.what << " " << id;
            }
            for (int id : c.off) {
                EXPECT_FALSE(enabled(id)) << c.what << " " << id;
                // The menu need not hold all of these commands. For those it does hold, its entry
                // must agree with the frame's answer.
                for (QAction* a : menu->actions())
                    if (a->data().toInt() == id) {
                        EXPECT_FALSE(a->isEnabled()) << c.what << id;
                    }
            }
        }
}

TEST_F(TreeWindowTest, HandChecklistOfTheTreeCommands) {
    // Expand with: size at 6.5, through the dialog's interface.
    select(tree);
    // Stays in force for the rest of the test, the renaming at the end included.
    dialogs.offered = {Cmd::ExpandSelectionWith, Cmd::RenameNode, Cmd::RenameTree};
    dialogs.chosen = objectNamed("size");
    dialogs.thresholds = {6.5};
    ASSERT_TRUE(route(Cmd::ExpandSelectionWith));
    // One threshold cuts the numbers into two ranges, below and above 6.5, so the root gets two
    // branches.
    EXPECT_EQ(tree->_getChildrenCount(), 2);
    expectDrawingMatchesTree();

    // Expand with, Cancel: nothing changes but the drawing is rebuilt.
    select(tree);
    dialogs.ok = false;
    ASSERT_TRUE(route(Cmd::ExpandSelectionWith));
    EXPECT_EQ(tree->_getChildrenCount(), 2);
    // The rebuilt drawing has new nodes, so the selection is gone even though the tree did not
    // change. This is why the next steps select again.
    EXPECT_EQ(view->GetSelectionCount(), 0);
    // Put back at once: the later dialogs answer through the same flag and would count as
    // cancelled.
    dialogs.ok = true;

    // Expand with colour, no thresholds: the engine may group colours in a branch.
    select(tree);
    dialogs.chosen = objectNamed("colour");
    // The 6.5 left from the first step would otherwise be handed over as a threshold for colours.
    dialogs.thresholds.clear();
    ASSERT_TRUE(route(Cmd::ExpandSelectionWith));
    ASSERT_GE(tree->_getChildrenCount(), 2);

    // Fold and unfold the root.
    select(tree);
    ASSERT_TRUE(route(Cmd::Fold));
    EXPECT_TRUE(drawn(tree)->isCollapsed());
    // A folded node cannot be folded again; Unfold takes over for it.
    EXPECT_FALSE(enabled(Cmd::Fold));
    ASSERT_TRUE(route(Cmd::Unfold));
    EXPECT_FALSE(drawn(tree)->isCollapsed());

    // Ungroup every grouped branch: one branch per colour; then group two of them.
    for (int32_t i = 0; i < tree->_getChildrenCount() && tree->_getChildrenCount() < 3; ++i) {
        // The tree changes in each round, so the child is fetched anew and the loop's condition
        // reads the count again. It ends as soon as there are three branches, and at once if the
        // engine grouped nothing.
        select(tree->getChild(i));
        ASSERT_TRUE(enabled(Cmd::Ungroup));
        ASSERT_TRUE(route(Cmd::Ungroup));
        expectDrawingMatchesTree();
    }
    ASSERT_EQ(tree->_getChildrenCount(), 3);
    select(tree->getChild(0));
    // Added with Ctrl, because Group needs more than one selected node. Three branches with two of
    // them joined leave two.
    select(tree->getChild(1), true);
    ASSERT_TRUE(route(Cmd::Group));
    EXPECT_EQ(tree->_getChildrenCount(), 2);
    expectDrawingMatchesTree();

    // Expand a whole branch, then collapse it: the node stays selected.
    KVIndNode* branch = tree->getChild(0);
    select(branch);
    ASSERT_TRUE(route(Cmd::ExpandSelection));
    expectDrawingMatchesTree();
    select(tree);
    ASSERT_TRUE(route(Cmd::CollapseSelection));
    // Collapsing the root removes everything below it, including the branch expanded just before.
    EXPECT_EQ(tree->_getChildrenCount(), 0);
    EXPECT_EQ(view->GetSelectionCount(), 1);
    expectDrawingMatchesTree();

    // The full tree, one level at a time, then back one level.
    ASSERT_TRUE(route(Cmd::ExpandTreeOneLevel));
    // The second level needs the first: the tree was just a root before these two calls.
    ASSERT_TRUE(route(Cmd::ExpandTreeOneLevel));
    expectDrawingMatchesTree();
    EXPECT_TRUE(route(Cmd::CollapseTreeOneLevel));
    expectDrawingMatchesTree();

    // Rename the node (names appear in the labels) and the tree.
    select(tree);
    dialogs.name = "All";
    ASSERT_TRUE(route(Cmd::RenameNode));
    EXPECT_STREQ(tree->GetName().c(), "All");
    int32_t showId = 0;
    tree->getTreePreferences()->get(0, &showId);
    // Preference 0 must be on after the rename. It was not set by the test, so the command itself
    // has to switch it on.
    EXPECT_EQ(showId, 1);
    dialogs.name = "Renamed";
    ASSERT_TRUE(route(Cmd::RenameTree));
    EXPECT_STREQ(tree->getName(), "Renamed");
    // Renaming the tree must reach the window's title as well as the tree.
    EXPECT_EQ(frame->windowTitle(), doc->GetTitle() + " - Renamed");

    // Copy the root's records.
    select(tree);
    ASSERT_TRUE(route(Cmd::CopyRecords));
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("RECORD_ID\tcolour\tsize\tclass\t\n1\tred\t1\tyes\t\n"))
        << copied.toStdString();
    // Line feeds stand between lines: a header and 12 records make 13 lines and 12 line feeds, so
    // a final one would show up as a thirteenth.
    EXPECT_EQ(copied.count('\n'), 12);
    EXPECT_FALSE(copied.endsWith('\n'));
}

TEST_F(TreeWindowTest, StopNowKeepsWhatWasBuiltAndRebuildsTheDrawing) {
    QString shown;
    QTimer press;
    press.setInterval(0);
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (CWorkInProgressDlg* d = view->WorkDialog()) {
            shown = d->Counter()->text();
            QTest::mouseClick(d->StopButton(), Qt::LeftButton);
        }
    });
    // Started before the command, which returns only when the expansion has ended or was stopped.
    // Its dialog is pressed from within that call.
    press.start();
    select(tree);
    ASSERT_TRUE(route(Cmd::ExpandSelection));
    press.stop();
    EXPECT_EQ(view->WorkDialog(), nullptr);
    // The number of nodes built before the stop is not fixed, so the test asks just that the
    // drawing shows as many as the tree holds.
    expectDrawingMatchesTree();
    EXPECT_TRUE(view->isEnabled());
}

TEST_F(TreeWindowTest, PrintsToPdfOnAsManyPagesAsTheTreeNeeds) {
    select(tree);
    ASSERT_TRUE(route(Cmd::ExpandSelection));
    const KVRect b = view->Grapher()->getGraphBounds();
    const double w = b.right, h = b.bottom;
    struct Case {
        // How many pages wide the drawing should be. The paper is made to fit: 1.5 gives paper of
        // w / 1.5 points, and the drawing then needs 2 pages.
        double widthInPages;
        int pages;
    } cases[] = {{0.5, 1}, {1.0, 1}, {1.5, 2}};
    for (const Case& c : cases) {
        const QString file = QString::fromStdString(path("tree.pdf"));
        {
            QPdfWriter pdf(file);
            // At 72 dpi a device pixel is one point, and without margins the whole paper is
            // printable, so the page sizes can be worked out from the drawing's bounds.
            pdf.setResolution(72);
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            // The height leaves room for the drawing, the foot's 22 points and one point to spare,
            // so there is a single page down and the count depends on the width alone.
            pdf.setPageSize(QPageSize(QSizeF(w / c.widthInPages, h + 22 + 1), QPageSize::Point));
            EXPECT_EQ(view->PrintTree(pdf), c.pages) << c.widthInPages;
        }
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Counts the page objects in the file. The line feed in the pattern keeps the page tree's
        // own entry, /Type /Pages, out of the count.
        EXPECT_EQ(f.readAll().count("/Type /Page\n") + 0, c.pages) << c.widthInPages;
        // The job is over: the view paints again.
        EXPECT_FALSE(view->Manager()->isPrinting());
    }
}

TEST_F(TreeWindowTest, ATreeRenamedInTheProjectWindowRetitlesItsWindow) {
    CProjectOutline* outline = doc->ProjectView();
    ASSERT_TRUE(outline);
    auto* project = qobject_cast<CVorelView*>(outline->Window().View());
    ASSERT_TRUE(project);
    const QString before = frame->windowTitle();
    // Renames through the project window's commands, not the tree window's, so the new title shows
    // that the tree window is told of changes made elsewhere.
    EXPECT_EQ(project->Commands().Rename({ProjectItemKind::Tree, tree}, QStringLiteral("old")),
              CProjectCommands::Renamed);
    EXPECT_EQ(frame->windowTitle(), doc->GetTitle() + " - old");
    // A refused name leaves the title as it is.
    EXPECT_EQ(project->Commands().Rename({ProjectItemKind::Tree, tree}, QString()),
              CProjectCommands::Refused);
    EXPECT_EQ(frame->windowTitle(), doc->GetTitle() + " - old");
    EXPECT_NE(before, frame->windowTitle());
}

TEST_F(TreeWindowTest, PrintPreviewBuildsThePagesOfThePrintJob) {
    select(tree);
    ASSERT_TRUE(route(Cmd::ExpandSelection));
    const KVRect b = view->Grapher()->getGraphBounds();
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(72);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Two pages across, one down.
    printer.setPageSize(QPageSize(QSizeF(b.right / 1.5, b.bottom + 22 + 1), QPageSize::Point));
    std::unique_ptr<QPrintPreviewDialog> preview =
        PrintJob::MakePreview(view->PrintClient(), printer, view);
    auto* pages = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pages, nullptr);
    // Makes the preview lay out its pages now, so that the count can be read without showing the
    // dialog.
    pages->updatePreview();
    EXPECT_EQ(pages->pageCount(), 2);
    EXPECT_FALSE(view->Manager()->isPrinting()); // the view paints again under the preview
    preview->resize(700, 500);
    preview->show();
    QApplication::processEvents();
    EXPECT_TRUE(preview->grab().save(QString::fromStdString(path("tree_preview.png"))));
    preview->close();
    // Closing the preview must not lose the pages already built.
    EXPECT_EQ(pages->pageCount(), 2);

    // The commands go through the print job; under test it prints to a PDF.
    const QString pdf = QString::fromStdString(path("tree_job.pdf"));
    // This setting outlives the test, so it has to be taken back. The local object below does that
    // in its destructor, which also runs when an ASSERT returns early.
    PrintJob::SetOutputFile(pdf);
    struct Reset {
        ~Reset() { PrintJob::SetOutputFile(QString()); }
    } reset;
    for (int command : {Cmd::FilePrintPreview, Cmd::FilePrint}) {
        // Removes the file of the round before, so that a command which prints nothing cannot pass
        // on an old one.
        QFile::remove(pdf);
        prompts->requests.clear();
        EXPECT_TRUE(enabled(command)) << command;
        ASSERT_TRUE(route(command)) << command;
        // Both commands must ask exactly once, with a print prompt, rather than print unasked or
        // ask twice.
        ASSERT_EQ(prompts->requests.size(), 1u) << command;
        EXPECT_EQ(prompts->requests[0].kind, Prompt::Kind::Print);
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << command;
        EXPECT_GE(f.readAll().count("/Type /Page\n"), 1) << command;
        EXPECT_FALSE(view->Manager()->isPrinting());
    }
    // A dialog cancelled: nothing printed, the view still paints.
    QFile::remove(pdf);
    // Queues the answer for the next prompt. The command still counts as handled when the user
    // cancels, so route answers true, but no file may appear.
    prompts->replies.push_back(reply(Prompt::IdCancel));
    ASSERT_TRUE(route(Cmd::FilePrintPreview));
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(view->Manager()->isPrinting());
}

TEST_F(TreeWindowTest, ClosingTheTreeWindowClosesItsBrowserAndCaptionRecords) {
    // A minimal browser window for the document to keep a record of. It reports a valid 200 x 200
    // placement and ignores requests to move, activate or destroy it.
    struct Shown : CProjectWindow {
        bool GetPlacement(KVWindowPlacement* p) const override {
            *p = KVWindowPlacement{};
            p->length = KVWindowPlacement::kSize;
            p->right = p->bottom = 200;
            return true;
        }
        void SetPlacement(const KVWindowPlacement&) override {}
        void Activate() override {}
        void DestroyFrame() override {}
    } browser;
    // The record is kept under the name of the tree, which is how closing the tree's window can
    // find it.
    doc->AttachWindowLayout(WindowKind::Browser, &browser, "Tree 1");
    doc->WindowClosed(&browser);
    // Closing the browser by itself leaves its record open. The tree window's closing must then
    // clear that mark, so without this check the last part could pass for the wrong reason.
    ASSERT_TRUE(doc->Windows().FindLayout(WindowKind::Browser, "Tree 1")->open);
    frame->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(doc->Windows().FindLayout(WindowKind::Browser, "Tree 1")->open);
    EXPECT_EQ(doc->Windows().FindWindow(WindowKind::Tree, "Tree 1"), nullptr);
}

TEST_F(TreeWindowTest, GrabbedToPng) {
    select(tree);
    ASSERT_TRUE(route(Cmd::ExpandSelection));
    // Selects the root again after the expansion, so that the picture shows a selected node and a
    // filled text pane.
    select(tree);
    QApplication::processEvents();
    // Saved in the build directory under a fixed name, where the picture can be looked at after
    // the run.
    const QString file =
        QString::fromStdString(std::string(KV_TEST_BINARY_DIR) + "/tree_window.png");
    EXPECT_TRUE(frame->grab().save(file));
}

} // namespace
