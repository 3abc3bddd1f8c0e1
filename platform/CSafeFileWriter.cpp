/*
 * Streams data through a buffer into a temporary file that takes the target's name only in Commit.
 * The order is Begin, writing to Stream, then Commit, which runs Finish itself. The buffer borrows
 * the temporary file's descriptor, so that file must outlive the buffer and the stream.
 */
#include "platform/CSafeFileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "util/KVTempFile.h"

namespace {
void step(const char* name) {
    if (auto& hook = CSafeFileWriter::StepHook()) hook(name);
}

// A write may take only a part: if 60 of 100 bytes go out, the loop continues with the other 40.
// An interrupted call is repeated, hook included.
bool writeAll(int fd, const char* p, size_t n) {
    while (n) {
        step("write");
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

} // namespace

class CSafeFileWriter::Buffer : public std::streambuf {
public:
    Buffer(int fd, size_t size) : m_fd(fd), m_data(size ? size : 1) {
        setp(m_data.data(), m_data.data() + m_data.size());
    }
    int sync() override { return flushOut() ? 0 : -1; }

protected:
    // Empties the full buffer, then stores the character that did not fit; this needs a buffer of
    // at least one byte.
    int_type overflow(int_type c) override {
        if (!flushOut()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

private:
    bool flushOut() {
        const size_t n = size_t(pptr() - pbase());
        // A failure sticks, so no later bytes are written after a gap, although the buffer is
        // still emptied.
        if (n && (m_failed || !writeAll(m_fd, pbase(), n))) m_failed = true;
        setp(m_data.data(), m_data.data() + m_data.size());
        return !m_failed;
    }
    int m_fd;
    std::vector<char> m_data;
    bool m_failed = false;
};

CSafeFileWriter::CSafeFileWriter(std::string target) : m_target(std::move(target)) {}

CSafeFileWriter::~CSafeFileWriter() {
    m_stream.reset();
    m_buffer.reset();
    m_temp.reset(); // an uncommitted file goes with it
}

std::function<void(const char*)>& CSafeFileWriter::StepHook() {
    return KVTempFile::StepHook();
}

size_t& CSafeFileWriter::BufferSize() {
    static size_t size = 1 << 16;
    return size;
}

bool CSafeFileWriter::Begin() {
    if (m_temp || m_target.empty()) return false;
    step("create");
    // The new file gets the old one's permissions, or the usual ones of a new file.
    struct stat st {};
    const bool existing = ::stat(m_target.c_str(), &st) == 0;
    auto temp = std::make_unique<KVTempFile>();
    if (int e = temp->create(m_target, existing ? st.st_mode & 07777 : 0666)) {
        errno = e;
        return false;
    }
    // Unlike the mode given when a file is created, fchmod is not reduced by the umask.
    if (existing) ::fchmod(temp->fd(), st.st_mode & 07777);
    m_temp = std::move(temp);
    m_buffer = std::make_unique<Buffer>(m_temp->fd(), BufferSize());
    m_stream = std::make_unique<std::ostream>(m_buffer.get());
    return true;
}

std::ostream& CSafeFileWriter::Stream() {
    return *m_stream;
}

bool CSafeFileWriter::Finish() {
    if (!m_temp || !m_stream || m_committed) return false;
    m_stream->flush();
    if (!*m_stream) {
        if (!errno) errno = EIO;
        return false;
    }
    // The data must be on the disk before Commit gives the file its name, or a crash could leave
    // the name on incomplete contents.
    if (::fsync(m_temp->fd()) != 0) return false;
    return true;
}

bool CSafeFileWriter::Commit(bool backup) {
    if (!Finish()) return false;
    // An empty file holds nothing to keep, and would take the place of a backup that does.
    struct stat st {};
    if (backup && ::stat(m_target.c_str(), &st) == 0 && st.st_size > 0) {
        // The backup is made while the name still means the old file; if it fails, the replacement
        // is not tried.
        if (int e = KVTempFile::keepBackup(m_target, KVTempFile::backupNameOf(m_target))) {
            errno = e;
            return false;
        }
    }
    if (int e = m_temp->replace()) {
        errno = e;
        return false;
    }
    m_committed = true;
    return true;
}
