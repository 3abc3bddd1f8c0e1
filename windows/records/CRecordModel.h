#pragma once
// The records of a data base's set 0 as a table model: column 0 "ID" (the record number), then
// one column per object. Records are read on demand through a record cursor, a block at a
// time, so a million records never load at once. A failed read shows empty cells and is
// reported once, after the paint that met it, never from inside it.
#include <QAbstractTableModel>
#include <QStringList>
#include <memory>
#include <vector>

class KVDataBase;
class KVDBRecord;
class KVError;

class CRecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kBlock = 256;

    // The cursor is opened on set 0 with every object; false (and no columns) when it fails.
    CRecordModel(KVDataBase* base, KVError* errors, QObject* parent = nullptr);
    ~CRecordModel() override;
    bool IsOpen() const { return bool(m_cursor); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The object names changed: new captions.
    void RenewCaptions();
    // Blocks read so far (for the benchmark and tests).
    int BlocksRead() const { return m_blocksRead; }
    // Reports a failed read now, when one is pending (the view calls it after painting).
    void ReportPendingFailure();

signals:
    void readFailed();

private:
    const QStringList* Row(int row) const;
    bool ReadBlock(int first) const;

    KVDataBase* m_base;
    KVError* m_errors;
    std::unique_ptr<KVDBRecord> m_cursor;
    QStringList m_captions;
    int m_records = 0;
    mutable int m_blockFirst = -1;
    mutable std::vector<QStringList> m_block;
    mutable int m_failedBlock = -1; // the block whose read failed; shown empty
    mutable bool m_failurePending = false;
    mutable bool m_failureReported = false;
    mutable int m_blocksRead = 0;
};
