/*
 * Spools fixed-size rows through one buffer into a temporary file and gives them back in order.
 * Rows are appended, finish writes out the rest, and then next or copyRows reads them. Both phases
 * share the buffer, so reading is refused while unwritten rows are in it. A failed read or write
 * marks the whole store failed, and from then on rows are neither taken nor given. Rows read once
 * are punched out of the file behind the reader, which rules out a second pass.
 */
#include "import/KVCaseStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kBufferBytes = size_t{1} << 20;

} // namespace

// A row size of 0 becomes 1, as open and next divide by it. Writing and cutting both start after
// the lead, so the header's bytes are neither filled nor cut here.
KVCaseStore::KVCaseStore(size_t rowSize, int64_t lead)
    : m_rowSize(rowSize ? rowSize : 1), m_lead(lead > 0 ? lead : 0), m_written(m_lead),
      m_cutEnd(m_lead) {}

KVCaseStore::~KVCaseStore() {
    if (m_fd >= 0) ::close(m_fd);
}

bool KVCaseStore::open(const char* near) {
    const char* dir = std::getenv("TMPDIR");
    if (!dir || !*dir) dir = "/tmp";
#ifdef O_TMPFILE
    // Beside near only unnamed: no name may appear among the user's files.
    if (near && *near) {
        const std::string folder = KVTempFile::folderOf(near);
        // O_EXCL is left out because it would forbid linking the unnamed file to a name later.
        m_fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    }
    if (m_fd < 0) m_fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (m_fd < 0) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string name = std::string(dir) + "/vorel-cases-XXXXXX";
        m_fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_fd >= 0) ::unlink(name.c_str());
    }
    if (m_fd < 0) {
        m_failed = true;
        return false;
    }
    // The buffer holds whole rows only: rows of 300 bytes give 3495 of them, 1048500 bytes. A row
    // larger than the buffer size still gets room for one.
    const size_t rows = std::max<size_t>(1, kBufferBytes / m_rowSize);
    try {
        m_buffer.resize(rows * m_rowSize);
    } catch (const std::bad_alloc&) {
        m_failed = true;
        return false;
    }
    return true;
}

bool KVCaseStore::writeAtEnd(const unsigned char* bytes, size_t size) {
    for (size_t done = 0; done < size;) {
        // pwrite may take only part of the bytes, so done and m_written advance together and the
        // next turn goes on from there.
        const ssize_t n = ::pwrite(m_fd, bytes + done, size - done, m_written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_failed = true;
            return false;
        }
        done += static_cast<size_t>(n);
        m_written += n;
    }
    m_writeBehind.written(m_fd, m_written);
    return true;
}

bool KVCaseStore::flush() {
    if (!writeAtEnd(m_buffer.data(), m_used)) return false;
    m_used = 0;
    return true;
}

// The row is counted before the caller fills it. Its pointer holds only until the next call, which
// may flush and reuse the buffer.
unsigned char* KVCaseStore::append() {
    if (m_failed || m_fd < 0) return nullptr;
    if (m_used + m_rowSize > m_buffer.size() && !flush()) return nullptr;
    unsigned char* row = m_buffer.data() + m_used;
    m_used += m_rowSize;
    ++m_rows;
    return row;
}

bool KVCaseStore::append(const unsigned char* rows, size_t count) {
    if (m_failed || m_fd < 0) return false;
    if (count == 0) return true; // rows may then be null
    const size_t bytes = count * m_rowSize;
    if (m_used + bytes <= m_buffer.size()) {
        std::memcpy(m_buffer.data() + m_used, rows, bytes);
        m_used += bytes;
        m_rows += static_cast<int64_t>(count);
        return true;
    }
    // Many rows go to the file as they are, not through the buffer.
    if (!flush() || !writeAtEnd(rows, bytes)) return false;
    // Counted only once written; the flush before it keeps earlier buffered rows ahead of these.
    m_rows += static_cast<int64_t>(count);
    return true;
}

bool KVCaseStore::finish() {
    if (m_failed || m_fd < 0) return false;
    return flush();
}

void KVCaseStore::rewind(bool once) {
    // Bytes already cut would read back as zeros, so the store fails instead. A single pass that
    // never went beyond its first buffer has cut nothing and can still be rewound.
    if (m_cutEnd > m_lead) m_failed = true;
    m_once = once;
    m_readRow = 0;
    m_bufferFirst = 0;
    m_bufferRows = 0;
}

const unsigned char* KVCaseStore::next() {
    if (m_failed || m_fd < 0 || m_used != 0 || m_readRow >= m_rows) return nullptr;
    // With 3495 rows to a buffer and 8000 in the file, refills happen at rows 0, 3495 and 6990,
    // the last one reading 1010.
    if (m_readRow >= m_bufferFirst + static_cast<int64_t>(m_bufferRows)) {
        const int64_t left = m_rows - m_readRow;
        const size_t rows = static_cast<size_t>(
            std::min<int64_t>(left, static_cast<int64_t>(m_buffer.size() / m_rowSize)));
        const size_t bytes = rows * m_rowSize;
        const int64_t at = m_lead + m_readRow * static_cast<int64_t>(m_rowSize);
        // Everything before at has been given out already. KEEP_SIZE leaves the file's length and
        // the offsets of later rows unchanged.
        if (m_once && at > m_cutEnd) {
            // Only a hint: a file system that cannot cut loses nothing.
            ::fallocate(m_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, m_cutEnd, at - m_cutEnd);
            m_cutEnd = at;
        }
        size_t done = 0;
        while (done < bytes) {
            ssize_t n = ::pread(m_fd, m_buffer.data() + done, bytes - done,
                                at + static_cast<int64_t>(done));
            if (n < 0 && errno == EINTR) continue;
            // 0 means the file ends before the rows counted, which is a failure too.
            if (n <= 0) {
                m_failed = true;
                return nullptr;
            }
            done += static_cast<size_t>(n);
        }
        m_bufferFirst = m_readRow;
        m_bufferRows = rows;
    }
    const unsigned char* row =
        m_buffer.data() + static_cast<size_t>(m_readRow - m_bufferFirst) * m_rowSize;
    ++m_readRow;
    return row;
}

int KVCaseStore::copyRows(int64_t first, int64_t count, int to, int64_t offset) {
    if (m_failed || m_fd < 0 || m_used != 0 || first < 0 || count < 0 || first + count > m_rows)
        return EIO;
    loff_t from = m_lead + first * static_cast<int64_t>(m_rowSize);
    loff_t out = offset;
    int64_t left = count * static_cast<int64_t>(m_rowSize);
    bool copied = false;
    if (s_noKernelCopy) return kCannotCopy;
    while (left > 0) {
        // The kernel advances from and out itself, so only left is updated here.
        const ssize_t n = ::copy_file_range(m_fd, &from, to, &out, static_cast<size_t>(left), 0);
        if (n < 0 && errno == EINTR) continue;
        // Falling back is possible only while nothing has been copied; after that the real error
        // is returned.
        if (n < 0 && !copied &&
            (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            return kCannotCopy;
        if (n <= 0) return n < 0 && errno ? errno : EIO;
        copied = true;
        left -= n;
    }
    // Cuts all bytes up to the end of this copy, including rows skipped before first, so ranges
    // must be copied in ascending order.
    if (from > m_cutEnd) {
        // As rows read once: only a hint.
        ::fallocate(m_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, m_cutEnd, from - m_cutEnd);
        m_cutEnd = from;
    }
    return 0;
}
