#pragma once
// Replaces a user's file only by a complete new one: the new file is written beside it without
// a name (KVTempFile), flushed to the disk, the old file is kept as its backup by a link (or a
// copy), and the new file takes the old one's name. A process killed at any moment leaves the
// old file or the new one at the path, never a part of either, and no other file.
#include <functional>
#include <memory>
#include <ostream>
#include <string>

class KVTempFile;

class CSafeFileWriter {
public:
    explicit CSafeFileWriter(std::string target);
    ~CSafeFileWriter(); // an uncommitted new file is removed
    CSafeFileWriter(const CSafeFileWriter&) = delete;
    CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;

    // Makes the new file; false when it cannot be made (folder missing or read-only).
    bool Begin();
    std::ostream& Stream();
    // Everything written so far reaches the disk; false (errno set) when it cannot, as on a
    // full disk. Nothing is named yet.
    bool Finish();
    // backup: the old file, when there is one, becomes "backup of NAME" beside it.
    bool Commit(bool backup);

    // Tests stop the writer here: called before each write reaches the file and before each
    // step of the commit, with the step's name (the hook of KVTempFile).
    static std::function<void(const char* step)>& StepHook();
    // Bytes gathered before a write; tests make it small to have many writes.
    static size_t& BufferSize();

private:
    class Buffer;
    std::string m_target;
    std::unique_ptr<KVTempFile> m_temp;
    bool m_committed = false;
    std::unique_ptr<Buffer> m_buffer;
    std::unique_ptr<std::ostream> m_stream;
};
