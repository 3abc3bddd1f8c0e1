/*
 * Tests the two option commands of the project window's context menu. A replaced SheetRunner works
 * each property sheet in place of a user, noting its title, clicking the node charts box where the
 * sheet has one, and pressing OK. The tests then look at which preferences changed: those of the
 * selected tree, or the project's defaults when something other than a tree is selected.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMenu>
#include <QTreeWidget>

#include "app/CVorelView.h"
#include "app/RegisterProjectWindows.h"
#include "dialogs/options/CPreferencesCharts.h"
#include "dialogs/options/ChartsIds.h"
#include "engine/KVIndTree.h"
#include "platform/CDialog.h"
#include "platform/CPropertySheet.h"
#include "platform/CommandIds.h"
#include "tests/app/DocumentFixture.h"

namespace {
int32_t nodeCharts(const KVTreePreferences* r) {
    // Starting from -1, which is neither off nor on, keeps a value that was not read from passing
    // for either.
    int32_t v = -1;
    r->get(KVTreePreferences::kShowNodeChart, &v);
    return v;
}

// The project window with two trees; every sheet turns node charts on and ends with OK.
struct ProjectWindowOptions : doctest::DocumentTest {
    CVorelDoc* doc = nullptr;
    CVorelView* view = nullptr;
    QStringList captions;
    void SetUp() override {
        doctest::DocumentTest::SetUp();
        RegisterProjectWindows();
        doc = newProject();
        ASSERT_TRUE(doc);
        view = qobject_cast<CVorelView*>(doc->ProjectView()->Window().View());
        ASSERT_TRUE(view);
        // The runner belongs to the class and not to one document, and it captures the fixture, so
        // TearDown has to remove it before the fixture is gone.
        CVorelDoc::SheetRunner() = [this](CPropertySheet& sheet) {
            captions << sheet.windowTitle();
            for (int i = 0; i < sheet.GetPageCount(); ++i)
                if (auto* charts = qobject_cast<CPreferencesCharts*>(sheet.GetPage(i))) {
                    EXPECT_TRUE(sheet.SetActivePage(i));
                    // A click toggles the box, so it turns charts on only where they were off.
                    // Each set of preferences is therefore edited once in a test: the tree goes
                    // from 0 to 1, then the defaults do.
                    qobject_cast<QCheckBox*>(FindControl(charts, ChartsIds::NodeCharts))->click();
                }
            EXPECT_TRUE(sheet.PressButton(CPropertySheet::ButtonOK));
            return 1;
        };
    }
    void TearDown() override {
        CVorelDoc::SheetRunner() = nullptr;
        doctest::DocumentTest::TearDown();
    }
    // Runs the context menu's entry on the item.
    void runMenu(QTreeWidgetItem* item, const QString& text) {
        // The item is made current as well as passed to the menu, as a right click would do. A
        // failed check in here ends this helper only, and the calling test goes on.
        view->Tree()->setCurrentItem(item);
        for (QAction* a : view->ContextMenu(item)->actions())
            if (a->text() == text) {
                ASSERT_TRUE(a->isEnabled());
                a->trigger();
                return;
            }
        FAIL() << text.toStdString();
    }
};
} // namespace

TEST_F(ProjectWindowOptions, DisplayOptionsOfTheSelectedTreeOrOfTheDefaults) {
    KVIndTree* first = doc->NewTree(1);
    KVIndTree* second = doc->NewTree(1);
    ASSERT_TRUE(first && second);
    view->ItemsChanged();
    QTreeWidgetItem* models = view->Folder(ProjectItemKind::Models);
    ASSERT_EQ(models->childCount(), 2);
    KVTreePreferences* defaults = doc->GetProject()->GetDisplayDefaults();
    prompts->requests.clear();

    // A tree selected: its own options, no question.
    QTreeWidgetItem* item = models->child(0);
    // The tree is taken from the item, so the test does not depend on which of the two trees is
    // listed first.
    KVIndTree* selected = static_cast<KVIndTree*>(CVorelView::ItemOf(item).data);
    runMenu(item, "Modify &Display Options...");
    EXPECT_EQ(nodeCharts(selected->getTreePreferences()), 1);
    EXPECT_EQ(nodeCharts((selected == first ? second : first)->getTreePreferences()), 0);
    EXPECT_EQ(nodeCharts(defaults), 0);
    EXPECT_TRUE(prompts->requests.empty());

    // Anything else: the project's defaults, then the question for the existing trees.
    Prompt::Reply no;
    no.answer = Prompt::IdNo;
    // Queued ahead because the question comes up while the menu entry is still running. The answer
    // No concerns the existing trees; the defaults are changed all the same.
    prompts->replies.push_back(no);
    runMenu(models, "Modify &Display Options...");
    EXPECT_EQ(nodeCharts(defaults), 1);
    ASSERT_EQ(prompts->requests.size(), 1u);
    EXPECT_EQ(prompts->requests[0].buttons, Prompt::YesNoCancel);
    EXPECT_EQ(captions, QStringList({"Display Tree Options", "Display Tree Options"}));
}

TEST_F(ProjectWindowOptions, BuildingOptionsGoToTheDocument) {
    // The sheet's title is enough to show that the command reached the document, and not the
    // display options.
    runMenu(view->Tree()->topLevelItem(0), "Modify &Building Options...");
    EXPECT_EQ(captions, QStringList({"Build Tree Options"}));
}
