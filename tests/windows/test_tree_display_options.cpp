// The tree window's Modify Display Options: the document's sheet on the window's own tree.
#include <QCheckBox>

#include "dialogs/options/CPreferencesCharts.h"
#include "dialogs/options/ChartsIds.h"
#include "dialogs/options/TreeOptionsPart.h"
#include "engine/KVIndTree.h"
#include "platform/CDialog.h"
#include "platform/CPropertySheet.h"
#include "platform/CommandIds.h"
#include "tests/app/DocumentFixture.h"
#include "windows/tree/CGrapherView.h"

namespace {
// Starts from -1, which is neither of the two values the tests expect, so a get that wrote nothing
// would not pass for a switched-off option.
int32_t nodeCharts(const KVTreePreferences* r) {
    int32_t v = -1;
    r->get(KVTreePreferences::kShowNodeChart, &v);
    return v;
}

// Opens a project with one tree and replaces the running of the property sheet by code that clicks
// the node charts box and presses a button. A test picks the button with ok and reads in sheets
// how often a sheet came up.
struct TreeDisplayOptions : doctest::DocumentTest {
    TreeOptionsPart part;
    CVorelDoc* doc = nullptr;
    KVIndTree* tree = nullptr;
    CGrapherView* view = nullptr;
    bool ok = true;
    int sheets = 0;

    void SetUp() override {
        DocumentTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before the project is used.
        if (HasFatalFailure()) return;
        CTreeDialogs::Install(&part);
        doc = newProject();
        ASSERT_NE(doc, nullptr);
        tree = doc->NewTree(1);
        ASSERT_NE(tree, nullptr);
        view = dynamic_cast<CGrapherView*>(
            doc->Windows().FindWindow(WindowKind::Tree, tree->getName()));
        ASSERT_NE(view, nullptr);
        app->MainFrame()->WorkArea()->setActiveSubWindow(
            qobject_cast<QMdiSubWindow*>(view->Frame()));
        // The runner is shared by all documents and this lambda captures the fixture, so TearDown
        // must clear it before the fixture goes.
        CVorelDoc::SheetRunner() = [this](CPropertySheet& sheet) {
            ++sheets;
            for (int i = 0; i < sheet.GetPageCount(); ++i)
                if (auto* charts = qobject_cast<CPreferencesCharts*>(sheet.GetPage(i))) {
                    EXPECT_TRUE(sheet.SetActivePage(i));
                    qobject_cast<QCheckBox*>(FindControl(charts, ChartsIds::NodeCharts))->click();
                }
            EXPECT_TRUE(
                sheet.PressButton(ok ? CPropertySheet::ButtonOK : CPropertySheet::ButtonCancel));
            return ok ? 1 : 2;
        };
    }
    void TearDown() override {
        CVorelDoc::SheetRunner() = nullptr;
        CTreeDialogs::Uninstall(&part);
        DocumentTest::TearDown();
    }
};
} // namespace

TEST_F(TreeDisplayOptions, TheCommandEditsTheWindowsTree) {
    CCmdUI ui(Cmd::ModifyDisplayOptions);
    ASSERT_TRUE(app->MainFrame()->OnCmdMsg(Cmd::ModifyDisplayOptions, &ui));
    EXPECT_TRUE(ui.Enabled());
    prompts->requests.clear();
    // Cancel comes first: the box was clicked, yet the tree must still hold 0. The same click
    // followed by OK then makes it 1.
    ok = false;
    EXPECT_TRUE(app->RouteCommand(Cmd::ModifyDisplayOptions));
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(nodeCharts(tree->getTreePreferences()), 0);
    ok = true;
    EXPECT_TRUE(app->RouteCommand(Cmd::ModifyDisplayOptions));
    EXPECT_EQ(sheets, 2);
    EXPECT_EQ(nodeCharts(tree->getTreePreferences()), 1);
    // The change belongs to this tree alone, so the project's defaults must still hold 0.
    EXPECT_EQ(nodeCharts(doc->GetProject()->GetDisplayDefaults()), 0);
    EXPECT_TRUE(prompts->requests.empty());
}
