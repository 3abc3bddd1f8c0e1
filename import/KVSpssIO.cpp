/*
 * Loads a whole SPSS system file into memory through ReadStat and serves it by integer handles and
 * return codes. Opening a file parses it in one go; ReadStat's callbacks fill row-major arrays of
 * numbers and texts, which stay unchanged from then on. Reading a case merely moves the handle's
 * cursor, and the value getters index the arrays with it, so a case must be read before a value is
 * asked for. Closing a handle leaves its data in a cache of one entry, which the next open reuses
 * if the file is still the same. The handle table and the cache are shared by the functions here
 * without a lock.
 */
#include "import/KVSpssIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "util/KVText.h"

#ifdef KV_HAVE_READSTAT
#include <readstat.h>
#endif

namespace {

// Numeric and text variables are numbered apart, because their values lie in separate arrays. With
// the variables A (number), B (text), C (number), the columns are 0, 0 and 1. The position in
// SpssData::vars, plus one, is the variable's handle.
struct SpssVar {
    std::string name; // Latin-1
    bool text = false;
    int width = 0;   // of a text variable
    int column = 0;  // among the numeric or among the text variables
    int fmtType = 0; // 0 when the print format is not known
    int fmtWidth = 0;
    int fmtDecimals = 0;
};

// Tells whether a path still leads to the file that was parsed: the same inode on the same device,
// with size and modification time unchanged. The default size of -1 matches no real file.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    struct timespec modified = {0, 0};
    bool operator==(const FileId& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

// A whole file as read: the cases row after row, numbers as doubles (system-missing as
// -DBL_MAX), texts in one arena.
struct SpssData {
    FileId id;
    std::vector<SpssVar> vars;
    int numCount = 0, textCount = 0;
    // Stays -1 when the header gives no count; parseFile then has nothing to compare the rows
    // with.
    int64_t headerCount = -1;
    int64_t rows = 0;
    std::vector<double> numbers;
    // Offsets into the arena, not pointers, because the arena moves in memory as it grows during
    // the parse.
    std::vector<uint64_t> textStart;
    std::vector<uint32_t> textLength;
    std::string arena;
};

// One open handle. Several handles may share the data, but each has its own cursor, which is -1
// until the first case is read.
struct OpenFile {
    std::shared_ptr<const SpssData> data;
    int64_t current = -1;
};

// Handle n lives at index n - 1. A closed handle leaves a null entry, so that the other handles
// keep their numbers and KVSpssOpenRead can fill the gap.
std::vector<std::unique_ptr<OpenFile>> s_files;
std::shared_ptr<const SpssData> s_cache;

OpenFile* fileOf(int handle) {
    if (handle < 1 || static_cast<size_t>(handle) > s_files.size()) return nullptr;
    return s_files[static_cast<size_t>(handle) - 1].get();
}

// The variable a handle names; null when it names none.
const SpssVar* varOf(const OpenFile* f, double handle) {
    // Written as !(handle >= 1) so that a NaN is refused as well, before the conversion to an
    // integer.
    if (!f || !(handle >= 1) || handle > static_cast<double>(f->data->vars.size())) return nullptr;
    const size_t i = static_cast<size_t>(handle);
    // A fraction names no variable: 2.5 becomes 2, which differs from 2.5.
    if (static_cast<double>(i) != handle) return nullptr;
    return &f->data->vars[i - 1];
}

// Unicode code point to Windows-1252; -1 when it has no place there.
int toWindows1252(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    static const uint16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // The table's index is the offset from 0x80: 0x20AC stands first and gives byte 0x80, 0x0178
    // stands last and gives 0x9F.
    for (int i = 0; i < 32; ++i)
        if (high[i] == cp) return 0x80 + i;
    if (cp >= 0x80 && cp <= 0x9F) return static_cast<int>(cp); // C1 controls as Latin-1
    return -1;
}

// Appends UTF-8 text as Windows-1252; false on a character it cannot hold or bad UTF-8.
bool appendLatin1(std::string& out, const char* s, size_t n) {
    // The leading ASCII run, often the whole text, is copied in one piece; the loop below decodes
    // from the first other byte on. On failure, out keeps what was appended up to then.
    size_t i = 0;
    while (i < n && static_cast<unsigned char>(s[i]) < 0x80)
        ++i;
    out.append(s, i);
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        int extra;
        if (c < 0x80)
            cp = c, extra = 0;
        else if ((c & 0xE0) == 0xC0)
            cp = c & 0x1F, extra = 1;
        else if ((c & 0xF0) == 0xE0)
            cp = c & 0x0F, extra = 2;
        else if ((c & 0xF8) == 0xF0)
            cp = c & 0x07, extra = 3;
        else
            return false;
        // The last byte of the sequence is at i + extra and must lie before n, or the text ends in
        // the middle of a character.
        if (i + static_cast<size_t>(extra) >= n) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits. For C3 A9 the lead byte gives 3, then 3 << 6 |
            // 0x29 is 0xE9, which is stored as one byte.
            cp = cp << 6 | (d & 0x3F);
        }
        int b = toWindows1252(cp);
        if (b < 0) return false;
        out.push_back(static_cast<char>(b));
        i += 1 + static_cast<size_t>(extra);
    }
    return true;
}

// Print format names of SPSS and their type codes.
struct FormatName {
    const char* name;
    int type;
};
const FormatName kFormats[] = {
    {"A", 1},      {"AHEX", 2},  {"COMMA", 3}, {"DOLLAR", 4},    {"F", 5},      {"IB", 6},
    {"PIBHEX", 7}, {"P", 8},     {"PIB", 9},   {"PK", 10},       {"RB", 11},    {"RBHEX", 12},
    {"Z", 15},     {"N", 16},    {"E", 17},    {"DATE", 20},     {"TIME", 21},  {"DATETIME", 22},
    {"ADATE", 23}, {"JDATE", 24}, {"DTIME", 25}, {"WKDAY", 26},  {"MONTH", 27}, {"MOYR", 28},
    {"QYR", 29},   {"WKYR", 30}, {"PCT", 31},  {"DOT", 32},      {"CCA", 33},   {"CCB", 34},
    {"CCC", 35},   {"CCD", 36},  {"CCE", 37},  {"EDATE", 38},    {"SDATE", 39},
};

// "F8.2" into type 5, width 8, decimals 2; false when the name is not one of SPSS.
bool parseFormat(const char* text, SpssVar& v) {
    // The result is written to v only at the end, so a format that is refused leaves v as it was.
    // "F8" is accepted with decimals 0.
    if (!text) return false;
    size_t n = 0;
    while (text[n] >= 'A' && text[n] <= 'Z')
        ++n;
    int type = 0;
    // The length is compared too, or "DATE" would also match the start of "DATETIME".
    for (const FormatName& f : kFormats)
        if (std::strlen(f.name) == n && std::strncmp(f.name, text, n) == 0) type = f.type;
    if (!type) return false;
    const char* p = text + n;
    int width = 0, decimals = 0;
    // The limit keeps the number from overflowing. For "F1234567" the loop stops at 123456, the 7
    // is left over, and the check for the end of the text refuses the format.
    while (*p >= '0' && *p <= '9' && width < 100000)
        width = width * 10 + (*p++ - '0');
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9' && decimals < 100000)
            decimals = decimals * 10 + (*p++ - '0');
    }
    if (*p) return false;
    v.fmtType = type;
    v.fmtWidth = width;
    v.fmtDecimals = decimals;
    return true;
}

#ifdef KV_HAVE_READSTAT

// State shared by the ReadStat callbacks during one parse. A callback that aborts puts its reason
// in failure, since the library itself would report no more than an abort.
struct ParseContext {
    SpssData* data;
    std::vector<int> slotOf; // by readstat's variable index: column * 2 + 1 for a text, -1 none
    int64_t capacity = 0; // rows the value arrays hold
    int failure = 0;
    int64_t fileSize = 0;
    int64_t varCount = 0;
};

// Has to run before the first value arrives, because reserveRows sizes the arrays from these two
// counts.
int onMetadata(readstat_metadata_t* m, void* ctx) {
    auto* c = static_cast<ParseContext*>(ctx);
    c->data->headerCount = readstat_get_row_count(m);
    c->varCount = readstat_get_var_count(m);
    return READSTAT_HANDLER_OK;
}

// Room for the cases the header announces, as far as the file can hold them: every value
// of a case takes at least a byte; beyond that the arrays grow as cases come.
void reserveRows(ParseContext* c, int64_t needed) {
    SpssData& d = *c->data;
    // Doubling keeps the number of reallocations small as cases arrive.
    int64_t rows = c->capacity < 1024 ? 1024 : c->capacity * 2;
    if (c->capacity == 0 && d.headerCount > 0) {
        // A false count in the header must not cause a huge allocation. With 1,000,000 announced
        // cases, 10 variables and a file of 2,000,000 bytes, fit is 200,000 and room is made for
        // that many rows.
        const int64_t fit = c->fileSize / (c->varCount > 0 ? c->varCount : 1);
        rows = std::max<int64_t>(rows, std::min<int64_t>(d.headerCount, fit));
    }
    // needed is a row index counted from 0, so row 1024 takes 1025 rows.
    rows = std::max(rows, needed + 1);
    // The rows are laid out with numCount and textCount as stride, so both counts must be final
    // before the first value is stored; a later variable would shift the rows already there.
    d.numbers.resize(static_cast<size_t>(rows * d.numCount));
    d.textStart.resize(static_cast<size_t>(rows * d.textCount));
    d.textLength.resize(static_cast<size_t>(rows * d.textCount));
    // A first guess of 16 bytes per text, but no more than the file's size; the arena still grows
    // if that is too little.
    if (c->capacity == 0) d.arena.reserve(static_cast<size_t>(std::min<int64_t>(c->fileSize, rows * d.textCount * 16)));
    c->capacity = rows;
}

// Called by ReadStat for a variable before the values come. It hands out the column and records in
// slotOf where onValue is to put the values. Exceptions are caught here so that none passes
// through the C library.
int onVariable(int index, readstat_variable_t* var, const char*, void* ctx) {
    auto* c = static_cast<ParseContext*>(ctx);
    try {
        SpssVar v;
        const char* name = readstat_variable_get_name(var);
        if (!appendLatin1(v.name, name, std::strlen(name))) {
            c->failure = kSpssReadError;
            return READSTAT_HANDLER_ABORT;
        }
        v.text = readstat_variable_get_type_class(var) == READSTAT_TYPE_CLASS_STRING;
        v.width = v.text ? static_cast<int>(readstat_variable_get_storage_width(var)) : 0;
        // KVSpssGetVarNames reports 0 for a numeric variable, so a text variable needs a width of
        // at least 1 to be told apart.
        if (v.text && v.width < 1) v.width = 1;
        v.column = v.text ? c->data->textCount++ : c->data->numCount++;
        if (!parseFormat(readstat_variable_get_format(var), v)) v.fmtType = 0;
        // No failure is set here; parseFile turns the library's abort code into kSpssInvalidFile
        // through codeOf.
        if (index < 0) return READSTAT_HANDLER_ABORT;
        if (static_cast<size_t>(index) >= c->slotOf.size())
            c->slotOf.resize(static_cast<size_t>(index) + 1, -1);
        // Column and kind packed into one number: column 3 gives 6 for a number and 7 for a text.
        // onValue takes them apart with slot >> 1 and slot & 1.
        c->slotOf[static_cast<size_t>(index)] = v.column * 2 + (v.text ? 1 : 0);
        c->data->vars.push_back(std::move(v));
    } catch (const std::bad_alloc&) {
        c->failure = kSpssNoMemory;
        return READSTAT_HANDLER_ABORT;
    }
    return READSTAT_HANDLER_OK;
}

// Stores one value at row * count + column of the array for its kind. A value whose variable was
// not announced through onVariable ends the parse.
int onValue(int obs, readstat_variable_t* var, readstat_value_t value, void* ctx) {
    auto* c = static_cast<ParseContext*>(ctx);
    SpssData& d = *c->data;
    const int index = readstat_variable_get_index(var);
    if (obs < 0 || index < 0 || static_cast<size_t>(index) >= c->slotOf.size() ||
        c->slotOf[static_cast<size_t>(index)] < 0) {
        c->failure = kSpssInvalidFile;
        return READSTAT_HANDLER_ABORT;
    }
    const int slot = c->slotOf[static_cast<size_t>(index)];
    try {
        if (obs >= c->capacity) reserveRows(c, obs);
        // The highest case seen plus one; parseFile compares it with the count in the header.
        if (obs >= d.rows) d.rows = int64_t{obs} + 1;
        const size_t column = static_cast<size_t>(slot >> 1);
        if (slot & 1) {
            const size_t at = static_cast<size_t>(obs) * static_cast<size_t>(d.textCount) + column;
            const char* s = readstat_string_value(value);
            // Taken before the append, so the length is the number of converted bytes, which may
            // be smaller than in UTF-8. A null string leaves the arena as it is and is stored with
            // length 0.
            const size_t start = d.arena.size();
            if (s && !appendLatin1(d.arena, s, std::strlen(s))) {
                c->failure = kSpssReadError;
                return READSTAT_HANDLER_ABORT;
            }
            d.textStart[at] = start;
            d.textLength[at] = static_cast<uint32_t>(d.arena.size() - start);
            d.arena.push_back('\0'); // so a case view hands out texts as they are
        } else {
            double x = readstat_double_value(value);
            // NaN is folded into the system-missing value too, so that callers can test for a
            // missing number with a plain comparison, which a NaN would fail.
            if (readstat_value_is_system_missing(value) || std::isnan(x)) x = -DBL_MAX;
            d.numbers[static_cast<size_t>(obs) * static_cast<size_t>(d.numCount) + column] = x;
        }
    } catch (const std::bad_alloc&) {
        c->failure = kSpssNoMemory;
        return READSTAT_HANDLER_ABORT;
    } catch (const std::length_error&) {
        // Thrown by a container asked for more than its maximum size; treated like a lack of
        // memory.
        c->failure = kSpssNoMemory;
        return READSTAT_HANDLER_ABORT;
    }
    return READSTAT_HANDLER_OK;
}

// The library's messages are dropped; callers work with the codes from codeOf.
void onError(const char*, void*) {}

// Reduces ReadStat's errors to the codes of this interface. Whatever is not listed, an abort by a
// callback included, counts as an invalid file.
int codeOf(readstat_error_t e) {
    switch (e) {
    case READSTAT_OK:
        return kSpssOk;
    case READSTAT_ERROR_OPEN:
        return kSpssFileOpenError;
    case READSTAT_ERROR_READ:
    case READSTAT_ERROR_SEEK:
    case READSTAT_ERROR_ROW_COUNT_MISMATCH:
    case READSTAT_ERROR_CONVERT:
    case READSTAT_ERROR_CONVERT_BAD_STRING:
    case READSTAT_ERROR_CONVERT_SHORT_STRING:
    case READSTAT_ERROR_CONVERT_LONG_STRING:
        return kSpssReadError;
    case READSTAT_ERROR_MALLOC:
        return kSpssNoMemory;
    case READSTAT_ERROR_UNSUPPORTED_COMPRESSION:
        return kSpssBadCompression;
    case READSTAT_ERROR_UNSUPPORTED_FILE_FORMAT_VERSION:
    case READSTAT_ERROR_UNSUPPORTED_CHARSET:
        return kSpssBadVersion;
    default:
        return kSpssInvalidFile;
    }
}

// Needs data.id to be filled in, since the file size limits the first allocation. On failure data
// may be half filled and has to be thrown away.
int parseFile(const char* path, SpssData& data) {
    readstat_parser_t* parser = readstat_parser_init();
    if (!parser) return kSpssNoMemory;
    ParseContext ctx{&data, {}, 0, 0, static_cast<int64_t>(data.id.size), 0};
    readstat_set_metadata_handler(parser, onMetadata);
    readstat_set_variable_handler(parser, onVariable); // the library needs one
    readstat_set_value_handler(parser, onValue);
    readstat_set_error_handler(parser, onError);
    readstat_error_t e = readstat_parse_sav(parser, path, &ctx);
    readstat_parser_free(parser);
    // Comes before the library's own result, which after an abort would hide the actual cause,
    // such as a lack of memory.
    if (ctx.failure) return ctx.failure;
    if (e != READSTAT_OK) return codeOf(e);
    // Fewer cases than the header promises: the file was cut short.
    if (data.headerCount >= 0 && data.rows != data.headerCount) return kSpssReadError;
    // KVSpssGetNumberofCases returns the count as an int32_t.
    if (data.headerCount > INT32_MAX) return kSpssInvalidFile;
    // Cuts off the spare rows left by the growth in steps, so that the arrays end with the last
    // case.
    if (data.rows < static_cast<int64_t>(ctx.capacity)) {
        data.numbers.resize(static_cast<size_t>(data.rows * data.numCount));
        data.textStart.resize(static_cast<size_t>(data.rows * data.textCount));
        data.textLength.resize(static_cast<size_t>(data.rows * data.textCount));
    }
    return kSpssOk;
}

#else

// Built without ReadStat, a file that passes the checks in openData is reported as one that cannot
// be opened.
int parseFile(const char*, SpssData&) {
    return kSpssFileOpenError;
}

#endif

// Gives out the parsed data of a path, from the cache when the file's identity matches. Before any
// parsing, the path must be a regular file that begins with one of the two signatures. The cache
// is filled on closing, so a second open while the first handle is in use parses again, unless the
// cache already holds the file.
int openData(const char* path, std::shared_ptr<const SpssData>& out) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kSpssFileOpenError;
    struct stat st;
    char magic[4] = {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bool sav = ok && ::pread(fd, magic, 4, 0) == 4 &&
               (std::memcmp(magic, "$FL2", 4) == 0 || std::memcmp(magic, "$FL3", 4) == 0);
    ::close(fd);
    if (!ok) return kSpssFileOpenError;
    if (!sav) return kSpssInvalidFile;
    FileId id{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    if (s_cache && s_cache->id == id) {
        out = s_cache;
        return kSpssOk;
    }
    // Let go before the parse, so that the old data, unless a handle still uses it, does not take
    // up memory next to the new.
    s_cache.reset();
    auto data = std::make_shared<SpssData>();
    data->id = id;
    int r = parseFile(path, *data);
    if (r) return r;
    out = std::move(data);
    return kSpssOk;
}

} // namespace

// Returns a handle of 1 or more whose cursor stands before the first case. On an error fileHandle
// is not written.
int KVSpssOpenRead(const char* path, int* fileHandle) {
    if (!path || !fileHandle) return kSpssFileOpenError;
    try {
        auto f = std::make_unique<OpenFile>();
        if (int r = openData(path, f->data)) return r;
        // The first free entry is used again, so the number of a closed handle may later stand for
        // another file.
        for (size_t i = 0; i < s_files.size(); ++i) {
            if (!s_files[i]) {
                s_files[i] = std::move(f);
                *fileHandle = static_cast<int>(i) + 1;
                return kSpssOk;
            }
        }
        s_files.push_back(std::move(f));
        *fileHandle = static_cast<int>(s_files.size());
        return kSpssOk;
    } catch (const std::bad_alloc&) {
        return kSpssNoMemory;
    } catch (const std::length_error&) {
        return kSpssNoMemory;
    }
}

int KVSpssCloseRead(int fileHandle) {
    OpenFile* f = fileOf(fileHandle);
    if (!f) return kSpssInvalidHandle;
    // The cache takes its share before the entry is destroyed, so the data lives on for a quick
    // reopening. It replaces whatever was cached and stays until KVSpssReleaseCache, the next
    // close or the opening of a different file.
    s_cache = f->data;
    s_files[static_cast<size_t>(fileHandle) - 1].reset();
    return kSpssOk;
}

void KVSpssReleaseCache() {
    // Open handles hold their own share of the data and are not affected.
    s_cache.reset();
}

int KVSpssGetVarHandle(int fileHandle, const char* name, double* varHandle) {
    OpenFile* f = fileOf(fileHandle);
    if (!f) return kSpssInvalidHandle;
    if (!name || !varHandle) return kSpssVarNotFound;
    const std::vector<SpssVar>& vars = f->data->vars;
    for (size_t i = 0; i < vars.size(); ++i) {
        // The first match in file order wins. Stored names are in the single-byte form made by
        // appendLatin1, so the name asked for must be in that encoding too.
        if (strcasequal(vars[i].name.c_str(), name)) {
            *varHandle = static_cast<double>(i + 1);
            return kSpssOk;
        }
    }
    return kSpssVarNotFound;
}

double KVSpssSysmisVal() {
    // The same value onValue stores for a missing number, so callers can compare for equality.
    return -DBL_MAX;
}

int KVSpssGetValueNumeric(int fileHandle, double varHandle, double* value) {
    OpenFile* f = fileOf(fileHandle);
    const SpssVar* v = varOf(f, varHandle);
    // varOf returns null for a null file, so this one test covers a bad file handle and a bad
    // variable handle.
    if (!v || !value) return kSpssInvalidHandle;
    if (v->text) return kSpssTextVariable;
    if (f->current < 0) return kSpssNoCase;
    const SpssData& d = *f->data;
    *value = d.numbers[static_cast<size_t>(f->current) * static_cast<size_t>(d.numCount) +
                       static_cast<size_t>(v->column)];
    return kSpssOk;
}

namespace {

// Finds the current case's text without copying it. The pointer leads into the arena and holds as
// long as the parsed data does.
int textOf(int fileHandle, double varHandle, const char** text, uint32_t* length) {
    OpenFile* f = fileOf(fileHandle);
    const SpssVar* v = varOf(f, varHandle);
    if (!v) return kSpssInvalidHandle;
    if (!v->text) return kSpssNumericVariable;
    if (f->current < 0) return kSpssNoCase;
    const SpssData& d = *f->data;
    const size_t at = static_cast<size_t>(f->current) * static_cast<size_t>(d.textCount) +
                      static_cast<size_t>(v->column);
    *text = d.arena.data() + d.textStart[at];
    *length = d.textLength[at];
    return kSpssOk;
}

} // namespace

int KVSpssGetValueChar(int fileHandle, double varHandle, char* buffer, int size) {
    if (!buffer || size < 1) return kSpssBufferTooShort;
    const char* text;
    uint32_t length;
    if (int r = textOf(fileHandle, varHandle, &text, &length)) return r;
    // The terminator needs a byte as well: a text of 8 bytes fits a buffer of 9. With 8, the first
    // 7 bytes and a terminator are delivered along with kSpssBufferTooShort.
    if (length >= static_cast<uint32_t>(size)) {
        std::memcpy(buffer, text, static_cast<size_t>(size) - 1);
        buffer[size - 1] = '\0';
        return kSpssBufferTooShort;
    }
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return kSpssOk;
}

// The length leaves out the terminator, so a buffer for KVSpssGetValueChar needs one byte more.
int KVSpssGetValueCharLength(int fileHandle, double varHandle, int* length) {
    const char* text;
    uint32_t n;
    if (!length) return kSpssInvalidHandle;
    if (int r = textOf(fileHandle, varHandle, &text, &n)) return r;
    *length = static_cast<int>(n);
    return kSpssOk;
}

namespace {

// Days from 1970-01-01 of a date of the Gregorian calendar, and back.
int64_t daysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years too, where plain division would round towards zero. An era is
    // 400 years, or 146097 days.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 1582-10-14, era is 3 and doe
    // 139749, which gives day -141428.
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365, so that the last day of a leap year does not
    // fall into the next.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Months are counted from March as 0, so 7 is October, while 10 and 11 are January and
    // February of the following calendar year, which the next line adds.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

} // namespace

int KVSpssConvertDate(double value, int* day, int* month, int* year) {
    // The SPSS calendar starts on 1582-10-14; later than year 9999 is no date either.
    if (!std::isfinite(value) || value < 0 || value >= 86400.0 * 3652059 * 2)
        return kSpssInvalidDate;
    // Drops the time of day. A value of 12219379200 seconds is 141428 days, which leads to
    // 1970-01-01.
    const int64_t days = static_cast<int64_t>(std::floor(value / 86400));
    int64_t y;
    int m, d;
    civilFromDays(daysFromCivil(1582, 10, 14) + days, y, m, d);
    *day = d;
    *month = m;
    *year = static_cast<int>(y);
    return kSpssOk;
}

int KVSpssConvertTime(int32_t* days, int* hours, int* minutes, double* seconds, double value) {
    // The limit lets the day count fit an int32_t.
    if (!std::isfinite(value) || std::fabs(value) >= 86400.0 * INT32_MAX) return kSpssInvalidDate;
    // Rounds towards zero, so the parts carry the sign of the value: -90061 gives -1 day, -1 hour,
    // -1 minute and -1 second.
    const double whole = std::trunc(value / 86400);
    double rest = value - whole * 86400; // same sign as value
    const double h = std::trunc(rest / 3600);
    rest -= h * 3600;
    const double m = std::trunc(rest / 60);
    rest -= m * 60;
    *days = static_cast<int32_t>(whole);
    *hours = static_cast<int>(h);
    *minutes = static_cast<int>(m);
    *seconds = rest;
    return kSpssOk;
}

// Hands out copies that the caller must give back to KVSpssFreeVarNames with the same count. The
// three results are written only on success.
int KVSpssGetVarNames(int fileHandle, int* count, char*** names, int** kinds) {
    OpenFile* f = fileOf(fileHandle);
    if (!f) return kSpssInvalidHandle;
    if (!count || !names || !kinds) return kSpssInvalidHandle;
    const std::vector<SpssVar>& vars = f->data->vars;
    const size_t n = vars.size();
    // At least one element is asked for, because calloc may return null for a size of 0, which
    // would look like a lack of memory.
    char** list = static_cast<char**>(std::calloc(n ? n : 1, sizeof(char*)));
    int* k = static_cast<int*>(std::calloc(n ? n : 1, sizeof(int)));
    if (!list || !k) {
        std::free(list);
        std::free(k);
        return kSpssNoMemory;
    }
    for (size_t i = 0; i < n; ++i) {
        list[i] = static_cast<char*>(std::malloc(vars[i].name.size() + 1));
        if (!list[i]) {
            // Just the i names copied so far are freed, along with both arrays.
            KVSpssFreeVarNames(list, k, static_cast<int>(i));
            return kSpssNoMemory;
        }
        std::memcpy(list[i], vars[i].name.c_str(), vars[i].name.size() + 1);
        k[i] = vars[i].text ? vars[i].width : 0;
    }
    *count = static_cast<int>(n);
    *names = list;
    *kinds = k;
    return kSpssOk;
}

int KVSpssFreeVarNames(char** names, int* kinds, int count) {
    if (names)
        for (int i = 0; i < count; ++i)
            std::free(names[i]);
    std::free(names);
    std::free(kinds);
    return kSpssOk;
}

// A variable whose format parseFormat did not recognise yields kSpssNoPrintFormat and leaves the
// results unwritten.
int KVSpssGetVarPrintFormat(int fileHandle, const char* name, int* type, int* decimals,
                            int* width) {
    double h;
    if (int r = KVSpssGetVarHandle(fileHandle, name, &h)) return r;
    // Cannot be null, as the handle has just been found in the same file.
    const SpssVar* v = varOf(fileOf(fileHandle), h);
    if (!v->fmtType) return kSpssNoPrintFormat;
    *type = v->fmtType;
    *decimals = v->fmtDecimals;
    *width = v->fmtWidth;
    return kSpssOk;
}

int KVSpssGetNumberofCases(int fileHandle, int32_t* count) {
    OpenFile* f = fileOf(fileHandle);
    if (!f || !count) return kSpssInvalidHandle;
    *count = static_cast<int32_t>(f->data->headerCount);
    return kSpssOk;
}

// Gives the index to use with a KVSpssCaseView: into numbers when text is 0, into textStart and
// textLength when it is 1. It is the same for all cases, so it can be looked up once.
int KVSpssGetVarSlot(int fileHandle, double varHandle, int* slot, int* text) {
    const SpssVar* v = varOf(fileOf(fileHandle), varHandle);
    if (!v || !slot || !text) return kSpssInvalidHandle;
    *slot = v->column;
    *text = v->text ? 1 : 0;
    return kSpssOk;
}

// Direct access to the current case without a call per value. The pointers do not follow the
// cursor and must be fetched again after KVSpssReadCaseRecord. Text offsets count from the start
// of the arena, not of the row.
int KVSpssGetCaseView(int fileHandle, KVSpssCaseView* view) {
    OpenFile* f = fileOf(fileHandle);
    if (!f || !view) return kSpssInvalidHandle;
    if (f->current < 0) return kSpssNoCase;
    const SpssData& d = *f->data;
    const size_t row = static_cast<size_t>(f->current);
    view->numbers = d.numbers.data() + row * static_cast<size_t>(d.numCount);
    view->textStart = d.textStart.data() + row * static_cast<size_t>(d.textCount);
    view->textLength = d.textLength.data() + row * static_cast<size_t>(d.textCount);
    view->arena = d.arena.data();
    return kSpssOk;
}

int KVSpssReadCaseRecord(int fileHandle) {
    OpenFile* f = fileOf(fileHandle);
    if (!f) return kSpssInvalidHandle;
    // At the end the cursor stays on the last case, whose values can still be read. To start over,
    // the file has to be opened again.
    if (f->current + 1 >= f->data->rows) return kSpssNoMoreCases;
    ++f->current;
    return kSpssOk;
}
