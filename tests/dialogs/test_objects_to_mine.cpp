// The objects-to-mine wizard over an opened project's building setup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QTest>

#include "data/KVIndPreferences.h"
#include "dialogs/import/CInitPrefAttributes.h"
#include "dialogs/import/ImportRunners.h"
#include "engine/KVIndMotor.h"
#include "platform/CReportListCtrl.h"
#include "platform/CWizard.h"
#include "tests/app/DocumentFixture.h"
#include "tests/support/HeaderDrag.h"

namespace {

// A test keeps the driver that SetMineDriver returned in old, and TearDown puts it back before the
// base class cleans up. Without that the test's own lambda would stay installed for later wizards,
// and the second test's lambda captures a fixture that is gone by then.
struct ObjectsToMineTest : doctest::DocumentTest {
    ImportRunners::MineDriver old;
    void TearDown() override {
        ImportRunners::SetMineDriver(old);
        doctest::DocumentTest::TearDown();
    }
    KVIndPreferences* setup(CVorelDoc* doc) {
        return doc->GetProject()->GetMotor()->getPreferences();
    }
    static CInitPrefAttributes* page(CWizard& s) {
        // Gives null when the active page is of another class, so a driver calls it while the
        // objects page is the one showing.
        return dynamic_cast<CInitPrefAttributes*>(s.GetActivePage());
    }
    // Clears first, so the given rows replace the earlier selection. Select then adds row by row,
    // and Rows widens the index in column 0 to the whole row.
    static void select(CInitPrefAttributes* p, std::initializer_list<int> rows) {
        p->List()->selectionModel()->clearSelection();
        for (int r : rows)
            p->List()->selectionModel()->select(p->List()->model()->index(r, 0),
                                                QItemSelectionModel::Select |
                                                    QItemSelectionModel::Rows);
    }
};

TEST_F(ObjectsToMineTest, LabelsBecomeWeightsAndFlagsOnFinish) {
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    KVIndPreferences* s = setup(doc);
    T_KVList<double> weights;
    ASSERT_EQ(s->get(KVIndPreferences::kAttributesWeight, &weights), 0);
    ASSERT_EQ(weights.getCount(), 3);
    // Both weights move away from 1.0 so that a kept weight can be told from a rewritten one:
    // object 0 is never selected and stays 2.5, object 1 goes to No and back and ends at 1.0.
    weights[0] = 2.5;
    weights[1] = 2.5;
    ASSERT_EQ(s->set(KVIndPreferences::kAttributesWeight, weights), 0);
    old = ImportRunners::SetMineDriver([](CWizard& sheet) {
        CInitPrefAttributes* p = page(sheet);
        EXPECT_EQ(sheet.WizardButtons(), CPropertySheet::Finish);
        EXPECT_EQ(p->List()->GetRowData(1)->value(2), ""); // size is numeric
        select(p, {1});
        p->SetMine("No");
        p->SetMine("Yes"); // back to Yes: weight 1.0
        // Entry 2 is "class", which the last check finds stored as the concept.
        p->Output()->setCurrentIndex(2);
        sheet.resize(520, 480);
        EXPECT_TRUE(sheet.grab().save(
            QString::fromStdString(std::string(KV_TEST_BINARY_DIR) + "/import-9-mine.png")));
        // The driver's result decides the runner's: 1 after an accepted Finish makes it return
        // true, and 2, as after Cancel below, makes it return false.
        return sheet.PressButton(CPropertySheet::ButtonFinish) ? 1 : 2;
    });
    // Starts at -1 so that the 0 expected below can have come from the runner alone.
    int build = -1;
    ASSERT_TRUE(ImportRunners::RunObjectsToMineWizard(*doc, &build));
    EXPECT_EQ(build, 0);
    ASSERT_EQ(s->get(KVIndPreferences::kAttributesWeight, &weights), 0);
    EXPECT_EQ(weights[0], 2.5);
    EXPECT_EQ(weights[1], 1.0);
    T_KVList<int32_t> flags;
    ASSERT_EQ(s->get(KVIndPreferences::kAttrUnknownIsValue, &flags), 0);
    EXPECT_EQ(flags[1], 1);
    int32_t target = -1;
    s->get(KVIndPreferences::kConcept, &target);
    EXPECT_EQ(target, doc->GetProject()->GetDataBase()->attributeIdent("class"));
}

TEST_F(ObjectsToMineTest, AnExcludedOutputIsRefusedAndCancelWritesNothing) {
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr);
    KVIndPreferences* s = setup(doc);
    T_KVList<double> before;
    s->get(KVIndPreferences::kAttributesWeight, &before);
    // The lambda captures this to reach prompts, which belongs to the fixture.
    old = ImportRunners::SetMineDriver([this](CWizard& sheet) {
        CInitPrefAttributes* p = page(sheet);
        // The click and the drag below work with pixel positions in the header, so the sheet is
        // shown and its pending events handled first.
        sheet.show();
        QApplication::processEvents();
        const int classRow = p->List()->FindRow("class");
        EXPECT_EQ(classRow, 2);
        select(p, {classRow});
        p->SetMine("No");
        // Sorted by "Mine" with a click on its title: the excluded object comes first.
        QHeaderView* header = p->List()->header();
        // Ten pixels in from the section's left edge hits the title and not the divider, where a
        // press would start a resize.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
        // FindRow answers in the sorted order: "class" was at row 2 before the click and is at row
        // 0 after it.
        EXPECT_EQ(p->List()->FindRow("class"), 0);
        EXPECT_EQ(p->List()->GetRowData(0)->value(1), "No");
        // A divider dragged: the widths are recorded once the button is let go.
        DragColumnDivider(header, 0, 30);
        QApplication::processEvents();
        EXPECT_EQ(p->List()->ColumnWidths()[0], 162);
        p->Output()->setCurrentIndex(p->Output()->findText("class"));
        // A refused Finish leaves the sheet open, which is why Cancel can still be pressed after
        // it.
        EXPECT_FALSE(sheet.PressButton(CPropertySheet::ButtonFinish));
        EXPECT_EQ(prompts->texts().last(), "Selected object for output is excluded.");
        sheet.PressButton(CPropertySheet::ButtonCancel);
        return 2;
    });
    int build = 0;
    // Although "class" was set to No in the page, the weights read afterwards must equal those
    // read before.
    EXPECT_FALSE(ImportRunners::RunObjectsToMineWizard(*doc, &build));
    T_KVList<double> after;
    s->get(KVIndPreferences::kAttributesWeight, &after);
    EXPECT_EQ(after.getCount(), before.getCount());
    for (int32_t i = 0; i < after.getCount(); ++i)
        EXPECT_EQ(after[i], before[i]);
}

} // namespace
