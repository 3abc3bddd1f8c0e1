#pragma once

#include <cstdint>
#include <ios>
#include <iosfwd>

#include "util/KVStrList.h"
#include "util/T_KVList.h"
#include "util/cstr.h"

struct KVLogFont;
class KVNodeColors;

// The one binary serialiser of every saved format: little-endian int32 and binary64,
// strings as int32 length, the bytes and a NUL, tags as bare characters.
// Every operation returns 0 or a small code (see the enum); nothing throws.
class KVBinStream {
public:
    enum Result {
        kOk = 0,
        kWriteFailed = 1,
        kReadFailed = 2,    // also an early end of file
        kStringTooLong = 3, // a stored (or to be written) string above kMaxString bytes
        kBadData = 4,       // a negative stored string length, or a tag that does not match
    };
    static constexpr int32_t kMaxString = 0x100000;

    KVBinStream();
    explicit KVBinStream(std::istream* in);
    explicit KVBinStream(std::ostream* out);
    // Opens and owns a file stream. With std::ios::out in mode: create nonzero makes (or
    // truncates) the file, create 0 opens the existing file for update without truncating it.
    // Without the output bit: an input stream. prot is kept for callers; it has no effect here.
    KVBinStream(const char* path, std::ios::openmode mode, int prot = 0, int create = 1);
    // Shares the other's streams without owning them.
    KVBinStream(const KVBinStream& other);
    KVBinStream& operator=(const KVBinStream& other);
    ~KVBinStream();

    void reOpen(const char* path, std::ios::openmode mode, int prot = 0, int create = 1);

    std::istream* getIstream() const { return m_in; }
    void setIstream(std::istream* in) { m_in = in; }
    std::ostream* getOstream() const { return m_out; }
    void setOstream(std::ostream* out) { m_out = out; }

    int ierr() const;
    int oerr() const;

    int write(int32_t v);
    int read(int32_t& v);
    int write(double v);
    int read(double& v);
    int write(const cstr& s);
    int read(cstr& s);
    // A bare tag: its characters only, no length and no terminator.
    int write(const char* tag) { return writeTag(tag); }
    int writeTag(const char* tag);
    int verifyTag(const char* tag);
    // The tag's last character is a version digit; version is the highest one the caller
    // knows and becomes the file's when that is older.
    int verifyTag(const char* tag, int& version);

    int write(const KVStrList& list);
    int read(KVStrList& list);
    int write(const T_KVList<int32_t>& list);
    int read(T_KVList<int32_t>& list);
    int write(const T_KVList<double>& list);
    int read(T_KVList<double>& list);

    // The platform's 60-byte font record as it is.
    int write(const KVLogFont& font);
    int read(KVLogFont& font);

    // The node-colouring record, as KVNodeColors writes and reads it.
    int write(const KVNodeColors& colors);
    int read(KVNodeColors& colors);

    int writeBuf(const void* buf, int32_t n);
    int readBuf(void* buf, int32_t n);
    int seek(int32_t offset, std::ios::seekdir dir);
    int tell(int32_t& pos);
    // Copies n bytes from from's input stream to this output stream.
    int copy(KVBinStream& from, int32_t n);

private:
    void open(const char* path, std::ios::openmode mode, int create);
    void drop();

    std::istream* m_in = nullptr;
    std::ostream* m_out = nullptr;
    int m_owns = 0;
};
