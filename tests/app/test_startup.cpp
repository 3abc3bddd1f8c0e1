/*
 * Takes the application through its start: the command line, the language library and help paths,
 * the route of an opened file, the stored window placement, and the main window that InitInstance
 * builds. Rules with many cases are tables walked by one loop. The language, help and tooltip
 * tests feed their input through the application profile with setProfile and take it out with
 * clearProfile. The profile and the switch globals outlive a single test, so each value set must
 * be put back for the next one.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include "app/CMainFrame.h"
#include "app/CVorelApp.h"
#include "app/CVorelCommandLineInfo.h"
#include "app/CWindowPlacementRecord.h"
#include "platform/CProfileFile.h"
#include "platform/CProfileSection.h"
#include "platform/CPrompt.h"
#include "platform/CommandIds.h"
#include "platform/VorelFlags.h"
#include "tests/support/TestPrompt.h"
#include "util/KVStrList.h"

namespace {
void setProfile(const char* section, const char* entry, const QString& value) {
    // ASSERT_TRUE leaves only this helper when the write fails: the failure is recorded, but the
    // calling test goes on.
    ASSERT_TRUE(
        CProfileFile::Application().SetValue(QLatin1String(section), QLatin1String(entry), value));
}
// Removing the entry differs from storing an empty text: it makes the code under test see no
// setting.
void clearProfile(const char* section, const char* entry) {
    CProfileFile::Application().RemoveEntry(QLatin1String(section), QLatin1String(entry));
}

} // namespace

TEST(CommandLine, SwitchesInAnyCaseAndOthersIgnored) {
    struct Case {
        QStringList args;
        bool splash;
        int ds, wizard;
        QString file;
    } cases[] = {
        {{}, true, 0, 0, {}},
        {{"-quiet"}, false, 0, 0, {}},
        {{"-QUIET", "-ds"}, false, 1, 0, {}},
        {{"-WizardNp", "/data/p.vrp"}, true, 0, 1, "/data/p.vrp"},
        {{"-Embedding", "-Automation", "-p", "-dde"}, true, 0, 0, {}},
        {{"a.vrp", "b.vrp"}, true, 0, 0, "a.vrp"},
        {{"--quiet", "/tmp/x.csv"}, false, 0, 0, "/tmp/x.csv"},
    };
    for (const Case& c : cases) {
        // The parser writes these two switches to globals, not to the info object, so a value from
        // the previous row would otherwise leak into this one.
        gSwitchDS = 0;
        gSwitchWizardNP = 0;
        CVorelCommandLineInfo info;
        // A switch is matched with one or two dashes and in any case. Unknown switches are skipped
        // without being taken for a file name, and of two file names the first is kept, so a.vrp
        // b.vrp gives a.vrp.
        info.ParseCommandLine(c.args);
        EXPECT_EQ(info.m_bShowSplash, c.splash) << c.args.join(' ').toStdString();
        EXPECT_EQ(gSwitchDS, c.ds) << c.args.join(' ').toStdString();
        EXPECT_EQ(gSwitchWizardNP, c.wizard) << c.args.join(' ').toStdString();
        EXPECT_EQ(info.m_strFileName, c.file);
    }
    gSwitchDS = gSwitchWizardNP = 0;
}

TEST(Language, LibraryPathRules) {
    struct Case {
        const char* language; // null: no entry
        const char* folder;
        QString code, path;
    } cases[] = {
        {"EN", "/opt/lang", "EN", ""},
        {"en", "/opt/lang", "EN", ""}, // upper-cased when read
        {"fr", "/opt/lang", "FR", "/opt/lang/DOVRINFR.so"},
        {"FR", "/opt/lang/", "FR", "/opt/lang/DOVRINFR.so"}, // no second separator
        {"DEU", "/opt/lang", "DEU", "/opt/lang/DOVRINDEU.so"},
        {nullptr, "/opt/lang", "", ""}, // no code: nothing is loaded
        {"F", "/opt/lang", "F", ""},
        {"FRAN", "/opt/lang", "FRAN", ""},
        {"F1", "/opt/lang", "F1", ""},
        {"../X", "/opt/lang", "../X", ""},
        {"FR", "", "FR", ""},     // no configured folder: never the loader's search path
        {"FR", "lang", "FR", ""}, // nor a folder relative to wherever the program runs
    };
    // A path results only from a code of two or three letters other than EN, together with an
    // absolute folder. For example fr is read as FR and gives /opt/lang/DOVRINFR.so, while F1 and
    // ../X keep their code but give an empty path, so profile text cannot steer the loader to
    // another folder.
    for (const Case& c : cases) {
        if (c.language)
            setProfile("Orevane", "Language", QLatin1String(c.language));
        else
            clearProfile("Orevane", "Language");
        setProfile("Orevane", "LangPath", QLatin1String(c.folder));
        EXPECT_EQ(CVorelApp::GetLanguage(), c.code);
        // The path is built from the code as read back from the profile, so upper-casing and path
        // building are checked together.
        EXPECT_EQ(CVorelApp::GetLanguageLibraryPath(CVorelApp::GetLanguage()), c.path)
            << (c.language ? c.language : "(none)") << " " << c.folder;
    }
    // Both entries go, since a language left behind would change the texts and help file of later
    // tests.
    clearProfile("Orevane", "Language");
    clearProfile("Orevane", "LangPath");
}

TEST(Language, HelpFileName) {
    clearProfile("Orevane", "Help");
    // The guide shipped beside the program's bin folder; English for a language without one.
    const QString shipped =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/orevane/DOVRINEN.html");
    // With no Help entry the language makes no difference here, and even FR falls back to the
    // English guide.
    EXPECT_EQ(CVorelApp::GetHelpFilePath("EN"), shipped);
    EXPECT_EQ(CVorelApp::GetHelpFilePath(""), shipped);
    EXPECT_EQ(CVorelApp::GetHelpFilePath("FR"), shipped);
    setProfile("Orevane", "Help", "/usr/share/doc/orevane");
    // A configured folder switches to a file named after the language: FR gives DOVRINFR.html in
    // that folder.
    EXPECT_EQ(CVorelApp::GetHelpFilePath("FR"), "/usr/share/doc/orevane/DOVRINFR.html");
    clearProfile("Orevane", "Help");
}

TEST(Language, InstalledLanguagesInProfileOrder) {
    CVorelApp app;
    setProfile("Language", "Francais", "FR");
    setProfile("Language", "English", "EN");
    setProfile("Language", "Deutsch", "DE");
    // Stored in lower case on purpose: the name lookup below must still match it to the code EN.
    setProfile("Orevane", "Language", "en");
    KVStrList names, codes;
    // The two lists run in parallel, so index 1 is English in one and EN in the other. The order
    // is that of the profile entries, not alphabetical, which would put Deutsch first.
    EXPECT_EQ(app.GetLanguages(&names, &codes), 0);
    ASSERT_EQ(names.getCount(), 3);
    EXPECT_STREQ(names[0], "Francais");
    EXPECT_STREQ(names[2], "Deutsch");
    EXPECT_STREQ(codes[1], "EN");
    QString name, code;
    app.GetLanguageName(&name);
    EXPECT_EQ(name, "English");
    // The lookup by name ignores case, as deutsch finds the entry Deutsch.
    app.GetLanguageCode("deutsch", &code);
    EXPECT_EQ(code, "DE");
    setProfile("Orevane", "Language", "XX");
    app.GetLanguageName(&name);
    // An unknown code clears the output, which still held English from the call above.
    EXPECT_EQ(name, "");
    clearProfile("Orevane", "Language");
}

TEST(OpenFile, RouteByExtension) {
    struct Case {
        QString path;
        CVorelApp::OpenRoute route;
        QString project;
    } cases[] = {
        {"/d/p.vrd", CVorelApp::OpenRoute::DataFile, "/d/p.vrp"},
        {"/d/P.VRD", CVorelApp::OpenRoute::DataFile, "/d/P.vrp"},
        {"C:\\d\\p.Vrd", CVorelApp::OpenRoute::DataFile, "C:/d/p.vrp"},
        {"/d/t.txt", CVorelApp::OpenRoute::TextFile, ""},
        {"/d/t.CSV", CVorelApp::OpenRoute::TextFile, ""},
        {"/d/t.asc", CVorelApp::OpenRoute::TextFile, ""},
        {"/d/p.vrp", CVorelApp::OpenRoute::Standard, ""},
        {"/d/book.xls", CVorelApp::OpenRoute::Standard, ""},
        {"/d/noext", CVorelApp::OpenRoute::Standard, ""},
        {"/d.csv/noext", CVorelApp::OpenRoute::Standard, ""},
    };
    for (const Case& c : cases) {
        // A fresh string for each row, so that a route without a project is seen to give an empty
        // one.
        QString project;
        // Only the extension of the last path part counts: /d.csv/noext has none and takes the
        // standard route. A data file also yields its project path, with the base name kept as
        // typed, the extension replaced by vrp and backslashes turned into slashes, so C:\d\p.Vrd
        // gives C:/d/p.vrp.
        EXPECT_EQ(CVorelApp::RouteFor(c.path, &project), c.route) << c.path.toStdString();
        EXPECT_EQ(project, c.project);
    }
}

TEST(Placement, StoredPlacementParsing) {
    struct Case {
        QString text;
        int result;
        uint32_t show;
    } cases[] = {
        {"0 1 -1 -1 -1 -1 10 20 610 420", 0, 1},    {"0 3 -1 -1 -1 -1 0 0 800 600", 0, 3},
        {"0 2 -1 -1 -1 -1 10 20 610 420", 0, 1}, // stored minimised: restored as a normal window
        {"2 7 -1 -1 -1 -1 10 20 610 420", 0, 1},    {"0 9 -1 -1 -1 -1 10 20 610 420", 0, 9},
        {"0 1 -1 -1 -1 -1 10 20 610", 1, 0},        // nine numbers
        {"0 1 -1 -1 -1 -1 1024 20 1100 420", 1, 0}, // left at the screen width
        {"0 1 -1 -1 -1 -1 10 768 610 900", 1, 0},   {"0 1 -1 -1 -1 -1 -5 20 610 420", 1, 0},
        {"0 1 -1 -1 -1 -1 x 20 610 420", 1, 0},     {"", 1, 0},
    };
    for (const Case& c : cases) {
        CWindowPlacementRecord r;
        // The screen is 1024 by 768 and the last four numbers are left, top, right and bottom. The
        // left edge must lie from 0 to 1023 and the top below 768, so 1024 is refused although it
        // is only one past the last column. Show values 2 and 7 become 1, while 3 and 9 are kept.
        EXPECT_EQ(r.Parse(c.text, 1024, 768), c.result) << c.text.toStdString();
        // The show value is compared only for accepted text; the 0 in the refused rows is filler.
        if (c.result == 0) {
            EXPECT_EQ(r.showCmd, c.show) << c.text.toStdString();
        }
    }
    CWindowPlacementRecord r;
    ASSERT_EQ(r.Parse("0 1 -1 -1 -1 -1 10 20 610 420", 1024, 768), 0);
    // Formatting a parsed record gives back the same ten numbers, so saving an unchanged placement
    // does not alter it.
    EXPECT_EQ(r.Format(), "0 1 -1 -1 -1 -1 10 20 610 420");
}

TEST(MainFrame, ToolTipsSetting) {
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    CMainFrame* frame = app.MainFrame();
    struct Case {
        const char* text;
        int setting;
    } cases[] = {{"", 1}, {"0", 0}, {"1", 1}, {"7", 7}, {"off", 0}, {"2x", 2}};
    for (const Case& c : cases) {
        setProfile("Dovrin Prefs", "ToolTips", QLatin1String(c.text));
        // The text is read as a leading number: 2x gives 2 and off gives 0, while an empty entry
        // counts as 1. Any value other than 0 turns tooltips on.
        EXPECT_EQ(frame->ApplyToolTips(), c.setting) << c.text;
        EXPECT_EQ(frame->ToolTipsOn(), c.setting != 0);
    }
    // With tooltips off a toolbar button's tooltip request is swallowed.
    QWidget* button = frame->StandardBar()->widgetForAction(frame->Action(Cmd::FileOpen));
    ASSERT_NE(button, nullptr);
    auto requestTip = [button] {
        // Hides a tip left from an earlier request, which would otherwise be mistaken for the
        // answer to this one.
        QToolTip::hideText();
        QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(button, &tip);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    setProfile("Dovrin Prefs", "ToolTips", "0");
    // A changed profile entry takes effect only once it is applied, so each change is followed by
    // this call.
    frame->ApplyToolTips();
    EXPECT_EQ(requestTip(), "");
    setProfile("Dovrin Prefs", "ToolTips", "1");
    frame->ApplyToolTips();
    EXPECT_EQ(requestTip(), "Open");
    QToolTip::hideText();
    clearProfile("Dovrin Prefs", "ToolTips");
}

TEST(MainFrame, StartsWithToolbarsStatusBarAndNoProject) {
    // Created before the application so that it also catches a prompt raised during the start.
    PromptLog prompts;
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    CMainFrame* frame = app.MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->WorkArea()->subWindowList().isEmpty());
    EXPECT_TRUE(prompts.requests.empty());
    EXPECT_EQ(frame->StandardBar()->windowTitle(), "Standard");
    EXPECT_EQ(frame->ModelBar()->windowTitle(), "Model");
    EXPECT_EQ(frame->MineBar()->windowTitle(), "Mine");
    // In Qt a separator in a toolbar is an action too, so adding one changes these counts.
    EXPECT_EQ(frame->StandardBar()->actions().size(), 11);
    EXPECT_EQ(frame->ModelBar()->actions().size(), 13);
    EXPECT_EQ(frame->MineBar()->actions().size(), 4);
    QStringList indicators;
    // The status bar may hold other labels; the indicators are those that carry a control id.
    for (QLabel* l : frame->statusBar()->findChildren<QLabel*>())
        if (l->property("vorelControlId").isValid()) indicators << l->text();
    EXPECT_EQ(indicators, QStringList({"CAP", "NUM", "SCRL"}));
    // Without a project: commands no one handles are disabled, the application's are enabled.
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->Action(Cmd::FileNew)->isEnabled());
    EXPECT_TRUE(frame->Action(Cmd::FileOpen)->isEnabled());
    EXPECT_FALSE(frame->Action(Cmd::FileSave)->isEnabled());
    EXPECT_FALSE(frame->Action(Cmd::BuildFullTree)->isEnabled());
    EXPECT_FALSE(frame->Action(Cmd::CopyTreePicture)->isEnabled());
    QStringList menus;
    for (QAction* a : frame->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, QStringList({"&File", "&View", "&Help"}));

    frame->resize(760, 420);
    // Lets the resize and its layout be processed before the window is drawn into the picture.
    QTest::qWait(20);
    const QString png = QStringLiteral(KV_TEST_BINARY_DIR) + "/main_window.png";
    ASSERT_TRUE(frame->grab().save(png));
}

TEST(MainFrame, IdleAsksForMoreUpToCount1000) {
    // The values sit at the start and on both sides of the limit: 999 still asks for another idle
    // call, and 1000 ends the round.
    CVorelApp app;
    for (long c : {0L, 1L, 2L, 999L})
        EXPECT_TRUE(app.OnIdle(c)) << c;
    EXPECT_FALSE(app.OnIdle(1000));
}
