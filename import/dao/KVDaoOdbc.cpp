/*
 * Reads ODBC data sources through the driver manager and turns their rows into KVDaoVariant
 * values. Open finds the source, connects and learns the driver's quote character; OpenRecordset
 * hands that quote to KVDaoStatement::Render, runs the text and wraps the result in a recordset
 * that holds one row at a time. The field types told to callers and the way a column is read both
 * come from fieldType. Open has to succeed before tables, fields or rows are asked for, and
 * recordsets must be gone before Close drops the connection they run on.
 */
#include "import/dao/KVDaoOdbc.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>

#include "import/dao/KVDaoStatement.h"
#include "util/KVText.h"

namespace {

// The driver's own diagnostics, so the user sees what the engine said.
std::string diagnostics(SQLSMALLINT kind, SQLHANDLE handle, const char* what) {
    // The result is the given text followed by up to four driver records, one per line; with no
    // record to read it is that text alone. Records are numbered from 1, and the first call that
    // fails ends the list.
    std::string text = what;
    SQLCHAR state[6], message[1024];
    SQLINTEGER native;
    SQLSMALLINT length;
    for (SQLSMALLINT k = 1; k <= 4; ++k) {
        if (!SQL_SUCCEEDED(
                SQLGetDiagRec(kind, handle, k, state, &native, message, sizeof message, &length)))
            break;
        text += "\n";
        text += reinterpret_cast<const char*>(message);
    }
    return text;
}

// The messages belong to the handle, so this has to be called before the handle is freed or used
// for another call.
[[noreturn]] void fail(SQLSMALLINT kind, SQLHANDLE handle, const char* what) {
    throw KVDaoException(diagnostics(kind, handle, what));
}

// Both GetFields and OdbcRecordset::read go through this mapping, so a column listed as kDaoDate
// is also fetched as a timestamp. A new result here needs its own branch in read, or its values
// come out empty.
int32_t fieldType(SQLSMALLINT sqlType) {
    switch (sqlType) {
    case SQL_BIT:
        return kDaoBoolean;
    case SQL_TINYINT:
        return kDaoByte;
    case SQL_SMALLINT:
        return kDaoInteger;
    case SQL_INTEGER:
        return kDaoLong;
    case SQL_REAL:
        return kDaoSingle;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_BIGINT: // wider than an integer object: read as a real
        return kDaoDouble;
    case SQL_DATE:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIME:
    case SQL_TYPE_TIME:
        return kDaoDate;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_LONGVARCHAR: // a TEXT column of many drivers
    case SQL_WLONGVARCHAR:
        return kDaoText;
    case SQL_BINARY:
    case SQL_VARBINARY:
        return kDaoBinary;
    case SQL_LONGVARBINARY:
        return kDaoLongBinary;
    default:
        return kDaoOther;
    }
}

// A statement handle freed with its scope.
struct Statement {
    SQLHSTMT h = nullptr;
    explicit Statement(SQLHDBC dbc) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h)))
            fail(SQL_HANDLE_DBC, dbc, "The statement could not be prepared.");
    }
    ~Statement() {
        if (h) SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
};

// Fetches a column in pieces, so its length needs no limit. With 5000 single-byte characters the
// first call reports 5000 and fills the buffer with 4095 of them and a terminator; the second
// reports the 905 left and ends the loop.
std::string getText(SQLHSTMT h, SQLUSMALLINT column, bool& isNull) {
    std::string out;
    isNull = false;
    char buf[4096];
    for (;;) {
        SQLLEN length = 0;
        SQLRETURN r = SQLGetData(h, column, SQL_C_CHAR, buf, sizeof buf, &length);
        if (r == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(r)) fail(SQL_HANDLE_STMT, h, "A field could not be read.");
        if (length == SQL_NULL_DATA) {
            isNull = true;
            return out;
        }
        // The length is what remained before this call, or SQL_NO_TOTAL when the driver cannot
        // tell; either way the buffer is full and more is to come. Other warnings leave the value
        // complete and go on to the plain append.
        if (r == SQL_SUCCESS_WITH_INFO &&
            (length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof buf))) {
            out.append(buf, sizeof buf - 1);
            continue;
        }
        out.append(buf, static_cast<size_t>(length));
        break;
    }
    return out;
}

// A forward-only result with one row buffered in m_row. The constructor already fetches the first
// row, so a new recordset stands on a row or at the end, and IsEOF can be asked before any
// MoveNext.
class OdbcRecordset : public KVDaoRecordset {
public:
    OdbcRecordset(SQLHDBC dbc, const std::string& sql) : m_stmt(dbc) {
        SQLSetStmtAttr(m_stmt.h, SQL_ATTR_CURSOR_TYPE,
                       reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
        SQLRETURN r =
            SQLExecDirect(m_stmt.h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                          static_cast<SQLINTEGER>(sql.size()));
        if (!SQL_SUCCEEDED(r)) fail(SQL_HANDLE_STMT, m_stmt.h, "The query failed.");
        SQLSMALLINT n = 0;
        SQLNumResultCols(m_stmt.h, &n);
        m_types.resize(static_cast<size_t>(n));
        for (SQLSMALLINT k = 0; k < n; ++k) {
            SQLCHAR name[256];
            SQLSMALLINT nameLength, type, digits, nullable;
            SQLULEN size;
            if (!SQL_SUCCEEDED(SQLDescribeCol(m_stmt.h, static_cast<SQLUSMALLINT>(k + 1), name,
                                              sizeof name, &nameLength, &type, &size, &digits,
                                              &nullable)))
                fail(SQL_HANDLE_STMT, m_stmt.h, "The result could not be described.");
            m_types[static_cast<size_t>(k)] = type;
        }
        m_row.resize(m_types.size());
        MoveNext();
    }
    bool IsEOF() const override { return m_eof; }
    void MoveNext() override {
        if (m_eof) return;
        SQLRETURN r = SQLFetch(m_stmt.h);
        if (r == SQL_NO_DATA) {
            m_eof = true;
            return;
        }
        if (!SQL_SUCCEEDED(r)) fail(SQL_HANDLE_STMT, m_stmt.h, "A row could not be read.");
        // Columns are read from left to right because many drivers let SQLGetData move only
        // forward within a row.
        for (size_t k = 0; k < m_types.size(); ++k)
            m_row[k] = read(static_cast<SQLUSMALLINT>(k + 1), m_types[k]);
    }
    int GetFieldCount() const override { return static_cast<int>(m_row.size()); }
    // The reference points into m_row, so the next MoveNext overwrites what it refers to.
    const KVDaoVariant& GetFieldValue(int i) const override {
        if (m_eof || i < 0 || static_cast<size_t>(i) >= m_row.size())
            throw KVDaoException("No such field in the current row.");
        return m_row[static_cast<size_t>(i)];
    }

private:
    // A failed fetch breaks out of the switch to the fail at the end. The null test comes before
    // the value is used, since SQLGetData does not fill the target for a null.
    KVDaoVariant read(SQLUSMALLINT column, SQLSMALLINT sqlType) {
        SQLLEN length = 0;
        SQLRETURN r;
        switch (fieldType(sqlType)) {
        case kDaoBoolean:
        case kDaoByte:
        case kDaoInteger:
        case kDaoLong: {
            SQLINTEGER v = 0;
            r = SQLGetData(m_stmt.h, column, SQL_C_SLONG, &v, 0, &length);
            if (!SQL_SUCCEEDED(r)) break;
            if (length == SQL_NULL_DATA) return KVDaoVariant::null();
            // True is stored as -1, the form KVDaoVariant keeps for kBool, whatever non-zero
            // number the driver gave.
            if (sqlType == SQL_BIT) return KVDaoVariant::integer(v ? -1 : 0, KVDaoVariant::kBool);
            return KVDaoVariant::integer(v);
        }
        case kDaoSingle:
        case kDaoDouble: {
            double v = 0;
            r = SQLGetData(m_stmt.h, column, SQL_C_DOUBLE, &v, 0, &length);
            if (!SQL_SUCCEEDED(r)) break;
            if (length == SQL_NULL_DATA) return KVDaoVariant::null();
            return KVDaoVariant::real(v, sqlType == SQL_REAL ? KVDaoVariant::kSingle
                                                             : KVDaoVariant::kDouble);
        }
        case kDaoDate: {
            SQL_TIMESTAMP_STRUCT t{};
            r = SQLGetData(m_stmt.h, column, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &length);
            if (!SQL_SUCCEEDED(r)) break;
            if (length == SQL_NULL_DATA) return KVDaoVariant::null();
            double d;
            // A time alone gets day 0 of OLE dates, so 18:00 becomes 0.75 and carries no date of
            // its own.
            if (sqlType == SQL_TIME || sqlType == SQL_TYPE_TIME)
                t.year = 1899, t.month = 12, t.day = 30;
            if (!KVMakeOleDate(t.year, t.month, t.day, t.hour, t.minute, t.second, d))
                return KVDaoVariant(); // no valid date: neither a value nor null
            return KVDaoVariant::real(d, KVDaoVariant::kDate);
        }
        case kDaoText: {
            bool isNull;
            std::string s = getText(m_stmt.h, column, isNull);
            return isNull ? KVDaoVariant::null() : KVDaoVariant::text(std::move(s));
        }
        default: {
            // Values the objects cannot hold: only whether they are null matters.
            char probe[1];
            r = SQLGetData(m_stmt.h, column, SQL_C_BINARY, probe, 0, &length);
            if (SQL_SUCCEEDED(r) && length == SQL_NULL_DATA) return KVDaoVariant::null();
            return KVDaoVariant();
        }
        }
        fail(SQL_HANDLE_STMT, m_stmt.h, "A field could not be read.");
    }

    Statement m_stmt;
    std::vector<SQLSMALLINT> m_types;
    std::vector<KVDaoVariant> m_row;
    bool m_eof = false;
};

// The caller owns the handle. The ODBC version has to be set before a connection can be allocated
// from the environment.
SQLHENV newEnvironment() {
    SQLHENV env = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw KVDaoException("The ODBC driver manager could not be started.");
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return env;
}

} // namespace

KVDaoOdbcDatabase::KVDaoOdbcDatabase() = default;

KVDaoOdbcDatabase::~KVDaoOdbcDatabase() {
    Close();
}

// Works without an open connection, using an environment of its own that is freed before
// returning. The list is empty when the driver manager names no source.
std::vector<std::string> KVDaoOdbcDatabase::GetDataSources() {
    std::vector<std::string> out;
    SQLHENV env = newEnvironment();
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1], description[512];
    SQLSMALLINT nameLength, descriptionLength;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSources(env, direction, name, sizeof name, &nameLength, description,
                                        sizeof description, &descriptionLength))) {
        out.emplace_back(reinterpret_cast<const char*>(name));
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return out;
}

// The members are set only after the last check has passed, so a failed Open leaves the object
// closed, and any former connection is gone by then too.
void KVDaoOdbcDatabase::Open(const std::string& name) {
    Close();
    std::string dsn;
    for (const std::string& known : GetDataSources())
        if (strcasequal(known.c_str(), name.c_str())) dsn = known;
    if (dsn.empty()) throw KVDaoException("There is no ODBC data source named \"" + name + "\".");
    SQLHENV env = newEnvironment();
    SQLHDBC dbc = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw KVDaoException("The ODBC connection could not be prepared.");
    }
    SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY),
                      0);
    SQLRETURN r = SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(dsn.c_str())),
                             SQL_NTS, nullptr, 0, nullptr, 0);
    if (!SQL_SUCCEEDED(r)) {
        // The text is built before the handles are freed, because the driver's records go with the
        // connection.
        std::string text = diagnostics(SQL_HANDLE_DBC, dbc, "The ODBC source could not be opened.");
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw KVDaoException(text);
    }
    char quote[8] = {0};
    SQLSMALLINT length = 0;
    SQLGetInfo(dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length);
    // ODBC drivers answer a blank when they have no identifier quote. Longer quotes are refused
    // too, since KVDaoStatement::AppendName doubles the quote inside a name only when it is one
    // character long.
    if (quote[0] == '\0' || quote[0] == ' ' || quote[1] != '\0') {
        // Without a quote no name could be written safely.
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw KVDaoException("The ODBC driver of \"" + dsn + "\" cannot quote names.");
    }
    m_env = env;
    m_dbc = dbc;
    m_quote = quote;
}

// ODBC fixes the order: disconnect, free the connection, then free the environment it came from.
// Each handle is set to null afterwards, so a second call, such as the destructor's after an
// explicit Close, frees nothing twice.
void KVDaoOdbcDatabase::Close() {
    if (m_dbc) {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = nullptr;
    }
    if (m_env) {
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
        m_env = nullptr;
    }
    m_quote.clear();
}

std::vector<KVDaoTableInfo> KVDaoOdbcDatabase::GetTableDefs() {
    if (!m_dbc) throw KVDaoException("The data base is not open.");
    Statement s(m_dbc);
    // Tables and views only: system tables are left out, as the engine leaves them out.
    if (!SQL_SUCCEEDED(SQLTables(s.h, nullptr, 0, nullptr, 0, nullptr, 0,
                                 reinterpret_cast<SQLCHAR*>(const_cast<char*>("TABLE,VIEW")),
                                 SQL_NTS)))
        fail(SQL_HANDLE_STMT, s.h, "The tables could not be listed.");
    std::vector<KVDaoTableInfo> out;
    while (SQL_SUCCEEDED(SQLFetch(s.h))) {
        bool isNull;
        std::string name = getText(s.h, 3, isNull);
        if (!isNull) out.push_back({name, 0});
    }
    return out;
}

std::vector<KVDaoFieldInfo> KVDaoOdbcDatabase::GetFields(const std::string& table) {
    if (!m_dbc) throw KVDaoException("The data base is not open.");
    Statement s(m_dbc);
    // The name is a search pattern here; a literal name always matches itself, and the
    // rows are then kept only for the exact name.
    if (!SQL_SUCCEEDED(SQLColumns(s.h, nullptr, 0, nullptr, 0,
                                  reinterpret_cast<SQLCHAR*>(const_cast<char*>(table.c_str())),
                                  static_cast<SQLSMALLINT>(table.size()), nullptr, 0)))
        fail(SQL_HANDLE_STMT, s.h, "The fields could not be listed.");
    std::vector<KVDaoFieldInfo> out;
    while (SQL_SUCCEEDED(SQLFetch(s.h))) {
        bool isNull;
        std::string owner = getText(s.h, 3, isNull);
        // An underscore in the pattern stands for any one character, so asking for A_B can also
        // return the columns of AXB; this comparison drops them. It is exact, so the case of the
        // letters counts.
        if (owner != table) continue;
        std::string name = getText(s.h, 4, isNull);
        SQLSMALLINT type = 0;
        SQLLEN length = 0;
        SQLGetData(s.h, 5, SQL_C_SSHORT, &type, 0, &length);
        out.push_back({name, fieldType(type)});
    }
    if (out.empty()) throw KVDaoException("There is no table named \"" + table + "\".");
    return out;
}

// The query runs inside the recordset's constructor, so a failing statement throws here and not at
// a later row.
std::unique_ptr<KVDaoRecordset> KVDaoOdbcDatabase::OpenRecordset(const KVDaoQuery& query) {
    if (!m_dbc) throw KVDaoException("The data base is not open.");
    return std::make_unique<OdbcRecordset>(m_dbc, KVDaoStatement::Render(query, m_quote.c_str()));
}
