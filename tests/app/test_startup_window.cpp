// The start-up window, accelerators, kept bars, placement and desktop identity of the shell.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QWhatsThis>

#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/CToolbarsDialog.h"
#include "app/CVorelApp.h"
#include "app/CVorelCommandLineInfo.h"
#include "app/CWindowPlacementRecord.h"
#include "platform/CProfileFile.h"
#include "platform/CStartupSplash.h"
#include "platform/CWizard.h"
#include "platform/CWizardPage.h"
#include "platform/CommandIds.h"
#include "tests/support/TestPrompt.h"

namespace {
// Qt delivers a shortcut only to the active window. The second call makes the window active for Qt
// even where the window system does not honour the request.
void activate(QWidget* w) {
    w->activateWindow();
    QApplication::setActiveWindow(w);
}
} // namespace

TEST(Splash, AShortcutPressedWhileItShowsOnlyDismissesIt) {
    CVorelApp app;
    // No -quiet among the arguments, so the splash is shown and is still up when the key arrives.
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* frame = app.MainFrame();
    activate(frame);
    // Logs from here on, so only prompts caused by the key presses are counted.
    PromptLog log;
    ASSERT_NE(CStartupSplash::Current(), nullptr);
    // The same key is sent twice: this first press is used up by closing the splash, and the
    // frame's Open command must not see it.
    QTest::keyClick(frame, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(CStartupSplash::Current(), nullptr);
    EXPECT_TRUE(log.requests.empty()) << "the file prompt opened behind the splash";
    QTest::keyClick(frame, Qt::Key_O, Qt::ControlModifier); // now the shortcut works
    EXPECT_EQ(log.requests.size(), 1u);
}

TEST(Splash, AWindowOpenedAtStartIsNotHiddenBehindIt) {
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CStartupSplash* splash = CStartupSplash::Current();
    ASSERT_NE(splash, nullptr);
    // A splash kept on top would cover a message that waits for an answer.
    EXPECT_FALSE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    QMessageBox box(QMessageBox::Warning, "Orevane", "A message at start", QMessageBox::Ok,
                    app.MainFrame());
    box.show();
    // Showing another window is enough to close the splash; no key or click is needed.
    EXPECT_EQ(CStartupSplash::Current(), nullptr);
}

TEST(Splash, CentredOnTheMainWindowAsPlaced) {
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* frame = app.MainFrame();
    CStartupSplash* splash = CStartupSplash::Current();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->geometry().center(), frame->frameGeometry().center());
    // The window manager places the frame later: the splash follows.
    frame->setGeometry(40, 30, splash->width() + 200, splash->height() + 100);
    EXPECT_EQ(splash->geometry().center(), frame->frameGeometry().center());
    // Closes the splash here, as nothing in this test dismisses it.
    CStartupSplash::HideSplash();
}

TEST(MainFrame, F1OpensHelpAndShiftF1StartsContextHelp) {
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    CMainFrame* frame = app.MainFrame();
    ASSERT_NE(frame->Action(Cmd::Help), nullptr);
    EXPECT_EQ(frame->Action(Cmd::Help)->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(frame->Action(Cmd::ContextHelp)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F1));
    activate(frame);
    // The guide is requested through the prompt layer, so the log catches it and no browser is
    // started.
    PromptLog log;
    QTest::keyClick(frame, Qt::Key_F1);
    ASSERT_EQ(log.requests.size(), 1u); // the guide, in the desktop's browser
    EXPECT_EQ(log.requests[0].kind, Prompt::Kind::OpenDocument);
    EXPECT_TRUE(log.requests[0].path.endsWith("DOVRINEN.html"))
        << log.requests[0].path.toStdString();
    QTest::keyClick(frame, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    // The What's This mode belongs to the whole application and would swallow the next click of a
    // later test.
    QWhatsThis::leaveWhatsThisMode();
}

TEST(Toolbars, TheListLabelIsItsBuddy) {
    CToolbarsDialog dlg;
    QLabel* label = nullptr;
    for (QLabel* l : dlg.findChildren<QLabel*>())
        if (l->text() == "&Toolbars:") label = l;
    ASSERT_NE(label, nullptr);
    // The buddy is what makes the label's mnemonic, Alt+T, move the focus to the list.
    EXPECT_EQ(label->buddy(), dlg.CheckList());
}

// Three starts follow one another, and the profile is all that carries the status bar's state
// between them. The first hides the bar, the second finds it hidden and shows it again, and the
// third finds it shown, so both directions are kept. The inner blocks destroy each application
// before the next one is made.
TEST(MainFrame, AHiddenStatusBarStaysHiddenAtTheNextStart) {
    {
        CVorelApp app;
        ASSERT_TRUE(app.InitInstance({"-quiet"}));
        EXPECT_FALSE(app.MainFrame()->statusBar()->isHidden());
        app.MainFrame()->RouteCommand(Cmd::ViewStatusBar);
        EXPECT_TRUE(app.MainFrame()->statusBar()->isHidden());
        app.MainFrame()->close();
    }
    {
        CVorelApp app;
        ASSERT_TRUE(app.InitInstance({"-quiet"}));
        EXPECT_TRUE(app.MainFrame()->statusBar()->isHidden());
        app.MainFrame()->RouteCommand(Cmd::ViewStatusBar);
        app.MainFrame()->close();
    }
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    EXPECT_FALSE(app.MainFrame()->statusBar()->isHidden());
    // Removes what the runs stored, or later tests would start with this toolbar state and
    // placement.
    for (const char* entry : {"State", "StatusBar"})
        CProfileFile::Application().RemoveEntry("Toolbar2", entry);
    CProfileFile::Application().RemoveEntry("Settings", "MainPlacement");
}

TEST(Placement, ASizeLargerThanTheScreenIsCutToIt) {
    const QRect screen(0, 0, 800, 600);
    // Only the size is cut, to 800 by 600; the corner stays at 10, 20, so the right edge may still
    // lie beyond the screen.
    EXPECT_EQ(CWindowPlacementRecord::Fit(QRect(10, 20, 5000, 4000), screen),
              QRect(10, 20, 800, 600));
    EXPECT_EQ(CWindowPlacementRecord::Fit(QRect(10, 20, 300, 200), screen),
              QRect(10, 20, 300, 200));
    // The checks of the stored text stay: a top-left corner off the screen is refused.
    CWindowPlacementRecord r;
    EXPECT_EQ(r.Parse("0 1 -1 -1 -1 -1 10 20 9000 8000", 800, 600), 0);
    // A left edge of 800 on a screen 800 wide is refused. The record must keep the numbers of the
    // parse before it, since they are applied next.
    EXPECT_EQ(r.Parse("0 1 -1 -1 -1 -1 800 20 900 300", 800, 600), 1);
    QWidget w;
    r.Apply(&w);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(w.width(), available.width());
    EXPECT_LE(w.height(), available.height());
    // The corner comes from the accepted text, which shows that the refused one changed nothing.
    EXPECT_EQ(w.geometry().topLeft(), QPoint(10, 20));
}

TEST(Application, IconAndDesktopFileName) {
    // Saved and put back at the end, because the set-up works on the application object that all
    // tests share.
    const QString name = QApplication::applicationName();
    CVorelApp::SetUpApplication();
    EXPECT_EQ(QGuiApplication::desktopFileName(), "orevane");
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_FALSE(QApplication::windowIcon().pixmap(32, 32).isNull());
    QApplication::setApplicationName(name);
}

TEST(CommandLine, HelpAndVersionAnswerBeforeAnythingStarts) {
    EXPECT_TRUE(CVorelCommandLineInfo::InfoRequest({"--version"}).startsWith("Orevane 1.0"));
    // The request is found at any position, even after a file name.
    EXPECT_TRUE(CVorelCommandLineInfo::InfoRequest({"x.vrp", "--help"}).startsWith("Usage: vorel"));
    EXPECT_TRUE(CVorelCommandLineInfo::InfoRequest({"-h"}).contains("-quiet"));
    // An empty answer means that no information was asked for and the normal start goes on.
    EXPECT_TRUE(CVorelCommandLineInfo::InfoRequest({"-quiet", "x.vrp"}).isEmpty());
    EXPECT_TRUE(CVorelCommandLineInfo::InfoRequest({}).isEmpty());
}

TEST(About, NameFontIsBoldOfEightPixels) {
    CAboutDlg dlg;
    // Called directly because the dialog is not shown; the font is checked after this step.
    dlg.OnInitDialog();
    QWidget* name = nullptr;
    // A label without the property gives 0 and so cannot match 1250.
    for (QLabel* l : dlg.findChildren<QLabel*>())
        if (l->property("vorelControlId").toInt() == 1250) name = l;
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->font().pixelSize(), 8);
    EXPECT_TRUE(name->font().bold());
}

TEST(Wizard, Message11F0StoresZeroAndAnswersZero) {
    CWizardPage page;
    CWizard wizard(QStringLiteral("Wizard"));
    // Starts at 7 so that a stored 0 can be told from a variable that was left alone.
    int answer = 7;
    // The last argument carries the address of the variable that receives the answer. Both page
    // and wizard handle the message this way.
    EXPECT_EQ(page.SendMessage(0x11F0, 0, reinterpret_cast<intptr_t>(&answer)), 0);
    EXPECT_EQ(answer, 0);
    answer = 7;
    EXPECT_EQ(wizard.SendMessage(0x11F0, 5, reinterpret_cast<intptr_t>(&answer)), 0);
    EXPECT_EQ(answer, 0);
    answer = 7;
    // The neighbouring number also answers 0 but must not write through the pointer.
    EXPECT_EQ(wizard.SendMessage(0x11F1, 0, reinterpret_cast<intptr_t>(&answer)), 0);
    EXPECT_EQ(answer, 7);
}
