/*
 * Serves records to a table view from one cached block of up to kBlock records. data() asks Row(),
 * which calls ReadBlock() when the wanted record lies outside the cached block; the cursor then
 * moves to the block's start and steps through it. The cache and failure flags are mutable because
 * Qt's data() is const. A failed read is remembered, and its report is put off to the event loop.
 */
#include "windows/records/CRecordModel.h"

#include <QTimer>

#include "data/KVDBRecord.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "platform/DataText.h"
#include "platform/ErrorReport.h"
#include "util/KVStrList.h"

CRecordModel::CRecordModel(KVDataBase* base, KVError* errors, QObject* parent)
    : QAbstractTableModel(parent), m_base(base), m_errors(errors) {
    if (!m_base) return;
    auto cursor = std::make_unique<KVDBRecord>(m_base);
    T_KVList<int32_t> objects;
    m_base->getAttributes(objects);
    // The cursor stays local until it has opened, so after a failure m_cursor is null, IsOpen() is
    // false and the table has no rows or columns.
    if (cursor->open(0, objects, 0) != 0) return;
    m_cursor = std::move(cursor);
    m_records = std::max<int32_t>(0, m_base->getExamplesNumber(0));
    RenewCaptions();
}

CRecordModel::~CRecordModel() = default;

void CRecordModel::RenewCaptions() {
    if (!m_cursor) return;
    QStringList captions{QStringLiteral("ID")};
    const KVAttributeArray& dictionary = m_base->getAttributeArray();
    // Objects are shown by their labels while the data base says so.
    const bool labels = m_base->getLabelFlag() != 0;
    for (int32_t i = 0; i < dictionary.getCount(); ++i)
        captions << DataToQString(labels ? dictionary.getLabel(i) : dictionary.getName(i));
    // Columns are counted from this list, so the captions must be filled before the model shows
    // any.
    m_captions = captions;
    if (!m_captions.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_captions.size()) - 1);
}

int CRecordModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_cursor ? 0 : m_records;
}

int CRecordModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_captions.size());
}

QVariant CRecordModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_captions.size() ? QVariant(m_captions[section])
                                                           : QVariant();
    return QVariant(section + 1);
}

QVariant CRecordModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    const QStringList* row = Row(index.row());
    // A record that could not be read, or has fewer texts than there are columns, gives an empty
    // cell.
    if (!row || index.column() >= row->size()) return QString();
    return (*row)[index.column()];
}

// The pointer leads into m_block and holds only until the next ReadBlock(). Row 300 belongs to the
// block starting at 300 - 44 = 256 and is entry 44 in it.
const QStringList* CRecordModel::Row(int row) const {
    if (!m_cursor || row < 0 || row >= m_records) return nullptr;
    const int first = row - row % kBlock;
    // Without this test every cell painted in a failed block would start the read again.
    if (first == m_failedBlock) return nullptr;
    if (first != m_blockFirst && !ReadBlock(first)) return nullptr;
    const int at = row - first;
    return at < int(m_block.size()) ? &m_block[at] : nullptr;
}

bool CRecordModel::ReadBlock(int first) const {
    ++m_blocksRead;
    // The old block is disowned before reading; -1 matches no block start, so a failure cannot
    // leave stale records in use.
    m_blockFirst = -1;
    m_block.clear();
    // The last block may be short: with 600 records the one starting at 512 holds 88.
    const int count = std::min(kBlock, m_records - first);
    bool ok = m_cursor->moveAbsolute(first) == 0;
    KVStrList texts;
    for (int r = 0; ok && r < count; ++r) {
        if (m_cursor->eof() || m_cursor->bof() || m_cursor->get(texts) != 0) {
            ok = false;
            break;
        }
        QStringList row;
        row.reserve(texts.getCount());
        for (int32_t j = 0; j < texts.getCount(); ++j)
            row << DataToQString(texts[j]);
        m_block.push_back(std::move(row));
        // The cursor steps on only when another record is wanted, so reaching the end of the set
        // after the last one is not taken for a failure.
        if (r + 1 < count && m_cursor->move(KVDBRecord::kNext) != 0) ok = false;
    }
    if (!ok) {
        m_block.clear();
        m_failedBlock = first;
        // Once told, later failures of the same reading are not told again.
        if (m_failureReported && m_errors) m_errors->clear();
        if (!m_failureReported && !m_failurePending) {
            m_failurePending = true;
            // Never a message box from inside a paint: the report waits for the event loop.
            QTimer::singleShot(0, const_cast<CRecordModel*>(this),
                               &CRecordModel::ReportPendingFailure);
        }
        return false;
    }
    m_blockFirst = first;
    return true;
}

// The flags change before anything is shown, so a second call, from the timer or directly, finds
// nothing pending and a read failing meanwhile is not reported again.
void CRecordModel::ReportPendingFailure() {
    if (!m_failurePending) return;
    m_failurePending = false;
    m_failureReported = true;
    emit const_cast<CRecordModel*>(this)->readFailed();
    if (m_errors && m_errors->getMessages().getCount() > 0) ReportErrorList(m_errors);
}
