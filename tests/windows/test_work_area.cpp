// The windows of a project in the main window's work area as a person meets them: where they
// open, which stays active, what the Window menu does, what Close closes, what the project
// window, the records grid, the tree window's panes and the toolbars show.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include "app/CVorelView.h"
#include "app/RegisterProjectWindows.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "graph/KVFontStyle.h"
#include "graph/KVTreeGrapher.h"
#include "platform/CPrintJob.h"
#include "platform/CPrompt.h"
#include "platform/CScrollView.h"
#include "platform/CommandIds.h"
#include "platform/MakeOleFont.h"
#include "platform/VorelResource.h"
#include "platform/VorelResources.h"
#include "tests/app/DocumentFixture.h"
#include "tests/support/CommandOutput.h"
#include "windows/browser/CBrowserWindows.h"
#include "windows/browser/CGrInfoFrame.h"
#include "windows/browser/CGrReducedFrame.h"
#include "windows/records/CExamplesView.h"
#include "windows/records/CRecordModel.h"
#include "windows/tree/CGrFrame.h"
#include "windows/tree/CGrTextView.h"
#include "windows/tree/CGrapherView.h"
#include "windows/tree/CTreeDialogs.h"

namespace {

// The fixture gives each test a shown main window of fixed size with one new project in it. The
// helpers then drive that window as a person would, by activating a frame and triggering menu
// actions, and let the resulting events run before anything is checked.
struct WorkAreaTest : doctest::DocumentTest {
    CVorelDoc* doc = nullptr;

    void SetUp() override {
        DocumentTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so without this return the
        // code below would go on with a fixture that was not set up.
        if (HasFatalFailure()) return;
        RegisterProjectWindows();
        CMainFrame* main = app->MainFrame();
        main->resize(1000, 700);
        main->show();
        main->activateWindow();
        // Focus and the active subwindow are checked by later tests, and both depend on the main
        // window really being active. The project is therefore made only after the window system
        // has confirmed it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
        doc = newProject();
        ASSERT_TRUE(doc);
        settle();
    }
    // Handling one event can post others, such as a layout after a resize, so the queue is run
    // three times. Deferred deletions are sent by hand because processEvents leaves them waiting
    // when no event loop is running; without that, closed windows would still be in the lists.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    CWorkArea* area() const { return app->MainFrame()->WorkArea(); }
    QRect areaRect() const { return area()->viewport()->rect(); }
    // Null passes through: a window that was not found, or one that is not a CProjectWindowView,
    // gives a null frame. Callers can hand in the result of a lookup unchecked and test only what
    // comes back.
    static QMdiSubWindow* frameOf(CProjectWindow* w) {
        auto* view = dynamic_cast<CProjectWindowView*>(w);
        return view ? qobject_cast<QMdiSubWindow*>(view->Frame()) : nullptr;
    }
    QMdiSubWindow* projectFrame() const { return frameOf(&doc->ProjectView()->Window()); }
    CVorelView* projectView() const {
        return qobject_cast<CVorelView*>(doc->ProjectView()->Window().View());
    }
    // The lookup goes by the tree's name and gives null while the tree has no window. Closing and
    // reopening makes a new frame, so call this again afterwards instead of keeping the old
    // pointer.
    CGrFrame* treeFrame(KVIndTree* tree) const {
        return qobject_cast<CGrFrame*>(
            frameOf(doc->Windows().FindWindow(WindowKind::Tree, tree->getName())));
    }
    // The menu item as a click on it runs it: enabled by the rules of the moment, then triggered.
    bool click(int id) {
        QAction* a = app->MainFrame()->Action(id);
        if (!a) return false;
        // The enabled state is brought up to date first, since it may still reflect the window
        // that was active earlier. False means that the action is missing or disabled, and in both
        // cases nothing was triggered.
        app->MainFrame()->UpdateCommandUI();
        if (!a->isEnabled()) return false;
        a->trigger();
        settle();
        return true;
    }
    bool enabled(int id) {
        app->MainFrame()->UpdateCommandUI();
        QAction* a = app->MainFrame()->Action(id);
        return a && a->isEnabled();
    }
    void activate(QMdiSubWindow* frame) {
        area()->setActiveSubWindow(frame);
        // The keyboard focus is moved into the frame's content as well, so that commands which
        // depend on the focus find this window. A test that needs a particular pane must set its
        // focus after this call.
        if (QWidget* w = frame->widget()) w->setFocus();
        settle();
    }
};

TEST_F(WorkAreaTest, TheProjectWindowOpensAtSevenSevenAndNewWindowsInsideTheArea) {
    ASSERT_TRUE(projectFrame());
    EXPECT_EQ(projectFrame()->pos(), QPoint(7, 7));
    KVIndTree* first = doc->NewTree(1);
    KVIndTree* second = doc->NewTree(1);
    ASSERT_TRUE(first && second);
    doc->OnViewObjects();
    doc->OnViewRecords();
    settle();
    // The check runs over the whole list of subwindows, so the project window, both trees, the
    // objects and the records must each lie fully inside the viewport. The message names the
    // window that does not.
    for (QMdiSubWindow* w : area()->subWindowList())
        EXPECT_TRUE(areaRect().contains(w->geometry()))
            << w->windowTitle().toStdString() << " at " << w->geometry().x() << ","
            << w->geometry().y() << " " << w->width() << "x" << w->height();

    // A stored placement beyond the area is cut to it.
    CGrFrame* frame = treeFrame(first);
    ASSERT_TRUE(frame);
    // Closing the window is what leaves a layout to edit, and the changed placement is read only
    // when the window is opened again.
    frame->close();
    settle();
    CWindowLayout* layout = doc->Windows().FindLayout(WindowKind::Tree, first->getName());
    ASSERT_TRUE(layout && layout->valid);
    // This placement is 2000 wide and 400 high and starts at 900,500. With a main window of 1000
    // by 700, it reaches past the right and the bottom edge of the area, so both directions are
    // tested.
    layout->placement.left = 900;
    layout->placement.top = 500;
    layout->placement.right = 2900;
    layout->placement.bottom = 900;
    doc->OpenTreeWindow(first);
    settle();
    frame = treeFrame(first);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(areaRect().contains(frame->geometry()));
}

TEST_F(WorkAreaTest, TheWindowActiveBeforeAWorkDialogCommandStaysActive) {
    KVIndTree* first = doc->NewTree(1);
    KVIndTree* second = doc->NewTree(1);
    ASSERT_TRUE(first && second);
    CGrFrame* frame = treeFrame(first);
    ASSERT_TRUE(frame);
    // The command runs twice because the second run starts from a tree that the first has already
    // expanded. Making the second tree left its window active, so staying with the first frame
    // can't happen by accident.
    for (int command : {int(Cmd::ExpandTreeOneLevel), int(Cmd::ExpandTreeOneLevel)}) {
        activate(frame);
        frame->TreeView()->Canvas()->setFocus();
        ASSERT_EQ(area()->activeSubWindow(), frame);
        ASSERT_TRUE(click(command)) << command;
        EXPECT_EQ(area()->activeSubWindow(), frame) << command;
        // An active frame is not enough: the focus must also be back somewhere inside it, or the
        // next key press would go to another window.
        EXPECT_TRUE(frame->isAncestorOf(app->MainFrame()->focusWidget())) << command;
    }
    // This shows that the command did its work; one that did nothing would pass the checks above.
    EXPECT_GT(first->_getChildrenCount(), 0);
}

TEST_F(WorkAreaTest, TileKeepsTheMainWindowArrangeIconsLinesUpTheMinimisedOnes) {
    ASSERT_TRUE(doc->NewTree(1) && doc->NewTree(1));
    doc->OnViewObjects();
    settle();
    const QSize before = app->MainFrame()->size();
    ASSERT_TRUE(click(Cmd::WindowTile));
    EXPECT_EQ(app->MainFrame()->size(), before);

    // Creation order stays the same whatever is activated, so the indexes below keep naming the
    // same windows. Four are needed: the project window, two trees and the objects.
    const auto windows = area()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_GE(windows.size(), 4);
    QMdiSubWindow* normal = windows[0];
    const QRect normalPlace = normal->geometry();
    windows[1]->showMinimized();
    windows[2]->showMinimized();
    // One minimised window is moved away from the bottom edge, so that arranging has something to
    // put right.
    windows[1]->move(300, 40);
    settle();
    ASSERT_TRUE(click(Cmd::WindowArrange));
    const QRect a = windows[1]->geometry(), b = windows[2]->geometry();
    EXPECT_EQ(a.bottom(), areaRect().bottom());
    EXPECT_EQ(b.bottom(), areaRect().bottom());
    EXPECT_EQ(a.left(), 0);
    // QRect::right() is left plus width minus one, so touching windows differ by one. If the first
    // is 160 wide at left 0, its right is 159 and the second must start at 160.
    EXPECT_EQ(b.left(), a.right() + 1);
    EXPECT_EQ(normal->geometry(), normalPlace); // the others are not re-tiled
}

TEST_F(WorkAreaTest, AMaximisedWindowsNameIsNotRepeatedInTheMainTitle) {
    KVIndTree* tree = doc->NewTree(1);
    ASSERT_TRUE(tree);
    CGrFrame* frame = treeFrame(tree);
    ASSERT_TRUE(frame);
    // This local name hides the fixture's app member, which is why the main window is reached
    // through this->app below.
    const QString app = VorelRes::String(Ids::AppTitle);
    const QString child = frame->windowTitle();
    EXPECT_EQ(this->app->MainFrame()->windowTitle(), app + " - " + child);
    frame->showMaximized();
    settle();
    // Qt itself adds the name of a maximised subwindow in brackets. The main title must then leave
    // the name out, or a child called T would give "- T - [T]" where "- [T]" is wanted.
    EXPECT_EQ(this->app->MainFrame()->windowTitle(), app + " - [" + child + "]");
    frame->showNormal();
    settle();
    EXPECT_EQ(this->app->MainFrame()->windowTitle(), app + " - " + child);
}

TEST_F(WorkAreaTest, CloseInTheObjectsOrRecordsWindowClosesThatWindowOnly) {
    // Both kinds go through the same steps: open, activate, close. The document count and the
    // project window are checked after each round, since File Close must end neither the project
    // nor its main window.
    for (WindowKind kind : {WindowKind::Objects, WindowKind::Records}) {
        if (kind == WindowKind::Objects)
            doc->OnViewObjects();
        else
            doc->OnViewRecords();
        settle();
        CProjectWindow* window = doc->Windows().SingleWindow(kind);
        ASSERT_TRUE(window);
        activate(frameOf(window));
        // The records are not printed: no printer to set up for them.
        EXPECT_EQ(enabled(Cmd::FilePrintSetup), kind != WindowKind::Records);
        ASSERT_TRUE(click(Cmd::FileClose));
        EXPECT_FALSE(doc->Windows().SingleWindow(kind));
        EXPECT_EQ(documents(), 1u);
        ASSERT_TRUE(doc->ProjectView());
        EXPECT_TRUE(projectFrame()->isVisible());
    }
    activate(projectFrame());
    EXPECT_TRUE(enabled(Cmd::FilePrintSetup));
}

TEST_F(WorkAreaTest, NewTreesAreAddedToTheProjectWindowSelectedAndShown) {
    CVorelView* view = projectView();
    ASSERT_TRUE(view);
    // The top item shows the document's title until the first save names the project.
    QTreeWidgetItem* top = view->Tree()->topLevelItem(0);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->text(0), doc->GetTitle());
    EXPECT_TRUE(top->text(0).endsWith(QLatin1String(".vrp")));

    QTreeWidgetItem* models = view->Folder(ProjectItemKind::Models);
    view->Frame()->resize(180, 160); // small: the new items would fall below the fold
    KVIndTree* first = doc->NewTree(1);
    ASSERT_TRUE(first);
    // The item is kept to compare pointers later: filling the folder anew would create other
    // items, and a person's selection and expanded branches would be lost with the old ones.
    QTreeWidgetItem* firstItem = models->child(0);
    // Six more make seven trees, so the newest has index 6 in the project, which is the one
    // compared with the last item below.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(doc->NewTree(1));
    settle();
    EXPECT_EQ(models->child(0), firstItem); // not rebuilt
    EXPECT_TRUE(models->isExpanded());
    QTreeWidgetItem* last = models->child(models->childCount() - 1);
    EXPECT_EQ(view->Tree()->currentItem(), last);
    EXPECT_EQ(last->text(0), QString::fromLatin1(doc->GetProject()->GetTree(6)->getName()));
    // The rectangle is in viewport coordinates and is empty for an item inside a collapsed branch.
    // It therefore lies within the viewport only if the list was also scrolled to the new item.
    const QRect shown = view->Tree()->visualItemRect(last);
    EXPECT_TRUE(view->Tree()->viewport()->rect().contains(shown));

    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    // After the save the top item has the bare name, without the .vrp ending that the document's
    // title had.
    EXPECT_EQ(top->text(0), QStringLiteral("sales"));
}

TEST_F(WorkAreaTest, ADamagedStoredFontShowsAsTheShownFontEverywhere) {
    KVProject* project = doc->GetProject();
    KVLogFont damaged{};
    damaged.lfHeight = 0; // no height, no face
    // All four font slots are damaged before any tree, objects or records window is opened, so
    // those windows meet the bad font when they are created and again in FontsChanged.
    for (int i = 0; i < 4; ++i)
        project->SetWindowFont(i, damaged);
    KVIndTree* tree = doc->NewTree(1);
    ASSERT_TRUE(tree);
    doc->OnViewObjects();
    doc->OnViewRecords();
    doc->FontsChanged();
    settle();
    // The expected font is built from GetShownFont and not from the stored one, which is still the
    // damaged font. Index 0 is compared with the project window and index 2 with the records grid.
    auto shownFont = [&](int i) {
        QFont f;
        const KVLogFont shown = project->GetShownFont(i);
        MakeOleFont(&f, &shown);
        return f;
    };
    EXPECT_EQ(projectView()->Tree()->font(), shownFont(0));
    auto* records =
        qobject_cast<CExamplesView*>(doc->Windows().SingleWindow(WindowKind::Records)->View());
    ASSERT_TRUE(records);
    EXPECT_EQ(records->Grid()->font(), shownFont(2));
    EXPECT_GT(QFontMetrics(records->Grid()->font()).height(), 5);
    CGrFrame* frame = treeFrame(tree);
    ASSERT_TRUE(frame);
    EXPECT_GT(frame->TreeView()->Grapher()->getLabelFont().toQFont().pointSizeF(), 4.0);
    // The project window's names are readable: dark glyphs in its grab.
    const QImage grab = projectView()->Tree()->viewport()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < grab.height(); ++y)
        for (int x = 0; x < grab.width(); ++x)
            dark += qGray(grab.pixel(x, y)) < 96 ? 1 : 0;
    EXPECT_GT(dark, 50);
}

TEST_F(WorkAreaTest, TheTextPaneKeepsAStoredHeightAndTheTreeRowGoesToZeroBelowIt) {
    KVIndTree* tree = doc->NewTree(1);
    ASSERT_TRUE(tree);
    CGrFrame* frame = treeFrame(tree);
    ASSERT_TRUE(frame);
    frame->resize(500, 400);
    settle();
    // Splitter entry 0 is the tree row and entry 1 the text pane. A new window has no stored
    // height, so the pane starts at the default.
    EXPECT_EQ(frame->Splitter()->sizes().value(1), CGrapherView::kDefaultTextPane);
    // Shrunk below the pane's height: the tree row is 0, the pane takes what is left.
    frame->resize(500, 60);
    settle();
    EXPECT_EQ(frame->Splitter()->sizes().value(0), 0);
    // Growing the window again must give the tree its room back; a row that reached 0 must not
    // stay shut.
    frame->resize(500, 400);
    settle();
    EXPECT_GT(frame->Splitter()->sizes().value(0), 100);

    // A pane dragged shut or never opened comes back so.
    for (int stored : {0, 1, 120}) {
        frame->close();
        settle();
        CWindowLayout* layout = doc->Windows().FindLayout(WindowKind::Tree, tree->getName());
        ASSERT_TRUE(layout && layout->valid);
        // The pane's height is kept in the layout's extra field. It is changed while the window is
        // closed, because closing writes the layout and opening reads it. Heights of 0 and 1 must
        // come back exactly, and not be taken for a missing value and replaced by the default.
        layout->extra = stored;
        doc->OpenTreeWindow(tree);
        settle();
        frame = treeFrame(tree);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->Splitter()->sizes().value(1), stored) << stored;
    }
}

TEST_F(WorkAreaTest, TheTextPaneShowsNodeInformationThroughTheDocument) {
    KVIndTree* tree = doc->NewTree(1);
    ASSERT_TRUE(tree);
    CGrFrame* frame = treeFrame(tree);
    ASSERT_TRUE(frame);
    CGrapherView* view = frame->TreeView();
    const KVRect b = view->Grapher()->findNode(tree)->getBounds();
    // The node's bounds are used directly as viewport coordinates, which holds as long as the
    // canvas is not scrolled. A node from 100 to 180 is clicked at 140.
    const QPoint centre((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    QTest::mouseClick(view->Canvas()->viewport(), Qt::LeftButton, {}, centre);
    settle();
    const QString info = frame->TextPane()->Text();
    EXPECT_FALSE(info.isEmpty());
    EXPECT_TRUE(prompts->requests.empty());
    // What the node's text reported is shown, and a fatal report leaves the pane as it was.
    QTest::mouseClick(view->Canvas()->viewport(), Qt::LeftButton, {}, QPoint(b.right + 40, 2));
    settle();
    EXPECT_TRUE(frame->TextPane()->Text().isEmpty());
    // The error is recorded before the click, so it is waiting when the node's text is made. The
    // click beside the node has already emptied the pane, so "as it was" means empty here, and
    // exactly one message must appear.
    doc->GetProject()->GetError()->error("The node's text could not be made.");
    QTest::mouseClick(view->Canvas()->viewport(), Qt::LeftButton, {}, centre);
    settle();
    ASSERT_EQ(prompts->requests.size(), 1u);
    EXPECT_TRUE(prompts->requests[0].text.contains(QLatin1String("could not be made")));
    EXPECT_TRUE(frame->TextPane()->Text().isEmpty());
}

TEST_F(WorkAreaTest, WithoutAProjectItsToolbarButtonsAreDisabled) {
    app->CloseAllDocuments();
    settle();
    ASSERT_EQ(documents(), 0u);
    app->MainFrame()->UpdateCommandUI();
    // The casts give the list a single element type, and the plain number can then be printed when
    // a check fails.
    for (int id : {int(Cmd::FilePrint), int(Cmd::EditCut), int(Cmd::EditCopy), int(Cmd::EditPaste),
                   int(Cmd::BuildFullTree)}) {
        QAction* a = app->MainFrame()->Action(id);
        ASSERT_TRUE(a) << id;
        EXPECT_FALSE(a->isEnabled()) << id;
        for (QToolBar* bar : {app->MainFrame()->StandardBar(), app->MainFrame()->ModelBar()})
            if (QWidget* button = bar->widgetForAction(a)) {
                EXPECT_FALSE(button->isEnabled()) << id;
            }
    }
    // Opening a file must still work with no project, which shows that the commands were not all
    // simply switched off.
    EXPECT_TRUE(app->MainFrame()->Action(Cmd::FileOpen)->isEnabled());
}

TEST_F(WorkAreaTest, FileDialogsStartInTheProjectsFolderOrTheDatasFolder) {
    const QString folder = QFileInfo(doc->GetPathName()).absolutePath();
    // The answer is queued before the click because the dialog asks for it while the command is
    // running. Cancelling keeps the project open, and the request still records the folder the
    // dialog started in.
    prompts->replies.push_back(reply(Prompt::IdCancel));
    ASSERT_TRUE(click(Cmd::FileOpen));
    ASSERT_FALSE(prompts->requests.empty());
    EXPECT_EQ(prompts->requests.back().kind, Prompt::Kind::OpenFile);
    EXPECT_EQ(prompts->requests.back().path, folder);

    // No project: where the last file was chosen.
    app->CloseAllDocuments();
    settle();
    const QString elsewhere = QString::fromStdString(path("data/other.txt"));
    Prompt::Reply chosen;
    chosen.path = elsewhere;
    prompts->replies.push_back(chosen);
    // No start folder is given here, and the chosen file sets the one for the next dialog. After
    // data/other.txt, saving segment.txt must be offered in the same data folder, even though it
    // is a different kind of dialog.
    EXPECT_EQ(Prompt::GetOpenFileName(QStringLiteral("Open"), QString()), elsewhere);
    prompts->replies.push_back(reply(Prompt::IdCancel));
    Prompt::GetSaveFileName(QStringLiteral("Save"), QString(), QStringLiteral("segment.txt"));
    EXPECT_EQ(prompts->requests.back().path,
              QFileInfo(elsewhere).absolutePath() + QStringLiteral("/segment.txt"));
}

TEST_F(WorkAreaTest, TheBrowserAndCaptionOpenInsideTheAreaTheCaptionReadable) {
    CBrowserWindows windows;
    CTreeDialogs::Install(&windows);
    // The destructor also runs when an ASSERT leaves the test early. It is declared after windows
    // and so destroyed first, which means that the dialogs are uninstalled while the object they
    // point to still exists.
    struct Uninstall {
        CBrowserWindows* w;
        ~Uninstall() { CTreeDialogs::Uninstall(w); }
    } uninstall{&windows};
    KVIndTree* tree = doc->NewTree(1);
    ASSERT_TRUE(tree);
    CGrFrame* frame = treeFrame(tree);
    ASSERT_TRUE(frame);
    activate(frame);
    ASSERT_TRUE(click(Cmd::TreeBrowser));
    ASSERT_TRUE(click(Cmd::TreeCaption));
    settle();
    QWidget* browser = frame->TreeView()->BrowserFrame();
    QWidget* caption = frame->TreeView()->CaptionFrame();
    ASSERT_TRUE(browser && caption);
    // The area is converted to screen coordinates because the geometry of the browser and the
    // caption is compared in those. The expected offsets, 10,80 and 20,100, count from the area's
    // top left corner.
    const QRect work(area()->viewport()->mapToGlobal(QPoint(0, 0)), area()->viewport()->size());
    EXPECT_EQ(browser->geometry().topLeft(), work.topLeft() + QPoint(10, 80));
    EXPECT_EQ(caption->geometry().topLeft(), work.topLeft() + QPoint(20, 100));
    EXPECT_TRUE(work.contains(browser->geometry()));
    EXPECT_TRUE(work.contains(caption->geometry()));
    EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->windowTitle()));
}

TEST_F(WorkAreaTest, PrintPreviewIsInTheFileMenuAndPreviewsTheTreeFromEitherPane) {
    KVIndTree* tree = doc->NewTree(1);
    ASSERT_TRUE(tree);
    CGrFrame* frame = treeFrame(tree);
    ASSERT_TRUE(frame);
    QMenu* file = app->MainFrame()->Popup(Res::ProjectType, 0);
    ASSERT_TRUE(file);
    QStringList items;
    for (QAction* a : file->actions())
        items << a->text();
    const auto print = items.indexOf(QStringLiteral("&Print..."));
    ASSERT_GE(print, 0);
    // QList::value gives an empty string past the end of the list, so a menu that stops at Print
    // fails the comparison and does not crash.
    EXPECT_EQ(items.value(print + 1), QStringLiteral("Print Pre&view..."));

    const QString pdf = QString::fromStdString(path("preview.pdf"));
    PrintJob::SetOutputFile(pdf);
    // The output file is a setting shared by all print jobs, so it is cleared on every way out of
    // the test; otherwise later tests would print into this file.
    struct Reset {
        ~Reset() { PrintJob::SetOutputFile(QString()); }
    } reset;
    for (QWidget* pane : {static_cast<QWidget*>(frame->TextPane()->Edit()),
                          static_cast<QWidget*>(frame->TreeView()->Canvas())}) {
        // The file of the previous round is removed, so that a preview that writes nothing can't
        // pass on the old pages.
        QFile::remove(pdf);
        activate(frame);
        // The pane gets the focus after activate, which would otherwise move it to the frame's
        // content.
        pane->setFocus();
        settle();
        prompts->requests.clear();
        ASSERT_TRUE(click(Cmd::FilePrintPreview));
        ASSERT_EQ(prompts->requests.size(), 1u);
        EXPECT_EQ(prompts->requests[0].kind, Prompt::Kind::Print);
        const std::string info = commandOutput("pdfinfo '" + pdf.toStdString() + "'");
        const auto pages = info.find("Pages:");
        ASSERT_NE(pages, std::string::npos);
        // The 6 skips the length of "Pages:", and atoi skips the blanks that follow, so "Pages:
        // 1" is read as 1.
        EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 1);
    }
}

TEST_F(WorkAreaTest, TheRecordsGridShowsLabelsWhileObjectsAreShownByLabel) {
    // The project gives out its attribute array as const, so the cast is needed to set a label for
    // the first attribute directly.
    KVAttributeArray& dictionary =
        const_cast<KVAttributeArray&>(doc->GetProject()->GetDataBase()->getAttributeArray());
    dictionary.labels.replaceIndex("Colour of the item", 0);
    doc->OnViewRecords();
    settle();
    auto* records =
        qobject_cast<CExamplesView*>(doc->Windows().SingleWindow(WindowKind::Records)->View());
    ASSERT_TRUE(records && records->Model());
    // What the grid's header shows.
    auto caption = [&](int section) {
        return records->Grid()
            ->horizontalHeader()
            ->model()
            ->headerData(section, Qt::Horizontal)
            .toString();
    };
    // The switch only changes the database; OnNamesChanged is what makes the open grid read its
    // captions again. Section 0 is the ID column, so attribute 0 stands in section 1, and ID must
    // stay the same in both modes.
    doc->GetProject()->GetDataBase()->setToLabel(0);
    doc->OnNamesChanged(nullptr);
    settle();
    EXPECT_EQ(caption(1), QStringLiteral("colour"));
    doc->GetProject()->GetDataBase()->setToLabel(1);
    doc->OnNamesChanged(nullptr);
    settle();
    EXPECT_EQ(caption(1), QStringLiteral("Colour of the item"));
    EXPECT_EQ(caption(0), QStringLiteral("ID"));
}

} // namespace
