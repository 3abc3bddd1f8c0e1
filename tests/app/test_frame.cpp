/*
 * Runs the splash, toolbars, About box, printing and help, mostly against a started CVorelApp.
 * Settings pass through the application profile, which outlives each app, so entries are written
 * before the code that reads them and removed afterwards to give later tests the defaults. Modal
 * dialogs would block a test, so the answer is prepared first: a timer for the Toolbars dialog, a
 * PromptLog for print setup and help. Apps started without -quiet show the splash, and only the
 * splash tests do that.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPrinter>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/CToolbarsDialog.h"
#include "app/CVorelApp.h"
#include "platform/CProfileFile.h"
#include "platform/CProfileSection.h"
#include "platform/CProgressDlg.h"
#include "platform/CStartupSplash.h"
#include "platform/CWizard.h"
#include "platform/CWizardPage.h"
#include "platform/CommandIds.h"
#include "platform/KVSysPrintDialog.h"
#include "platform/VorelFlags.h"
#include "tests/support/TestPrompt.h"

namespace {
// Answers the next modal Toolbars dialog: which toolbars stay checked, tooltips, OK or Cancel.
void answerToolbars(bool standard, bool model, bool mine, bool tips, bool ok) {
    // Call this before opening the dialog: OnViewToolbars blocks in a modal loop, and the zero
    // timer fires inside that loop, when the dialog is the active modal widget. The arguments are
    // captured by copy because this function has returned by then.
    QTimer::singleShot(0, [=] {
        auto* dlg = qobject_cast<CToolbarsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        // The order must match the rows of the dialog's list: 0 standard, 1 model, 2 mine.
        const bool shown[3] = {standard, model, mine};
        for (int i = 0; i < 3; ++i)
            dlg->CheckList()->item(i)->setCheckState(shown[i] ? Qt::Checked : Qt::Unchecked);
        dlg->ToolTipsBox()->setChecked(tips);
        if (ok)
            dlg->accept();
        else
            dlg->reject();
    });
}
QString profile(const char* section, const char* entry) {
    return CProfileFile::Application().Value(QLatin1String(section), QLatin1String(entry));
}
} // namespace

// Depths of 8 bits and less get bitmap 203, 16 and more get 102; nothing is laid down for depths
// in between.
TEST(Splash, BitmapByScreenDepth) {
    EXPECT_EQ(CStartupSplash::BitmapIdForDepth(8), 203);
    EXPECT_EQ(CStartupSplash::BitmapIdForDepth(4), 203);
    EXPECT_EQ(CStartupSplash::BitmapIdForDepth(16), 102);
    EXPECT_EQ(CStartupSplash::BitmapIdForDepth(32), 102);
}

TEST(Splash, FirstClickOnlyDismissesIt) {
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_NE(CStartupSplash::Current(), nullptr);
    EXPECT_TRUE(CStartupSplash::Shown());
    // 102 is the choice for deeper screens, so this expects the test platform's screen to have
    // more than 8 bits per pixel.
    EXPECT_EQ(CStartupSplash::Current()->BitmapId(), 102);
    EXPECT_FALSE(CStartupSplash::Current()->grab().isNull());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // True means the event was swallowed. The same press is sent twice: the first removes the
    // splash, the second finds none and is passed on.
    EXPECT_TRUE(app.PreTranslateMessage(app.MainFrame(), &press));
    EXPECT_EQ(CStartupSplash::Current(), nullptr);
    EXPECT_FALSE(app.PreTranslateMessage(app.MainFrame(), &press)); // the next click goes through
}

TEST(Splash, GoneWhenAProgressDialogOpensOrAfterTwoSeconds) {
    {
        CVorelApp app;
        ASSERT_TRUE(app.InitInstance({}));
        ASSERT_NE(CStartupSplash::Current(), nullptr);
        CProgressDlg dlg;
        dlg.Create();
        EXPECT_EQ(CStartupSplash::Current(), nullptr);
    }
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_NE(CStartupSplash::Current(), nullptr);
    // 4000 ms is only an upper limit with room for a slow machine; the macro polls and goes on as
    // soon as the splash is gone.
    QTRY_VERIFY_WITH_TIMEOUT(CStartupSplash::Current() == nullptr, 4000);
    CVorelApp quiet;
    // Odd capitals on purpose: the switch is matched without regard to case.
    ASSERT_TRUE(quiet.InitInstance({"-QuIeT"}));
    EXPECT_EQ(CStartupSplash::Current(), nullptr);
}

// Two apps run one after the other: the first hides the bars and stores their state on closing,
// the second must start from that state. The braces make sure the first is destroyed before the
// second is built.
TEST(Toolbars, DialogHidesBarsAndTheBarStateIsKept) {
    {
        CVorelApp app;
        ASSERT_TRUE(app.InitInstance({"-quiet"}));
        CMainFrame* frame = app.MainFrame();
        // Cancel changes nothing.
        answerToolbars(false, false, false, false, false);
        frame->OnViewToolbars();
        EXPECT_TRUE(frame->ModelBar()->isVisible());
        answerToolbars(false, false, false, false, true);
        frame->OnViewToolbars();
        EXPECT_FALSE(frame->StandardBar()->isVisible());
        EXPECT_FALSE(frame->ModelBar()->isVisible());
        EXPECT_FALSE(frame->MineBar()->isVisible());
        EXPECT_EQ(profile("Dovrin Prefs", "ToolTips"), "0");
        EXPECT_FALSE(frame->ToolTipsOn());
        // Closing writes the bar state and the window placement, so the two profile entries can be
        // checked only after it.
        frame->close();
        EXPECT_FALSE(profile("Toolbar2", "State").isEmpty());
        EXPECT_FALSE(profile("Settings", "MainPlacement").isEmpty());
        EXPECT_EQ(gProjectClosing, 1);
    }
    // Closing the frame left this global at 1; it is put back so the second app does not start
    // with it set.
    gProjectClosing = 0;
    {
        CVorelApp app;
        ASSERT_TRUE(app.InitInstance({"-quiet"}));
        CMainFrame* frame = app.MainFrame();
        // No dialog has run in this app yet, so the hidden bars can come only from the stored
        // state.
        EXPECT_FALSE(frame->StandardBar()->isVisible());
        EXPECT_FALSE(frame->MineBar()->isVisible());
        answerToolbars(true, false, true, true, true);
        frame->OnViewToolbars();
        EXPECT_TRUE(frame->StandardBar()->isVisible());
        EXPECT_FALSE(frame->ModelBar()->isVisible());
        EXPECT_TRUE(frame->ToolTipsOn());
    }
    CProfileFile::Application().RemoveEntry("Toolbar2", "State");
    CProfileFile::Application().RemoveEntry("Settings", "MainPlacement");
    CProfileFile::Application().RemoveEntry("Dovrin Prefs", "ToolTips");
}

TEST(Toolbars, StoredPlacementIsApplied) {
    // The last four numbers are edges, not a size: left 30, top 40, right 530 and bottom 440 give
    // a width of 500 and a height of 400.
    CProfileFile::Application().SetValue("Settings", "MainPlacement",
                                         "0 1 -1 -1 -1 -1 30 40 530 440");
    {
        CVorelApp app;
        ASSERT_TRUE(app.InitInstance({"-quiet"}));
        EXPECT_EQ(app.MainFrame()->geometry(), QRect(30, 40, 500, 400));
    }
    CProfileFile::Application().RemoveEntry("Settings", "MainPlacement");
}

TEST(About, VersionText) {
    // Without the entry the version falls back to 1.0, so a leftover value would spoil the first
    // check.
    CProfileFile::Application().RemoveEntry("Orevane", "Version");
    CAboutDlg about;
    about.OnInitDialog();
    EXPECT_TRUE(about.InfoLabel()->text().startsWith("Version 1.0\n"));
    EXPECT_TRUE(about.InfoLabel()->text().endsWith("\n\nOptimized for Pentium or better."));
    CProfileFile::Application().SetValue("Orevane", "Version", "4.2 beta");
    // The text is built from the profile at each call, so the new entry shows without making the
    // dialog again.
    EXPECT_TRUE(about.VersionText().startsWith("Version 4.2 beta\n"));
    CProfileFile::Application().RemoveEntry("Orevane", "Version");
}

TEST(Printing, PrintSetupGoesThroughThePromptService) {
    PromptLog prompts;
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    // No reply is queued, yet the result is true: it tells that the command was handled, not that
    // the user agreed.
    EXPECT_TRUE(app.RouteCommand(Cmd::FilePrintSetup));
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(prompts.requests[0].kind, Prompt::Kind::Print);
    KVSysPrintDialog dlg(false, 0, nullptr, app.Printer());
    EXPECT_EQ(dlg.minPage(), 1);
    EXPECT_EQ(dlg.maxPage(), 65535);
}

TEST(Printing, PrintingToAFileProposesAFileInTheWorksFolder) {
    Prompt::SetStartFolder([] { return QStringLiteral("/data/projects"); });
    QPrinter printer;
    printer.setDocName(QStringLiteral("Rules 1"));
    KVSysPrintDialog dlg(false, 0, nullptr, &printer);
    // The folder is needed only while the dialog is built. Removing the shared hook at once means
    // that neither the skip nor a failed check below can leave it set for later tests.
    Prompt::SetStartFolder(nullptr);
    // The field is an inner part of Qt's own dialog and is found by object name, so it may be
    // absent.
    auto* file = dlg.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!file) GTEST_SKIP() << "this Qt's print dialog has no file name field";
    EXPECT_TRUE(file->text().startsWith(QStringLiteral("/data/projects/")))
        << file->text().toStdString();
    EXPECT_TRUE(file->text().endsWith(QStringLiteral(".pdf"))) << file->text().toStdString();
}

// The guide shipped with the program opens from the build folder as where it is installed.
TEST(Help, TheShippedGuideOpensInTheBrowser) {
    PromptLog prompts;
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    // Both commands lead to the same guide, hence two requests with the same ending.
    EXPECT_TRUE(app.RouteCommand(Cmd::HelpFinder));
    EXPECT_TRUE(app.RouteCommand(Cmd::Help));
    ASSERT_EQ(prompts.requests.size(), 2u);
    for (const Prompt::Request& r : prompts.requests) {
        EXPECT_EQ(r.kind, Prompt::Kind::OpenDocument);
        // Only the end of the path is compared, because the folder in front of it depends on where
        // the build lies.
        EXPECT_TRUE(r.path.endsWith("/share/orevane/DOVRINEN.html")) << r.path.toStdString();
    }
    QFile guide(prompts.requests[0].path);
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(guide.readAll());
    EXPECT_TRUE(html.contains("<title>Orevane user guide</title>"));
    for (const char* part : {"starting", "importing", "wizard", "trees", "whatif", "rules",
                             "segment", "charts", "options", "printing", "keys"})
        EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(part))) << part;
}

TEST(Help, AHelpFolderWithoutTheFileIsSaidSo) {
    PromptLog prompts;
    QTemporaryDir folder;
    QString path = folder.path();
    CProfileSection(QStringLiteral("Orevane")).WriteValue(QStringLiteral("Help"), path);
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    EXPECT_TRUE(app.RouteCommand(Cmd::Help));
    // The setting is emptied before the checks, so a failed one below cannot leave the temporary
    // folder to later tests.
    QString none;
    CProfileSection(QStringLiteral("Orevane")).WriteValue(QStringLiteral("Help"), none);
    ASSERT_EQ(prompts.requests.size(), 1u);
    // The message names DOVRIN.html, not the DOVRINEN.html of the shipped guide, and gives the
    // configured folder in full.
    EXPECT_EQ(prompts.requests[0].text,
              QStringLiteral("The help file %1/DOVRIN.html could not be found.").arg(path));
}

// A wizard runs modally: F1 there opens the contents too.
TEST(Help, FOneInAWizardOpensTheContents) {
    PromptLog prompts;
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    CWizard wizard(QStringLiteral("New Project Wizard"));
    wizard.SetWizardMode();
    wizard.AddPage(new CWizardPage);
    wizard.Prepare();
    // As it runs: modal, the main window's keys out of reach.
    wizard.setWindowModality(Qt::ApplicationModal);
    // show() returns at once, unlike exec(), so the test can press the key itself. The modality is
    // set before it because Qt does not apply a change to a window that is already visible.
    wizard.show();
    wizard.activateWindow();
    // Qt matches shortcuts against the active window, so F1 is sent only once the wizard is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
    QTest::keyClick(&wizard, Qt::Key_F1);
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(prompts.requests[0].kind, Prompt::Kind::OpenDocument);
    EXPECT_TRUE(prompts.requests[0].path.endsWith("DOVRINEN.html"));
}
