/*
 * Parses SPSS system files with libreadstat and serves their variables and cases through numbered
 * handles. Opening a file checks its first bytes and starts a Stream, whose worker thread counts
 * the cases if the header does not, then parses the file again into chunks. The worker owns the
 * chunk it fills, a short queue under a mutex passes full chunks to the reader, and used ones go
 * back for refilling. Names and formats can be asked for as soon as a file is open, but values
 * need a case to have been read first. The value functions and the case view look only at the
 * reader's current chunk, so they take no lock.
 */
#include "import/spss/KVSpssIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "import/KVValueIndex.h"
#include "util/KVText.h"

#ifdef KV_HAVE_READSTAT
#include <readstat.h>
#endif

namespace {

// A variable's place in the file and its column are different numbers: a number, a text and a
// number in that order get columns 0, 0 and 1, since each kind counts for itself.
struct SpssVar {
    std::string name; // Latin-1
    bool text = false;
    int width = 0;   // of a text variable
    int column = 0;  // among the numeric or among the text variables
    int fmtType = 0; // 0 when the print format is not known
    int fmtWidth = 0;
    int fmtDecimals = 0;
};

// What the file's dictionary says; fixed once the file is open.
struct SpssHeader {
    // The order is that of the file, and a variable's handle is its position here plus one.
    std::vector<SpssVar> vars;
    KVValueIndex names; // of vars, ignoring case, so a wide file's names are found at once
    int numCount = 0, textCount = 0;
    // Stays -1 while the count is not known; the counting parse may fill it in before the second
    // parse starts.
    int64_t headerCount = -1;
};

// Consecutive cases as parsed: numbers (system-missing as -DBL_MAX) and NUL-ended texts in
// one arena, which starts with the empty text.
struct Chunk {
    int64_t first = 0;
    int rows = 0;
    // Row after row: the value of a case is at row * numCount + column, and the two text vectors
    // use textCount in the same way.
    std::vector<double> numbers;
    // Offsets into the arena and not pointers, because the arena may move when it grows. Offset 0
    // is the empty text.
    std::vector<uint64_t> textStart;
    std::vector<uint32_t> textLength;
    std::vector<char> arena; // its first `used` bytes hold texts
    size_t used = 0;
};

// Chunks parsed ahead of the reader.
constexpr size_t kAhead = 4;

// Unicode code point to Windows-1252; -1 when it has no place there.
int toWindows1252(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    // The position in the table plus 0x80 is the byte, so the first entry, 0x20AC, becomes 0x80.
    static const uint16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (int i = 0; i < 32; ++i)
        if (high[i] == cp) return 0x80 + i;
    // Reached only by code points the table does not list, so 0x80 itself also becomes byte 0x80
    // and shares it with 0x20AC.
    if (cp >= 0x80 && cp <= 0x9F) return static_cast<int>(cp); // C1 controls as Latin-1
    return -1;
}

// Writes UTF-8 text as Windows-1252 to out, which has room for n bytes (never more are
// needed); the length written, or -1 on a character it cannot hold or bad UTF-8.
ptrdiff_t toLatin1(const char* s, size_t n, char* out) {
    // Each character takes at least one byte of UTF-8 and gives exactly one here, which is why n
    // bytes of room are enough.
    char* d = out;
    size_t i = 0;
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            *d++ = static_cast<char>(c);
            ++i;
            continue;
        }
        // The lead byte gives the top bits and the number of bytes to follow. For C3 A9, cp starts
        // as 3 with one byte to come, and 3 << 6 | 0x29 makes 0xE9.
        uint32_t cp;
        int extra;
        if ((c & 0xE0) == 0xC0)
            cp = c & 0x1F, extra = 1;
        else if ((c & 0xF0) == 0xE0)
            cp = c & 0x0F, extra = 2;
        else if ((c & 0xF8) == 0xF0)
            cp = c & 0x07, extra = 3;
        else
            return -1;
        // The last continuation byte is at i + extra and must lie inside the text; a sequence cut
        // off at the end is refused before anything past it is read.
        if (i + static_cast<size_t>(extra) >= n) return -1;
        for (int k = 1; k <= extra; ++k) {
            unsigned char b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return -1;
            cp = cp << 6 | (b & 0x3F);
        }
        int b = toWindows1252(cp);
        if (b < 0) return -1;
        *d++ = static_cast<char>(b);
        i += 1 + static_cast<size_t>(extra);
    }
    return d - out;
}

// Converts into a scratch string first, so out is unchanged when the text cannot be converted.
bool appendLatin1(std::string& out, const char* s, size_t n) {
    std::string text(n, '\0');
    const ptrdiff_t length = toLatin1(s, n, text.data());
    if (length < 0) return false;
    out.append(text.data(), static_cast<size_t>(length));
    return true;
}

// Print format names of SPSS and their type codes.
struct FormatName {
    const char* name;
    int type;
};
const FormatName kFormats[] = {
    {"A", 1},      {"AHEX", 2},   {"COMMA", 3},  {"DOLLAR", 4}, {"F", 5},      {"IB", 6},
    {"PIBHEX", 7}, {"P", 8},      {"PIB", 9},    {"PK", 10},    {"RB", 11},    {"RBHEX", 12},
    {"Z", 15},     {"N", 16},     {"E", 17},     {"DATE", 20},  {"TIME", 21},  {"DATETIME", 22},
    {"ADATE", 23}, {"JDATE", 24}, {"DTIME", 25}, {"WKDAY", 26}, {"MONTH", 27}, {"MOYR", 28},
    {"QYR", 29},   {"WKYR", 30},  {"PCT", 31},   {"DOT", 32},   {"CCA", 33},   {"CCB", 34},
    {"CCC", 35},   {"CCD", 36},   {"CCE", 37},   {"EDATE", 38}, {"SDATE", 39},
};

// "F8.2" into type 5, width 8, decimals 2; false when the name is not one of SPSS.
bool parseFormat(const char* text, SpssVar& v) {
    if (!text) return false;
    size_t n = 0;
    // Only capital letters count as the name. An empty or lower-case name gives n = 0, which no
    // entry matches.
    while (text[n] >= 'A' && text[n] <= 'Z')
        ++n;
    int type = 0;
    // The lengths must agree as well as the letters, otherwise DATE would match the start of
    // DATETIME.
    for (const FormatName& f : kFormats)
        if (std::strlen(f.name) == n && std::strncmp(f.name, text, n) == 0) type = f.type;
    if (!type) return false;
    const char* p = text + n;
    int width = 0, decimals = 0;
    // The limit keeps the number from overflowing. A longer run leaves digits unread and is
    // refused by the check for trailing characters: 1234567 stops at 123456 with the 7 left over.
    while (*p >= '0' && *p <= '9' && width < 100000)
        width = width * 10 + (*p++ - '0');
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9' && decimals < 100000)
            decimals = decimals * 10 + (*p++ - '0');
    }
    if (*p) return false;
    // The variable is written only once the whole text has been accepted, so a refused format
    // leaves its fields as they were.
    v.fmtType = type;
    v.fmtWidth = width;
    v.fmtDecimals = decimals;
    return true;
}

#ifdef KV_HAVE_READSTAT

// Folds the library's errors into the codes of this interface. A parse aborted by one of our own
// handlers ends up in the default case, which is why run prefers m_failure over this answer.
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

#endif

// One reading of a file: libreadstat parses it on a thread of its own while the reader
// takes the cases a few chunks behind, so parsing overlaps the reader's own work and memory
// stays the same whatever the file's size. The dictionary is complete when start returns.
class Stream {
public:
    Stream() = default;
    // The worker thread holds a pointer to this object, so it must stay at one address for its
    // whole life.
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() { stop(); }

    // 0, or the code of a failure met before the first case.
    int start(const char* path);
    // Ends the parse wherever it is.
    void stop();
    // Moves to the next case; kSpssNoMoreCases after the last, or the parse's failure.
    int next();

    // Read without a lock: the worker finishes the header before it sets m_headerReady, and start
    // does not return before that.
    const SpssHeader& header() const { return m_header; }
    // The chunk holding the current case and its row there; null before the first case.
    const Chunk* chunk() const { return m_current.get(); }
    size_t row() const { return m_at; }

private:
#ifdef KV_HAVE_READSTAT
    static int onMetadata(readstat_metadata_t* m, void* ctx);
    static int onVariable(int index, readstat_variable_t* var, const char*, void* ctx);
    static int onValue(int obs, readstat_variable_t* var, readstat_value_t value, void* ctx);
    static void onError(const char*, void*) {}
#endif
    void run();
    // Worker side: the header is handed over with the first case.
    bool publishHeader();
    bool indexNames();
    bool beginRow(int64_t obs);
    bool push();
    // Keeps the first failure, since later ones tend to follow from it. Answers false so that a
    // caller can report and leave in one statement.
    bool fail(int code) {
        if (!m_failure) m_failure = code;
        return false;
    }

    std::string m_path;
    SpssHeader m_header; // written by the worker until handed over, then only read
    std::thread m_thread;

    // Guards the members from here down to m_endFailure. The worker's and the reader's own members
    // below are used without it.
    alignas(64) std::mutex m_mutex;
    // Serves both directions, the reader waiting for chunks and the worker waiting for room, so
    // each change wakes all waiters and they check their own condition.
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<Chunk>> m_ready;
    // Chunks the reader is done with; refilling them saves allocating the vectors again.
    std::vector<std::unique_ptr<Chunk>> m_spare;
    // Set when opening fails too, because start waits for nothing else.
    bool m_headerReady = false;
    bool m_finished = false;
    bool m_stop = false;
    // A failure before the header was handed over goes to start; one met later is kept in
    // m_endFailure and comes out of next.
    int m_startFailure = 0;
    int m_endFailure = 0;

    // The worker's own, on cache lines of their own: the reader moving on every case must
    // not slow the worker down.
    alignas(64) std::unique_ptr<Chunk> m_filling;
    std::vector<int> m_slotOf; // by libreadstat's index: column * 2 + 1 for a text, -1 none
    // The number of the case being filled, counted from 0; -1 before the first, so that case 0
    // passes the order check in beginRow.
    int64_t m_row = -1;
    int m_chunkRows = 1;
    int m_failure = 0;
    // The worker's private note that the header has been handed over, which spares it the mutex on
    // every value.
    bool m_published = false;

    // The reader's own.
    alignas(64) std::unique_ptr<Chunk> m_current;
    size_t m_at = 0;
};

// A failed allocation is not caught here but passes on to KVSpssOpenRead, which turns it into a
// code; only a thread that cannot be started is answered here.
int Stream::start(const char* path) {
    m_path = path;
    try {
        m_spare.reserve(kAhead); // the reader hands chunks back without allocating
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return kSpssNoMemory;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    // Blocks through the whole counting parse, and on until the first value arrives or the parse
    // ends.
    m_changed.wait(lock, [this] { return m_headerReady; });
    return m_startFailure;
}

// The worker looks at m_stop only in push, so it may go on to the end of its current chunk before
// the join returns. Calling this again, or without a thread, does no harm.
void Stream::stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

// Most steps stay within the current chunk, which belongs to the reader alone, and need no lock.
int Stream::next() {
    if (m_current && m_at + 1 < static_cast<size_t>(m_current->rows)) {
        ++m_at;
        return kSpssOk;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_ready.empty() || m_finished; });
    // The queue is emptied before the end or a failure is reported, so full chunks parsed before
    // the damage still reach the reader. The current case stays in place, and further calls give
    // the same answer.
    if (m_ready.empty()) return m_endFailure ? m_endFailure : kSpssNoMoreCases;
    // The old chunk may be refilled by the worker from here on, so pointers into it, such as those
    // of a case view, end with this step.
    if (m_current && m_spare.size() < kAhead) m_spare.push_back(std::move(m_current));
    m_current = std::move(m_ready.front());
    m_ready.pop_front();
    m_at = 0;
    lock.unlock();
    // Wakes a worker that waits in push for room in the queue.
    m_changed.notify_all();
    return kSpssOk;
}

bool Stream::indexNames() {
    // Both publishHeader and the end of run come here; a filled index is left alone, so no name is
    // entered twice.
    if (m_header.names.size() > 0) return true;
    try {
        // The names go in by their order in vars, because KVSpssGetVarHandle takes the position
        // found as the position in vars.
        for (const SpssVar& v : m_header.vars)
            m_header.names.insert(v.name.data(), v.name.size());
    } catch (const std::bad_alloc&) {
        return fail(kSpssNoMemory);
    }
    return true;
}

bool Stream::publishHeader() {
    // Chunks of about 256 KB, whatever the width of a case.
    size_t rowBytes = static_cast<size_t>(m_header.numCount) * 8;
    // Besides its characters a text costs 8 bytes for its start, 4 for its length and 1 for the
    // closing NUL, together 13.
    for (const SpssVar& v : m_header.vars)
        if (v.text) rowBytes += static_cast<size_t>(v.width) + 13;
    // Ten numbers and a text of width 20 make 80 + 33 = 113 bytes and so 2319 cases per chunk. A
    // single number would give 32768 and is held to 8192. The inner max avoids dividing by zero.
    m_chunkRows = static_cast<int>(
        std::clamp<size_t>((size_t{1} << 18) / std::max<size_t>(rowBytes, 1), 16, 8192));
    // Must come before m_headerReady is set: from then on the reader uses the header without a
    // lock.
    if (!indexNames()) return false;
    m_published = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_headerReady = true;
    }
    m_changed.notify_all();
    return true;
}

// Hands the filled chunk to the reader, waiting while it is far enough behind.
bool Stream::push() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // m_stop is part of the condition so that a worker facing a full queue still wakes up when the
    // reader has gone.
    m_changed.wait(lock, [this] { return m_ready.size() < kAhead || m_stop; });
    // The code only makes the handlers abort the parse; a stopped stream is not read any more.
    if (m_stop) return fail(kSpssReadError);
    try {
        // Leaves m_filling null, which tells beginRow to fetch another chunk.
        m_ready.push_back(std::move(m_filling));
    } catch (const std::bad_alloc&) {
        return fail(kSpssNoMemory); // nothing may be thrown through libreadstat
    }
    lock.unlock();
    m_changed.notify_all();
    return true;
}

bool Stream::beginRow(int64_t obs) {
    // Cases come in order, each once, never more than the header announces.
    if (obs != m_row + 1) return fail(kSpssInvalidFile);
    if (m_header.headerCount >= 0 && obs >= m_header.headerCount) return fail(kSpssReadError);
    if (!m_filling || m_filling->rows == m_chunkRows) {
        if (m_filling && !push()) return false;
        {
            // The lock covers only taking a spare chunk, since next puts them there; allocating is
            // done without it to keep the reader from waiting.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_spare.empty()) {
                m_filling = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        try {
            if (!m_filling) m_filling = std::make_unique<Chunk>();
            Chunk& c = *m_filling;
            const size_t rows = static_cast<size_t>(m_chunkRows);
            // A chunk used before already has these sizes, as the counts and m_chunkRows no longer
            // change after publishHeader, so this allocates only for new chunks.
            c.numbers.resize(rows * static_cast<size_t>(m_header.numCount));
            c.textStart.resize(rows * static_cast<size_t>(m_header.textCount));
            c.textLength.resize(rows * static_cast<size_t>(m_header.textCount));
            // An arena that has grown keeps its size when refilled; only the count of used bytes
            // goes back.
            if (c.arena.empty()) c.arena.resize(size_t{1} << 16);
            c.arena[0] = '\0';
            c.used = 1;
        } catch (const std::bad_alloc&) {
            return fail(kSpssNoMemory);
        }
        m_filling->first = obs;
        m_filling->rows = 0;
    }
    Chunk& c = *m_filling;
    // The row counts as present from here on, which is why onValue finds it at rows - 1.
    const size_t r = static_cast<size_t>(c.rows++);
    const size_t nums = static_cast<size_t>(m_header.numCount);
    const size_t texts = static_cast<size_t>(m_header.textCount);
    // Clearing is needed because refilled chunks hold old cases and onValue skips empty texts. A
    // value that never arrives then reads as system-missing or as the empty text.
    std::fill_n(c.numbers.begin() + static_cast<ptrdiff_t>(r * nums), nums, -DBL_MAX);
    std::fill_n(c.textStart.begin() + static_cast<ptrdiff_t>(r * texts), texts, 0);
    std::fill_n(c.textLength.begin() + static_cast<ptrdiff_t>(r * texts), texts, 0);
    m_row = obs;
    return true;
}

#ifdef KV_HAVE_READSTAT

int Stream::onMetadata(readstat_metadata_t* m, void* ctx) {
    auto* s = static_cast<Stream*>(ctx);
    if (!m) {
        s->fail(kSpssInvalidFile);
        return READSTAT_HANDLER_ABORT;
    }
    // A header that does not know its count (-1) keeps the count the first parse made.
    const int64_t announced = readstat_get_row_count(m);
    if (announced >= 0 || s->m_header.headerCount < 0) s->m_header.headerCount = announced;
    // The count is handed out as a 32-bit number by KVSpssGetNumberofCases, so a larger one is
    // refused here.
    if (s->m_header.headerCount > INT32_MAX) {
        s->fail(kSpssInvalidFile);
        return READSTAT_HANDLER_ABORT;
    }
    return READSTAT_HANDLER_OK;
}

int Stream::onVariable(int index, readstat_variable_t* var, const char*, void* ctx) {
    auto* s = static_cast<Stream*>(ctx);
    SpssHeader& h = s->m_header;
    // A variable added after the header was handed over would change the row layout that stored
    // cases and the reader rely on.
    if (s->m_published || index < 0 || !var) {
        s->fail(kSpssInvalidFile);
        return READSTAT_HANDLER_ABORT;
    }
    try {
        SpssVar v;
        // A name the library could not decode comes back null or empty.
        const char* name = readstat_variable_get_name(var);
        if (!name || !*name) {
            s->fail(kSpssInvalidFile);
            return READSTAT_HANDLER_ABORT;
        }
        if (!appendLatin1(v.name, name, std::strlen(name))) {
            s->fail(kSpssReadError);
            return READSTAT_HANDLER_ABORT;
        }
        v.text = readstat_variable_get_type_class(var) == READSTAT_TYPE_CLASS_STRING;
        v.width = v.text ? static_cast<int>(readstat_variable_get_storage_width(var)) : 0;
        // A text must not have width 0, because KVSpssGetVarNames marks numeric variables with 0.
        if (v.text && v.width < 1) v.width = 1;
        v.column = v.text ? h.textCount++ : h.numCount++;
        // An unknown print format does not stop the file from opening; only
        // KVSpssGetVarPrintFormat reports it.
        if (!parseFormat(readstat_variable_get_format(var), v)) v.fmtType = 0;
        // Indexes the library leaves out get -1, and onValue refuses a value that arrives for one
        // of them.
        if (static_cast<size_t>(index) >= s->m_slotOf.size())
            s->m_slotOf.resize(static_cast<size_t>(index) + 1, -1);
        // Packs column and kind into one number: text column 3 becomes 7 and numeric column 3
        // becomes 6. onValue takes them apart with slot >> 1 and slot & 1.
        s->m_slotOf[static_cast<size_t>(index)] = v.column * 2 + (v.text ? 1 : 0);
        h.vars.push_back(std::move(v));
    } catch (const std::bad_alloc&) {
        s->fail(kSpssNoMemory);
        return READSTAT_HANDLER_ABORT;
    }
    return READSTAT_HANDLER_OK;
}

int Stream::onValue(int obs, readstat_variable_t* var, readstat_value_t value, void* ctx) {
    auto* s = static_cast<Stream*>(ctx);
    // The first value proves that the dictionary is complete, so the header goes to the reader at
    // this point.
    if (!s->m_published && !s->publishHeader()) return READSTAT_HANDLER_ABORT;
    // A change of the case number is the only sign of a new case; beginRow then makes the row
    // ready and may wait for the reader.
    if (obs != s->m_row && !s->beginRow(obs)) return READSTAT_HANDLER_ABORT;
    if (!var) {
        s->fail(kSpssInvalidFile);
        return READSTAT_HANDLER_ABORT;
    }
    const int index = readstat_variable_get_index(var);
    if (index < 0 || static_cast<size_t>(index) >= s->m_slotOf.size() ||
        s->m_slotOf[static_cast<size_t>(index)] < 0) {
        s->fail(kSpssInvalidFile);
        return READSTAT_HANDLER_ABORT;
    }
    const int slot = s->m_slotOf[static_cast<size_t>(index)];
    // No lock is needed, as the chunk is the worker's alone until push hands it over.
    Chunk& c = *s->m_filling;
    const size_t row = static_cast<size_t>(c.rows - 1);
    const size_t column = static_cast<size_t>(slot >> 1);
    if (slot & 1) {
        const char* text = readstat_string_value(value);
        if (!text || !*text) return READSTAT_HANDLER_OK; // the empty text the row starts with
        const size_t at = row * static_cast<size_t>(s->m_header.textCount) + column;
        const size_t n = std::strlen(text);
        try {
            // Room for the UTF-8 length and a NUL also holds the converted text. Doubling keeps
            // the number of moves small, and starts stored earlier stay right because they are
            // offsets.
            if (c.used + n + 1 > c.arena.size())
                c.arena.resize(std::max(c.arena.size() * 2, c.used + n + 1));
        } catch (const std::exception&) {
            s->fail(kSpssNoMemory);
            return READSTAT_HANDLER_ABORT;
        }
        const ptrdiff_t length = toLatin1(text, n, c.arena.data() + c.used);
        if (length < 0) {
            s->fail(kSpssReadError);
            return READSTAT_HANDLER_ABORT;
        }
        c.textStart[at] = c.used;
        c.textLength[at] = static_cast<uint32_t>(length);
        c.used += static_cast<size_t>(length);
        c.arena[c.used++] = '\0'; // so a case view hands out texts as they are
    } else {
        double x = readstat_double_value(value);
        // Only system-missing and NaN become -DBL_MAX; any other value is stored as the library
        // gives it.
        if (readstat_value_is_system_missing(value) || std::isnan(x)) x = -DBL_MAX;
        c.numbers[row * static_cast<size_t>(s->m_header.numCount) + column] = x;
    }
    return READSTAT_HANDLER_OK;
}

// Counts the cases of a file whose header does not say how many it holds (-1); stops at
// the header of any other. An uncompressed file holds its cases one after the other from the
// end of its dictionary, each of the header's case size: their count is the bytes left over
// that size. A compressed one is read through.
struct CaseCounter {
    int64_t announced = -1;
    int64_t cases = 0;
    bool counted = false; // from the file's size
    // The file as the parser reads it, its position followed.
    int fd = -1;
    // Kept by seek and read; when onMetadata is called it stands where the cases begin.
    int64_t position = 0;
    int64_t size = 0;
    // 0 when the header could not be read or gives no usable size; the cases are then counted by
    // reading them.
    int64_t caseBytes = 0;

    static int onMetadata(readstat_metadata_t* m, void* ctx) {
        auto* c = static_cast<CaseCounter*>(ctx);
        c->announced = m ? readstat_get_row_count(m) : -1;
        // Aborting is the normal way out here: the header gives the count and nothing more is
        // needed from this parse.
        if (c->announced >= 0) return READSTAT_HANDLER_ABORT;
        if (m && readstat_get_compression(m) == READSTAT_COMPRESS_NONE && c->caseBytes > 0 &&
            c->position >= 0 && c->position <= c->size) {
            // Whole cases only: with 400 bytes left and 64 per case the answer is 6, and the last
            // 16 bytes are not counted.
            c->cases = (c->size - c->position) / c->caseBytes;
            c->counted = true;
            return READSTAT_HANDLER_ABORT;
        }
        return READSTAT_HANDLER_OK;
    }
    static int onValue(int obs, readstat_variable_t*, readstat_value_t, void* ctx) {
        auto* c = static_cast<CaseCounter*>(ctx);
        // Cases are numbered from 0, so seeing case 41 means there are at least 42.
        if (obs >= c->cases) c->cases = int64_t{obs} + 1;
        return READSTAT_HANDLER_OK;
    }
    static int onVariable(int, readstat_variable_t*, const char*, void*) {
        return READSTAT_HANDLER_OK;
    }

    static int open(const char* path, void* ctx) {
        auto* c = static_cast<CaseCounter*>(ctx);
        c->fd = ::open(path, O_RDONLY | O_CLOEXEC);
        c->position = 0;
        struct stat st {};
        if (c->fd >= 0 && ::fstat(c->fd, &st) == 0) c->size = st.st_size;
        // The case size in 8-byte units (offset 68), in the order the layout code (64) shows.
        unsigned char head[72];
        // Reading with pread leaves the file position at 0, where the parser expects to begin.
        if (c->fd >= 0 && ::pread(c->fd, head, sizeof head, 0) == ssize_t(sizeof head)) {
            // Puts the bytes together as little-endian whatever the machine's own order, then
            // turns them round for a big-endian file.
            auto word = [&](int at, bool swap) {
                uint32_t v = uint32_t(head[at]) | uint32_t(head[at + 1]) << 8 |
                             uint32_t(head[at + 2]) << 16 | uint32_t(head[at + 3]) << 24;
                return int32_t(swap ? __builtin_bswap32(v) : v);
            };
            const int32_t layout = word(64, false);
            // The layout code is 2 or 3 when read in the right order. The bytes 00 00 00 02 read
            // as 0x02000000, so both words of such a file need swapping.
            const bool swap = layout != 2 && layout != 3;
            const int32_t units = word(68, swap);
            c->caseBytes = units > 0 ? int64_t(units) * 8 : 0;
        }
        return c->fd;
    }
    static int close(void* ctx) {
        auto* c = static_cast<CaseCounter*>(ctx);
        const int r = c->fd >= 0 ? ::close(c->fd) : 0;
        c->fd = -1;
        return r;
    }
    static readstat_off_t seek(readstat_off_t offset, readstat_io_flags_t whence, void* ctx) {
        auto* c = static_cast<CaseCounter*>(ctx);
        const int how = whence == READSTAT_SEEK_SET   ? SEEK_SET
                        : whence == READSTAT_SEEK_CUR ? SEEK_CUR
                                                      : SEEK_END;
        const off_t at = ::lseek(c->fd, offset, how);
        // A failed seek leaves the file where it was, so the followed position must not change
        // either.
        if (at >= 0) c->position = at;
        return at;
    }
    static ssize_t read(void* buf, size_t n, void* ctx) {
        auto* c = static_cast<CaseCounter*>(ctx);
        const ssize_t r = ::read(c->fd, buf, n);
        if (r > 0) c->position += r;
        return r;
    }
    static readstat_error_t update(long, readstat_progress_handler, void*, void*) {
        return READSTAT_OK;
    }
};

// Runs on the worker thread and parses the file twice: first to find the count if the header lacks
// it, then to deliver the cases. Each way out passes the block at the end, which releases a
// waiting start or next.
void Stream::run() {
    // The answer if no parser can be created at all, which codeOf turns into kSpssNoMemory.
    readstat_error_t e = READSTAT_ERROR_MALLOC;
    int64_t rowLimit = 0;
    if (readstat_parser_t* parser = readstat_parser_init()) {
        CaseCounter counter;
        readstat_set_open_handler(parser, CaseCounter::open);
        readstat_set_close_handler(parser, CaseCounter::close);
        readstat_set_seek_handler(parser, CaseCounter::seek);
        readstat_set_read_handler(parser, CaseCounter::read);
        readstat_set_update_handler(parser, CaseCounter::update);
        readstat_set_io_ctx(parser, &counter);
        readstat_set_metadata_handler(parser, CaseCounter::onMetadata);
        readstat_set_variable_handler(parser, CaseCounter::onVariable);
        readstat_set_value_handler(parser, CaseCounter::onValue);
        readstat_set_error_handler(parser, onError);
        e = readstat_parse_sav(parser, m_path.c_str(), &counter);
        readstat_parser_free(parser);
        // The second parse reports what is wrong with a file the count could not finish.
        if (counter.announced < 0 && (e == READSTAT_OK || counter.counted))
            m_header.headerCount = counter.cases;
        if (counter.counted) rowLimit = counter.cases;
    }
    if (readstat_parser_t* parser = readstat_parser_init()) {
        // Without a count the library reads no case of an uncompressed file: it is told.
        if (rowLimit > 0) readstat_set_row_limit(parser, long(rowLimit));
        readstat_set_metadata_handler(parser, onMetadata);
        readstat_set_variable_handler(parser, onVariable); // the library needs one
        readstat_set_value_handler(parser, onValue);
        readstat_set_error_handler(parser, onError);
        e = readstat_parse_sav(parser, m_path.c_str(), this);
        readstat_parser_free(parser);
    }
    // When a handler aborted, the library knows only that; the actual reason is in m_failure.
    int failure = m_failure ? m_failure : codeOf(e);
    // A file without cases hands its header over here.
    if (!failure && !m_published && !indexNames()) failure = m_failure;
    // The last chunk is seldom full, so no beginRow has pushed it. After a failure it is dropped,
    // and the reader gets only the chunks before it.
    if (!failure && m_filling && m_filling->rows > 0 && !push()) failure = m_failure;
    // Fewer cases than the header promises: the file was cut short.
    if (!failure && m_header.headerCount >= 0 && m_row + 1 != m_header.headerCount)
        failure = kSpssReadError;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
        m_endFailure = failure;
        // Still unset when no case was met or the parse failed before the first one, so start is
        // waiting for its answer here.
        if (!m_headerReady) {
            m_headerReady = true;
            m_startFailure = failure;
        }
    }
    m_changed.notify_all();
}

#else

void Stream::run() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = m_headerReady = true;
    m_startFailure = m_endFailure = kSpssFileOpenError;
}

#endif

// A handle is the position here plus one. Closed files leave a null entry, so other handles keep
// their meaning and the number can be given out again.
std::vector<std::unique_ptr<Stream>> s_files;

Stream* fileOf(int handle) {
    if (handle < 1 || static_cast<size_t>(handle) > s_files.size()) return nullptr;
    return s_files[static_cast<size_t>(handle) - 1].get();
}

// The variable a handle names; null when it names none.
const SpssVar* varOf(const Stream* f, double handle) {
    // Written as a negation so that NaN is refused too, before the conversion to an integer.
    if (!f || !(handle >= 1) || handle > static_cast<double>(f->header().vars.size()))
        return nullptr;
    const size_t i = static_cast<size_t>(handle);
    // Handles are whole numbers: 2.5 becomes 2, which is not equal to it, and names no variable.
    if (static_cast<double>(i) != handle) return nullptr;
    return &f->header().vars[i - 1];
}

} // namespace

int KVSpssOpenRead(const char* path, int* fileHandle) {
    if (!path || !fileHandle) return kSpssFileOpenError;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kSpssFileOpenError;
    struct stat st;
    char magic[4] = {};
    // Pipes and devices are refused because the file is read several times from its start and its
    // size may be needed.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool sav = regular && ::pread(fd, magic, 4, 0) == 4 &&
                     (std::memcmp(magic, "$FL2", 4) == 0 || std::memcmp(magic, "$FL3", 4) == 0);
    ::close(fd);
    if (!regular) return kSpssFileOpenError;
    if (!sav) return kSpssInvalidFile;
    try {
        auto f = std::make_unique<Stream>();
        // On failure the stream is destroyed on the way out, which joins its thread; no entry is
        // made and *fileHandle is not written.
        if (int r = f->start(path)) return r;
        // The first free entry is used again, so the table grows only to the largest number of
        // files open at once.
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
    if (!fileOf(fileHandle)) return kSpssInvalidHandle;
    // Destroying the stream stops and joins the worker and frees the chunks, so a case view of
    // this file must not be used afterwards.
    s_files[static_cast<size_t>(fileHandle) - 1].reset();
    return kSpssOk;
}

int KVSpssGetVarHandle(int fileHandle, const char* name, double* varHandle) {
    Stream* f = fileOf(fileHandle);
    if (!f) return kSpssInvalidHandle;
    if (!name || !varHandle) return kSpssVarNotFound;
    // The index holds the names in the one-byte form made by appendLatin1, so name must be in that
    // encoding and not in UTF-8.
    const int32_t at = f->header().names.find(name, std::strlen(name));
    if (at < 0) return kSpssVarNotFound;
    *varHandle = static_cast<double>(at) + 1;
    return kSpssOk;
}

double KVSpssSysmisVal() {
    // The same number that beginRow and onValue store for a missing value; all three have to
    // change together.
    return -DBL_MAX;
}

// A system-missing value is no error: it comes back with kSpssOk and has to be compared with
// KVSpssSysmisVal.
int KVSpssGetValueNumeric(int fileHandle, double varHandle, double* value) {
    Stream* f = fileOf(fileHandle);
    const SpssVar* v = varOf(f, varHandle);
    if (!v || !value) return kSpssInvalidHandle;
    if (v->text) return kSpssTextVariable;
    const Chunk* c = f->chunk();
    if (!c) return kSpssNoCase;
    *value = c->numbers[f->row() * static_cast<size_t>(f->header().numCount) +
                        static_cast<size_t>(v->column)];
    return kSpssOk;
}

namespace {

// Gives a pointer into the current chunk, not a copy. It must be used before the next case is read
// or the file is closed.
int textOf(int fileHandle, double varHandle, const char** text, uint32_t* length) {
    Stream* f = fileOf(fileHandle);
    const SpssVar* v = varOf(f, varHandle);
    if (!v) return kSpssInvalidHandle;
    if (!v->text) return kSpssNumericVariable;
    const Chunk* c = f->chunk();
    if (!c) return kSpssNoCase;
    const size_t at =
        f->row() * static_cast<size_t>(f->header().textCount) + static_cast<size_t>(v->column);
    *text = c->arena.data() + c->textStart[at];
    *length = c->textLength[at];
    return kSpssOk;
}

} // namespace

int KVSpssGetValueChar(int fileHandle, double varHandle, char* buffer, int size) {
    if (!buffer || size < 1) return kSpssBufferTooShort;
    const char* text;
    uint32_t length;
    if (int r = textOf(fileHandle, varHandle, &text, &length)) return r;
    // The NUL needs a byte as well. A text of 12 in a buffer of 9 leaves its first 8 characters
    // and a NUL, along with kSpssBufferTooShort, so the buffer holds a proper string either way.
    if (length >= static_cast<uint32_t>(size)) {
        std::memcpy(buffer, text, static_cast<size_t>(size) - 1);
        buffer[size - 1] = '\0';
        return kSpssBufferTooShort;
    }
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return kSpssOk;
}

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
    // Counts years from March, which puts the leap day at the end; January and February belong to
    // the year before.
    y -= m <= 2;
    // Rounds down for negative years too, so that yoe stays between 0 and 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1582-10-14 the parts are 3 * 146097 + 139749 - 719468 = -141428.
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365, so that the last day of a leap year does not
    // fall into the next year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months from March as 0: 9 is December, and 10 and 11 are January and February, which the
    // last line moves into the following year.
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

} // namespace

int KVSpssConvertDate(double value, int* day, int* month, int* year) {
    // The SPSS calendar starts on 1582-10-14; later than year 9999 is no date either.
    if (!std::isfinite(value) || value < 0 || value >= 86400.0 * 3652059 * 2)
        return kSpssInvalidDate;
    // The time of day is dropped: 90000 seconds are one day and an hour, which gives 1582-10-15.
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
    // The limit keeps the number of days within the 32-bit result.
    if (!std::isfinite(value) || std::fabs(value) >= 86400.0 * INT32_MAX) return kSpssInvalidDate;
    // Rounds towards zero, so all parts carry the sign of value: -90061.5 gives -1 day, -1 hour,
    // -1 minute and -1.5 seconds.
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

// The lists belong to the caller, who frees them with KVSpssFreeVarNames and the same count. They
// follow the file's order, so name i has handle i + 1.
int KVSpssGetVarNames(int fileHandle, int* count, char*** names, int** kinds) {
    Stream* f = fileOf(fileHandle);
    if (!f) return kSpssInvalidHandle;
    if (!count || !names || !kinds) return kSpssInvalidHandle;
    const std::vector<SpssVar>& vars = f->header().vars;
    const size_t n = vars.size();
    // At least one element is requested, because calloc may answer null for none and that would
    // pass for a lack of memory.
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
            // Only the first i names exist at this point, so the count given is i and not n.
            KVSpssFreeVarNames(list, k, static_cast<int>(i));
            return kSpssNoMemory;
        }
        std::memcpy(list[i], vars[i].name.c_str(), vars[i].name.size() + 1);
        // 0 stands for a numeric variable; a text gives its width, which onVariable keeps at 1 or
        // more.
        k[i] = vars[i].text ? vars[i].width : 0;
    }
    *count = static_cast<int>(n);
    *names = list;
    *kinds = k;
    return kSpssOk;
}

// Null lists are accepted, but count must not exceed the number of names filled in.
int KVSpssFreeVarNames(char** names, int* kinds, int count) {
    if (names)
        for (int i = 0; i < count; ++i)
            std::free(names[i]);
    std::free(names);
    std::free(kinds);
    return kSpssOk;
}

// The three results are written only on success and must not be null. Decimals come before width
// in the parameters.
int KVSpssGetVarPrintFormat(int fileHandle, const char* name, int* type, int* decimals,
                            int* width) {
    double h;
    if (int r = KVSpssGetVarHandle(fileHandle, name, &h)) return r;
    // Not null here: the lookup has just made the handle from this same file.
    const SpssVar* v = varOf(fileOf(fileHandle), h);
    if (!v->fmtType) return kSpssNoPrintFormat;
    *type = v->fmtType;
    *decimals = v->fmtDecimals;
    *width = v->fmtWidth;
    return kSpssOk;
}

int KVSpssGetNumberofCases(int fileHandle, int32_t* count) {
    Stream* f = fileOf(fileHandle);
    if (!f || !count) return kSpssInvalidHandle;
    *count = static_cast<int32_t>(f->header().headerCount);
    return kSpssOk;
}

// The slot is the variable's column within its own kind and stays the same for every case, so it
// can be looked up once and then used with each case view.
int KVSpssGetVarSlot(int fileHandle, double varHandle, int* slot, int* text) {
    const SpssVar* v = varOf(fileOf(fileHandle), varHandle);
    if (!v || !slot || !text) return kSpssInvalidHandle;
    *slot = v->column;
    *text = v->text ? 1 : 0;
    return kSpssOk;
}

// The pointers already stand at the current row and are indexed by slot alone. Each case needs a
// new view, since the next one is a row further on or in another chunk.
int KVSpssGetCaseView(int fileHandle, KVSpssCaseView* view) {
    Stream* f = fileOf(fileHandle);
    if (!f || !view) return kSpssInvalidHandle;
    const Chunk* c = f->chunk();
    if (!c) return kSpssNoCase;
    const size_t row = f->row();
    view->numbers = c->numbers.data() + row * static_cast<size_t>(f->header().numCount);
    view->textStart = c->textStart.data() + row * static_cast<size_t>(f->header().textCount);
    view->textLength = c->textLength.data() + row * static_cast<size_t>(f->header().textCount);
    view->arena = c->arena.data();
    return kSpssOk;
}

// Has to be called before the first case as well: a newly opened file has no current case, and the
// value functions answer kSpssNoCase until then.
int KVSpssReadCaseRecord(int fileHandle) {
    Stream* f = fileOf(fileHandle);
    if (!f) return kSpssInvalidHandle;
    return f->next();
}
