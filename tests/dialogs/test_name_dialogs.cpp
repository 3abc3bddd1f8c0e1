// The node label, tree name and Segment dialogs driven through their data exchange, with the
// segment's file written beside the chosen one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "dialogs/tree/CNodeLabelDlg.h"
#include "dialogs/tree/CSegmentDlg.h"
#include "dialogs/tree/CTreeNameDlg.h"
#include "dialogs/tree/SegmentFile.h"
#include "dialogs/tree/TreeDialogIds.h"
#include "dialogs/tree/TreeDialogs.h"
#include "platform/CSafeFileWriter.h"
#include "tests/project/ProjectFixture.h"
#include "tests/support/TestPrompt.h"

namespace {

using namespace TreeDialogIds;
using kvproject::readFile;
using kvproject::writeFile;

// The id must name a line edit: qobject_cast gives null for a control of another class, and the
// callers use the result without a check.
QLineEdit* edit(QWidget* dialog, int id) {
    return qobject_cast<QLineEdit*>(FindControl(dialog, id));
}

// ASSERT_TRUE returns from the enclosing function, so this helper must return void, and a failed
// save ends the helper but not the test that called it. The events are processed before the grab
// so that pending layout and paint work is done first.
void grab(QWidget* dialog, const char* name) {
    dialog->show();
    dialog->adjustSize();
    QApplication::processEvents();
    ASSERT_TRUE(dialog->grab().save(QStringLiteral(KV_TEST_BINARY_DIR "/") + name));
    dialog->hide();
}

TEST(NodeLabelDialog, TakesAnyStorableTextTheEmptyOneToo) {
    PromptLog prompts;
    CNodeLabelDlg d;
    // The label is held as single bytes, so the accented letter is the one byte 0xE9 here and a
    // Unicode character in the field. It is set before Prepare, which fills the field from it.
    d.m_label = "caf\xe9";
    d.Prepare();
    EXPECT_EQ(d.windowTitle(), "Node Label");
    EXPECT_EQ(edit(&d, NodeLabelEdit)->text(), QString::fromUtf8("café"));
    grab(&d, "node_label.png");
    // The accented letter was accepted as a stored label above, so the arrow U+2192 alone causes
    // the refusal.
    edit(&d, NodeLabelEdit)->setText(QString::fromUtf8("caf\u00e9 \u2192"));
    d.OnOK();
    EXPECT_EQ(d.result(), 0) << "a character outside the data's set keeps it open";
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(prompts.requests[0].text,
              QString::fromUtf8("\"caf\u00e9 \u2192\" holds a character that cannot be stored."));
    // A refused OK must not write a partial or converted text back to the member.
    EXPECT_EQ(d.m_label, "caf\xe9");
    // An empty label is valid and closes the dialog with 1, unlike an empty tree name, which is
    // refused.
    edit(&d, NodeLabelEdit)->clear();
    d.OnOK();
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(d.m_label, "");
}

// Members are built in the order declared: project needs dir, so dir must stay above it.
struct TreeNameTest : ::testing::Test {
    std::string dir = kvproject::testDir();
    std::unique_ptr<KVProject> project = kvproject::newProject(dir, "names");
    PromptLog prompts;
    KVIndTree* first = nullptr;
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the bodies may use project
        // and first unchecked.
        ASSERT_TRUE(project);
        first = kvproject::addTree(*project, "Alpha");
        kvproject::addTree(*project, "Beta");
    }
    // The name typed and OK pressed: the result, the name the dialog then holds and its field.
    struct Outcome {
        int result;
        std::string name;
        QString field;
    };
    // Each call opens a new dialog on the same tree, so no typed text carries over from one case
    // to the next. The outcome is copied out before the dialog is destroyed.
    Outcome typed(const QString& name) {
        CTreeNameDlg d(project.get(), first);
        d.Prepare();
        edit(&d, TreeNameEdit)->setText(name);
        d.OnOK();
        return {d.result(), d.EditedName(), edit(&d, TreeNameEdit)->text()};
    }
};

TEST_F(TreeNameTest, RefusesTakenAndEmptyNamesAndRestoresTheNameAtOpening) {
    const QString greek = QString::fromUtf8("\u0393amma");
    struct Case {
        QString name;
        int result;
        std::string kept; // the name read after OK
        QString field;    // what the field shows afterwards
        QString message;
        int icon;
    };
    const QString taken = "This name already exists. Give a new name.";
    // Names are compared without regard to case: "beta" collides with the tree "Beta". "ALPHA"
    // passes although it matches "Alpha" in the same way, because that is the edited tree's own
    // name. A taken or empty name puts "Alpha" back into the field.
    const Case cases[] = {
        {"beta", 0, "Alpha", "Alpha", taken, Prompt::NoIcon},
        {"", 0, "Alpha", "Alpha", taken, Prompt::NoIcon},
        {"ALPHA", 1, "ALPHA", "ALPHA", "", 0},
        {"Gamma", 1, "Gamma", "Gamma", "", 0},
        // Kept in the field to be corrected; the name is not taken.
        {greek, 0, "Alpha", greek, "\"" + greek + "\" holds a character that cannot be stored.",
         Prompt::Exclamation},
    };
    for (const Case& c : cases) {
        // The log grows with each prompt, so it is emptied to let the size check below count one
        // case only.
        prompts.requests.clear();
        const Outcome o = typed(c.name);
        EXPECT_EQ(o.result, c.result) << c.name.toStdString();
        EXPECT_EQ(o.name, c.kept) << c.name.toStdString();
        EXPECT_EQ(o.field, c.field) << c.name.toStdString();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompts.requests.empty());
        } else {
            ASSERT_EQ(prompts.requests.size(), 1u);
            EXPECT_EQ(prompts.requests[0].text, c.message);
            EXPECT_EQ(prompts.requests[0].icon, c.icon);
        }
    }
    // Since "ALPHA" and "Gamma" were accepted without touching the tree, each case above really
    // started from "Alpha". Applying the name is left to the caller.
    EXPECT_STREQ(first->getName(), "Alpha") << "the dialog renames nothing itself";
}

TEST_F(TreeNameTest, Screenshot) {
    CTreeNameDlg d(project.get(), first);
    d.Prepare();
    EXPECT_EQ(d.windowTitle(), "Tree Name");
    EXPECT_EQ(edit(&d, TreeNameEdit)->text(), "Alpha");
    grab(&d, "tree_name.png");
}

struct SegmentTest : ::testing::Test {
    std::string dir = kvproject::testDir();
    PromptLog prompts;
    // The text has CRLF between its lines, none after the last, and a lone byte 0xE9, so a changed
    // line end, an added one or a re-encoding would show in the saved file.
    const std::string text = "colour = red\r\nsize > 3.5\r\nname = caf\xe9";

    std::string path(const char* name) { return dir + "/" + name; }
    // Save with the file dialog answered by the path; the dialog's result.
    int save(const std::string& answer) {
        // The reply is queued before OnOK, which asks for the file. An empty answer acts as a
        // cancelled file dialog.
        CSegmentDlg d;
        d.m_text = text;
        d.Prepare();
        Prompt::Reply reply;
        reply.path = QString::fromStdString(answer);
        prompts.replies.push_back(reply);
        d.OnOK();
        return d.result();
    }
};

TEST_F(SegmentTest, SavesTheBytesAsTheyAreWithATextExtension) {
    EXPECT_EQ(save(path("segment")), 1);
    ASSERT_GE(prompts.requests.size(), 1u);
    EXPECT_EQ(prompts.requests[0].kind, Prompt::Kind::SaveFile);
    EXPECT_EQ(prompts.requests[0].defaultExtension, "txt");
    EXPECT_EQ(prompts.requests[0].filter, Prompt::FileFilterToQt("Text (*.txt)|*.txt|All Files "
                                                                 "(*.*)|*.*||"));
    EXPECT_EQ(readFile(path("segment.txt")), text);
    // No line end after the last line, nothing left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(SegmentTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
    writeFile(path("old.txt"), "keep me");
    Prompt::Reply no;
    no.answer = Prompt::IdNo;
    CSegmentDlg d;
    d.m_text = text;
    d.Prepare();
    Prompt::Reply first;
    first.path = QString::fromStdString(path("old.txt"));
    // Replies are used in order: the existing file is chosen, its replacement is declined, and the
    // file dialog that then opens again gets an empty path, which cancels it. That makes the three
    // requests counted below.
    prompts.replies = {first, no, Prompt::Reply{}};
    d.OnOK();
    EXPECT_EQ(d.result(), 1) << "no other name given: nothing saved, the dialog ends";
    EXPECT_EQ(readFile(path("old.txt")), "keep me");
    ASSERT_EQ(prompts.requests.size(), 3u);
    EXPECT_TRUE(prompts.requests[1].text.endsWith("already exists.\nDo you want to replace it?"));

    Prompt::Reply yes;
    yes.answer = Prompt::IdYes;
    prompts.requests.clear();
    prompts.replies = {first, yes};
    CSegmentDlg again;
    again.m_text = text;
    again.Prepare();
    again.OnOK();
    EXPECT_EQ(again.result(), 1);
    EXPECT_EQ(readFile(path("old.txt")), text);
}

TEST_F(SegmentTest, CancelInTheFileDialogWritesNothingAndCloses) {
    EXPECT_EQ(save(""), 1);
    // The count of zero relies on the test directory starting out empty.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 0);
}

TEST_F(SegmentTest, AFailedWriteIsReportedAndLeavesTheDialogAndTheFiles) {
    std::filesystem::create_directory(path("folder.txt"));
    writeFile(path("kept.txt"), "kept");
    struct Case {
        std::string target;
        const char* message;
    };
    const Case cases[] = {
        {path("folder.txt"), "is a folder, not a file."},
        {path("missing/segment.txt"), "contains an invalid path."},
    };
    for (const Case& c : cases) {
        prompts.requests.clear();
        // The folder "exists": its replacement is asked first.
        Prompt::Reply yes;
        yes.answer = Prompt::IdYes;
        Prompt::Reply file;
        file.path = QString::fromStdString(c.target);
        prompts.replies = {file, yes};
        CSegmentDlg d;
        d.m_text = text;
        d.Prepare();
        d.OnOK();
        // A failed write keeps the dialog open with 0, whereas a cancelled file dialog ends it
        // with 1.
        EXPECT_EQ(d.result(), 0) << c.target;
        ASSERT_FALSE(prompts.requests.empty());
        // The report is the last prompt whether or not a replacement question came before it,
        // hence back().
        EXPECT_TRUE(prompts.requests.back().text.endsWith(c.message))
            << prompts.requests.back().text.toStdString();
        EXPECT_EQ(prompts.requests.back().icon, Prompt::Exclamation);
    }
    EXPECT_TRUE(std::filesystem::is_directory(path("folder.txt")));
    EXPECT_FALSE(std::filesystem::exists(path("missing")));

    // A write that fails at the last step leaves the old file whole.
    CSafeFileWriter::StepHook() = [this](const char* step) {
        // At the rename step the hook deletes the temporary file, so there is nothing left to
        // rename. The prefix ends in a dot, so "kept.txt.something" matches but "kept.txt" itself
        // does not.
        if (std::string(step) != "rename") return;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().rfind("kept.txt.", 0) == 0)
                std::filesystem::remove(e.path());
    };
    EXPECT_NE(WriteSegmentFile(path("kept.txt"), text), 0);
    // The hook outlives this test and captures this, so it must be cleared before the next write
    // and before the fixture goes away.
    CSafeFileWriter::StepHook() = nullptr;
    EXPECT_EQ(readFile(path("kept.txt")), "kept");

    // Root is not bound by permission bits, so the check would not hold there. A rename by itself
    // needs only a writable directory; EACCES shows that the read-only mode of the target is
    // respected too.
    if (::geteuid() != 0) {
        ::chmod(path("kept.txt").c_str(), 0444);
        EXPECT_EQ(WriteSegmentFile(path("kept.txt"), text), EACCES);
        EXPECT_EQ(readFile(path("kept.txt")), "kept");
    }
    EXPECT_EQ(FileErrorText(EACCES, "/x/y.txt"), "Access to /x/y.txt was denied.");
    EXPECT_EQ(FileErrorText(ENOSPC, "y.txt"), "The disk is full while writing y.txt.");
}

TEST_F(SegmentTest, ShowsOneTestALineAndClosesWithoutSaving) {
    CSegmentDlg d;
    d.m_text = text;
    d.Prepare();
    EXPECT_EQ(d.windowTitle(), "Segmented Records");
    auto* shown = qobject_cast<QPlainTextEdit*>(FindControl(&d, SegmentText));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isReadOnly());
    // The view gives plain line feeds where the segment has CRLF, and the byte 0xE9 appears as its
    // character.
    EXPECT_EQ(shown->toPlainText(), QString::fromUtf8("colour = red\nsize > 3.5\nname = café"));
    grab(&d, "segment.png");
    d.OnCancel();
    // Cancel has its own result, 2, distinct from 0 for a dialog still open and 1 for one ended by
    // OK.
    EXPECT_EQ(d.result(), 2);
    EXPECT_TRUE(prompts.requests.empty());
}

TEST_F(SegmentTest, ThePartRunsTheSegmentAndNameDialogs) {
    CTreeDialogsPart part;
    std::vector<QString> titles;
    // The runner takes the place of the modal loop, which would otherwise wait for a user: it
    // notes the title, presses OK and hands back the result. Only the label dialog gets text
    // typed, picked out by the cast.
    CTreeDialogBase::ModalRunner() = [&titles](CTreeDialogBase& d) {
        titles.push_back(d.windowTitle());
        if (auto* label = dynamic_cast<CNodeLabelDlg*>(&d))
            edit(label, NodeLabelEdit)->setText("new label");
        d.OnOK();
        return d.result();
    };
    // The empty reply cancels the file dialog that OK opens in the segment dialog, so no file is
    // written.
    prompts.replies.push_back(Prompt::Reply{});
    part.Segment(text);
    std::string name = "old";
    EXPECT_TRUE(part.NodeLabel(nullptr, &name));
    EXPECT_EQ(name, "new label");
    // The runner holds a reference to the local titles, so it must be reset before this test
    // returns.
    CTreeDialogBase::ModalRunner() = nullptr;
    EXPECT_EQ(titles, (std::vector<QString>{"Segmented Records", "Node Label"}));
}

} // namespace
