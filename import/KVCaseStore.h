#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/KVTempFile.h"

// Rows of one fixed size kept in an unnamed temporary file: written once in order, then read
// back in order as often as needed. A conversion keeps what its first pass read here so the
// second pass need not read the source again; whatever fails, the file disappears with the
// store and nothing is left on disk. The rows may start after lead bytes left for a header, so
// that the file can become a data file of its own (KVNewFile::adopt); the disk is then kept
// writing it as it grows.
class KVCaseStore {
public:
    explicit KVCaseStore(size_t rowSize, int64_t lead = 0);
    ~KVCaseStore();
    KVCaseStore(const KVCaseStore&) = delete;
    KVCaseStore& operator=(const KVCaseStore&) = delete;

    // Creates the file unnamed in the folder of near where it can, so that it can become a file
    // there, else in the temporary folder (TMPDIR, else /tmp); false when it cannot.
    bool open(const char* near = nullptr);
    // Room for the next row, to be filled before the next call; null once anything failed.
    unsigned char* append();
    // Rows filled elsewhere, count of them one after the other; false once anything failed.
    bool append(const unsigned char* rows, size_t count);
    // Writes what is buffered; false when any row could not be written.
    bool finish();
    bool failed() const { return m_failed; }
    int64_t rows() const { return m_rows; }
    size_t rowSize() const { return m_rowSize; }
    int64_t lead() const { return m_lead; }
    // The file, lead bytes then the rows once finished; -1 once anything failed.
    int descriptor() const { return m_failed ? -1 : m_fd; }
    // Tests: the file never becomes another, as where the data file is on another file system.
    static inline bool s_keepApart = false;

    // Reading starts at the first row; next gives each row in turn, null after the last or
    // when the file cannot be read. Rows read once only are cut from the file as reading goes
    // on, so that their memory serves what is written next; they cannot be read again.
    void rewind(bool once = false);
    const unsigned char* next();
    // Or, read once too, count rows from first copied by the kernel to another file at offset:
    // 0, errno, or kCannotCopy when nothing was copied, the kernel copying nothing between
    // these files.
    static constexpr int kCannotCopy = -1;
    // Tests: every copy answers kCannotCopy, as between file systems the kernel cannot copy.
    static inline bool s_noKernelCopy = false;
    int copyRows(int64_t first, int64_t count, int to, int64_t offset);

private:
    bool flush();
    // Writes bytes at the file's end; a failure marks the store failed.
    bool writeAtEnd(const unsigned char* bytes, size_t size);

    size_t m_rowSize;
    int64_t m_lead;
    int m_fd = -1;
    bool m_failed = false;
    int64_t m_rows = 0;
    int64_t m_written; // bytes in the file
    KVWriteBehind m_writeBehind;
    std::vector<unsigned char> m_buffer;
    size_t m_used = 0;
    // Reading.
    int64_t m_readRow = 0;
    int64_t m_bufferFirst = 0; // row at the start of the buffer
    size_t m_bufferRows = 0;
    bool m_once = false;
    int64_t m_cutEnd; // end of the bytes cut from the file
};
