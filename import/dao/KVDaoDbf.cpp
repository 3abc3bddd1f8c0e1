/*
 * Turns dBase tables into rows of KVDaoVariant through shapelib, and is compiled only where
 * KV_HAVE_SHAPELIB is defined. Open fixes the folder; after that GetFields and ReadTable pass a
 * table name through FileOf to get a path, and DbfFile opens and checks that path. fieldsOf maps
 * the library's column types to the engine's, and DbfRows uses the result to choose how the bytes
 * of a record are read. Listing or reading tables throws until Open has set the folder.
 */
#include "import/dao/KVDaoDbf.h"

#ifdef KV_HAVE_SHAPELIB

#include <dirent.h>
#include <fcntl.h>
#include <shapefil.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "import/KVDecimal.h"
#include "util/KVText.h"

namespace {

// More than four characters are required, so a file named just ".dbf", which would give a table
// without a name, is refused.
bool hasDbfExtension(const std::string& name) {
    return name.size() > 4 && strcasequal(name.substr(name.size() - 4).c_str(), ".dbf");
}

// A table file open for reading, closed with its scope.
struct DbfFile {
    DBFHandle h = nullptr;
    explicit DbfFile(const std::string& path) {
        struct stat st;
        // The library reads the header as it finds it: refuse what cannot hold one.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 33)
            throw KVDaoException("The table file " + path + " cannot be read.", path);
        h = DBFOpen(path.c_str(), "rb");
        if (!h) throw KVDaoException("The table file " + path + " is not a dBase table.", path);
        const int64_t records = DBFGetRecordCount(h);
        if (records < 0 || DBFGetFieldCount(h) <= 0) {
            // The destructor does not run for an object whose constructor throws, so the handle
            // has to be closed by hand on each failure from here on.
            DBFClose(h);
            h = nullptr;
            throw KVDaoException("The table file " + path + " is damaged.", path);
        }
        // A header that claims more records than the file holds is damaged.
        unsigned char head[12];
        int fd = ::open(path.c_str(), O_RDONLY);
        bool full = fd >= 0 && ::pread(fd, head, sizeof head, 0) == sizeof head;
        if (fd >= 0) ::close(fd);
        // Header length and record length are little-endian 16-bit numbers at bytes 8 and 10. With
        // a header of 97 bytes, records of 20 and a count of 10, the file must hold at least 97 +
        // 10 * 20 = 297 bytes. The 64-bit types keep the product from overflowing.
        const int64_t headerLength = head[8] | head[9] << 8;
        const int64_t recordLength = head[10] | head[11] << 8;
        if (!full || headerLength + records * recordLength > st.st_size) {
            DBFClose(h);
            h = nullptr;
            throw KVDaoException("The table file " + path + " is shorter than its header says.",
                                 path);
        }
    }
    ~DbfFile() {
        if (h) DBFClose(h);
    }
    // A copy would close the same handle a second time.
    DbfFile(const DbfFile&) = delete;
    DbfFile& operator=(const DbfFile&) = delete;
};

std::vector<KVDaoFieldInfo> fieldsOf(DBFHandle h) {
    std::vector<KVDaoFieldInfo> out;
    for (int k = 0; k < DBFGetFieldCount(h); ++k) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {0};
        int width = 0, decimals = 0;
        DBFFieldType t = DBFGetFieldInfo(h, k, name, &width, &decimals);
        const char native = DBFGetNativeFieldType(h, k);
        int32_t type = kDaoOther;
        switch (t) {
        case FTString:
            // A string column whose native letter is not C is taken as a memo, and DbfRows::value
            // gives no text for those.
            type = native == 'C' ? kDaoText : kDaoMemo;
            break;
        case FTInteger:
            type = kDaoLong;
            break;
        case FTDouble:
            type = kDaoDouble;
            break;
        case FTLogical:
            type = kDaoBoolean;
            break;
        case FTDate:
            type = kDaoDate;
            break;
        default:
            break;
        }
        out.push_back({name, type});
    }
    return out;
}

// Cuts blanks at the end only and takes a null pointer as an empty text.
std::string trimmed(const char* s) {
    std::string out(s ? s : "");
    size_t end = out.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : out.substr(0, end + 1);
}

class DbfRows : public KVDaoFileDatabase::Rows {
public:
    explicit DbfRows(const std::string& path) : m_file(path), m_fields(fieldsOf(m_file.h)) {}
    bool Next(std::vector<KVDaoVariant>& row) override {
        const int count = DBFGetRecordCount(m_file.h);
        // Deleted records stay in the file with a mark, so they are passed over here. m_at then
        // names the record that value reads, which is why it moves on only after the row is
        // filled.
        while (m_at < count && DBFIsRecordDeleted(m_file.h, m_at))
            ++m_at;
        if (m_at >= count) return false;
        row.assign(m_fields.size(), KVDaoVariant::null());
        for (size_t k = 0; k < m_fields.size(); ++k)
            row[k] = value(static_cast<int>(k));
        ++m_at;
        return true;
    }

private:
    KVDaoVariant value(int k) {
        const int32_t type = m_fields[static_cast<size_t>(k)].type;
        if (DBFIsAttributeNULL(m_file.h, m_at, k)) return KVDaoVariant::null();
        // The library returns its own buffer, which a later read overwrites, so the text is copied
        // at once. Both ends are then cut: a field holding "   12" becomes "12".
        std::string text = trimmed(DBFReadStringAttribute(m_file.h, m_at, k));
        size_t lead = text.find_first_not_of(' ');
        text = lead == std::string::npos ? std::string() : text.substr(lead);
        switch (type) {
        case kDaoLong:
        case kDaoDouble: {
            // Read by the strict number reader: a damaged field is unknown, not a zero.
            double d;
            if (KVParseDecimal(text.c_str(), &d)) return KVDaoVariant::null();
            // Whole numbers become integers only inside the 32-bit range: 2147483647 does,
            // 2147483648 stays a real, and so does -2147483648 because both bounds are exclusive.
            if (type == kDaoLong && d == std::trunc(d) && d > -2147483648.0 && d < 2147483648.0)
                return KVDaoVariant::integer(static_cast<int32_t>(d));
            return KVDaoVariant::real(d);
        }
        case kDaoBoolean: {
            // An empty field becomes '?', which is in neither set below and so ends as null. True
            // is held as -1.
            char c = text.empty() ? '?' : text[0];
            if (std::strchr("TtYy", c)) return KVDaoVariant::integer(-1, KVDaoVariant::kBool);
            if (std::strchr("FfNn", c)) return KVDaoVariant::integer(0, KVDaoVariant::kBool);
            return KVDaoVariant::null();
        }
        case kDaoDate: {
            double d;
            // The field holds eight digits, so 20240315 is rewritten as 2024-03-15 for the ISO
            // reader. The length test must come first, since substr throws on a start beyond the
            // end.
            if (text.size() == 8 &&
                KVParseIsoDate(
                    (text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2)).c_str(),
                    d))
                return KVDaoVariant::real(d, KVDaoVariant::kDate);
            return KVDaoVariant::null();
        }
        case kDaoText:
            return KVDaoVariant::text(text);
        // Memos and unmapped types give a default-built variant, not null().
        default:
            return KVDaoVariant();
        }
    }

    // Must stay declared before m_fields: members are built in this order, and fieldsOf needs the
    // open handle.
    DbfFile m_file;
    std::vector<KVDaoFieldInfo> m_fields;
    int m_at = 0;
};

} // namespace

// What was learnt belongs to the former folder, so it is dropped first. If FolderPath throws,
// m_folder keeps its former value.
void KVDaoDbfDatabase::Open(const std::string& folder) {
    Forget();
    m_folder = FolderPath(folder);
}

std::vector<KVDaoTableInfo> KVDaoDbfDatabase::GetTableDefs() {
    if (!IsOpen()) throw KVDaoException("The data base is not open.");
    // Judges by name alone and opens nothing, so a listed table can still fail in GetFields.
    // "Roads.DBF" is listed as "Roads".
    return FolderTables(m_folder, [](std::string& n) {
        if (!hasDbfExtension(n)) return false;
        n.resize(n.size() - 4);
        return true;
    });
}

// Searches the folder instead of joining strings, because the name is matched ignoring case too:
// "roads" finds "ROADS.DBF", and the path returned has the spelling on disk. A name with a '/' is
// refused, which keeps the lookup inside the folder. A folder that cannot be opened ends in the
// same exception as a missing table.
std::string KVDaoDbfDatabase::FileOf(const std::string& table) const {
    if (!IsOpen()) throw KVDaoException("The data base is not open.");
    if (table.find('/') == std::string::npos && !table.empty())
        if (DIR* d = opendir(m_folder.c_str())) {
            std::string found;
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (hasDbfExtension(n) && n.size() - 4 == table.size() &&
                    strcasequal(n.substr(0, n.size() - 4).c_str(), table.c_str()))
                    found = n;
            }
            closedir(d);
            if (!found.empty()) return m_folder + found;
        }
    throw KVDaoException("There is no table named \"" + table + "\".", table);
}

std::vector<KVDaoFieldInfo> KVDaoDbfDatabase::GetFields(const std::string& table) {
    DbfFile f(FileOf(table));
    return fieldsOf(f.h);
}

// The rows own their file handle, which stays open until they are destroyed.
std::unique_ptr<KVDaoFileDatabase::Rows> KVDaoDbfDatabase::ReadTable(const std::string& table) {
    return std::make_unique<DbfRows>(FileOf(table));
}
#endif
