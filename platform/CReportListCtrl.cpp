/*
 * Shows rows of strings in a tree view used as a flat table. The control changes the model's
 * vector of row pointers between the model's begin and end calls, so the view follows, and the
 * delegate paints each cell from the model's display text. Row numbers are positions in that
 * vector: sorting, inserting and deleting shift them, while a row's pointer stays the same until
 * the row is deleted. Columns are set before rows are added, since AddRow pads to the column count
 * and SetColumns drops every row.
 */
#include "platform/CReportListCtrl.h"
#include "platform/DataText.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "util/KVStrList.h"

class CReportListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    ~CReportListModel() override { clearRows(); }

    int rowCount(const QModelIndex& parent = {}) const override {
        // Only the invisible root has children, which keeps the tree one level deep.
        return parent.isValid() ? 0 : int(rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(titles.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole) return {};
        const QStringList* row = rows[size_t(index.row())];
        // A row can be shorter than the titles, for instance after a change through GetRowData;
        // its missing cells read as empty.
        return index.column() < row->size() ? (*row)[index.column()] : QString();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < titles.size())
            return titles[section];
        return {};
    }
    // Sends no signals itself, so a caller with a view attached wraps it in a model reset.
    void clearRows() {
        for (QStringList* r : rows)
            delete r;
        rows.clear();
    }
    // The order must hold exactly the pointers in rows, each once. newPos maps an old row number
    // to its new one: rows A, B, C put in the order C, A, B give 1, 2, 0. Persistent indexes are
    // moved by it, so the selection stays with its rows and not with their old positions. The
    // lookup needs the old vector, so rows is replaced only afterwards.
    void reorder(const std::vector<QStringList*>& order) {
        emit layoutAboutToBeChanged();
        std::vector<int> newPos(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            newPos[size_t(std::find(rows.begin(), rows.end(), order[i]) - rows.begin())] = int(i);
        const QModelIndexList old = persistentIndexList();
        QModelIndexList moved;
        for (const QModelIndex& i : old)
            moved << index(newPos[size_t(i.row())], i.column());
        rows = order;
        changePersistentIndexList(old, moved);
        emit layoutChanged();
    }

    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::beginRemoveRows;
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::endRemoveRows;
    using QAbstractTableModel::endResetModel;

    QStringList titles;
    std::vector<QStringList*> rows; // owned, in display order
};

namespace {
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        p->save();
        // ShortenText returns the whole text for very narrow cells; the clip keeps it out of the
        // neighbouring column.
        p->setClipRect(option.rect);
        p->fillRect(option.rect, selected ? pal.highlight() : pal.base());
        p->setPen(selected ? pal.highlightedText().color() : pal.text().color());
        const QString text = CReportListCtrl::ShortenText(
            option.fontMetrics, index.data().toString(), option.rect.width());
        p->drawText(option.rect.adjusted(2, 1, 0, 0),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        p->restore();
    }
    // The text sits 1 pixel below the line's top: the line holds a whole line spacing under
    // it, so descenders and underscores are never cut off.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), option.fontMetrics.lineSpacing() + 2));
        return size;
    }
};
} // namespace

CReportListCtrl::CReportListCtrl(QWidget* parent)
    : QTreeView(parent), m_model(new CReportListModel(this)) {
    setModel(m_model);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The delegate shortens the text itself, so the view's own eliding is off.
    setTextElideMode(Qt::ElideNone);
    setItemDelegate(new CellDelegate(this));
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    // The header is a scroll area, so its mouse events arrive at its viewport and not at the
    // header.
    header()->viewport()->installEventFilter(this);
    // Widths set by code, as in SetColumns, raise this signal too; only a change while a mouse
    // button is down on the header counts as the user's.
    connect(header(), &QHeaderView::sectionResized, this, [this] {
        if (m_headerPressed) m_columnResized = true;
    });
}

bool CReportListCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_headerPressed = true;
            break;
        case QEvent::MouseButtonRelease:
            // The filter runs before the header handles the release, hence the queued call. A
            // plain click resizes nothing and so posts nothing.
            if (m_columnResized)
                QMetaObject::invokeMethod(this, &CReportListCtrl::ColumnDragEnded,
                                          Qt::QueuedConnection);
            m_headerPressed = m_columnResized = false;
            break;
        default:
            break;
        }
    }
    return QTreeView::eventFilter(watched, event);
}

CReportListCtrl::~CReportListCtrl() = default;

QString CReportListCtrl::ShortenText(const QFontMetrics& metrics, const QString& text, int width) {
    // Unsigned on purpose: a cell narrower than 4 pixels never shortens.
    const unsigned available = unsigned(width - 4);
    if (unsigned(metrics.horizontalAdvance(text)) <= available) return text;
    const QString dots = QStringLiteral("...");
    const unsigned dotsWidth = unsigned(metrics.horizontalAdvance(dots));
    // When not even the dots fit, the text is returned whole: at width 4 the available width is 0
    // and this line is reached by any text that has a width.
    if (dotsWidth > available) return text;
    // The longest prefix is tried first. With 50 pixels available and dots 9 wide, the first
    // prefix of at most 41 pixels is taken; at n = 0 only the dots remain.
    for (qsizetype n = text.size() - 1; n >= 0; --n)
        if (unsigned(metrics.horizontalAdvance(text.left(n))) + dotsWidth <= available)
            return text.left(n) + dots;
    return dots;
}

// The rows go first because they were padded for the old columns. When widths is given it must
// hold one entry for each title; without it each column gets 130 pixels.
int CReportListCtrl::SetColumns(const KVStrList* titles, const int* widths) {
    DeleteAllRows();
    m_model->beginResetModel();
    m_model->titles.clear();
    for (int32_t i = 0; i < titles->getCount(); ++i)
        m_model->titles << DataToQString((*titles)[i]);
    m_model->endResetModel();
    m_columns = int(m_model->titles.size());
    m_widths.clear();
    // The header creates its sections on the model reset, so they can be resized only after it.
    for (int i = 0; i < m_columns; ++i) {
        const int w = widths ? widths[i] : 130;
        header()->resizeSection(i, w);
        m_widths.push(w);
    }
    return 0;
}

// Only a null row is refused. A position out of range appends: with 3 rows, -1 and 9 both become
// 3. Strings beyond the column count stay in the row but are not shown.
int CReportListCtrl::AddRow(QStringList* row, int position) {
    if (!row) return -1;
    const int count = int(m_model->rows.size());
    if (position < 0 || position > count) position = count;
    while (row->size() < m_columns)
        row->append(QString());
    m_model->beginInsertRows({}, position, position);
    m_model->rows.insert(m_model->rows.begin() + position, row);
    m_model->endInsertRows();
    return 0;
}

// The control still owns the returned row, and the pointer dies with it. Changes made through it
// send no dataChanged, unlike those of SetCellText.
QStringList* CReportListCtrl::GetRowData(int row) const {
    return row >= 0 && row < int(m_model->rows.size()) ? m_model->rows[size_t(row)] : nullptr;
}

void CReportListCtrl::SetCellText(int row, int column, const QString& text) {
    QStringList* r = GetRowData(row);
    if (!r || column < 0 || column >= r->size()) return;
    (*r)[column] = text;
    emit m_model->dataChanged(m_model->index(row, 0), m_model->index(row, m_columns - 1));
}

// Texts beyond the last column are ignored, and columns without a text keep theirs: two texts for
// three columns change columns 0 and 1.
void CReportListCtrl::SetRowTexts(int row, const KVStrList* texts) {
    for (int c = 0; c < m_columns && c < texts->getCount(); ++c)
        SetCellText(row, c, DataToQString((*texts)[c]));
}

void CReportListCtrl::DeleteRow(int row) {
    if (!GetRowData(row)) return;
    m_model->beginRemoveRows({}, row, row);
    delete m_model->rows[size_t(row)];
    m_model->rows.erase(m_model->rows.begin() + row);
    m_model->endRemoveRows();
}

void CReportListCtrl::DeleteAllRows() {
    m_model->beginResetModel();
    m_model->clearRows();
    m_model->endResetModel();
}

// Compares the first column exactly, case included, and returns the first match in displayed
// order.
int CReportListCtrl::FindRow(const QString& text) const {
    for (size_t i = 0; i < m_model->rows.size(); ++i)
        if (!m_model->rows[i]->isEmpty() && m_model->rows[i]->first() == text) return int(i);
    return -1;
}

int CReportListCtrl::GetSelectedRows(T_KVList<int32_t>* rows) const {
    rows->clear();
    QModelIndexList selected = selectionModel()->selectedRows();
    // The selection model gives no row order, so rows picked as 5, then 2, are sorted to 2, 5.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : selected)
        rows->push(i.row());
    return rows->getCount();
}

// The argument only decides whether a single row may be meant: two or more entries give -1. The
// row itself comes from the present selection, as its lowest row, and not from the argument.
int CReportListCtrl::GetSingleSelection(const T_KVList<int32_t>& selection) const {
    if (selection.getCount() >= 2) return -1;
    T_KVList<int32_t> now;
    return GetSelectedRows(&now) > 0 ? now[0] : -1;
}

int CReportListCtrl::GetItemCount() const {
    return int(m_model->rows.size());
}

// m_widths is a snapshot taken here and in SetColumns; a column the user drags shows up in
// ColumnWidths only after this call.
int CReportListCtrl::StoreColumnWidths(bool redraw) {
    m_widths.clear();
    for (int i = 0; i < m_columns; ++i)
        m_widths.push(header()->sectionSize(i));
    if (redraw) viewport()->repaint();
    return 0;
}

// Equal cells are ordered by the first column, and rows equal there too keep their present order.
// The collator's numeric mode is off, so "10" comes before "2". A copy is sorted because reorder
// needs the old order to move the indexes.
void CReportListCtrl::OnColumnClick(int column) {
    if (column < 0 || column >= m_columns) return;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QStringList*> order = m_model->rows;
    std::stable_sort(order.begin(), order.end(), [&](const QStringList* a, const QStringList* b) {
        const int c = collator.compare(a->value(column), b->value(column));
        if (c != 0) return c < 0;
        return collator.compare(a->value(0), b->value(0)) < 0;
    });
    m_model->reorder(order);
}

void CReportListCtrl::SetHeaderSorting(bool on) {
    // Dropping the earlier connection keeps repeated calls from sorting several times for one
    // click.
    disconnect(m_headerSort);
    if (on)
        m_headerSort =
            connect(header(), &QHeaderView::sectionClicked, this, &CReportListCtrl::OnColumnClick);
}
