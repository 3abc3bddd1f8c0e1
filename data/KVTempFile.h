#pragma once

#include <sys/types.h>

#include <string>

// A new file beside its destination that has no name until it is complete, so that a save
// killed half way leaves nothing behind. Where the file system cannot make an unnamed file,
// a name created exclusively stands in, removed on failure. Names are split at '/' only: a
// '\' is a character of a name.
class KVTempFile {
public:
    KVTempFile() = default;
    ~KVTempFile() { discard(); }
    KVTempFile(const KVTempFile&) = delete;
    KVTempFile& operator=(const KVTempFile&) = delete;

    // 0 or errno. The file is open for writing with the given permissions (less the umask).
    int create(const std::string& destination, mode_t mode);
    int fd() const { return m_fd; }
    // Syncs the file, gives it its name in place of the destination's file and syncs the
    // folder; 0 or errno (the destination is then as it was). The file is closed.
    int replace();
    void discard();

    // The folder part of a path, with its '/' ("" for a bare name).
    static std::string folderOf(const std::string& path);

    // Tests only: make create() take the named form as on a file system without unnamed files.
    static inline bool s_namedOnly = false;

private:
    int m_fd = -1;
    bool m_unnamed = false;
    std::string m_destination;
    std::string m_name; // of the named form
};
