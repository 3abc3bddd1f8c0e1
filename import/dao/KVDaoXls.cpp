#include "import/dao/KVDaoXls.h"

#ifdef KV_HAVE_FREEXL

#include <freexl.h>
#include <sys/stat.h>

#include "util/KVText.h"

class KVDaoXlsRows : public KVDaoFileDatabase::Rows {
public:
    KVDaoXlsRows(KVDaoXlsDatabase* db, const std::string& table)
        : m_db(db), m_table(table), m_sheet(db->Select(table)) {
        unsigned rows = 0;
        unsigned short columns = 0;
        freexl_worksheet_dimensions(db->m_handle, &rows, &columns);
        m_rows = rows;
        m_columns = columns;
    }
    bool Next(std::vector<KVDaoVariant>& row) override {
        if (m_at >= m_rows) return false;
        // Another recordset may have chosen another sheet since.
        freexl_select_active_worksheet(m_db->m_handle, m_sheet);
        row.assign(m_columns, KVDaoVariant::null());
        for (unsigned short c = 0; c < m_columns; ++c)
            row[c] = m_db->Cell(m_at, c);
        ++m_at;
        return true;
    }

private:
    KVDaoXlsDatabase* m_db;
    std::string m_table;
    unsigned short m_sheet;
    unsigned m_rows = 0;
    unsigned short m_columns = 0;
    unsigned m_at = 1; // the first row names the columns
};

KVDaoXlsDatabase::~KVDaoXlsDatabase() {
    Close();
}

void KVDaoXlsDatabase::Open(const std::string& file) {
    Close();
    struct stat st;
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw KVDaoException("The workbook " + file + " cannot be opened.");
    const void* h = nullptr;
    int r = freexl_open(file.c_str(), &h);
    if (r != FREEXL_OK) {
        if (h) freexl_close(h);
        throw KVDaoException("The file " + file + " is not a workbook that can be read (" +
                             std::to_string(r) + ").");
    }
    m_handle = h;
}

void KVDaoXlsDatabase::Close() {
    Forget();
    if (m_handle) freexl_close(m_handle);
    m_handle = nullptr;
}

std::vector<KVDaoTableInfo> KVDaoXlsDatabase::GetTableDefs() {
    if (!IsOpen()) throw KVDaoException("The data base is not open.");
    unsigned count = 0;
    freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count);
    std::vector<KVDaoTableInfo> out;
    for (unsigned k = 0; k < count && k < 65536; ++k) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(k), &name) ==
                FREEXL_OK &&
            name)
            out.push_back({KVLatin1FromUtf8(name), 0});
    }
    return out;
}

unsigned short KVDaoXlsDatabase::Select(const std::string& table) {
    if (!IsOpen()) throw KVDaoException("The data base is not open.");
    std::vector<KVDaoTableInfo> sheets = GetTableDefs();
    for (size_t k = 0; k < sheets.size(); ++k)
        if (strcasequal(sheets[k].name.c_str(), table.c_str())) {
            if (freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(k)) !=
                FREEXL_OK)
                break;
            return static_cast<unsigned short>(k);
        }
    throw KVDaoException("There is no sheet named \"" + table + "\".");
}

KVDaoVariant KVDaoXlsDatabase::Cell(unsigned row, unsigned short column) const {
    FreeXL_CellValue v;
    if (freexl_get_cell_value(m_handle, row, column, &v) != FREEXL_OK) return KVDaoVariant::null();
    double d;
    switch (v.type) {
    case FREEXL_CELL_INT:
        return KVDaoVariant::real(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return KVDaoVariant::real(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return KVDaoVariant::text(KVLatin1FromUtf8(v.value.text_value));
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
        if (KVParseIsoDate(v.value.text_value, d))
            return KVDaoVariant::real(d, KVDaoVariant::kDate);
        return KVDaoVariant();
    case FREEXL_CELL_TIME:
        if (KVParseIsoDate((std::string("1899-12-30 ") + v.value.text_value).c_str(), d))
            return KVDaoVariant::real(d, KVDaoVariant::kDate);
        return KVDaoVariant();
    default:
        return KVDaoVariant::null();
    }
}

std::vector<KVDaoFieldInfo> KVDaoXlsDatabase::GetFields(const std::string& table) {
    Select(table);
    unsigned rows = 0;
    unsigned short columns = 0;
    freexl_worksheet_dimensions(m_handle, &rows, &columns);
    if (rows == 0 || columns == 0) throw KVDaoException("The sheet \"" + table + "\" is empty.");
    std::vector<KVDaoFieldInfo> out;
    for (unsigned short c = 0; c < columns; ++c) {
        KVDaoVariant head = Cell(0, c);
        cstr name;
        if (VariantToText(name, head, "") || !*name) name.set("F", std::to_string(c + 1).c_str());
        // The column's type is what its cells hold: any text makes it text.
        bool text = false, number = false, date = false;
        for (unsigned r = 1; r < rows && !text; ++r) {
            KVDaoVariant v = Cell(r, c);
            text = v.type == KVDaoVariant::kText;
            number = number || v.type == KVDaoVariant::kDouble;
            date = date || v.type == KVDaoVariant::kDate;
        }
        int32_t type = text ? kDaoText : number ? kDaoDouble : date ? kDaoDate : kDaoText;
        out.push_back({std::string(name), type});
    }
    return out;
}

std::unique_ptr<KVDaoFileDatabase::Rows> KVDaoXlsDatabase::ReadTable(const std::string& table) {
    return std::make_unique<KVDaoXlsRows>(this, table);
}

#endif
