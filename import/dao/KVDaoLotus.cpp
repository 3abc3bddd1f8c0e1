/*
 * Presents the worksheet files of a folder as tables. ReadCells turns a file's records into a map
 * sorted by row and column; its first stored row supplies the column names and the later ones the
 * data. GetTableDefs makes table names out of file names and FileOf finds the way back, for
 * GetFields and ReadTable alike. Each of these two parses the file anew, so the object itself
 * keeps only the folder and the naming options. A folder must be open before tables are listed or
 * read.
 */
#include "import/dao/KVDaoLotus.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>

#include "util/KVText.h"

namespace {

// 268,435,456 bytes; larger files are refused because ReadCells loads the whole file into memory.
constexpr int64_t kLargestSheet = int64_t{256} << 20;
constexpr uint32_t kColumns = 256;

// Low byte first, whatever the host's order: the bytes 34 12 (hex) give 0x1234. The caller must
// have checked that two bytes are there.
uint16_t u16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

double f64(const unsigned char* p) {
    uint64_t v = 0;
    // Starts at the last byte, the most significant one, so the eight bytes form the same bit
    // pattern on any host.
    for (int k = 7; k >= 0; --k)
        v = v << 8 | p[k];
    return std::bit_cast<double>(v);
}

bool endsWith(const std::string& name, const std::string& extension) {
    // The name must be longer than the extension: a file called just ".wks" would otherwise become
    // a table without a name.
    return name.size() > extension.size() &&
           strcasequal(name.substr(name.size() - extension.size()).c_str(), extension.c_str());
}

// Hands out the stored rows in order. A sheet row without any cell is not in the map, so it is
// skipped and does not come out as a row of nulls.
class CellRows : public KVDaoFileDatabase::Rows {
public:
    explicit CellRows(KVDaoLotusDatabase::Cells cells) : m_cells(std::move(cells)) {
        // The names row counts too, which gives the same width as GetFields computes.
        for (const auto& row : m_cells)
            for (const auto& cell : row.second)
                m_columns = std::max<size_t>(m_columns, cell.first + 1);
        m_at = m_cells.empty() ? m_cells.end() : std::next(m_cells.begin()); // past the names
    }
    bool Next(std::vector<KVDaoVariant>& row) override {
        if (m_at == m_cells.end()) return false;
        // Cells the sheet does not store stay null: a row with only A and C has a null B.
        row.assign(m_columns, KVDaoVariant::null());
        for (const auto& cell : m_at->second)
            row[cell.first] = cell.second;
        ++m_at;
        return true;
    }

private:
    KVDaoLotusDatabase::Cells m_cells;
    KVDaoLotusDatabase::Cells::const_iterator m_at;
    size_t m_columns = 0;
};

} // namespace

KVDaoLotusDatabase::Cells KVDaoLotusDatabase::ReadCells(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLargestSheet)
        throw KVDaoException("The worksheet " + path + " cannot be read.", path);
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    const KVDaoException damaged("The worksheet " + path + " is damaged.", path);
    if (b.size() < 6 || u16(&b[0]) != 0) throw KVDaoException(damaged); // begins with its BOF
    Cells cells;
    size_t at = 0;
    bool ended = false;
    while (!ended) {
        // A file that runs out before its end record is damaged. Each pass moves on by at least
        // four bytes, so the loop cannot stall.
        if (at + 4 > b.size()) throw KVDaoException(damaged);
        const uint16_t type = u16(&b[at]);
        const size_t length = u16(&b[at + 2]);
        const unsigned char* p = &b[at + 4];
        if (at + 4 + length > b.size()) throw KVDaoException(damaged);
        at += 4 + length;
        // Cells: a format byte, the column and the row, then the value.
        uint32_t column = length >= 5 ? u16(p + 1) : 0, row = length >= 5 ? u16(p + 3) : 0;
        // A worksheet has 256 columns, A to IV.
        if (column >= kColumns && (type >= 0x0D && type <= 0x10)) throw KVDaoException(damaged);
        // A record under five bytes left column and row at 0, but each cell case tests its own
        // minimum length before using them.
        switch (type) {
        case 0x01: // end of file
            ended = true;
            break;
        case 0x0D: // integer
            if (length < 7) throw KVDaoException(damaged);
            // The cast restores the sign: FF FF is -1, not 65535. The value is stored as a real,
            // like those of number cells.
            cells[row][column] = KVDaoVariant::real(static_cast<int16_t>(u16(p + 5)));
            break;
        case 0x0E: // number
        case 0x10: // formula, with its value first
            // Five bytes of cell header and eight of value; what follows in a formula record is
            // not read.
            if (length < 13) throw KVDaoException(damaged);
            cells[row][column] = KVDaoVariant::real(f64(p + 5));
            break;
        case 0x0F: { // label: an alignment character, then the text up to its NUL
            if (length < 6) throw KVDaoException(damaged);
            const char* text = reinterpret_cast<const char*>(p + 5);
            // The bound ends a label without a NUL at the end of its record.
            size_t n = strnlen(text, length - 5);
            std::string s(text, n);
            // Only one alignment character goes: 'Total becomes Total, while a text that starts
            // with none of the four is kept whole.
            if (!s.empty() && std::strchr("'\"^\\", s[0])) s.erase(0, 1);
            cells[row][column] = KVDaoVariant::text(s);
            break;
        }
        default:
            break;
        }
    }
    return cells;
}

void KVDaoLotusDatabase::Open(const std::string& folder) {
    Forget();
    m_folder = FolderPath(folder);
}

std::vector<KVDaoTableInfo> KVDaoLotusDatabase::GetTableDefs() {
    if (!IsOpen()) throw KVDaoException("The data base is not open.");
    return FolderTables(m_folder, [this](std::string& n) {
        if (!endsWith(n, m_extension)) return false;
        // The extension begins with its dot: in sales.wks that is index 9 - 4 = 5, giving
        // sales#wks.
        if (m_replaceDot)
            n[n.size() - m_extension.size()] = '#';
        else
            n.resize(n.size() - m_extension.size());
        return true;
    });
}

std::string KVDaoLotusDatabase::FileOf(const std::string& table) const {
    if (!IsOpen()) throw KVDaoException("The data base is not open.");
    for (const KVDaoTableInfo& t : const_cast<KVDaoLotusDatabase*>(this)->GetTableDefs())
        if (strcasequal(t.name.c_str(), table.c_str())) {
            std::string file = t.name;
            // "#wks" is as long as ".wks", so cutting the extension's length leaves the bare file
            // name.
            if (m_replaceDot) file.resize(file.size() - m_extension.size());
            std::string wanted = file + m_extension;
            // The file's own spelling of the extension.
            if (DIR* d = opendir(m_folder.c_str())) {
                // The extension was added in its configured spelling; a file stored as SALES.WKS
                // is found by comparing without case. If the folder cannot be listed, the
                // configured spelling stands.
                while (dirent* e = readdir(d))
                    if (strcasequal(e->d_name, wanted.c_str())) wanted = e->d_name;
                closedir(d);
            }
            return m_folder + wanted;
        }
    throw KVDaoException("There is no table named \"" + table + "\".", table);
}

std::vector<KVDaoFieldInfo> KVDaoLotusDatabase::GetFields(const std::string& table) {
    Cells cells = ReadCells(FileOf(table));
    if (cells.empty()) throw KVDaoException("The worksheet of \"" + table + "\" is empty.");
    // One walk over the cells: which columns exist, and which hold a text or a number below
    // the names row.
    size_t columns = 0;
    for (const auto& row : cells)
        if (!row.second.empty())
            columns = std::max<size_t>(columns, row.second.rbegin()->first + 1);
    // char rather than bool, since the elements of a vector<bool> do not support |=.
    std::vector<char> text(columns, 0), number(columns, 0);
    for (auto r = std::next(cells.begin()); r != cells.end(); ++r)
        for (const auto& cell : r->second) {
            text[cell.first] |= cell.second.type == KVDaoVariant::kText;
            number[cell.first] |= cell.second.type == KVDaoVariant::kDouble;
        }
    const auto& names = cells.begin()->second;
    std::vector<KVDaoFieldInfo> out;
    for (uint32_t c = 0; c < columns; ++c) {
        cstr name;
        auto h = names.find(c);
        // A column without a usable name is called by its position: the third one (c = 2) becomes
        // F3.
        if (h == names.end() || VariantToText(name, h->second, "") || !*name)
            name.set("F", std::to_string(c + 1).c_str());
        // One text is enough to make the column text: 1, "n/a", 2 is text. A column with no values
        // below the names is text as well.
        out.push_back({std::string(name), text[c] || !number[c] ? kDaoText : kDaoDouble});
    }
    return out;
}

std::unique_ptr<KVDaoFileDatabase::Rows> KVDaoLotusDatabase::ReadTable(const std::string& table) {
    // The cells are moved into the reader, so the file is not needed while rows are fetched.
    // Values keep their own type, so a text column can still yield numbers.
    return std::make_unique<CellRows>(ReadCells(FileOf(table)));
}
