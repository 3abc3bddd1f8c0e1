/*
 * Drives the project window as a user would and checks both what it shows and what happens to the
 * project behind it. Each fixture test starts with a new document and its CVorelView, adds trees
 * through the document, then selects items and calls the view's commands, or sends it mouse and
 * key events. Questions to the user go to a prompt log, which records them and gives queued
 * replies, so no test waits for an answer. The last test works on the print dialog alone, without
 * a document.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include "app/CVorelView.h"
#include "app/RegisterProjectWindows.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndTree.h"
#include "platform/CPrintJob.h"
#include "platform/CVorelUpdateHint.h"
#include "platform/CommandIds.h"
#include "project/KVProject.h"
#include "project/KVReport.h"
#include "tests/app/DocumentFixture.h"
#include "tests/support/PdfText.h"
#include "windows/project/CPrintProjectDlg.h"

namespace {

// Holds a new document and its project view. Both pointers belong to the application side and are
// only borrowed here.
struct ProjectWindowTest : doctest::DocumentTest {
    CVorelDoc* doc = nullptr;
    CVorelView* view = nullptr;
    void SetUp() override {
        doctest::DocumentTest::SetUp();
        // Comes before the document is made, because the cast below needs the project view to
        // exist already as a CVorelView.
        RegisterProjectWindows();
        doc = newProject();
        ASSERT_TRUE(doc);
        view = qobject_cast<CVorelView*>(doc->ProjectView()->Window().View());
        ASSERT_TRUE(view);
    }
    // The tree is made in the document, and ItemsChanged then brings the view's items up to date.
    // Tests that look at the children of Models rely on that second step.
    KVIndTree* addTree() {
        KVIndTree* tree = doc->NewTree(1);
        view->ItemsChanged();
        return tree;
    }
    QTreeWidgetItem* models() const { return view->Folder(ProjectItemKind::Models); }
    void select(QTreeWidgetItem* item) { view->Tree()->setCurrentItem(item); }
    // Gives the texts of the direct children in the order shown; deeper levels are left out.
    QStringList names(QTreeWidgetItem* folder) const {
        QStringList n;
        for (int i = 0; i < folder->childCount(); ++i)
            n << folder->child(i)->text(0);
        return n;
    }
};

TEST_F(ProjectWindowTest, ShowsTheProjectWithItsFoldersInOrder) {
    QTreeWidgetItem* root = view->Tree()->topLevelItem(0);
    // The document's title until the first save gives the project's name.
    EXPECT_EQ(root->text(0), QStringLiteral("sales.vrp"));
    ASSERT_EQ(root->childCount(), 5);
    EXPECT_EQ(names(root), (QStringList{"Objects", "Records", "Models", "Pictures", "Results"}));
    EXPECT_TRUE(root->isExpanded());
    KVIndTree* tree = addTree();
    ASSERT_TRUE(tree);
    ASSERT_EQ(models()->childCount(), 1);
    // An item carries the pointer of the very tree it stands for, which is how a command on the
    // item finds its object.
    EXPECT_EQ(CVorelView::ItemOf(models()->child(0)).data, tree);
    EXPECT_EQ(CVorelView::ItemOf(models()->child(0)).kind, ProjectItemKind::Tree);
    view->Frame()->resize(240, 300);
    models()->setExpanded(true);
    // The picture is for looking at; nothing in it is checked.
    view->Frame()->grab().save(QString::fromStdString(path("project.png")));
}

// The expected state is the same for four commands: Rename and Delete in the menu, Duplicate and
// WhatIf through command routing. They are on for a tree and off for the project and its folders.
TEST_F(ProjectWindowTest, TheContextMenuEnablesRenameAndDeleteForNamedItemsOnly) {
    addTree();
    struct Case {
        QTreeWidgetItem* item;
        bool named;
    };
    QTreeWidgetItem* root = view->Tree()->topLevelItem(0);
    for (const Case& c :
         {Case{root, false}, Case{root->child(0), false}, Case{root->child(1), false},
          Case{models(), false}, Case{models()->child(0), true}}) {
        // The menu is built for the item passed in, before that item is selected, so its state
        // must not depend on the selection.
        QMenu* menu = view->ContextMenu(c.item);
        QStringList shown;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            shown << a->text();
            const int id = a->data().toInt();
            // These two are the entries whose state follows the item; the others stay enabled on
            // all five items.
            if (id == ProjectCmd::Rename || id == ProjectCmd::Delete)
                EXPECT_EQ(a->isEnabled(), c.named) << c.item->text(0).toStdString();
            else
                EXPECT_TRUE(a->isEnabled());
        }
        EXPECT_EQ(shown, (QStringList{"&View", "&Rename", "D&elete", "Modify &Building Options...",
                                      "Modify &Display Options..."}));
        // Unlike the menu, OnCmdMsg gets no item and works from the current one, so the item has
        // to be selected first. The CCmdUI object then collects the enabled state.
        select(c.item);
        CCmdUI ui(ProjectCmd::Duplicate);
        view->OnCmdMsg(ProjectCmd::Duplicate, &ui);
        EXPECT_EQ(ui.Enabled(), c.named);
        CCmdUI whatIf(Cmd::WhatIf);
        view->OnCmdMsg(Cmd::WhatIf, &whatIf);
        EXPECT_EQ(whatIf.Enabled(), c.named);
    }
}

// The cases run in order on the same tree, and the last depends on the one before: the tree is
// already called "Café" when "CAFÉ" is tried. That name differs from its own only in letter case,
// so a check for taken names has to leave out the tree being renamed. The first case shows that
// other trees' names are compared without regard to case.
TEST_F(ProjectWindowTest, RenamingRefusesTakenBlankAndForeignNamesAndAcceptsACaseChange) {
    KVIndTree* first = addTree();
    KVIndTree* second = addTree();
    ASSERT_TRUE(first && second);
    const ProjectItem item{ProjectItemKind::Tree, second};
    const QString firstName = QString::fromLatin1(first->getName());
    struct Case {
        QString text;
        CProjectCommands::RenameResult result;
        QString message;
    };
    const Case cases[] = {
        {firstName.toUpper(), CProjectCommands::Refused,
         "This name already exists. Give a new name."},
        {QString(), CProjectCommands::Refused, "A name cannot be empty. Give a new name."},
        {QStringLiteral("   "), CProjectCommands::Refused,
         "A name cannot be empty. Give a new name."},
        {QStringLiteral("tree \u20ac\u4e2d"), CProjectCommands::Refused,
         "The name holds a character that cannot be stored. Give a new name."},
        {QStringLiteral("Caf\u00e9"), CProjectCommands::Renamed, QString()},
        {QStringLiteral("CAF\u00c9"), CProjectCommands::Renamed, QString()}, // letter case only
    };
    for (const Case& c : cases) {
        // Each case looks at its own messages only, so those of the case before are dropped.
        prompts->requests.clear();
        EXPECT_EQ(view->Commands().Rename(item, c.text), c.result) << c.text.toStdString();
        if (c.message.isEmpty())
            EXPECT_TRUE(prompts->requests.empty());
        else
            EXPECT_EQ(prompts->texts(), QStringList{c.message});
    }
    // Names are stored with one byte per character, here 0xC9 for the capital E with acute. That
    // is also why a name with a Chinese character is refused above.
    EXPECT_STREQ(second->getName(), "CAF\xc9");
}

TEST_F(ProjectWindowTest, ARefusedEditKeepsTheOldTextAndStartsANewEdit) {
    KVIndTree* first = addTree();
    KVIndTree* second = addTree();
    QTreeWidgetItem* item = models()->child(1);
    select(item);
    view->Tree()->show();
    // Setting the text from outside reaches the view as a changed item, the same way as the end of
    // an edit. The name is the first tree's, so it is refused.
    item->setText(0, QString::fromLatin1(first->getName())); // as the editor ends
    EXPECT_EQ(item->text(0), QString::fromLatin1(second->getName()));
    EXPECT_EQ(prompts->texts(), QStringList{"This name already exists. Give a new name."});
    // The old text is back at once, but the new edit is looked for only after pending events have
    // run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->Tree()->viewport()->findChild<QLineEdit*>()); // a new edit on the item
}

// Numbering starts at 2, since the first copy has no number: a tree "X" gives "Copy of X" and then
// "Copy (2) of X".
TEST_F(ProjectWindowTest, DuplicatesAreNamedCopyOfThenNumbered) {
    KVIndTree* tree = addTree();
    const std::string name = tree->getName();
    select(models()->child(0));
    view->OnDuplicate();
    // Selecting the original again makes sure that the second copy is also made from it and not
    // from the first copy.
    select(models()->child(0));
    view->OnDuplicate();
    ASSERT_EQ(models()->childCount(), 3);
    EXPECT_EQ(models()->child(1)->text(0), QString::fromStdString("Copy of " + name));
    EXPECT_EQ(models()->child(2)->text(0), QString::fromStdString("Copy (2) of " + name));
    EXPECT_EQ(doc->GetProject()->GetTreeCount(), 3);
}

TEST_F(ProjectWindowTest, DeleteAsksAndCancelKeepsEverything) {
    addTree();
    select(models()->child(0));
    Prompt::Reply cancel;
    cancel.answer = Prompt::IdCancel;
    // One reply is queued and the first OnDelete uses it up. The second finds the queue empty and
    // gets OK.
    prompts->replies.push_back(cancel);
    view->OnDelete();
    EXPECT_EQ(doc->GetProject()->GetTreeCount(), 1);
    EXPECT_EQ(models()->childCount(), 1);
    ASSERT_EQ(prompts->requests.size(), 1u);
    // The question must offer Cancel, or the reply above could not have come from a user.
    EXPECT_EQ(prompts->requests[0].buttons, Prompt::OKCancel);
    // OK deletes the only tree: the folder collapses and nothing in it is selected.
    view->OnDelete();
    EXPECT_EQ(doc->GetProject()->GetTreeCount(), 0);
    EXPECT_EQ(models()->childCount(), 0);
    EXPECT_FALSE(models()->isExpanded());
    EXPECT_EQ(view->Tree()->currentItem(), models());
}

TEST_F(ProjectWindowTest, ATreeRenamedElsewhereIsRenamedInACollapsedFolder) {
    KVIndTree* tree = addTree();
    models()->setExpanded(false);
    // The project is changed directly, so the view learns of the new name only through the update
    // code sent next. The folder is closed, yet the item's text has to be right before anyone
    // opens it.
    doc->GetProject()->RenameTree(tree, "renamed");
    view->OnUpdate(nullptr, UpdateCode::TreeRenamed, nullptr);
    EXPECT_EQ(models()->child(0)->text(0), QStringLiteral("renamed"));
}

TEST_F(ProjectWindowTest, DoubleClickOnModelsDoesNothingAndEnterOnRecordsOpensThem) {
    addTree();
    models()->setExpanded(false);
    // The tree is shown so that the item has a place on screen to be clicked.
    view->Tree()->show();
    const QRect r = view->Tree()->visualItemRect(models());
    QTest::mouseDClick(view->Tree()->viewport(), Qt::LeftButton, {}, r.center());
    // A tree widget normally opens or closes a parent item on a double click, so this needs the
    // view to hold that back.
    EXPECT_FALSE(models()->isExpanded());
    EXPECT_FALSE(doc->Windows().SingleWindow(WindowKind::Records));
    select(view->Folder(ProjectItemKind::Records));
    QTest::keyClick(view->Tree(), Qt::Key_Return);
    EXPECT_TRUE(doc->Windows().SingleWindow(WindowKind::Records));
    select(view->Folder(ProjectItemKind::Objects));
    QTest::keyClick(view->Tree(), Qt::Key_Return);
    EXPECT_TRUE(doc->Windows().SingleWindow(WindowKind::Objects));
}

TEST_F(ProjectWindowTest, ASetupItemJoinsTheProjectButNeverBecomesCurrent) {
    KVProject* project = doc->GetProject();
    // Taken before the setup is made, this number serves twice: the count must grow by one from
    // it, and since the new setup is added at the end, it is also the index under which the setup
    // is found.
    const int32_t before = project->GetSetupCount();
    KVIndPreferences* current = project->GetMotor()->getPreferences();
    KVIndPreferences* setup = project->NewSetupPreferences(nullptr);
    ASSERT_TRUE(setup);
    QTreeWidgetItem* item = view->AddSetupItem(setup, QStringLiteral("Second"));
    ASSERT_TRUE(item);
    EXPECT_EQ(view->Tree()->indexOfTopLevelItem(item), 1); // beside the project, not in it
    EXPECT_EQ(view->Tree()->currentItem(), item);
    const auto* editor = view->Tree()->findChild<QLineEdit*>();
    // Either outcome is accepted: no editor was made, or one exists but stays hidden.
    EXPECT_TRUE(!editor || !editor->isVisible()); // its label edit was refused
    EXPECT_EQ(project->GetSetupCount(), before + 1);
    EXPECT_EQ(project->GetSetup(before), setup);
    EXPECT_STREQ(project->GetSetupName(before), "Second");
    // No setup item has been current: Set As Current Setup changes nothing.
    EXPECT_FALSE(view->OnSetAsCurrentSetup());
    EXPECT_FALSE(item->font(0).bold());
    EXPECT_EQ(project->GetMotor()->getPreferences(), current);
    // Nor is it renamed, duplicated or deleted as a tree would be.
    EXPECT_FALSE(CProjectCommands::CanRename(CVorelView::ItemOf(item)));
    // The setup item is still the current one here, so this tries the delete command on it and
    // expects the count to stay the same.
    view->OnDelete();
    EXPECT_EQ(project->GetSetupCount(), before + 1);
}

TEST_F(ProjectWindowTest, FramesKeepTheirTitlesAndTheProjectFrameClosesTheProject) {
    doc->OnViewObjects();
    doc->OnViewRecords();
    // The view sits somewhere inside its frame, so the loop climbs the parents until it meets the
    // MDI window. It ends on null if there is none, which the check after it reports.
    QWidget* objects = doc->Windows().SingleWindow(WindowKind::Objects)->View()->parentWidget();
    while (objects && !qobject_cast<QMdiSubWindow*>(objects))
        objects = objects->parentWidget();
    ASSERT_TRUE(objects);
    doc->SetTitle(QStringLiteral("sales.vrp"));
    // A secondary window adds its own name after the document's title; the project frame shows the
    // title alone.
    EXPECT_EQ(objects->windowTitle(), QStringLiteral("sales.vrp - Objects"));
    EXPECT_EQ(view->Frame()->windowTitle(), QStringLiteral("sales.vrp"));
    // Closing the objects window leaves the project; closing the project frame closes it.
    objects->close();
    // Closed windows are destroyed by deferred deletion, which waits for an event loop the test
    // does not run. Sending those events by hand completes the close before the documents are
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(documents(), 1u);
    // The records window is still open at this point, so closing the project frame has to take it
    // along for the count to reach 0.
    view->Frame()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(documents(), 0u);
}

TEST_F(ProjectWindowTest, PrintCopiesTheChoicesAndCancelKeepsThem) {
    const std::string pdf = path("project.pdf");
    PrintJob::SetOutputFile(QString::fromStdString(pdf));
    bool sawPreview = false;
    // Stands in for the print dialog: true means OK and false means Cancel. It gets options to
    // change and the flag that tells a preview from a print.
    CVorelView::PrintDialogHook() = [&](KVPrintOptions* o, bool preview) {
        sawPreview = preview;
        EXPECT_EQ(o->buildingOptions, 0);
        o->trees = 0;
        o->buildingOptions = 1;
        return true;
    };
    view->Print(false);
    // The view has kept the choices of the accepted dialog, and the PDF below was printed from the
    // same ones: without models, with building options.
    ASSERT_TRUE(view->PrintOptions());
    EXPECT_EQ(view->PrintOptions()->trees, 0);
    EXPECT_FALSE(sawPreview);
    const std::string text = pdfText(pdf, "");
    EXPECT_EQ(text.find("Model(s)"), std::string::npos);
    EXPECT_NE(text.find("Building option(s)"), std::string::npos);
    CVorelView::PrintDialogHook() = [&](KVPrintOptions* o, bool preview) {
        sawPreview = preview;
        // This change is made before cancelling. The view must still hold 0 afterwards, so the
        // dialog works on a copy that is taken over only on OK.
        o->trees = 1;
        return false;
    };
    view->Print(true);
    EXPECT_TRUE(sawPreview);
    EXPECT_EQ(view->PrintOptions()->trees, 0);
    // The hook refers to local variables of this test, so it is emptied before they go out of
    // scope.
    CVorelView::PrintDialogHook() = {};
    PrintJob::SetOutputFile(QString());
}

} // namespace

namespace {

// Starts from options that differ from what the dialog will show, so that the values read at the
// end can have come only from its controls. Building options go in as 0 and come out as 1, while
// setups and the records choice go in as 2 and 1 and come out as 0.
TEST(PrintProjectDialog, ForcesBuildingOptionsAndCopiesTheChoicesOnOK) {
    PromptLog prompts;
    KVPrintOptions options;
    options.buildingOptions = 0;
    options.setups = 2;
    options.recordsChoice = 1;
    options.trees = 0;
    {
        // The second argument picks the wording: 1 for a preview, 0 for a print as in the dialog
        // at the end. The block destroys this dialog before the options are read, so they must
        // hold the results by themselves.
        CPrintProjectDlg dialog(&options, 1, 0);
        dialog.OnInitDialog();
        // Moves the values into the controls; with true it would go the other way.
        dialog.UpdateData(false);
        auto* prompt = qobject_cast<QLabel*>(FindControl(&dialog, CPrintProjectDlg::Prompt));
        ASSERT_TRUE(prompt);
        EXPECT_EQ(prompt->text(),
                  QStringLiteral("Select the information you want to print preview."));
        auto* building =
            qobject_cast<QCheckBox*>(FindControl(&dialog, CPrintProjectDlg::BuildingOptions));
        EXPECT_TRUE(building->isChecked());
        EXPECT_TRUE(FindControl(&dialog, CPrintProjectDlg::Current)->isHidden());
        EXPECT_FALSE(FindControl(&dialog, CPrintProjectDlg::Selected)->isEnabled());
        EXPECT_FALSE(FindControl(&dialog, CPrintProjectDlg::Records)->isEnabled());
        qobject_cast<QCheckBox*>(FindControl(&dialog, CPrintProjectDlg::Trees))->setChecked(true);
        qobject_cast<QCheckBox*>(FindControl(&dialog, CPrintProjectDlg::Objects))
            ->setChecked(false);
        Prompt::Reply chosen;
        chosen.font = QFont(QStringLiteral("Courier New"), 9);
        // The font reply has to be queued before OnFonts, which asks and gets its answer within
        // the call.
        prompts.replies.push_back(chosen);
        dialog.OnFonts();
        ASSERT_EQ(prompts.requests.size(), 1u);
        EXPECT_EQ(prompts.requests[0].kind, Prompt::Kind::Font);
        // The font dialog opens on the current font, which is the default here because the options
        // were never given another.
        EXPECT_EQ(prompts.requests[0].font.family(), QStringLiteral("Arial"));
        dialog.OnOK();
    }
    EXPECT_EQ(options.trees, 1);
    EXPECT_EQ(options.objects, 0);
    EXPECT_EQ(options.buildingOptions, 1);
    EXPECT_EQ(options.setups, 0);
    EXPECT_EQ(options.recordsChoice, 0);
    // The chosen font reaches the options together with the other choices, as a face name and a
    // size in points.
    EXPECT_EQ(options.fontFace, "Courier New");
    EXPECT_EQ(options.fontSize, 9);
    CPrintProjectDlg print(&options, 0, 0);
    print.OnInitDialog();
    EXPECT_EQ(qobject_cast<QLabel*>(FindControl(&print, CPrintProjectDlg::Prompt))->text(),
              QStringLiteral("Select the information you want to print."));
}

} // namespace
