/*
 * Loads a whole workbook into memory and serves its sheets as tables whose first row names the
 * columns. Open forks a child that runs the FreeXL library and sends the cells down a pipe through
 * ChildWriter; the parent rebuilds them with ChildReader, so a crash or hang in the library costs
 * only the child and ends here as an exception. A sheet stores just its non-empty cells, row by
 * row, with rowStart marking where each row begins. Later calls work on that copy, without the
 * file. Writer and reader must change together, since both rely on the same field order.
 */
#include "import/dao/KVDaoXls.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "util/KVText.h"

namespace {
// Atomic because fill reads the limit afresh at each check, so a change can reach a read already
// under way.
std::atomic<int> silenceLimit{20};
std::atomic<void (*)()> childStart{nullptr};
} // namespace

void KVDaoXlsDatabase::SetSilenceLimit(int seconds) {
    silenceLimit = seconds < 1 ? 1 : seconds;
}

void KVDaoXlsDatabase::SetChildStart(void (*start)()) {
    childStart = start;
}

// Kinds 1, 2 and 3 are number, text and date; a text cell holds an index into texts. Kind 4, a
// date or time the writer could not parse, ends as an empty variant.
KVDaoVariant KVDaoXlsDatabase::Sheet::variant(const Cell& cell) const {
    switch (cell.kind) {
    case 1:
        return KVDaoVariant::real(cell.value);
    case 2:
        return KVDaoVariant::text(texts[cell.text]);
    case 3:
        return KVDaoVariant::real(cell.value, KVDaoVariant::kDate);
    default:
        return KVDaoVariant();
    }
}

KVDaoVariant KVDaoXlsDatabase::Sheet::at(uint32_t row, uint16_t column) const {
    if (row >= rows) return KVDaoVariant::null();
    // A row spans rowStart[row] to rowStart[row + 1], which works for the last row because Open
    // adds one closing entry. The binary search needs columns rising within the row, and Open
    // stores them so.
    auto first = cells.begin() + rowStart[row], last = cells.begin() + rowStart[row + 1];
    auto it = std::lower_bound(first, last, column,
                               [](const Cell& c, uint16_t col) { return c.column < col; });
    if (it == last || it->column != column) return KVDaoVariant::null();
    return variant(*it);
}

#ifdef KV_HAVE_FREEXL

#include <fcntl.h>
#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_XLS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KV_XLS_SANITIZED 1
#endif
#ifdef KV_XLS_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// The child's side: the workbook as a stream of little-endian fields. A status word first
// (the library's answer to opening), then each sheet: its name, rows, columns and the cells
// row by row, a run of empty cells as one count.
class ChildWriter {
public:
    explicit ChildWriter(int fd) : m_fd(fd) {}
    ~ChildWriter() { flush(); }
    void bytes(const void* p, size_t n) {
        const char* c = static_cast<const char*>(p);
        if (m_buffer.size() + n > (1u << 16)) flush();
        m_buffer.append(c, n);
    }
    void u8(uint8_t v) { bytes(&v, 1); }
    void u32(uint32_t v) {
        // Shifts fix the byte order whatever the machine's own is; ChildReader::u32 undoes them.
        unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        bytes(b, 4);
    }
    void f64(double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        u32(uint32_t(u));
        u32(uint32_t(u >> 32));
    }
    void text(const std::string& s) {
        u32(uint32_t(s.size()));
        bytes(s.data(), s.size());
    }
    void flush() {
        size_t at = 0;
        while (at < m_buffer.size()) {
            // A write may take only part of the buffer, hence the loop. When the pipe fails no
            // message can get through, so the non-zero exit and the missing end mark have to tell
            // the parent.
            ssize_t w = ::write(m_fd, m_buffer.data() + at, m_buffer.size() - at);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) _exit(3);
            at += size_t(w);
        }
        m_buffer.clear();
    }

private:
    int m_fd;
    std::string m_buffer;
};

// Empty cells are only counted in nulls; the next filled cell writes that count first. Two blanks
// and then the number 7 go out as 0, 2, 1, 7.0.
void writeCell(ChildWriter& out, const FreeXL_CellValue& v, uint32_t& nulls) {
    double d = 0;
    uint8_t kind = 0;
    std::string text;
    switch (v.type) {
    case FREEXL_CELL_INT:
        kind = 1, d = v.value.int_value;
        break;
    case FREEXL_CELL_DOUBLE:
        kind = 1, d = v.value.double_value;
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        kind = 2, text = KVLatin1FromUtf8(v.value.text_value ? v.value.text_value : "");
        break;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
        kind = v.value.text_value && KVParseIsoDate(v.value.text_value, d) ? 3 : 4;
        break;
    case FREEXL_CELL_TIME:
        // A time alone gets the day 1899-12-30, day 0 of OLE dates, so 06:00 becomes 0.25.
        kind = v.value.text_value &&
                       KVParseIsoDate((std::string("1899-12-30 ") + v.value.text_value).c_str(), d)
                   ? 3
                   : 4;
        break;
    default:
        break;
    }
    if (kind == 0) {
        ++nulls;
        return;
    }
    if (nulls) out.u8(0), out.u32(nulls), nulls = 0;
    out.u8(kind);
    if (kind == 1 || kind == 3) out.f64(d);
    if (kind == 2) out.text(text);
}

// Runs in the child and leaves through _exit, so that exit handlers copied from the parent process
// do not run here as well. That also skips destructors, which is why flush is called by hand.
[[noreturn]] void childRead(const std::string& file, int fd) {
    ChildWriter out(fd);
    const void* h = nullptr;
    int r = freexl_open(file.c_str(), &h);
    out.u32(uint32_t(r));
    if (r != FREEXL_OK) {
        out.flush();
        _exit(0);
    }
    unsigned count = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) count = 0;
    if (count > 65535) count = 65535;
    out.u32(count);
    for (unsigned k = 0; k < count; ++k) {
        const char* name = nullptr;
        unsigned rows = 0;
        unsigned short columns = 0;
        bool ok =
            freexl_get_worksheet_name(h, static_cast<unsigned short>(k), &name) == FREEXL_OK &&
            name &&
            freexl_select_active_worksheet(h, static_cast<unsigned short>(k)) == FREEXL_OK &&
            freexl_worksheet_dimensions(h, &rows, &columns) == FREEXL_OK;
        out.u8(ok ? 1 : 0);
        if (!ok) continue;
        out.text(KVLatin1FromUtf8(name));
        out.u32(rows);
        out.u32(columns);
        for (unsigned row = 0; row < rows; ++row) {
            uint32_t nulls = 0;
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, row, c, &v) != FREEXL_OK) v.type = FREEXL_CELL_NULL;
                writeCell(out, v, nulls);
            }
            // Blanks at the end of a row are written before the next row starts, so the runs and
            // cells of a row add up to the column count, as Open expects.
            if (nulls) out.u8(0), out.u32(nulls);
        }
    }
    out.u32(0x4B4F4F42); // the end: a stream cut short is a child that failed
    out.flush();
    _exit(0);
}

// The parent's side: reads the child's stream as it comes, giving up on Stop or when the
// child stays silent too long.
class ChildReader {
public:
    ChildReader(int fd, const std::function<bool()>* stop, const std::string& file)
        : m_fd(fd), m_stop(stop), m_file(file) {}

    void need(size_t n) {
        while (m_buffer.size() - m_at < n)
            fill();
    }
    uint8_t u8() {
        need(1);
        return uint8_t(m_buffer[m_at++]);
    }
    uint32_t u32() {
        need(4);
        const unsigned char* b = reinterpret_cast<const unsigned char*>(m_buffer.data() + m_at);
        m_at += 4;
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    double f64() {
        uint64_t lo = u32(), hi = u32();
        uint64_t u = lo | hi << 32;
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    std::string text() {
        uint32_t n = u32();
        // The limit of 1 MiB is tested before need, so a wrong length is neither waited for nor
        // buffered.
        if (n > (1u << 20)) damaged();
        need(n);
        std::string s = m_buffer.substr(m_at, n);
        m_at += n;
        return s;
    }
    [[noreturn]] void damaged() {
        throw KVDaoException(
            "The file " + m_file + " is not a workbook that can be read (it is damaged).", m_file);
    }

private:
    // Adds at least one byte to the buffer or throws. The silence clock starts anew with each
    // call, so a slow child may take any time in total as long as it keeps sending.
    void fill() {
        if (m_at > (1u << 20)) m_buffer.erase(0, m_at), m_at = 0;
        auto silentSince = std::chrono::steady_clock::now();
        for (;;) {
            if (m_stop && *m_stop && (*m_stop)()) throw KVDaoStopped();
            pollfd p{m_fd, POLLIN, 0};
            int r = ::poll(&p, 1, 100);
            if (r < 0 && errno == EINTR) continue;
            if (r > 0) {
                char chunk[1 << 16];
                ssize_t got = ::read(m_fd, chunk, sizeof chunk);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) damaged(); // the child ended before its stream did
                m_buffer.append(chunk, size_t(got));
                return;
            }
            if (std::chrono::steady_clock::now() - silentSince >
                std::chrono::seconds(silenceLimit.load()))
                damaged();
        }
    }

    int m_fd;
    const std::function<bool()>* m_stop;
    const std::string& m_file;
    std::string m_buffer;
    size_t m_at = 0;
};

// Reaps the child however the reading ends; one still running is killed first.
struct Child {
    pid_t pid = -1;
    int fd = -1;
    ~Child() {
        if (fd >= 0) ::close(fd);
        // A failed fork leaves -1 here, and kill with -1 would signal every process it may reach.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            int status;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    // Whether the child ended well; waits for it.
    bool succeeded() {
        int status = 0;
        pid_t r;
        while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        // Once waited for, the pid may be given to another process, so the destructor must not
        // kill it.
        pid = -1;
        return r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

} // namespace

KVDaoXlsDatabase::~KVDaoXlsDatabase() {
    Close();
}

// The sheets are built in a local vector and moved into m_sheets at the end, so a failure on the
// way leaves the data base closed.
void KVDaoXlsDatabase::Open(const std::string& file) {
    Close();
    struct stat st;
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw KVDaoException("The workbook " + file + " cannot be opened.", file);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw KVDaoException("The workbook " + file + " cannot be opened.", file);
    Child child;
    child.fd = fds[0];
    child.pid = ::fork();
    if (child.pid == 0) {
        ::close(fds[0]);
        // The library's complaints and a sanitizer's report of its faults are not ours.
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, 2);
#ifdef KV_XLS_SANITIZED
        __sanitizer_set_death_callback(nullptr);
#endif
        ::signal(SIGPIPE, SIG_DFL);
        // The hook runs in the child only, before the library touches the file.
        if (void (*start)() = childStart.load()) start();
        childRead(file, fds[1]);
    }
    ::close(fds[1]);
    // This process has closed its write end by now; were it still open, fill would not see the
    // stream end when the child does.
    if (child.pid < 0) throw KVDaoException("The workbook " + file + " cannot be opened.", file);

    ChildReader in(child.fd, &stopAsked, file);
    const uint32_t status = in.u32();
    if (status != FREEXL_OK) {
        child.succeeded();
        throw KVDaoException("The file " + file + " is not a workbook that can be read (" +
                                 std::to_string(int32_t(status)) + ").",
                             file);
    }
    std::vector<Sheet> sheets;
    const uint32_t count = in.u32();
    if (count > 65535) in.damaged();
    for (uint32_t k = 0; k < count; ++k) {
        if (!in.u8()) continue;
        Sheet s;
        s.name = in.text();
        s.rows = in.u32();
        const uint32_t columns = in.u32();
        if (s.rows > (1u << 24) || columns > 65535) in.damaged();
        s.columns = uint16_t(columns);
        s.rowStart.reserve(s.rows + 1);
        for (uint32_t row = 0; row < s.rows; ++row) {
            s.rowStart.push_back(uint32_t(s.cells.size()));
            for (uint32_t c = 0; c < columns;) {
                const uint8_t kind = in.u8();
                if (kind == 0) {
                    const uint32_t run = in.u32();
                    // A run of 0 would make no progress and one too long would step over the row's
                    // end: with 5 columns and c at 3, only 1 or 2 is accepted.
                    if (run == 0 || run > columns - c) in.damaged();
                    c += run;
                    continue;
                }
                Cell cell{uint16_t(c), kind, 0, 0};
                if (kind == 1 || kind == 3)
                    cell.value = in.f64();
                else if (kind == 2) {
                    cell.text = uint32_t(s.texts.size());
                    s.texts.push_back(in.text());
                } else if (kind != 4)
                    in.damaged();
                s.cells.push_back(cell);
                ++c;
            }
        }
        // The closing entry: two rows with 2 and 1 cells give rowStart 0, 2, 3.
        s.rowStart.push_back(uint32_t(s.cells.size()));
        sheets.push_back(std::move(s));
    }
    // Both tests count: the mark shows that the stream is whole, the exit status that the child
    // did not fail after sending it. With a wrong mark the child is not waited for here but killed
    // by the destructor of Child.
    if (in.u32() != 0x4B4F4F42 || !child.succeeded()) in.damaged();
    m_sheets = std::move(sheets);
    m_open = true;
}

// Row readers and the sheets returned by Find refer into m_sheets, so none may be used after this.
void KVDaoXlsDatabase::Close() {
    Forget();
    m_sheets.clear();
    m_open = false;
}

std::vector<KVDaoTableInfo> KVDaoXlsDatabase::GetTableDefs() {
    if (!IsOpen()) throw KVDaoException("The data base is not open.");
    std::vector<KVDaoTableInfo> out;
    for (const Sheet& s : m_sheets)
        out.push_back({s.name, 0});
    return out;
}

const KVDaoXlsDatabase::Sheet& KVDaoXlsDatabase::Find(const std::string& table) const {
    if (!m_open) throw KVDaoException("The data base is not open.");
    for (const Sheet& s : m_sheets)
        if (strcasequal(s.name.c_str(), table.c_str())) return s;
    throw KVDaoException("There is no sheet named \"" + table + "\".");
}

std::vector<KVDaoFieldInfo> KVDaoXlsDatabase::GetFields(const std::string& table) {
    const Sheet& s = Find(table);
    if (s.rows == 0 || s.columns == 0)
        throw KVDaoException("The sheet \"" + table + "\" is empty.");
    // The column's type is what its cells hold: any text makes it text.
    std::vector<uint8_t> seen(s.columns, 0);
    // Starts at the second row, since the first holds the names. Each cell sets the bit of its
    // kind for its column.
    for (size_t k = s.rowStart[1]; k < s.cells.size(); ++k)
        seen[s.cells[k].column] |= uint8_t(1u << s.cells[k].kind);
    std::vector<KVDaoFieldInfo> out;
    for (uint16_t c = 0; c < s.columns; ++c) {
        KVDaoVariant head = s.at(0, c);
        cstr name;
        // A column without a usable heading is named by its position, so the third becomes F3.
        if (VariantToText(name, head, "") || !*name) name.set("F", std::to_string(c + 1).c_str());
        const uint8_t k = seen[c];
        // Text wins, then number, then date: numbers and dates together set the bits 2 and 8,
        // giving 10, which reads as kDaoDouble. A column with none of these counts as text.
        int32_t type = k & (1 << 2)   ? kDaoText
                       : k & (1 << 1) ? kDaoDouble
                       : k & (1 << 3) ? kDaoDate
                                      : kDaoText;
        out.push_back({std::string(name), type});
    }
    return out;
}

class KVDaoXlsRows : public KVDaoFileDatabase::Rows {
public:
    explicit KVDaoXlsRows(const KVDaoXlsDatabase::Sheet& sheet) : m_sheet(sheet) {}
    bool Next(std::vector<KVDaoVariant>& row) override {
        if (m_at >= m_sheet.rows) return false;
        // Blanks are not stored, so the row starts as all nulls and the stored cells are filled
        // in; a row without any cells is still returned.
        row.assign(m_sheet.columns, KVDaoVariant::null());
        for (uint32_t k = m_sheet.rowStart[m_at]; k < m_sheet.rowStart[m_at + 1]; ++k)
            row[m_sheet.cells[k].column] = m_sheet.variant(m_sheet.cells[k]);
        ++m_at;
        return true;
    }

private:
    const KVDaoXlsDatabase::Sheet& m_sheet;
    uint32_t m_at = 1; // the first row names the columns
};

std::unique_ptr<KVDaoFileDatabase::Rows> KVDaoXlsDatabase::ReadTable(const std::string& table) {
    return std::make_unique<KVDaoXlsRows>(Find(table));
}

#endif
