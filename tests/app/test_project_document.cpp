#include "tests/app/DocumentFixture.h"

#include <QDir>
#include <QTest>
#include <QTreeWidget>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "app/CSafeFileWriter.h"
#include "app/CVorelView.h"
#include "app/VorelFlags.h"
#include "app/platform/CommandIds.h"
#include "data/KVDataBase.h"
#include "data/KVIndPreferences.h"
#include "project/KVWindowLayouts.h"

using namespace doctest;

namespace {
KVWindowPlacement framePlacement(CProjectWindow* w) {
    KVWindowPlacement p;
    EXPECT_TRUE(w->GetPlacement(&p));
    return p;
}

CVorelView* projectView(CVorelDoc* doc) {
    return doc && doc->ProjectView()
               ? qobject_cast<CVorelView*>(doc->ProjectView()->Window().View())
               : nullptr;
}

std::string setupBytes(KVProject& project, int i) {
    std::ostringstream s;
    KVBinStream out(static_cast<std::ostream*>(&s));
    project.GetSetup(i)->write(&out);
    return s.str();
}
} // namespace

TEST_F(DocumentTest, AProjectMadeSavedClosedAndReopenedKeepsTreesSetupsAndWindows) {
    registerTreeWindows(*app);
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    const std::string vrp = path("sales.vrp");
    EXPECT_EQ(doc->GetPathName(), QString::fromStdString(vrp));
    // The project file exists at once, empty until the first save.
    EXPECT_TRUE(std::filesystem::exists(vrp));
    EXPECT_EQ(std::filesystem::file_size(vrp), 0u);

    KVIndTree* tree = doc->NewTree(0);
    ASSERT_NE(tree, nullptr);
    EXPECT_STREQ(tree->getName(), "Tree 1");
    ASSERT_EQ(doc->GetProject()->GetTreeCount(), 1);
    EXPECT_GT(tree->_getChildrenCount(), 0);
    CProjectWindow* window = doc->Windows().FindWindow(WindowKind::Tree, "Tree 1");
    ASSERT_NE(window, nullptr);
    auto* view = static_cast<TestTreeView*>(window);
    view->Frame()->setGeometry(330, 40, 360, 250);
    view->pane = 66;
    CVorelView* project = projectView(doc);
    ASSERT_NE(project, nullptr);
    project->Frame()->setGeometry(10, 10, 280, 300);
    project->SetExpanded(KVWindowLayouts::kPictures, false);
    const std::string treeBefore = treeBytes(tree);
    const std::string setupBefore = setupBytes(*doc->GetProject(), 0);
    const KVWindowPlacement placed = framePlacement(window);

    EXPECT_TRUE(app->RouteCommand(Cmd::FileSave));
    EXPECT_GT(std::filesystem::file_size(vrp), 0u);
    // The empty file of the new project became the backup.
    EXPECT_EQ(std::filesystem::file_size(path("backup of sales.vrp")), 0u);
    EXPECT_TRUE(app->RouteCommand(Cmd::FileClose));
    QTest::qWait(1);
    EXPECT_EQ(documents(), 0u);
    EXPECT_TRUE(app->MainFrame()->WorkArea()->subWindowList().isEmpty());

    CVorelDoc* again = open(vrp);
    ASSERT_NE(again, nullptr);
    KVProject* p = again->GetProject();
    ASSERT_EQ(p->GetTreeCount(), 1);
    EXPECT_STREQ(p->GetTree(0)->getName(), "Tree 1");
    EXPECT_EQ(treeBytes(p->GetTree(0)), treeBefore);
    ASSERT_EQ(p->GetSetupCount(), 1);
    EXPECT_STREQ(p->GetSetupName(0), "Standard");
    EXPECT_EQ(setupBytes(*p, 0), setupBefore);
    // The tree window reopened where it was, with its text pane.
    CProjectWindow* reopened = again->Windows().FindWindow(WindowKind::Tree, "Tree 1");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(framePlacement(reopened), placed);
    EXPECT_EQ(static_cast<TestTreeView*>(reopened)->pane, 66);
    CVorelView* outline = projectView(again);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->Frame()->geometry(), QRect(10, 10, 280, 300));
    EXPECT_FALSE(outline->IsExpanded(KVWindowLayouts::kPictures));
    EXPECT_TRUE(outline->IsExpanded(KVWindowLayouts::kModels));
    EXPECT_EQ(outline->Tree()->topLevelItem(0)->text(0), QStringLiteral("sales"));

    app->MainFrame()->show();
    QTest::qWait(20);
    app->MainFrame()->grab().save(QString::fromStdString(path("reopened.png")));
    EXPECT_TRUE(prompts->requests.empty()) << prompts->texts().join("|").toStdString();
}
