#pragma once

#include <cstdint>
#include <memory>

// Read-only input over a file descriptor for the SAS readers: sequential reads served from
// a large block read with pread, and seeks that cost nothing until the next read. A short
// read sets the failed state, which stays until the next seek or open.
class KVSasStream {
public:
    KVSasStream();
    ~KVSasStream();
    KVSasStream(const KVSasStream&) = delete;
    KVSasStream& operator=(const KVSasStream&) = delete;

    // 0, or errno when the file cannot be opened (a folder or a device is refused).
    int open(const char* path);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    bool failed() const { return m_failed; }
    int64_t size() const { return m_size; }
    int64_t tell() const { return m_pos; }

    // Bytes read into out, fewer than n at the end of the file (then failed() is set).
    int64_t read(void* out, int64_t n);
    // Moves forward; false (and failed) when that passes the end of the file.
    bool skip(int64_t n);
    // Moves to an absolute position inside the file (the end itself included).
    bool seek(int64_t position);

private:
    bool fill(int64_t position);

    int m_fd = -1;
    int64_t m_size = 0;
    int64_t m_pos = 0;
    bool m_failed = false;
    std::unique_ptr<unsigned char[]> m_block;
    int64_t m_blockStart = 0;
    int64_t m_blockLength = 0;
};
