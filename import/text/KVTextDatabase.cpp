#include "import/text/KVTextDatabase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/KVError.h"
#include "data/KVFileError.h"
#include "data/KVMessageTables.h"
#include "data/KVOleDate.h"
#include "import/KVDecimal.h"

namespace {

const _KVErrMsg s_textErrors[] = {
    {1, "An error has occured while reading the file.\nData import aborted."},
    {2, "Invalid file format."},
    {3, "The file seems to be truncated."},
    {4, "The file could not be opened."},
    {5, "The file contains no data."},
    {6, "The file seems corrupted:\ninvalid data was found."},
    {7, "The file seems corrupted:\ninvalid data type was found."},
    {8, "The decimal symbol cannot be a separator or the text qualifier."},
    {11, "Record %s, object %s: the value holds a character that Windows-1252 cannot hold."},
    {12, "Record %s, object %s: the value is not UTF-8 text."},
    {13, "Column %s: the name is not UTF-8 text or holds a character that Windows-1252 cannot "
         "hold."},
    {-1, nullptr},
};

constexpr int32_t kInitialLine = 512;
constexpr int32_t kLineStep = 1024;
static_assert(KVTextDatabase::kLongestLine ==
              kInitialLine +
                  (KVTextDatabase::kMaxLineCapacity - kInitialLine) / kLineStep * kLineStep - 1);
constexpr size_t kBlockSize = 1 << 20;

inline bool isBlankOnly(const char* s) {
    for (; *s; ++s)
        if (*s != ' ' && *s != '\t') return false;
    return true;
}

} // namespace

const _KVErrMsg* KVTextDatabase::_sArrayError = s_textErrors;
static KVMessageTableRegistrar s_registerText("KVTextDatabase", &KVTextDatabase::_sArrayError);

bool KVTextDatabase::FileStamp::operator==(const FileStamp& o) const {
    return size == o.size && device == o.device && inode == o.inode &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
}

KVTextDatabase::KVTextDatabase(KVError* error) : KVFailer(error) {
    line = new (std::nothrow) char[kInitialLine];
    if (line) {
        line[0] = '\0';
        lineCapacity = kInitialLine;
    }
    KVImportParameters defaults{"\t", '"', '.', 16, 1, 1, 1};
    setImportParameters(defaults);
}

KVTextDatabase::~KVTextDatabase() {
    if (fd >= 0) ::close(fd);
    delete[] line;
    delete[] block;
}

void KVTextDatabase::setImportParameters(const KVImportParameters& p) {
    separators = p.separators ? p.separators : "";
    textQualifier = p.textQualifier;
    // A NUL decimal symbol would match every field's terminator.
    decimalSymbol = p.decimalSymbol ? p.decimalSymbol : '.';
    linesToScan = p.linesToScan;
    namesInFirstLine = p.namesInFirstLine;
    ansiCharset = p.ansiCharset;
    consecutiveAsOne = p.consecutiveAsOne;
    std::memset(specialTable, 0, sizeof specialTable);
    specialTable[0] = kEndChar;
    if (textQualifier) specialTable[static_cast<unsigned char>(textQualifier)] = kQualifierChar;
    // A character that is both separates, as the separator test comes first.
    for (const char* s = separators.c(); *s; ++s)
        specialTable[static_cast<unsigned char>(*s)] = kSeparatorChar;
}

int KVTextDatabase::CheckParameters() {
    if (isSeparator(decimalSymbol) || (textQualifier && decimalSymbol == textQualifier))
        return report(kBadParameters);
    return 0;
}

int KVTextDatabase::Open(const char* path) {
    if (fd >= 0) ::close(fd);
    fd = -1;
    readSize = 0;
    int f = path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
    struct stat st;
    if (f >= 0 && (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(f);
        f = -1;
    }
    if (f < 0) return report(kOpen);
    if (!block) block = new char[kBlockSize];
    fd = f;
    return Rewind();
}

int KVTextDatabase::Close() {
    if (fd < 0) return report(kReadError);
    int r = ::close(fd);
    fd = -1;
    return r == 0 ? 0 : report(kReadError);
}

KVTextDatabase::FileStamp KVTextDatabase::GetStamp() const {
    FileStamp s;
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
        s.size = st.st_size;
        s.device = static_cast<int64_t>(st.st_dev);
        s.inode = static_cast<int64_t>(st.st_ino);
        s.modified = st.st_mtim;
    }
    return s;
}

int64_t KVTextDatabase::GetTotalSize() const {
    struct stat st;
    return fd >= 0 && ::fstat(fd, &st) == 0 ? st.st_size : 0;
}

int KVTextDatabase::Rewind() {
    blockPos = blockEnd = 0;
    nextLF = nextCR = nextNUL = nextQualifier = -1;
    pendingCR = false;
    eof = false;
    atStart = true;
    readSize = 0;
    if (fd < 0) return 0;
    if (::lseek(fd, 0, SEEK_SET) < 0) return report(kFormat);
    return 0;
}

// 0 with bytes in the block, kEnd at the end of the file, kFormat on a read error.
int KVTextDatabase::fillBuffer() {
    if (eof || fd < 0) return kEnd;
    ssize_t n;
    do
        n = ::read(fd, block, kBlockSize);
    while (n < 0 && errno == EINTR);
    if (n < 0) return kFormat;
    if (n == 0) {
        eof = true;
        return kEnd;
    }
    blockPos = 0;
    blockEnd = n;
    nextLF = nextCR = nextNUL = nextQualifier = -1;
    if (atStart) {
        atStart = false;
        // A UTF-8 byte-order mark is no part of the first name.
        if (n >= 3 && std::memcmp(block, "\xEF\xBB\xBF", 3) == 0) {
            blockPos = 3;
            readSize += 3;
        }
    }
    return 0;
}

// 0, or the error to report, once the line holds length more bytes.
int KVTextDatabase::growLine(int32_t used, size_t length) {
    const int64_t need = static_cast<int64_t>(used) + static_cast<int64_t>(length) + 1;
    if (need <= lineCapacity) return 0;
    int64_t capacity = lineCapacity;
    while (capacity < need)
        capacity += kLineStep;
    if (capacity > kMaxLineCapacity) return kReadError;
    char* grown = new (std::nothrow) char[capacity];
    if (!grown) return kNoBuffer;
    std::memcpy(grown, line, static_cast<size_t>(used));
    delete[] line;
    line = grown;
    lineCapacity = static_cast<int32_t>(capacity);
    return 0;
}

// A line break inside a quoted field is part of the record: it is kept as one LF, whichever
// of CR, LF or CR LF the file uses, and the record goes on to the next line.
int KVTextDatabase::ReadNextLine() {
    if (!line) return report(kNoBuffer);
    int32_t n = 0;
    bool quoted = false;
    pendingCR = false;
    const bool qualifies =
        textQualifier && specialTable[static_cast<unsigned char>(textQualifier)] == kQualifierChar;
    for (;;) {
        if (blockPos == blockEnd) {
            int r = fillBuffer();
            if (r) {
                line[n] = '\0';
                return r == kFormat ? report(kFormat) : 0;
            }
        }
        if (pendingCR) {
            // The LF of a CR LF inside a quoted field.
            pendingCR = false;
            if (block[blockPos] == '\n') {
                ++blockPos;
                ++readSize;
                continue;
            }
        }
        const char* p = block + blockPos;
        const char* end = block + blockEnd;
        // The next stop of each kind is remembered, so every byte is searched once per kind
        // even in a file whose lines end with CR alone.
        auto next = [this](int64_t& cached, int ch) {
            if (cached < blockPos) {
                const void* f =
                    std::memchr(block + blockPos, ch, static_cast<size_t>(blockEnd - blockPos));
                cached = f ? static_cast<const char*>(f) - block : blockEnd;
            }
            return cached;
        };
        int64_t stop = std::min(next(nextLF, '\n'), std::min(next(nextCR, '\r'), next(nextNUL, 0)));
        if (qualifies) stop = std::min(stop, next(nextQualifier, textQualifier));
        const char* q = block + stop;
        size_t length = static_cast<size_t>(q - p);
        if (length > 0) {
            if (int r = growLine(n, length)) {
                line[n] = '\0';
                return report(r);
            }
            std::memcpy(line + n, p, length);
            n += static_cast<int32_t>(length);
            readSize += static_cast<int64_t>(length);
            blockPos += static_cast<int64_t>(length);
        }
        if (q == end) continue;
        char c = *q;
        if (c == '\0') {
            line[n] = '\0';
            return report(kCorrupt);
        }
        ++blockPos;
        ++readSize;
        if (c == textQualifier && qualifies) {
            quoted = !quoted;
        } else if (quoted) {
            pendingCR = c == '\r';
            c = '\n';
        } else {
            // Empty lines, and the LF of a CR LF, are passed over.
            if (n > 0) {
                line[n] = '\0';
                return 0;
            }
            continue;
        }
        if (int r = growLine(n, 1)) {
            line[n] = '\0';
            return report(r);
        }
        line[n++] = c;
    }
}

void KVTextDatabase::ParseStr(char* text, T_KVPtrList<char>* list) {
    char previous = 0;
    char* start = text;
    char* p = text;
    std::vector<char*>& found = scratch;
    found.clear();
    for (;;) {
        // Ordinary characters only reset the previous separator.
        if (!specialTable[static_cast<unsigned char>(*p)]) {
            ++p;
            while (!specialTable[static_cast<unsigned char>(*p)])
                ++p;
            previous = 0;
        }
        const char c = *p;
        if (c == '\0') break;
        if (specialTable[static_cast<unsigned char>(c)] == kSeparatorChar) {
            if (c != previous || !consecutiveAsOne) {
                found.push_back(start);
            }
            previous = c;
            *p = '\0';
            start = p + 1;
            ++p;
            continue;
        }
        // A quoted field: text before the opening qualifier is dropped, separators inside are
        // part of it, a doubled qualifier is one qualifier of the text, and the closing one
        // ends it (what follows up to the next separator is dropped).
        previous = 0;
        start = p + 1;
        char* from = start;
        char* to = nullptr; // where the text goes once a doubled qualifier was taken out
        for (;;) {
            char* q = std::strchr(from, textQualifier);
            char* stop = q ? q : from + std::strlen(from);
            const bool doubled = q && q[1] == textQualifier;
            if (to) {
                const size_t kept = static_cast<size_t>(stop - from) + (doubled ? 1 : 0);
                std::memmove(to, from, kept);
                to += kept;
            } else if (doubled) {
                to = q + 1;
            }
            if (doubled) {
                from = q + 2;
                continue;
            }
            if (to) *to = '\0';
            if (q) *q = '\0';
            // A field left open runs to the end of the record.
            p = q ? q + 1 : stop;
            break;
        }
    }
    if (*start) found.push_back(start);
    // One call per line rather than one per field.
    list->concat(reinterpret_cast<void**>(found.data()), static_cast<int32_t>(found.size()));
}

int KVTextDatabase::ReadRecords(T_KVPtrList<char>* list) {
    unheld.clear();
    if (int r = ReadNextLine()) return r;
    if (line[0] == '\0') return kEnd;
    ParseStr(line, list);
    if (IsUtf8()) ToDataText(list);
    return 0;
}

void KVTextDatabase::ToDataText(T_KVPtrList<char>* list) {
    for (int32_t i = 0; i < list->getCount(); ++i) {
        char* field = (*list)[i];
        std::size_t length = 0;
        const KVTextHeld held = KVUtf8ToDataText(field, std::strlen(field), &length);
        if (held != kKVTextHeld) unheld.emplace_back(i, held);
    }
}

// A short record's missing fields read as absent; a long one's extra fields are never asked for.
int KVTextDatabase::ReadCaseRecord() {
    fields.clear();
    return ReadRecords(&fields);
}

int KVTextDatabase::GetVarNames(int32_t* count, KVStrList* names, T_KVList<int32_t>* kinds) {
    varNames.clear();
    kinds->clear();
    *count = 0;
    if (int r = CheckParameters()) return r;
    if (int r = Rewind()) return r;
    if (namesInFirstLine) {
        fields.clear();
        if (int r = ReadRecords(&fields)) return r;
        *count = fields.getCount();
        if (!unheld.empty()) {
            cstr text;
            const std::string column = std::to_string(unheld.front().first + 1);
            KVFillMessage(text, getErrorMessage(kNameNotHeld), column.c_str(), nullptr);
            if (m_error) m_error->error(text.c());
            return kNameNotHeld;
        }
        for (int32_t i = 0; i < fields.getCount(); ++i)
            varNames.add(isBlankOnly(fields[i]) ? "F" : fields[i]);
    }
    for (int32_t scanned = 0; scanned < linesToScan; ++scanned) {
        fields.clear();
        int r = ReadRecords(&fields);
        if (r == kEnd) break;
        if (r) return r;
        // The names line says how many columns there are: a longer record adds none.
        int32_t width = fields.getCount();
        if (namesInFirstLine) {
            width = std::min(width, *count);
        } else {
            for (int32_t i = *count; i < width; ++i)
                varNames.add("F");
            *count = std::max(*count, width);
        }
        for (int32_t i = 0; i < width; ++i) {
            if (i == kinds->getCount()) kinds->push(2);
            char* field = fields[i];
            bool text = (*kinds)[i] == 1;
            char* mark = std::strchr(field, decimalSymbol);
            bool decimal = mark != nullptr;
            if (mark) *mark = '.';
            double v;
            if ((*field == '\0' || KVParseDecimal(field, &v)) && !isBlankOnly(field)) text = true;
            if (text)
                (*kinds)[i] = 1;
            else if (decimal)
                (*kinds)[i] = 0;
        }
    }
    // A named column that no scanned line reached is read like one of blanks.
    while (kinds->getCount() < *count)
        kinds->push(2);
    if (int r = Rewind()) return r;
    if (namesInFirstLine) {
        if (int r = ReadNextLine()) return r;
    }
    // Names are matched ignoring case, so they must differ ignoring case. The next suffix to
    // try is kept per name, so a file of many blank names is not quadratic.
    nameIndex.clear();
    std::unordered_map<std::string, long> nextSuffix;
    for (int32_t j = 0; j < varNames.getCount(); ++j) {
        const char* name = varNames[j];
        if (nameIndex.find(name, std::strlen(name)) >= 0) {
            long& suffix = nextSuffix.try_emplace(name, 2).first->second;
            cstr base(name);
            cstr candidate;
            for (;; ++suffix) {
                candidate = base;
                candidate << suffix;
                if (nameIndex.find(candidate.c(), std::strlen(candidate.c())) < 0) break;
            }
            ++suffix;
            varNames.replaceIndex(candidate.c(), j);
        }
        nameIndex.insert(varNames[j], std::strlen(varNames[j]));
    }
    *names = varNames;
    return 0;
}

int KVTextDatabase::GetHandles(const KVStrList& names, T_KVList<int32_t>* handles) {
    handles->clear();
    for (int32_t i = 0; i < names.getCount(); ++i) {
        int32_t handle = nameIndex.find(names[i], std::strlen(names[i]));
        if (handle < 0) return report(kReadError);
        handles->push(handle);
    }
    return 0;
}

int KVTextDatabase::GetHandle(const cstr& name, int32_t* handle) {
    *handle = nameIndex.find(name.c(), std::strlen(name.c()));
    return *handle < 0 ? report(kReadError) : 0;
}

int64_t KVTextDatabase::GetRecordsOffset() {
    if (readSize > 0 || fd < 0) return readSize;
    // Nothing read yet: a byte-order mark is passed over as the first block would.
    char mark[3];
    return ::pread(fd, mark, 3, 0) == 3 && std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

int KVTextDatabase::GetValue(int32_t handle, int32_t* value) {
    if (handle < 0) return 1;
    return ParseInteger(GetField(handle), value);
}

int KVTextDatabase::GetValue(int32_t handle, double* value) {
    if (handle < 0) return 1;
    return ParseReal(handle < fields.getCount() ? fields[handle] : nullptr, decimalSymbol, value);
}

int KVTextDatabase::GetValueDate(int32_t handle, double* value, int type) {
    if (handle < 0) return 1;
    const char* field = GetField(handle);
    if (!field) return kNoData;
    double v;
    if (!KVOleDateParse(field, KVOleDatePartsOf(type), v)) return kCorrupt;
    *value = v;
    return 0;
}

int KVTextDatabase::GetValue(int32_t handle, cstr* value) {
    if (handle < 0) return 1;
    const char* field = GetField(handle);
    *value = field ? field : "";
    return field ? 0 : kNoData;
}
