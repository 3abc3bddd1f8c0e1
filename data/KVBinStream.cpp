/*
 * Turns numbers, strings, lists and font records into bytes and back, with a byte order for
 * numbers that does not depend on the host. The typed forms end in writeBuf and readBuf, which
 * report the state of the standard stream as a result code and treat a null stream as a failure.
 * Lists are built on the scalar forms, except that int32 lists are read in blocks. m_owns decides
 * whether drop deletes the streams or just lets go of them.
 */
#include "data/KVBinStream.h"

#include "data/KVNodeColors.h"
#include "graph/KVFontStyle.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <vector>

namespace {

// Lists are read in slices so that a lying count never makes one huge allocation.
constexpr int32_t kListSlice = 1 << 16;

// The string buffer only grows, so reading a string allocates only its final copy.
std::vector<char>& stringBuffer() {
    // One buffer serves all streams, so its content counts only until the next string is read.
    static std::vector<char> buf(255);
    return buf;
}

// The count, then the items one by one.
template <class T> int writeList(KVBinStream& bs, const T_KVList<T>& list) {
    int32_t n = static_cast<int32_t>(list.getCount());
    if (int r = bs.write(n)) return r;
    for (int32_t i = 0; i < n; ++i) {
        if (int r = bs.write(list[i])) return r;
    }
    return KVBinStream::kOk;
}

// A read that gets fewer bytes than asked sets failbit and so counts as failed; eofbit alone does
// not.
bool failed(const std::ios& s) {
    return s.fail() || s.bad();
}

// Shifts work on the value, not on its memory, so 0x01020304 becomes 04 03 02 01 on any host.
void putLE32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t getLE32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Needed after a block read, which leaves the items in file byte order. Little-endian hosts have
// nothing to do.
template <class T> void fromLittleEndian(T* values, int32_t n) {
    if constexpr (std::endian::native != std::endian::little) {
        for (int32_t i = 0; i < n; ++i) {
            unsigned char b[sizeof(T)];
            std::memcpy(b, &values[i], sizeof(T));
            std::reverse(b, b + sizeof(T));
            std::memcpy(&values[i], b, sizeof(T));
        }
    } else {
        (void)values;
        (void)n;
    }
}

} // namespace

KVBinStream::KVBinStream() = default;
KVBinStream::KVBinStream(std::istream* in) : m_in(in) {}
KVBinStream::KVBinStream(std::ostream* out) : m_out(out) {}

KVBinStream::KVBinStream(const char* path, std::ios::openmode mode, int, int create) {
    open(path, mode, create);
}

// m_owns keeps its default of 0, so destroying the copy leaves the streams alone. The copy must
// not be used once an owner has deleted them.
KVBinStream::KVBinStream(const KVBinStream& other) : m_in(other.m_in), m_out(other.m_out) {}

KVBinStream& KVBinStream::operator=(const KVBinStream& other) {
    if (this != &other) {
        // Frees owned streams before their pointers are overwritten. Without the self test above,
        // this would null the very pointers to be copied.
        drop();
        m_in = other.m_in;
        m_out = other.m_out;
        m_owns = 0;
    }
    return *this;
}

KVBinStream::~KVBinStream() {
    drop();
}

void KVBinStream::drop() {
    if (m_owns) {
        delete m_in;
        delete m_out;
    }
    // Cleared pointers make a second drop harmless and let ierr and oerr report failure until a
    // stream is set again.
    m_in = nullptr;
    m_out = nullptr;
    m_owns = 0;
}

void KVBinStream::reOpen(const char* path, std::ios::openmode mode, int, int create) {
    // open sets just one of the two pointers, so the other must already be null; a leftover m_out
    // would also take over seek and tell.
    drop();
    open(path, mode, create);
}

void KVBinStream::open(const char* path, std::ios::openmode mode, int create) {
    m_owns = 1;
    // The output bit decides: one stream is made even if mode has both bits. With create 0,
    // out|trunc|binary becomes in|out|binary. Nothing is returned here; a failed open shows in
    // oerr or ierr.
    if (mode & std::ios::out) {
        // Without create the existing file is updated in place: "r+", neither truncated nor made.
        std::ios::openmode m = create ? mode : ((mode & ~std::ios::trunc) | std::ios::in);
        m_out = new std::ofstream(path ? path : "", m);
    } else {
        m_in = new std::ifstream(path ? path : "", mode | std::ios::in);
    }
}

int KVBinStream::ierr() const {
    return (!m_in || failed(*m_in)) ? kReadFailed : kOk;
}
int KVBinStream::oerr() const {
    return (!m_out || failed(*m_out)) ? kWriteFailed : kOk;
}

int KVBinStream::writeBuf(const void* buf, int32_t n) {
    if (!m_out) return kWriteFailed;
    // A count of 0 or less transfers nothing, yet the result still reports an earlier failure of
    // the stream.
    if (n > 0) m_out->write(static_cast<const char*>(buf), n);
    return oerr();
}

int KVBinStream::readBuf(void* buf, int32_t n) {
    if (!m_in) return kReadFailed;
    if (n > 0) m_in->read(static_cast<char*>(buf), n);
    return ierr();
}

int KVBinStream::write(int32_t v) {
    unsigned char b[4];
    putLE32(b, static_cast<uint32_t>(v));
    return writeBuf(b, 4);
}

int KVBinStream::read(int32_t& v) {
    unsigned char b[4];
    // On failure v keeps its old value.
    if (int r = readBuf(b, 4)) return r;
    v = static_cast<int32_t>(getLE32(b));
    return kOk;
}

int KVBinStream::write(double v) {
    uint64_t bits = std::bit_cast<uint64_t>(v);
    unsigned char b[8];
    // The low half goes first, which makes the eight bytes little-endian: 1.0 has the bits
    // 0x3FF0000000000000 and is stored as six zero bytes, then F0 3F.
    putLE32(b, static_cast<uint32_t>(bits));
    putLE32(b + 4, static_cast<uint32_t>(bits >> 32));
    return writeBuf(b, 8);
}

int KVBinStream::read(double& v) {
    unsigned char b[8];
    if (int r = readBuf(b, 8)) return r;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    v = std::bit_cast<double>(uint64_t(getLE32(b)) | uint64_t(getLE32(b + 4)) << 32);
    return kOk;
}

int KVBinStream::write(const cstr& s) {
    size_t n = std::strlen(s.c());
    // Never write what the reader would refuse.
    if (n > size_t(kMaxString)) return kStringTooLong;
    if (int r = write(static_cast<int32_t>(n))) return r;
    // The length leaves out the NUL but the bytes include it: "abc" is stored as 3 and four bytes,
    // eight in all.
    return writeBuf(s.c(), static_cast<int32_t>(n + 1));
}

int KVBinStream::read(cstr& s) {
    int32_t n = 0;
    if (int r = read(n)) return r;
    // Both limits are tested before the buffer grows, so a bad length costs no memory and n + 1
    // cannot overflow.
    if (n > kMaxString) return kStringTooLong;
    if (n < 0) return kBadData;
    std::vector<char>& buf = stringBuffer();
    if (buf.size() < size_t(n) + 1) buf.resize(size_t(n) + 1);
    if (int r = readBuf(buf.data(), n + 1)) return r;
    buf[size_t(n)] = 0; // the text stops at its first NUL, the stored one at the latest
    s = buf.data();
    return kOk;
}

int KVBinStream::writeTag(const char* tag) {
    return writeBuf(tag, static_cast<int32_t>(std::strlen(tag)));
}

int KVBinStream::verifyTag(const char* tag) {
    size_t n = std::strlen(tag);
    for (size_t i = 0; i < n; ++i) {
        char c;
        if (int r = readBuf(&c, 1)) return r;
        // A mismatch leaves the stream just after the differing byte; a caller that wants to try
        // another tag must seek back first.
        if (c != tag[i]) return kBadData;
    }
    return kOk;
}

int KVBinStream::verifyTag(const char* tag, int& version) {
    size_t n = std::strlen(tag);
    for (size_t i = 0; i < n; ++i) {
        char c;
        if (int r = readBuf(&c, 1)) return r;
        if (c == tag[i]) continue;
        if (i + 1 < n) return kBadData;
        // Reached only at the last character. With tag "ABC3" and version 3, a file holding "ABC2"
        // sets version to 2, while "ABC5" is refused. An exact match leaves version as it was.
        if (c >= '0' && c <= '9' && c - '0' <= version) {
            version = c - '0';
            return kOk;
        }
        return kBadData;
    }
    return kOk;
}

int KVBinStream::write(const KVStrList& list) {
    int32_t n = static_cast<int32_t>(list.getCount());
    if (int r = write(n)) return r;
    for (int32_t i = 0; i < n; ++i) {
        if (int r = write(cstr(list[i]))) return r;
    }
    return kOk;
}

int KVBinStream::read(KVStrList& list) {
    // Cleared before the count is read, so after a failure the list holds only the items read so
    // far.
    list.clear();
    int32_t n = 0;
    if (int r = read(n)) return r;
    cstr s;
    for (int32_t i = 0; i < n; ++i) {
        if (int r = read(s)) return r;
        list.add(s.c());
    }
    return kOk;
}

int KVBinStream::write(const T_KVList<int32_t>& list) {
    return writeList(*this, list);
}

int KVBinStream::read(T_KVList<int32_t>& list) {
    list.clear();
    int32_t n = 0;
    if (int r = read(n)) return r;
    int32_t done = 0;
    while (done < n) {
        // A count of 100000 is read as 65536 items and then 34464. A slice is converted before the
        // next one is read.
        int32_t slice = std::min(kListSlice, n - done);
        list.alloc(done + slice);
        if (int r = readBuf(list.getList() + done, slice * 4)) return r;
        fromLittleEndian(list.getList() + done, slice);
        done += slice;
    }
    return kOk;
}

int KVBinStream::write(const T_KVList<double>& list) {
    return writeList(*this, list);
}

int KVBinStream::read(T_KVList<double>& list) {
    list.clear();
    int32_t n = 0;
    if (int r = read(n)) return r;
    double v;
    for (int32_t i = 0; i < n; ++i) {
        if (int r = read(v)) return r;
        // Pushed one at a time, so the list grows only with values that were really read.
        list.push(v);
    }
    return kOk;
}

int KVBinStream::write(const KVLogFont& font) {
    unsigned char b[KVLogFont::kSize];
    font.toBytes(b);
    return writeBuf(b, int32_t(sizeof b));
}

int KVBinStream::read(KVLogFont& font) {
    unsigned char b[KVLogFont::kSize];
    if (int r = readBuf(b, int32_t(sizeof b))) return r;
    font.fromBytes(b);
    return kOk;
}

int KVBinStream::write(const KVNodeColors& colors) {
    return colors.write(*this);
}
int KVBinStream::read(KVNodeColors& colors) {
    return colors.read(*this);
}

int KVBinStream::seek(int32_t offset, std::ios::seekdir dir) {
    // With both streams set, the output stream is the one moved; tell makes the same choice.
    if (m_out) {
        m_out->seekp(offset, dir);
        return oerr();
    }
    if (!m_in) return kReadFailed;
    m_in->seekg(offset, dir);
    return ierr();
}

int KVBinStream::tell(int32_t& pos) {
    std::streamoff p;
    if (m_out) {
        p = m_out->tellp();
        // tellp gives -1 on failure. Positions above INT32_MAX do not fit pos and are reported as
        // a failure, with pos left unchanged.
        if (p < 0 || p > INT32_MAX || failed(*m_out)) return kWriteFailed;
    } else {
        if (!m_in) return kReadFailed;
        p = m_in->tellg();
        if (p < 0 || p > INT32_MAX || failed(*m_in)) return kReadFailed;
    }
    pos = static_cast<int32_t>(p);
    return kOk;
}

int KVBinStream::copy(KVBinStream& from, int32_t n) {
    char buf[1024];
    while (n > 0) {
        // Copying 2500 bytes takes chunks of 1024, 1024 and 452. Chunks written before a failure
        // stay in the output.
        int32_t chunk = std::min<int32_t>(n, sizeof buf);
        if (from.readBuf(buf, chunk)) return kReadFailed;
        if (writeBuf(buf, chunk)) return kWriteFailed;
        n -= chunk;
    }
    return kOk;
}
