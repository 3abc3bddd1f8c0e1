// Visualize and the picture window in the program: the wizard answered in code, the picture
// computed, kept by the project and shown; its commands, fonts, renaming from the chart's title,
// printing, and pictures that come back from a project file.
#include <QAbstractBarSeries>
#include <QApplication>
#include <QChart>
#include <QFile>
#include <QMdiArea>
#include <QTest>
#include <filesystem>

#include "dialogs/chart/CChartAttPage.h"
#include "dialogs/chart/CChartTypePage.h"
#include "dialogs/chart/CChartWizard.h"
#include "engine/KVIndNode.h"
#include "platform/CPrintJob.h"
#include "platform/CVorelUpdateHint.h"
#include "platform/CommandIds.h"
#include "platform/VorelResources.h"
#include "project/KVChartData.h"
#include "tests/app/DocumentFixture.h"
#include "windows/chart/CChartView.h"
#include "windows/chart/QtChartControl.h"
#include "windows/chart/RegisterChartWindows.h"
#include "windows/project/ProjectTexts.h"
#include "windows/tree/CGrFrame.h"
#include "windows/tree/CGrapherView.h"

#include <QComboBox>

using doctest::DocumentTest;

namespace {

// Attribute numbers as the database of the test project counts them. The tests compare them with
// getXObject() and getNextSplittingAttribute(), so they must keep the column order of the project
// that newProject() returns.
enum { kColour = 0, kSize = 1, kClass = 2 };

// Answers the wizard through CChartWizard::RunHook(). The hook reads the fields below at the
// moment the wizard runs, so a test sets them before it calls Visualize or routes the command, and
// can change them between two runs.
struct ChartWindowTest : DocumentTest {
    CVorelDoc* doc = nullptr;
    // What the wizard showed when it ran, and how it is answered.
    int runs = 0;
    // Starts at -1, so the 0 expected after a run can only come from the wizard's type page.
    int shownType = -1;
    QString shownX;
    int chartType = 0;
    // An empty xName or zName leaves the wizard's own choice in that list untouched.
    QString xName = "colour";
    QString zName;
    // With 1 the hook presses Finish; any other value is returned as the wizard's result, with the
    // pages filled in but Finish not pressed.
    int answer = 1;

    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before the application is used.
    void SetUp() override {
        DocumentTest::SetUp();
        if (HasFatalFailure()) return;
        RegisterChartWindows();
        // The order matters: the type is read before ChooseType replaces it, and X is read after
        // Next but before xName is put in, so shownType and shownX hold what the wizard proposed.
        // A refused Next or Finish gives 2, the same result the cancel test uses, so Visualize
        // then yields no chart.
        CChartWizard::RunHook() = [this](CChartWizard& w) {
            ++runs;
            shownType = w.TypePage()->ChartType();
            w.TypePage()->ChooseType(chartType);
            if (!w.PressButton(CPropertySheet::ButtonNext)) return 2;
            shownX = w.AttPage()->XList()->currentText();
            if (!xName.isEmpty()) w.AttPage()->XList()->setCurrentText(xName);
            if (!zName.isEmpty()) w.AttPage()->ZList()->setCurrentText(zName);
            if (answer != 1) return answer;
            return w.PressButton(CPropertySheet::ButtonFinish) ? 1 : 2;
        };
        doc = newProject();
        ASSERT_NE(doc, nullptr);
        app->MainFrame()->show();
    }
    // The hook and the print output file are global and outlive the fixture. The hook holds this
    // test's pointer, so it is cleared before the rest is torn down; a leftover output path would
    // carry over into the next test.
    void TearDown() override {
        CChartWizard::RunHook() = nullptr;
        PrintJob::SetOutputFile(QString());
        DocumentTest::TearDown();
    }

    // Gives null both when no picture window has that name and when the window found is of another
    // class, so callers can test for absence with it.
    CChartView* window(const char* name) {
        return dynamic_cast<CChartView*>(doc->Windows().FindWindow(WindowKind::Picture, name));
    }
    // Commands routed through the application go to the active child window, so a test that routes
    // a picture command calls this first.
    void activate(CChartView* view) {
        app->MainFrame()->WorkArea()->setActiveSubWindow(
            qobject_cast<QMdiSubWindow*>(view->Frame()));
    }
};

TEST_F(ChartWindowTest, VisualizeOfAllRecordsMakesAPictureTheProjectKeepsAndShows) {
    // A null argument charts all records instead of those of one tree node.
    KVChartData* chart = doc->Visualize(nullptr);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(shownType, 0);
    // The object to analyze is preselected for a frequency chart.
    EXPECT_EQ(shownX, "class");
    EXPECT_EQ(chart->getRecords().getCount(), 12);
    ASSERT_EQ(doc->GetProject()->GetPictureCount(), 1);
    EXPECT_EQ(doc->GetProject()->GetPicture(0), chart);
    EXPECT_STREQ(chart->getName(), "Chart 1");
    EXPECT_EQ(chart->getXObject(), kColour);
    EXPECT_EQ(chart->getPointCount(), 3); // red, blue, green
    CChartView* view = window("Chart 1");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetChartData(), chart);
    EXPECT_EQ(view->Frame()->windowTitle(), doc->GetTitle() + " - Chart 1");
    ASSERT_NE(view->Control(), nullptr);
    view->Control()->flush();
    EXPECT_EQ(view->Control()->title(), "Chart 1");
    ASSERT_EQ(view->Control()->chart()->series().size(), 1);
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join("|").toStdString();

    // Saved, closed and opened again: the picture and its window come back.
    std::vector<double> frequencies = chart->getArray(0);
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    // The path is copied because closing the documents ends the life of doc and chart; from here
    // on only the copies of path and frequencies may be used.
    const QString file = doc->GetPathName();
    app->CloseAllDocuments();
    // Gives the event loop a turn, so that work deferred by closing is done before the same file
    // is opened again.
    QTest::qWait(1);
    // The fixture's doc is replaced too, since window() searches the document it points to.
    doc = open(file.toStdString());
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetProject()->GetPictureCount(), 1);
    CChartView* again = window("Chart 1");
    ASSERT_NE(again, nullptr);
    // An exact comparison: number, order and bits of the values must survive the round trip
    // through the file.
    EXPECT_EQ(again->GetChartData()->getArray(0), frequencies);
}

TEST_F(ChartWindowTest, CancelOrAChartThatCannotBeMadeLeavesNoPicture) {
    // The wizard is walked through and then cancelled; the null result must leave neither a
    // picture in the project nor a window.
    answer = 2;
    EXPECT_EQ(doc->Visualize(nullptr), nullptr);
    EXPECT_EQ(doc->GetProject()->GetPictureCount(), 0);
    EXPECT_TRUE(doc->Windows().OpenWindows(WindowKind::Picture).empty());
}

TEST_F(ChartWindowTest, MineVisualizeChartsAllRecordsOrTheActiveTreeWindowsNode) {
    // With the project window active: all records.
    EXPECT_TRUE(app->RouteCommand(Cmd::Visualize));
    ASSERT_EQ(doc->GetProject()->GetPictureCount(), 1);
    auto* all = dynamic_cast<KVChartData*>(doc->GetProject()->GetPicture(0));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->getRecords().getCount(), 12);

    KVIndTree* tree = doc->NewTree(0);
    ASSERT_NE(tree, nullptr);
    auto* treeView =
        dynamic_cast<CGrapherView*>(doc->Windows().FindWindow(WindowKind::Tree, tree->getName()));
    ASSERT_NE(treeView, nullptr);
    app->MainFrame()->WorkArea()->setActiveSubWindow(
        qobject_cast<QMdiSubWindow*>(treeView->Frame()));
    app->MainFrame()->activateWindow();
    // Focus can only move into the tree view once the main window is active, so the wait comes
    // before setFocus().
    EXPECT_TRUE(QTest::qWaitForWindowActive(app->MainFrame()));
    treeView->setFocus();
    QApplication::processEvents();
    ASSERT_GT(tree->_getChildrenCount(), 0);
    auto* node = static_cast<KVIndNode*>(tree->_getChild(0));
    treeView->SelectNode(node, true);
    T_KVList<int32_t> records(16, 16);
    node->getExampleList(&records);
    // The node must hold some records but fewer than the 12 of the project; otherwise the count
    // checked below could not tell a chart of the node from a chart of everything.
    ASSERT_GT(records.getCount(), 0);
    ASSERT_LT(records.getCount(), 12);
    xName.clear(); // keep the wizard's own choice of X
    chartType = -1;
    // The wizard opens on the default type of the node's next object, with it as X.
    const long next = node->getNextSplittingAttribute();
    // Replaces the fixture's hook with one that changes nothing on the pages, so the defaults
    // reach the finished chart. It captures locals by reference and is valid only within this
    // test; TearDown removes it.
    CChartWizard::RunHook() = [&](CChartWizard& w) {
        ++runs;
        shownType = w.TypePage()->ChartType();
        if (!w.PressButton(CPropertySheet::ButtonNext)) return 2;
        shownX = w.AttPage()->XList()->currentText();
        return w.PressButton(CPropertySheet::ButtonFinish) ? 1 : 2;
    };
    // These three checks cover what the command depends on: one node selected, the command
    // enabled, and the tree's frame active. If routing fails, they show which condition was
    // missing.
    EXPECT_EQ(treeView->GetSelectionCount(), 1);
    EXPECT_TRUE(treeView->CommandEnabled(Cmd::Visualize));
    EXPECT_EQ(app->MainFrame()->ActiveChildFrame(), treeView->Frame());
    EXPECT_TRUE(app->RouteCommand(Cmd::Visualize));
    ASSERT_EQ(doc->GetProject()->GetPictureCount(), 2);
    auto* part = dynamic_cast<KVChartData*>(doc->GetProject()->GetPicture(1));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->getRecords().getCount(), records.getCount());
    // -1 means the node has no next attribute, so there is no default to compare with. Otherwise
    // kSize must open on type 2 and the other attributes on type 3.
    if (next != -1) {
        cstr name;
        doc->GetProject()->GetDataBase()->attributeName(int32_t(next), name, 0);
        EXPECT_EQ(shownX, QString::fromLatin1(name.c()));
        EXPECT_EQ(part->getXObject(), next);
        EXPECT_EQ(shownType, next == kSize ? 2 : 3);
    }
    // The frequencies of the node add up to its records' weight.
    if (part->getPointCount() > 0 && part->getSeriesCount() > 0) {
        double total = 0;
        // Sums over all series, because a chart split by Z spreads its counts among them. Only
        // types 0 and 3 are held to the sum, and the comparison with the record count takes each
        // record to weigh 1.
        for (int32_t s = 0; s < part->getSeriesCount(); ++s)
            for (double v : part->getArray(s))
                total += v;
        if (part->getSettings().chartType == 0 || part->getSettings().chartType == 3) {
            EXPECT_DOUBLE_EQ(total, double(records.getCount()));
        }
    }
}

TEST_F(ChartWindowTest, APictureWithoutValuesOpensEmpty) {
    // Built by hand, without the wizard, to reach a state with no records at all.
    auto* chart = new KVChartData(doc->GetProject()->GetError(), doc->GetProject());
    T_KVList<int32_t> none(16, 16);
    ChartSettings s;
    s.chartType = 2;
    s.xObject = kSize;
    s.zObject = kClass;
    chart->setParameters(doc->GetProject()->GetDataBase(), none, s);
    // Needs the parameters set just before. An empty record list is no error: the result is 0 and
    // the chart simply has no points.
    ASSERT_EQ(chart->compute(nullptr), 0);
    EXPECT_EQ(chart->getPointCount(), 0);
    ASSERT_NE(doc->OpenChartWindow(chart), nullptr);
    // The test gives the chart no name itself, so the window is looked up by the name the chart
    // has after opening.
    CChartView* view = window(chart->getName());
    ASSERT_NE(view, nullptr);
    view->Control()->flush();
    EXPECT_EQ(view->Control()->title(), QString::fromLatin1(chart->getName()));
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join("|").toStdString();
}

TEST_F(ChartWindowTest, EditingTheTitleRenamesThePictureWhenTheNameIsFree) {
    ASSERT_NE(doc->Visualize(nullptr), nullptr);
    // The second chart is there to occupy a name that the first one can then be refused.
    KVChartData* second = doc->Visualize(nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->getName(), "Chart 2");
    CChartView* view = window("Chart 1");
    ASSERT_NE(view, nullptr);
    QtChartControl* control = view->Control();
    KVChartData* chart = view->GetChartData();

    // setTitle() only places the text; onTitleEdited() stands for the end of the user's edit and
    // carries the name on to the chart, the window layout and the frame title.
    control->setTitle("Sales by colour");
    control->onTitleEdited();
    EXPECT_STREQ(chart->getName(), "Sales by colour");
    EXPECT_EQ(control->title(), "Sales by colour");
    EXPECT_NE(doc->Windows().FindLayout(WindowKind::Picture, "Sales by colour"), nullptr);
    EXPECT_EQ(doc->Windows().FindLayout(WindowKind::Picture, "Chart 1"), nullptr);
    EXPECT_EQ(view->Frame()->windowTitle(), doc->GetTitle() + " - Sales by colour");

    // A name that differs only in case counts as taken, and an empty one is refused as well. Each
    // time the chart keeps its name and the control's title returns to it, without a message.
    for (const QString& taken : {QString("chart 2"), QString("Chart 2"), QString()}) {
        control->setTitle(taken);
        control->onTitleEdited();
        EXPECT_STREQ(chart->getName(), "Sales by colour") << taken.toStdString();
        EXPECT_EQ(control->title(), "Sales by colour");
    }
    EXPECT_TRUE(prompts->texts().isEmpty());
    // Cyrillic letters lie outside Latin-1. Unlike a taken name, this refusal is reported, with
    // exactly one message.
    control->setTitle(QString::fromUtf8("\u0420\u043e\u0441\u0442"));
    control->onTitleEdited();
    EXPECT_STREQ(chart->getName(), "Sales by colour");
    ASSERT_EQ(prompts->requests.size(), 1u);
    EXPECT_EQ(prompts->requests[0].text, VorelRes::String(ProjectIds::NameNotLatin));
}

TEST_F(ChartWindowTest, PrintPrintsAndPrintSetupOnlySetsUp) {
    ASSERT_NE(doc->Visualize(nullptr), nullptr);
    CChartView* view = window("Chart 1");
    ASSERT_NE(view, nullptr);
    activate(view);
    const QString pdf = QString::fromLatin1(KV_TEST_BINARY_DIR) + "/chart_print.pdf";
    // Removes the result of an earlier run, so that finding the file later proves this run printed
    // it.
    QFile::remove(pdf);
    PrintJob::SetOutputFile(pdf);

    prompts->requests.clear();
    EXPECT_TRUE(app->RouteCommand(Cmd::FilePrintSetup));
    ASSERT_EQ(prompts->requests.size(), 1u);
    EXPECT_EQ(prompts->requests[0].kind, Prompt::Kind::Print);
    EXPECT_FALSE(QFile::exists(pdf));

    EXPECT_TRUE(app->RouteCommand(Cmd::FilePrint));
    ASSERT_TRUE(QFile::exists(pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");

    // Cancelled: nothing printed.
    QFile::remove(pdf);
    Prompt::Reply cancel;
    cancel.answer = Prompt::IdCancel;
    // The queued reply answers the next print prompt. The command still counts as handled when the
    // user cancels, so only the absence of the file shows that nothing was printed.
    prompts->replies.push_back(cancel);
    EXPECT_TRUE(app->RouteCommand(Cmd::FilePrint));
    EXPECT_FALSE(QFile::exists(pdf));

    // Close closes the window and leaves the project open.
    EXPECT_TRUE(app->RouteCommand(Cmd::FileClose));
    QTest::qWait(1);
    EXPECT_EQ(window("Chart 1"), nullptr);
    EXPECT_EQ(documents(), 1u);
    EXPECT_EQ(doc->GetProject()->GetPictureCount(), 1);
}

TEST_F(ChartWindowTest, FontsFollowThePicturesFont) {
    chartType = 3;
    ASSERT_NE(doc->Visualize(nullptr), nullptr);
    CChartView* view = window("Chart 1");
    ASSERT_NE(view, nullptr);
    view->Control()->flush();
    EXPECT_DOUBLE_EQ(view->Control()->chart()->titleFont().pointSizeF(), 12.0);
    KVLogFont font = doc->GetProject()->GetWindowFont(5);
    // Heights are in tenths of a point: -200 gives 20 points for the legend, and the title is 1.2
    // times as large, 24 points.
    font.lfHeight = -200;
    doc->GetProject()->SetWindowFont(5, font);
    // Storing the font in the project is followed by this notice to the open views; flush() then
    // brings the control up to date before its fonts are read.
    doc->UpdateAllViews(nullptr, UpdateCode::FontsChanged, nullptr);
    view->Control()->flush();
    EXPECT_DOUBLE_EQ(view->Control()->chart()->titleFont().pointSizeF(), 24.0);
    EXPECT_DOUBLE_EQ(view->Control()->chart()->legend()->font().pointSizeF(), 20.0);
    // A positive height counts by its size alone, as in the rules report.
    font.lfHeight = 120;
    doc->GetProject()->SetWindowFont(5, font);
    doc->UpdateAllViews(nullptr, UpdateCode::FontsChanged, nullptr);
    view->Control()->flush();
    EXPECT_DOUBLE_EQ(view->Control()->chart()->legend()->font().pointSizeF(), 12.0);
}

TEST_F(ChartWindowTest, APictureOutOfRangeInTheProjectFileIsRefusedWithAMessage) {
    ASSERT_NE(doc->Visualize(nullptr), nullptr);
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    const std::string file = doc->GetPathName().toStdString();
    app->CloseAllDocuments();
    QTest::qWait(1);
    std::string bytes = doctest::readFile(file);
    // The picture record starts with the settings; its name follows them.
    const std::string name = "Chart 1";
    // Searches from the end, since the name may also occur earlier in the file.
    size_t at = bytes.rfind(name);
    ASSERT_NE(at, std::string::npos);
    // Four bytes lie between the settings block and the name, so the block starts at - 4 - kSize.
    const size_t settings = at - 4 - ChartSettings::kSize;
    // field counts 32-bit values from the start of the settings, so field 2 begins at byte 8.
    struct Case {
        size_t field;
        int32_t value;
    } cases[] = {{0, 9}, {0, -1}, {2, 99}, {4, -7}};
    for (const Case& c : cases) {
        // Starts from the intact bytes each time, so every case has exactly one bad field.
        std::string bad = bytes;
        // Writes the value with its lowest byte first: 99 becomes 63 00 00 00 in hex, and -7
        // becomes F9 FF FF FF. The cast to unsigned keeps the shifts well defined for negative
        // values.
        for (int b = 0; b < 4; ++b)
            bad[settings + c.field * 4 + size_t(b)] = char((uint32_t(c.value) >> (8 * b)) & 0xFF);
        doctest::writeFile(file, bad);
        prompts->requests.clear();
        CVorelDoc* opened = open(file);
        EXPECT_EQ(opened, nullptr) << c.field << " " << c.value;
        EXPECT_TRUE(prompts->texts().join("|").contains("A chart of the project is damaged"))
            << prompts->texts().join("|").toStdString();
        // A refused open must leave the file on disk exactly as it was.
        EXPECT_EQ(doctest::readFile(file), bad);
        app->CloseAllDocuments();
    }
}

TEST_F(ChartWindowTest, ChartWindowsGrabbedToPng) {
    struct Case {
        int type;
        const char* x;
        const char* z;
        const char* png;
    } cases[] = {{0, "colour", "", "chart_window_bars.png"},
                 {2, "size", "class", "chart_window_densities.png"},
                 {7, "colour", "class", "chart_window_shares.png"}};
    for (const Case& c : cases) {
        // The hook picks these up on the next Visualize. The empty z of the first case leaves the
        // wizard's Z as it stands.
        chartType = c.type;
        xName = c.x;
        zName = c.z;
        KVChartData* chart = doc->Visualize(nullptr);
        ASSERT_NE(chart, nullptr) << c.type;
        CChartView* view = window(chart->getName());
        ASSERT_NE(view, nullptr);
        view->Frame()->resize(520, 360);
        view->Control()->flush();
        QApplication::processEvents();
        // Only the saving is checked; the images are left in the binary directory to be looked at.
        EXPECT_TRUE(
            view->Frame()->grab().save(QString::fromLatin1(KV_TEST_BINARY_DIR) + "/" + c.png));
    }
}

} // namespace
