#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTest>

#include "platform/CReportListCtrl.h"
#include "tests/support/HeaderDrag.h"
#include "tests/support/TestPrompt.h"
#include "util/KVStrList.h"

namespace {
QStringList* row(std::initializer_list<const char*> cells) {
    auto* r = new QStringList;
    for (const char* c : cells)
        r->append(QString::fromLatin1(c));
    return r;
}
QStringList firstColumn(const CReportListCtrl& list) {
    QStringList out;
    for (int i = 0; i < list.GetItemCount(); ++i)
        out << list.GetRowData(i)->first();
    return out;
}
} // namespace

TEST(ReportList, ColumnsRowsAndLookup) {
    CReportListCtrl list;
    KVStrList titles;
    titles.addva("Object", "Value", nullptr);
    EXPECT_EQ(list.SetColumns(&titles), 0);
    EXPECT_EQ(list.GetColumnCount(), 2);
    EXPECT_EQ(list.header()->sectionSize(0), 130);
    EXPECT_EQ(list.ColumnWidths()[1], 130);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.AddRow(row({"b", "2"})), 0);
    EXPECT_EQ(list.AddRow(row({"a", "1"}), 0), 0);
    EXPECT_EQ(list.AddRow(nullptr), -1);
    EXPECT_EQ(firstColumn(list), QStringList({"a", "b"}));
    EXPECT_EQ(list.FindRow("b"), 1);
    EXPECT_EQ(list.FindRow("B"), -1); // exact
    list.SetCellText(1, 1, "22");
    EXPECT_EQ(list.GetRowData(1)->at(1), "22");
    KVStrList texts;
    texts.addva("c", "3", nullptr);
    list.SetRowTexts(0, &texts);
    EXPECT_EQ(*list.GetRowData(0), QStringList({"c", "3"}));
    const int widths[] = {40, 60, 80};
    KVStrList three;
    three.addva("x", "y", "z", nullptr);
    list.SetColumns(&three, widths); // removes every row
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.header()->sectionSize(2), 80);
}

TEST(ReportList, SortByColumnIgnoresCaseAndBreaksTiesByFirstColumn) {
    CReportListCtrl list;
    KVStrList titles;
    titles.addva("Name", "Kind", nullptr);
    list.SetColumns(&titles);
    list.AddRow(row({"delta", "x"}));
    list.AddRow(row({"bravo", "X"}));
    list.AddRow(row({"alpha", "y"}));
    list.AddRow(row({"charlie", "x"}));
    list.OnColumnClick(1);
    EXPECT_EQ(firstColumn(list), QStringList({"bravo", "charlie", "delta", "alpha"}));
    list.OnColumnClick(1); // a second click sorts the same way
    EXPECT_EQ(firstColumn(list), QStringList({"bravo", "charlie", "delta", "alpha"}));
    // The selection follows its rows.
    list.selectionModel()->select(list.model()->index(3, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.OnColumnClick(0);
    T_KVList<int32_t> selected;
    EXPECT_EQ(list.GetSelectedRows(&selected), 1);
    EXPECT_EQ(list.GetRowData(selected[0])->first(), "alpha");
    EXPECT_EQ(list.GetSingleSelection(selected), 0);
    // Deleting the line shown first frees that row; the others keep their own strings.
    list.DeleteRow(0);
    EXPECT_EQ(firstColumn(list), QStringList({"bravo", "charlie", "delta"}));
    EXPECT_EQ(list.GetRowData(2)->at(1), "x");
}

TEST(ReportList, SingleSelection) {
    CReportListCtrl list;
    KVStrList titles;
    titles.addva("A", nullptr);
    list.SetColumns(&titles);
    for (const char* t : {"a", "b", "c"})
        list.AddRow(row({t}));
    T_KVList<int32_t> none, two;
    two.push(0);
    two.push(2);
    EXPECT_EQ(list.GetSingleSelection(none), -1);
    list.selectionModel()->select(list.model()->index(2, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(list.GetSingleSelection(none), 2);
    EXPECT_EQ(list.GetSingleSelection(two), -1);
}

TEST(ReportList, TextShortening) {
    const QFont font;
    const QFontMetrics fm(font);
    const QString text = "Probability of the class";
    const int fits = fm.horizontalAdvance(text) + 4;
    EXPECT_EQ(CReportListCtrl::ShortenText(fm, text, fits), text); // exactly W - 4
    const QString cut = CReportListCtrl::ShortenText(fm, text, fits - 1);
    EXPECT_TRUE(cut.endsWith("..."));
    EXPECT_LE(fm.horizontalAdvance(cut), fits - 5);
    EXPECT_TRUE(text.startsWith(cut.left(cut.size() - 3)));
    EXPECT_EQ(CReportListCtrl::ShortenText(fm, text, 3), text); // narrower than 4: never shortened
    EXPECT_EQ(CReportListCtrl::ShortenText(fm, text, 5), text); // "..." does not fit either
    const int dots = fm.horizontalAdvance("...") + 4;
    EXPECT_EQ(CReportListCtrl::ShortenText(fm, text, dots), "...");
    EXPECT_EQ(CReportListCtrl::ShortenText(fm, "", 0), "");
}

TEST(ReportList, TellsOnceTheUserHasLetGoOfADraggedDivider) {
    CReportListCtrl list;
    KVStrList titles;
    titles.addva("Object", "Value", nullptr);
    list.SetColumns(&titles);
    list.resize(400, 200);
    list.show();
    int ended = 0;
    QObject::connect(&list, &CReportListCtrl::ColumnDragEnded, [&] {
        ++ended;
        list.StoreColumnWidths(true);
    });
    list.header()->resizeSection(1, 90); // the program's own sizing tells nothing
    QApplication::processEvents();
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(list.ColumnWidths()[1], 130);

    DragColumnDivider(list.header(), 0, 30);
    EXPECT_EQ(list.header()->sectionSize(0), 160);
    EXPECT_EQ(ended, 0); // posted: it comes once the release has been handled
    QApplication::processEvents();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(list.ColumnWidths()[0], 160);
    EXPECT_EQ(list.ColumnWidths()[1], 90);

    // A click on a title without a drag is no divider drag.
    const QPoint middle(list.header()->sectionViewportPosition(1) + 20,
                        list.header()->height() / 2);
    QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {}, middle);
    QApplication::processEvents();
    EXPECT_EQ(ended, 1);
}
