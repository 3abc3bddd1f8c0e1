// The chart wizard driven through its pages and buttons: chart types and the 3D check, the
// object lists each type fills and preselects, Finish, and the pages as a person sees them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "data/KVDataBase.h"
#include "dialogs/chart/CChartAttPage.h"
#include "dialogs/chart/CChartTypePage.h"
#include "dialogs/chart/CChartWizard.h"
#include "dialogs/chart/ChartPageRules.h"
#include "engine/KVIndMotor.h"
#include "project/KVProject.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TestPrompt.h"

namespace {

using kvtest::Column;
using Button = CPropertySheet::Button;

// Object ids in the order of mixedColumns; a column moved there must move here too, since the
// tests compare these ids with the wizard's settings.
enum { kColour, kSize, kWhen, kClass };

// Two symbolic objects and two numeric ones, as the date counts as numeric in the chart lists. The
// analyzed object, class, comes second among the symbolic ones, so preselecting it cannot be
// confused with simply taking the first item.
std::vector<Column> mixedColumns() {
    return {Column{"colour", 0, {"red", "blue"}, {0, 1, 0, 1, 0, 1}},
            Column{"size", 3, {}, {1, 2, 3, 4, 5, 6}},
            Column{"when", 4, {}, {40000, 40001, 40002, 40003, 40004, 40005}},
            Column{"class", 0, {"yes", "no"}, {0, 0, 1, 1, 0, 1}}};
}

// No symbolic object at all, which leaves the lists that need one empty.
std::vector<Column> numericColumns() {
    return {Column{"size", 3, {}, {1, 2, 3, 4}}, Column{"count", 2, {}, {4, 3, 2, 1}}};
}

// A project over the columns, with the named object to analyze; labels differ from names when
// a label suffix is given.
std::unique_ptr<KVProject> makeProject(const std::vector<Column>& columns, const char* target,
                                       const char* labelSuffix = nullptr) {
    // Each project of a test gets a data file of its own.
    static int made = 0;
    // The test name and a running number make up the file name, so two projects alive in the same
    // test, such as those of the default-type test, do not write over each other's data.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string data = std::string(KV_TEST_BINARY_DIR) + "/chartwizard-" + test->name() +
                             "-" + std::to_string(++made) + ".vrd";
    KVAttributeArray dict = kvtest::makeDictionary(columns);
    if (!kvtest::writeDataFile(data, dict, columns)) return nullptr;
    // The data file is already written at this point, so the suffix reaches only the dictionary
    // handed to Create.
    if (labelSuffix)
        for (int32_t i = 0; i < dict.getCount(); ++i)
            dict.labels.replaceIndex((std::string(dict.getName(i)) + labelSuffix).c_str(), i);
    // Create returns 0 on success; a failure gives the caller null, which each test asserts
    // against. It receives a heap copy because dict ends with this function.
    auto project = std::make_unique<KVProject>();
    if (project->Create(data.c_str(), new KVAttributeArray(dict), target)) return nullptr;
    return project;
}

// Holds a wizard with its two pages. The page pointers are for reaching the controls and are of
// use only while the sheet exists. Building and starting are separate steps, so a test can
// preselect a type or an object before the sheet is prepared.
struct Wizard {
    std::unique_ptr<CChartWizard> sheet;
    CChartTypePage* type = nullptr;
    CChartAttPage* objects = nullptr;

    explicit Wizard(KVProject* project) {
        sheet = std::make_unique<CChartWizard>(project);
        type = new CChartTypePage;
        objects = new CChartAttPage;
        sheet->AddPages(type, objects);
    }
    void start() { sheet->Prepare(); }
    bool press(Button b) { return sheet->PressButton(b); }
    // The second page for a chart type.
    void toObjects(int chartType) {
        // A failed ASSERT here returns from this function only, so a caller that loops or goes on
        // has to look at HasFatalFailure itself.
        start();
        type->ChooseType(chartType);
        ASSERT_TRUE(press(CPropertySheet::ButtonNext));
        ASSERT_EQ(sheet->GetActivePage(), objects);
    }
};

// Gives the texts in list order, so that contents and order are compared together.
QStringList items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

struct ChartWizardTest : ::testing::Test {
    PromptLog prompts;
};

TEST_F(ChartWizardTest, TheThreeDCheckIsOfferedOnlyForBarChartsAndClearedForTheOthers) {
    auto project = makeProject(mixedColumns(), "class");
    ASSERT_NE(project, nullptr);
    // Each type gets a new wizard because the check has to be ticked while type 0, which allows
    // it, is still chosen. Types 0, 3 and 7 keep the tick; for the others it is disabled and
    // threeD must come out as 0 although it was ticked.
    for (int chartType = 0; chartType < ChartSettings::kTypeCount; ++chartType) {
        Wizard w(project.get());
        w.start();
        EXPECT_EQ(w.sheet->WizardButtons(), CPropertySheet::Next);
        EXPECT_TRUE(w.type->ThreeDCheck()->isEnabled()); // type 0 to start with
        w.type->ThreeDCheck()->setChecked(true);
        w.type->ChooseType(chartType);
        const bool bars = chartType == 0 || chartType == 3 || chartType == 7;
        EXPECT_EQ(w.type->ThreeDCheck()->isEnabled(), bars) << chartType;
        ASSERT_TRUE(w.press(CPropertySheet::ButtonNext));
        EXPECT_EQ(w.sheet->Settings().chartType, chartType);
        EXPECT_EQ(w.sheet->Settings().threeD, bars ? 1 : 0) << chartType;
    }
}

TEST_F(ChartWizardTest, ADoubleClickOnATypeChoosesItAndMovesOn) {
    auto project = makeProject(mixedColumns(), "class");
    ASSERT_NE(project, nullptr);
    Wizard w(project.get());
    w.start();
    // The sheet is shown so that the button can receive real mouse events.
    w.sheet->show();
    QTest::mouseDClick(w.type->Button(4), Qt::LeftButton);
    EXPECT_EQ(w.sheet->GetActivePage(), w.objects);
    EXPECT_EQ(w.sheet->Settings().chartType, 4);
    // Finish is available at once, since type 4 needs an X and a Y object and both numeric lists
    // already have one selected.
    EXPECT_EQ(w.sheet->WizardButtons(), CPropertySheet::Back | CPropertySheet::Finish);
    // A single click on the chosen type changes nothing.
    ASSERT_TRUE(w.press(CPropertySheet::ButtonBack));
    QTest::mouseClick(w.type->Button(4), Qt::LeftButton);
    EXPECT_EQ(w.type->ChartType(), 4);
    EXPECT_EQ(w.sheet->GetActivePage(), w.type);
}

TEST_F(ChartWizardTest, EachTypeFillsTheListsItUsesAndPreselectsTheObjectToAnalyze) {
    auto project = makeProject(mixedColumns(), "class");
    ASSERT_NE(project, nullptr);
    const QStringList numeric{"size", "when"}, symbolic{"colour", "class"};
    // Each row gives the contents and selection expected on the second page. Type 5, for instance,
    // offers size and when for both X and Y, starting with size, and splits by the symbolic
    // objects with class selected. A list the type does not use must be empty, disabled and
    // without a selection.
    struct Case {
        int chartType;
        QStringList x;
        QString xSelected;
        QStringList y, z;
        QString zSelected;
        bool smoothing;
    } cases[] = {
        {0, symbolic, "class", {}, {}, "", false},
        {1, numeric, "size", {}, {}, "", true},
        {2, numeric, "size", {}, symbolic, "class", true},
        {3, symbolic, "class", {}, symbolic, "class", false},
        {4, numeric, "size", numeric, {}, "", false},
        {5, numeric, "size", numeric, symbolic, "class", false},
        {6, numeric, "size", {}, symbolic, "class", true},
        {7, symbolic, "class", {}, symbolic, "class", false},
    };
    for (const Case& c : cases) {
        Wizard w(project.get());
        w.toObjects(c.chartType);
        // Without this a wizard that never reached the second page would go on to fail every check
        // below.
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_EQ(items(w.objects->XList()), c.x) << c.chartType;
        EXPECT_EQ(w.objects->XList()->currentText(), c.xSelected) << c.chartType;
        EXPECT_EQ(items(w.objects->YList()), c.y) << c.chartType;
        EXPECT_EQ(w.objects->YList()->isEnabled(), !c.y.isEmpty()) << c.chartType;
        EXPECT_EQ(w.objects->YList()->currentIndex(), c.y.isEmpty() ? -1 : 0) << c.chartType;
        EXPECT_EQ(items(w.objects->ZList()), c.z) << c.chartType;
        EXPECT_EQ(w.objects->ZList()->isEnabled(), !c.z.isEmpty()) << c.chartType;
        EXPECT_EQ(w.objects->ZList()->currentText(), c.zSelected) << c.chartType;
        EXPECT_EQ(w.objects->SmoothingGroup()->isEnabled(), c.smoothing) << c.chartType;
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(w.objects->SmoothingButton(s)->isEnabled(), c.smoothing);
    }
}

TEST_F(ChartWizardTest, FinishHandsTheChosenObjectsAndSmoothingToTheWizard) {
    auto project = makeProject(mixedColumns(), "class");
    ASSERT_NE(project, nullptr);
    Wizard w(project.get());
    w.toObjects(5);
    // All three choices differ from the preselected ones, so the settings can match only if they
    // were read from the lists when finishing.
    w.objects->XList()->setCurrentText("when");
    w.objects->YList()->setCurrentText("size");
    w.objects->ZList()->setCurrentText("colour");
    ASSERT_TRUE(w.press(CPropertySheet::ButtonFinish));
    const ChartSettings& s = w.sheet->Settings();
    EXPECT_EQ(s.chartType, 5);
    EXPECT_EQ(s.xObject, kWhen);
    EXPECT_EQ(s.yObject, kSize);
    EXPECT_EQ(s.zObject, kColour);
    // Type 5 offers no smoothing, yet the setting still carries the middle value, 1, that is
    // selected to begin with.
    EXPECT_EQ(s.smoothing, 1);

    Wizard d(project.get());
    d.toObjects(1);
    d.objects->SmoothingButton(2)->setChecked(true);
    ASSERT_TRUE(d.press(CPropertySheet::ButtonFinish));
    EXPECT_EQ(d.sheet->Settings().smoothing, 2);
    EXPECT_EQ(d.sheet->Settings().xObject, kSize);
    // Type 1 uses neither a Y nor a Z object, and an unused object is reported as -1.
    EXPECT_EQ(d.sheet->Settings().yObject, -1);
    EXPECT_EQ(d.sheet->Settings().zObject, -1);
}

TEST_F(ChartWizardTest, WithoutSymbolicObjectsTheSplitTypesCannotFinish) {
    auto project = makeProject(numericColumns(), "count");
    ASSERT_NE(project, nullptr);
    // Each of these types needs a symbolic Z object, and this project has none. Finish is shown
    // disabled, and pressing it from code is refused too.
    for (int chartType : {2, 3, 5, 6, 7}) {
        Wizard w(project.get());
        w.toObjects(chartType);
        EXPECT_EQ(w.objects->ZList()->count(), 0) << chartType;
        EXPECT_EQ(w.sheet->WizardButtons(), CPropertySheet::Back | CPropertySheet::DisabledFinish)
            << chartType;
        EXPECT_FALSE(w.press(CPropertySheet::ButtonFinish)) << chartType;
    }
    // Type 1 asks only for a numeric X object, so the same project can still finish it.
    Wizard ok(project.get());
    ok.toObjects(1);
    EXPECT_EQ(ok.sheet->WizardButtons(), CPropertySheet::Back | CPropertySheet::Finish);
    EXPECT_TRUE(ok.press(CPropertySheet::ButtonFinish));
}

// The expected types are 2 for a numeric object with a symbolic object to analyze, 3 for a
// symbolic object, and 6 for a numeric object when the object to analyze is numeric as well.
TEST_F(ChartWizardTest, TheDefaultTypeFollowsTheObjectAndTheObjectToAnalyze) {
    auto symbolicTarget = makeProject(mixedColumns(), "class");
    auto numericTarget = makeProject(numericColumns(), "count");
    ASSERT_NE(symbolicTarget, nullptr);
    ASSERT_NE(numericTarget, nullptr);
    struct Case {
        KVProject* project;
        int32_t object;
        int expected;
        QString x;
    } cases[] = {
        {symbolicTarget.get(), kSize, 2, "size"},
        {symbolicTarget.get(), kWhen, 2, "when"},
        {symbolicTarget.get(), kColour, 3, "colour"},
        {numericTarget.get(), 0, 6, "size"},
    };
    for (const Case& c : cases) {
        Wizard w(c.project);
        // The type and the object are set before the start, as a document would do it. The object
        // must win over the usual preselection: X would otherwise begin with size instead of when,
        // and with class instead of colour.
        w.type->SelectDefaultType(c.object);
        w.objects->SetXObject(c.object);
        w.start();
        EXPECT_EQ(w.type->ChartType(), c.expected);
        // Next works for the numeric project too, although its Z list is empty; only Finish
        // depends on that list.
        ASSERT_TRUE(w.press(CPropertySheet::ButtonNext));
        EXPECT_EQ(w.sheet->Settings().chartType, c.expected);
        EXPECT_EQ(w.objects->XList()->currentText(), c.x);
    }
    // Run on a numeric object of a project with a symbolic object to analyze: densities of that
    // object split by the object to analyze.
    Wizard w(symbolicTarget.get());
    w.type->SelectDefaultType(kSize);
    w.objects->SetXObject(kSize);
    w.start();
    ASSERT_TRUE(w.press(CPropertySheet::ButtonNext));
    EXPECT_EQ(w.objects->ZList()->currentText(), "class");
    ASSERT_TRUE(w.press(CPropertySheet::ButtonFinish));
    EXPECT_EQ(w.sheet->Settings().xObject, kSize);
    EXPECT_EQ(w.sheet->Settings().zObject, kClass);
}

TEST_F(ChartWizardTest, TheObjectToAnalyzeIsFoundWhenObjectsAreShownByTheirLabels) {
    // A new project shows labels; the object to analyze is named by its label too.
    auto project = makeProject(mixedColumns(), "class (label)", " (label)");
    ASSERT_NE(project, nullptr);
    // Makes sure the label was resolved to an object, because the preselection checked below
    // depends on it.
    ASSERT_EQ(project->GetMotor()->getConcept(), kClass);
    Wizard w(project.get());
    w.toObjects(3);
    EXPECT_EQ(w.objects->XList()->currentText(), "class (label)");
    EXPECT_EQ(w.objects->ZList()->currentText(), "class (label)");
    w.objects->XList()->setCurrentText("colour (label)");
    ASSERT_TRUE(w.press(CPropertySheet::ButtonFinish));
    // The settings hold object ids, so the label suffix must leave no trace in them.
    EXPECT_EQ(w.sheet->Settings().xObject, kColour);
    EXPECT_EQ(w.sheet->Settings().zObject, kClass);
}

// Objects are told apart by what they are, not by what they show: two objects labelled
// "Income" chart the one chosen.
TEST_F(ChartWizardTest, RepeatedLabelsChartTheObjectChosen) {
    // Two numeric and two symbolic objects, because both the X list and the Z list have to show a
    // repeated text.
    const std::vector<Column> columns = {Column{"income_a", 3, {}, {1, 2, 3, 4}},
                                         Column{"income_b", 3, {}, {5, 6, 7, 9}},
                                         Column{"kind_a", 0, {"x", "y"}, {0, 1, 0, 1}},
                                         Column{"kind_b", 0, {"x", "y"}, {1, 1, 0, 0}}};
    const std::string data = std::string(KV_TEST_BINARY_DIR) + "/chartwizard-repeated.vrd";
    KVAttributeArray dict = kvtest::makeDictionary(columns);
    ASSERT_TRUE(kvtest::writeDataFile(data, dict, columns));
    const char* labels[] = {"Income", "Income", "Kind", "Kind"};
    for (int32_t i = 0; i < dict.getCount(); ++i)
        dict.labels.replaceIndex(labels[i], i);
    auto project = std::make_unique<KVProject>();
    ASSERT_EQ(project->Create(data.c_str(), new KVAttributeArray(dict), "kind_a"), 0);
    // Labels must be shown here; by name the four objects would all differ and the test would
    // prove nothing.
    project->GetDataBase()->setToLabel(1);
    {
        Wizard w(project.get());
        w.toObjects(2);
        EXPECT_EQ(items(w.objects->XList()), (QStringList{"Income", "Income"}));
        // Chosen by index, since setting the text would stop at the first Income. Index 1 is
        // object 1 in the X list, while index 1 in the Z list is object 3, because the symbolic
        // objects start at 2.
        w.objects->XList()->setCurrentIndex(1);
        w.objects->ZList()->setCurrentIndex(1);
        ASSERT_TRUE(w.press(CPropertySheet::ButtonFinish));
        EXPECT_EQ(w.sheet->Settings().xObject, 1);
        EXPECT_EQ(w.sheet->Settings().zObject, 3);
    }
    // The object preselected by the document is found by what it is too.
    Wizard w(project.get());
    // Has to come before toObjects, which starts the wizard and fills the lists. A search by text
    // would end at index 0.
    w.objects->SetXObject(1);
    w.toObjects(1);
    EXPECT_EQ(w.objects->XList()->currentIndex(), 1);
    ASSERT_TRUE(w.press(CPropertySheet::ButtonFinish));
    EXPECT_EQ(w.sheet->Settings().xObject, 1);
}

// Leaves a picture of each page in the test output directory for a person to look at; the test
// itself checks only that the files could be saved.
TEST_F(ChartWizardTest, PagesGrabbedToPng) {
    auto project = makeProject(mixedColumns(), "class");
    ASSERT_NE(project, nullptr);
    Wizard w(project.get());
    w.start();
    w.sheet->resize(560, 380);
    w.sheet->show();
    w.type->ChooseType(3);
    // Lets the layout and the chosen type settle before the page is grabbed.
    QApplication::processEvents();
    const QString dir = QString::fromLatin1(KV_TEST_BINARY_DIR);
    EXPECT_TRUE(w.sheet->grab().save(dir + "/chart_wizard_type.png"));
    ASSERT_TRUE(w.press(CPropertySheet::ButtonNext));
    QApplication::processEvents();
    EXPECT_TRUE(w.sheet->grab().save(dir + "/chart_wizard_objects.png"));
}

// The three flags say whether each list has an object chosen. Type 0 needs only X, type 2 needs X
// and Z, type 4 needs X and Y, and type 5 needs all three. Types 8 and -1 lie outside the known
// range and are refused even with every object chosen.
TEST(ChartRules, FinishNeedsEveryListTheTypeRequires) {
    struct Case {
        int chartType;
        bool x, y, z, allowed;
    } cases[] = {
        {0, true, false, false, true},  {0, false, false, false, false},
        {2, true, false, false, false}, {2, true, false, true, true},
        {4, true, false, false, false}, {4, true, true, false, true},
        {5, true, true, false, false},  {5, true, true, true, true},
        {8, true, true, true, false},   {-1, true, true, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChartRules::FinishAllowed(c.chartType, c.x, c.y, c.z), c.allowed)
            << c.chartType << c.x << c.y << c.z;
}

} // namespace
