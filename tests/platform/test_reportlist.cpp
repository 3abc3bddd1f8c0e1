/*
 * Drives a CReportListCtrl through its public calls and through simulated mouse input, and checks
 * rows, sorting, selection, column widths and drawing. Columns are set first, then heap-made rows
 * are handed over, and row numbers afterwards mean the order shown, which sorting changes. Live
 * widths sit in the header while ColumnWidths holds the stored ones, and the drag test depends on
 * that difference. The drawing test compares a grab of the list with the same text painted on a
 * blank image.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QTest>

#include "platform/CReportListCtrl.h"
#include "tests/support/HeaderDrag.h"
#include "tests/support/TestPrompt.h"
#include "util/KVStrList.h"

namespace {
// The row is made with new and passes to the list through AddRow. The tests never delete one
// themselves.
QStringList* row(std::initializer_list<const char*> cells) {
    auto* r = new QStringList;
    for (const char* c : cells)
        r->append(QString::fromLatin1(c));
    return r;
}
// Reads the rows in the order shown, so it tells a sort or a deletion at once. Each row needs at
// least one cell, since first() is not allowed on an empty list.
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
    // The nullptr marks the end of the variable arguments and must stay last.
    titles.addva("Object", "Value", nullptr);
    EXPECT_EQ(list.SetColumns(&titles), 0);
    EXPECT_EQ(list.GetColumnCount(), 2);
    // Without a width array each column starts at 130, in the header and in the stored widths
    // alike.
    EXPECT_EQ(list.header()->sectionSize(0), 130);
    EXPECT_EQ(list.ColumnWidths()[1], 130);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.AddRow(row({"b", "2"})), 0);
    // AddRow returns the index the row got. Given position 0, "a" goes in before "b", which moves
    // to index 1.
    EXPECT_EQ(list.AddRow(row({"a", "1"}), 0), 0);
    // A null row is refused with -1 and adds no line, as the next check shows.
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
    // One width for each title of the new column set, in the same order.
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
    // Without case the kinds are x, x, y, x, so alpha with y goes last and the three others are
    // ordered by name: bravo, charlie, delta.
    list.OnColumnClick(1);
    EXPECT_EQ(firstColumn(list), QStringList({"bravo", "charlie", "delta", "alpha"}));
    list.OnColumnClick(1); // a second click sorts the same way
    EXPECT_EQ(firstColumn(list), QStringList({"bravo", "charlie", "delta", "alpha"}));
    // The selection follows its rows.
    list.selectionModel()->select(list.model()->index(3, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // alpha is selected at index 3, and sorting by name brings it to index 0. The selection must
    // then report 0, the new index, and not the old one.
    list.OnColumnClick(0);
    T_KVList<int32_t> selected;
    EXPECT_EQ(list.GetSelectedRows(&selected), 1);
    EXPECT_EQ(list.GetRowData(selected[0])->first(), "alpha");
    EXPECT_EQ(list.GetSingleSelection(selected), 0);
    // Deleting the line shown first frees that row; the others keep their own strings.
    list.DeleteRow(0);
    EXPECT_EQ(firstColumn(list), QStringList({"bravo", "charlie", "delta"}));
    // Index 2 is delta after the deletion, and its second cell must still be its own.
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
    // An empty list of rows makes the call look at the control's own selection, which is empty too
    // at this point.
    EXPECT_EQ(list.GetSingleSelection(none), -1);
    list.selectionModel()->select(list.model()->index(2, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(list.GetSingleSelection(none), 2);
    // Rows that are passed in win over the control's selection: row 2 alone is selected, yet two
    // given rows still mean no single one.
    EXPECT_EQ(list.GetSingleSelection(two), -1);
}

TEST(ReportList, TextShortening) {
    const QFont font;
    const QFontMetrics fm(font);
    const QString text = "Probability of the class";
    // The text may use the width less 4 pixels. If it measures 150, then 154 is the smallest width
    // that shows it whole.
    const int fits = fm.horizontalAdvance(text) + 4;
    EXPECT_EQ(CReportListCtrl::ShortenText(fm, text, fits), text); // exactly W - 4
    const QString cut = CReportListCtrl::ShortenText(fm, text, fits - 1);
    EXPECT_TRUE(cut.endsWith("..."));
    // At a width of fits - 1 the room is fits - 1 - 4, hence fits - 5 for the cut text with its
    // dots.
    EXPECT_LE(fm.horizontalAdvance(cut), fits - 5);
    // Taking off the three dots must leave an unchanged beginning of the text.
    EXPECT_TRUE(text.startsWith(cut.left(cut.size() - 3)));
    EXPECT_EQ(CReportListCtrl::ShortenText(fm, text, 3), text); // narrower than 4: never shortened
    EXPECT_EQ(CReportListCtrl::ShortenText(fm, text, 5), text); // "..." does not fit either
    // Just enough room for the dots and no letter, the narrowest width that still shortens.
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
    // The header must be laid out on screen before mouse events can hit a divider.
    list.show();
    int ended = 0;
    // The handler stores the widths as a user of the signal would, so the stored values show
    // whether and when it ran.
    QObject::connect(&list, &CReportListCtrl::ColumnDragEnded, [&] {
        ++ended;
        list.StoreColumnWidths(true);
    });
    list.header()->resizeSection(1, 90); // the program's own sizing tells nothing
    QApplication::processEvents();
    EXPECT_EQ(ended, 0);
    // The header already shows 90 here, but the stored width stays 130 until the handler runs.
    EXPECT_EQ(list.ColumnWidths()[1], 130);

    DragColumnDivider(list.header(), 0, 30);
    EXPECT_EQ(list.header()->sectionSize(0), 160);
    EXPECT_EQ(ended, 0); // posted: it comes once the release has been handled
    QApplication::processEvents();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(list.ColumnWidths()[0], 160);
    // The drag moved only the first divider, yet storing takes the live width of each column, so
    // the earlier 90 is stored now as well.
    EXPECT_EQ(list.ColumnWidths()[1], 90);

    // A click on a title without a drag is no divider drag.
    const QPoint middle(list.header()->sectionViewportPosition(1) + 20,
                        list.header()->height() / 2);
    // The point lies 20 pixels inside the second title, clear of the dividers at both its ends.
    QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {}, middle);
    QApplication::processEvents();
    EXPECT_EQ(ended, 1);
}

namespace {
// The lowest line of dark pixels of a text drawn as a list line draws it: 2 pixels right and
// 1 below the top of a white box that is surely tall enough.
int lowestInkLine(const QFont& font, const QString& text) {
    const QFontMetrics fm(font);
    // Three line spacings of height and 8 spare pixels of width keep the image from cutting the
    // text, so the measured line is the font's own.
    QImage image(fm.horizontalAdvance(text) + 8, fm.lineSpacing() * 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(image.rect().adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    // Painting has to end before the pixels are read.
    p.end();
    // Searching from the bottom up makes the first dark pixel the lowest one. Below 128 counts as
    // dark, which skips the faint edges of smoothed letters.
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) return y;
    // No dark pixel at all, as for an empty text. The caller must rule this out before using the
    // result as a line.
    return -1;
}
bool inkOnLine(const QImage& image, const QRect& cell, int y) {
    // QRect::right() is the last column inside the cell, hence the <=. Cell coordinates serve
    // directly as pixel coordinates, which needs a grab at one pixel per unit.
    for (int x = cell.left(); x <= cell.right(); ++x)
        if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
}
} // namespace

// Descenders and underscores are part of a line: "Integer" must not read "Inteqer", nor
// "checking_status" "checking status".
TEST(ReportList, LinesHoldTheirTextsDescendersAndUnderscores) {
    for (int points : {8, 10, 14}) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(points);
        CReportListCtrl list;
        list.setFont(font);
        KVStrList titles;
        titles.addva("Objects", "Type", nullptr);
        list.SetColumns(&titles);
        list.AddRow(row({"checking_status", "Integer"}));
        list.AddRow(row({"purpose_j", "Symbolic"}));
        list.resize(300, 200);
        list.show();
        QApplication::processEvents();
        // The viewport is grabbed, not the whole list, because visualRect counts from the
        // viewport's corner and the header would shift the lines.
        const QImage shot = list.viewport()->grab().toImage();
        const QFontMetrics fm(font);
        for (int r = 0; r < list.GetItemCount(); ++r) {
            for (int c = 0; c < 2; ++c) {
                const QModelIndex index = list.model()->index(r, c);
                const QRect cell = list.visualRect(index);
                EXPECT_GE(cell.height(), fm.lineSpacing()) << points;
                const QString text = list.GetRowData(r)->at(c);
                const int lowest = lowestInkLine(font, text);
                ASSERT_GT(lowest, 0);
                EXPECT_LT(lowest, cell.height()) << text.toStdString() << " at " << points;
                // Both tops match, so the lowest line of the reference is an offset into the cell.
                // The min keeps the search inside the cell when the check above has failed, so ink
                // of the next row is not taken for this one's.
                EXPECT_TRUE(inkOnLine(shot, cell, cell.top() + std::min(lowest, cell.height() - 1)))
                    << text.toStdString() << " at " << points;
            }
        }
        // One size is kept as a picture to look at. No check depends on it.
        if (points == 10)
            shot.save(QStringLiteral(KV_TEST_BINARY_DIR "/reportlist-descenders.png"));
    }
}
