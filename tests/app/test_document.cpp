/*
 * Runs documents, views and MDI windows through a CVorelApp with fake document and view classes,
 * so opening, closing, routing and update hints can be checked with paths that need not exist. The
 * usual order is InitInstance, then the factories, then the first open; only RegisterDocumentType
 * comes before the app. FakeDoc writes its steps to one shared list, which tests comparing the
 * whole list clear first. PromptLog takes the place of message boxes and file dialogs: requests
 * holds what was asked, replies what to answer.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "app/CMainFrame.h"
#include "app/CVorelApp.h"
#include "platform/CDocTemplate.h"
#include "platform/CDocument.h"
#include "platform/CProfileFile.h"
#include "platform/CView.h"
#include "platform/CVorelUpdateHint.h"
#include "platform/CommandIds.h"
#include "platform/VorelFlags.h"
#include "tests/support/TestPrompt.h"

namespace {
// A document that records its steps; the open step fails for names containing "bad".
class FakeDoc : public CDocument {
public:
    // Static, so one list gathers the steps of every instance and outlives the documents; entries
    // from an earlier test stay in it until someone clears it.
    static inline QStringList log;
    bool OnNewDocument() override {
        log << "new";
        return CDocument::OnNewDocument();
    }
    // The base class is not called, so no file is read. The path is logged before the verdict, so
    // a refused open leaves an entry too, and "bad" is looked for in the whole path, folders
    // included, with case respected.
    bool OnOpenDocument(const QString& path) override {
        log << "open " + path;
        return !path.contains("bad");
    }
};

class FakeView : public CView {
public:
    using CView::CView;
    void OnUpdate(CView* sender, int hint, CObject* object) override {
        updates.push_back({sender, hint, object});
    }
    // The pointers are borrowed and keep nothing alive; they serve to compare identity while the
    // test's own objects still exist.
    struct Update {
        CView* sender;
        int hint;
        CObject* object;
    };
    std::vector<Update> updates;
};

// Must run before the first open, because the template builds documents and views with whatever
// factories it holds then. Neither lambda captures anything, so both stay valid after this
// returns.
void plugFakeDocument(CVorelApp& app) {
    app.DocTemplate()->SetFactories([] { return new FakeDoc; },
                                    [](CDocument* d) { return new FakeView(d); });
}
} // namespace

TEST(Document, AMissingProjectIsReportedByNameAndEndsStartUp) {
    PromptLog prompts;
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    for (const char* path : {"/d/p.vrp", "/d/p.vrd", "/d/t.csv"})
        EXPECT_EQ(app.OpenDocumentFile(path), nullptr);
    ASSERT_EQ(prompts.requests.size(), 3u);
    EXPECT_TRUE(prompts.requests[0].text.contains("/d/p.vrp"));
    // This request came from /d/p.vrd but names /d/p.vrp: the extension is changed first, so the
    // user reads the name of the project file.
    EXPECT_TRUE(prompts.requests[1].text.contains("/d/p.vrp"));
    EXPECT_TRUE(prompts.requests[2].text.contains("/d/t.csv"));
    for (const auto& r : prompts.requests)
        EXPECT_FALSE(r.text.contains("no project document")) << r.text.toStdString();
    EXPECT_TRUE(app.DocTemplate()->Documents().empty());
    // A file on the command line that cannot be opened ends start-up.
    CVorelApp second;
    EXPECT_FALSE(second.InitInstance({"-quiet", "/d/p.vrp"}));
}

TEST(Document, OpeningRoutesByExtension) {
    PromptLog prompts;
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    plugFakeDocument(app);
    FakeDoc::log.clear();
    // Set to 1 so that the check for 0 below proves that opening resets it, not that it was 0 all
    // along.
    gSwitchDS = 1;
    // The extension is matched without regard to case and rewritten: /d/Sales.VRD opens as
    // /d/Sales.vrp, and the log, the document's path and the recent list all hold the new name.
    CDocument* project = app.OpenDocumentFile("/d/Sales.VRD");
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(gSwitchDS, 0);
    EXPECT_EQ(project->GetPathName(), "/d/Sales.vrp");
    EXPECT_EQ(app.RecentFiles().Files().value(0), "/d/Sales.vrp");
    // The same project again is activated, not opened twice.
    EXPECT_EQ(app.OpenDocumentFile("/d/Sales.vrp"), project);
    CDocument* text = app.OpenDocumentFile("/d/table.CSV");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetPathName(), ""); // a converted text file is not recorded
    EXPECT_EQ(app.RecentFiles().Files().size(), 1);
    // Three successful calls but two entries: the repeated /d/Sales.vrp never reached
    // OnOpenDocument.
    EXPECT_EQ(FakeDoc::log, QStringList({"open /d/Sales.vrp", "open /d/table.CSV"}));
    EXPECT_EQ(app.MainFrame()->WorkArea()->subWindowList().size(), 2);
    // A failed open leaves no document and no window.
    EXPECT_EQ(app.OpenDocumentFile("/d/bad.txt"), nullptr);
    EXPECT_EQ(app.OpenDocumentFile("/d/bad.vrp"), nullptr);
    // Gives the event loop a turn, so that deletions put off to it are done before documents and
    // windows are counted.
    QTest::qWait(1);
    EXPECT_EQ(app.DocTemplate()->Documents().size(), 2u);
    EXPECT_EQ(app.MainFrame()->WorkArea()->subWindowList().size(), 2);
    // When OnOpenDocument returns false the caller adds no message of its own, so both bad paths
    // leave the request list empty.
    EXPECT_TRUE(prompts.requests.empty());
}

TEST(Document, FileOpenAsksThroughThePromptService) {
    PromptLog prompts;
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    plugFakeDocument(app);
    FakeDoc::log.clear();
    // Only one reply is queued, for the first FileOpen; the second one below has none prepared and
    // is the cancelled case.
    Prompt::Reply pick;
    pick.path = "/d/chosen.vrp";
    prompts.replies.push_back(pick);
    // Qt ignores trigger() on a disabled action, so the enabled states are brought up to date
    // first.
    app.MainFrame()->UpdateCommandUI();
    app.MainFrame()->Action(Cmd::FileOpen)->trigger();
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(prompts.requests[0].kind, Prompt::Kind::OpenFile);
    EXPECT_TRUE(prompts.requests[0].filter.startsWith("Orevane Files (*.vrp)"));
    EXPECT_EQ(FakeDoc::log, QStringList({"open /d/chosen.vrp"}));
    // Cancelled: nothing opens.
    app.MainFrame()->Action(Cmd::FileOpen)->trigger();
    EXPECT_EQ(FakeDoc::log.size(), 1);
    // New Project runs the new-document step.
    app.MainFrame()->Action(Cmd::FileNew)->trigger();
    EXPECT_EQ(FakeDoc::log.last(), "new");
}

TEST(Document, UpdateHintsReachEveryViewButTheSender) {
    // Declared before the views, so on leaving the test the views, which point to it, are
    // destroyed first.
    FakeDoc doc;
    FakeView a(&doc), b(&doc), c(&doc);
    CVorelUpdateHint hint;
    doc.UpdateAllViews(&b, UpdateCode::DisplayOptionsChanged, &hint);
    ASSERT_EQ(a.updates.size(), 1u);
    EXPECT_TRUE(b.updates.empty());
    // The number is written out instead of the constant, so a changed value of
    // DisplayOptionsChanged is noticed here.
    EXPECT_EQ(c.updates[0].hint, 4661);
    EXPECT_EQ(c.updates[0].object, &hint);
    EXPECT_EQ(c.updates[0].sender, &b);
    // A null sender excludes nobody, so b, skipped the first time, now gets its first update.
    doc.UpdateAllViews(nullptr, UpdateCode::FontsChanged);
    EXPECT_EQ(b.updates.size(), 1u);
    EXPECT_EQ(doc.Views().size(), 3u);
}

TEST(Document, ClosingTheLastWindowClosesTheDocument) {
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    plugFakeDocument(app);
    ASSERT_NE(app.OpenDocumentFile("/d/one.vrp"), nullptr);
    // value(0) gives nullptr on an empty list where at(0) would abort, so a missing window is
    // reported by the check below.
    QMdiSubWindow* w = app.MainFrame()->WorkArea()->subWindowList().value(0);
    ASSERT_NE(w, nullptr);
    // The document's commands are routed to it through the active view.
    app.MainFrame()->WorkArea()->setActiveSubWindow(w);
    EXPECT_NE(app.MainFrame()->ActiveChildFrame(), nullptr);
    w->close();
    QTest::qWait(1);
    EXPECT_TRUE(app.DocTemplate()->Documents().empty());
    EXPECT_TRUE(app.MainFrame()->WorkArea()->subWindowList().isEmpty());
}

// Four commands cover the cases: BuildFullTree is handled by view and document, ViewObjects by the
// document alone, ViewRecords has just an update rule, and Segment has nothing.
TEST(Document, CommandsGoToTheActiveViewThenItsDocument) {
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    QStringList calls;
    struct RoutedDoc : CDocument {
        explicit RoutedDoc(QStringList* c) {
            OnCommand(Cmd::BuildFullTree, [c] { *c << "doc build"; });
            OnCommand(Cmd::ViewObjects, [c] { *c << "doc objects"; });
        }
    };
    struct RoutedView : CView {
        RoutedView(CDocument* d, QStringList* c) : CView(d) {
            OnCommand(Cmd::BuildFullTree, [c] { *c << "view build"; });
            OnUpdateCommand(Cmd::ViewRecords, [](CCmdUI& ui) { ui.Enable(false); });
        }
    };
    app.DocTemplate()->SetFactories([&calls] { return new RoutedDoc(&calls); },
                                    [&calls](CDocument* d) { return new RoutedView(d, &calls); });
    ASSERT_NE(app.OpenDocumentFile("/d/p.vrp"), nullptr);
    CMainFrame* frame = app.MainFrame();
    frame->WorkArea()->setActiveSubWindow(frame->WorkArea()->subWindowList().value(0));
    EXPECT_TRUE(frame->RouteCommand(Cmd::BuildFullTree));
    EXPECT_TRUE(frame->RouteCommand(Cmd::ViewObjects));
    EXPECT_FALSE(frame->RouteCommand(Cmd::ViewRecords)); // its rule disables it
    EXPECT_FALSE(frame->RouteCommand(Cmd::Segment));     // no one handles it
    // "view build" without "doc build" shows that a command handled by the view does not go on to
    // the document.
    EXPECT_EQ(calls, QStringList({"view build", "doc objects"}));
    // The menu state follows the same route, so a command that RouteCommand refuses must also
    // appear disabled.
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->Action(Cmd::BuildFullTree)->isEnabled());
    EXPECT_FALSE(frame->Action(Cmd::ViewRecords)->isEnabled());
    EXPECT_FALSE(frame->Action(Cmd::Segment)->isEnabled());
}

TEST(Document, RegisteredDocumentTypeIsUsedAtStartUp) {
    // Registered before the app exists, because InitInstance itself opens the file named on the
    // command line, too early for plugFakeDocument.
    CVorelApp::RegisterDocumentType([] { return new FakeDoc; },
                                    [](CDocument* d) { return new FakeView(d); });
    {
        PromptLog prompts;
        CVorelApp app;
        ASSERT_TRUE(app.InitInstance({"-quiet", "/d/Start.vrp"})); // the named file opens
        EXPECT_TRUE(app.DocTemplate()->HasDocumentClass());
        ASSERT_EQ(app.DocTemplate()->Documents().size(), 1u);
        EXPECT_EQ(app.MainFrame()->windowTitle(), "Orevane - Start.vrp");
        EXPECT_TRUE(prompts.requests.empty());
    }
    // The registration is static and outlasts the app; without this, apps in later tests would
    // start with FakeDoc as their document class.
    CVorelApp::RegisterDocumentType({}, {});
}

TEST(Document, ADocumentWithTwoWindowsClosesWithTheLastOne) {
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    plugFakeDocument(app);
    CDocument* doc = app.OpenDocumentFile("/d/two.vrp");
    ASSERT_NE(doc, nullptr);
    // Opening the same path again would only activate the first window, so the second frame is
    // asked for directly and then given its initial update.
    CMDIChildFrame* second = app.DocTemplate()->CreateNewFrame(doc);
    ASSERT_NE(second, nullptr);
    app.DocTemplate()->InitialUpdateFrame(second, doc);
    ASSERT_EQ(doc->Views().size(), 2u);
    second->close();
    QTest::qWait(1);
    EXPECT_EQ(app.DocTemplate()->Documents().size(), 1u);
    // The pointer is still good because one window remains. After the last close below it is not
    // used again.
    EXPECT_EQ(doc->Views().size(), 1u);
    app.MainFrame()->WorkArea()->subWindowList().value(0)->close();
    QTest::qWait(1);
    EXPECT_TRUE(app.DocTemplate()->Documents().empty());
}

TEST(Document, DroppedFilesOpenAndEnterTheRecentList) {
    // The recent list is kept in the profile, so entries left by earlier tests are removed before
    // InitInstance; otherwise the second slot could be filled.
    for (const char* f : {"File1", "File2", "File3", "File4"})
        CProfileFile::Application().RemoveEntry("Recent File List", f);
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    plugFakeDocument(app);
    FakeDoc::log.clear();
    // Two URLs go in and one open comes out: the web address is skipped, as only local files are
    // opened.
    app.MainFrame()->OpenDroppedFiles(
        {QUrl::fromLocalFile("/d/dropped.vrp"), QUrl("https://example.org/x.vrp")});
    EXPECT_EQ(FakeDoc::log, QStringList({"open /d/dropped.vrp"}));
    app.MainFrame()->UpdateCommandUI();
    // The recent-file commands have consecutive numbers, so FileMruFirst + 1 is the second slot,
    // which stays hidden while the list has one file.
    QAction* first = app.MainFrame()->Action(Cmd::FileMruFirst);
    EXPECT_EQ(first->text(), "&1 /d/dropped.vrp");
    EXPECT_TRUE(first->isEnabled());
    EXPECT_FALSE(app.MainFrame()->Action(Cmd::FileMruFirst + 1)->isVisible());
}
