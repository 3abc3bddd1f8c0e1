#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <future>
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
    // Or takes as the new file one made unnamed (O_TMPFILE) and never named, anywhere on the
    // destination's file system, open at fd: it stays unnamed until replace, as in the unnamed
    // form, with a descriptor of its own; fd stays the caller's. 0 or errno (EXDEV on another
    // file system, EINVAL for a file that can have no name), nothing left beside the destination.
    int adopt(int fd, const std::string& destination, mode_t mode);
    void swap(KVTempFile& other);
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
    // "backup", "rename"), and before a file is adopted ("adopt"), with the step's name.
    static std::function<void(const char* step)>& StepHook();

private:
    // Where the file's group and permissions come from the folder and the umask as for a
    // file created there.
    void takeFolderOwnership(mode_t mode);

    int m_fd = -1;
    bool m_unnamed = false;
    std::string m_destination;
    std::string m_name; // of the named form
};

// Has the kernel start writing a file's new bytes whenever some megabytes have come since it
// was last asked, and every few tens of megabytes makes them durable on a thread of its own
// (fdatasync), so that the sync that makes the file durable waits for the tail only, not for
// the whole file. Only hints: a kernel or a disk that declines loses nothing.
class KVWriteBehind {
public:
    KVWriteBehind() = default;
    ~KVWriteBehind(); // waits for a sync under way
    KVWriteBehind(const KVWriteBehind&) = delete;
    KVWriteBehind& operator=(const KVWriteBehind&) = delete;

    // The file's bytes before end are written.
    void written(int fd, int64_t end);

private:
    int64_t m_from = 0;   // where the kernel was last asked to start writing from
    int64_t m_synced = 0; // where the last sync on the thread was asked for
    std::future<void> m_sync;
};
