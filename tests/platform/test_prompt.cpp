/*
 * Runs the Prompt functions against scripted answers and checks both what they return and what
 * they asked. A PromptLog made in the test takes the place of the user: replies are queued before
 * the call and used in order, and each question lands in requests, so a test can follow a whole
 * exchange by index. A reply holds just the part its dialog needs, such as a path, a button id, a
 * font or a colour. The filter conversion asks nothing and is checked on its text and on a real
 * QFileDialog.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include "platform/CPrompt.h"
#include "tests/support/TestPrompt.h"

namespace {
// ASSERT_TRUE leaves only this helper, so a failed open is reported but the calling test runs on.
// The file stays empty and is closed when f goes out of scope.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
Prompt::Reply file(const QString& path) {
    Prompt::Reply r;
    r.path = path;
    return r;
}
Prompt::Reply answer(int id) {
    Prompt::Reply r;
    r.answer = id;
    return r;
}
} // namespace

TEST(Prompt, FileFiltersInQtForm) {
    struct Case {
        const char* platform;
        const char* qt;
    } cases[] = {
        {"Text (*.txt)|*.txt|All Files (*.*)|*.*||",
         "Text (*.txt) (*.[tT][xX][tT]);;All Files (*.*) (*)"},
        {"Orevane Files (*.vrp]|*.vrp|All Files (*.*)|*.*||",
         "Orevane Files (*.vrp] (*.[vV][rR][pP]);;All Files (*.*) (*)"},
        {"Data (*.sav;*.por)|*.sav; *.por|", "Data (*.sav;*.por) (*.[sS][aA][vV] *.[pP][oO][rR])"},
        {"SAS|*.sd2|Never|*.x", "SAS (*.[sS][dD]2);;Never (*.[xX])"},
        {"", ""},
        {"Nothing after the name", ""},
    };
    // Name and pattern alternate between the bars, and a name without a pattern gives no filter.
    // Letters become two-case sets and digits stay, so *.sd2 turns into *.[sS][dD]2, while *.*
    // becomes a plain * that also takes names without a dot.
    for (const Case& c : cases)
        EXPECT_EQ(Prompt::FileFilterToQt(c.platform), c.qt) << c.platform;
    // The dialog shows the callers' names, not the patterns made for it.
    QFileDialog dlg;
    // The type list can be found as a child widget only in Qt's own dialog, not in the native one.
    dlg.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dlg.setNameFilter(Prompt::FileFilterToQt("Text (*.txt)|*.txt|All Files (*.*)|*.*||"));
    auto* types = dlg.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 2);
    EXPECT_EQ(types->itemText(0), "Text (*.txt)");
    EXPECT_EQ(types->itemText(1), "All Files (*.*)");
}

TEST(Prompt, SaveAddsTheExtensionAndAsksBeforeReplacing) {
    QTemporaryDir dir;
    const QString existing = dir.filePath("report.txt");
    touch(existing);
    PromptLog prompts;
    // One call uses all four replies: "report" becomes report.txt, which exists, the No leads to a
    // second file dialog, and the Yes accepts the same name.
    prompts.replies = {file(dir.filePath("report")), answer(Prompt::IdNo),
                       file(dir.filePath("report.txt")), answer(Prompt::IdYes)};
    EXPECT_EQ(Prompt::GetSaveFileName("Save", "Text (*.txt)", QString(), "txt"), existing);
    ASSERT_EQ(prompts.requests.size(), 4u);
    EXPECT_EQ(prompts.requests[0].kind, Prompt::Kind::SaveFile);
    EXPECT_EQ(prompts.requests[0].defaultExtension, "txt");
    EXPECT_EQ(prompts.requests[1].kind, Prompt::Kind::Message);
    EXPECT_EQ(prompts.requests[1].text, existing + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(prompts.requests[1].buttons, Prompt::YesNo);
    EXPECT_EQ(prompts.requests[1].icon, Prompt::Exclamation);
    EXPECT_EQ(prompts.requests[2].kind, Prompt::Kind::SaveFile); // No: another name is asked
    // A new name is taken at once; a name with an extension keeps it; a leading '.' is allowed.
    prompts.requests.clear();
    prompts.replies = {file(dir.filePath("new")), file(dir.filePath("keep.csv"))};
    EXPECT_EQ(Prompt::GetSaveFileName("Save", "", QString(), ".vrp"), dir.filePath("new.vrp"));
    EXPECT_EQ(Prompt::GetSaveFileName("Save", "", QString(), "txt"), dir.filePath("keep.csv"));
    // Neither name exists on disk, so each call made one request and no replace question. Both
    // replies are now used up.
    EXPECT_EQ(prompts.requests.size(), 2u);
    // Cancelled.
    EXPECT_EQ(Prompt::GetSaveFileName("Save", "", QString(), "txt"), "");
}

TEST(Prompt, OpenTakesTheDefaultExtensionOfAFileThatExists) {
    QTemporaryDir dir;
    touch(dir.filePath("sales.vrd"));
    PromptLog prompts;
    prompts.replies = {file(dir.filePath("sales")), file(dir.filePath("missing"))};
    EXPECT_EQ(Prompt::GetOpenFileName("Open", "", QString(), "vrd"), dir.filePath("sales.vrd"));
    // The extension is added here too, though no missing.vrd exists, so a returned name does not
    // prove that there is a file.
    EXPECT_EQ(Prompt::GetOpenFileName("Open", "", QString(), "vrd"), dir.filePath("missing.vrd"));
}

TEST(Prompt, FontAndColourDialogsAreAnswered) {
    PromptLog prompts;
    Prompt::Reply font;
    font.font = QFont("Courier", 14);
    Prompt::Reply colour;
    colour.color = QColor(0, 0, 128);
    prompts.replies = {font, answer(Prompt::IdCancel), colour, answer(Prompt::IdCancel)};
    QFont f("Times", 10);
    // The font goes both ways: Times is what the dialog starts from, and Courier comes back in the
    // same object. The flags reach the request unchanged.
    EXPECT_TRUE(Prompt::ChooseFont(&f, "Font", 0x20003));
    EXPECT_EQ(f.family(), "Courier");
    EXPECT_EQ(prompts.requests[0].kind, Prompt::Kind::Font);
    EXPECT_EQ(prompts.requests[0].font.family(), "Times");
    EXPECT_EQ(prompts.requests[0].fontFlags, 0x20003);
    // A cancel returns false and must leave the caller's font as it was.
    EXPECT_FALSE(Prompt::ChooseFont(&f));
    EXPECT_EQ(f.family(), "Courier");
    QColor c(Qt::red);
    EXPECT_TRUE(Prompt::ChooseColor(&c));
    EXPECT_EQ(c, QColor(0, 0, 128));
    // The two font calls took requests 0 and 1. The request keeps the starting red although c has
    // changed since.
    EXPECT_EQ(prompts.requests[2].kind, Prompt::Kind::Color);
    EXPECT_EQ(prompts.requests[2].color, QColor(Qt::red));
    EXPECT_FALSE(Prompt::ChooseColor(&c));
    EXPECT_EQ(c, QColor(0, 0, 128));
}
