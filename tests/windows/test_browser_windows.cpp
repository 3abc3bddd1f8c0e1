// The browser and caption windows of a tree window: what the caption lists, where the windows
// open, how dragging the browser scrolls the tree, and how both close and come back with it.
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>
#include <QTest>

#include "data/KVNodeColors.h"
#include "data/KVTreePreferences.h"
#include "engine/KVIndTree.h"
#include "graph/KVBarChart.h"
#include "graph/KVGrManager.h"
#include "graph/KVTreeGrapher.h"
#include "platform/CScrollView.h"
#include "platform/CVorelUpdateHint.h"
#include "platform/CommandIds.h"
#include "tests/app/DocumentFixture.h"
#include "windows/browser/CBrowserWindows.h"
#include "windows/browser/CGrInfoFrame.h"
#include "windows/browser/CGrInfoView.h"
#include "windows/browser/CGrReducedFrame.h"
#include "windows/browser/CGrReducedView.h"
#include "windows/browser/CaptionLegend.h"
#include "windows/tree/CGrFrame.h"
#include "windows/tree/CGrapherView.h"

using doctest::DocumentTest;

namespace {

// Colours hold red in the low byte and blue in the high one, so kRed is 0x0000FF and kBlue
// 0xFF0000. Qt's QRgb has these two the other way round.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0xFF0000;

// Makes the colouring rule for one value of one object. Colour i belongs to threshold i, and both
// lists go in exactly as given, neither sorted nor made equally long, because several cases below
// depend on such lists.
KVNodeColors rule(int32_t object, int32_t value, std::vector<double> thresholds,
                  std::vector<uint32_t> colours) {
    T_KVList<double> t(16, 16);
    for (double d : thresholds)
        t.push(d);
    T_KVList<int32_t> c(16, 16);
    for (uint32_t v : colours)
        c.push(int32_t(v));
    KVNodeColors r;
    r.set(object, value, t, c);
    return r;
}

// Keeps just the labels, in row order, so that one comparison covers their number, order and
// wording.
std::vector<QString> texts(const std::vector<CaptionLegend::Row>& rows) {
    std::vector<QString> out;
    for (const auto& r : rows)
        out.push_back(r.text);
    return out;
}

// Each band runs from its threshold to one below the next, and the last runs to 100: {0, 50, 80}
// gives 0-49, 50-79 and 80-100. A threshold without a colour still ends the band before it, so
// with two colours the second row stops at 79. In the unsorted case the band from 50 to 30 holds
// nothing, and the one from 30 up loses 30-49 to the first band, which leaves it 50-100.
TEST(CaptionBands, RowsFollowHowTheNodesAreColoured) {
    using V = std::vector<QString>;
    // rows and rowColours describe the same rows, one entry each, and leave out bands that get no
    // row.
    struct Case {
        const char* what;
        std::vector<double> thresholds;
        std::vector<uint32_t> colours;
        V rows;
        std::vector<uint32_t> rowColours;
    } cases[] = {
        {"three bands",
         {0, 50, 80},
         {kRed, kGreen, kBlue},
         V{"0% - 49%", "50% - 79%", "80% - 100%"},
         {kRed, kGreen, kBlue}},
        {"no band below the first threshold",
         {20, 50},
         {kRed, kGreen},
         V{"20% - 49%", "50% - 100%"},
         {kRed, kGreen}},
        {"fractions cut to whole percents",
         {0, 33.5},
         {kRed, kGreen},
         V{"0% - 32%", "33% - 100%"},
         {kRed, kGreen}},
        {"fewer colours than thresholds",
         {0, 50, 80},
         {kRed, kGreen},
         V{"0% - 49%", "50% - 79%"},
         {kRed, kGreen}},
        {"no colour in a band",
         {0, 50},
         {uint32_t(KVNodeColors::kNoColor), kGreen},
         V{"50% - 100%"},
         {kGreen}},
        {"unsorted: the first band holding a percent has it",
         {0, 50, 30},
         {kRed, kGreen, kBlue},
         V{"0% - 49%", "50% - 100%"},
         {kRed, kBlue}},
        {"equal thresholds: the empty band has no row",
         {0, 50, 50, 80},
         {kRed, kGreen, kBlue, kWhite},
         V{"0% - 49%", "50% - 79%", "80% - 100%"},
         {kRed, kBlue, kWhite}},
        {"a last band of one percent",
         {0, 100},
         {kRed, kGreen},
         V{"0% - 99%", "100% - 100%"},
         {kRed, kGreen}},
        {"no thresholds", {}, {kRed}, V{}, {}},
    };
    // Bands takes the rule alone, without a tree, so object and value can stay 0 in each case.
    for (const Case& c : cases) {
        const auto rows = CaptionLegend::Bands(rule(0, 0, c.thresholds, c.colours));
        EXPECT_EQ(texts(rows), c.rows) << c.what;
        // The colours are compared apart from the labels: in the unsorted case "50% - 100%" would
        // look right even if it carried the green of the empty band instead of the blue.
        std::vector<uint32_t> colours;
        for (const auto& r : rows)
            colours.push_back(r.colour);
        EXPECT_EQ(colours, c.rowColours) << c.what;
    }
}

// The fixture opens one project with one tree window and routes commands to it. doc, tree and view
// are plain pointers into that project, so a test that closes the window or the project has to
// fetch them again before using them.
struct BrowserTest : DocumentTest {
    CVorelDoc* doc = nullptr;
    KVIndTree* tree = nullptr;
    CGrapherView* view = nullptr;
    CBrowserWindows windows;

    void SetUp() override {
        DocumentTest::SetUp();
        // A fatal failure in the base class returns only from its own SetUp, so it has to be asked
        // for here before the application and project are used.
        if (HasFatalFailure()) return;
        // The registration holds a pointer to a member of this fixture, so TearDown takes it back
        // before the fixture goes away.
        CTreeDialogs::Install(&windows);
        doc = newProject();
        ASSERT_NE(doc, nullptr);
        tree = doc->NewTree(0);
        ASSERT_NE(tree, nullptr);
        view = treeView();
        ASSERT_NE(view, nullptr);
        // The placement tests compare screen coordinates, which need a main window that is shown
        // and laid out.
        app->MainFrame()->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        CTreeDialogs::Uninstall(&windows);
        DocumentTest::TearDown();
    }

    // Looks the window up by tree name, in the fixture's document when none is given. The result
    // is null when there is no such window or it is of another class, so callers assert it.
    CGrapherView* treeView(CVorelDoc* d = nullptr, const char* name = "Tree 1") {
        CProjectWindow* w = (d ? d : doc)->Windows().FindWindow(WindowKind::Tree, name);
        return dynamic_cast<CGrapherView*>(w);
    }
    // Asks the view each time instead of keeping a pointer, so the result is null after the
    // caption has closed and the new frame after it has reopened.
    CGrInfoFrame* caption() const { return qobject_cast<CGrInfoFrame*>(view->CaptionFrame()); }
    // The main window's work area on the screen, where the floating windows are placed.
    QRect workArea() const {
        // The viewport is measured, not the whole MDI area, and its corner is mapped to the screen
        // because floating windows report their geometry in screen coordinates.
        const QWidget* port = app->MainFrame()->WorkArea()->viewport();
        return QRect(port->mapToGlobal(QPoint(0, 0)), port->size());
    }
    CGrReducedFrame* browser() const {
        return qobject_cast<CGrReducedFrame*>(view->BrowserFrame());
    }
    // Makes the tree window the active one before routing, since a browser or caption opened by an
    // earlier command may have taken the activation.
    bool route(int id) {
        view->Frame()->activateWindow();
        app->MainFrame()->WorkArea()->setActiveSubWindow(
            qobject_cast<QMdiSubWindow*>(view->Frame()));
        return app->RouteCommand(id);
    }
    // These are the tree's own options, not a copy: a set() through this pointer is seen by the
    // next layout of the caption.
    KVTreePreferences* options() { return tree->getTreePreferences(); }
    // Turns the node chart on for an object and stores its colours. Neither is checked here, so
    // tests can pass ids that do not exist, lists that are too short and colours carrying the
    // kHidden mark.
    void showChart(int32_t object, std::vector<uint32_t> colours) {
        options()->set(KVTreePreferences::kShowNodeChart, int32_t(1));
        options()->set(KVTreePreferences::kAttributeBarChart, object);
        T_KVList<int32_t> c(16, 16);
        for (uint32_t v : colours)
            c.push(int32_t(v));
        options()->set(KVTreePreferences::kColorsBarChart, c);
    }
    // Copies the list out, so a result taken before a call can be compared with one taken after
    // it.
    std::vector<int32_t> storedChartColours() {
        T_KVList<int32_t> c(16, 16);
        options()->get(KVTreePreferences::kColorsBarChart, &c);
        std::vector<int32_t> out;
        for (int32_t i = 0; i < c.getCount(); ++i)
            out.push_back(c[i]);
        return out;
    }
    // Handling one event can post others, as when a first painting resizes the window, so a single
    // pass may stop halfway.
    void settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
};

TEST_F(BrowserTest, ACaptionWithoutColoursSaysSo) {
    ASSERT_TRUE(route(Cmd::TreeCaption));
    ASSERT_NE(caption(), nullptr);
    EXPECT_EQ(caption()->windowTitle(), "Tree 1 - Caption");
    // LayOut gives the items with their texts and places, so the test need not read pixels.
    const CGrInfoView::Picture picture = caption()->View()->LayOut();
    ASSERT_EQ(picture.items.size(), 1u);
    EXPECT_EQ(picture.items[0].text, "(No caption)");
    EXPECT_EQ(picture.items[0].rect.left(), 0);
}

// The list has an entry for each value and a last one for the unknown value: four for an object
// with three values. The mark on the second entry drops the row for blue and leaves the other rows
// in their order.
TEST_F(BrowserTest, ChartColoursSkipHiddenValuesAndEndWithTheUnknownValue) {
    const auto captions = CaptionLegend::Captions::Load();
    // colour: red, blue, green and the unknown value; blue hidden.
    showChart(0, {kWhite, kRed | KVBarChart::kHidden, kGreen, kBlue});
    auto block = CaptionLegend::ChartColours(*tree, captions);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->title, "Node Chart Colors");
    EXPECT_EQ(block->heads, std::vector<QString>{"Object: colour"});
    EXPECT_EQ(texts(block->rows), (std::vector<QString>{"red", "green", "Unknown Values"}));
    EXPECT_EQ(block->rows[0].colour, kWhite);

    // A short list is completed as the tree completes its own, in a copy: the last colour's
    // hidden mark goes to the unknown value. An empty list hides the unknown value.
    struct Case {
        // Completed to four entries, {white, red with the mark} shows blue again and hides the
        // unknown value, which leaves three rows. {white} has no mark to pass on, so all four
        // show.
        std::vector<uint32_t> stored;
        std::vector<QString> rows;
    } cases[] = {
        {{kWhite, kRed | KVBarChart::kHidden}, {"red", "blue", "green"}},
        {{kWhite}, {"red", "blue", "green", "Unknown Values"}},
        {{}, {"red", "blue", "green"}},
    };
    for (const Case& c : cases) {
        showChart(0, c.stored);
        // Taken before the call to prove that completing a short list for display leaves the
        // stored one as it was.
        const std::vector<int32_t> before = storedChartColours();
        block = CaptionLegend::ChartColours(*tree, captions);
        ASSERT_TRUE(block);
        EXPECT_EQ(texts(block->rows), c.rows) << c.stored.size();
        EXPECT_EQ(storedChartColours(), before);
        // The rows carry the colours the tree's own completion gives.
        T_KVList<int32_t> completed(16, 16);
        for (int32_t v : before)
            completed.push(v);
        // Works on the list in place, hence the separate copy. The 4 counts the three values and
        // the unknown value.
        KVIndTree::CompleteBarChartColors(completed, 4);
        // The first colour is compared only where one was stored. The mask keeps the 24 colour
        // bits and drops whatever lies above them.
        if (!c.stored.empty()) {
            EXPECT_EQ(block->rows[0].colour, uint32_t(completed[0]) & 0xFFFFFF);
        }
    }
}

// The chart block appears when either the node chart or the browser's chart is on and the object
// is a symbolic one. The objects here have ids 0 to 2, so 3 is the first id out of range, and 1
// exists but is numeric.
TEST_F(BrowserTest, OptionsThatNameNoUsableObjectShowNoBlock) {
    const auto captions = CaptionLegend::Captions::Load();
    struct Case {
        const char* what;
        int32_t shown, chartType, chartObject;
    } charts[] = {
        {"charts off", 0, 0, 0},
        {"no object", 1, 0, -1},
        {"an id past the objects", 1, 0, 3},
        {"a large id", 0, 1, 100000},
        {"a numeric object", 1, 0, 1},
    };
    for (const Case& c : charts) {
        // showChart switches the node chart on, so the case's own switches have to be set after
        // it.
        showChart(c.chartObject, {kRed});
        options()->set(KVTreePreferences::kShowNodeChart, c.shown);
        options()->set(KVTreePreferences::kBrowserChartType, c.chartType);
        EXPECT_FALSE(CaptionLegend::ChartColours(*tree, captions)) << c.what;
    }
    // The counterpart of the cases above: with a usable object the browser's chart alone is
    // enough, even while the node chart is off.
    showChart(0, {kRed});
    options()->set(KVTreePreferences::kShowNodeChart, int32_t(0));
    options()->set(KVTreePreferences::kBrowserChartType, int32_t(1));
    EXPECT_TRUE(CaptionLegend::ChartColours(*tree, captions)) << "the browser's chart";

    // For node colours the value has to exist too: {2, -1} names a good object but no value of it.
    for (auto [object, value] : {std::pair{-1, 0}, {2, -1}, {3, 0}, {100000, 0}}) {
        options()->set(KVTreePreferences::kNodeColors, rule(object, value, {0}, {kRed}));
        EXPECT_FALSE(CaptionLegend::NodeColours(*tree, captions)) << object << "," << value;
    }
}

TEST_F(BrowserTest, TheCaptionDrawsBothBlocksAndSizesItselfToThem) {
    showChart(0, {kWhite, kRed, kGreen, kBlue});
    // Object 2 is "class" and its value 0 is "yes", which the expected headings below show. The
    // white top band makes this block contain a frame as well.
    options()->set(KVTreePreferences::kNodeColors, rule(2, 0, {0, 50, 80}, {kRed, kGreen, kWhite}));
    ASSERT_TRUE(route(Cmd::TreeCaption));
    ASSERT_NE(caption(), nullptr);
    settle();
    CGrInfoView* info = caption()->View();
    const CGrInfoView::Picture picture = info->LayOut();
    std::vector<QString> shown;
    // Four chart rows and three bands make seven colour boxes. Two of them are white and count as
    // frames, which leaves five filled ones; the single rule stands between the blocks.
    int rules = 0, frames = 0, boxes = 0;
    for (const auto& item : picture.items) {
        if (!item.text.isEmpty()) shown.push_back(item.text);
        rules += item.kind == CGrInfoView::Item::Rule;
        frames += item.kind == CGrInfoView::Item::FrameBox;
        boxes += item.kind == CGrInfoView::Item::Box;
    }
    EXPECT_EQ(shown, (std::vector<QString>{"Node Chart Colors", "Object: colour", "red", "blue",
                                           "green", "Unknown Values", "Alerters", "Object: class",
                                           "Value: yes", "0% - 49%", "50% - 79%", "80% - 100%"}));
    EXPECT_EQ(rules, 1);
    // White is drawn as a frame, in both blocks.
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(boxes, 5);
    // Boxes sit between x 2 and 32, two pixels inside their row; the texts at x 36.
    for (size_t i = 0; i < picture.items.size(); ++i) {
        // A box is directly followed by the text of its row, so item i + 1 is the label to compare
        // with. The size is asserted before that item is read.
        const auto& item = picture.items[i];
        if (item.kind != CGrInfoView::Item::Box && item.kind != CGrInfoView::Item::FrameBox)
            continue;
        EXPECT_EQ(item.rect.left(), 2);
        // QRect::right() is left + width - 1, so a box 30 wide starting at 2 ends at 31.
        EXPECT_EQ(item.rect.right(), 31);
        ASSERT_LT(i + 1, picture.items.size());
        EXPECT_EQ(picture.items[i + 1].rect.left(), 36);
        EXPECT_EQ(item.rect.top(), picture.items[i + 1].rect.top() + 2);
    }

    // The first painting sized the new window to its content at (20, 100) in the work area,
    // wide enough for its title, at most half the area wide and two thirds high.
    EXPECT_EQ(info->ContentWidth(), picture.width);
    EXPECT_EQ(info->ContentHeight(), picture.height);
    const QRect area = workArea();
    const QRect placed = caption()->geometry();
    EXPECT_EQ(placed.topLeft(), area.topLeft() + QPoint(20, 100));
    // In an area 600 high the limit is 400, so a picture of 380 gives a window of 400 and not 410.
    EXPECT_EQ(placed.height(), std::min(area.height() * 2 / 3, picture.height + 30));
    EXPECT_GE(placed.width(), picture.width + 18);
    EXPECT_GE(placed.width(), caption()->fontMetrics().horizontalAdvance(caption()->windowTitle()));
    EXPECT_LE(placed.width(), area.width() / 2);
    // Painting never changes the tree's options.
    EXPECT_EQ(storedChartColours(), (std::vector<int32_t>{int32_t(kWhite), int32_t(kRed),
                                                          int32_t(kGreen), int32_t(kBlue)}));
    const QString file =
        QString::fromStdString(std::string(KV_TEST_BINARY_DIR) + "/caption_window.png");
    EXPECT_TRUE(caption()->grab().save(file));

    // A second Tree Caption brings the same window up.
    CGrInfoFrame* first = caption();
    ASSERT_TRUE(route(Cmd::TreeCaption));
    EXPECT_EQ(caption(), first);
}

TEST_F(BrowserTest, ACaptionWithAStoredPlacementKeepsIt) {
    ASSERT_TRUE(route(Cmd::TreeCaption));
    ASSERT_NE(caption(), nullptr);
    settle();
    // These are screen coordinates, unlike the default placement, which is measured from the work
    // area's corner.
    caption()->setGeometry(300, 200, 150, 120);
    settle();
    // Closed by its close box: the record keeps the placement and is closed.
    caption()->close();
    settle();
    // With no event loop running, processEvents leaves objects given to deleteLater alive. Sending
    // the deferred deletes by hand is what lets the frame go before the checks.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->CaptionFrame(), nullptr);
    const CWindowLayout* record = doc->Windows().FindLayout(WindowKind::Caption, "Tree 1");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->valid);
    EXPECT_FALSE(record->open);

    ASSERT_TRUE(route(Cmd::TreeCaption));
    ASSERT_NE(caption(), nullptr);
    // By now the first painting has run. It sizes a new window to its content, and must not do so
    // to one that has a stored placement.
    settle();
    EXPECT_EQ(caption()->geometry(), QRect(300, 200, 150, 120));
}

TEST_F(BrowserTest, DraggingTheBrowserScrollsTheTreeWindow) {
    // A window much smaller than the tree.
    view->Frame()->resize(150, 130);
    settle();
    ASSERT_TRUE(route(Cmd::TreeBrowser));
    CGrReducedFrame* frame = browser();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), "Tree 1 - Browser");
    EXPECT_EQ(frame->geometry(), QRect(workArea().topLeft() + QPoint(10, 80), QSize(200, 200)));
    EXPECT_TRUE(view->Manager()->hasReducedView());
    settle();
    CGrReducedView* reduced = frame->View();
    // The rectangle marks, inside the overview, the part of the tree that the tree window shows.
    // It needs some width, or there would be nothing to take hold of.
    const KVRect start = view->Grapher()->getReducedScrollRect();
    ASSERT_GT(start.right - start.left, 0);
    // The press lands in the middle of the rectangle, so it takes hold of the rectangle itself.
    // The drag then goes 60 pixels right and down.
    const QPoint grab((start.left + start.right) / 2, (start.top + start.bottom) / 2);
    const QPoint to = grab + QPoint(60, 60);
    const QPoint before = view->Canvas()->GetScrollPosition();

    reduced->MousePress(grab, Qt::LeftButton);
    // Without Ctrl the tree window stays until the release.
    reduced->MouseMove(grab + QPoint(30, 30), Qt::NoModifier);
    EXPECT_EQ(view->Canvas()->GetScrollPosition(), before);
    // With Ctrl it follows the pointer.
    reduced->MouseMove(to, Qt::ControlModifier);
    const QPoint during = view->Canvas()->GetScrollPosition();
    EXPECT_NE(during, before);
    reduced->MouseRelease(to);
    // The release ends the drag, so the grapher holds no drag object any more.
    EXPECT_EQ(view->Grapher()->getMouseDrag(), nullptr);
    const QPoint after = view->Canvas()->GetScrollPosition();
    EXPECT_GT(after.x(), before.x());
    EXPECT_GT(after.y(), before.y());
    // The rectangle shows where the tree window now is.
    EXPECT_GT(view->Grapher()->getReducedScrollRect().left, start.left);

    // The tree window's own scrolling moves the rectangle back.
    view->Canvas()->ScrollToPosition(QPoint(0, 0));
    // The window started unscrolled, so going back to (0, 0) has to restore the very same left
    // edge.
    EXPECT_EQ(view->Grapher()->getReducedScrollRect().left, start.left);
    settle();
    const QString file =
        QString::fromStdString(std::string(KV_TEST_BINARY_DIR) + "/browser_window.png");
    EXPECT_TRUE(frame->grab().save(file));

    // New fonts resize the nodes; the overview takes the new extent.
    const float scale = view->Grapher()->getReducedXScale();
    // Multiplying keeps the sign of the height, which matters because a negative height is also
    // valid. The font is stored first, and FontsChanged then tells the open windows.
    KVLogFont font = doc->GetProject()->GetWindowFont(KVProject::kModelsFont);
    font.lfHeight = font.lfHeight * 3;
    doc->GetProject()->SetWindowFont(KVProject::kModelsFont, font);
    doc->FontsChanged();
    // Larger nodes have to fit into an overview of the same size, so the scale gets smaller.
    EXPECT_LT(view->Grapher()->getReducedXScale(), scale);

    // An edit rebuilds the drawing; the overview follows.
    view->Grapher()->selectOne(view->Grapher()->getRoot());
    ASSERT_TRUE(route(Cmd::CollapseTreeOneLevel));
    // Rebuilding the drawing must not lose the second view, or the browser would stay open with
    // nothing behind it.
    EXPECT_TRUE(view->Manager()->hasReducedView());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frame->close();
    settle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing has to clear both links, the view's pointer to the frame and the manager's reduced
    // view.
    EXPECT_EQ(view->BrowserFrame(), nullptr);
    EXPECT_FALSE(view->Manager()->hasReducedView());
}

TEST_F(BrowserTest, BothCloseWithTheTreeWindowAndComeBackWithTheProject) {
    ASSERT_TRUE(route(Cmd::TreeBrowser));
    ASSERT_TRUE(route(Cmd::TreeCaption));
    ASSERT_TRUE(browser() && caption());
    settle();
    // The two rectangles differ in each number, so a browser and caption restored with their
    // placements swapped would be noticed.
    browser()->setGeometry(400, 300, 180, 170);
    caption()->setGeometry(420, 80, 160, 140);
    settle();

    // Saved and closed with both open: both come back where they were.
    doc->OnCloseDocument();
    // Closing is finished by events: qWait runs an event loop for a moment, and the deferred
    // deletes are then sent before the documents are counted.
    QTest::qWait(1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(documents(), 0u);
    doc = open(path("sales.vrp"));
    ASSERT_NE(doc, nullptr);
    // The earlier view went with the closed document, so it is looked up again in the reopened
    // one.
    view = treeView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(browser(), nullptr);
    ASSERT_NE(caption(), nullptr);
    settle();
    EXPECT_EQ(browser()->geometry(), QRect(400, 300, 180, 170));
    EXPECT_EQ(caption()->geometry(), QRect(420, 80, 160, 140));
    EXPECT_TRUE(view->Manager()->hasReducedView());
    // The old tree belonged to the closed project. OpenTreeWindow below needs the one just loaded.
    tree = view->GetTree();

    // The tree window closes alone: both go with it and are recorded closed.
    QPointer<QWidget> b = browser(), c = caption();
    view->Frame()->close();
    settle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A QPointer turns null when its object is destroyed, so this shows that the windows are gone
    // and not merely hidden.
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(c.isNull());
    EXPECT_FALSE(doc->Windows().FindLayout(WindowKind::Browser, "Tree 1")->open);
    EXPECT_FALSE(doc->Windows().FindLayout(WindowKind::Caption, "Tree 1")->open);
    // Opened again, the tree window comes alone.
    ASSERT_NE(doc->OpenTreeWindow(tree), nullptr);
    // The tree window was closed, so the new window has a new view.
    view = treeView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->BrowserFrame(), nullptr);
    EXPECT_EQ(view->CaptionFrame(), nullptr);
}

TEST_F(BrowserTest, RenamingTheTreeRetitlesBothAndTheCaptionFollowsNewOptions) {
    ASSERT_TRUE(route(Cmd::TreeBrowser));
    ASSERT_TRUE(route(Cmd::TreeCaption));
    // Answers the rename without a dialog. It offers that one command and is installed beside the
    // fixture's browser windows, which stay registered and have to retitle themselves.
    struct Names : CTreeDialogs {
        bool Offers(int id) const override { return id == Cmd::RenameTree; }
        bool TreeName(QWidget*, KVIndTree*, std::string* n) override {
            *n = "Churn";
            return true;
        }
    } names;
    CTreeDialogs::Install(&names);
    EXPECT_TRUE(route(Cmd::RenameTree));
    // names is a local object, so it is taken out before the test ends. The rename above is
    // checked with EXPECT, which lets this line run even when the rename fails.
    CTreeDialogs::Uninstall(&names);
    EXPECT_EQ(browser()->windowTitle(), "Churn - Browser");
    EXPECT_EQ(caption()->windowTitle(), "Churn - Caption");
    // The records follow the name.
    EXPECT_NE(doc->Windows().FindLayout(WindowKind::Caption, "Churn"), nullptr);

    settle();
    // The caption still has its single "(No caption)" line here. Two bands with their headings
    // have to make it taller.
    const int before = caption()->View()->ContentHeight();
    options()->set(KVTreePreferences::kNodeColors, rule(2, 1, {0, 50}, {kRed, kGreen}));
    // Setting the option only stores the rule. The hint carries the changed options to the
    // windows, and the caption lays itself out again from them.
    CVorelUpdateHint hint(options());
    doc->UpdateAllViews(nullptr, UpdateCode::DisplayOptionsChanged, &hint);
    settle();
    EXPECT_GT(caption()->View()->ContentHeight(), before);
}

} // namespace
