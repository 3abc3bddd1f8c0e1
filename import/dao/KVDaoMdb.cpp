/*
 * Reads Access data bases through the mdbtools library, and is compiled only when KV_HAVE_LIBMDB
 * is defined. Open checks the file, then gets a library handle and loads the catalog, in which the
 * other calls look up their tables. ReadTable returns a KVDaoMdbRows, which binds the columns to
 * its own buffers and turns the text the library writes there into typed values. All readers of a
 * data base share its handle and that handle's page buffer, with m_lastRead telling whose page is
 * loaded. Data base and readers point to each other: a reader signs off when destroyed, and Close
 * detaches the living ones before it releases the handle.
 */
#include "import/dao/KVDaoMdb.h"

#ifdef KV_HAVE_LIBMDB

#include <locale.h>
#include <mdbtools.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "util/KVText.h"

namespace {

// The header keeps the handle as void* and so does not need the library's own header; this is the
// cast back.
MdbHandle* handle(void* h) {
    return static_cast<MdbHandle*>(h);
}

// The library formats numbers and dates with printf and strftime: they must not follow the
// desktop's locale, or 1.5 could come back as "1,5".
class CLocaleScope {
public:
    CLocaleScope() {
        // Created once and kept for the life of the process. If creation fails, c is null and the
        // locale stays as it was.
        static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        // uselocale changes the calling thread only, so other threads keep their locale.
        if (c) m_old = uselocale(c);
    }
    ~CLocaleScope() {
        if (m_old) uselocale(m_old);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_old = static_cast<locale_t>(0);
};

// Whether a column's values are handed out (the others read as null).
bool readable(int type) {
    switch (type) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_DATETIME:
    case MDB_TEXT:
        return true;
    // Memo, OLE and binary columns end here: Bind gives them no buffer, and Next therefore leaves
    // their values null.
    default:
        return false;
    }
}

bool wholeNumber(const char* s, int32_t& out) {
    // strtol sets errno on overflow but does not clear it, so an older error would be taken for a
    // failure here.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    // Refuses a text without digits, trailing characters such as "12x", and values like 3000000000
    // that fit a 64-bit long but not the result. out is written only on success.
    if (end == s || *end || errno || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool realNumber(const char* s, double& out) {
    char* end = nullptr;
    // strtod expects the decimal point of the current locale, so this relies on the CLocaleScope
    // that Next holds around valueOf.
    out = std::strtod(s, &end);
    return end != s && !*end;
}

// A value from the text the library gave for it.
KVDaoVariant valueOf(int type, const char* text, int length) {
    // A length of 0 is null for each type, so an empty text also reads as null.
    if (length <= 0) return KVDaoVariant::null();
    int32_t i = 0;
    double d = 0;
    switch (type) {
    case MDB_BOOL:
        // True is -1, as in Access. The comparison with "0" depends on the numeric boolean format
        // set in Open.
        return KVDaoVariant::integer(std::strcmp(text, "0") ? -1 : 0, KVDaoVariant::kBool);
    case MDB_BYTE:
        return wholeNumber(text, i) ? KVDaoVariant::integer(i, KVDaoVariant::kByte)
                                    : KVDaoVariant::null();
    case MDB_INT:
        return wholeNumber(text, i) ? KVDaoVariant::integer(i, KVDaoVariant::kShort)
                                    : KVDaoVariant::null();
    case MDB_LONGINT:
        return wholeNumber(text, i) ? KVDaoVariant::integer(i) : KVDaoVariant::null();
    case MDB_MONEY:
        return realNumber(text, d) ? KVDaoVariant::real(d, KVDaoVariant::kCurrency)
                                   : KVDaoVariant::null();
    case MDB_FLOAT:
        return realNumber(text, d) ? KVDaoVariant::real(d, KVDaoVariant::kSingle)
                                   : KVDaoVariant::null();
    case MDB_DOUBLE:
        return realNumber(text, d) ? KVDaoVariant::real(d) : KVDaoVariant::null();
    case MDB_DATETIME:
        // Depends on the year-first date format that Open sets; a text that does not parse becomes
        // null.
        return KVParseIsoDate(text, d) ? KVDaoVariant::real(d, KVDaoVariant::kDate)
                                       : KVDaoVariant::null();
    case MDB_TEXT:
        return KVDaoVariant::text(KVLatin1FromUtf8(text));
    default:
        return KVDaoVariant::null();
    }
}

// The data base's own signature at the start of its first page.
bool hasSignature(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    char head[20] = {};
    // A file shorter than 20 bytes fails here. The comparisons below use bytes 0 to 18, by memcmp
    // because NUL bytes are among them.
    if (!in.read(head, sizeof head)) return false;
    return std::memcmp(head, "\0\1\0\0", 4) == 0 &&
           (std::memcmp(head + 4, "Standard Jet DB", 15) == 0 ||
            std::memcmp(head + 4, "Standard ACE DB", 15) == 0);
}

} // namespace

// The rows of one table, through columns bound to buffers of the library's bind size.
class KVDaoMdbRows : public KVDaoFileDatabase::Rows {
public:
    KVDaoMdbRows(KVDaoMdbDatabase* db, void* entry) : m_db(db) {
        // The destructor does not run for an object whose constructor throws, so the table
        // definition has to be freed here.
        try {
            Bind(static_cast<MdbCatalogEntry*>(entry));
        } catch (...) {
            Detach();
            throw;
        }
        // Done after Bind has succeeded, so a reader that failed to bind is never in the set.
        db->m_rows.insert(this);
    }
    ~KVDaoMdbRows() override {
        // m_db is null once Close has detached this reader; the data base may be gone by then and
        // is not touched.
        if (m_db) {
            m_db->m_rows.erase(this);
            // Otherwise a later reader allocated at the same address could pass for this one and
            // skip reloading its page.
            if (m_db->m_lastRead == this) m_db->m_lastRead = nullptr;
        }
        Detach();
    }
    KVDaoMdbRows(const KVDaoMdbRows&) = delete;
    KVDaoMdbRows& operator=(const KVDaoMdbRows&) = delete;

    void Bind(MdbCatalogEntry* e) {
        // Loading the definition goes through the shared page buffer, so no reader may count on
        // its page being there any more.
        m_db->m_lastRead = nullptr;
        m_table = mdb_read_table(e);
        if (!m_table || !mdb_read_columns(m_table)) throw KVDaoException(failure("cannot be read"));
        MdbHandle* h = handle(m_db->m_handle);
        const size_t size = h->bind_size;
        GPtrArray* columns = m_table->columns;
        // One entry per declared column is required, since row values are matched to fields by
        // position.
        if (size == 0 || !columns || columns->len != m_table->num_cols)
            throw KVDaoException(failure("cannot be read"));
        m_types.resize(columns->len);
        // Buffers and lengths get their final size before the loop: the library keeps the
        // addresses bound below, and a later resize would leave it writing to freed memory.
        m_buffers.resize(columns->len);
        m_lengths.assign(columns->len, 0);
        if (mdb_rewind_table(m_table) == -1) throw KVDaoException(failure("cannot be read"));
        for (unsigned k = 0; k < columns->len; ++k) {
            const MdbColumn* c = static_cast<const MdbColumn*>(g_ptr_array_index(columns, k));
            // A missing column keeps its place with type -1 and no buffer, so its values are null.
            m_types[k] = c ? c->col_type : -1;
            if (!c || !readable(c->col_type)) continue;
            // The extra byte leaves room for the NUL that Next puts after the value.
            m_buffers[k].assign(size + 1, '\0');
            // The library counts columns from 1, hence k + 1.
            if (mdb_bind_column(m_table, static_cast<int>(k + 1), m_buffers[k].data(),
                                &m_lengths[k]) == -1)
                throw KVDaoException(failure("cannot be read"));
        }
    }

    // Readers may take turns on one data base: if A fetches, then B, the next call on A first
    // reloads A's current page. A reader that has no page yet (cur_phys_pg is 0) skips that.
    bool Next(std::vector<KVDaoVariant>& row) override {
        if (!m_table || !m_db) throw KVDaoException("The data base is closed.");
        MdbHandle* h = handle(m_db->m_handle);
        // Lives until the return, so it covers both the library's formatting and the parsing in
        // valueOf.
        CLocaleScope c;
        // The handle has one page buffer: another reader may have filled it since.
        if (m_db->m_lastRead != this && m_table->cur_phys_pg != 0 &&
            mdb_read_pg(h, m_table->cur_phys_pg) <= 0)
            throw KVDaoException(failure("is damaged"));
        m_db->m_lastRead = this;
        // Clears the lengths of the previous row, so a column the fetch does not fill reads as
        // null instead of repeating its old value.
        for (int& n : m_lengths)
            n = 0;
        if (!mdb_fetch_row(m_table)) return false;
        row.assign(m_types.size(), KVDaoVariant::null());
        for (size_t k = 0; k < m_types.size(); ++k) {
            if (m_buffers[k].empty()) continue;
            const int n = m_lengths[k];
            // The largest length accepted is the bind size, one less than the buffer, so the NUL
            // written next stays inside it.
            if (n < 0 || static_cast<size_t>(n) >= m_buffers[k].size())
                throw KVDaoException(failure("is damaged"));
            m_buffers[k][static_cast<size_t>(n)] = '\0';
            row[k] = valueOf(m_types[k], m_buffers[k].data(), n);
        }
        return true;
    }
    // Frees what was read of the table while its data base is still open.
    void Detach() {
        if (m_table) mdb_free_tabledef(m_table);
        // The null pointers let the destructor call this again after Close without freeing twice,
        // and make Next throw.
        m_table = nullptr;
        m_db = nullptr;
    }

private:
    KVDaoException failure(const char* what) const {
        // m_table is null when the definition itself could not be read. m_db must still be set, so
        // the exception is built before Detach.
        std::string name = m_table ? KVLatin1FromUtf8(m_table->name) : std::string("table");
        return KVDaoException("The table \"" + name + "\" of " + m_db->m_file + " " + what + ".",
                              m_db->m_file);
    }

    KVDaoMdbDatabase* m_db;
    MdbTableDef* m_table = nullptr;
    std::vector<int> m_types;
    std::vector<std::vector<char>> m_buffers;
    std::vector<int> m_lengths;
};

KVDaoMdbDatabase::~KVDaoMdbDatabase() {
    Close();
}

void KVDaoMdbDatabase::Open(const std::string& file) {
    // The old data base is closed before the new file is checked, so a failed Open leaves none
    // open.
    Close();
    struct stat st;
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw KVDaoException("The data base " + file + " cannot be opened.", file);
    // The library opens nearly anything; an empty or foreign file is refused here instead.
    if (!hasSignature(file))
        throw KVDaoException("The file " + file + " is not an Access data base.", file);
    MdbHandle* h = mdb_open(file.c_str(), MDB_NOFLAGS);
    if (!h) throw KVDaoException("The data base " + file + " cannot be opened.", file);
    if (!mdb_read_catalog(h, MDB_TABLE) || !h->catalog) {
        // m_handle does not hold the handle yet, so Close would not release it.
        mdb_close(h);
        throw KVDaoException("The data base " + file + " is damaged: its catalog cannot be read.",
                             file);
    }
    // Forms the value readers parse, whatever the library's defaults.
    mdb_set_date_fmt(h, "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(h, "%Y-%m-%d");
    mdb_set_boolean_fmt_numbers(h);
    // Set only after each step has succeeded, because IsOpen goes by this pointer.
    m_handle = h;
    m_file = file;
}

void KVDaoMdbDatabase::Close() {
    // Detach does not change m_rows, so the loop stays valid. The readers belong to their callers
    // and are not deleted here.
    for (KVDaoMdbRows* r : m_rows)
        r->Detach();
    m_rows.clear();
    m_lastRead = nullptr;
    // Comes after the detaching, since the table definitions must be freed while their handle is
    // open.
    if (m_handle) mdb_close(handle(m_handle));
    m_handle = nullptr;
    m_file.clear();
}

// System and hidden tables are returned as well; KVDaoImport::getTables filters by the attributes.
std::vector<KVDaoTableInfo> KVDaoMdbDatabase::GetTableDefs() {
    if (!IsOpen()) throw KVDaoException("The data base is not open.");
    GPtrArray* catalog = handle(m_handle)->catalog;
    std::vector<KVDaoTableInfo> out;
    for (unsigned k = 0; catalog && k < catalog->len; ++k) {
        const MdbCatalogEntry* e =
            static_cast<const MdbCatalogEntry*>(g_ptr_array_index(catalog, k));
        // The catalog's flags are the table's attributes: system and hidden bits included.
        if (e && e->object_type == MDB_TABLE)
            out.push_back({KVLatin1FromUtf8(e->object_name), static_cast<int32_t>(e->flags)});
    }
    return out;
}

// The result points into the handle's catalog and must not be used after Close. The first table
// whose name matches wins.
void* KVDaoMdbDatabase::Entry(const std::string& table) {
    if (!IsOpen()) throw KVDaoException("The data base is not open.");
    GPtrArray* catalog = handle(m_handle)->catalog;
    for (unsigned k = 0; catalog && k < catalog->len; ++k) {
        MdbCatalogEntry* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, k));
        if (e && e->object_type == MDB_TABLE &&
            strcasequal(KVLatin1FromUtf8(e->object_name).c_str(), table.c_str()))
            return e;
    }
    throw KVDaoException("There is no table named \"" + table + "\".");
}

// Covers more types than readable does: a memo or binary field is listed with its type although
// its values come out null.
int32_t KVDaoMdbDatabase::FieldType(int columnType) {
    switch (columnType) {
    case MDB_BOOL:
        return kDaoBoolean;
    case MDB_BYTE:
        return kDaoByte;
    case MDB_INT:
        return kDaoInteger;
    case MDB_LONGINT:
        return kDaoLong;
    case MDB_MONEY:
        return kDaoCurrency;
    case MDB_FLOAT:
        return kDaoSingle;
    case MDB_DOUBLE:
        return kDaoDouble;
    case MDB_DATETIME:
        return kDaoDate;
    case MDB_BINARY:
        return kDaoBinary;
    case MDB_TEXT:
        return kDaoText;
    case MDB_OLE:
        return kDaoLongBinary;
    case MDB_MEMO:
        return kDaoMemo;
    default:
        return kDaoOther;
    }
}

std::vector<KVDaoFieldInfo> KVDaoMdbDatabase::GetFields(const std::string& table) {
    MdbCatalogEntry* e = static_cast<MdbCatalogEntry*>(Entry(table));
    m_lastRead = nullptr; // reading the definition fills the page buffer
    MdbTableDef* t = mdb_read_table(e);
    if (!t)
        throw KVDaoException("The table \"" + table + "\" of " + m_file + " cannot be read.",
                             m_file);
    std::vector<KVDaoFieldInfo> out;
    GPtrArray* columns = mdb_read_columns(t);
    for (unsigned k = 0; columns && k < columns->len; ++k) {
        const MdbColumn* c = static_cast<const MdbColumn*>(g_ptr_array_index(columns, k));
        // A missing column keeps its place, so that fields and row values stay paired.
        if (c)
            out.push_back({KVLatin1FromUtf8(c->name), FieldType(c->col_type)});
        else
            out.push_back({"F" + std::to_string(k + 1), kDaoOther});
    }
    // Freed before the test below, so the failing path releases it too. From here on columns may
    // only be compared with null, as it belonged to the definition.
    mdb_free_tabledef(t);
    if (!columns)
        throw KVDaoException("The table \"" + table + "\" of " + m_file + " cannot be read.",
                             m_file);
    return out;
}

std::unique_ptr<KVDaoFileDatabase::Rows> KVDaoMdbDatabase::ReadTable(const std::string& table) {
    // The new reader enters itself in m_rows, which is how Close finds it later.
    return std::make_unique<KVDaoMdbRows>(this, Entry(table));
}

#endif
