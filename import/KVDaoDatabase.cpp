/*
 * Chooses the database class for an import type and answers queries for databases that can only
 * scan rows. OpenRecordset builds each kind of query on Scan: columns are passed straight through,
 * while counts, distinct values and ranges are worked out here and returned as an in-memory
 * recordset. Callers therefore step through every result alike, with IsEOF, MoveNext and
 * GetFieldValue. Failures are thrown as KVDaoException.
 */
#include "import/KVDaoDatabase.h"

#include <set>
#include <tuple>

#include "import/KVDaoOdbc.h"
#include "util/KVText.h"

namespace {

bool sameName(const std::string& a, const std::string& b) {
    return strcasequal(a.c_str(), b.c_str());
}

// Orders values the way SQL compares a column: numbers and dates by value, text by bytes.
struct ValueOrder {
    static int rank(const KVDaoVariant& v) { return v.type == KVDaoVariant::kText ? 1 : 0; }
    bool operator()(const KVDaoVariant& a, const KVDaoVariant& b) const {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        if (rank(a) == 1) return a.s < b.s;
        double x = 0, y = 0;
        VariantToDouble(x, a, 0);
        VariantToDouble(y, b, 0);
        if (x != y) return x < y;
        // Equal numbers of different types stay apart, so the set of distinct values keeps both an
        // integer 1 and a real 1.0.
        return a.type < b.type;
    }
};

} // namespace

// Without KV_HAVE_ODBC every type gives null, which CanRead reports as unreadable. The caller owns
// the result.
std::unique_ptr<KVDaoDatabase> KVDaoDatabase::Create(EImportType type, const char*) {
    switch (type) {
#ifdef KV_HAVE_ODBC
    case kImportODBC:
        return std::make_unique<KVDaoOdbcDatabase>();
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
    // The name and the open flag are set only after the fields are read, so an exception from
    // GetFields never marks the table open.
    m_fields = m_database->GetFields(name);
    m_name = name;
    m_open = true;
}

int32_t KVDaoTableDef::GetFieldType(const char* name) const {
    for (const KVDaoFieldInfo& f : m_fields)
        if (strcasequal(f.name.c_str(), name)) return f.type;
    // A name the table lacks is answered with a type, not an exception, unlike ColumnIndex.
    return kDaoOther;
}

const KVDaoVariant& KVDaoMemoryRecordset::GetFieldValue(int i) const {
    // The end test comes first because the next one already indexes the current row. The reference
    // returned points into the stored rows.
    if (IsEOF() || i < 0 || static_cast<size_t>(i) >= m_rows[m_at].size())
        throw KVDaoException("No such field in the current row.");
    return m_rows[m_at][static_cast<size_t>(i)];
}

size_t KVDaoFileDatabase::ColumnIndex(const std::string& table, const std::string& column) {
    std::vector<KVDaoFieldInfo> fields = GetFields(table);
    for (size_t k = 0; k < fields.size(); ++k)
        if (sameName(fields[k].name, column)) return k;
    throw KVDaoException("The table " + table + " has no field named " + column + ".");
}

std::unique_ptr<KVDaoRecordset> KVDaoFileDatabase::OpenRecordset(const KVDaoQuery& query) {
    if (!IsOpen()) throw KVDaoException("The data base is not open.");
    switch (query.kind) {
    case KVDaoQuery::kColumns:
        return Scan(query.table, query.columns);
    case KVDaoQuery::kCount: {
        // No columns are asked for, since only the number of rows matters. The answer is one row
        // with one integer.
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
    // Distinct values and ranges are taken from a single column, read below as field 0.
    if (query.columns.size() != 1) throw KVDaoException("The query names no column.");
    std::unique_ptr<KVDaoRecordset> rows = Scan(query.table, query.columns);
    std::vector<std::vector<KVDaoVariant>> out;
    if (query.kind == KVDaoQuery::kDistinct) {
        // Exact values, in the order first seen; the callers merge letter cases themselves.
        std::set<KVDaoVariant, ValueOrder> seen;
        for (; !rows->IsEOF(); rows->MoveNext()) {
            const KVDaoVariant& v = rows->GetFieldValue(0);
            if (v.isNull()) continue;
            // insert tells whether the value is new: 3, null, 1, 3 gives the rows 3 and 1.
            if (seen.insert(v).second) out.push_back({v});
        }
        return std::make_unique<KVDaoMemoryRecordset>(std::move(out));
    }
    KVDaoVariant lowest = KVDaoVariant::null(), highest = KVDaoVariant::null();
    ValueOrder less;
    for (; !rows->IsEOF(); rows->MoveNext()) {
        const KVDaoVariant& v = rows->GetFieldValue(0);
        if (v.isNull()) continue;
        // A null lowest means no value has been met yet, so the first one becomes both ends: 3,
        // null, 1 gives the row 1, 3. A column of nulls, or no rows, still gives one row, with two
        // nulls.
        if (lowest.isNull() || less(v, lowest)) lowest = v;
        if (highest.isNull() || less(highest, v)) highest = v;
    }
    out.push_back({lowest, highest});
    return std::make_unique<KVDaoMemoryRecordset>(std::move(out));
}
