/*
 * Collects output in memory, sends it to a descriptor in large writes, and lets the finished file
 * take its name only at commit. The stream fills the buffer, the buffer counts what has gone out
 * and keeps the first errno, and commit reads that errno to decide whether the name is given.
 * create comes first, adopt is accepted only while nothing has been written, and commit or discard
 * empties the object so that create can be called again.
 */
#include "import/KVNewFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

KVFdOutBuf::KVFdOutBuf(int fd, size_t capacity)
    : m_fd(fd), m_buffer(new char[capacity]), m_capacity(capacity) {
    setp(m_buffer.get(), m_buffer.get() + m_capacity);
}

KVFdOutBuf::~KVFdOutBuf() = default;

// write may take less than it is given, so the loop goes on from where it stopped: of 1000 bytes
// with 400 taken, the next call sends 600. An interrupted call goes round again, and a return of 0
// counts as EIO so that the loop ends.
bool KVFdOutBuf::flushBuffer() {
    const char* p = pbase();
    size_t left = static_cast<size_t>(pptr() - pbase());
    while (left > 0 && !m_failed) {
        ssize_t n = ::write(m_fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_failed = n < 0 && errno ? errno : EIO;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
        m_flushed += n;
    }
    setp(m_buffer.get(), m_buffer.get() + m_capacity);
    if (!m_failed) m_writeBehind.written(m_fd, m_flushed);
    return !m_failed;
}

// The descriptor's position lags behind the stream by what is buffered, so the buffer must go out
// before the relative seek. The skipped bytes are added to the count to keep written() equal to
// the file offset.
bool KVFdOutBuf::skip(int64_t bytes) {
    if (m_failed || !flushBuffer()) return false;
    if (::lseek(m_fd, bytes, SEEK_CUR) < 0) {
        m_failed = errno ? errno : EIO;
        return false;
    }
    m_flushed += bytes;
    m_writeBehind.written(m_fd, m_flushed);
    return true;
}

KVFdOutBuf::int_type KVFdOutBuf::overflow(int_type c) {
    if (m_failed || !flushBuffer()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize KVFdOutBuf::xsputn(const char* s, std::streamsize n) {
    std::streamsize done = 0;
    while (done < n) {
        if (m_failed) return done;
        std::streamsize room = epptr() - pptr();
        if (room == 0) {
            if (!flushBuffer()) return done;
            continue;
        }
        std::streamsize take = std::min(room, n - done);
        std::memcpy(pptr(), s + done, static_cast<size_t>(take));
        pbump(static_cast<int>(take));
        done += take;
    }
    return done;
}

int KVFdOutBuf::sync() {
    return flushBuffer() ? 0 : -1;
}

KVFdOutBuf::pos_type KVFdOutBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                         std::ios_base::openmode which) {
    // Only the position query is offered: the files are written front to back.
    if (off == 0 && dir == std::ios_base::cur && (which & std::ios_base::out) && !m_failed)
        return pos_type(written());
    return pos_type(off_type(-1));
}

KVNewFile::KVNewFile() = default;

int64_t KVNewFile::flushedEnd() {
    if (!m_stream || !m_stream->flush() || m_buf->failed()) return -1;
    return m_buf->written();
}

KVNewFile::~KVNewFile() {
    discard();
}

int KVNewFile::create(const char* destination) {
    discard();
    struct stat st;
    if (::stat(destination, &st) == 0 && !S_ISREG(st.st_mode)) return EINVAL;
    // A data file gets the permissions of any new file.
    if (int e = m_file.create(destination, 0666)) return e;
    m_destination = destination;
    m_buf = std::make_unique<KVFdOutBuf>(m_file.fd());
    m_stream = std::make_unique<std::ostream>(m_buf.get());
    return 0;
}

int KVNewFile::adopt(int fd) {
    if (!m_buf || m_buf->failed() || m_buf->written() != 0) return EINVAL;
    KVTempFile file;
    if (int e = file.adopt(fd, m_destination, 0666)) return e;
    if (::lseek(file.fd(), 0, SEEK_SET) < 0) return errno;
    m_file.swap(file); // and the file create made goes with file
    auto buf = std::make_unique<KVFdOutBuf>(m_file.fd());
    // The stream must leave the old buffer before the assignment below destroys it; rdbuf also
    // clears the stream's error state.
    m_stream->rdbuf(buf.get());
    m_buf = std::move(buf);
    return 0;
}

int KVNewFile::commit() {
    if (m_file.fd() < 0) return EBADF;
    int e = 0;
    m_stream->flush();
    if (m_buf->failed())
        e = m_buf->failed();
    else if (m_stream->fail())
        e = EIO;
    if (!e) e = m_file.replace();
    discard();
    return e;
}

// Buffered bytes are dropped here, since the buffer's destructor does not flush. The stream goes
// before the buffer it points to, and both before the descriptor.
void KVNewFile::discard() {
    m_destination.clear();
    m_stream.reset();
    m_buf.reset();
    m_file.discard();
}
