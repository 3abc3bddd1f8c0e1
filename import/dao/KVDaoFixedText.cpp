/*
 * Reads fixed-width text files whose columns are described in the folder's schema.ini. readProfile
 * loads that file into maps, GetLayout turns one section into a Layout of columns and options, and
 * FixedRows cuts each line by the column widths, leaving FieldValue to convert the pieces. Table
 * names are file names with the last dot written as '#', so both directions of that change have to
 * agree. Open must come first, as the other calls build their paths from m_folder.
 */
#include "import/dao/KVDaoFixedText.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "import/KVDecimal.h"
#include "util/KVText.h"

namespace {

// Changes ASCII letters only, whatever the locale. Section names and keys are stored through it,
// so every lookup must lower its name as well.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The CR counts as a blank, so lines ending in CRLF lose it here.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// schema.ini: sections by lower-cased name, each a map of lower-cased keys.
using Profile = std::map<std::string, std::map<std::string, std::string>>;

// A file that cannot be opened gives an empty profile, not an error; GetTableDefs then lists
// nothing and GetLayout reports the table as absent. Two sections of the same name merge into one
// map.
Profile readProfile(const std::string& path) {
    Profile out;
    std::ifstream in(path, std::ios::binary);
    std::string line, section;
    bool inSection = false;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t end = line.find(']');
            // For "[Roads.txt]" the bracket is at 10, so 9 characters from position 1 give
            // "roads.txt" once lowered. Without a closing bracket the rest of the line is the
            // name.
            section =
                lower(trim(line.substr(1, end == std::string::npos ? std::string::npos : end - 1)));
            inSection = true;
            // Creates the section even if no key follows, so that GetLayout can tell a section
            // without columns from a missing one.
            out[section];
            continue;
        }
        size_t eq = line.find('=');
        // Keys ahead of the first section belong to no file and are ignored.
        if (!inSection || eq == std::string::npos) continue;
        std::string key = lower(trim(line.substr(0, eq)));
        // The first value of a key counts, as profile readers take it.
        out[section].emplace(key, trim(line.substr(eq + 1)));
    }
    return out;
}

// The whole-number names all become kDaoLong, so FieldValue needs one case for them. An unknown
// name is read as text. A type added here needs its case in FieldValue too, or its values come
// back as default-built variants.
int32_t typeOf(const std::string& name) {
    const std::string t = lower(name);
    if (t == "float" || t == "double") return kDaoDouble;
    if (t == "single") return kDaoSingle;
    if (t == "integer" || t == "short" || t == "long" || t == "byte") return kDaoLong;
    if (t == "date" || t == "datetime") return kDaoDate;
    if (t == "bit" || t == "boolean") return kDaoBoolean;
    if (t == "currency") return kDaoCurrency;
    if (t == "memo" || t == "longchar") return kDaoMemo;
    return kDaoText;
}

// A column key: name (possibly between double quotes), type, the word Width, the width.
bool parseColumn(const std::string& value, KVDaoFixedTextDatabase::Column& out) {
    std::vector<std::string> parts;
    size_t at = 0;
    std::string v = trim(value);
    if (!v.empty() && v[0] == '"') {
        size_t end = v.find('"', 1);
        if (end == std::string::npos) return false;
        parts.push_back(v.substr(1, end - 1));
        at = end + 1;
    }
    while (at < v.size()) {
        size_t a = v.find_first_not_of(" \t", at);
        if (a == std::string::npos) break;
        size_t b = v.find_first_of(" \t", a);
        parts.push_back(v.substr(a, b == std::string::npos ? std::string::npos : b - a));
        at = b == std::string::npos ? v.size() : b;
    }
    if (parts.size() < 4 || parts[0].empty()) return false;
    const std::string& w = parts[3];
    // At most five digits pass, so stoi cannot throw and the width cannot exceed 99999.
    if (w.empty() || w.size() > 5 || w.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int width = std::stoi(w);
    if (width <= 0) return false;
    out.name = parts[0];
    out.type = typeOf(parts[1]);
    out.width = width;
    return true;
}

// Maps "roads#txt" to "roads.txt". Just the last '#' changes, as tableOfFile changes just the last
// dot: "a.b.txt" becomes "a.b#txt" and comes back whole.
std::string fileOfTable(const std::string& table) {
    std::string file = table;
    size_t hash = file.rfind('#');
    if (hash != std::string::npos) file[hash] = '.';
    return file;
}

std::string tableOfFile(const std::string& file) {
    std::string table = file;
    size_t dot = table.rfind('.');
    if (dot != std::string::npos) table[dot] = '#';
    return table;
}

class FixedRows : public KVDaoFileDatabase::Rows {
public:
    explicit FixedRows(KVDaoFixedTextDatabase::Layout layout, const std::string& path)
        : m_layout(std::move(layout)), m_in(path, std::ios::binary) {
        if (!m_in) throw KVDaoException("The file " + path + " cannot be opened.", path);
        std::string line;
        // The names line is read and dropped, since the column names come from schema.ini.
        if (m_layout.namesLine) std::getline(m_in, line);
    }
    bool Next(std::vector<KVDaoVariant>& row) override {
        std::string line;
        // Empty lines, and those holding a lone CR, are no rows. A line of blanks is one, with
        // null in its columns.
        do {
            if (!std::getline(m_in, line)) return false;
            if (!line.empty() && line.back() == '\r') line.pop_back();
        } while (line.empty());
        row.resize(m_layout.columns.size());
        // Start of the current column, the sum of the widths before it: widths 10, 5 and 3 start
        // at 0, 10 and 15.
        size_t at = 0;
        for (size_t k = 0; k < m_layout.columns.size(); ++k) {
            const auto& c = m_layout.columns[k];
            row[k] = KVDaoFixedTextDatabase::FieldValue(m_layout, c, line.data(), line.size(), at);
            at += static_cast<size_t>(c.width);
        }
        return true;
    }

private:
    KVDaoFixedTextDatabase::Layout m_layout;
    std::ifstream m_in;
};

} // namespace

KVDaoVariant KVDaoFixedTextDatabase::FieldValue(const Layout& layout, const Column& column,
                                                const char* line, size_t length, size_t at) {
    // A line may end early; columns that start past its end are null. The test also keeps the
    // pointers below within the line.
    if (at >= length) return KVDaoVariant::null();
    // The column's bytes without the blanks (and CRs) at their ends.
    const char* first = line + at;
    // A column cut off by the end of the line keeps what is there: with length 12, start 10 and
    // width 5, two bytes are read.
    const char* last = line + std::min(length, at + static_cast<size_t>(column.width));
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (first < last && blank(*first))
        ++first;
    while (last > first && blank(last[-1]))
        --last;
    // A blank column is null for every type, so a text value is never empty.
    if (first == last) return KVDaoVariant::null();
    std::string field(first, last);
    switch (column.type) {
    case kDaoLong:
    case kDaoSingle:
    case kDaoDouble: {
        // With ',' as the symbol, "1,5" becomes "1.5" for the number reader, while "1.5" is null.
        if (layout.decimal != '.') {
            // Only the file's own decimal symbol is one; a '.' then is not a number.
            if (field.find('.') != std::string::npos) return KVDaoVariant::null();
            std::replace(field.begin(), field.end(), layout.decimal, '.');
        }
        double d;
        // KVParseDecimal returns nonzero on failure, whereas KVParseIsoDate below returns true on
        // success.
        if (KVParseDecimal(field.c_str(), &d)) return KVDaoVariant::null();
        if (column.type == kDaoLong && d == std::trunc(d) && d > -2147483648.0 && d < 2147483648.0)
            return KVDaoVariant::integer(static_cast<int32_t>(d));
        return KVDaoVariant::real(d);
    }
    case kDaoDate: {
        double d;
        return KVParseIsoDate(field.c_str(), d) ? KVDaoVariant::real(d, KVDaoVariant::kDate)
                                                : KVDaoVariant::null();
    }
    // True is held as -1, whichever of its spellings the file uses; an unlisted word is null.
    case kDaoBoolean: {
        std::string l = lower(field);
        if (l == "true" || l == "-1" || l == "1")
            return KVDaoVariant::integer(-1, KVDaoVariant::kBool);
        if (l == "false" || l == "0") return KVDaoVariant::integer(0, KVDaoVariant::kBool);
        return KVDaoVariant::null();
    }
    case kDaoText:
        return KVDaoVariant::text(std::move(field));
    default:
        return KVDaoVariant();
    }
}

void KVDaoFixedTextDatabase::Open(const std::string& folder) {
    Forget();
    m_folder = FolderPath(folder);
}

std::vector<KVDaoTableInfo> KVDaoFixedTextDatabase::GetTableDefs() {
    if (!IsOpen()) throw KVDaoException("The data base is not open.");
    Profile profile = readProfile(m_folder + "schema.ini");
    return FolderTables(m_folder, [&profile](std::string& n) {
        // The section is looked up by file name, so this has to happen before n is rewritten as
        // the table name. Files without a section, or with another format, are left out.
        auto s = profile.find(lower(n));
        if (s == profile.end()) return false;
        auto f = s->second.find("format");
        if (f == s->second.end() || !strcasequal(f->second.c_str(), "FixedLength")) return false;
        n = tableOfFile(n);
        return true;
    });
}

// Reads schema.ini anew on each call, so a changed description counts from the next call. It does
// not check that the data file exists; GetFields and FixedRows do that.
KVDaoFixedTextDatabase::Layout KVDaoFixedTextDatabase::GetLayout(const std::string& table) const {
    if (!IsOpen()) throw KVDaoException("The data base is not open.");
    const std::string file = fileOfTable(table);
    Profile profile = readProfile(m_folder + "schema.ini");
    auto s = profile.find(lower(file));
    // Refusing a '/' keeps the path inside the folder, even if schema.ini has a section of that
    // name.
    if (file.empty() || file.find('/') != std::string::npos || s == profile.end())
        throw KVDaoException("There is no table named \"" + table + "\" in schema.ini.", table);
    const auto& keys = s->second;
    Layout layout;
    layout.file = m_folder + file;
    auto k = keys.find("colnameheader");
    layout.namesLine = k != keys.end() && k->second == "True";
    k = keys.find("decimalsymbol");
    // A symbol that is not exactly one character is ignored and the Layout's own default stays.
    if (k != keys.end() && k->second.size() == 1) layout.decimal = k->second[0];
    // Columns run from col1 without a gap: with col1, col2 and col4, two are taken. A column's
    // start is the sum of the widths before it, so one that follows a gap could not be placed.
    for (int n = 1;; ++n) {
        k = keys.find("col" + std::to_string(n));
        Column c;
        if (k == keys.end() || !parseColumn(k->second, c)) break;
        layout.columns.push_back(c);
    }
    if (layout.columns.empty())
        throw KVDaoException("The section of " + file + " in schema.ini defines no column.", file);
    return layout;
}

std::vector<KVDaoFieldInfo> KVDaoFixedTextDatabase::GetFields(const std::string& table) {
    Layout layout = GetLayout(table);
    // Checked here so that a section whose file is missing, or is a folder, throws instead of
    // reporting fields.
    struct stat st;
    if (::stat(layout.file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw KVDaoException("The file " + layout.file + " cannot be opened.", layout.file);
    std::vector<KVDaoFieldInfo> out;
    for (const Column& c : layout.columns)
        out.push_back({c.name, c.type});
    return out;
}

std::unique_ptr<KVDaoFileDatabase::Rows>
KVDaoFixedTextDatabase::ReadTable(const std::string& table) {
    Layout layout = GetLayout(table);
    // Copied before the move: FixedRows takes the path by reference, and layout.file would have
    // lost its text to the moved Layout by the time the file is opened.
    std::string file = layout.file;
    return std::make_unique<FixedRows>(std::move(layout), file);
}
