/*
 * Serves sequential reads from one large block that mirrors a stretch of the file. The logical
 * position m_pos moves on its own; read compares it with the block's range and refills only when
 * it lies outside. Skips and seeks therefore just change m_pos, and pread needs no file offset
 * kept in step.
 */
#include "import/sas/KVSasStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr int64_t kBlock = 256 * 1024;
}

KVSasStream::KVSasStream() = default;

KVSasStream::~KVSasStream() {
    close();
}

// Any file already open is closed first, even if the new one then fails to open.
int KVSasStream::open(const char* path) {
    close();
    if (!path) return EINVAL;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return EINVAL;
    }
    // The block survives close and is used again by the next open; the zero block length set below
    // keeps bytes of the earlier file from being served.
    if (!m_block) m_block.reset(new unsigned char[kBlock]);
    m_fd = fd;
    m_size = st.st_size;
    m_pos = 0;
    m_failed = false;
    m_blockStart = m_blockLength = 0;
    return 0;
}

void KVSasStream::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_size = m_pos = 0;
    m_blockStart = m_blockLength = 0;
    m_failed = false;
}

bool KVSasStream::fill(int64_t position) {
    m_blockStart = position;
    m_blockLength = 0;
    while (m_blockLength < kBlock) {
        ssize_t got = ::pread(m_fd, m_block.get() + m_blockLength,
                              static_cast<size_t>(kBlock - m_blockLength),
                              static_cast<off_t>(position + m_blockLength));
        // An interrupted call is repeated; a real error or the end of the file stops the loop, and
        // the bytes gathered so far are still used.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        m_blockLength += got;
    }
    return m_blockLength > 0;
}

int64_t KVSasStream::read(void* out, int64_t n) {
    if (m_fd < 0 || n < 0) {
        m_failed = true;
        return 0;
    }
    auto* dst = static_cast<unsigned char*>(out);
    int64_t done = 0;
    while (done < n) {
        if (m_pos < m_blockStart || m_pos >= m_blockStart + m_blockLength) {
            if (!fill(m_pos)) break;
        }
        int64_t offset = m_pos - m_blockStart;
        int64_t take = m_blockLength - offset;
        if (take > n - done) take = n - done;
        std::memcpy(dst + done, m_block.get() + offset, static_cast<size_t>(take));
        done += take;
        m_pos += take;
    }
    if (done < n) m_failed = true;
    return done;
}

bool KVSasStream::skip(int64_t n) {
    // Comparing n with what is left, rather than adding it to m_pos, avoids overflow for a huge n.
    if (m_fd < 0 || n < 0 || n > m_size - m_pos) {
        m_failed = true;
        return false;
    }
    m_pos += n;
    return true;
}

bool KVSasStream::seek(int64_t position) {
    if (m_fd < 0 || position < 0 || position > m_size) {
        m_failed = true;
        return false;
    }
    m_pos = position;
    m_failed = false;
    return true;
}
