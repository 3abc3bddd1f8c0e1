#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

// A new file beside its destination that has no name until it is complete, so that a save
// killed half way leaves nothing behind. Where the file system cannot make an unnamed file,
// a name created exclusively stands in, removed on failure; the file is locked while this
// process holds it, so a name left by a killed process is known as stale and is removed by
// the next file made for the same destination. Names are split at '/' only: a '\' is a
// character of a name.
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
    // "backup of NAME" beside the file.
    static std::string backupNameOf(const std::string& path);
    // The file, when it is a regular one, also becomes its backup: a second name of it, or a
    // complete copy where the file system has no second names. The file itself is untouched.
    // 0 or errno; nothing is done (0) when there is no regular file.
    static int keepBackup(const std::string& path, const std::string& backup);
    // Removes the temporary files made for this destination that no running process holds.
    static void removeStale(const std::string& destination);

    // Tests only: make create() take the named form as on a file system without unnamed files.
    static inline bool s_namedOnly = false;
    // Tests stop here: called before each step that changes the disk ("sync", "link",
    // "backup", "rename"), with the step's name.
    static std::function<void(const char* step)>& StepHook();

private:
    int m_fd = -1;
    bool m_unnamed = false;
    std::string m_destination;
    std::string m_name; // of the named form
};
