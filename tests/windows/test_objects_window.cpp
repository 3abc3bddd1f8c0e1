/*
 * Checks how a project's objects are turned into rows of code, label, type and range, and how the
 * window listing them edits, sorts and prints them. The row texts are tested on dictionaries built
 * by hand, the window on a document from the shared fixture. The object dialog is replaced by a
 * static hook that changes a dictionary and answers OK or Cancel, and tests that set it clear it
 * again at their end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>

#include <QLocale>
#include <QMdiSubWindow>
#include <sstream>

#include "app/RegisterProjectWindows.h"
#include "data/KVAttributeArray.h"
#include "platform/CPrintJob.h"
#include "platform/CReportListCtrl.h"
#include "tests/app/DocumentFixture.h"
#include "tests/support/HeaderDrag.h"
#include "tests/support/PdfText.h"
#include "util/KVDate.h"
#include "windows/objects/CAttributesView.h"
#include "windows/project/CAttributeRows.h"

namespace {

// Expected dates go through the project's own formatter, so the tests fix which values appear and
// how they are joined, whatever form that formatter gives a date.
std::string date(double value) {
    std::ostringstream out;
    KVFormatOLEDate(out, value);
    return out.str();
}

TEST(AttributeRows, TypesRangesAndTheCutOfLongValueLists) {
    KVAttributeArray dict;
    const int32_t many = dict.addObject("many", "Many", 0);
    // Value names of six characters up to value9, then of seven. Joined with ", " they come to 249
    // characters after value28 and 258 after value29, so the list is cut behind value29.
    for (int v = 0; v < 100; ++v)
        dict.valueNames[many]->add(("value" + std::to_string(v)).c_str());
    const int32_t none = dict.addObject("none", "", 1);
    const int32_t real = dict.addObject("amount", "Amount", 3);
    dict.ranges[real]->push(-1.5);
    dict.ranges[real]->push(1e6);
    const int32_t when = dict.addObject("when", "When", 4);
    dict.ranges[when]->push(0);
    dict.ranges[when]->push(1);
    // A type code without a name of its own: its range is still shown as plain numbers, and
    // TypeName gives "Date" for such codes, as the calls with 7 and -1 show.
    const int32_t odd = dict.addObject("odd", "Odd", 9);
    dict.ranges[odd]->push(2);
    dict.ranges[odd]->push(3);

    const QString cut = CAttributeRows::RangeText(dict, many);
    ASSERT_TRUE(cut.endsWith(QStringLiteral("...")));
    const QString kept = cut.chopped(3);
    EXPECT_GT(kept.size(), CAttributeRows::kRangeCut);
    // The text stops at the first value after which it passed 250 characters.
    EXPECT_LE(kept.size() - kept.lastIndexOf(QStringLiteral(", ")) - 2, 7);
    EXPECT_FALSE(kept.endsWith(QStringLiteral(", ")));
    EXPECT_EQ(CAttributeRows::RangeText(dict, none), QString());
    EXPECT_EQ(CAttributeRows::RangeText(dict, real), QStringLiteral("[-1.5, 1000000.00]"));
    EXPECT_EQ(CAttributeRows::RangeText(dict, when),
              QString::fromStdString("[" + date(0) + " ; " + date(1) + "]"));
    EXPECT_EQ(CAttributeRows::RangeText(dict, odd), QStringLiteral("[2, 3]"));
    EXPECT_EQ(CAttributeRows::RowTexts(dict, when),
              (QStringList{"when", "When", "Date",
                           QString::fromStdString("[" + date(0) + " ; " + date(1) + "]")}));
    EXPECT_EQ(CAttributeRows::TypeName(1), QStringLiteral("Ordered Symbolic"));
    EXPECT_EQ(CAttributeRows::TypeName(6), QStringLiteral("Date and Time"));
    EXPECT_EQ(CAttributeRows::TypeName(7), QStringLiteral("Date"));
    EXPECT_EQ(CAttributeRows::TypeName(-1), QStringLiteral("Date"));
}

TEST(AttributeRows, AListJustAtTheCutIsNotShortened) {
    KVAttributeArray dict;
    const int32_t a = dict.addObject("a", "a", 0);
    dict.valueNames[a]->add(std::string(250, 'x').c_str());
    dict.valueNames[a]->add("y");
    // The length is tested before a further value is added, and 250 is not yet past the cut, so
    // "y" still goes in. The text is then 253 long but gets no dots, since no value is left out.
    EXPECT_EQ(CAttributeRows::RangeText(dict, a),
              QString::fromStdString(std::string(250, 'x') + ", y"));
    dict.valueNames[a]->add("z"); // now past 250 before "z"
    EXPECT_EQ(CAttributeRows::RangeText(dict, a),
              QString::fromStdString(std::string(250, 'x') + ", y..."));
}

void relabel(KVAttributeArray* dict, int object, const char* label) {
    // Builds the whole list anew in the same order, as labels are matched to objects by position.
    // Only the entry at the given index differs.
    KVStrList labels;
    for (int32_t i = 0; i < dict->labels.getCount(); ++i)
        labels.add(i == object ? label : dict->labels[i]);
    dict->labels = labels;
}

struct ObjectsWindowTest : doctest::DocumentTest {
    void SetUp() override {
        doctest::DocumentTest::SetUp();
        RegisterProjectWindows();
    }
};

TEST_F(ObjectsWindowTest, ListsEveryObjectAndEditsOneThroughItsDialog) {
    CVorelDoc* doc = newProject();
    ASSERT_TRUE(doc);
    doc->OnViewObjects();
    auto* view =
        qobject_cast<CAttributesView*>(doc->Windows().SingleWindow(WindowKind::Objects)->View());
    ASSERT_TRUE(view);
    CReportListCtrl* list = view->List();
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(*list->GetRowData(0),
              (QStringList{"colour", "colour", "Symbolic", "red, blue, green"}));
    EXPECT_EQ(*list->GetRowData(1), (QStringList{"size", "size", "Real", "[1, 12]"}));
    EXPECT_EQ(list->ColumnWidths().getCount(), 4);
    EXPECT_EQ(list->ColumnWidths()[3], 400);
    view->Frame()->resize(700, 200);
    view->Frame()->grab().save(QString::fromStdString(path("objects.png")));

    int asked = 0;
    // The hook is static and this one refers to the local counter, so it must be replaced or
    // cleared before the test returns.
    CAttributesView::ObjectDialogHook() = [&asked](KVAttributeArray* dict, int object) {
        ++asked;
        relabel(dict, object, "Size in cm");
        return asked == 1; // OK the first time, Cancel the second
    };
    list->setCurrentIndex(list->model()->index(1, 0));
    view->EditSelectedObject();
    EXPECT_EQ(list->GetRowData(1)->value(1), QStringLiteral("Size in cm"));
    EXPECT_TRUE(doc->NamesChanged());
    // This hook changes the label too but answers Cancel. The row must keep "Size in cm", so what
    // a cancelled dialog did to the dictionary may not reach the project.
    CAttributesView::ObjectDialogHook() = [](KVAttributeArray* dict, int object) {
        relabel(dict, object, "lost");
        return false;
    };
    view->EditSelectedObject();
    EXPECT_EQ(list->GetRowData(1)->value(1), QStringLiteral("Size in cm"));
    EXPECT_EQ(list->currentIndex().row(), 1);
    CAttributesView::ObjectDialogHook() = {};
}

} // namespace

namespace {

TEST_F(ObjectsWindowTest, KeepsDraggedColumnWidthsAndSortsByAReportedColumnClick) {
    CVorelDoc* doc = newProject();
    ASSERT_TRUE(doc);
    doc->OnViewObjects();
    auto* view =
        qobject_cast<CAttributesView*>(doc->Windows().SingleWindow(WindowKind::Objects)->View());
    ASSERT_TRUE(view);
    CReportListCtrl* list = view->List();
    view->Frame()->resize(700, 200);
    view->Frame()->show();
    // The header needs its final layout before the simulated drag, or the mouse events would miss
    // the divider.
    QApplication::processEvents();
    DragColumnDivider(list->header(), 1, 40);
    QApplication::processEvents();
    // The drag adds 40 to a width of 125, giving 165, and leaves the neighbouring column at 125.
    EXPECT_EQ(list->ColumnWidths()[1], 165);
    EXPECT_EQ(list->ColumnWidths()[0], 125);

    // The titles are no buttons; a click reported on "Type" sorts by type, then by code.
    EXPECT_FALSE(list->header()->sectionsClickable());
    const auto codes = [list] {
        QStringList out;
        for (int r = 0; r < list->GetItemCount(); ++r)
            out << list->GetRowData(r)->value(0);
        return out;
    };
    EXPECT_EQ(codes(), (QStringList{"colour", "size", "class"}));
    // Emitted directly, because the header does not react to clicks. "Real" sorts before
    // "Symbolic", and the two symbolic objects follow by code, "class" before "colour".
    emit list->header()->sectionClicked(2);
    EXPECT_EQ(codes(), (QStringList{"size", "class", "colour"})) << codes().join(",").toStdString();
    // The object dialog still edits the object of the selected row.
    int asked = -1;
    CAttributesView::ObjectDialogHook() = [&asked](KVAttributeArray*, int object) {
        asked = object;
        return false;
    };
    // After sorting, row 0 shows "size", whose index in the dictionary is still 1. The hook must
    // receive that index and not the row number.
    list->setCurrentIndex(list->model()->index(0, 0));
    view->EditSelectedObject();
    EXPECT_EQ(asked, 1); // "size"
    CAttributesView::ObjectDialogHook() = {};
}

TEST_F(ObjectsWindowTest, PrintsTheObjectsDefinitionsUnderTheirHeading) {
    CVorelDoc* doc = newProject();
    ASSERT_TRUE(doc);
    doc->OnViewObjects();
    auto* view =
        qobject_cast<CAttributesView*>(doc->Windows().SingleWindow(WindowKind::Objects)->View());
    ASSERT_TRUE(view);
    const std::string pdf = path("objects.pdf");
    PrintJob::SetOutputFile(QString::fromStdString(pdf));
    view->Print(false);
    // The output file is a setting shared by all print jobs, so it is put back as soon as the
    // print is done.
    PrintJob::SetOutputFile(QString());
    const std::string text = pdfText(pdf, "");
    // Each object prints as its code with the label in brackets, then type and range, in
    // dictionary order below the heading.
    EXPECT_NE(text.find("Objects Definition:\ncolour(colour) Symbolic red, blue, green\nsize(size) "
                        "Real [1, 12]\nclass(class) Symbolic yes, no"),
              std::string::npos)
        << text;
}

} // namespace
