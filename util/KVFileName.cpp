/*
 * Edits a path held in one owned string and does file system work on it: listing, copying,
 * deleting, backing up and numbering versions. Most operations first normalise the string through
 * getFile, getDir or replaceSlash, then pass a '/'-separated copy from sysPath to the system call.
 * Edits write into the buffer or replace it through adopt, so a pointer from getFile, last or
 * getExt should not be kept across one. Recursive copy and delete work relative to open directory
 * descriptors and treat links below the root as links.
 */
#include "util/KVFileName.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "util/KVStrList.h"
#include "util/KVTempFile.h"
#include "util/KVText.h"
#include "util/cstr.h"

namespace {

// System calls take '/': a Windows path's '\' become '/', while in a path of this system a
// '\' is a character of a name.
std::string sysPath(const char* p, KVPathStyle style = KVPathStyle::Posix) {
    std::string s = p ? p : "";
    if (style == KVPathStyle::Windows)
        for (char& c : s)
            if (c == '\\') c = '/';
    return s;
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Owns one descriptor and closes it on scope exit, which covers the many early returns below.
// Copying is barred because two owners would close the same number twice; release gives up
// ownership.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }
    int release() {
        int f = m_fd;
        m_fd = -1;
        return f;
    }

private:
    int m_fd;
};

// Names of one directory, "." and ".." left out; read in full before anything is changed.
bool listNames(int dirFd, std::vector<std::string>& names) {
    // closedir also closes the descriptor it reads from, and the caller still needs dirFd. A
    // duplicate shares the read position, hence the rewind before reading.
    int d = ::dup(dirFd);
    if (d < 0) return false;
    DIR* dir = ::fdopendir(d);
    if (!dir) {
        ::close(d);
        return false;
    }
    ::rewinddir(dir);
    while (dirent* e = ::readdir(dir)) {
        if (KVIsSpecialDir(e->d_name)) continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return true;
}

bool writeAll(int fd, const char* p, std::size_t n) {
    while (n) {
        // write may accept fewer bytes than offered, so the loop goes on from where it stopped.
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Copies an open file to another; 0, or KVFileCopyIncomplete on any read or write failure.
int copyContents(int in, int out, off_t expectedSize) {
    static constexpr std::size_t kBlock = 1 << 16;
    std::vector<char> buf(kBlock);
    off_t total = 0;
    for (;;) {
        ssize_t r = ::read(in, buf.data(), kBlock);
        if (r < 0) {
            if (errno == EINTR) continue;
            return KVFileCopyIncomplete;
        }
        if (r == 0) break;
        if (!writeAll(out, buf.data(), static_cast<std::size_t>(r))) return KVFileCopyIncomplete;
        total += r;
    }
    struct stat st {};
    // The output size, the bytes counted and the size the caller saw beforehand must all agree, so
    // a source that grew or shrank meanwhile is reported as incomplete.
    if (::fstat(out, &st) != 0 || st.st_size != total || total != expectedSize)
        return KVFileCopyIncomplete;
    return KVFileOk;
}

// Empties a directory but leaves the directory itself to the caller. A file that cannot be deleted
// ends the whole walk with KVFileNotDeleted; a failed removal of a subdirectory is only recorded,
// and its siblings are still processed.
int removeTree(int dirFd) {
    std::vector<std::string> names;
    if (!listNames(dirFd, names)) return KVFileDirNotRemoved;
    int result = KVFileOk;
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Character devices stay, so removing the directory that holds one fails afterwards.
        if (S_ISCHR(st.st_mode)) continue;
        if (S_ISDIR(st.st_mode)) {
            // If the name has become a link since the stat, O_NOFOLLOW makes the open fail instead
            // of leaving the tree.
            Fd sub(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!sub.ok()) return KVFileDirNotRemoved;
            int r = removeTree(sub.get());
            if (r == KVFileNotDeleted) return r;
            if (r) result = r;
            if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) result = KVFileDirNotRemoved;
        } else if (::unlinkat(dirFd, name.c_str(), 0) != 0) { // a link goes, never its target
            return KVFileNotDeleted;
        }
    }
    return result;
}

struct TreeCopy {
    dev_t skipDev;
    ino_t skipIno; // the destination root, in case it lies inside the source
};

// Stops at the first failure and leaves what was already copied in the destination.
int copyTree(int srcFd, int dstFd, const TreeCopy& ctx) {
    std::vector<std::string> names;
    if (!listNames(srcFd, names)) return KVFileSourceDirUnreadable;
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(srcFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return KVFileCopyIncomplete;
        // Pipes, sockets and block devices match no branch below and are passed over without an
        // error too.
        if (S_ISCHR(st.st_mode)) continue;
        if (S_ISDIR(st.st_mode)) {
            // When a is copied to a/b, the new b already appears in the listing of a. Without this
            // test b would be copied into itself, one level deeper each time.
            if (st.st_dev == ctx.skipDev && st.st_ino == ctx.skipIno) continue;
            Fd sub(::openat(srcFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!sub.ok()) return KVFileSourceDirUnreadable;
            // Owner access is added so that a read-only source directory can still be filled.
            if (::mkdirat(dstFd, name.c_str(), (st.st_mode & 07777) | 0700) != 0)
                return KVFileDirNotCreated;
            Fd subDst(
                ::openat(dstFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!subDst.ok()) return KVFileDirNotCreated;
            if (int r = copyTree(sub.get(), subDst.get(), ctx)) return r;
        } else if (S_ISLNK(st.st_mode)) {
            // readlink adds no terminator, so one byte is kept for it; some file systems report
            // size 0 for a link, and then 255 is assumed.
            std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) +
                                     1);
            ssize_t n = ::readlinkat(srcFd, name.c_str(), target.data(), target.size() - 1);
            if (n < 0) return KVFileCopyIncomplete;
            target[static_cast<std::size_t>(n)] = 0;
            if (::symlinkat(target.data(), dstFd, name.c_str()) != 0) return KVFileCopyIncomplete;
        } else if (S_ISREG(st.st_mode)) {
            Fd in(::openat(srcFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (!in.ok()) return KVFileCopyIncomplete;
            Fd out(::openat(dstFd, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            st.st_mode & 0777));
            if (!out.ok()) return KVFileCopyIncomplete;
            if (copyContents(in.get(), out.get(), st.st_size)) return KVFileCopyIncomplete;
        }
    }
    return KVFileOk;
}

} // namespace

KVFileName::KVFileName() : m_path(KVStrDup("")) {}
KVFileName::KVFileName(const char* path, KVPathStyle style)
    : m_path(KVStrDup(path)), m_style(style) {}
KVFileName::KVFileName(const cstr& path) : m_path(KVStrDup(path.c())) {}
KVFileName::KVFileName(const KVFileName& other)
    : m_path(KVStrDup(other.m_path)), m_style(other.m_style) {}
KVFileName::~KVFileName() {
    KVStrFree(m_path);
}

KVFileName& KVFileName::operator=(const KVFileName& other) {
    if (this != &other) {
        adopt(KVStrDup(other.m_path));
        m_style = other.m_style;
    }
    return *this;
}
KVFileName& KVFileName::operator=(const char* path) {
    set(path);
    return *this;
}
KVFileName& KVFileName::operator=(const cstr& path) {
    set(path.c());
    return *this;
}
void KVFileName::set(const char* path) {
    adopt(KVStrDup(path));
}

// The old buffer is freed last, and callers build the new one first, so an argument may point into
// the current path.
void KVFileName::adopt(char* buffer) {
    char* old = m_path;
    m_path = buffer;
    KVStrFree(old);
}

void KVFileName::replaceSlash() {
    // Only a Windows path has a second separator.
    if (m_style != KVPathStyle::Windows) return;
    for (char* p = m_path; *p; ++p)
        if (*p == '/') *p = '\\';
}

bool KVFileName::isBareDrive() const {
    return m_style == KVPathStyle::Windows && isLetter(m_path[0]) && m_path[1] == ':' && !m_path[2];
}

// Expects '\' already in place, so replaceSlash comes first. The tests stop at the first mismatch
// and thus never read past the end of a short path.
bool KVFileName::isDriveRoot() const {
    return m_style == KVPathStyle::Windows && isLetter(m_path[0]) && m_path[1] == ':' &&
           m_path[2] == '\\' && !m_path[3];
}

// A separator at index 0 does not count: "/tmp" gives null, and up handles the root itself.
const char* KVFileName::lastSeparator() const {
    const char* s = std::strrchr(m_path, separator());
    return (s && s > m_path) ? s : nullptr;
}

// Gives the path without its trailing separator, except where that separator is the root: "/" and
// "C:\" stay whole, and "C:" gains its separator through getDir.
const char* KVFileName::getFile() {
    replaceSlash();
    std::size_t n = std::strlen(m_path);
    if (n == 0 || isDriveRoot() || (n == 1 && m_path[0] == separator())) return m_path;
    if (isBareDrive()) return getDir();
    if (m_path[n - 1] == separator()) m_path[n - 1] = 0;
    return m_path;
}

// An empty path stays empty, since a separator would turn it into the root.
const char* KVFileName::getDir() {
    replaceSlash();
    std::size_t n = std::strlen(m_path);
    if (n && m_path[n - 1] != separator()) {
        char sep[2] = {separator(), 0};
        adopt(KVStrCreate(m_path, sep, nullptr));
    }
    return m_path;
}

// Searching after the last separator keeps the dot of "dir.d/file" from counting. "a.tar.gz" gives
// ".gz", and the answer points into m_path, or is null without a dot.
const char* KVFileName::getExt() {
    replaceSlash();
    const char* sep = std::strrchr(m_path, separator());
    const char* dot = std::strrchr(sep ? sep + 1 : m_path, '.');
    return dot;
}

const char* KVFileName::getExtNoDot() {
    const char* e = getExt();
    return e ? e + 1 : nullptr;
}

void KVFileName::rmExt() {
    if (const char* e = getExt()) m_path[e - m_path] = 0;
}

void KVFileName::add(const char* component) {
    replaceSlash();
    std::size_t n = std::strlen(m_path);
    char sep[2] = {separator(), 0};
    // An empty path gets no separator, so the result stays relative.
    bool needSep = n && m_path[n - 1] != separator();
    adopt(KVStrCreate(m_path, needSep ? sep : "", component ? component : "", nullptr));
}
void KVFileName::add(const cstr& component) {
    add(component.c());
}

// The dot is added here, so ext comes without one.
void KVFileName::addExt(const char* ext) {
    adopt(KVStrCreate(m_path, ".", ext ? ext : "", nullptr));
}
void KVFileName::addExt(const cstr& ext) {
    addExt(ext.c());
}
void KVFileName::addSimple(const char* text) {
    adopt(KVStrCreate(m_path, text ? text : "", nullptr));
}

void KVFileName::up() {
    replaceSlash();
    std::size_t n = std::strlen(m_path);
    if (m_style == KVPathStyle::Posix && n == 1 && m_path[0] == '/') return;
    bool trailing = n && m_path[n - 1] == separator();
    if (trailing) m_path[--n] = 0;
    // "/a/b" becomes "/a"; "/a" has no separator past index 0 and becomes "/"; a bare "a" becomes
    // ".".
    if (const char* s = lastSeparator()) {
        m_path[s - m_path] = 0;
    } else if (m_style == KVPathStyle::Posix && m_path[0] == '/') {
        set("/"); // the parent of a top-level entry is the root
    } else if (!trailing) {
        set(".");
    }
}

const char* KVFileName::last() {
    const char* file = getFile();
    if (m_style == KVPathStyle::Windows) return KVBaseName(file);
    // KVBaseName would also split at '\', which is part of a name here. Starting at the second
    // character lets "/" answer itself, and the test keeps an empty path from being read past its
    // end.
    const char* slash = file[0] ? std::strrchr(file + 1, '/') : nullptr;
    return slash ? slash + 1 : file;
}

// The extension is removed from the stored path as well, not just from the answer.
const char* KVFileName::lastNoExt() {
    rmExt();
    return last();
}

int KVFileName::validName(int noExtension) {
    return KVValidFileName(last(), noExtension);
}

// Answers the kind of entry, with KVFileOk meaning that nothing was found. Links are followed, so
// a dangling link, like any path stat cannot reach, counts as absent.
int KVFileName::exists() {
    replaceSlash();
    struct stat st {};
    if (::stat(sysPath(m_path, m_style).c_str(), &st) != 0) return KVFileOk;
    if (S_ISDIR(st.st_mode)) return KVFileIsDirectory;
    if (S_ISREG(st.st_mode)) return KVFileIsRegular;
    return KVFileIsOther;
}

int KVFileName::createDir() {
    return ::mkdir(sysPath(getFile(), m_style).c_str(), 0777) == 0 ? KVFileOk : KVFileDirNotCreated;
}

// KVFileOk means the directory was made now, KVFileIsDirectory that it already stood there; any
// other entry in its place is a failure.
int KVFileName::createIfNotExist() {
    switch (exists()) {
    case KVFileOk:
        return createDir();
    case KVFileIsDirectory:
        return KVFileIsDirectory;
    default:
        return KVFileDirNotCreated;
    }
}

int KVFileName::remove() {
    return ::unlink(sysPath(getFile(), m_style).c_str()) == 0 ? KVFileOk : KVFileNotDeleted;
}

int KVFileName::removeDir() {
    return KVRemoveDir(sysPath(getFile(), m_style).c_str());
}

int KVFileName::dup(KVFileName& destination) {
    std::string src = sysPath(getFile(), m_style);
    return KVFileDup(src.c_str(), sysPath(destination.getFile(), destination.style()).c_str());
}

int KVFileName::dupDir(KVFileName& destination) {
    std::string src = sysPath(getFile(), m_style);
    return KVDupDir(src.c_str(), sysPath(destination.getFile(), destination.style()).c_str());
}

int KVFileName::ls(const char* pattern, int kind, KVStrList& names, KVStrList&) {
    return ls(pattern, kind, names);
}

int KVFileName::ls(const char*, int kind, KVStrList& names) {
    std::string dirPath = sysPath(getDir(), m_style);
    DIR* dir = ::opendir(dirPath.c_str());
    if (!dir) return KVFileDirNotListed;
    int dfd = ::dirfd(dir);
    while (dirent* e = ::readdir(dir)) {
        struct stat st {};
        // Flags 0 follows links, so a link to a directory is listed with the directories and a
        // dangling one is skipped. Kind 1 picks directories, "." and ".." among them; other kinds
        // pick everything else.
        if (::fstatat(dfd, e->d_name, &st, 0) != 0) continue;
        if ((kind == 1) == S_ISDIR(st.st_mode)) names.add(e->d_name);
    }
    ::closedir(dir);
    return KVFileOk;
}

// "/d/a.txt" becomes "/d/backup of a.txt". The last part comes from a copy, before up cuts it off
// this path.
void KVFileName::setBackupName() {
    KVFileName name(*this);
    cstr lastPart(name.last());
    up();
    cstr backup("backup of ");
    backup << lastPart;
    add(backup);
}

// rename replaces an older backup in one step, so a failed rename leaves it in place.
int KVFileName::makeBackup() {
    // Nothing to back up counts as success. Otherwise the file is moved, not copied, so its own
    // name is free afterwards.
    if (exists() != KVFileIsRegular) return KVFileOk;
    KVFileName backup(*this);
    backup.setBackupName();
    std::string from = sysPath(getFile(), m_style);
    if (::rename(from.c_str(), sysPath(backup.getFile(), backup.style()).c_str()) != 0)
        return KVFileBackupFailed;
    return KVFileOk;
}

// Creates the next numbered file and makes it this path. With a1.txt and a7.txt in /d, "/d/a.txt"
// splits into prefix "/d/", stem "a" and ext ".txt", next rises to 8, and "/d/a8.txt" is created
// and 8 returned. 0 means failure, with the path already changed.
int KVFileName::makeVersion() {
    cstr ext(getExt() ? getExt() : "");
    rmExt();
    const char* base = last();
    cstr stem(base);
    cstr prefix;
    prefix.copy(m_path, static_cast<int>(base - m_path));
    KVFileName folder(prefix.len() ? prefix.c() : ".", m_style);
    KVStrList files;
    folder.ls("", 0, files); // a folder that cannot be listed leaves N at 1
    int next = 1;
    std::size_t stemLen = std::strlen(stem.c());
    for (int32_t i = 0; i < files.getCount(); ++i) {
        const char* f = files[i];
        if (strnfilecmp(f, stem.c(), static_cast<unsigned>(stemLen)) != 0) continue;
        const char* digits = f + stemLen;
        // strtol would also accept leading spaces or a sign, so a digit is required first.
        if (*digits < '0' || *digits > '9') continue;
        char* end = nullptr;
        long v = std::strtol(digits, &end, 10);
        // What follows the digits must be the extension itself, so "a7b.txt" is ignored. The upper
        // bound keeps v + 1 within an int.
        if (strfilequal(end, ext.c()) && v >= next && v < 0x7FFFFFFF)
            next = static_cast<int>(v) + 1;
    }
    // Created exclusively: a name found free could be taken before the caller opens it.
    for (int tries = 0; tries < 10000 && next > 0; ++tries, ++next) {
        cstr name(prefix);
        name << stem << next << ext;
        set(name.c());
        int fd =
            ::open(sysPath(m_path, m_style).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return next;
        }
        // Only a taken name is worth another number; a missing folder or denied access would fail
        // each time.
        if (errno != EEXIST) return 0;
    }
    return 0;
}

// Sets index to the first magic the file begins with, or -1, so list order decides when one magic
// is the start of another.
int KVFileName::checkMagic(KVStrList& magics, int& index) {
    index = -1;
    std::string path = sysPath(getFile(), m_style);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return KVFileSourceUnreadable;
    // Checked before opening, because opening a pipe could block.
    if (!S_ISREG(st.st_mode)) return KVFileNotRegular;
    std::size_t longest = 0;
    for (int32_t i = 0; i < magics.getCount(); ++i)
        longest = std::max(longest, std::strlen(magics[i]));
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.ok()) return KVFileSourceUnreadable;
    std::vector<char> head(longest + 1);
    std::size_t got = 0;
    // read may return less than asked, so it is repeated until enough is there or the file ends.
    while (got < longest) {
        ssize_t r = ::read(fd.get(), head.data() + got, longest - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    for (int32_t i = 0; i < magics.getCount(); ++i) {
        std::size_t n = std::strlen(magics[i]);
        if (n <= got &&
            std::memcmp(head.data(), magics[i], n) == 0) { // a short file matches no longer magic
            index = i;
            return KVFileOk;
        }
    }
    return KVFileNoMagic;
}

int strfilequal(const char* a, const char* b) {
    return strcasequal(a, b);
}

// Tells equal from different but gives no order, so it cannot serve for sorting.
int strfilecmp(const char* a, const char* b) {
    return strcasequal(a, b) ? 0 : 1;
}

// Folds only A-Z and compares bytes as unsigned. It stops early where both strings end together.
int strnfilecmp(const char* a, const char* b, unsigned n) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    for (unsigned i = 0; i < n; ++i) {
        int x = lower(static_cast<unsigned char>(a[i])),
            y = lower(static_cast<unsigned char>(b[i]));
        if (x != y) return x - y;
        if (!x) return 0;
    }
    return 0;
}

int KVIsSpecialDir(const char* name) {
    return (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) ? 1 : 0;
}

// Splits at either separator whatever the path style, and skips the first character so that "/"
// answers itself.
const char* KVBaseName(const char* path) {
    if (!path) return path;
    const char* best = nullptr;
    for (const char* p = path + (path[0] ? 1 : 0); *p; ++p)
        if (*p == '\\' || *p == '/') best = p;
    return best ? best + 1 : path;
}

// Allows ASCII letters, digits, '_' and one dot with up to three characters after it: "data.txt"
// passes, while "data.json", "a.b.c" and ".txt" do not. With noExtension set, a dot is refused
// altogether.
int KVValidFileName(const char* name, int noExtension) {
    if (!name) return 0;
    const char* dot = nullptr;
    for (const char* p = name; *p; ++p) {
        char c = *p;
        bool alnum = (c >= '0' && c <= '9') || isLetter(c);
        if (!alnum && c != '.' && c != '_') return 0;
        if (c == '.' && !dot) dot = p;
    }
    if (!dot) return 1;
    if (noExtension || dot == name || std::strlen(dot) > 4 || std::strchr(dot + 1, '.')) return 0;
    return 1;
}

int KVFileDup(const char* source, const char* destination) {
    Fd in(::open(source, O_RDONLY | O_CLOEXEC));
    if (!in.ok()) return KVFileSourceUnreadable;
    struct stat srcSt {};
    // Asking the open descriptor ties mode and size to the very file being read.
    if (::fstat(in.get(), &srcSt) != 0) return KVFileSourceUnreadable;
    struct stat dstSt {};
    if (::stat(destination, &dstSt) == 0 && dstSt.st_dev == srcSt.st_dev &&
        dstSt.st_ino == srcSt.st_ino)
        return KVFileDestinationNotCreated; // the same file: copying would destroy it
    // The copy has no name until it is complete.
    KVTempFile out;
    if (out.create(destination, srcSt.st_mode & 0777) != 0) return KVFileDestinationNotCreated;
    int r = copyContents(in.get(), out.fd(), srcSt.st_size);
    // The umask does not affect fchmod, so the copy gets the permission bits of the source.
    if (!r && ::fchmod(out.fd(), srcSt.st_mode & 0777) != 0) r = KVFileCopyIncomplete;
    if (!r && out.replace() != 0) r = KVFileDestinationNotCreated;
    return r;
}

int KVRemoveDir(const char* path) {
    std::string p = sysPath(path);
    if (p.empty()) return KVFileDirNotRemoved;
    // A link given as the root is refused, not followed.
    Fd root(::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root.ok()) return KVFileDirNotRemoved;
    int r = removeTree(root.get());
    // A file is known to remain, so rmdir could not succeed.
    if (r == KVFileNotDeleted) return r;
    if (::rmdir(p.c_str()) != 0) r = KVFileDirNotRemoved;
    return r;
}

int KVDupDir(const char* source, const char* destination) {
    std::string src = sysPath(source), dst = sysPath(destination);
    Fd srcFd(::open(src.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!srcFd.ok()) return KVFileSourceDirUnreadable;
    struct stat st {};
    ::fstat(srcFd.get(), &st);
    // An existing destination makes mkdir fail, so two trees are never merged.
    if (::mkdir(dst.c_str(), (st.st_mode & 07777) | 0700) != 0) return KVFileDirNotCreated;
    Fd dstFd(::open(dst.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dstFd.ok()) return KVFileDirNotCreated;
    struct stat dstSt {};
    ::fstat(dstFd.get(), &dstSt);
    // The identity of the new root lets copyTree pass over it when it lies inside the source.
    return copyTree(srcFd.get(), dstFd.get(), TreeCopy{dstSt.st_dev, dstSt.st_ino});
}
