#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "import/CImportSettings.h"
#include "import/KVImportFailure.h"
#include "import/KVValueIndex.h"
#include "import/dao/KVDaoVariant.h"

// The engine's failure: every error of the data-access layer arrives as one, with its text.
// A text that names a file keeps that name beside it (the file system's bytes, not data text),
// so that whoever reports it can show the name as the file system names it.
class KVDaoException : public KVImportFailure {
public:
    using KVImportFailure::KVImportFailure;
};

// A reading given up because the caller asked to stop.
class KVDaoStopped : public KVDaoException {
public:
    KVDaoStopped() : KVDaoException("Stopped.") {}
};

// Field types of the engine, as table definitions report them.
enum KVDaoFieldType : int32_t {
    kDaoBoolean = 1,
    kDaoByte = 2,
    kDaoInteger = 3,
    kDaoLong = 4,
    kDaoCurrency = 5,
    kDaoSingle = 6,
    kDaoDouble = 7,
    kDaoDate = 8,
    kDaoBinary = 9,
    kDaoText = 10,
    kDaoLongBinary = 11,
    kDaoMemo = 12,
    kDaoOther = 99,
};

struct KVDaoFieldInfo {
    std::string name;
    int32_t type = kDaoOther;
};

struct KVDaoTableInfo {
    std::string name;
    int32_t attributes = 0; // 0x80000003 marks system objects and hidden tables
};

// Orders values the way SQL compares a column: numbers and dates by value, text by bytes.
struct KVDaoValueOrder {
    bool operator()(const KVDaoVariant& a, const KVDaoVariant& b) const;
};

// The few statements the importer and the conversion need, kept structured so that no name
// is ever pasted into statement text: a backend renders them itself (quoting every name) or
// computes them.
struct KVDaoQuery {
    enum Kind { kDistinct, kMinMax, kCount, kColumns };
    Kind kind = kColumns;
    std::string table;
    std::vector<std::string> columns; // one for kDistinct and kMinMax, none for kCount
};

// A forward-only snapshot of rows. Closing is the destructor's, so an error that escapes
// never leaves one open.
class KVDaoRecordset {
public:
    virtual ~KVDaoRecordset() = default;
    virtual bool IsEOF() const = 0;
    virtual void MoveNext() = 0;
    virtual int GetFieldCount() const = 0;
    virtual const KVDaoVariant& GetFieldValue(int i) const = 0;
};

// A data base opened read-only by name.
class KVDaoDatabase {
public:
    virtual ~KVDaoDatabase() = default;
    // The backend for a source kind and its connect prefix; null when none can read it here.
    static std::unique_ptr<KVDaoDatabase> Create(EImportType type, const char* connect);
    // Whether Create has a backend for the kind in this build.
    static bool CanRead(EImportType type);

    virtual void Open(const std::string& name) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual std::vector<KVDaoTableInfo> GetTableDefs() = 0;
    // Whether the tables are named after the files of a folder (the file system's bytes), not
    // by texts inside the source.
    virtual bool TablesAreFileNames() const { return false; }
    // The fields of a table in its order; throws when there is no such table.
    virtual std::vector<KVDaoFieldInfo> GetFields(const std::string& table) = 0;
    virtual std::unique_ptr<KVDaoRecordset> OpenRecordset(const KVDaoQuery& query) = 0;

    // Asked now and then while a backend reads a whole table itself; true makes the reading
    // throw KVDaoStopped. Empty: never asked.
    std::function<bool()> stopAsked;
};

// A table definition over an open data base.
class KVDaoTableDef {
public:
    explicit KVDaoTableDef(KVDaoDatabase* database) : m_database(database) {}
    void SetDatabase(KVDaoDatabase* database) {
        m_database = database;
        Close();
    }
    // Throws when the data base is closed or has no such table.
    void Open(const std::string& name);
    void Close() {
        m_open = false;
        m_fields.clear();
        m_names.clear();
        m_name.clear();
    }
    bool IsOpen() const { return m_open; }
    const std::string& GetName() const { return m_name; }
    int GetFieldCount() const { return static_cast<int>(m_fields.size()); }
    const KVDaoFieldInfo& GetFieldInfo(int i) const { return m_fields.at(static_cast<size_t>(i)); }
    // The engine's type of the named field (names compared ignoring case), kDaoOther if none.
    int32_t GetFieldType(const char* name) const;

private:
    KVDaoDatabase* m_database;
    std::string m_name;
    std::vector<KVDaoFieldInfo> m_fields;
    KVValueIndex m_names; // of m_fields, ignoring case
    bool m_open = false;
};

// Rows held in memory, for computed answers and the file backends.
class KVDaoMemoryRecordset : public KVDaoRecordset {
public:
    explicit KVDaoMemoryRecordset(std::vector<std::vector<KVDaoVariant>> rows)
        : m_rows(std::move(rows)) {}
    bool IsEOF() const override { return m_at >= m_rows.size(); }
    void MoveNext() override {
        if (m_at < m_rows.size()) ++m_at;
    }
    int GetFieldCount() const override {
        return IsEOF() ? 0 : static_cast<int>(m_rows[m_at].size());
    }
    const KVDaoVariant& GetFieldValue(int i) const override;

private:
    std::vector<std::vector<KVDaoVariant>> m_rows;
    size_t m_at = 0;
};

// Base of the backends that read files: they give the rows of a table's columns, and the
// distinct values, ranges and counts are computed here.
class KVDaoFileDatabase : public KVDaoDatabase {
public:
    KVDaoFileDatabase();
    ~KVDaoFileDatabase() override;
    std::unique_ptr<KVDaoRecordset> OpenRecordset(const KVDaoQuery& query) override;

    // The rows of a table, every field of each, in file order.
    class Rows {
    public:
        virtual ~Rows() = default;
        // The next row into fields (one per field of the table); false at the end.
        virtual bool Next(std::vector<KVDaoVariant>& fields) = 0;
    };

protected:
    // Throws when there is no such table or it cannot be read.
    virtual std::unique_ptr<Rows> ReadTable(const std::string& table) = 0;
    // The rows of the named columns of a table, in file order; throws on an unknown name.
    std::unique_ptr<KVDaoRecordset> Scan(const std::string& table,
                                         const std::vector<std::string>& columns);
    // Index of a column of the table by name, ignoring case; throws when absent.
    size_t ColumnIndex(const std::string& table, const std::string& column);
    // Drops what was learnt of the tables; each backend calls it when it opens or closes.
    void Forget();
    // The folder as a path ending in '/'; throws when it is not a folder.
    static std::string FolderPath(const std::string& folder);
    // The tables of a folder, sorted: each file name that table turns into a table's name
    // (true).
    static std::vector<KVDaoTableInfo> FolderTables(const std::string& folder,
                                                    const std::function<bool(std::string&)>& table);

private:
    struct Known;
    // The fields of the last table asked for, and the ranges and distinct values of its
    // columns, gathered for many columns by one reading of the table: a query per column
    // would read a wide table once for each of its columns.
    std::unique_ptr<Known> m_known;
    Known& known(const std::string& table);
    void checkStop() const;
    void gatherRanges(Known& k);
    void gatherDistinct(Known& k, size_t first);
};

// The texts of an 8-bit source as they stand; UTF-8 text (spreadsheets) decoded to Latin-1,
// a character outside Latin-1 becoming '?'.
std::string KVLatin1FromUtf8(const char* text);
