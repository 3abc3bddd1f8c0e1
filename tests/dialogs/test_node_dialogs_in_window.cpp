// The node dialogs installed in a real tree window: its commands run them, and what they hand
// back changes the tree, its name and the saved segment.
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>

#include "dialogs/tree/CExpandWithDlg.h"
#include "dialogs/tree/CNumericThresholdsDlg.h"
#include "dialogs/tree/CSegmentDlg.h"
#include "dialogs/tree/CTreeNameDlg.h"
#include "dialogs/tree/TreeDialogIds.h"
#include "dialogs/tree/TreeDialogs.h"
#include "graph/KVTreeGrapher.h"
#include "graph/KVTreeNode.h"
#include "platform/CScrollView.h"
#include "platform/CommandIds.h"
#include "tests/app/DocumentFixture.h"
#include "windows/tree/CGrFrame.h"
#include "windows/tree/CGrapherView.h"

namespace {

using doctest::DocumentTest;

// The tests send commands through the application and answer the dialogs these open. A runner set
// by answer() takes the place of the modal loop, and select() clicks the node a command is to work
// on.
struct NodeDialogsWindowTest : DocumentTest {
    CVorelDoc* doc = nullptr;
    KVIndTree* tree = nullptr;
    CGrapherView* view = nullptr;
    // Titles in the order the dialogs were opened, nested ones included. Tests clear it between
    // commands.
    std::vector<QString> shown;

    void SetUp() override {
        DocumentTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before its objects are used.
        if (HasFatalFailure()) return;
        TreeDialogs::Install();
        doc = newProject();
        ASSERT_NE(doc, nullptr);
        tree = doc->NewTree(1);
        ASSERT_NE(tree, nullptr);
        CProjectWindow* w = doc->Windows().FindWindow(WindowKind::Tree, tree->getName());
        view = w ? dynamic_cast<CGrapherView*>(w) : nullptr;
        ASSERT_NE(view, nullptr);
        // A fixed size, followed by showing the window and processing events, gives the later
        // clicks a laid-out canvas.
        view->Frame()->setGeometry(0, 0, 640, 420);
        app->MainFrame()->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        // The runner captures this fixture, so it must not outlast it.
        CTreeDialogBase::ModalRunner() = nullptr;
        CTreeDialogs::Uninstall(TreeDialogs::Part());
        // The tree window goes before its project, as a user closes it.
        if (view) delete view->Frame();
        DocumentTest::TearDown();
    }
    // The function stands in for the user and returns the dialog's result, with 2 for giving up.
    // It stays in force for later dialogs, including one opened from inside another.
    void answer(std::function<int(CTreeDialogBase&)> how) {
        CTreeDialogBase::ModalRunner() = [this, how](CTreeDialogBase& d) {
            // Recorded before the answer runs, so an outer dialog is listed ahead of one it opens.
            shown.push_back(d.windowTitle());
            return how(d);
        };
    }
    // Selection goes through a real mouse press. The node's bounds are in canvas coordinates, so
    // the scroll position is subtracted: a centre at x 140 with a scroll of 30 is clicked at 110.
    void select(KVIndNode* host) {
        KVNode* n = view->Grapher()->findNode(host);
        ASSERT_NE(n, nullptr);
        const KVRect& b = n->getBounds();
        const QPoint s = view->Canvas()->GetScrollPosition();
        view->MousePress(QPoint((b.left + b.right) / 2 - s.x(), (b.top + b.bottom) / 2 - s.y()),
                         Qt::LeftButton, Qt::NoModifier);
    }
    bool enabled(int id) { return view->CommandEnabled(id); }
};

TEST_F(NodeDialogsWindowTest, ExpandWithThresholdsRenameAndSegment) {
    select(tree);
    ASSERT_TRUE(enabled(Cmd::ExpandSelectionWith));
    // One function answers both dialogs and tells them apart by type, because the thresholds
    // dialog opens while the first is still running.
    answer([](CTreeDialogBase& d) {
        if (auto* e = dynamic_cast<CExpandWithDlg*>(&d)) {
            // "size" is the second object of the project's data.
            if (!e->SelectObject(1)) return 2;
            // Runs the thresholds dialog through this same runner and returns only when that one
            // is finished.
            e->OnThresholds();
            return e->result();
        }
        auto* n = dynamic_cast<CNumericThresholdsDlg*>(&d);
        if (!n) return 2;
        n->Edit()->setText("6.5");
        n->OnAdd();
        n->OnOK();
        return n->result();
    });
    ASSERT_TRUE(app->RouteCommand(Cmd::ExpandSelectionWith));
    EXPECT_EQ(shown, (std::vector<QString>{"Expand Selection With", "Set Thresholds for size"}));
    // A single threshold at 6.5 splits the values in two, hence two children.
    ASSERT_EQ(tree->_getChildrenCount(), 2);

    shown.clear();
    answer([](CTreeDialogBase& d) {
        if (auto* edit = qobject_cast<QLineEdit*>(FindControl(&d, TreeDialogIds::TreeNameEdit)))
            edit->setText("Renamed");
        d.OnOK();
        return d.result();
    });
    ASSERT_TRUE(app->RouteCommand(Cmd::RenameTree));
    EXPECT_EQ(shown, std::vector<QString>{"Tree Name"});
    EXPECT_STREQ(tree->getName(), "Renamed");

    select(tree->getChild(1));
    std::string segment;
    answer([&segment](CTreeDialogBase& d) {
        if (auto* s = dynamic_cast<CSegmentDlg*>(&d)) segment = s->m_text;
        d.OnOK();
        return d.result();
    });
    const std::string saved = path("segment.txt");
    Prompt::Reply file;
    file.path = QString::fromStdString(saved);
    // The Segment command asks for a file name, so the reply has to be waiting before the command
    // is routed.
    prompts->replies.push_back(file);
    ASSERT_TRUE(app->RouteCommand(Cmd::Segment));
    cstr test;
    tree->getChild(1)->getTestString(&test);
    EXPECT_FALSE(segment.empty());
    // The text in the dialog, the node's own test and the saved file must all agree. The check for
    // a non-empty text keeps three empty strings from passing.
    EXPECT_EQ(segment, test.c());
    EXPECT_EQ(doctest::readFile(saved), segment);
}

} // namespace
