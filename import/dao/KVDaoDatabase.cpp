/*
 * Provides the parts of the data-access layer that the source formats share: choosing a backend,
 * table field lookup, and a small query engine for file formats that can only read a table from
 * start to end. OpenRecordset answers column and count queries by streaming rows through
 * ScanRecordset, and range and distinct queries from Known, a cache for one table at a time. One
 * reading fills that cache for several columns, so asking column after column does not read the
 * file each time. Row loops ask stopAsked and leave by throwing KVDaoStopped.
 */
#include "import/dao/KVDaoDatabase.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>

#include "import/KVValueIndex.h"
#include "import/dao/KVDaoDbf.h"
#include "import/dao/KVDaoFixedText.h"
#include "import/dao/KVDaoLotus.h"
#include "import/dao/KVDaoMdb.h"
#include "import/dao/KVDaoOdbc.h"
#include "import/dao/KVDaoXls.h"
#include "util/KVText.h"

// Numbers sort before texts, so integer 10 comes before text "9"; texts compare byte by byte.
// Equal numbers of different types are ordered by type, so integer 2 and double 2.0 remain two
// values in a set. Callers leave nulls out beforehand, as they would compare as numbers.
bool KVDaoValueOrder::operator()(const KVDaoVariant& a, const KVDaoVariant& b) const {
    auto rank = [](const KVDaoVariant& v) { return v.type == KVDaoVariant::kText ? 1 : 0; };
    auto number = [](const KVDaoVariant& v) {
        switch (v.type) {
        case KVDaoVariant::kSingle:
        case KVDaoVariant::kDouble:
        case KVDaoVariant::kDate:
        case KVDaoVariant::kCurrency:
            return v.d;
        default:
            return static_cast<double>(v.i);
        }
    };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    if (rank(a) == 1) return a.s < b.s;
    const double x = number(a), y = number(b);
    if (x != y) return x < y;
    return a.type < b.type;
}

std::unique_ptr<KVDaoDatabase> KVDaoDatabase::Create(EImportType type, const char*) {
    // Some cases exist only when their library was built in; without it the type falls to the
    // default and yields nullptr, which is how CanRead finds out what this build supports.
    switch (type) {
#ifdef KV_HAVE_LIBMDB
    case kImportAccess:
        return std::make_unique<KVDaoMdbDatabase>();
#endif
#ifdef KV_HAVE_ODBC
    case kImportODBC:
        return std::make_unique<KVDaoOdbcDatabase>();
#endif
#ifdef KV_HAVE_FREEXL
    case kImportExcel3:
    case kImportExcel5:
        return std::make_unique<KVDaoXlsDatabase>();
#endif
    case kImportLotusWKS:
        return std::make_unique<KVDaoLotusDatabase>(".wks", true);
    case kImportLotusWK1:
        return std::make_unique<KVDaoLotusDatabase>(".wk1", false);
    case kImportFixedText:
        return std::make_unique<KVDaoFixedTextDatabase>();
#ifdef KV_HAVE_SHAPELIB
    case kImportDBase3:
    case kImportDBase4:
    case kImportDBase5:
    case kImportFoxPro20:
    case kImportFoxPro25:
    case kImportFoxPro26:
    case kImportFoxPro30:
        return std::make_unique<KVDaoDbfDatabase>();
#endif
    default:
        return nullptr;
    }
}

bool KVDaoDatabase::CanRead(EImportType type) {
    return Create(type, "") != nullptr;
}

void KVDaoTableDef::Open(const std::string& name) {
    Close();
    if (!m_database || !m_database->IsOpen()) throw KVDaoException("The data base is not open.");
    // A name's position in m_names serves as its index in m_fields, which requires field names
    // that differ in more than letter case. m_open is set last, so a failure in GetFields does not
    // mark the table open.
    m_fields = m_database->GetFields(name);
    for (const KVDaoFieldInfo& f : m_fields)
        m_names.insert(f.name.data(), f.name.size());
    m_name = name;
    m_open = true;
}

int32_t KVDaoTableDef::GetFieldType(const char* name) const {
    // A null or unknown name gives kDaoOther and no exception.
    const int32_t at = name ? m_names.find(name, std::strlen(name)) : -1;
    return at >= 0 ? m_fields[static_cast<size_t>(at)].type : kDaoOther;
}

const KVDaoVariant& KVDaoMemoryRecordset::GetFieldValue(int i) const {
    if (IsEOF() || i < 0 || static_cast<size_t>(i) >= m_rows[m_at].size())
        throw KVDaoException("No such field in the current row.");
    return m_rows[m_at][static_cast<size_t>(i)];
}

namespace {

// Picks the asked columns out of each full row.
class ScanRecordset : public KVDaoRecordset {
public:
    ScanRecordset(std::unique_ptr<KVDaoFileDatabase::Rows> rows, std::vector<size_t> columns,
                  const std::function<bool()>* stopAsked)
        : m_rows(std::move(rows)), m_columns(std::move(columns)), m_stopAsked(stopAsked) {
        // Moves to the first row at once, so IsEOF is meaningful right after construction. A stop
        // request can therefore already throw from the constructor.
        MoveNext();
    }
    bool IsEOF() const override { return m_eof; }
    void MoveNext() override {
        if (m_eof) return;
        // The pointer leads to the database's own callback, so one installed or removed after
        // opening takes effect at the next row. The database must outlive the recordset.
        if (*m_stopAsked && (*m_stopAsked)()) throw KVDaoStopped();
        if (!m_rows->Next(m_fields)) {
            m_eof = true;
            return;
        }
        // With no columns picked the row is empty but the rows still advance, which is what the
        // count query uses. A row shorter than the table's field list reads as null in the missing
        // columns.
        m_row.resize(m_columns.size());
        for (size_t k = 0; k < m_columns.size(); ++k)
            m_row[k] =
                m_columns[k] < m_fields.size() ? m_fields[m_columns[k]] : KVDaoVariant::null();
    }
    int GetFieldCount() const override { return static_cast<int>(m_row.size()); }
    const KVDaoVariant& GetFieldValue(int i) const override {
        if (m_eof || i < 0 || static_cast<size_t>(i) >= m_row.size())
            throw KVDaoException("No such field in the current row.");
        // The reference is into a row that MoveNext overwrites, so a caller that needs the value
        // longer has to copy it.
        return m_row[static_cast<size_t>(i)];
    }

private:
    std::unique_ptr<KVDaoFileDatabase::Rows> m_rows;
    std::vector<size_t> m_columns;
    std::vector<KVDaoVariant> m_fields, m_row;
    const std::function<bool()>* m_stopAsked;
    bool m_eof = false;
};

} // namespace

// Each well-formed sequence up to U+00FF becomes one byte, anything else a question mark. The
// bytes C3 A9 give 3 << 6 | 0x29 = 0xE9, while the euro sign E2 82 AC gives 0x20AC and so '?'. A
// null pointer gives an empty string.
std::string KVLatin1FromUtf8(const char* text) {
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p) {
        unsigned c = *p;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++p;
            continue;
        }
        // A continuation byte with no lead byte before it gets extra 0, which leaves ok false: it
        // yields one '?' and is consumed alone.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        unsigned code = extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        ++p;
        bool ok = extra > 0;
        for (int k = 0; k < extra; ++k, ++p) {
            // The byte that breaks a sequence is not consumed, so C3 41 gives "?A". The
            // terminating zero also fails this test, which keeps the loop from running past the
            // end of the text.
            if ((*p & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            code = code << 6 | (*p & 0x3F);
        }
        out += ok && code <= 0xFF ? static_cast<char>(code) : '?';
    }
    return out;
}

struct KVDaoFileDatabase::Known {
    std::string table;
    std::vector<KVDaoFieldInfo> fields;
    KVValueIndex names; // of fields, ignoring case
    // Set once one reading has covered the ranges of all columns together.
    bool ranged = false;
    struct Column {
        KVDaoVariant lowest = KVDaoVariant::null(), highest = KVDaoVariant::null();
        // In the order first seen; texts that differ only in letter case are one value, as
        // the engine compares them.
        std::vector<KVDaoVariant> distinct;
        // Whether distinct holds the full list; without it an empty list could mean either no
        // values or not gathered yet.
        bool complete = false;
    };
    std::vector<Column> columns;
};

// The distinct values one reading keeps for the columns it gathers, at most.
constexpr size_t kKeptInAll = size_t{1} << 22;

KVDaoFileDatabase::KVDaoFileDatabase() = default;
KVDaoFileDatabase::~KVDaoFileDatabase() = default;

void KVDaoFileDatabase::Forget() {
    m_known.reset();
}

KVDaoFileDatabase::Known& KVDaoFileDatabase::known(const std::string& table) {
    if (!m_known || m_known->table != table) {
        // The new entry is built aside and put in place only when GetFields has succeeded, so an
        // exception leaves the previous table's entry intact. Asking for another table replaces
        // the entry, and references returned earlier then dangle.
        auto k = std::make_unique<Known>();
        k->fields = GetFields(table);
        for (const KVDaoFieldInfo& f : k->fields)
            k->names.insert(f.name.data(), f.name.size());
        k->columns.resize(k->fields.size());
        k->table = table;
        m_known = std::move(k);
    }
    return *m_known;
}

void KVDaoFileDatabase::checkStop() const {
    if (stopAsked && stopAsked()) throw KVDaoStopped();
}

void KVDaoFileDatabase::gatherRanges(Known& k) {
    if (k.ranged) return;
    std::unique_ptr<Rows> rows = ReadTable(k.table);
    std::vector<KVDaoVariant> fields;
    KVDaoValueOrder less;
    while (rows->Next(fields)) {
        checkStop();
        const size_t n = std::min(fields.size(), k.columns.size());
        for (size_t c = 0; c < n; ++c) {
            const KVDaoVariant& v = fields[c];
            if (v.isNull()) continue;
            Known::Column& column = k.columns[c];
            // The first value that is not null becomes both bounds; a column of nulls keeps null
            // for both.
            if (column.lowest.isNull() || less(v, column.lowest)) column.lowest = v;
            if (column.highest.isNull() || less(column.highest, v)) column.highest = v;
        }
    }
    // Reached only after a full reading. If a stop breaks it off, the flag stays false and the
    // next request reads the table again from its start.
    k.ranged = true;
}

// The distinct values of column first and of the later text columns not yet gathered, in
// one reading, as far as the bound allows: the columns asked one after the other then cost a
// reading per bound's worth of values, not one each. A later column that outgrows the bound
// is dropped and gathered again when asked.
void KVDaoFileDatabase::gatherDistinct(Known& k, size_t first) {
    struct Gathering {
        // Texts are told apart by the index, ignoring case, and other values by the ordered set.
        // values keeps the first spelling met, in reading order, which neither of the two can give
        // back.
        size_t column;
        KVValueIndex texts;
        std::set<KVDaoVariant, KVDaoValueOrder> others;
        std::vector<KVDaoVariant> values;
    };
    std::vector<Gathering> gathering;
    // Text fields are the ones whose values are asked for; a number's range is asked.
    for (size_t c = first; c < k.columns.size(); ++c)
        if (c == first || (!k.columns[c].complete &&
                           (k.fields[c].type == kDaoText || k.fields[c].type == kDaoMemo)))
            gathering.push_back({c, {}, {}, {}});
    std::unique_ptr<Rows> rows = ReadTable(k.table);
    std::vector<KVDaoVariant> fields;
    size_t kept = 0;
    size_t last = gathering.size(); // gathering[0, last) are still gathered
    while (rows->Next(fields)) {
        checkStop();
        for (size_t g = 0; g < last; ++g) {
            Gathering& column = gathering[g];
            if (column.column >= fields.size()) continue;
            const KVDaoVariant& v = fields[column.column];
            if (v.isNull()) continue;
            bool added;
            if (v.type == KVDaoVariant::kText)
                column.texts.insert(v.s.data(), v.s.size(), &added);
            else
                added = column.others.insert(v).second;
            if (!added) continue;
            column.values.push_back(v);
            ++kept;
            // Past the bound, the last columns give way; the first one asked never does.
            while (kept > kKeptInAll && last > 1) {
                // If the first column holds 3000000 values and a second one reaches 1194305, kept
                // is 4194305, one over the bound: the second is dropped and kept returns to
                // 3000000. The dropped column may be the one just added to; the loop over g then
                // ends, because g has reached last.
                Gathering& dropped = gathering[--last];
                kept -= dropped.values.size();
                // Assigning an empty gathering frees the memory but keeps the column number.
                dropped = Gathering{dropped.column, {}, {}, {}};
            }
        }
    }
    // Columns that were dropped are not marked complete, so a later request for them starts a
    // reading of its own.
    for (size_t g = 0; g < last; ++g) {
        Known::Column& column = k.columns[gathering[g].column];
        column.distinct = std::move(gathering[g].values);
        column.complete = true;
    }
}

std::unique_ptr<KVDaoRecordset> KVDaoFileDatabase::Scan(const std::string& table,
                                                        const std::vector<std::string>& columns) {
    // Names are resolved to indexes before the table is read, so an unknown column throws before
    // any row is fetched.
    std::vector<size_t> picked;
    picked.reserve(columns.size());
    for (const std::string& c : columns)
        picked.push_back(ColumnIndex(table, c));
    return std::make_unique<ScanRecordset>(ReadTable(table), std::move(picked), &stopAsked);
}

size_t KVDaoFileDatabase::ColumnIndex(const std::string& table, const std::string& column) {
    const int32_t at = known(table).names.find(column.data(), column.size());
    if (at >= 0) return static_cast<size_t>(at);
    throw KVDaoException("The table " + table + " has no field named " + column + ".");
}

std::string KVDaoFileDatabase::FolderPath(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw KVDaoException("The folder " + folder + " cannot be opened.");
    // The result ends in a slash, so a file name can be appended directly: "data" becomes "data/".
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::vector<KVDaoTableInfo>
KVDaoFileDatabase::FolderTables(const std::string& folder,
                                const std::function<bool(std::string&)>& table) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            // The callback both selects and renames: it may change n, and the changed name is what
            // gets listed. A folder that cannot be opened gives an empty list.
            if (table(n)) names.push_back(n);
        }
        closedir(d);
    }
    // readdir returns entries in no fixed order, so sorting makes the list the same on each call.
    std::sort(names.begin(), names.end());
    std::vector<KVDaoTableInfo> out;
    for (const std::string& n : names)
        out.push_back({n, 0});
    return out;
}

std::unique_ptr<KVDaoRecordset> KVDaoFileDatabase::OpenRecordset(const KVDaoQuery& query) {
    if (!IsOpen()) throw KVDaoException("The data base is not open.");
    switch (query.kind) {
    case KVDaoQuery::kColumns:
        return Scan(query.table, query.columns);
    case KVDaoQuery::kCount: {
        // Counting reads the whole table, since no record count is taken from the file; stop
        // requests are honoured through the scan.
        std::unique_ptr<KVDaoRecordset> rows = Scan(query.table, {});
        int32_t n = 0;
        for (; !rows->IsEOF(); rows->MoveNext())
            ++n;
        return std::make_unique<KVDaoMemoryRecordset>(
            std::vector<std::vector<KVDaoVariant>>{{KVDaoVariant::integer(n)}});
    }
    case KVDaoQuery::kDistinct:
    case KVDaoQuery::kMinMax:
        break;
    }
    if (query.columns.size() != 1) throw KVDaoException("The query names no column.");
    const size_t c = ColumnIndex(query.table, query.columns[0]);
    Known& k = known(query.table);
    std::vector<std::vector<KVDaoVariant>> out;
    if (query.kind == KVDaoQuery::kMinMax) {
        gatherRanges(k);
        // One row is returned in any case, with nulls when the column has no values. The bounds
        // are copied and stay cached, so the next column's range needs no further reading.
        out.push_back({k.columns[c].lowest, k.columns[c].highest});
        return std::make_unique<KVDaoMemoryRecordset>(std::move(out));
    }
    // The list may already be there from a reading made for an earlier column.
    if (!k.columns[c].complete) gatherDistinct(k, c);
    // Each column's values are handed out once: the conversion and the importer ask once.
    Known::Column& column = k.columns[c];
    for (KVDaoVariant& v : column.distinct)
        out.push_back({std::move(v)});
    // The values have been moved out, so the column is marked as not gathered; a second request
    // then reads the table again and does not return an empty list.
    column.distinct.clear();
    column.complete = false;
    return std::make_unique<KVDaoMemoryRecordset>(std::move(out));
}
