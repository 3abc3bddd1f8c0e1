/*
 * Checks which tree a command works on, as TreeToWorkOn answers it. The fixture makes a project
 * and keeps its project window's view; the test then changes the active subwindow and the selected
 * item and asks again after each change. An active tree window decides by itself, while with the
 * project window active the selected item does.
 */
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include "app/CVorelView.h"
#include "app/RegisterProjectWindows.h"
#include "engine/KVIndTree.h"
#include "tests/app/DocumentFixture.h"

namespace {

struct WorkTreeTest : doctest::DocumentTest {
    CVorelDoc* doc = nullptr;
    CVorelView* view = nullptr;
    void SetUp() override {
        doctest::DocumentTest::SetUp();
        RegisterProjectWindows();
        doctest::registerTreeWindows(*app);
        doc = newProject();
        ASSERT_TRUE(doc);
        view = qobject_cast<CVorelView*>(doc->ProjectView()->Window().View());
        ASSERT_TRUE(view);
    }
    void activate(QWidget* frame) {
        app->MainFrame()->WorkArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(frame));
    }
    QTreeWidgetItem* folder(ProjectItemKind kind) const { return view->Folder(kind); }
};

TEST_F(WorkTreeTest, TheActiveTreeWindowOrTheTreeSelectedUnderModels) {
    KVIndTree* first = doc->NewTree(1);
    KVIndTree* second = doc->NewTree(1);
    ASSERT_TRUE(first && second);
    // The list is brought up to date by hand, before the report is added and again after it, since
    // its items are used below.
    view->ItemsChanged();
    doc->GetProject()->AddResult(new KVReport(doc->GetProject()->GetError(), 0, "Rules 1"));
    view->ItemsChanged();
    QTreeWidgetItem* models = folder(ProjectItemKind::Models);
    ASSERT_EQ(models->childCount(), 2);

    // NewTree opened both tree windows; the last one is active.
    EXPECT_EQ(doc->TreeToWorkOn(), second);
    auto* firstWindow = dynamic_cast<CProjectWindowView*>(
        doc->Windows().FindWindow(WindowKind::Tree, first->getName()));
    ASSERT_TRUE(firstWindow);
    activate(firstWindow->Frame());
    EXPECT_EQ(doc->TreeToWorkOn(), first);

    activate(view->Frame());
    struct Case {
        QTreeWidgetItem* item;
        KVIndTree* tree;
    };
    QTreeWidgetItem* root = view->Tree()->topLevelItem(0);
    // Only items directly under Models give a tree. No selection, the root, a folder or a result
    // gives null.
    for (const Case& c : {Case{nullptr, nullptr}, Case{root, nullptr}, Case{models, nullptr},
                          Case{folder(ProjectItemKind::Objects), nullptr},
                          Case{folder(ProjectItemKind::Results)->child(0), nullptr},
                          Case{models->child(0), first}, Case{models->child(1), second}}) {
        view->Tree()->setCurrentItem(c.item);
        EXPECT_EQ(doc->TreeToWorkOn(), c.tree) << (c.item ? c.item->text(0).toStdString() : "");
    }

    // The second tree is still selected here, yet the answer is null: the selection counts only
    // while the project window is active.
    app->MainFrame()->WorkArea()->setActiveSubWindow(nullptr);
    EXPECT_EQ(doc->TreeToWorkOn(), nullptr);
}

} // namespace
