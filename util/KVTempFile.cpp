#include "util/KVTempFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

namespace {

const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kRandomLength = 6;
const char kInfix[] = ".tmp";

void step(const char* name) {
    if (auto& hook = KVTempFile::StepHook()) hook(name);
}

std::string tempNameFor(const std::string& destination, std::mt19937& random) {
    std::string name = destination + kInfix;
    for (size_t i = 0; i < kRandomLength; ++i)
        name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

// A name this class gives the temporary files of a destination whose last component is base.
bool isTempNameOf(const char* entry, const std::string& base) {
    const size_t infix = sizeof kInfix - 1;
    if (std::strlen(entry) != base.size() + infix + kRandomLength) return false;
    if (base.compare(0, base.size(), entry, base.size()) != 0) return false;
    if (std::memcmp(entry + base.size(), kInfix, infix) != 0) return false;
    for (const char* p = entry + base.size() + infix; *p; ++p)
        if (!std::strchr(kLetters, *p)) return false;
    return true;
}

void syncFolderOf(const std::string& path) {
    const std::string folder = KVTempFile::folderOf(path);
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

int copyInto(int in, int out) {
    std::vector<char> block(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, block.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return w < 0 ? errno : EIO;
            done += w;
        }
    }
}

} // namespace

std::function<void(const char*)>& KVTempFile::StepHook() {
    static std::function<void(const char*)> hook;
    return hook;
}

std::string KVTempFile::folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string KVTempFile::backupNameOf(const std::string& path) {
    const std::string folder = folderOf(path);
    return folder + "backup of " + path.substr(folder.size());
}

void KVTempFile::removeStale(const std::string& destination) {
    const std::string folder = folderOf(destination);
    const std::string base = destination.substr(folder.size());
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(dir)) {
        if (!isTempNameOf(e->d_name, base)) continue;
        const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        // A file still locked belongs to a process at work on it.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            stale.emplace_back(e->d_name);
        ::close(fd);
    }
    for (const std::string& name : stale)
        ::unlinkat(dirFd, name.c_str(), 0);
    ::closedir(dir);
}

int KVTempFile::create(const std::string& destination, mode_t mode) {
    discard();
    m_destination = destination;
    removeStale(destination);
    const std::string folder = folderOf(destination);
#ifdef O_TMPFILE
    // Naming it later goes through /proc; without /proc the named form is taken at once.
    if (!s_namedOnly && ::access("/proc/self/fd", X_OK) == 0) {
        m_fd =
            ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (m_fd >= 0) {
            m_unnamed = true;
            ::flock(m_fd, LOCK_EX);
            return 0;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
#endif
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_name = tempNameFor(destination, random);
        m_fd = ::open(m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (m_fd >= 0) break;
        const int e = errno;
        m_name.clear();
        if (e != EEXIST) return e;
    }
    if (m_fd < 0) return EEXIST;
    ::flock(m_fd, LOCK_EX);
    takeFolderOwnership(mode);
    return 0;
}

int KVTempFile::adopt(int fd, const std::string& destination, mode_t mode) {
    discard();
    if (fd < 0) return EBADF;
#ifdef O_TMPFILE
    // It keeps no name until replace, as the unnamed form: only a file made unnamed and never
    // named can still be given one, and only on the destination's file system.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return errno;
    if ((flags & O_TMPFILE) != O_TMPFILE || ::access("/proc/self/fd", X_OK) != 0) return EINVAL;
    struct stat file {
    }, folder{};
    const std::string dir = folderOf(destination);
    if (::fstat(fd, &file) != 0 || ::stat(dir.empty() ? "." : dir.c_str(), &folder) != 0)
        return errno;
    if (file.st_nlink != 0) return EINVAL;
    if (file.st_dev != folder.st_dev) return EXDEV;
    m_destination = destination;
    removeStale(destination);
    step("adopt");
    m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (m_fd < 0) {
        const int e = errno;
        discard();
        return e;
    }
    m_unnamed = true;
    ::flock(m_fd, LOCK_EX);
    takeFolderOwnership(mode);
    return 0;
#else
    (void)destination;
    (void)mode;
    return EINVAL;
#endif
}

void KVTempFile::swap(KVTempFile& other) {
    std::swap(m_fd, other.m_fd);
    std::swap(m_unnamed, other.m_unnamed);
    m_destination.swap(other.m_destination);
    m_name.swap(other.m_name);
}

void KVTempFile::takeFolderOwnership(mode_t mode) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(m_fd, mode & ~mask);
    // A folder whose files take its group (set-group-ID) gives it to this one too.
    const std::string folder = folderOf(m_destination);
    struct stat st {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && (st.st_mode & S_ISGID))
        ::fchown(m_fd, static_cast<uid_t>(-1), st.st_gid);
}

int KVTempFile::replace() {
    if (m_fd < 0) return EBADF;
    step("sync");
    int e = ::fsync(m_fd) == 0 ? 0 : errno;
    if (!e && m_unnamed) {
        // linkat cannot replace a name: link to a fresh one, then rename that over the
        // destination. Only between the two steps does the file have a name of its own, and
        // it stays locked all that time.
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        std::mt19937 random(std::random_device{}());
        step("link");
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
    if (!e) {
        step("rename");
        if (::rename(m_name.c_str(), m_destination.c_str()) != 0) e = errno;
    }
    if (e && !m_name.empty()) ::unlink(m_name.c_str());
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && !e) e = errno;
    // The new name itself must survive a crash: sync the folder (best effort).
    if (!e) syncFolderOf(m_destination);
    m_name.clear();
    m_unnamed = false;
    return e;
}

void KVTempFile::discard() {
    if (!m_name.empty()) ::unlink(m_name.c_str());
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_name.clear();
    m_unnamed = false;
}

int KVTempFile::keepBackup(const std::string& path, const std::string& backup) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    step("backup");
    // The file stays whole at its name: the backup is a second name of it, put in place
    // after the former backup has gone.
    if (::unlink(backup.c_str()) != 0 && errno != ENOENT) return errno;
    if (::link(path.c_str(), backup.c_str()) == 0) return 0;
    // No second names here: a copy, complete before it takes the backup's name.
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    KVTempFile copy;
    int e = copy.create(backup, st.st_mode & 07777);
    if (!e) e = copyInto(in, copy.fd());
    if (!e) e = copy.replace();
    ::close(in);
    return e;
}

KVWriteBehind::~KVWriteBehind() {
    if (m_sync.valid()) m_sync.wait();
}

void KVWriteBehind::written(int fd, int64_t end) {
    constexpr int64_t kWriteBytes = int64_t{8} << 20;
    constexpr int64_t kSyncBytes = int64_t{32} << 20;
    if (end - m_from < kWriteBytes) return;
    ::sync_file_range(fd, m_from, end - m_from, SYNC_FILE_RANGE_WRITE);
    m_from = end;
    if (end - m_synced < kSyncBytes) return;
    if (m_sync.valid() && m_sync.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    // The thread syncs a descriptor of its own, which the file's owner may close meanwhile.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return;
    m_synced = end;
    try {
        m_sync = std::async(std::launch::async, [own] {
            ::fdatasync(own);
            ::close(own);
        });
    } catch (const std::system_error&) {
        ::close(own);
    }
}
