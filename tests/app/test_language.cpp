/*
 * Checks that a language library replaces the built-in texts, menus and message tables, and when
 * it is not loaded. InitInstance reads the language code and folder from the profile, so
 * setLanguage has to come before it. The replaced tables are global and outlast the app, so the
 * fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>

#include "app/CMainFrame.h"
#include "app/CToolbarsDialog.h"
#include "app/CVorelApp.h"
#include "data/KVFileError.h"
#include "data/KVMessageTables.h"
#include "platform/CProfileFile.h"
#include "platform/VorelResources.h"
#include "util/KVStrList.h"

namespace {
void setLanguage(const QString& code, const QString& folder) {
    auto& p = CProfileFile::Application();
    p.SetValue("Orevane", "Language", code);
    p.SetValue("Orevane", "LangPath", folder);
}

// Walks the table in force at the moment, built-in or replaced, up to the row with a negative
// code; an unknown code gives nullptr.
const char* fileErrorText(int code) {
    for (const _KVErrMsg* e = KVFileError::_sArrayError; e->code >= 0; ++e)
        if (e->code == code) return e->text;
    return nullptr;
}

class LanguageLibrary : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, so later tests get the built-in texts. Strings
    // and message tables are reset by separate calls, and both are needed.
    void TearDown() override {
        VorelRes::SetLanguageTable(nullptr);
        INDResetMessages();
        auto& p = CProfileFile::Application();
        p.RemoveEntry("Orevane", "Language");
        p.RemoveEntry("Orevane", "LangPath");
    }
};
} // namespace

TEST_F(LanguageLibrary, ReplacesStringsDialogTextsMenusAndMessageTables) {
    // Copied before the library replaces the table, to compare with the text after the reset.
    const std::string english = fileErrorText(4);
    setLanguage("xx", QStringLiteral(KV_TEST_LANG_DIR));
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    EXPECT_TRUE(app.LanguageLoaded());
    EXPECT_EQ(VorelRes::String(300), "Erreur inconnue.");
    EXPECT_EQ(VorelRes::String(10023), "Standard"); // not in the library: built-in text
    KVStrList names;
    names.loadString(10022, ','); // the foundation library's lists read the same texts
    ASSERT_EQ(names.getCount(), 3);
    EXPECT_STREQ(names[2], "Fouille");
    CToolbarsDialog dlg(app.MainFrame());
    EXPECT_EQ(dlg.ToolTipsBox()->text(), "&Afficher les bulles");
    EXPECT_EQ(dlg.m_names.value(1), "Modele");
    QMenu* file = app.MainFrame()->Popup(128, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->title(), "&Fichier");
    EXPECT_EQ(app.MainFrame()->Popup(128, 1),
              nullptr); // the library's menu replaces the whole menu
    EXPECT_STREQ(fileErrorText(4), "Ce fichier ne peut pas etre lu:\n%s.");
    INDResetMessages();
    EXPECT_EQ(fileErrorText(4), english);
}

TEST_F(LanguageLibrary, LoadedFromTheConfiguredFolderOnly) {
    QTemporaryDir empty;
    // Each row departs in one point from the pair that loads in the test above. "X" and "XX/" are
    // codes of the wrong length.
    struct Case {
        QString code, folder;
    } cases[] = {
        {"XX", empty.path()},                     // the library lies elsewhere
        {"EN", QStringLiteral(KV_TEST_LANG_DIR)}, // English never loads a library
        {"X", QStringLiteral(KV_TEST_LANG_DIR)},
        {"XX/", QStringLiteral(KV_TEST_LANG_DIR)},
        {"XX", QStringLiteral("lang")}, // relative: not searched from the working folder
    };
    for (const Case& c : cases) {
        setLanguage(c.code, c.folder);
        // A new app for each row, because the language is chosen during InitInstance.
        CVorelApp app;
        ASSERT_TRUE(app.InitInstance({"-quiet"}));
        EXPECT_FALSE(app.LanguageLoaded()) << c.code.toStdString() << " " << c.folder.toStdString();
        EXPECT_EQ(VorelRes::String(300), "Unknown error.");
    }
}

TEST_F(LanguageLibrary, TableWithoutTerminatorIsRefused) {
    const VorelResource unterminated[] = {{kResString, 0, 300, "a"}, {kResString, 0, 301, "b"}};
    // Two rows are given and neither is kResEnd, so the table is refused with -1. Had it been
    // taken, text 300 would read "a".
    EXPECT_EQ(VorelRes::SetLanguageTable(unterminated, 2), -1);
    EXPECT_EQ(VorelRes::String(300), "Unknown error.");
}
