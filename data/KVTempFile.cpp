#include "data/KVTempFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

std::string tempNameFor(const std::string& destination, std::mt19937& random) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = destination + ".tmp";
    for (int i = 0; i < 6; ++i)
        name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

} // namespace

std::string KVTempFile::folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int KVTempFile::create(const std::string& destination, mode_t mode) {
    discard();
    m_destination = destination;
    const std::string folder = folderOf(destination);
#ifdef O_TMPFILE
    // Naming it later goes through /proc; without /proc the named form is taken at once.
    if (!s_namedOnly && ::access("/proc/self/fd", X_OK) == 0) {
        m_fd =
            ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (m_fd >= 0) {
            m_unnamed = true;
            return 0;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
#endif
    m_name = destination + ".tmpXXXXXX";
    // mkostemp opens with O_CREAT|O_EXCL: the name is ours alone.
    m_fd = ::mkostemp(m_name.data(), O_CLOEXEC);
    if (m_fd < 0) {
        const int e = errno;
        m_name.clear();
        return e;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(m_fd, mode & ~mask);
    return 0;
}

int KVTempFile::replace() {
    if (m_fd < 0) return EBADF;
    int e = ::fsync(m_fd) == 0 ? 0 : errno;
    if (!e && m_unnamed) {
        // linkat cannot replace a name: link to a fresh one, then rename that over the
        // destination. Only between the two steps does the file have a name of its own.
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        std::mt19937 random(std::random_device{}());
        for (int attempt = 0;; ++attempt) {
            m_name = tempNameFor(m_destination, random);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                break;
            e = errno;
            m_name.clear();
            if (e != EEXIST || attempt == 100) break;
            e = 0;
        }
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && !e) e = errno;
    if (!e && ::rename(m_name.c_str(), m_destination.c_str()) != 0) e = errno;
    if (e) {
        if (!m_name.empty()) ::unlink(m_name.c_str());
    } else {
        // The new name itself must survive a crash: sync the folder (best effort).
        const std::string folder = folderOf(m_destination);
        const int dir =
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    m_name.clear();
    m_unnamed = false;
    return e;
}

void KVTempFile::discard() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_name.empty()) ::unlink(m_name.c_str());
    m_name.clear();
    m_unnamed = false;
}
