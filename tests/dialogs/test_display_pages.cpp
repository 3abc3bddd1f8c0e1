// The "Nodes", "Information" and "Browser" pages of the display-options sheet.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>

#include "data/KVTreePreferences.h"
#include "dialogs/options/CPreferencesBrowser.h"
#include "dialogs/options/CPreferencesDraw.h"
#include "dialogs/options/CPreferencesNodeInfo.h"
#include "dialogs/options/DisplayOptionIds.h"
#include "dialogs/options/DisplayOptions.h"
#include "engine/KVIndTree.h"
#include "platform/CDialog.h"
#include "platform/CPropertySheet.h"
#include "project/KVProject.h"
#include "tests/project/ProjectFixture.h"
#include "tests/support/TestPrompt.h"

namespace {
using namespace DisplayIds;
using P = KVTreePreferences;

// -99 marks a value that get did not fill in; no case expects it.
int32_t key(const GPreferences& record, int id) {
    int32_t v = -99;
    record.GPreferences::get(id, &v); // the stored value, not the record's fixed answers
    return v;
}
// Keeps the stored order, which the cases compare: {2, 0} and {0, 2} are different results.
std::vector<int32_t> ids(const GPreferences& record, int id) {
    T_KVList<int32_t> list(16, 16);
    record.get(id, &list);
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list.getCount(); ++i)
        out.push_back(list[i]);
    return out;
}
// Takes the values as given, without a check, so a record can be prepared with ids that name no
// object.
T_KVList<int32_t> list(std::initializer_list<int32_t> values) {
    T_KVList<int32_t> out(16, 16);
    for (int32_t v : values)
        out.push(v);
    return out;
}

// Globals, because the callback's user pointer is already used to choose its answer. The fixture
// resets both, so counts do not carry over from one case to the next.
int gApplied = 0;
GPreferences* gAppliedRecord = nullptr;
// Counts calls and not successes: the counter also rises when the answer is 0.
int CountApply(void* user, GPreferences* record) {
    ++gApplied;
    gAppliedRecord = record;
    return user ? 1 : 0;
}

// The three pages over the display options of a project of three objects (colour, size,
// class), or of a tree of it.
struct DisplaySheet {
    // The record and the tree are raw pointers obtained through the project. The sheet is declared
    // after the project and so is destroyed before it.
    std::unique_ptr<KVProject> project = kvproject::newProject(kvproject::testDir(), "display");
    KVTreePreferences* record = nullptr;
    KVIndTree* tree = nullptr;
    std::unique_ptr<CPropertySheet> sheet;
    CPreferencesDraw* nodes = nullptr;
    CPreferencesNodeInfo* info = nullptr;
    CPreferencesBrowser* browser = nullptr;
    int ok = 1; // user data: the callback answers 0 without it

    explicit DisplaySheet(bool withTree = false,
                          const std::function<void(KVTreePreferences&)>& prepare = {}) {
        if (!project) return;
        record = project->GetDisplayDefaults();
        if (withTree) {
            // With a tree, the pages edit the tree's own preferences instead of the project's
            // defaults. The record must be settled before it is prepared and handed to the pages.
            tree = kvproject::addTree(*project, "Tree");
            record = tree->getTreePreferences();
        }
        if (prepare) prepare(*record);
        gApplied = 0;
        gAppliedRecord = nullptr;
        sheet = std::make_unique<CPropertySheet>(QStringLiteral("Display Tree Options"));
        nodes = new CPreferencesDraw(project->GetDataBase(), record, CountApply, &ok, tree);
        info = new CPreferencesNodeInfo(record, CountApply, &ok, tree);
        browser = new CPreferencesBrowser(project->GetDataBase(), record, CountApply, &ok, tree);
        // The order of these calls gives the page numbers that the cases pass to SetActivePage: 0
        // for nodes, 1 for information, 2 for browser.
        sheet->AddPage(nodes);
        sheet->AddPage(info);
        sheet->AddPage(browser);
        sheet->Prepare();
        sheet->resize(480, 360);
    }
    // The page narrows the search, and the cast gives null if the control is not a W.
    template <class W> W* find(CPropertyPage* page, int id) const {
        return qobject_cast<W*>(FindControl(page, id));
    }
    QCheckBox* check(CPropertyPage* page, int id) const { return find<QCheckBox>(page, id); }
    void grab(const char* name) {
        sheet->show();
        EXPECT_TRUE(sheet->grab().save(
            QStringLiteral(KV_TEST_BINARY_DIR "/display-%1.png").arg(QLatin1String(name))));
    }
};
} // namespace

// Key 9 packs two check boxes into one number: 0 is sum alone, 1 is proportion alone, 2 is both.
// Other numbers such as 7 or -1 read as both and are written back as 2, so a read followed by a
// write also normalizes the record.
TEST(DisplayOptions, KeyNineBothWays) {
    const struct {
        int32_t stored, sum, proportion, written;
    } cases[] = {{0, 1, 0, 0}, {1, 0, 1, 1}, {2, 1, 1, 2}, {7, 1, 1, 2}, {-1, 1, 1, 2}};
    for (const auto& c : cases) {
        KVTreePreferences record;
        record.set(P::kWhatToShowInAttributesDistribution, c.stored);
        NodesOptions o;
        o.Read(record, 3);
        EXPECT_EQ(o.sum, c.sum) << c.stored;
        EXPECT_EQ(o.proportion, c.proportion) << c.stored;
        ASSERT_TRUE(o.Write(record));
        EXPECT_EQ(key(record, P::kWhatToShowInAttributesDistribution), c.written) << c.stored;
    }
    NodesOptions o;
    o.sum = o.proportion = 0;
    // The key has no number for both boxes off, so one must come back on; here it is proportion,
    // which gives mode 1.
    o.KeepOneOn(false);
    EXPECT_EQ(o.ShowMode(), 1);
}

// The key is a set of bits: 4 for charts, 8 for bars instead of stacked bars, 0x10 for alerters.
// So 12 is 4 + 8, charts drawn as bars, and 0x1C adds the alerters. Bar and stacked are always
// opposites, and without charts the kind reads as stacked.
TEST(DisplayOptions, KeyTwentyNineBothWays) {
    const struct {
        int32_t stored, charts, bar, stacked, alerters;
    } cases[] = {{12, 1, 1, 0, 0}, {4, 1, 0, 1, 0},    {0x10, 0, 0, 1, 1},
                 {8, 0, 0, 1, 0},  {0x1C, 1, 1, 0, 1}, {0, 0, 0, 1, 0}};
    for (const auto& c : cases) {
        KVTreePreferences record;
        record.set(P::kBrowserChartType, c.stored);
        BrowserOptions o;
        o.Read(record);
        EXPECT_EQ(o.charts, c.charts) << c.stored;
        EXPECT_EQ(o.bar, c.bar) << c.stored;
        EXPECT_EQ(o.stacked, c.stacked) << c.stored;
        EXPECT_EQ(o.alerters, c.alerters) << c.stored;
        // Bit 8 alone means nothing without charts and is not kept.
        EXPECT_EQ(o.ChartType(), c.stored == 8 ? 0 : c.stored) << c.stored;
    }
}

TEST(DisplayPages, NodesKeepsOneOfSumAndProportion) {
    DisplaySheet s;
    ASSERT_TRUE(s.project);
    QCheckBox* sum = s.check(s.nodes, SumCheck);
    QCheckBox* proportion = s.check(s.nodes, ProportionCheck);
    ASSERT_TRUE(sum->isChecked() && proportion->isChecked());
    sum->click();
    EXPECT_FALSE(sum->isChecked());
    // Sum is already off, so this click would leave both boxes off. The page keeps Proportion
    // checked and does not switch Sum back on in its place.
    proportion->click(); // the last one on
    EXPECT_TRUE(proportion->isChecked());
    EXPECT_FALSE(sum->isChecked());
    EXPECT_EQ(s.nodes->Options().ShowMode(), 1);
    // Neither distribution shown: Sum and Proportion have nothing to act on.
    s.check(s.nodes, NodesConceptCheck)->click();
    EXPECT_FALSE(sum->isEnabled());
    EXPECT_TRUE(s.check(s.nodes, LeavesOnlyCheck)->isEnabled());
    // isHidden asks whether the control itself was hidden. isVisible would be false here for every
    // control, because the sheet is first shown in the grab below.
    EXPECT_TRUE(s.check(s.nodes, FrequenciesCheck)->isHidden());
    EXPECT_TRUE(s.check(s.nodes, IdentifierCheck)->isHidden());
    s.grab("nodes");
    // Jumps from page 0 to page 2, so the information page is not shown at all. That is why the
    // callback runs twice below and not three times.
    ASSERT_TRUE(s.sheet->SetActivePage(2));
    ASSERT_TRUE(s.sheet->PressButton(CPropertySheet::ButtonOK));
    EXPECT_EQ(key(*s.record, P::kWhatToShowInAttributesDistribution), 1);
    EXPECT_EQ(key(*s.record, P::kShowConceptDistribution), 0);
    EXPECT_EQ(gApplied, 2) << "every page shown applies";
    EXPECT_EQ(gAppliedRecord, s.record);
}

TEST(DisplayPages, NodesStoresChosenObjectsByIdEvenWhenTheListIsOff) {
    // 7 and -1 name no object of the data base.
    DisplaySheet s(false, [](KVTreePreferences& r) {
        r.set(P::kAttributesToShow, list({2, 7, 0, -1}));
        r.set(P::kShowAttributesDistributionMode, 0);
    });
    ASSERT_TRUE(s.project);
    QListWidget* objects = s.nodes->List();
    ASSERT_EQ(objects->count(), 3);
    EXPECT_FALSE(objects->isEnabled()) << "Other Objects is off";
    // Rows follow the object ids, so the stored ids 2 and 0 select the third and the first row.
    EXPECT_TRUE(objects->item(0)->isSelected());
    EXPECT_FALSE(objects->item(1)->isSelected());
    EXPECT_TRUE(objects->item(2)->isSelected());
    // Ids without an object are dropped and the rest keep their stored order: {2, 7, 0, -1}
    // becomes {2, 0}.
    EXPECT_EQ(s.nodes->Options().chosen, (std::vector<int32_t>{2, 0}));
    ASSERT_TRUE(s.sheet->SetActivePage(1));
    // Left but not applied: Cancel undoes the page.
    EXPECT_EQ(ids(*s.record, P::kAttributesToShow), (std::vector<int32_t>{2, 7, 0, -1}));
    // The disabled list still counts: its selection is written although the box that enables it is
    // off.
    ASSERT_TRUE(s.sheet->PressButton(CPropertySheet::ButtonApply));
    EXPECT_EQ(ids(*s.record, P::kAttributesToShow), (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(key(*s.record, P::kShowAttributesDistributionMode), 0) << "key 8 is never written";

    ASSERT_TRUE(s.sheet->SetActivePage(0));
    s.check(s.nodes, OtherObjectsCheck)->click();
    EXPECT_TRUE(objects->isEnabled());
    objects->item(1)->setSelected(true);
    // A change of selection rebuilds the choice in row order, so the former {2, 0} plus row 1
    // gives {0, 1, 2}.
    EXPECT_EQ(s.nodes->Options().chosen, (std::vector<int32_t>{0, 1, 2}));
    // The defaults clear both the selection and the check box, and the OK below stores them as an
    // empty list and a 0.
    s.nodes->OnDefault();
    EXPECT_TRUE(objects->selectedItems().isEmpty());
    EXPECT_FALSE(s.check(s.nodes, OtherObjectsCheck)->isChecked());
    ASSERT_TRUE(s.sheet->PressButton(CPropertySheet::ButtonOK));
    EXPECT_TRUE(ids(*s.record, P::kAttributesToShow).empty());
    EXPECT_EQ(key(*s.record, P::kShowAttributesDistribution), 0);
}

// One box is changed on each page, and each page is left before Cancel. The values expected below
// are those from before the clicks, and the callback must not have run at all.
TEST(DisplayPages, CancelUndoesPagesAlreadyLeft) {
    DisplaySheet s;
    ASSERT_TRUE(s.project);
    s.check(s.nodes, ConditionCheck)->click();
    ASSERT_TRUE(s.sheet->SetActivePage(1));
    s.check(s.info, DepthCheck)->click();
    ASSERT_TRUE(s.sheet->SetActivePage(2));
    s.check(s.browser, AlertersCheck)->click();
    ASSERT_TRUE(s.sheet->SetActivePage(0));
    s.sheet->PressButton(CPropertySheet::ButtonCancel);
    EXPECT_EQ(key(*s.record, P::kShowTest), 1);
    EXPECT_EQ(key(*s.record, P::kInfoDepth), 0);
    EXPECT_EQ(key(*s.record, P::kBrowserChartType), 0);
    EXPECT_EQ(gApplied, 0);
}

TEST(DisplayPages, InformationWritesItsKeysAndKeepsChi2) {
    // Seeds the chi2 keys with values that the page has no visible control for. They must come
    // through both the Apply and the OK below unchanged.
    DisplaySheet s(true, [](KVTreePreferences& r) {
        r.set(P::kInfoKhi2, 1);
        r.set(P::kInfoKhi2Type, 5);
        r.set(P::kInfoPowerType, 0);
    });
    ASSERT_TRUE(s.project);
    ASSERT_TRUE(s.sheet->SetActivePage(1));
    EXPECT_TRUE(s.info->IsModified()) << "a tree's page enables Apply";
    EXPECT_TRUE(s.check(s.info, Khi2Check)->isHidden());
    auto* powerKind = s.find<QComboBox>(s.info, PowerKindCombo);
    EXPECT_EQ(powerKind->currentIndex(), 0);
    // Power starts checked, so this click turns it off and disables the list of kinds. The kind
    // itself is still stored as 0 further down.
    s.check(s.info, PowerCheck)->click();
    EXPECT_FALSE(powerKind->isEnabled());
    s.check(s.info, StatisticsCheck)->click();
    s.check(s.info, PathCheck)->click();
    s.grab("information");
    // Apply leaves the sheet open, so the same case can go on to the defaults and OK.
    ASSERT_TRUE(s.sheet->PressButton(CPropertySheet::ButtonApply));
    EXPECT_EQ(key(*s.record, P::kInfoPower), 0);
    EXPECT_EQ(key(*s.record, P::kInfoStat), 1);
    EXPECT_EQ(key(*s.record, P::kInfoPath), 1);
    EXPECT_EQ(key(*s.record, P::kInfoPowerType), 0);
    EXPECT_EQ(key(*s.record, P::kInfoKhi2), 1);
    EXPECT_EQ(key(*s.record, P::kInfoKhi2Type), 5);

    // Restoring the defaults also changes the kind of power from the prepared 0 to 1, while the
    // chi2 key keeps its 1.
    s.info->OnDefault();
    ASSERT_TRUE(s.sheet->PressButton(CPropertySheet::ButtonOK));
    EXPECT_EQ(key(*s.record, P::kInfoPower), 1);
    EXPECT_EQ(key(*s.record, P::kInfoStat), 0);
    EXPECT_EQ(key(*s.record, P::kInfoPowerType), 1);
    EXPECT_EQ(key(*s.record, P::kInfoConcept), 1);
    EXPECT_EQ(key(*s.record, P::kInfoKhi2), 1);
}

TEST(DisplayPages, BrowserChartKinds) {
    // 12 is charts (4) plus bars (8), so the page opens with charts on and the bar button chosen.
    DisplaySheet s(false, [](KVTreePreferences& r) { r.set(P::kBrowserChartType, 12); });
    ASSERT_TRUE(s.project);
    ASSERT_TRUE(s.sheet->SetActivePage(2));
    auto* bar = s.find<QRadioButton>(s.browser, BarRadio);
    auto* stacked = s.find<QRadioButton>(s.browser, StackedRadio);
    QCheckBox* charts = s.check(s.browser, ChartsCheck);
    EXPECT_TRUE(charts->isChecked());
    EXPECT_TRUE(bar->isChecked());
    EXPECT_FALSE(stacked->isChecked());
    // Switched on before the radio clicks, to show afterwards that they leave this box alone.
    s.check(s.browser, NextCheck)->click();
    stacked->click();
    stacked->click(); // a second click keeps it chosen
    EXPECT_TRUE(s.check(s.browser, NextCheck)->isChecked());
    EXPECT_FALSE(bar->isChecked());
    EXPECT_TRUE(stacked->isChecked());
    s.grab("browser");
    ASSERT_TRUE(s.sheet->PressButton(CPropertySheet::ButtonApply));
    // Choosing stacked takes the 8 away and leaves the 4 for charts.
    EXPECT_EQ(key(*s.record, P::kBrowserChartType), 4);
    charts->click();
    EXPECT_FALSE(bar->isEnabled());
    s.check(s.browser, AlertersCheck)->click();
    ASSERT_TRUE(s.sheet->PressButton(CPropertySheet::ButtonOK));
    // With charts off, neither 4 nor 8 remains; the alerters alone give 0x10.
    EXPECT_EQ(key(*s.record, P::kBrowserChartType), 0x10);
    EXPECT_EQ(key(*s.record, P::kShowBrowserVertical), 1);
}

TEST(DisplayPages, AFailedApplyKeepsTheSheetOpen) {
    DisplaySheet s;
    ASSERT_TRUE(s.project);
    // The callback's user data is the pointer; a null one answers 0.
    auto* page =
        new CPreferencesBrowser(s.project->GetDataBase(), s.record, CountApply, nullptr, nullptr);
    // The fixture's pages are 0 to 2, so this one is number 3. It has to be made active before OK,
    // because only pages that were shown apply.
    s.sheet->AddPage(page);
    ASSERT_TRUE(s.sheet->SetActivePage(3));
    // The callback answers 0 for this page, so OK reports failure and the page stays the active
    // one.
    EXPECT_FALSE(s.sheet->PressButton(CPropertySheet::ButtonOK));
    EXPECT_EQ(s.sheet->GetActivePage(), page);
}
