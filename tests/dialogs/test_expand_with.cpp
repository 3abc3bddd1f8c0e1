// The Expand-with dialog and its two threshold dialogs over a root node of every object type,
// driven through their controls; nested dialogs are answered through the modal runner.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>

#include "TreeNodeSample.h"
#include "data/KVMessageTables.h"
#include "dialogs/tree/CExpandWithDlg.h"
#include "dialogs/tree/CNumericThresholdsDlg.h"
#include "dialogs/tree/CValueThresholdsDlg.h"
#include "dialogs/tree/ExpandWithRules.h"
#include "dialogs/tree/TreeDialogIds.h"
#include "dialogs/tree/TreeDialogs.h"
#include "platform/CReportListCtrl.h"
#include "platform/CommandIds.h"
#include "platform/KVSpinCtrl.h"
#include "tests/support/TestPrompt.h"

namespace {

using namespace nodesample;
using namespace TreeDialogIds;

// Copies through the list's raw pointer and count; an empty list gives an empty vector.
std::vector<double> values(const T_KVList<double>& list) {
    return std::vector<double>(list.getList(), list.getList() + list.getCount());
}

// Null if the id is not a push button. Id 1 is the OK button of these dialogs.
QPushButton* button(QWidget* dialog, int id) {
    return qobject_cast<QPushButton*>(FindControl(dialog, id));
}

// The dialog is shown, resized and given its pending events before the capture, so that the
// picture has the final layout. A failed ASSERT returns from this helper only; the calling case
// goes on.
void grab(QWidget* dialog, const char* name) {
    dialog->show();
    dialog->adjustSize();
    QApplication::processEvents();
    ASSERT_TRUE(dialog->grab().save(QStringLiteral(KV_TEST_BINARY_DIR "/") + name));
    dialog->hide();
}

// Runs nested dialogs with the given answer; the old runner comes back afterwards.
struct Runner {
    std::vector<QString> titles;
    explicit Runner(std::function<int(CTreeDialogBase&)> answer) {
        // The lambda captures this, so the Runner must stay alive while dialogs can be run. Each
        // title is noted before the answer is computed, so cancelled dialogs are listed too.
        CTreeDialogBase::ModalRunner() = [this, answer](CTreeDialogBase& d) {
            titles.push_back(d.windowTitle());
            return answer(d);
        };
    }
    // Clears the hook, so that no later dialog calls a lambda whose Runner is gone.
    ~Runner() { CTreeDialogBase::ModalRunner() = nullptr; }
};

struct ExpandWithTest : ::testing::Test {
    Root root;
    PromptLog prompts;
    // A default-constructed QLocale takes the current default, so this holds the locale from
    // before SetUp replaces it.
    QLocale saved;

    void SetUp() override {
        ASSERT_EQ(root.rootResult, 0);
        // The expected texts depend on this locale: dates are shown with the day first, as in
        // 31/12/1999.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void TearDown() override { QLocale::setDefault(saved); }

    std::unique_ptr<CExpandWithDlg> expand() {
        auto d = std::make_unique<CExpandWithDlg>(root.node(), root.objects, root.powers);
        d->Prepare();
        return d;
    }
    std::unique_ptr<CNumericThresholdsDlg> numeric(int32_t object) {
        // The last argument relies on the order of the sample's object ids: When and those after
        // it are treated as dates or times.
        auto d = std::make_unique<CNumericThresholdsDlg>(object, root.node(), object >= When);
        d->Prepare();
        return d;
    }
    // Sets the text directly and adds it, without key events. Text that the edit would refuse from
    // the keyboard can therefore reach the check made by Add.
    static void type(CNumericThresholdsDlg& d, const QString& text) {
        d.Edit()->setText(text);
        d.OnAdd();
    }
};

TEST_F(ExpandWithTest, RowsLeaveOutTheObjectToAnalyzeAndShowWeightsAndStatuses) {
    const std::vector<ExpandWith::Row> rows =
        ExpandWith::Rows(root.node(), root.objects, root.powers);
    ASSERT_EQ(rows.size(), size_t(Count - 1));
    // i walks all objects and r only the rows kept, so the two drift apart after the object to
    // analyze. Powers are indexed by i.
    for (int32_t i = 0, r = 0; i < root.objects.getCount(); ++i) {
        const int32_t object = root.objects[i];
        if (object == Class) continue;
        const ExpandWith::Row& row = rows[size_t(r++)];
        EXPECT_EQ(row.object, object) << "rows keep the node's order";
        // Exclusion comes first, then the two marker powers -1 and -2, which show a text from the
        // message table. Any other power is shown with three decimals, so 0.12345 would read
        // 0.123. Rounding the number in the same way makes an exact comparison possible.
        const double power = root.powers[i];
        if (object == Color)
            EXPECT_EQ(row.power, "Exclude") << "whatever its power";
        else if (power == -1.0)
            EXPECT_EQ(row.power, QString::fromLatin1(gIndText[6]));
        else if (power == -2.0)
            EXPECT_EQ(row.power, QString::fromLatin1(gIndText[50]));
        else
            EXPECT_EQ(row.power.toDouble(), std::round(power * 1000.0) / 1000.0);
    }
    // Searches for the row by its object, so the check does not depend on where Grade stands in
    // the list.
    EXPECT_EQ(rows[size_t(std::find_if(rows.begin(), rows.end(),
                                       [](const auto& r) { return r.object == Grade; }) -
                          rows.begin())]
                  .name,
              "grade");
}

// Not every object can be cut: Color and Flat are refused, and so are 99 and -1, which are no
// objects of the node.
TEST_F(ExpandWithTest, ThresholdsAreOfferedWhereACutIsPossible) {
    const std::pair<int32_t, bool> cases[] = {
        {Grade, true}, {Age, true},  {Size, true},  {When, true}, {Clock, true}, {Color, false},
        {Flat, false}, {Pair, true}, {Stamp, true}, {99, false},  {-1, false}};
    for (const auto& [object, allowed] : cases)
        EXPECT_EQ(ExpandWith::ThresholdsAllowed(root.node(), object), allowed) << object;
    int32_t first = 0, last = 0;
    // Grade has the value codes 0 to 2, both ends included.
    ExpandWith::ValueRange(root.node(), Grade, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2);
    // A node without statistics of an object offers nothing to cut.
    ExpandWith::ValueRange(nullptr, Grade, &first, &last);
    // First 0 and last -1 form an empty range, so a loop from first to last does not run at all.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, -1);
}

TEST_F(ExpandWithTest, WeightsAreReadWithinTheSetupsList) {
    // A weight list shorter than the objects: the objects past it are not excluded.
    T_KVList<double> weights(16, 16);
    // The second weight, 0.0, falls to Age and excludes it; a weight of 0 is what marks an
    // exclusion. Color, excluded with the sample's own weights, is no longer so here.
    for (double w : {1.0, 0.0})
        weights.push(w);
    root.options->set(21, weights);
    for (const ExpandWith::Row& row : ExpandWith::Rows(root.node(), root.objects, root.powers))
        EXPECT_EQ(row.power == "Exclude", row.object == Age) << row.object;
}

TEST_F(ExpandWithTest, OkTakesTheSelectedRowsObject) {
    auto d = expand();
    EXPECT_EQ(d->windowTitle(), "Expand Selection With");
    EXPECT_FALSE(button(d.get(), 1)->isEnabled());
    EXPECT_FALSE(button(d.get(), ThresholdsButton)->isEnabled());
    // Called directly, since the disabled button could not be clicked; the handler must refuse on
    // its own when nothing is selected.
    d->OnOK();
    EXPECT_EQ(d->result(), 0) << "nothing selected: the dialog stays";
    ASSERT_TRUE(d->SelectObject(Color));
    EXPECT_TRUE(button(d.get(), 1)->isEnabled());
    EXPECT_FALSE(button(d.get(), ThresholdsButton)->isEnabled()) << "symbolic";
    // Past the object to analyze, a row's number is one less than the object's place in the list.
    // A mix-up of the two would return a different object here.
    ASSERT_TRUE(d->SelectObject(Stamp)); // listed after the object to analyze
    EXPECT_TRUE(button(d.get(), ThresholdsButton)->isEnabled());
    // The object to analyze has no row, so the call fails and the selection stays on Stamp, as the
    // result below shows.
    EXPECT_FALSE(d->SelectObject(Class));
    d->OnOK();
    EXPECT_EQ(d->result(), 1);
    EXPECT_EQ(d->ChosenObject(), Stamp);
    EXPECT_EQ(d->Thresholds().getCount(), 0);
}

TEST_F(ExpandWithTest, NumericThresholdsComeBackInOrder) {
    auto d = expand();
    ASSERT_TRUE(d->SelectObject(Size));
    // The first nested dialog is cancelled and the second is filled in: the counter is 1 at the
    // first run and 0 at the next.
    int cancels = 1;
    Runner runner([&](CTreeDialogBase& nested) {
        auto* n = dynamic_cast<CNumericThresholdsDlg*>(&nested);
        if (!n) return 0;
        if (cancels-- > 0) {
            n->OnCancel();
            return n->result();
        }
        // Entered in falling order on purpose; the thresholds must come back as 12, 15.
        type(*n, "15");
        type(*n, "12");
        n->OnOK();
        return n->result();
    });
    d->OnThresholds();
    EXPECT_EQ(d->result(), 0) << "Cancel goes back to the expand dialog";
    EXPECT_EQ(d->ChosenObject(), Size);
    d->OnThresholds();
    EXPECT_EQ(d->result(), 1);
    EXPECT_EQ(d->ChosenObject(), Size);
    EXPECT_EQ(values(d->Thresholds()), (std::vector<double>{12.0, 15.0}));
    EXPECT_EQ(runner.titles,
              (std::vector<QString>{"Set Thresholds for size", "Set Thresholds for size"}));
}

TEST_F(ExpandWithTest, TwoAdjacentValuesNeedNoValueDialog) {
    auto d = expand();
    ASSERT_TRUE(d->SelectObject(Pair));
    // Any dialog that did open would leave its title and answer 2. The empty list of titles proves
    // that the choice was accepted without asking.
    Runner runner([](CTreeDialogBase&) { return 2; });
    d->OnThresholds();
    EXPECT_TRUE(runner.titles.empty());
    EXPECT_EQ(d->result(), 1);
    EXPECT_EQ(d->ChosenObject(), Pair);
    // The only possible cut needs no threshold, so the object is returned with an empty list.
    EXPECT_EQ(d->Thresholds().getCount(), 0);
}

TEST_F(ExpandWithTest, ValueThresholdsAreCodesInValueOrder) {
    CValueThresholdsDlg d(Grade, root.node());
    d.Prepare();
    EXPECT_EQ(d.windowTitle(), "Set Thresholds for grade");
    // Grade has three values but only two are offered: a threshold at the last one would leave
    // nothing above it.
    ASSERT_EQ(d.ValueBox()->count(), 2);
    EXPECT_EQ(d.ValueBox()->itemText(0), "low");
    EXPECT_FALSE(button(&d, 1)->isEnabled());
    d.ValueBox()->setCurrentIndex(1);
    d.OnAdd();
    d.OnAdd(); // not twice
    d.ValueBox()->setCurrentIndex(0);
    d.OnAdd();
    // The values were added as 1, then 0, and are listed in value order.
    ASSERT_EQ(d.ListBox()->count(), 2);
    EXPECT_EQ(d.ListBox()->item(0)->text(), "low");
    EXPECT_TRUE(button(&d, 1)->isEnabled());
    EXPECT_TRUE(button(&d, ValueClear)->isEnabled());
    EXPECT_FALSE(button(&d, ValueRemove)->isEnabled());
    d.ListBox()->setCurrentRow(0);
    EXPECT_TRUE(button(&d, ValueRemove)->isEnabled());
    grab(&d, "value_thresholds.png");
    d.OnRemove();
    d.OnClear();
    EXPECT_FALSE(button(&d, 1)->isEnabled()) << "an empty list cannot be confirmed";
    // Again added backwards; OK returns the codes as numbers in rising order, 0 for "low" and 1
    // for the next value.
    for (int i : {1, 0}) {
        d.ValueBox()->setCurrentIndex(i);
        d.OnAdd();
    }
    d.OnOK();
    EXPECT_EQ(values(d.Thresholds()), (std::vector<double>{0.0, 1.0}));
}

TEST_F(ExpandWithTest, NumericDialogRefusesBadInputAndKeepsTheList) {
    auto d = numeric(Size);
    EXPECT_NE(FindControl(d.get(), Explanation), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(FindControl(d.get(), Explanation))->text(),
              "Specify thresholds between 10 and 20 for size to build the next branch of the "
              "decision tree.");
    EXPECT_FALSE(d->Spin()->isVisibleTo(d.get()));
    EXPECT_FALSE(button(d.get(), NumericAdd)->isEnabled());
    d->Edit()->setText("1");
    EXPECT_TRUE(button(d.get(), NumericAdd)->isEnabled());
    // The lower end of the range is a valid threshold, whereas the upper end, 20, is refused
    // below.
    type(*d, "10");
    // "10.0" counts as a duplicate of "10" because the numbers are compared and not the texts.
    // "1e400" is a well-formed number too large for a double, so it is reported as out of range
    // and not as bad characters.
    const std::pair<const char*, const char*> refused[] = {{"20", "Value out of range"},
                                                           {"15x", "Bad characters in expression"},
                                                           {"nan", "Bad characters in expression"},
                                                           {"1e400", "Value out of range"},
                                                           {"10.0", "Value already exists in list"},
                                                           {"   ", "Bad characters in expression"}};
    for (const auto& [text, message] : refused) {
        // Emptied for each entry, so that exactly one prompt per refused text can be checked.
        prompts.requests.clear();
        type(*d, text);
        ASSERT_EQ(prompts.requests.size(), 1u) << text;
        EXPECT_EQ(prompts.requests[0].text, message) << text;
        EXPECT_EQ(prompts.requests[0].icon, Prompt::NoIcon);
        EXPECT_TRUE(d->Edit()->text().isEmpty()) << "emptied after every Add";
    }
    EXPECT_EQ(d->List().Texts(), QStringList{"10"});
    EXPECT_TRUE(button(d.get(), 1)->isEnabled());
    type(*d, "15");
    type(*d, "12.25");
    EXPECT_EQ(d->List().Texts(), QStringList({"10", "12.25", "15"}));
    grab(d.get(), "numeric_thresholds.png");
    d->ListBox()->setCurrentRow(0);
    d->OnRemove();
    EXPECT_EQ(d->List().Texts(), QStringList({"12.25", "15"}));
    d->OnOK();
    EXPECT_EQ(values(d->Thresholds()), (std::vector<double>{12.25, 15.0}));
}

TEST_F(ExpandWithTest, IntegerEditTakesDigitsAndAMinusWhereValuesAreNegative) {
    auto d = numeric(Age);
    EXPECT_TRUE(d->Spin()->isVisibleTo(d.get()));
    d->show();
    // Real key events, because the filter acts while typing: the plus and the x are swallowed, and
    // the minus passes since Age has negative values.
    QTest::keyClicks(d->Edit(), "+-5x");
    EXPECT_EQ(d->Edit()->text(), "-5");
    // Return must go to Add and not to the OK button; the dialog stays open with result 0.
    QTest::keyClick(d->Edit(), Qt::Key_Return);
    EXPECT_EQ(d->List().Texts(), QStringList{"-5"}) << "Enter adds";
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->result(), 0);
    // The spin steps by one up to the maximum less one.
    d->Edit()->setText("5");
    // 5 is already the highest step, so the click up changes nothing, and the click down gives 4.
    d->Spin()->ClickUp();
    EXPECT_EQ(d->Edit()->text(), "5");
    d->Spin()->ClickDown();
    EXPECT_EQ(d->Edit()->text(), "4");
    d->hide();
}

TEST_F(ExpandWithTest, DateThresholdsAreReadLenientlyAndKeptAsDates) {
    auto d = numeric(When);
    EXPECT_FALSE(d->Spin()->isVisibleTo(d.get()));
    type(*d, "30/01/2000");
    type(*d, "1999-12-31");
    // There is no 30 February, so this is the one entry refused. The two dates before it are
    // accepted in different notations.
    type(*d, "1999-02-30");
    ASSERT_EQ(prompts.texts(), QStringList{"Bad characters in expression"});
    // Sorted by date: sorted as text, 30/01/2000 would come first.
    EXPECT_EQ(d->List().Texts(), QStringList({"31/12/1999", "30/01/2000"}));
    grab(d.get(), "date_thresholds.png");
    d->OnOK();
    // Dates are kept as day numbers; 30 days after 31 December is 30 January.
    EXPECT_EQ(values(d->Thresholds()), (std::vector<double>{kNewYearsEve, kNewYearsEve + 30}));

    auto clock = numeric(Clock);
    type(*clock, "25:00");
    type(*clock, "10:30");
    EXPECT_EQ(clock->List().Count(), 1);
    // A time is kept as a fraction of a day, so 10:30 is 10.5 / 24 = 0.4375. The refused 25:00
    // leaves it as the only entry.
    EXPECT_NEAR(clock->List().At(0).value, 10.5 / 24.0, 1e-12);
}

TEST_F(ExpandWithTest, ThePartRunsTheDialogsAndHandsBackTheChoice) {
    CTreeDialogsPart part;
    for (int id : {Cmd::ExpandSelectionWith, Cmd::RenameNode, Cmd::RenameTree, Cmd::Segment})
        EXPECT_TRUE(part.Offers(id)) << id;
    EXPECT_FALSE(part.Offers(Cmd::WhatIf));
    // This runner is entered twice, one call inside the other: OnThresholds on the outer dialog
    // opens the value dialog, which comes back here and takes the second branch.
    Runner runner([](CTreeDialogBase& d) {
        if (auto* e = dynamic_cast<CExpandWithDlg*>(&d)) {
            e->SelectObject(Grade);
            e->OnThresholds();
            return e->result();
        }
        auto* v = dynamic_cast<CValueThresholdsDlg*>(&d);
        if (!v) return 2;
        // Nothing was picked in the value box, so Add takes its current entry, "low", whose code
        // is 0.
        v->OnAdd();
        v->OnOK();
        return v->result();
    });
    int32_t chosen = -1;
    T_KVList<double> thresholds(16, 16);
    ASSERT_TRUE(
        part.ExpandWith(nullptr, root.node(), root.objects, root.powers, &chosen, &thresholds));
    EXPECT_EQ(chosen, Grade);
    EXPECT_EQ(values(thresholds), std::vector<double>{0.0});
    // The engine cuts the node there.
    EXPECT_EQ(root.motor->developWith(root.node(), chosen, thresholds, nullptr, nullptr), 0);
    // The cut at 0 separates "low" from the other values, which gives two children.
    EXPECT_EQ(root.tree->getTrueChildrenCount(), 2);
}

TEST_F(ExpandWithTest, Screenshot) {
    auto d = expand();
    // Size can be cut, so the picture shows both the OK and the thresholds button enabled.
    d->SelectObject(Size);
    grab(d.get(), "expand_with.png");
}

} // namespace
