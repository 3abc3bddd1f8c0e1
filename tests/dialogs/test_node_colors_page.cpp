// The "Alerters" page: its rows, its colours and the colouring it stores.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "data/KVTreePreferences.h"
#include "dialogs/options/CPageNodeColors.h"
#include "dialogs/options/NodeColorIds.h"
#include "engine/KVIndTree.h"
#include "platform/CDialog.h"
#include "platform/CPropertySheet.h"
#include "project/KVProject.h"
#include "tests/project/ProjectFixture.h"
#include "tests/support/TestPrompt.h"

namespace {
using namespace NodeColorIds;
using P = KVTreePreferences;
// Red is the low byte and blue the high one, so the QColor(0, 0, 255) queued as a prompt reply
// must come back from the page as this number.
constexpr int32_t kBlue = 0xFF0000; // 0x00BBGGRR

// Each threshold is paired with the colour at the same index, counting up from 0x10: {20, 60}
// gives 20 with 0x10 and 60 with 0x11. The two lists must stay equally long, and no two thresholds
// share a colour.
KVNodeColors coloring(int32_t object, int32_t value, std::initializer_list<double> thresholds) {
    T_KVList<double> t(16, 16);
    T_KVList<int32_t> c(16, 16);
    int32_t colour = 0x10;
    for (double v : thresholds) {
        t.push(v);
        c.push(colour++);
    }
    KVNodeColors out;
    out.set(object, value, t, c);
    return out;
}

// The page over a project of colour (3 values), size (real) and class (yes/no, analyzed).
struct AlertersSheet {
    // Declared before the sheet, because members are destroyed in reverse order and the page on
    // the sheet holds pointers into this project.
    std::unique_ptr<KVProject> project;
    // The preferences the page edits: the tree's when there is a tree, otherwise the project's
    // display defaults.
    KVTreePreferences* record = nullptr;
    // Stays null when the sheet is opened for the project's defaults.
    KVIndTree* tree = nullptr;
    std::unique_ptr<CPropertySheet> sheet;
    // Created with new and handed to the sheet, so nothing here deletes it.
    CPageNodeColors* page = nullptr;
    // Initialised before the constructor's body runs, so prompts raised while the page is being
    // set up are logged too. Replies have to be queued before the action that asks for them.
    PromptLog prompts;

    // The sheet is built and shown here, so a test starts with a live page. When no project can be
    // made the constructor returns early with page and sheet null, which is why tests assert on
    // the project before touching anything else.
    AlertersSheet(bool withTree, int projectDefault,
                  const std::function<void(KVTreePreferences&)>& prepare = {},
                  std::unique_ptr<KVProject> made = nullptr) {
        project = made ? std::move(made) : kvproject::newProject(kvproject::testDir(), "alert");
        if (!project) return;
        record = project->GetDisplayDefaults();
        if (withTree) {
            tree = kvproject::addTree(*project, "Tree");
            record = tree->getTreePreferences();
        }
        // Must run before the page is built, so that a colouring set here is already in the record
        // when the page gets it.
        if (prepare) prepare(*record);
        sheet = std::make_unique<CPropertySheet>(QStringLiteral("Display Tree Options"));
        page = new CPageNodeColors(project.get(), record, nullptr, nullptr, tree, nullptr,
                                   projectDefault);
        sheet->AddPage(page);
        // A blank second page gives SetActivePage(1) somewhere to go, which lets tests try to
        // leave the first page.
        sheet->AddPage(new CPropertyPage);
        sheet->Prepare();
        sheet->resize(520, 440);
        sheet->show(); // the samples' places are known once laid out
    }
    QLineEdit* edit(int row) const {
        return qobject_cast<QLineEdit*>(FindControl(page, FromEdits[row]));
    }
    QLabel* to(int row) const { return qobject_cast<QLabel*>(FindControl(page, ToTexts[row])); }
    QLabel* percent(int row) const {
        return qobject_cast<QLabel*>(FindControl(page, PercentLabels[row]));
    }
    QComboBox* combo(int id) const { return qobject_cast<QComboBox*>(FindControl(page, id)); }
    // Setting the text does not count as leaving the field, so OnEditLeft is called by hand to run
    // the row's check. Tests that want an unchecked entry set the text directly instead.
    void type(int row, const char* text) {
        edit(row)->setText(QString::fromLatin1(text));
        page->OnEditLeft(row);
    }
    // Reads the record and not the page, so it shows what has been written so far, not what is
    // merely displayed.
    KVNodeColors stored() const {
        KVNodeColors c;
        record->get(P::kNodeColors, &c);
        return c;
    }
    // Given in the page's coordinates, as OnPageDoubleClick expects, and only meaningful after
    // layout.
    QPoint sampleCentre(int row) const {
        QWidget* s = page->Sample(row);
        return s->mapTo(page, QPoint(s->width() / 2, s->height() / 2));
    }
    // The picture is for looking at: only the saving is checked, not its content.
    void grab(const char* name) {
        sheet->show();
        EXPECT_TRUE(sheet->grab().save(
            QStringLiteral(KV_TEST_BINARY_DIR "/alerters-%1.png").arg(QLatin1String(name))));
    }
};
} // namespace

TEST(AlertersPage, RangesFollowTheTypedThresholds) {
    AlertersSheet s(false, 1);
    ASSERT_TRUE(s.project);
    EXPECT_EQ(s.combo(ObjectCombo)->currentText(), "class") << "the object to analyze";
    EXPECT_EQ(s.combo(ObjectCombo)->count(), 2) << "symbolic objects only";
    EXPECT_EQ(s.combo(ValueCombo)->currentText(), "yes");
    s.type(0, "10");
    s.type(1, "50");
    s.type(2, "80");
    // A row ends one below the next row's threshold: 50 - 1 gives 49 and 80 - 1 gives 79. The last
    // filled row runs to 100.
    EXPECT_EQ(s.to(0)->text(), "49 %");
    EXPECT_EQ(s.to(1)->text(), "79 %");
    EXPECT_EQ(s.to(2)->text(), "100 %");
    EXPECT_TRUE(s.percent(3)->isHidden());
    EXPECT_FALSE(s.percent(2)->isHidden());
    // A row without a threshold has no end either, and its percent sign is hidden.
    EXPECT_EQ(s.to(3)->text(), "");
    s.grab("ranges");
    ASSERT_TRUE(s.sheet->PressButton(CPropertySheet::ButtonOK));
    const KVNodeColors c = s.stored();
    // The stored number is the object's index in the project, where class is 2. In the combo,
    // which leaves out size, it is entry 1.
    EXPECT_EQ(c.getAttribute(), 2);
    EXPECT_EQ(c.getValue(), 0);
    ASSERT_EQ(c.getThresholds().getCount(), 3);
    EXPECT_EQ(c.getThresholds()[2], 80);
    // No colour was chosen for this row, so it is stored as white.
    EXPECT_EQ(c.getColors()[2], 0xFFFFFF);
    EXPECT_TRUE(s.prompts.requests.empty());
}

TEST(AlertersPage, RefusedThresholdsKeepThePage) {
    AlertersSheet s(false, 1);
    ASSERT_TRUE(s.project);
    s.type(0, "50");
    // A threshold must exceed the one before it, so after 50 the lowest number allowed in the
    // second row is 51.
    s.type(1, "50");
    ASSERT_EQ(s.prompts.texts().size(), 1u);
    EXPECT_EQ(s.prompts.texts()[0], "Please enter a number between 51 and 100.");
    // The refusal also blocks switching pages.
    EXPECT_FALSE(s.sheet->SetActivePage(1));
    s.type(0, "99.5");
    EXPECT_EQ(s.prompts.texts().back(), "Invalid value.");
    // The field is not left here, so the check has to come from pressing OK. The text "nan" must
    // not pass as a number.
    s.edit(1)->setText("nan");
    EXPECT_FALSE(s.sheet->PressButton(CPropertySheet::ButtonOK));
    EXPECT_EQ(s.prompts.texts().back(), "Please enter a number.");
    // The record still equals a default-constructed colouring, so none of the earlier entries were
    // written on the way.
    EXPECT_EQ(s.stored(), KVNodeColors()) << "nothing stored";
}

TEST(AlertersPage, EmptyFirstRowAndAChosenColour) {
    AlertersSheet s(true, 0);
    ASSERT_TRUE(s.project);
    s.combo(ValueCombo)->setCurrentIndex(1);
    s.page->OnValueChosen(1);
    // Row 0 stays empty. It gets no end of its own, and the range starting at 50 in row 1 runs to
    // 100.
    s.type(1, "50");
    EXPECT_EQ(s.to(0)->text(), "");
    EXPECT_EQ(s.to(1)->text(), "100 %");
    Prompt::Reply blue;
    blue.color = QColor(0, 0, 255);
    // Queued first, because the double click below asks for the colour at once.
    s.prompts.replies.push_back(blue);
    s.page->OnPageDoubleClick(s.sampleCentre(1));
    ASSERT_EQ(s.prompts.requests.size(), 1u);
    EXPECT_EQ(s.prompts.requests[0].kind, Prompt::Kind::Color);
    EXPECT_EQ(s.page->Colors()[1], kBlue);
    // Beside the samples nothing opens.
    s.page->OnPageDoubleClick(s.sampleCentre(1) + QPoint(0, 200));
    s.page->OnPageDoubleClick(QPoint(2, 2));
    EXPECT_EQ(s.prompts.requests.size(), 1u);
    EXPECT_TRUE(s.page->IsModified()) << "a tree's page enables Apply";
    s.grab("colour");
    ASSERT_TRUE(s.sheet->PressButton(CPropertySheet::ButtonOK));
    const KVNodeColors c = s.stored();
    EXPECT_EQ(c.getAttribute(), 2);
    EXPECT_EQ(c.getValue(), 1);
    // Empty rows are dropped on storing, so row 1 becomes entry 0. Its colour has to move with it,
    // or 50 would be stored with the colour of the empty row.
    ASSERT_EQ(c.getThresholds().getCount(), 1);
    EXPECT_EQ(c.getThresholds()[0], 50);
    EXPECT_EQ(c.getColors()[0], kBlue);
}

// Clear acts in two steps: the alerter flag changes at once, while the emptied rows wait for OK.
// Cancel therefore has to put the flag back but finds the stored colouring untouched.
TEST(AlertersPage, ClearStoresNoThresholdsAndCancelUndoes) {
    AlertersSheet s(false, 1, [](KVTreePreferences& r) {
        r.set(P::kNodeColors, coloring(2, 1, {20, 60}));
    });
    ASSERT_TRUE(s.project);
    EXPECT_EQ(s.edit(0)->text(), "20");
    EXPECT_EQ(s.combo(ValueCombo)->currentText(), "no");
    s.page->OnClear();
    EXPECT_EQ(s.project->GetAlerterFlag(), 1);
    EXPECT_EQ(s.edit(0)->text(), "");
    // With no threshold left, the first row covers everything up to 100.
    EXPECT_EQ(s.to(0)->text(), "100 %");
    ASSERT_TRUE(s.sheet->SetActivePage(1));
    EXPECT_EQ(s.stored(), coloring(2, 1, {20, 60})) << "left, not applied";
    s.sheet->PressButton(CPropertySheet::ButtonCancel);
    EXPECT_EQ(s.stored(), coloring(2, 1, {20, 60}));
    EXPECT_EQ(s.project->GetAlerterFlag(), 0);

    // A second sheet, since the first was cancelled. Here OK after Clear keeps the object and the
    // value and stores an empty threshold list.
    AlertersSheet again(false, 1, [](KVTreePreferences& r) {
        r.set(P::kNodeColors, coloring(2, 1, {20, 60}));
    });
    again.page->OnClear();
    ASSERT_TRUE(again.sheet->PressButton(CPropertySheet::ButtonOK));
    const KVNodeColors c = again.stored();
    EXPECT_EQ(c.getAttribute(), 2);
    EXPECT_EQ(c.getValue(), 1);
    EXPECT_EQ(c.getThresholds().getCount(), 0);
}

// An object id that cannot be used falls back to the first symbolic object and its value 0,
// dropping the stored value: {-5, 3} shows colour with value 0. A usable object with a bad value
// is kept, but no value is selected and the rows are disabled, so OK leaves the record alone.
TEST(AlertersPage, StoredIdsThatNameNoObjectOrValue) {
    const struct {
        int32_t object, value;
        const char* shownObject;
        // Index in the value combo, with -1 for no selection.
        int shownValue;
        // Whether the threshold rows are enabled, which also decides whether OK writes anything.
        bool rows;
    } cases[] = {
        {9, 0, "colour", 0, true},   // no such object
        {1, 0, "colour", 0, true},   // a real object cannot colour
        {-5, 3, "colour", 0, true},  // a negative id
        {0, 3, "colour", -1, false}, // colour has three values
        {2, -2, "class", -1, false},
    };
    for (const auto& c : cases) {
        const KVNodeColors stored = coloring(c.object, c.value, {40});
        AlertersSheet s(false, 1, [&](KVTreePreferences& r) { r.set(P::kNodeColors, stored); });
        ASSERT_TRUE(s.project);
        EXPECT_EQ(s.combo(ObjectCombo)->currentText(), c.shownObject) << c.object;
        EXPECT_EQ(s.combo(ValueCombo)->currentIndex(), c.shownValue) << c.object;
        EXPECT_EQ(s.edit(0)->isEnabled(), c.rows) << c.object;
        ASSERT_TRUE(s.sheet->PressButton(CPropertySheet::ButtonOK));
        if (c.rows) {
            EXPECT_EQ(s.stored().getAttribute(), s.page->CurrentObject()) << c.object;
            EXPECT_EQ(s.stored().getValue(), 0) << c.object;
        } else {
            EXPECT_EQ(s.stored(), stored) << "no value chosen: left as it was";
        }
    }
}

// The page has six rows, so a seventh threshold cannot be shown. It survives OK as long as nothing
// is edited, but after an edit only the six visible rows are stored.
TEST(AlertersPage, MoreThresholdsThanRowsAreToldAndKept) {
    const KVNodeColors seven = coloring(0, 2, {10, 20, 30, 40, 50, 60, 70});
    {
        AlertersSheet s(false, 1, [&](KVTreePreferences& r) { r.set(P::kNodeColors, seven); });
        ASSERT_TRUE(s.project);
        // The message comes up while the sheet is being built, before the test has done anything.
        ASSERT_EQ(s.prompts.requests.size(), 1u);
        EXPECT_TRUE(s.prompts.texts()[0].startsWith("The stored colouring has 7 thresholds"));
        EXPECT_EQ(s.prompts.requests[0].icon, Prompt::Exclamation);
        EXPECT_EQ(s.edit(5)->text(), "60");
        ASSERT_TRUE(s.sheet->PressButton(CPropertySheet::ButtonOK));
        EXPECT_EQ(s.stored(), seven);
    }
    AlertersSheet s(false, 1, [&](KVTreePreferences& r) { r.set(P::kNodeColors, seven); });
    // Changing 60 to 65 in the last row is an edit, so the hidden threshold 70 is no longer
    // stored.
    s.type(5, "65");
    ASSERT_TRUE(s.sheet->PressButton(CPropertySheet::ButtonOK));
    ASSERT_EQ(s.stored().getThresholds().getCount(), 6);
    EXPECT_EQ(s.stored().getThresholds()[5], 65);
}

TEST(AlertersPage, DefaultFromTheMajorityValue) {
    {
        // With neither a tree nor the project default flag the Default button is disabled.
        AlertersSheet s(false, 0);
        ASSERT_TRUE(s.project);
        EXPECT_FALSE(FindControl(s.page, Default)->isEnabled());
    }
    AlertersSheet s(true, 0);
    ASSERT_TRUE(s.project);
    // Object, value and row 4 are all moved away from the defaults first, so OnDefault has to
    // reset each of them.
    s.combo(ObjectCombo)->setCurrentIndex(0);
    s.page->OnObjectChosen(0);
    EXPECT_EQ(s.combo(ValueCombo)->currentText(), "red");
    s.type(4, "90");
    s.page->OnDefault();
    EXPECT_EQ(s.combo(ObjectCombo)->currentText(), "class");
    // Six "yes" and six "no": the first value with the largest share.
    EXPECT_EQ(s.combo(ValueCombo)->currentText(), "yes");
    // With a share of 50 % the expected thresholds are 0, 25 and 75, which makes the first row end
    // at 24.
    EXPECT_EQ(s.edit(0)->text(), "0");
    EXPECT_EQ(s.edit(1)->text(), "25");
    EXPECT_EQ(s.edit(2)->text(), "75");
    // The 90 typed earlier must be gone, because otherwise it would be stored as a fourth
    // threshold.
    EXPECT_EQ(s.edit(4)->text(), "");
    EXPECT_EQ(s.to(0)->text(), "24 %");

    // The project's defaults take the shares at a root grown for the purpose.
    AlertersSheet defaults(false, 1);
    defaults.combo(ObjectCombo)->setCurrentIndex(0);
    defaults.page->OnObjectChosen(0);
    defaults.page->OnDefault();
    EXPECT_EQ(defaults.combo(ObjectCombo)->currentText(), "class");
    EXPECT_EQ(defaults.edit(1)->text(), "25");
    // As with Clear on the project's page, the flag is already set before OK.
    EXPECT_EQ(defaults.project->GetAlerterFlag(), 1);
    ASSERT_TRUE(defaults.sheet->PressButton(CPropertySheet::ButtonOK));
    EXPECT_EQ(defaults.stored().getAttribute(), 2);
    EXPECT_EQ(defaults.stored().getValue(), 0);
    ASSERT_EQ(defaults.stored().getThresholds().getCount(), 3);
    EXPECT_EQ(defaults.stored().getThresholds()[2], 75);
}

TEST(AlertersPage, NoSymbolicObjectWritesNothing) {
    const std::string dir = kvproject::testDir();
    // Both columns are numeric, so the page has no object it could colour by.
    std::vector<kvtest::Column> columns = {kvtest::Column{"size", 3, {}, {1, 2, 3, 4}},
                                           kvtest::Column{"weight", 2, {}, {5, 6, 7, 8}}};
    ASSERT_TRUE(
        kvtest::writeDataFile(dir + "/numbers.vrd", kvtest::makeDictionary(columns), columns));
    auto project = std::make_unique<KVProject>();
    ASSERT_EQ(project->Create((dir + "/numbers.vrd").c_str(),
                              new KVAttributeArray(kvtest::makeDictionary(columns)), "size"),
              0);
    // Object 1 is the numeric weight. With no symbolic object to fall back to, the controls are
    // disabled and OK must leave this colouring as it is.
    const KVNodeColors stored = coloring(1, 0, {30});
    AlertersSheet s(
        false, 1, [&](KVTreePreferences& r) { r.set(P::kNodeColors, stored); }, std::move(project));
    EXPECT_FALSE(s.combo(ObjectCombo)->isEnabled());
    EXPECT_FALSE(s.combo(ValueCombo)->isEnabled());
    EXPECT_FALSE(s.edit(0)->isEnabled());
    s.grab("none");
    ASSERT_TRUE(s.sheet->PressButton(CPropertySheet::ButtonOK));
    EXPECT_EQ(s.stored(), stored);
}
