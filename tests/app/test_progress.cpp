/*
 * Exercises the two modeless dialogs shown during long operations: one counts nodes, the other
 * shows a progress bar. The running work calls a dialog's static ProgressCallback, which updates
 * the display and answers whether to continue. While such a dialog exists its owner window is
 * disabled, and commands and window closes are refused; destroying the dialog lifts this. The two
 * callbacks differ in argument order and in the meaning of their answer, so they cannot be
 * exchanged.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/CMainFrame.h"
#include "app/CVorelApp.h"
#include "platform/CDocTemplate.h"
#include "platform/CDocument.h"
#include "platform/CLongOperation.h"
#include "platform/CProgressDlg.h"
#include "platform/CView.h"
#include "platform/CWorkInProgressDlg.h"
#include "platform/CommandIds.h"
#include "tests/support/TestPrompt.h"

// Counts below 1 read the same as 1, the singular starts and ends there, and large numbers get no
// separators.
TEST(WorkDialog, CounterTexts) {
    struct Case {
        long count;
        QString text;
    } cases[] = {{-3, "1 node created"},
                 {0, "1 node created"},
                 {1, "1 node created"},
                 {2, "2 nodes created"},
                 {123456, "123456 nodes created"}};
    for (const Case& c : cases)
        EXPECT_EQ(CWorkInProgressDlg::CounterText(c.count), c.text) << c.count;
}

// This callback takes the dialog first and answers 0 to go on and 1 to stop, the reverse of
// CProgressDlg. The stop request stays set for the dialog's lifetime.
TEST(WorkDialog, StopNowStopsTheNextCallbackAndStaysSet) {
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    CWorkInProgressDlg dlg;
    ASSERT_EQ(dlg.Create(), 1);
    EXPECT_EQ(dlg.windowTitle(), " ");
    EXPECT_EQ(CWorkInProgressDlg::ProgressCallback(&dlg, 5), 0);
    EXPECT_EQ(dlg.Counter()->text(), "5 nodes created");
    QTest::mouseClick(dlg.StopButton(), Qt::LeftButton);
    // A second click must not switch the request off again.
    QTest::mouseClick(dlg.StopButton(), Qt::LeftButton);
    EXPECT_EQ(CWorkInProgressDlg::ProgressCallback(&dlg, 6), 1);
    EXPECT_EQ(CWorkInProgressDlg::ProgressCallback(&dlg, 7), 1); // nothing resets it
    // Escape and Enter do not close it.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
}

// Here a request to stop is used up by the check that reports it. The callback takes the position
// first and answers 1 to go on and 0 to stop.
TEST(ProgressDialog, CancelAndEscapeStopTheNextCallbackOnly) {
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    // Template 103 has a Cancel button, 214 has none, and Escape has to work with both.
    for (int tpl : {103, 214}) {
        CProgressDlg dlg;
        ASSERT_EQ(dlg.Create(nullptr, tpl), 1);
        EXPECT_EQ(dlg.windowTitle(), "Progress");
        EXPECT_EQ(dlg.CancelButton() != nullptr, tpl == 103);
        dlg.SetText("Converting");
        EXPECT_EQ(dlg.TextLine()->text(), "Converting");
        EXPECT_EQ(CProgressDlg::ProgressCallback(30, &dlg), 1);
        EXPECT_EQ(dlg.Bar()->value(), 30);
        if (tpl == 103) {
            QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
            EXPECT_EQ(CProgressDlg::ProgressCallback(40, &dlg), 0);
            EXPECT_EQ(CProgressDlg::ProgressCallback(50, &dlg),
                      1); // a second check without a press
        }
        QTest::keyClick(&dlg, Qt::Key_Escape); // also without a button
        EXPECT_TRUE(dlg.isVisible());
        // The first check reports the Escape and clears it, so the second finds nothing.
        EXPECT_EQ(dlg.CheckCancel(), 1);
        EXPECT_EQ(dlg.CheckCancel(), 0);
        QTest::keyClick(&dlg, Qt::Key_Return); // OK does nothing
        EXPECT_TRUE(dlg.isVisible());
        // SetPos returns the position before the change: 50 for template 103, where the callback
        // last ran with 50, and 30 for 214, which skipped those calls.
        EXPECT_EQ(dlg.SetPos(60), 50 * (tpl == 103) + 30 * (tpl == 214));
    }
}

// Checks that the owner is given back in the state it was found in, by DestroyWindow as well as by
// the destructor.
TEST(ProgressDialog, OwnerDisabledDuringTheOperationOnly) {
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    CMainFrame* frame = app.MainFrame();
    {
        CProgressDlg dlg(107);
        ASSERT_EQ(dlg.Create(nullptr, 214), 1);
        EXPECT_EQ(dlg.windowTitle(), "Loading");
        EXPECT_EQ(dlg.Owner(), frame);
        EXPECT_FALSE(frame->isEnabled());
        // The dialog must stay usable although its owner is disabled, or its button could not be
        // pressed.
        EXPECT_TRUE(dlg.isEnabled());
        dlg.DestroyWindow();
        EXPECT_TRUE(frame->isEnabled());
    }
    {
        CWorkInProgressDlg dlg;
        ASSERT_EQ(dlg.Create(), 1);
        EXPECT_FALSE(frame->isEnabled());
    } // the destructor destroys the window
    EXPECT_TRUE(frame->isEnabled());
    // An owner that was already disabled stays disabled.
    frame->setEnabled(false);
    {
        CProgressDlg dlg;
        ASSERT_EQ(dlg.Create(frame), 1);
        dlg.DestroyWindow();
    }
    EXPECT_FALSE(frame->isEnabled());
    frame->setEnabled(true);
}

// Progress callbacks pump events, so a queued command could otherwise change the project in the
// middle of the work.
TEST(ProgressDialog, CommandsAndClosesRefusedWhileAnOperationRuns) {
    PromptLog prompts;
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    CMainFrame* frame = app.MainFrame();
    CProgressDlg dlg;
    ASSERT_EQ(dlg.Create(nullptr, 103), 1);
    EXPECT_TRUE(CLongOperation::Running());
    // Events pumped by the callback may carry commands and closes: none of them runs.
    QTimer::singleShot(0, frame->Action(Cmd::FileNew), &QAction::trigger);
    QTimer::singleShot(0, frame, &QWidget::close);
    QTest::qWait(5); // let the timers expire; the callback's pump delivers them
    EXPECT_EQ(CProgressDlg::ProgressCallback(10, &dlg), 1);
    EXPECT_FALSE(frame->RouteCommand(Cmd::AppAbout));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(prompts.requests.empty());
    dlg.DestroyWindow();
    EXPECT_FALSE(CLongOperation::Running());
    // Afterwards commands run again (here File Open asks for a file).
    EXPECT_TRUE(frame->RouteCommand(Cmd::FileOpen));
    // Exactly one request: the File Open just routed asked for a file, and nothing held back
    // earlier ran late.
    EXPECT_EQ(prompts.requests.size(), 1u);
}

// A project window closed during the work would take its document away from under the operation.
TEST(ProgressDialog, ProjectWindowsDoNotCloseWhileAnOperationRuns) {
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    app.DocTemplate()->SetFactories([] { return new CDocument; },
                                    [](CDocument* d) { return new CView(d); });
    ASSERT_NE(app.OpenDocumentFile("/d/p.vrp"), nullptr);
    QMdiSubWindow* w = app.MainFrame()->WorkArea()->subWindowList().value(0);
    ASSERT_NE(w, nullptr);
    {
        CWorkInProgressDlg dlg;
        dlg.Create();
        w->close();
        CWorkInProgressDlg::ProgressCallback(&dlg, 3);
        EXPECT_EQ(app.DocTemplate()->Documents().size(), 1u);
        EXPECT_TRUE(w->isVisible());
    }
    // The same close goes through once the dialog is gone. The short wait lets the event loop
    // finish the removal before the documents are counted.
    w->close();
    QTest::qWait(1);
    EXPECT_TRUE(app.DocTemplate()->Documents().empty());
}
