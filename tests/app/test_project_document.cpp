/*
 * Takes whole projects through the running application: they are created, saved, closed and
 * reopened in a temporary folder, and then both the files on disk and the open windows are
 * checked. The fixture supplies the application, the helpers that make and load projects, and a
 * prompt recorder whose queued replies answer the program's questions in order. Replies and hooks
 * must therefore be set before the call that uses them. Many tests read a project back with
 * load(), separately from the open document, so that memory and disk can be compared. Closing a
 * document finishes in the event loop, which is why short waits often stand before documents are
 * counted.
 */
#include "tests/app/DocumentFixture.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/CVorelView.h"
#include "data/KVDataBase.h"
#include "data/KVIndPreferences.h"
#include "platform/CSafeFileWriter.h"
#include "platform/CVorelUpdateHint.h"
#include "platform/CommandIds.h"
#include "platform/VorelFlags.h"
#include "project/KVWindowLayouts.h"

using namespace doctest;

namespace {
// Returns the window's placement by value so it can be compared after the window is gone. A failed
// query is reported as a test failure.
KVWindowPlacement framePlacement(CProjectWindow* w) {
    KVWindowPlacement p;
    EXPECT_TRUE(w->GetPlacement(&p));
    return p;
}

// Gives null for a null document, for one without a project window, and for a window whose view is
// of another type, so callers check just the result.
CVorelView* projectView(CVorelDoc* doc) {
    return doc && doc->ProjectView()
               ? qobject_cast<CVorelView*>(doc->ProjectView()->Window().View())
               : nullptr;
}

// Writes the setup to memory in its file form. Comparing these bytes covers the written fields at
// once, without naming them here.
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
    // The project file exists at once: a whole project with its first setup and no tree.
    {
        std::unique_ptr<KVProject> made = load(vrp);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetTreeCount(), 0);
        ASSERT_EQ(made->GetSetupCount(), 1);
        EXPECT_STREQ(made->GetSetupName(0), "Standard");
    }
    // The file as creation wrote it. It is needed later, to show that the first save moved exactly
    // these bytes into the backup.
    const std::string created = readFile(vrp);

    KVIndTree* tree = doc->NewTree(0);
    ASSERT_NE(tree, nullptr);
    EXPECT_STREQ(tree->getName(), "Tree 1");
    ASSERT_EQ(doc->GetProject()->GetTreeCount(), 1);
    EXPECT_GT(tree->_getChildrenCount(), 0);
    CProjectWindow* window = doc->Windows().FindWindow(WindowKind::Tree, "Tree 1");
    ASSERT_NE(window, nullptr);
    auto* view = static_cast<TestTreeView*>(window);
    // An unusual position, size and pane height, so that a match after reopening cannot come from
    // default values.
    view->Frame()->setGeometry(330, 40, 360, 250);
    view->pane = 66;
    CVorelView* project = projectView(doc);
    ASSERT_NE(project, nullptr);
    project->Frame()->setGeometry(10, 10, 280, 300);
    // Collapses one branch only. Another is checked as still open later, so that storing one state
    // for the whole outline would be noticed.
    project->SetExpanded(KVWindowLayouts::kPictures, false);
    // Tree, setup and placement are captured now, because closing frees the project and its
    // windows before the comparison.
    const std::string treeBefore = treeBytes(tree);
    const std::string setupBefore = setupBytes(*doc->GetProject(), 0);
    const KVWindowPlacement placed = framePlacement(window);

    EXPECT_TRUE(app->RouteCommand(Cmd::FileSave));
    EXPECT_NE(readFile(vrp), created);
    // The project as it was made became the backup.
    EXPECT_EQ(readFile(path("backup of sales.vrp")), created);
    EXPECT_TRUE(app->RouteCommand(Cmd::FileClose));
    // Gives the event loop a turn, so that the closed windows are really gone before they are
    // counted.
    QTest::qWait(1);
    EXPECT_EQ(documents(), 0u);
    EXPECT_TRUE(app->MainFrame()->WorkArea()->subWindowList().isEmpty());

    CVorelDoc* again = open(vrp);
    ASSERT_NE(again, nullptr);
    KVProject* p = again->GetProject();
    ASSERT_EQ(p->GetTreeCount(), 1);
    EXPECT_STREQ(p->GetTree(0)->getName(), "Tree 1");
    // Compares the serialized form, which covers the tree's structure as well as its name.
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
    // Opened, not yet saved: the document's title.
    EXPECT_EQ(outline->Tree()->topLevelItem(0)->text(0), QStringLiteral("sales.vrp"));

    app->MainFrame()->show();
    QTest::qWait(20);
    // A picture for a person to look at; nothing in the test depends on it.
    app->MainFrame()->grab().save(QString::fromStdString(path("reopened.png")));
    // The whole round trip must run without a single question or error. If one came up, its text
    // is printed with the failure.
    EXPECT_TRUE(prompts->requests.empty()) << prompts->texts().join("|").toStdString();
}

// Kills the save at step 1, 2, 3 and so on, and loads the project file after each attempt.
// Whatever the step, the file must hold a complete project, either the old or the new one.
TEST_F(DocumentTest, ASaveKilledAtAnyStepLeavesAReadableProject) {
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->NewTree(0), nullptr);
    const std::string vrp = path("sales.vrp");
    // The state on disk is now one tree. The second tree is added only in memory, so the number of
    // trees tells the old file from the new one.
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    ASSERT_NE(doc->NewTree(1), nullptr);
    // The buffer size is one setting for the whole process, so the old value is kept and put back
    // after the loop.
    const size_t oldBuffer = CSafeFileWriter::BufferSize();
    CSafeFileWriter::BufferSize() = 64; // many writes even for a small project
    int killedAt = 0;
    bool finished = false;
    // The loop ends at the first child that finishes its save, which happens once `stop` lies
    // beyond the last step. The limit of 10000 only keeps a save that does not finish from looping
    // forever.
    for (int stop = 1; stop < 10000 && !finished; ++stop) {
        const int status = saveKilledAtStep(doc, stop);
        ASSERT_GE(status, 0);
        std::unique_ptr<KVProject> back = load(vrp);
        ASSERT_NE(back, nullptr) << "killed at step " << stop;
        if (WIFSIGNALED(status)) {
            ++killedAt;
            // One tree means the kill came before the new file took the old one's place, two that
            // it came after. Both are acceptable; a file that cannot be loaded is not.
            EXPECT_TRUE(back->GetTreeCount() == 1 || back->GetTreeCount() == 2);
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // A save that ran to its end must have written both trees.
        EXPECT_EQ(back->GetTreeCount(), 2);
        finished = true;
    }
    CSafeFileWriter::BufferSize() = oldBuffer;
    EXPECT_TRUE(finished);
    // Makes sure the loop tested something: a save with only a few steps would pass without having
    // been interrupted inside its writing.
    EXPECT_GT(killedAt, 10);
    // The children saved over this copy's file: closing asks, and is told to save anyway.
    prompts->replies = {reply(Prompt::IdYes)};
}

// Different spellings of one path must lead to the open document and not open the file a second
// time.
TEST_F(DocumentTest, AProjectIsKnownByItsCanonicalPath) {
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->NewTree(0), nullptr);
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    std::filesystem::create_directory_symlink(dir, path("link"));
    // The current directory belongs to the whole process. It is changed for the relative spelling
    // and restored right after the loop.
    const QString current = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir));
    for (const std::string& spelling :
         {path("link/sales.vrp"), std::string("./sales.vrp"), path("link/../sales.vrp")}) {
        // Compares document pointers: the open call has to return the existing object, not an
        // equal new one.
        EXPECT_EQ(open(spelling), doc) << spelling;
        EXPECT_EQ(documents(), 1u);
    }
    QDir::setCurrent(current);

    // Another letter case is another file: opening it closes (and saves) this one over its
    // own file only.
    std::filesystem::copy_file(path("sales.vrp"), path("Sales.vrp"));
    // The data file is copied under the matching name too, so the second project has its own data
    // beside it.
    std::filesystem::copy_file(path("sales.vrd"), path("Sales.vrd"));
    // Added after the copy and not saved. Closing this document must therefore write two trees to
    // sales.vrp, while Sales.vrp keeps the one tree it was copied with.
    ASSERT_NE(doc->NewTree(1), nullptr);
    CVorelDoc* other = open(path("Sales.vrp"));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, doc);
    EXPECT_EQ(documents(), 1u);
    EXPECT_EQ(other->GetProject()->GetTreeCount(), 1);
    EXPECT_EQ(load(path("sales.vrp"))->GetTreeCount(), 2);
}

// The new project takes over the path of the project that is open. The order matters: if the old
// document were saved on closing after the new file was made, it would overwrite it.
TEST_F(DocumentTest, ImportingIntoTheOpenProjectsFileLeavesOneDocument) {
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->NewTree(0), nullptr);
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    // A text file converted into sales.vrd: the new project takes sales.vrp.
    writeFile(path("sales.txt"), "colour\tsize\tclass\n");
    const std::string data = path("sales.vrd");
    // Stands in for the conversion of a text file. It writes the data file, gives the document a
    // dictionary and reports the file, the object to analyze and that no tree is to be built; true
    // means go on.
    CVorelDoc::Hooks().importDataFile = [this, data](CProjectDocument& d, const QString&,
                                                     QString* file, QString* name, int* build) {
        writeData("sales.vrd");
        d.SetDictionary(new KVAttributeArray(kvtest::makeDictionary(columns())));
        *file = QString::fromStdString(data);
        *name = QStringLiteral("class");
        *build = 0;
        return true;
    };
    CVorelDoc* made = open(path("sales.txt"));
    ASSERT_NE(made, nullptr);
    // The old document is only compared by address here. It has been closed by the import, so it
    // must not be used any more.
    EXPECT_NE(made, doc);
    EXPECT_EQ(documents(), 1u);
    EXPECT_EQ(made->GetPathName(), QString::fromStdString(path("sales.vrp")));
    app->CloseAllDocuments();
    // The project closed first did not write its tree over the new project's file.
    std::unique_ptr<KVProject> back = load(path("sales.vrp"));
    ASSERT_NE(back, nullptr);
    // The old project was saved with one tree and the new one has none, so 0 proves which of the
    // two the file holds.
    EXPECT_EQ(back->GetTreeCount(), 0);
}

// Opening a foreign file creates a project beside it. The foreign file itself must not become the
// path that later saves write to.
TEST_F(DocumentTest, AConvertedFileNeverBecomesTheDocumentsPath) {
    writeFile(path("survey.sav"), "not a project");
    CVorelDoc::Hooks().importDataFile = [this](CProjectDocument& d, const QString&, QString* file,
                                               QString* name, int*) {
        d.SetDictionary(new KVAttributeArray(kvtest::makeDictionary(columns())));
        *file = QString::fromStdString(writeData("survey.vrd"));
        *name = QStringLiteral("class");
        return true;
    };
    CVorelDoc* doc = open(path("survey.sav"));
    ASSERT_NE(doc, nullptr);
    // The project takes its name from the converted data file: survey.vrd gives survey.vrp.
    EXPECT_EQ(doc->GetPathName(), QString::fromStdString(path("survey.vrp")));
    EXPECT_TRUE(app->RecentFiles().Files().contains(QString::fromStdString(path("survey.vrp"))));
    // The list of recent files must offer the project, because choosing the foreign file there
    // would start a conversion again.
    EXPECT_FALSE(app->RecentFiles().Files().contains(QString::fromStdString(path("survey.sav"))));
    doc->OnCloseDocument();
    // Checked after closing, which is the moment a wrong path would have led to the source file
    // being overwritten.
    EXPECT_EQ(readFile(path("survey.sav")), "not a project");
    EXPECT_NE(load(path("survey.vrp")), nullptr);
}

// A close whose save fails must not lose the unsaved tree. The first attempt declines another name
// and stays open; the second accepts one and closes.
TEST_F(DocumentTest, AFailedSaveAtCloseKeepsTheProjectOpenAndOffersAnotherName) {
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->NewTree(0), nullptr);
    // The project's folder is gone: nothing can be written there.
    std::filesystem::create_directory(path("elsewhere"));
    const std::string gone = dir + "/gone";
    // The folder exists just long enough for the path to be set, and is then removed so that the
    // save has nowhere to write.
    std::filesystem::create_directory(gone);
    doc->SetPathName(QString::fromStdString(gone + "/sales.vrp"), false);
    std::filesystem::remove(gone);

    // Answers in the order they are asked: OK to the message about the failed save, No to the
    // offer of another name.
    prompts->replies = {reply(Prompt::IdOK), reply(Prompt::IdNo)};
    doc->OnCloseDocument();
    EXPECT_EQ(documents(), 1u);
    // The project must still be there after the refused close, since the second attempt saves this
    // same object.
    ASSERT_NE(doc->GetProject(), nullptr);
    ASSERT_GE(prompts->requests.size(), 2u);
    EXPECT_TRUE(prompts->requests[0].text.contains("gone/sales.vrp"));
    EXPECT_TRUE(prompts->requests.back().text.contains("another name"));

    // Yes, and a name in a folder that exists: saved there, then closed.
    prompts->requests.clear();
    const QString target = QString::fromStdString(path("elsewhere/kept.vrp"));
    // One reply more than before: after Yes, the third answers the request for a file name with
    // the new path.
    prompts->replies = {reply(Prompt::IdOK), reply(Prompt::IdYes), reply(Prompt::IdOK, target)};
    doc->OnCloseDocument();
    QTest::qWait(1);
    EXPECT_EQ(documents(), 0u);
    std::unique_ptr<KVProject> back = load(path("elsewhere/kept.vrp"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetTreeCount(), 1);
    // The data file was copied beside the new project file.
    EXPECT_TRUE(std::filesystem::exists(path("elsewhere/kept.vrd")));
    // The original data file stays where it was, so the data was copied and not moved.
    EXPECT_TRUE(std::filesystem::exists(path("sales.vrd")));
}

// A directory with the project's name makes the file impossible to create. The attempt must end
// with one message, no document and the directory still in place.
TEST_F(DocumentTest, AProjectWhoseFileCannotBeMadeFailsBeforeAnythingElse) {
    std::filesystem::create_directory(path("sales.vrp")); // a folder where the file would go
    CVorelDoc* doc = newProject();
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(documents(), 0u);
    ASSERT_EQ(prompts->requests.size(), 1u);
    EXPECT_TRUE(prompts->requests[0].text.contains("could not be open for writing"));
    EXPECT_TRUE(prompts->requests[0].text.contains("sales.vrp"));
    EXPECT_TRUE(std::filesystem::is_directory(path("sales.vrp")));
}

// Creating a project over an existing file keeps the old contents as the backup, whatever they
// are, unless the old file is empty.
TEST_F(DocumentTest, AnExistingProjectFileBecomesTheBackupOfTheNewProject) {
    writeFile(path("sales.vrp"), "an older project");
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(readFile(path("backup of sales.vrp")), "an older project");
    std::unique_ptr<KVProject> made = load(path("sales.vrp"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetTreeCount(), 0);
    doc->OnCloseDocument();
    QTest::qWait(1);
    // An empty file there (left by an earlier program) is replaced, and kept as no backup.
    std::filesystem::remove(path("backup of sales.vrp"));
    // An empty file has nothing worth keeping. The earlier backup was removed first, so one found
    // afterwards could only come from this creation.
    writeFile(path("sales.vrp"), "");
    ASSERT_NE(newProject(), nullptr);
    EXPECT_NE(load(path("sales.vrp")), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path("backup of sales.vrp")));
}

// The failed creation happens while another project is open, and that project must still be saved
// normally when it is closed later.
TEST_F(DocumentTest, AFailedCreationDoesNotSkipTheSaveOfTheOpenProject) {
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->NewTree(0), nullptr);
    // A second new project over a data file that cannot be read fails.
    writeFile(path("broken.vrd"), "no data here");
    // Replaces the wizard's answer with a data file that cannot be read, so the creation fails
    // after the wizard has succeeded.
    CVorelDoc::Hooks().importWizard = [this](CProjectDocument& d, QString* file, QString* name,
                                             int*) {
        d.SetDictionary(new KVAttributeArray(kvtest::makeDictionary(columns())));
        *file = QString::fromStdString(path("broken.vrd"));
        *name = QStringLiteral("class");
        return true;
    };
    // An empty path asks the template for a new project, not for an existing file.
    EXPECT_EQ(app->DocTemplate()->OpenDocumentFile(QString()), nullptr);
    EXPECT_FALSE(prompts->requests.empty());
    EXPECT_EQ(documents(), 1u);
    // The failed attempt leaves no project file of its own behind.
    EXPECT_FALSE(std::filesystem::exists(path("broken.vrp")));
    doc->OnCloseDocument();
    std::unique_ptr<KVProject> back = load(path("sales.vrp"));
    ASSERT_NE(back, nullptr);
    // This tree had not been saved before the failure, so it can be in the file only if closing
    // really wrote it.
    EXPECT_EQ(back->GetTreeCount(), 1);
}

// The project window contributes its layout to the file, but the rest of the project must be
// written without it as well.
TEST_F(DocumentTest, ASaveWithoutProjectWindowWritesTheWholeFile) {
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->NewTree(0), nullptr);
    // Keeps the pointer so that the window, which still exists, can be handed back to the document
    // after the save.
    CProjectOutline* outline = doc->ProjectView();
    doc->SetProjectView(nullptr);
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    doc->SetProjectView(outline);
    std::unique_ptr<KVProject> back = load(path("sales.vrp"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetTreeCount(), 1);
}

// Names are stored in the data file, so a change marks them to be written again and the next save
// rewrites that file. The mark is cleared only when the rewrite succeeds.
TEST_F(DocumentTest, ChangedNamesRewriteTheDataFileAndAFailedRewriteFailsTheSave) {
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    const std::string before = readFile(path("sales.vrp"));
    KVDataBase* data = doc->GetProject()->GetDataBase();
    // Both the name and the label of column 0 are changed, directly in the data and not through a
    // dialog. The document learns of it only by the OnNamesChanged call, which here has no sender
    // to leave out.
    data->attributeArray.names.replaceIndex("hue", 0);
    data->attributeArray.labels.replaceIndex("hue", 0);
    doc->OnNamesChanged(nullptr);
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    EXPECT_FALSE(doc->NamesChanged());
    EXPECT_TRUE(std::filesystem::exists(path("backup of sales.vrd")));
    {
        std::unique_ptr<KVProject> back = load(path("sales.vrp"));
        ASSERT_NE(back, nullptr);
        // Read through a newly loaded project: the new name has to come from disk and not from the
        // open document.
        cstr name;
        back->GetDataBase()->attributeName(0, name);
        EXPECT_STREQ(name.c(), "hue");
    }
    // An integer cannot take a real's place in the records: the rewrite fails, so does the save.
    const std::string saved = readFile(path("sales.vrp"));
    data->attributeArray.types[1] = 2;
    doc->OnNamesChanged(nullptr);
    prompts->requests.clear();
    // The data file comes first. When it cannot be rewritten the save fails as a whole and the
    // project file keeps its previous bytes, so the two stay consistent.
    EXPECT_FALSE(doc->OnSaveDocument(doc->GetPathName()));
    EXPECT_FALSE(prompts->requests.empty());
    // The mark stays set after the failure, so a later save tries the rewrite again.
    EXPECT_TRUE(doc->NamesChanged());
    EXPECT_EQ(readFile(path("sales.vrp")), saved);
    EXPECT_NE(saved, before);
    // Puts the column's type back, so that a later save of this document, such as the one at
    // closing, can rewrite the data.
    data->attributeArray.types[1] = 3;
}

// Decides when saving under another name has to copy the data file: names that differ only in case
// are two files, but two names of one file are not.
TEST_F(DocumentTest, TheDataFileIsComparedByItsExactName) {
    // A project Sales.vrp whose data file is sales.vrd: on this disk they are two names.
    CVorelDoc* doc = newProject("sales.vrd");
    ASSERT_NE(doc, nullptr);
    const QString upper = QString::fromStdString(path("Sales.vrp"));
    // The project becomes Sales.vrp, so its data file has to be Sales.vrd. That name does not
    // exist yet, and the data is copied to it from sales.vrd.
    ASSERT_TRUE(doc->OnSaveDocument(upper));
    EXPECT_TRUE(std::filesystem::exists(path("Sales.vrd")));
    // The path is kept both in the database and in the project, and the two must name the same new
    // file.
    EXPECT_STREQ(doc->GetProject()->GetDataBase()->getExampleFileName(), path("Sales.vrd").c_str());
    EXPECT_STREQ(doc->GetProject()->GetDataFileName(), path("Sales.vrd").c_str());
    // The same file under a second name is not copied again.
    std::filesystem::create_hard_link(path("Sales.vrd"), path("Twin.vrd"));
    // A hard link has another name but is the same file. Comparing names alone would lead to
    // copying the file onto itself; the unchanged Twin.vrd name shows that no copy was made.
    doc->GetProject()->GetDataBase()->setExampleFileName(path("Twin.vrd").c_str());
    ASSERT_TRUE(doc->OnSaveDocument(upper));
    EXPECT_STREQ(doc->GetProject()->GetDataBase()->getExampleFileName(), path("Twin.vrd").c_str());
}

// Cancelling in the middle of opening must end quietly: no message, no document, and the project,
// data and backup files still there.
TEST_F(DocumentTest, CancellingTheObjectsToMineWizardDeletesNothing) {
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    doc->OnCloseDocument();
    QTest::qWait(1);
    // Read after the document has closed, because closing saves and would change the bytes to
    // compare with.
    const std::string project = readFile(path("sales.vrp"));
    const std::string data = readFile(path("sales.vrd"));
    int asked = 0;
    CVorelDoc::Hooks().objectsToMine = [&asked](CProjectDocument&, int*) {
        ++asked;
        // False means the user cancelled the wizard.
        return false;
    };
    // This global switch makes the next open ask for the objects. It has to be back at 0
    // afterwards even though the wizard was cancelled, or a later open would ask again.
    gSwitchWizardNP = 1;
    prompts->requests.clear();
    EXPECT_EQ(open(path("sales.vrp")), nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(gSwitchWizardNP, 0);
    EXPECT_TRUE(prompts->requests.empty());
    QTest::qWait(1);
    EXPECT_EQ(documents(), 0u);
    EXPECT_EQ(readFile(path("sales.vrp")), project);
    EXPECT_EQ(readFile(path("sales.vrd")), data);
    EXPECT_TRUE(std::filesystem::exists(path("backup of sales.vrp")));
}

// Closing the document closes its windows too, yet the stored flags must tell windows that were
// open at that moment from those the user had closed before.
TEST_F(DocumentTest, TheOpenFlagsAfterCloseAreTheWindowsOpenAtClose) {
    registerTreeWindows(*app);
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    KVIndTree* first = doc->NewTree(0);
    KVIndTree* second = doc->NewTree(1);
    ASSERT_TRUE(first && second);
    // Tree 1 has a caption open; Tree 2's window was closed by the user with its browser.
    auto companion = [&](WindowKind kind, KVIndTree* tree) {
        auto* view = new TestTreeView(doc, tree);
        auto* frame = new CMDIChildFrame(doc, view);
        app->MainFrame()->WorkArea()->addSubWindow(frame);
        frame->setGeometry(20, 300, 200, 120);
        frame->show();
        doc->AttachWindowLayout(kind, view, tree->getName());
        return view;
    };
    companion(WindowKind::Caption, first);
    TestTreeView* browser = companion(WindowKind::Browser, second);
    // The tree window closes its companions first, then tells the document it went.
    browser->DestroyFrame();
    // The user's close is imitated by hand in the order the comment above gives. The document must
    // record Tree 2 as closed now and not change that when it closes itself.
    doc->CloseTreeWindow(second);
    doc->TreeWindowClosed("Tree 2");
    doc->OnCloseDocument();
    QTest::qWait(1);

    KVProject project;
    KVWindowLayouts layouts;
    // Loaded without a document, so no window opens and the flags are seen exactly as stored. Load
    // answers 0 on success.
    ASSERT_EQ(project.Load(path("sales.vrp").c_str(), &layouts), 0);
    // Finds a stored layout by the number of its window kind and the tree's name: 0 is the tree
    // window, 1 the caption and 2 the browser.
    auto find = [&layouts](int kind, const char* name) -> const CWindowLayout* {
        for (const auto& l : layouts.Layouts(kind))
            if (std::strcmp(l->name.c(), name) == 0) return l.get();
        return nullptr;
    };
    ASSERT_NE(find(0, "Tree 1"), nullptr);
    EXPECT_EQ(find(0, "Tree 1")->open, 1);
    EXPECT_EQ(find(0, "Tree 2")->open, 0);
    // A closed window keeps a valid layout: `open` says whether to show it again, `valid` whether
    // its stored position can be used.
    EXPECT_EQ(find(0, "Tree 2")->valid, 1);
    ASSERT_NE(find(1, "Tree 1"), nullptr);
    EXPECT_EQ(find(1, "Tree 1")->open, 1);
    ASSERT_NE(find(2, "Tree 2"), nullptr);
    EXPECT_EQ(find(2, "Tree 2")->open, 0);
    // The objects window was not opened in this test, so its flag has to be 0.
    EXPECT_EQ(layouts.objectsWindow.open, 0);
    EXPECT_EQ(layouts.projectWindow.valid, 1);
}

// The new file must be read successfully before the open project is closed. A damaged file
// therefore costs neither the open document nor its unsaved tree.
TEST_F(DocumentTest, ABadProjectFileLeavesTheProgramAsItWas) {
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    // Added after the save. The file holds no tree and memory holds one, so an unwanted save of
    // the open project would change the bytes compared below.
    ASSERT_NE(doc->NewTree(0), nullptr);
    const std::string good = readFile(path("sales.vrp"));
    const std::string damaged = good.substr(0, good.size() / 2);
    writeFile(path("damaged.vrp"), damaged);
    // The damaged project gets an intact data file, so that the failure can only come from the
    // project file.
    writeFile(path("damaged.vrd"), readFile(path("sales.vrd")));
    writeFile(path("other.vrp"), "VOREL_PROJECT_FILE VERSION 9 and more");
    for (const char* name : {"damaged.vrp", "other.vrp"}) {
        prompts->requests.clear();
        EXPECT_EQ(open(path(name)), nullptr) << name;
        QTest::qWait(1);
        ASSERT_FALSE(prompts->requests.empty()) << name;
        // The message names the file opened.
        EXPECT_TRUE(prompts->requests[0].text.contains(QString::fromStdString(path(name))))
            << prompts->requests[0].text.toStdString();
        // The open project is still open with its unsaved tree; nothing was saved.
        EXPECT_EQ(documents(), 1u);
        EXPECT_EQ(doc->GetProject()->GetTreeCount(), 1);
        EXPECT_EQ(readFile(path("sales.vrp")), good);
        // Nothing may be written near the bad file either, not even a backup of it.
        EXPECT_FALSE(std::filesystem::exists(std::string(path("backup of ")) + name));
    }
    EXPECT_EQ(readFile(path("damaged.vrp")), damaged);
}

// A missing file and a folder with a project's name fail in the same way: one message that gives
// the full path, and no document.
TEST_F(DocumentTest, TheOpenStepNamesAFileThatCannotBeRead) {
    std::filesystem::create_directory(path("folder.vrp"));
    for (const std::string& p : {path("missing.vrp"), path("folder.vrp")}) {
        prompts->requests.clear();
        EXPECT_EQ(open(p), nullptr);
        ASSERT_EQ(prompts->requests.size(), 1u) << p;
        EXPECT_TRUE(prompts->requests[0].text.contains(QString::fromStdString(p)));
        EXPECT_TRUE(prompts->requests[0].text.contains("could not be open for reading"));
    }
    QTest::qWait(1);
    EXPECT_EQ(documents(), 0u);
}

// The project file is intact here but its data is not. The open has to fail with a message and
// leave the project file as it was.
TEST_F(DocumentTest, ADataFileCutShortFailsTheOpenAndChangesNothing) {
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    doc->OnCloseDocument();
    QTest::qWait(1);
    // The records end early.
    const std::string data = readFile(path("sales.vrd"));
    // Takes 40 bytes off the end, so the file begins normally and the loss shows only while the
    // records are read.
    writeFile(path("sales.vrd"), data.substr(0, data.size() - 40));
    const std::string project = readFile(path("sales.vrp"));
    prompts->requests.clear();
    EXPECT_EQ(open(path("sales.vrp")), nullptr);
    QTest::qWait(1);
    EXPECT_EQ(documents(), 0u);
    EXPECT_FALSE(prompts->requests.empty());
    EXPECT_EQ(readFile(path("sales.vrp")), project);
}

// Layout numbers come from a file and may be anything. The window must still reopen inside the
// work area, with a positive width and a pane that fits.
TEST_F(DocumentTest, AStoredLayoutBeyondTheScreenIsClampedWhenItsWindowReopens) {
    registerTreeWindows(*app);
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->NewTree(0), nullptr);
    doc->OnCloseDocument();
    QTest::qWait(1);
    // Damage the stored tree layout: a huge, reversed rectangle and a text pane taller than it.
    KVProject project;
    KVWindowLayouts layouts;
    ASSERT_EQ(project.Load(path("sales.vrp").c_str(), &layouts), 0);
    ASSERT_EQ(layouts.Layouts(0).size(), 1u);
    CWindowLayout& tree = *layouts.Layouts(0)[0];
    // Left is greater than right, -40000 against -90000, so the rectangle has a negative width as
    // well as lying far outside the screen.
    tree.placement.left = -40000;
    tree.placement.top = 900000;
    tree.placement.right = -90000;
    tree.placement.bottom = 2000000000;
    tree.extra = 100000;
    // Marked as valid and open, so that reopening the project really tries to use the damaged
    // rectangle.
    tree.valid = tree.open = 1;
    ASSERT_EQ(project.Save(path("sales.vrp").c_str(), &layouts), 0);

    CVorelDoc* again = open(path("sales.vrp"));
    ASSERT_NE(again, nullptr);
    CProjectWindow* w = again->Windows().FindWindow(WindowKind::Tree, "Tree 1");
    ASSERT_NE(w, nullptr);
    KVWindowPlacement p = framePlacement(w);
    // The limits are taken from the work area as it is now, after the window has been placed, and
    // not from fixed numbers.
    const QSize area = app->MainFrame()->WorkArea()->viewport()->size();
    EXPECT_GE(p.left, 0);
    EXPECT_GE(p.top, 0);
    EXPECT_LE(p.right, area.width());
    EXPECT_LE(p.bottom, area.height());
    EXPECT_GT(p.right, p.left);
    // The stored pane height of 100000 is cut to at most the height of the clamped window.
    EXPECT_LE(static_cast<TestTreeView*>(w)->pane, p.bottom - p.top);
}

// Covers the cases without a node: the information pane is emptied instead of keeping old text,
// and thresholds are worked out for the whole data.
TEST_F(DocumentTest, NodeInformationNeedsOneSelectedNode) {
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    QPlainTextEdit pane;
    pane.setPlainText("old");
    doc->ShowNodeInfo(nullptr, nullptr, &pane);
    EXPECT_TRUE(pane.toPlainText().isEmpty());
    T_KVList<double> thresholds(16, 16);
    // "colour": 4 red, 4 blue, 4 green: the first of the largest is the majority.
    EXPECT_EQ(doc->GetDefaultAlerterThresholds(0, nullptr, &thresholds), 0);
    // 4 of 12 records are 33.3 percent. Half of that, 16.7, rounds to 17, and the middle between
    // it and 100, 66.7, rounds to 67, which are the two values expected here.
    ASSERT_EQ(thresholds.getCount(), 3);
    EXPECT_EQ(thresholds[1], 17.0);
    EXPECT_EQ(thresholds[2], 67.0);
    // Column 1 holds real numbers and not named values, and the answer for it is -1.
    EXPECT_EQ(doc->GetDefaultAlerterThresholds(1, nullptr, &thresholds), -1);
}

// Opens one window of each of five kinds, closes the project and checks the order in which the
// windows come back. It also checks that opening something already shown makes no second window.
TEST_F(DocumentTest, WindowsReopenInTheirOrderAndAnOpenWindowIsOnlyBroughtToTheFront) {
    kvproject::PictureFactoryScope pictures;
    std::vector<std::string> opened;
    std::vector<std::unique_ptr<TestTreeView>> windows;
    // Every family opens a window of the test's own and says which.
    auto make = [&](CProjectDocument& doc, WindowKind kind, const char* name,
                    KVIndTree* shown) -> CProjectWindow* {
        // Records the kind's number and the name, for example "0:Tree 1", so one list shows both
        // what was opened and in which order.
        opened.push_back(std::to_string(int(kind)) + ":" + name);
        auto* view = new TestTreeView(&doc, shown);
        auto* frame = new CMDIChildFrame(&doc, view);
        app->MainFrame()->WorkArea()->addSubWindow(frame);
        frame->setGeometry(40, 40, 200, 150);
        frame->show();
        // The objects and records windows exist once per project and have no name; the other kinds
        // are attached under the name of what they show.
        if (kind == WindowKind::Objects || kind == WindowKind::Records)
            doc.AttachSingleWindow(kind, view);
        else
            doc.AttachWindowLayout(kind, view, name);
        return view;
    };
    // Shared by the factories through a reference and filled in once a tree exists. It is null
    // again while the project reopens, so these windows have to accept a null tree.
    KVIndTree* anyTree = nullptr;
    auto& f = CWindowFactories::Registered();
    f.tree = [&](CProjectDocument& d, KVIndTree* t) {
        return make(d, WindowKind::Tree, t->getName(), t);
    };
    f.picture = [&](CProjectDocument& d, KVPictureRecord* p) {
        return make(d, WindowKind::Picture, p->getName(), anyTree);
    };
    f.result = [&](CProjectDocument& d, KVReport* r) {
        return make(d, WindowKind::Result, r->getName(), anyTree);
    };
    f.objects = [&](CProjectDocument& d) { return make(d, WindowKind::Objects, "", anyTree); };
    f.records = [&](CProjectDocument& d) { return make(d, WindowKind::Records, "", anyTree); };

    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    anyTree = doc->NewTree(1);
    ASSERT_NE(anyTree, nullptr);
    auto* picture = new kvproject::TestPicture;
    // Opening a picture that is new to the project also adds it there and names it; opening it
    // again only finds its window.
    CProjectWindow* chart = doc->OpenChartWindow(picture);
    ASSERT_NE(chart, nullptr);
    EXPECT_STREQ(picture->getName(), "Chart 1");
    EXPECT_EQ(doc->GetProject()->GetPictureCount(), 1);
    // A second open of the same picture makes no second window.
    EXPECT_EQ(doc->OpenChartWindow(picture), chart);
    EXPECT_EQ(doc->GetProject()->GetPictureCount(), 1);
    auto* result = new KVReport(doc->GetProject()->GetError());
    ASSERT_NE(doc->OpenReportWindow(result), nullptr);
    EXPECT_STREQ(result->getName(), "Rules 1");
    doc->OnViewObjects();
    doc->OnViewRecords();
    doc->OnViewObjects();
    // Five windows for six requests: tree, chart, report, objects and records. The second request
    // for the objects window only raised it.
    EXPECT_EQ(opened.size(), 5u);
    doc->OnCloseDocument();
    QTest::qWait(1);
    // The project owned this tree. The factories run again during the open below and must not be
    // given the old pointer.
    anyTree = nullptr; // freed with the project

    opened.clear();
    CVorelDoc* again = open(path("sales.vrp"));
    ASSERT_NE(again, nullptr);
    anyTree = again->GetProject()->GetTree(0);
    // The expected order is report, records, objects, chart, tree, which differs from the order in
    // which they were first opened.
    const std::vector<std::string> order{"4:Rules 1", "7:", "6:", "3:Chart 1", "0:Tree 1"};
    EXPECT_EQ(opened, order);
    EXPECT_TRUE(prompts->requests.empty()) << prompts->texts().join("|").toStdString();
}

// The first tree is not built inside the open call but later from the event loop, when the
// project's windows are there.
TEST_F(DocumentTest, TheWizardsBuildChoiceBuildsTheFirstTreeOnceTheWindowsExist) {
    answerWizard(writeData("sales.vrd"));
    // Keeps a copy of the wizard that answerWizard installed. The replacement calls it for the
    // other answers and then changes only the build choice to 1.
    auto wizard = CVorelDoc::Hooks().importWizard;
    CVorelDoc::Hooks().importWizard = [wizard](CProjectDocument& d, QString* f, QString* n,
                                               int* b) {
        const bool ok = wizard(d, f, n, b);
        *b = 1;
        return ok;
    };
    auto* doc = qobject_cast<CVorelDoc*>(app->DocTemplate()->OpenDocumentFile(QString()));
    ASSERT_NE(doc, nullptr);
    // Still 0 on return from the open; the tree appears only after the wait has let the event loop
    // run.
    EXPECT_EQ(doc->GetProject()->GetTreeCount(), 0);
    QTest::qWait(5);
    EXPECT_EQ(doc->GetProject()->GetTreeCount(), 1);
}

// The wizard names an object the data does not have, so the project opens without one to analyze.
// NewTree then returns null with a single message and adds no tree.
TEST_F(DocumentTest, WithoutAnObjectToAnalyzeNoTreeIsBuilt) {
    answerWizard(writeData("sales.vrd"), "no such object");
    auto* doc = qobject_cast<CVorelDoc*>(app->DocTemplate()->OpenDocumentFile(QString()));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->NewTree(0), nullptr);
    ASSERT_EQ(prompts->requests.size(), 1u);
    EXPECT_TRUE(prompts->requests[0].text.startsWith("First select an object to analyze"));
    EXPECT_EQ(doc->GetProject()->GetTreeCount(), 0);
}

// Display options go only to attached tree windows, while fonts and names go to the document's
// views in general, and the sender of a name change is left out.
TEST_F(DocumentTest, UpdateHintsReachTheirViews) {
    struct CountingTree : TestTreeView {
        using TestTreeView::TestTreeView;
        // Records the call without passing it to the base class, so that nothing beyond the
        // delivery itself takes part in the test.
        void OnUpdate(CView* sender, int hint, CObject*) override {
            hints.push_back(hint);
            senders.push_back(sender);
        }
        std::vector<int> hints;
        std::vector<CView*> senders;
    };
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    KVIndTree* tree = doc->NewTree(1);
    ASSERT_NE(tree, nullptr);
    // Two views of the same document and tree, and only `shown` is attached as a tree window. That
    // is the one difference between them.
    CountingTree shown(doc, tree), other(doc, tree);
    doc->AttachWindowLayout(WindowKind::Tree, &shown, "Tree 1");
    CVorelUpdateHint hint(doc->GetProject()->GetDisplayDefaults());
    doc->UpdateTreeViews(UpdateCode::DisplayOptionsChanged, &hint);
    doc->FontsChanged();
    doc->OnNamesChanged(&shown);
    // Only the attached tree view hears of display options; the sender of new names does not.
    EXPECT_EQ(shown.hints,
              (std::vector<int>{UpdateCode::DisplayOptionsChanged, UpdateCode::FontsChanged}));
    EXPECT_EQ(other.hints, (std::vector<int>{UpdateCode::FontsChanged, UpdateCode::NamesChanged}));
    EXPECT_TRUE(doc->NamesChanged());
    // The view is a local variable, so the document has to forget it before it is destroyed.
    doc->WindowClosed(&shown);
}

// What the program says about a project in a folder named in any script shows the folder's and
// the files' names as the file system names them.
TEST_F(DocumentTest, MessagesNameFilesInAnyScriptAsTheFolderHoldsThem) {
    // Mixes an accented Latin letter, a Cyrillic letter and a Chinese character, so no single
    // 8-bit code page can hold the whole name.
    const std::string folder = path("michał я 表");
    std::filesystem::create_directory(folder);
    const std::string vrp = folder + "/ventes表.vrp", vrd = folder + "/ventes表.vrd";
    const std::string copies = path("copie ł");
    std::filesystem::create_directory(copies);
    // Each case brings about one failure or notice and returns the file name the program has to
    // show for it, either a full path or just a name.
    struct Case {
        const char* name;
        // Does what the case is about and answers the file name the message must show.
        std::function<std::string(CVorelDoc*)> act;
    } cases[] = {
        {"a project file cut short",
         [&](CVorelDoc*) {
             // Closed first, because closing saves the project and would replace the shortened
             // file with a good one.
             app->CloseAllDocuments();
             const std::string bytes = readFile(vrp);
             writeFile(vrp, bytes.substr(0, bytes.size() / 2));
             EXPECT_EQ(open(vrp), nullptr);
             return vrp;
         }},
        {"a project file that cannot be written",
         [&](CVorelDoc* doc) {
             ::chmod(vrp.c_str(), 0444);
             // The file was made read-only just above, and it is writable again right after the
             // attempt so that later cases can use it.
             EXPECT_FALSE(doc->OnSaveDocument(doc->GetPathName()));
             ::chmod(vrp.c_str(), 0644);
             return vrp;
         }},
        {"a copy of the project that uses the data file it names",
         [&](CVorelDoc*) {
             app->CloseAllDocuments();
             // Only the project file is copied. It has no data file beside it, so the copy opens
             // with the data file in the original folder, and the message has to name that one.
             std::filesystem::copy_file(vrp, copies + "/ventes表.vrp");
             EXPECT_NE(open(copies + "/ventes表.vrp"), nullptr);
             return vrd;
         }},
        {"a disk too full for the orders a new project caches in its data file",
         [&](CVorelDoc*) {
             app->CloseAllDocuments();
             const std::string full = path("plein ł");
             std::filesystem::create_directory(full);
             const std::string data = writeData("plein ł/données表.vrd");
             rlimit old{};
             ::getrlimit(RLIMIT_FSIZE, &old);
             // Writing beyond a process's file size limit raises SIGXFSZ, which would end the test
             // program. With the signal ignored the write just fails, as it does on a full disk.
             auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
             // Leaves room for 10 more bytes in the data file, too little for what the project
             // adds to it. The limit holds for the whole process, so it is lifted as soon as the
             // open returns.
             rlimit small{std::filesystem::file_size(data) + 10, old.rlim_max};
             ::setrlimit(RLIMIT_FSIZE, &small);
             answerWizard(data);
             EXPECT_EQ(app->DocTemplate()->OpenDocumentFile(QString()), nullptr);
             ::setrlimit(RLIMIT_FSIZE, &old);
             ::signal(SIGXFSZ, oldHandler);
             return data;
         }},
        {"a data file that is nowhere",
         [&](CVorelDoc*) {
             app->CloseAllDocuments();
             std::filesystem::remove(vrd);
             // Declines the question that comes up when the data file cannot be found, so the open
             // is given up.
             prompts->replies = {reply(Prompt::IdNo)};
             EXPECT_EQ(open(vrp), nullptr);
             // Only the name without its folder is expected in this message.
             return std::string("ventes表.vrd");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a newly made project, because the cases shorten, lock or remove
        // the files they work on.
        CVorelDoc* doc = newProject("michał я 表/ventes表.vrd");
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
        // Forgets what making and saving the project asked, so that the name is looked for only in
        // messages the case itself caused.
        prompts->requests.clear();
        const QString shown = QString::fromStdString(c.act(doc));
        const QString texts = prompts->texts().join("|");
        EXPECT_TRUE(texts.contains(shown)) << texts.toStdString();
        app->CloseAllDocuments();
        QTest::qWait(1);
        std::filesystem::remove_all(copies + "/ventes表.vrp");
    }
}
