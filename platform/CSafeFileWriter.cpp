#include "platform/CSafeFileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "util/KVFileName.h"

namespace {
void step(const char* name) {
    if (auto& hook = CSafeFileWriter::StepHook()) hook(name);
}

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

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void syncFolder(const std::string& path) {
    const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

bool isRegular(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
} // namespace

class CSafeFileWriter::Buffer : public std::streambuf {
public:
    Buffer(int fd, size_t size) : m_fd(fd), m_data(size ? size : 1) {
        setp(m_data.data(), m_data.data() + m_data.size());
    }
    int sync() override { return flushOut() ? 0 : -1; }

protected:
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
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed && !m_temp.empty()) ::unlink(m_temp.c_str());
}

std::function<void(const char*)>& CSafeFileWriter::StepHook() {
    static std::function<void(const char*)> hook;
    return hook;
}

size_t& CSafeFileWriter::BufferSize() {
    static size_t size = 1 << 16;
    return size;
}

bool CSafeFileWriter::Begin() {
    if (m_fd >= 0 || m_target.empty()) return false;
    std::string name = m_target + ".XXXXXX";
    step("create");
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    m_fd = fd;
    m_temp = name;
    // The new file gets the old one's permissions, or the usual ones of a new file.
    struct stat st {};
    if (::stat(m_target.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    m_buffer = std::make_unique<Buffer>(fd, BufferSize());
    m_stream = std::make_unique<std::ostream>(m_buffer.get());
    return true;
}

std::ostream& CSafeFileWriter::Stream() {
    return *m_stream;
}

bool CSafeFileWriter::Commit(bool backup) {
    if (m_fd < 0 || !m_stream || m_committed) return false;
    m_stream->flush();
    if (!*m_stream) return false;
    step("sync");
    if (::fsync(m_fd) != 0) return false;
    ::close(m_fd);
    m_fd = -1;
    if (backup && isRegular(m_target)) {
        KVFileName backupName(m_target.c_str());
        backupName.setBackupName();
        const std::string backupPath = backupName.c();
        // The old file stays at its name until the new one replaces it: its backup is a second
        // name of it (or a copy), put in place in one step.
        std::string aside = backupPath + ".XXXXXX";
        const int fd = ::mkstemp(aside.data());
        if (fd < 0) return false;
        ::close(fd);
        ::unlink(aside.c_str());
        step("backup");
        if (::link(m_target.c_str(), aside.c_str()) != 0 &&
            KVFileDup(m_target.c_str(), aside.c_str()) != KVFileOk) {
            ::unlink(aside.c_str());
            return false;
        }
        step("backup rename");
        if (::rename(aside.c_str(), backupPath.c_str()) != 0) {
            ::unlink(aside.c_str());
            return false;
        }
    }
    step("rename");
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) return false;
    m_committed = true;
    syncFolder(m_target);
    return true;
}
