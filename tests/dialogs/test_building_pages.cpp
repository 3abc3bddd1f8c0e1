/*
 * Drives the building-options sheet through its real controls and buttons. The three pages share
 * one edit: leaving a page validates it and keeps its values there, so the other pages can follow,
 * while the project's own preferences stay as they were. OK or Apply carries the values over to
 * those preferences, and Cancel drops them. The tests therefore compare what the controls show
 * with what the project's record holds.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>

#include "data/KVIndPreferences.h"
#include "dialogs/options/BuildingOptionsEdit.h"
#include "dialogs/options/CPreferencesAttributes.h"
#include "dialogs/options/CPreferencesControl.h"
#include "dialogs/options/CPreferencesSortedAttr.h"
#include "dialogs/options/OptionIds.h"
#include "engine/KVIndMotor.h"
#include "platform/CDialog.h"
#include "platform/CPropertySheet.h"
#include "platform/CReportListCtrl.h"
#include "platform/KVSpinCtrl.h"
#include "project/KVProject.h"
#include "tests/project/ProjectFixture.h"
#include "tests/support/HeaderDrag.h"
#include "tests/support/TestPrompt.h"

namespace {
using namespace OptionIds;

// The building-options sheet over a project of three objects: colour, size, class (analyzed).
struct BuildingSheet {
    // Declared first so that it outlives the sheet and the edit, whose pages were given a plain
    // pointer to it.
    std::unique_ptr<KVProject> project = kvproject::newProject(kvproject::testDir(), "options");
    CPropertySheet sheet{QStringLiteral("Building Options")};
    std::shared_ptr<BuildingOptionsEdit> edit;
    CPreferencesControl* control = nullptr;
    CPreferencesAttributes* objects = nullptr;
    CPreferencesSortedAttr* priority = nullptr;
    // If no project could be made, the pages stay null, so each test asserts the project before
    // touching them. The order of AddPage sets the page numbers used by SetActivePage: 0 control,
    // 1 objects, 2 priority.
    BuildingSheet() {
        if (!project) return;
        edit = MakeBuildingOptionsEdit(project.get());
        control = new CPreferencesControl(project.get(), edit);
        objects = new CPreferencesAttributes(project.get(), edit);
        priority = new CPreferencesSortedAttr(project.get(), edit);
        sheet.AddPage(control);
        sheet.AddPage(objects);
        sheet.AddPage(priority);
        sheet.Prepare();
        sheet.resize(460, 380);
    }
    // Reads the preferences the motor holds, not the shared edit, so a value shows up here only
    // once it has been applied.
    KVIndPreferences* record() const { return project->GetMotor()->getPreferences(); }
    int32_t key(int id) const {
        int32_t v = -1;
        record()->get(id, &v);
        return v;
    }
    // Gives null when the control is not of type W, so a wrong id or type shows up at the first
    // use.
    template <class W> W* find(CPropertyPage* page, int id) const {
        return qobject_cast<W*>(FindControl(page, id));
    }
    // The picture goes to the test output directory as options-name.png. Only the saving is
    // checked, not how the page looks.
    void grab(const char* name) {
        sheet.show();
        EXPECT_TRUE(sheet.grab().save(
            QStringLiteral(KV_TEST_BINARY_DIR "/options-%1.png").arg(QLatin1String(name))));
    }
};
} // namespace

TEST(BuildingPages, ControlRangesAndCancel) {
    BuildingSheet s;
    ASSERT_TRUE(s.project);
    PromptLog prompts;
    auto* depth = s.find<QLineEdit>(s.control, MaxDepthEdit);
    auto* check = s.find<QCheckBox>(s.control, DepthLimitCheck);
    EXPECT_EQ(depth->text(), "4");
    depth->setText("100001");
    // Leaving a page validates it first. 100001 is one above the limit, so the switch is refused
    // and the control page stays active.
    EXPECT_FALSE(s.sheet.SetActivePage(1));
    ASSERT_EQ(prompts.texts().size(), 1u);
    EXPECT_EQ(prompts.texts()[0], "Please enter an integer between 0 and 100000.");
    // Text that is no integer gets its own message, without the range.
    depth->setText("12x");
    EXPECT_FALSE(s.sheet.SetActivePage(1));
    EXPECT_EQ(prompts.texts().back(), "Please enter an integer.");

    // The spin steps past 32767 as far as the edit accepts.
    depth->setText("99999");
    auto* spin = s.find<KVSpinCtrl>(s.control, MaxDepthSpin);
    // The first click goes from 99999 to 100000 and the second has no effect, because the spin
    // stops at the limit the edit accepts.
    spin->ClickUp();
    spin->ClickUp();
    EXPECT_EQ(depth->text(), "100000");
    // The check starts on, so this click clears it and disables both the edit and its spin.
    check->click();
    EXPECT_FALSE(depth->isEnabled());
    EXPECT_FALSE(spin->isEnabled());
    s.grab("control");
    // This time the depth is valid and the page can be left; its values wait in the shared edit.
    ASSERT_TRUE(s.sheet.SetActivePage(1));
    EXPECT_EQ(s.key(KVIndPreferences::kMaxDepth), 4) << "a page left is not yet applied";
    s.sheet.PressButton(CPropertySheet::ButtonCancel);
    EXPECT_EQ(s.key(KVIndPreferences::kMaxDepth), 4);
    EXPECT_EQ(s.key(KVIndPreferences::kDepthLimit), 1);
}

// A limit that is switched off must not lose its number: 100000 is stored together with flag 0.
// The records limit starts off, so one click turns it on, and 7 is stored with flag 1.
TEST(BuildingPages, ControlOKStoresTheTypedDepth) {
    BuildingSheet s;
    ASSERT_TRUE(s.project);
    s.find<QLineEdit>(s.control, MaxDepthEdit)->setText("100000");
    s.find<QCheckBox>(s.control, DepthLimitCheck)->click();
    s.find<QCheckBox>(s.control, RecordsLimitCheck)->click();
    s.find<QLineEdit>(s.control, MinRecordsEdit)->setText("7");
    ASSERT_TRUE(s.sheet.PressButton(CPropertySheet::ButtonOK));
    EXPECT_EQ(s.key(KVIndPreferences::kMaxDepth), 100000);
    EXPECT_EQ(s.key(KVIndPreferences::kDepthLimit), 0);
    EXPECT_EQ(s.key(KVIndPreferences::kExampleNumberLimit), 1);
    EXPECT_EQ(s.key(KVIndPreferences::kMinExampleNumber), 7);
}

TEST(BuildingPages, ObjectsRowsKeepTheirObjectAfterSorting) {
    BuildingSheet s;
    ASSERT_TRUE(s.project);
    ASSERT_TRUE(s.sheet.SetActivePage(1));
    CReportListCtrl* list = s.objects->List();
    ASSERT_EQ(list->GetItemCount(), 3);
    // The columns are name, mine, reassign and weight. Reassign is empty because size is a real
    // object.
    EXPECT_EQ(*list->GetRowData(1), QStringList({"size", "Yes", "", "1"}));
    auto* output = s.find<QComboBox>(s.objects, OutputCombo);
    EXPECT_EQ(output->currentText(), "class");
    // Sorting changes only the view. From here on view row 1 is colour, which is object 0, so a
    // page that took the view row for the object would change size instead.
    list->OnColumnClick(0); // class, colour, size
    ASSERT_EQ(list->GetRowData(0)->first(), "class");
    list->selectionModel()->select(list->model()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    auto* mine = s.find<QComboBox>(s.objects, MineCombo);
    auto* reassign = s.find<QComboBox>(s.objects, ReassignCombo);
    EXPECT_EQ(s.find<QLineEdit>(s.objects, ObjectField)->text(), "colour");
    EXPECT_TRUE(reassign->isEnabled());
    // Index 1 is No in both combos. The weight becomes 0, and the reassign choice ends up as flag
    // 1 in the record.
    s.objects->OnMineChosen(1);
    s.objects->OnReassignChosen(1);
    EXPECT_EQ(*list->GetRowData(1), QStringList({"colour", "No", "No", "0"}));
    // A real object: no reassign choice.
    list->clearSelection();
    list->selectionModel()->select(list->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_FALSE(reassign->isEnabled());
    EXPECT_EQ(reassign->currentIndex(), -1);
    EXPECT_EQ(mine->currentText(), "Yes");
    s.grab("objects");
    // A divider dragged with the mouse: the list records the widths left.
    const int before = list->header()->sectionSize(0);
    DragColumnDivider(list->header(), 0, 20);
    // Lets pending events run so that the new width has settled before it is compared.
    QApplication::processEvents();
    EXPECT_EQ(list->header()->sectionSize(0), before + 20);
    EXPECT_EQ(list->ColumnWidths()[0], before + 20);
    ASSERT_TRUE(s.sheet.PressButton(CPropertySheet::ButtonOK));
    T_KVList<double> weights(16, 16);
    T_KVList<int32_t> flags(16, 16);
    s.record()->get(KVIndPreferences::kAttributesWeight, &weights);
    s.record()->get(KVIndPreferences::kAttrUnknownIsValue, &flags);
    // The record is in dictionary order, not in view order: index 0 is colour, changed through
    // view row 1, and index 1 is size.
    EXPECT_EQ(weights[0], 0.0);
    EXPECT_EQ(weights[1], 1.0);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 1) << "a real object keeps its unknowns as a value";
    EXPECT_EQ(s.key(KVIndPreferences::kConcept), 2);
}

TEST(BuildingPages, PriorityFollowsTheObjectToAnalyzeAndCancelUndoes) {
    BuildingSheet s;
    ASSERT_TRUE(s.project);
    ASSERT_TRUE(s.sheet.SetActivePage(2));
    QListWidget* available = s.priority->AvailableList();
    QListWidget* priority = s.priority->PriorityList();
    ASSERT_EQ(available->count(), 2) << "the object to analyze is never offered";
    available->item(0)->setSelected(true);
    available->item(1)->setSelected(true);
    s.priority->OnAdd();
    EXPECT_EQ(priority->count(), 2);
    EXPECT_TRUE(s.find<QWidget>(s.priority, UpButton)->isEnabled());
    // Both added rows are selected and already reach the end of the list, so moving down leaves
    // colour first.
    s.priority->OnDown();
    EXPECT_EQ(priority->item(0)->text(), "colour");
    s.grab("priority");

    // Choosing "colour" to analyze on the Objects page takes it out of the priority list.
    ASSERT_TRUE(s.sheet.SetActivePage(1));
    auto* output = s.find<QComboBox>(s.objects, OutputCombo);
    // The handler takes a combo index, so the row is looked up by its text.
    s.objects->OnOutputChosen(output->findText("colour"));
    // Going back to the priority page brings it in line with the new choice: colour leaves the
    // priority, size stays, and class, no longer analyzed, becomes available.
    ASSERT_TRUE(s.sheet.SetActivePage(2));
    ASSERT_EQ(priority->count(), 1);
    EXPECT_EQ(priority->item(0)->text(), "size");
    EXPECT_EQ(available->item(0)->text(), "class");

    T_KVList<int32_t> sorted(16, 16);
    // Cancel undoes the work of every page at once, both the priority list and the new object to
    // analyze.
    s.sheet.PressButton(CPropertySheet::ButtonCancel);
    s.record()->get(KVIndPreferences::kSortedAttributes, &sorted);
    EXPECT_EQ(sorted.getCount(), 0);
    EXPECT_EQ(s.key(KVIndPreferences::kConcept), 2);
}

// The order of adding counts, not the dictionary order. Size, object 1, goes first and colour,
// object 0, second, so 1, 0 is stored.
TEST(BuildingPages, PriorityOKStoresIdsInOrder) {
    BuildingSheet s;
    ASSERT_TRUE(s.project);
    ASSERT_TRUE(s.sheet.SetActivePage(2));
    s.priority->AvailableList()->item(1)->setSelected(true);
    s.priority->OnAdd();
    // Size has left the available list, so row 0 is colour, the only object still there.
    s.priority->AvailableList()->item(0)->setSelected(true);
    s.priority->OnAdd();
    ASSERT_TRUE(s.sheet.PressButton(CPropertySheet::ButtonApply));
    T_KVList<int32_t> sorted(16, 16);
    s.record()->get(KVIndPreferences::kSortedAttributes, &sorted);
    ASSERT_EQ(sorted.getCount(), 2);
    EXPECT_EQ(sorted[0], 1);
    EXPECT_EQ(sorted[1], 0);
}
