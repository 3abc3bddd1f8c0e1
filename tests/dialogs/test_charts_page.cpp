/*
 * Checks the chart options first as a plain value, then through the options page that edits them.
 * The value cases complete a colour list, flip hidden flags and store the keys. The page cases put
 * the page into a property sheet, find its controls by id and compare three things: the widgets,
 * the page's working options and the stored record. Edits stay in the working options until the
 * sheet's OK button writes them, so several cases read the record before and after that press. A
 * callback collects each record that is applied.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "data/KVTreePreferences.h"
#include "dialogs/options/CPreferencesCharts.h"
#include "dialogs/options/ChartsIds.h"
#include "dialogs/options/ChartsOptions.h"
#include "platform/CDialog.h"
#include "platform/CPropertySheet.h"
#include "project/KVProject.h"
#include "tests/project/ProjectFixture.h"
#include "tests/support/TestPrompt.h"

namespace {
// Cast to int32_t so that it can be or-ed into the colour literals below; a list entry is a colour
// with this bit added while it is hidden.
constexpr int32_t H = int32_t(ChartsOptions::kHidden);

// Copies the stored list into a vector, which can be compared with the page's colours in one
// expression.
std::vector<int32_t> colorsOf(const KVTreePreferences& record) {
    T_KVList<int32_t> list(16, 16);
    record.get(KVTreePreferences::kColorsBarChart, &list);
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list.getCount(); ++i)
        out.push_back(list[i]);
    return out;
}

// If get leaves v untouched, -99 comes back. No case expects that value, so a key that cannot be
// read fails the comparison.
int32_t key(const KVTreePreferences& record, int id) {
    int32_t v = -99;
    record.get(id, &v);
    return v;
}

// The page over the project's colour (3 values), size (real) and class (2 values, analyzed).
struct ChartsPage {
    // Members are destroyed in reverse order, so the sheet goes before the record and the project
    // whose addresses the page was given.
    std::unique_ptr<KVProject> project = kvproject::newProject(kvproject::testDir(), "charts");
    KVTreePreferences record;
    CPropertySheet sheet{QStringLiteral("Display Tree Options")};
    CPreferencesCharts* page = nullptr;
    std::vector<GPreferences*> applied;
    // Static, so that it can be passed as a plain function pointer; the user pointer leads back to
    // the fixture, which keeps every record it is called with.
    static int apply(void* user, GPreferences* r) {
        static_cast<ChartsPage*>(user)->applied.push_back(r);
        return 1;
    }
    // The record is prepared before the page is built, so the page opens on the prepared values.
    // Without a project the page stays null, which is why each case asserts the project before it
    // uses the page.
    explicit ChartsPage(void (*prepare)(KVTreePreferences&) = nullptr) {
        if (!project) return;
        if (prepare) prepare(record);
        page = new CPreferencesCharts(project.get(), &record, &ChartsPage::apply, this, nullptr);
        sheet.AddPage(page);
        sheet.Prepare();
        sheet.resize(520, 360);
    }
    // Gives null when the control with this id is not a W, so W must match the real widget class.
    template <class W> W* find(int id) const { return qobject_cast<W*>(FindControl(page, id)); }
    QStringList itemTexts() const {
        QStringList t;
        for (int i = 0; i < page->findChild<CColorListBox*>()->count(); ++i)
            t << page->ItemText(i);
        return t;
    }
};
} // namespace

// A complete list has one entry per value plus a last one for the unknown values, so 3 values need
// 4 entries. When {0x0000FF, 0x00FF00 | H} grows to 4, the hidden state moves to the new last
// entry, and the former last one becomes a visible 0x00FF00.
TEST(ChartsOptions, CompleteKeepsTheLastColoursHiddenState) {
    struct Case {
        std::vector<int32_t> given;
        int32_t values;
        size_t size;
        bool lastHidden;
    } cases[] = {
        {{}, 3, 4, true}, // a fresh list hides unknown values
        {{0x0000FF, 0x00FF00 | H}, 3, 4, true},
        {{0x0000FF, 0x00FF00}, 3, 4, false},
        {{1, 2, 3, 4, 5 | H}, 3, 5, true}, // long enough: left as it is
    };
    for (const Case& c : cases) {
        ChartsOptions o;
        o.colors = c.given;
        o.Complete(c.values);
        ASSERT_EQ(o.colors.size(), c.size);
        EXPECT_EQ(ChartsOptions::Hidden(o.colors.back()), c.lastHidden);
        // Only the last entry is hidden, and the old last one keeps its colour.
        for (size_t i = 0; i + 1 < o.colors.size(); ++i)
            EXPECT_FALSE(ChartsOptions::Hidden(o.colors[i])) << i;
        // The whole entry is compared, so in the case that starts hidden this also shows that the
        // bit was taken off.
        if (c.given.size() == 2) {
            EXPECT_EQ(o.colors[1], 0x00FF00);
        }
    }
}

// Only the hidden bit changes: 0x10 and 0x30 gain it, 0x20 loses it, and the colours stay as they
// were. Toggling entry 0 once more brings back the plain 0x10.
TEST(ChartsOptions, ToggleAllFlipsEachEntry) {
    ChartsOptions o;
    o.colors = {0x10, 0x20 | H, 0x30};
    o.ToggleAll();
    EXPECT_EQ(o.colors, (std::vector<int32_t>{0x10 | H, 0x20, 0x30 | H}));
    o.Toggle(0);
    EXPECT_EQ(o.colors[0], 0x10);
    o.Toggle(7); // past the end: nothing
    // The hidden bit handed in with the colour is dropped, so setting a colour leaves the entry
    // visible.
    o.SetColor(1, 0x123456 | H);
    EXPECT_EQ(o.colors[1], 0x123456);
}

TEST(ChartsOptions, WritesItsKeysInOrderAndTheKindAsTwoFlags) {
    // Compared as a sequence, so a changed order fails even if the same keys remain.
    EXPECT_EQ(ChartsOptions::kKeys, (std::vector<int>{22, 24, 21, 23, 25, 26}));
    // The kind is one number in the options but two opposite flags in the record: kind 0 stores 1
    // and 0, kind 1 stores 0 and 1. Reading back has to rebuild the number from the pair.
    for (int kind : {0, 1}) {
        ChartsOptions o;
        o.chartKind = kind;
        o.chosen = 2;
        o.nodeCharts = 1;
        o.colors = {5, 6 | H};
        KVTreePreferences r;
        ASSERT_TRUE(o.Write(r));
        EXPECT_EQ(key(r, KVTreePreferences::kShowBarChart), kind == 0 ? 1 : 0);
        EXPECT_EQ(key(r, KVTreePreferences::kShowColorsBox), kind == 1 ? 1 : 0);
        EXPECT_EQ(key(r, KVTreePreferences::kAttributeBarChart), 2);
        EXPECT_EQ(key(r, KVTreePreferences::kShowNodeChart), 1);
        EXPECT_EQ(colorsOf(r), o.colors);
        ChartsOptions back;
        back.Read(r, nullptr, nullptr);
        EXPECT_EQ(back.chartKind, kind);
    }
}

TEST(ChartsPage, OpensOnTheSymbolicObjectToAnalyzeAndKeepsItOnlyOnOK) {
    ChartsPage s;
    ASSERT_TRUE(s.project);
    EXPECT_EQ(s.page->Options().chosen, 2);
    // The object chosen at the opening reaches the record only with OK or Apply.
    EXPECT_EQ(key(s.record, KVTreePreferences::kAttributeBarChart), -1);
    auto* combo = s.find<QComboBox>(ChartsIds::ObjectCombo);
    // A position in the combo is not an object id: size is left out, so position 1 stands for
    // object 2.
    EXPECT_EQ(combo->count(), 2); // colour and class; size is not symbolic
    EXPECT_EQ(combo->currentText(), "class");
    EXPECT_EQ(s.itemTexts(), QStringList({"yes", "no", "<Unknown Value>"}));
    EXPECT_TRUE(s.find<QRadioButton>(ChartsIds::StackedBar)->isChecked());
    EXPECT_FALSE(s.find<QRadioButton>(ChartsIds::StackedBar)->isEnabled()); // no node charts
    EXPECT_FALSE(s.find<QPushButton>(ChartsIds::Toggle)->isEnabled());      // no current item
    // Leaving the page succeeds but writes nothing; the key still reads -1 until OK is pressed.
    EXPECT_TRUE(s.page->OnKillActive());
    EXPECT_EQ(key(s.record, KVTreePreferences::kAttributeBarChart), -1);
    EXPECT_TRUE(s.sheet.PressButton(CPropertySheet::ButtonOK));
    EXPECT_EQ(key(s.record, KVTreePreferences::kAttributeBarChart), 2);
}

TEST(ChartsPage, AnObjectIdPastTheObjectsGetsTheDefault) {
    // The project's objects have the ids 0 to 2, so 99 names none and the page falls back to the
    // object to analyze. The lambda captures nothing, as the conversion to a plain function
    // pointer requires.
    ChartsPage s([](KVTreePreferences& r) { r.set(KVTreePreferences::kAttributeBarChart, 99); });
    ASSERT_TRUE(s.project);
    EXPECT_EQ(s.page->Options().chosen, 2);
}

TEST(ChartsPage, ChoosingAnObjectWithMoreValuesExtendsTheColours) {
    ChartsPage s;
    ASSERT_TRUE(s.project);
    auto* combo = s.find<QComboBox>(ChartsIds::ObjectCombo);
    combo->setCurrentIndex(0);
    // The argument is the position in the combo. Going from two values to three lengthens the
    // colour list from 3 entries to 4, and the hidden state moves from entry 2 to entry 3.
    s.page->OnSelectObject(0);
    EXPECT_EQ(s.page->Options().chosen, 0);
    EXPECT_EQ(s.itemTexts(), QStringList({"red", "blue", "green", "<Unknown Value>"}));
    ASSERT_EQ(s.page->Options().colors.size(), 4u);
    EXPECT_TRUE(ChartsOptions::Hidden(s.page->Options().colors[3]));
    EXPECT_FALSE(ChartsOptions::Hidden(s.page->Options().colors[2]));
    // Back on the object with fewer values: the list keeps its colours, the rows follow.
    s.page->OnSelectObject(1);
    EXPECT_EQ(s.page->Options().colors.size(), 4u);
    EXPECT_EQ(s.itemTexts().size(), 3);
}

TEST(ChartsPage, ButtonsAndColourPickerThenLeavingWritesTheKeys) {
    ChartsPage s;
    ASSERT_TRUE(s.project);
    PromptLog prompts;
    auto* list = s.page->findChild<CColorListBox*>();
    list->setCurrentRow(2); // the unknown values, hidden
    EXPECT_TRUE(s.find<QPushButton>(ChartsIds::Toggle)->isEnabled());
    // Every entry flips, so the visible first value becomes hidden and the unknown values, hidden
    // until now, appear.
    s.page->OnToggleAll();
    EXPECT_TRUE(ChartsOptions::Hidden(s.page->Options().colors[0]));
    EXPECT_FALSE(ChartsOptions::Hidden(s.page->Options().colors[2]));
    // Picking a colour for a hidden entry shows it again.
    Prompt::Reply red;
    red.color = QColor(255, 0, 0);
    // The reply must be queued before the picker is opened, because the prompt is answered from
    // this queue.
    prompts.replies.push_back(red);
    s.page->OnPickColor(0);
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(prompts.requests[0].kind, Prompt::Kind::Color);
    // Red is stored in the lowest byte, so QColor(255, 0, 0) becomes 0x0000FF. The exact match
    // also shows that the hidden bit is gone.
    EXPECT_EQ(s.page->Options().colors[0], 0x0000FF);
    // Node charts on, stacked bar chosen: leaving writes every key.
    s.find<QCheckBox>(ChartsIds::NodeCharts)->click();
    // The chart kinds can be clicked only while node charts are on, so the check box has to come
    // before the radio button.
    EXPECT_TRUE(s.find<QRadioButton>(ChartsIds::BarChart)->isEnabled());
    s.find<QRadioButton>(ChartsIds::StackedBar)->click();
    ASSERT_TRUE(s.page->OnKillActive());
    EXPECT_EQ(key(s.record, KVTreePreferences::kShowNodeChart), 0); // not before OK
    EXPECT_TRUE(s.sheet.PressButton(CPropertySheet::ButtonOK));
    EXPECT_EQ(key(s.record, KVTreePreferences::kShowNodeChart), 1);
    EXPECT_EQ(key(s.record, KVTreePreferences::kShowBarChart), 0);
    EXPECT_EQ(key(s.record, KVTreePreferences::kShowColorsBox), 1);
    EXPECT_EQ(colorsOf(s.record), s.page->Options().colors);
    ASSERT_EQ(s.applied.size(), 1u);
    EXPECT_EQ(s.applied[0], &s.record);

    s.sheet.show();
    EXPECT_TRUE(s.sheet.grab().save(QStringLiteral(KV_TEST_BINARY_DIR "/options-charts.png")));
}

TEST(ChartsPage, NoSymbolicObjectDisablesTheChoice) {
    const std::string data = kvproject::testDir() + "/numbers.vrd";
    // Both columns hold numbers, so the project has no symbolic object to choose and the page
    // reports -1.
    std::vector<kvtest::Column> c = {kvtest::Column{"a", 3, {}, {1, 2, 3}},
                                     kvtest::Column{"b", 3, {}, {4, 5, 6}}};
    ASSERT_TRUE(kvtest::writeDataFile(data, kvtest::makeDictionary(c), c));
    KVProject project;
    ASSERT_EQ(project.Create(data.c_str(), new KVAttributeArray(kvtest::makeDictionary(c)), "b"),
              0);
    KVTreePreferences record;
    CPropertySheet sheet{QStringLiteral("Display Tree Options")};
    // No callback is given: this case leaves the page but does not press OK.
    auto* page = new CPreferencesCharts(&project, &record, nullptr, nullptr, nullptr);
    sheet.AddPage(page);
    sheet.Prepare();
    EXPECT_EQ(page->Options().chosen, -1);
    for (int id :
         {ChartsIds::ObjectCombo, ChartsIds::ColorList, ChartsIds::Toggle, ChartsIds::ToggleAll})
        EXPECT_FALSE(FindControl(page, id)->isEnabled()) << id;
    EXPECT_TRUE(page->OnKillActive());
}
