#pragma once
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "util/T_KVList.h"

class KVStrList;
class QFontMetrics;
class CReportListModel;

// A multi-column list whose rows are arrays of strings owned by the control; every cell is
// drawn from its row, shortened with "..." to fit its column. Rows are numbered as displayed.
class CReportListCtrl : public QTreeView {
    Q_OBJECT
public:
    explicit CReportListCtrl(QWidget* parent = nullptr);
    ~CReportListCtrl() override;

    int SetColumns(const KVStrList* titles, const int* widths = nullptr);
    // Takes the row over (one string per column); -1 when refused, the caller then keeps it.
    int AddRow(QStringList* row, int position = -1);
    void SetCellText(int row, int column, const QString& text);
    void SetRowTexts(int row, const KVStrList* texts);
    QStringList* GetRowData(int row) const;
    void DeleteRow(int row);
    void DeleteAllRows();
    int FindRow(const QString& text) const;
    int GetSelectedRows(T_KVList<int32_t>* rows) const;
    int GetSingleSelection(const T_KVList<int32_t>& selection) const;
    int GetItemCount() const;
    int GetColumnCount() const { return m_columns; }
    const T_KVList<int>& ColumnWidths() const { return m_widths; }
    int StoreColumnWidths(bool redraw);
    // Sorts the lines by the column, ascending; rows keep their contents.
    void OnColumnClick(int column);
    // Derived lists that allow sorting route the header's clicks to OnColumnClick.
    void SetHeaderSorting(bool on);

    // The text drawn in a cell of the given width.
    static QString ShortenText(const QFontMetrics& metrics, const QString& text, int width);

signals:
    // The user let go of a column divider he dragged or double-clicked. Posted, so the header
    // has its final widths when it arrives.
    void ColumnDragEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_columns = 0;
    T_KVList<int> m_widths;
    CReportListModel* m_model;
    QMetaObject::Connection m_headerSort;
    bool m_headerPressed = false;
    bool m_columnResized = false;
};
