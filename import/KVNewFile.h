#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "util/KVTempFile.h"

// Output buffer over a file descriptor with large writes. A failed write or flush puts the
// stream in its bad state and stays failed; nothing is retried.
class KVFdOutBuf : public std::streambuf {
public:
    explicit KVFdOutBuf(int fd, size_t capacity = 1 << 20);
    ~KVFdOutBuf() override;
    KVFdOutBuf(const KVFdOutBuf&) = delete;
    KVFdOutBuf& operator=(const KVFdOutBuf&) = delete;

    // errno of the first failed write, 0 while none failed.
    int failed() const { return m_failed; }
    int64_t written() const { return m_flushed + (pptr() - pbase()); }
    // Sends what is buffered, then moves past bytes that others wrote at the file's present
    // end (pwrite); false once anything failed.
    bool skip(int64_t bytes);

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;

private:
    bool flushBuffer();
    int m_fd;
    std::unique_ptr<char[]> m_buffer;
    size_t m_capacity;
    int64_t m_flushed = 0;
    KVWriteBehind m_writeBehind;
    int m_failed = 0;
};

// A file that appears under its name only when complete: written unnamed in the same folder
// (or under a temporary name created exclusively where the file system cannot), then
// flushed, synced and given the name. Discarded (nothing left, any existing file untouched)
// unless committed.
class KVNewFile {
public:
    KVNewFile();
    ~KVNewFile();
    KVNewFile(const KVNewFile&) = delete;
    KVNewFile& operator=(const KVNewFile&) = delete;

    // 0, or errno when the new file cannot be created. A destination that exists and is not
    // a regular file is refused with EINVAL.
    int create(const char* destination);
    // Before anything is written: makes a file of this process's, unnamed on the destination's
    // file system and open at fd, the new file in place of the one create made (see
    // KVTempFile::adopt), the stream at its start. 0, or errno with the file create made kept.
    int adopt(int fd);
    std::ostream* stream() { return m_stream.get(); }
    // For records written at their places from several threads: the descriptor, and the
    // offset where they go once what the stream holds is sent (-1 when anything failed).
    // skip then moves the stream past them.
    int fd() const { return m_file.fd(); }
    int64_t flushedEnd();
    bool skip(int64_t bytes) { return m_buf && m_buf->skip(bytes); }
    // 0 when every byte reached the disk and the file took its name; else errno (EIO when an
    // earlier write had failed). Nothing is left on failure.
    int commit();
    void discard();

private:
    std::string m_destination;
    KVTempFile m_file;
    std::unique_ptr<KVFdOutBuf> m_buf;
    std::unique_ptr<std::ostream> m_stream;
};
