// What a save leaves on disk whatever stops it: a project that opens with its former or its new
// content, and no file the user did not ask for.
#include "tests/app/DocumentFixture.h"

#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "platform/CSafeFileWriter.h"
#include "util/KVTempFile.h"

using namespace doctest;
namespace fs = std::filesystem;

namespace {

std::string firstName(KVProject& project) {
    cstr name;
    project.GetDataBase()->attributeName(0, name);
    return name.c();
}

std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// The files of a folder, to put back as they were.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) files[e.path().filename().string()] = readFile(e.path().string());
    return files;
}

// Writes past `limit` bytes of a file fail as on a full disk.
void onAFullDisk(size_t limit) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit small{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &small);
}

void restore(const std::string& folder, const std::map<std::string, std::string>& files) {
    for (const auto& e : fs::directory_iterator(folder))
        fs::remove_all(e.path());
    for (const auto& [name, bytes] : files)
        writeFile(folder + "/" + name, bytes);
}

} // namespace

struct SaveTest : DocumentTest {
    // A saved project with one tree; then object 0 renamed and a second tree built, unsaved.
    CVorelDoc* renamedProject() {
        CVorelDoc* doc = newProject();
        if (!doc || !doc->NewTree(0) || !doc->OnSaveDocument(doc->GetPathName())) return nullptr;
        KVDataBase* data = doc->GetProject()->GetDataBase();
        oldName = data->attributeArray.getName(0);
        data->attributeArray.names.replaceIndex("hue", 0);
        data->attributeArray.labels.replaceIndex("hue", 0);
        doc->OnNamesChanged(nullptr);
        if (!doc->NewTree(1)) return nullptr;
        return doc;
    }
    // The project as the program opens it: old names with one tree, or new ones with two.
    int contentOnDisk() {
        std::unique_ptr<KVProject> back = load(path("sales.vrp"));
        if (!back) return -1;
        const std::string name = firstName(*back);
        if (name == oldName && back->GetTreeCount() == 1) return 0;
        if (name == "hue" && back->GetTreeCount() == 2) return 1;
        return -1;
    }
    // Besides the project's files, at most a temporary file killed in the instant it had a
    // name, which the next save of the project removes.
    bool onlyProjectFiles() const {
        for (const std::string& name : filesIn(dir))
            if (!kProjectFiles.count(name)) {
                KVTempFile::removeStale(path("sales.vrp"));
                KVTempFile::removeStale(path("sales.vrd"));
                KVTempFile::removeStale(path("backup of sales.vrd"));
                for (const std::string& again : filesIn(dir))
                    if (!kProjectFiles.count(again)) return false;
            }
        return true;
    }
    std::string oldName;
    const std::set<std::string> kProjectFiles = {"sales.vrp", "sales.vrd", "backup of sales.vrp",
                                                 "backup of sales.vrd"};
};

// A save that renames objects, killed before each of its steps in turn (every write of the
// project file, the data file's and the project file's syncs, links, backups and renames).
TEST_F(SaveTest, ARenamingSaveKilledAtAnyStepOpensWithItsOldOrNewNames) {
    CVorelDoc* doc = renamedProject();
    ASSERT_NE(doc, nullptr);
    const auto before = snapshot(dir);
    const size_t oldBuffer = CSafeFileWriter::BufferSize();
    CSafeFileWriter::BufferSize() = 256;
    int killed = 0, oldContent = 0, recovered = 0;
    bool finished = false;
    for (int stop = 1; stop < 10000 && !finished; ++stop) {
        restore(dir, before);
        // The files put back are new ones: this copy asks whether to save over them.
        prompts->replies = {reply(Prompt::IdYes)};
        const int status = saveKilledAtStep(doc, stop);
        ASSERT_GE(status, 0);
        const int content = contentOnDisk();
        ASSERT_GE(content, 0) << "killed before step " << stop;
        EXPECT_TRUE(onlyProjectFiles()) << "killed before step " << stop;
        if (WIFSIGNALED(status)) {
            ++killed;
            EXPECT_EQ(content, 0) << "killed before step " << stop; // its last step is the rename
            ++oldContent;
            // The renamed data file in place already: the project opened with its backup.
            if (readFile(path("sales.vrd")) != before.at("sales.vrd")) ++recovered;
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(content, 1);
        finished = true;
    }
    CSafeFileWriter::BufferSize() = oldBuffer;
    CSafeFileWriter::StepHook() = nullptr;
    EXPECT_TRUE(finished);
    EXPECT_GT(killed, 10);
    // Some kills came after the new data file had taken its place.
    EXPECT_GT(oldContent, 0);
    EXPECT_GT(recovered, 0);
}

// The same save on a disk that fills at any point fails, leaves the former project, and goes
// through once there is room again.
TEST_F(SaveTest, ARenamingSaveOnAFullDiskFailsWholeAndLaterSucceeds) {
    CVorelDoc* doc = renamedProject();
    ASSERT_NE(doc, nullptr);
    const auto before = snapshot(dir);
    const std::string projectBytes = before.at("sales.vrp");
    const size_t dataSize = before.at("sales.vrd").size();
    std::set<std::string> failures;
    for (size_t limit = 64; limit < dataSize + projectBytes.size(); limit += 97) {
        restore(dir, before);
        prompts->replies = {reply(Prompt::IdYes)};
        const int status = inForkedCopy([doc, limit] {
            onAFullDisk(limit);
            return doc->OnSaveDocument(doc->GetPathName()) ? 0 : 1;
        });
        ASSERT_TRUE(WIFEXITED(status));
        const int content = contentOnDisk();
        ASSERT_GE(content, 0) << "limit " << limit;
        EXPECT_TRUE(onlyProjectFiles()) << "limit " << limit;
        if (WEXITSTATUS(status) != 0) {
            EXPECT_EQ(content, 0) << "limit " << limit;
            EXPECT_EQ(readFile(path("sales.vrp")), projectBytes) << "limit " << limit;
            failures.insert(std::to_string(limit));
        }
    }
    EXPECT_GT(failures.size(), 5u);
    restore(dir, before);
    prompts->replies = {reply(Prompt::IdYes)};
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    EXPECT_EQ(contentOnDisk(), 1);
}

// A new project killed after the wizard's Finish, before each step of writing its project
// file: no project file, or a whole new project that opens; no other file and no backup.
TEST_F(SaveTest, ANewProjectKilledAtAnyStepLeavesNoProjectFileOrAWholeOne) {
    answerWizard(writeData("sales.vrd"));
    const auto before = snapshot(dir);
    const size_t oldBuffer = CSafeFileWriter::BufferSize();
    CSafeFileWriter::BufferSize() = 256;
    int absent = 0;
    bool finished = false;
    for (int stop = 1; stop < 10000 && !finished; ++stop) {
        restore(dir, before);
        const int status = killedAtStep(
            stop, [this] { return app->DocTemplate()->OpenDocumentFile(QString()) != nullptr; });
        ASSERT_GE(status, 0);
        EXPECT_TRUE(onlyProjectFiles()) << "killed before step " << stop;
        EXPECT_FALSE(fs::exists(path("backup of sales.vrp"))) << "killed before step " << stop;
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            finished = true;
        }
        if (!fs::exists(path("sales.vrp"))) {
            EXPECT_FALSE(finished);
            ++absent;
            continue;
        }
        std::unique_ptr<KVProject> back = load(path("sales.vrp"));
        ASSERT_NE(back, nullptr) << "killed before step " << stop;
        EXPECT_EQ(back->GetTreeCount(), 0);
        ASSERT_EQ(back->GetSetupCount(), 1);
        EXPECT_STREQ(back->GetSetupName(0), "Standard");
    }
    CSafeFileWriter::BufferSize() = oldBuffer;
    CSafeFileWriter::StepHook() = nullptr;
    EXPECT_TRUE(finished);
    EXPECT_GT(absent, 5);
    // What the last copy made opens in the program.
    CVorelDoc* doc = open(path("sales.vrp"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetProject()->GetTreeCount(), 0);
    EXPECT_TRUE(prompts->requests.empty()) << prompts->texts().join("|").toStdString();
}

// A new project on a disk that fills while its file is written fails with a message naming
// the file and leaves no project file.
TEST_F(SaveTest, ANewProjectOnAFullDiskFailsWithAMessageAndLeavesNoProjectFile) {
    answerWizard(writeData("sales.vrd"));
    ASSERT_NE(app->DocTemplate()->OpenDocumentFile(QString()), nullptr);
    const size_t projectSize = fs::file_size(path("sales.vrp"));
    app->CloseAllDocuments();
    QTest::qWait(1);
    // The data file as the first project left it, with the orders its engine keeps there.
    auto before = snapshot(dir);
    before.erase("sales.vrp");
    before.erase("backup of sales.vrp");
    int failed = 0;
    for (size_t limit = 1; limit < projectSize + 64; limit += 127) {
        restore(dir, before);
        prompts->requests.clear();
        const int status = inForkedCopy([this, limit] {
            onAFullDisk(limit);
            const bool made = app->DocTemplate()->OpenDocumentFile(QString()) != nullptr;
            const bool named = prompts->texts().join("|").contains("sales.vrp");
            return made ? 0 : named ? 1 : 2;
        });
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_TRUE(onlyProjectFiles()) << "limit " << limit;
        EXPECT_FALSE(fs::exists(path("backup of sales.vrp"))) << "limit " << limit;
        const int answer = WEXITSTATUS(status);
        EXPECT_NE(answer, 2) << "limit " << limit;
        if (answer != 0) {
            EXPECT_FALSE(fs::exists(path("sales.vrp"))) << "limit " << limit;
            ++failed;
        } else {
            EXPECT_NE(load(path("sales.vrp")), nullptr) << "limit " << limit;
        }
    }
    EXPECT_GT(failed, 5);
}

// Opened after a save that stopped between its data file and its project file, the project
// takes the former data file, its backup, and says so.
TEST_F(SaveTest, TheDataFilesBackupThatMatchesTheProjectIsUsed) {
    CVorelDoc* doc = renamedProject();
    ASSERT_NE(doc, nullptr);
    const std::string project = readFile(path("sales.vrp"));
    const std::string former = readFile(path("sales.vrd"));
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    doc->OnCloseDocument();
    QTest::qWait(1);
    writeFile(path("sales.vrp"), project);
    writeFile(path("backup of sales.vrd"), former);
    prompts->requests.clear();
    CVorelDoc* again = open(path("sales.vrp"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(firstName(*again->GetProject()), oldName);
    EXPECT_EQ(again->GetProject()->GetTreeCount(), 1);
    ASSERT_FALSE(prompts->requests.empty());
    EXPECT_TRUE(prompts->requests[0].text.contains("backup of sales.vrd"));
    // Its next save makes the pair whole again under the project's own names.
    ASSERT_TRUE(again->OnSaveDocument(again->GetPathName()));
    EXPECT_EQ(contentOnDisk(), 0);
    EXPECT_EQ(readFile(path("sales.vrd")), former);
}

// A data file that cannot be copied beside the new project file stops the save before
// anything is written, and the other project's data file is never rewritten.
TEST_F(SaveTest, AFailedCopyFailsTheSaveAndLeavesTheOtherProjectAlone) {
    CVorelDoc* doc = renamedProject();
    ASSERT_NE(doc, nullptr);
    const auto before = snapshot(dir);
    fs::create_directory(path("other"));
    fs::create_directory(path("other/copy.vrd")); // a folder where the copy would go
    prompts->requests.clear();
    EXPECT_FALSE(doc->OnSaveDocument(QString::fromStdString(path("other/copy.vrp"))));
    ASSERT_FALSE(prompts->requests.empty());
    EXPECT_TRUE(prompts->requests[0].text.contains("copy.vrd"))
        << prompts->requests[0].text.toStdString();
    EXPECT_EQ(filesIn(path("other")), std::set<std::string>{"copy.vrd"});
    EXPECT_EQ(snapshot(dir), before);
    EXPECT_TRUE(doc->NamesChanged());
    EXPECT_STREQ(doc->GetProject()->GetDataBase()->getExampleFileName(), path("sales.vrd").c_str());
    // With room for the copy the renamed data file is the new one; the first stays as it was.
    fs::remove(path("other/copy.vrd"));
    ASSERT_TRUE(doc->OnSaveDocument(QString::fromStdString(path("other/copy.vrp"))));
    EXPECT_EQ(readFile(path("sales.vrd")), before.at("sales.vrd"));
    std::unique_ptr<KVProject> copy = load(path("other/copy.vrp"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(firstName(*copy), "hue");
    EXPECT_EQ(copy->GetTreeCount(), 2);
}

// A save never writes a project file the user made read-only, whatever the folder allows.
TEST_F(SaveTest, AReadOnlyProjectFileIsRefused) {
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    const std::string saved = readFile(path("sales.vrp"));
    ASSERT_NE(doc->NewTree(0), nullptr);
    ASSERT_EQ(::chmod(path("sales.vrp").c_str(), 0444), 0);
    prompts->requests.clear();
    EXPECT_FALSE(doc->OnSaveDocument(doc->GetPathName()));
    ASSERT_FALSE(prompts->requests.empty());
    EXPECT_TRUE(prompts->requests[0].text.contains("could not be open for writing"));
    EXPECT_TRUE(prompts->requests[0].text.contains("sales.vrp"));
    EXPECT_EQ(readFile(path("sales.vrp")), saved);
    EXPECT_FALSE(fs::exists(path("backup of sales.vrp")) &&
                 readFile(path("backup of sales.vrp")) == saved);
    ::chmod(path("sales.vrp").c_str(), 0644);
}

// Temporary files a killed program left are removed by the next save of the same project;
// one another program is still writing is not.
TEST_F(SaveTest, StaleTemporaryFilesGoWithTheNextSave) {
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    writeFile(path("sales.vrp.tmpAbC123"), "left by a killed save");
    writeFile(path("sales.vrd.tmpXyZ789"), "left by a killed copy");
    writeFile(path("sales.vrp.tmpnotours"), "not a name this program makes");
    writeFile(path("other.vrp.tmpAbC123"), "another project's");
    const int held = ::open(path("sales.vrp.tmpHeld00").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    KVDataBase* data = doc->GetProject()->GetDataBase();
    data->attributeArray.names.replaceIndex("hue", 0);
    doc->OnNamesChanged(nullptr);
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"sales.vrp", "sales.vrd", "backup of sales.vrp",
                                                   "backup of sales.vrd", "sales.vrp.tmpnotours",
                                                   "other.vrp.tmpAbC123", "sales.vrp.tmpHeld00"}));
    ::close(held);
}

// Opened through a link, the project's data file is the one beside the real project file,
// and a save writes there.
TEST_F(SaveTest, AProjectOpenedThroughALinkUsesItsRealFolder) {
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->NewTree(0), nullptr);
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    doc->OnCloseDocument();
    QTest::qWait(1);
    fs::create_directory(path("links"));
    fs::create_symlink(path("sales.vrp"), path("links/sales.vrp"));
    // A data file of the same name beside the link belongs to something else.
    writeData("links/sales.vrd");
    const std::string decoy = readFile(path("links/sales.vrd"));
    writeFile(path("links/sales.vrd"), decoy + "x");
    CVorelDoc* again = open(path("links/sales.vrp"));
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->GetProject()->GetDataBase()->getExampleFileName(),
                 path("sales.vrd").c_str());
    ASSERT_TRUE(again->OnSaveDocument(again->GetPathName()));
    EXPECT_EQ(readFile(path("links/sales.vrd")), decoy + "x");
    EXPECT_TRUE(fs::is_symlink(path("links/sales.vrp")));
    EXPECT_EQ(load(path("sales.vrp"))->GetTreeCount(), 1);
}

// '\' is a character of a Linux name: a project in such a folder keeps its own data file, and
// Save As there writes both files.
TEST_F(SaveTest, ABackslashInAFolderNameIsACharacter) {
    fs::create_directory(path("a\\b"));
    fs::create_directory(path("a"));
    fs::create_directory(path("a/b"));
    answerWizard(writeData("a\\b/sales.vrd"));
    CVorelDoc* doc = qobject_cast<CVorelDoc*>(app->DocTemplate()->OpenDocumentFile(QString()));
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->NewTree(0), nullptr);
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    writeData("a/b/sales.vrd"); // a decoy where a split at '\' would look
    const std::string decoy = readFile(path("a/b/sales.vrd"));
    doc->OnCloseDocument();
    QTest::qWait(1);
    CVorelDoc* again = open(path("a\\b/sales.vrp"));
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->GetProject()->GetDataBase()->getExampleFileName(),
                 path("a\\b/sales.vrd").c_str());
    again->GetProject()->GetDataBase()->attributeArray.names.replaceIndex("hue", 0);
    again->GetProject()->GetDataBase()->attributeArray.labels.replaceIndex("hue", 0);
    again->OnNamesChanged(nullptr);
    ASSERT_TRUE(again->OnSaveDocument(QString::fromStdString(path("a\\b/c\\d.vrp"))));
    EXPECT_TRUE(fs::exists(path("a\\b/c\\d.vrd")));
    EXPECT_EQ(readFile(path("a/b/sales.vrd")), decoy);
    std::unique_ptr<KVProject> back = load(path("a\\b/c\\d.vrp"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(firstName(*back), "hue");
    EXPECT_EQ(back->GetTreeCount(), 1);
}

// Another copy of the program saved the same project meanwhile: the save asks before it
// writes, and never leaves a dictionary beside a data file of other names.
TEST_F(SaveTest, AProjectSavedByAnotherCopyIsNotOverwrittenWithoutAsking) {
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->NewTree(0), nullptr);
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    ASSERT_NE(doc->NewTree(0), nullptr); // this copy's work since: two trees
    const std::string mine = firstName(*doc->GetProject());
    const QString project = QString::fromStdString(path("sales.vrp"));
    for (bool rename : {false, true})
        for (int answer : {Prompt::IdCancel, Prompt::IdNo, Prompt::IdYes}) {
            SCOPED_TRACE(std::string(rename ? "renamed, " : "a tree added, ") +
                         std::to_string(answer));
            // Both copies start from this one's project as saved.
            doc->SetPathName(project, false);
            prompts->replies = {reply(Prompt::IdYes)};
            ASSERT_TRUE(doc->OnSaveDocument(project));
            prompts->replies.clear();
            prompts->requests.clear();
            ASSERT_TRUE(doc->OnSaveDocument(project));
            EXPECT_TRUE(prompts->requests.empty()); // what it wrote itself: no question
            // The other copy renames object 0 or not, removes a tree, saves.
            const pid_t child = ::fork();
            if (child == 0) {
                if (rename) {
                    KVAttributeArray& objects = doc->GetProject()->GetDataBase()->attributeArray;
                    objects.names.replaceIndex("hue", 0);
                    objects.labels.replaceIndex("hue", 0);
                    doc->OnNamesChanged(nullptr);
                }
                // No tree is built here: the engine's threads are not in a forked process.
                doc->GetProject()->RemoveTree(doc->GetProject()->GetTree(0));
                ::_exit(doc->OnSaveDocument(project) ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            const auto theirs = snapshot(dir);

            const QString other = QString::fromStdString(path("mine.vrp"));
            prompts->replies = {reply(answer), reply(Prompt::IdOK, other)};
            const bool saved = doc->OnSaveDocument(project);
            ASSERT_GE(prompts->requests.size(), 1u);
            EXPECT_TRUE(prompts->requests[0].text.contains("another program"));
            EXPECT_TRUE(prompts->requests[0].text.contains("sales.vrp"));
            std::unique_ptr<KVProject> there = load(path("sales.vrp"));
            ASSERT_NE(there, nullptr);
            if (answer == Prompt::IdCancel) {
                // Nothing written: the other copy's work stays.
                EXPECT_FALSE(saved);
                EXPECT_EQ(snapshot(dir), theirs);
                EXPECT_EQ(there->GetTreeCount(), 1);
            } else if (answer == Prompt::IdNo) {
                // This copy's project goes under another name, the other's stays.
                EXPECT_TRUE(saved);
                EXPECT_EQ(doc->GetPathName(), other);
                for (const char* name : {"sales.vrp", "sales.vrd"})
                    EXPECT_EQ(readFile(path(name)), theirs.at(name)) << name;
                EXPECT_EQ(there->GetTreeCount(), 1);
                std::unique_ptr<KVProject> elsewhere = load(path("mine.vrp"));
                ASSERT_NE(elsewhere, nullptr);
                EXPECT_EQ(elsewhere->GetTreeCount(), 2);
                EXPECT_EQ(firstName(*elsewhere), mine);
                fs::remove(path("mine.vrp"));
                fs::remove(path("mine.vrd"));
            } else {
                // This copy's project replaces the other's, with a data file of its names.
                EXPECT_TRUE(saved);
                EXPECT_EQ(there->GetTreeCount(), 2);
                EXPECT_EQ(firstName(*there), mine);
            }
        }
}
