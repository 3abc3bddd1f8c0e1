#include "import/text/KVTextCharset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/KVCharset.h"

namespace {

// The character of the UTF-8 sequence at p (at most `left` bytes), its length in *used; -1 for
// a sequence that is no character (overlong forms and surrogates included), -2 for one cut
// short by the end of the bytes.
long decodeOne(const unsigned char* p, std::size_t left, std::size_t* used) {
    const unsigned char b = p[0];
    int extra;
    long c;
    long least;
    if (b < 0x80) {
        *used = 1;
        return b;
    } else if (b >= 0xC2 && b <= 0xDF) {
        extra = 1;
        c = b & 0x1F;
        least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2;
        c = b & 0x0F;
        least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3;
        c = b & 0x07;
        least = 0x10000;
    } else {
        return -1;
    }
    for (int i = 1; i <= extra; ++i) {
        if (std::size_t(i) >= left) return -2;
        if ((p[i] & 0xC0) != 0x80) return -1;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
    *used = std::size_t(extra) + 1;
    return c;
}

} // namespace

KVTextHeld KVUtf8ToDataText(char* text, std::size_t length, std::size_t* newLength) {
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    // Plain ASCII, by far the most common field, is left as it is.
    std::size_t i = 0;
    while (i < length && in[i] < 0x80)
        ++i;
    if (i == length) {
        *newLength = length;
        return kKVTextHeld;
    }
    // Checked whole before anything is written, so a refused text stays as it was read.
    for (std::size_t k = i; k < length;) {
        std::size_t used = 0;
        const long c = decodeOne(in + k, length - k, &used);
        if (c < 0) return kKVTextNotUtf8;
        if (c > 0xFFFF || KVByteFromChar(char16_t(c)) < 0) return kKVTextNotHeld;
        k += used;
    }
    std::size_t out = i;
    for (std::size_t k = i; k < length;) {
        std::size_t used = 0;
        const long c = decodeOne(in + k, length - k, &used);
        text[out++] = static_cast<char>(KVByteFromChar(char16_t(c)));
        k += used;
    }
    text[out] = '\0';
    *newLength = out;
    return kKVTextHeld;
}

bool KVLooksLikeUtf8(const char* bytes, std::size_t length) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    if (length >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) return true;
    bool multiByte = false;
    for (std::size_t k = 0; k < length;) {
        std::size_t used = 0;
        const long c = decodeOne(p + k, length - k, &used);
        if (c == -2) break;
        if (c < 0) return false;
        if (used > 1) multiByte = true;
        k += used;
    }
    return multiByte;
}

bool KVFileLooksLikeUtf8(const char* path) {
    const int fd = path ? ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // The first lines: enough of a file to tell, little enough to read at once.
    char sample[64 * 1024];
    std::size_t got = 0;
    while (got < sizeof sample) {
        const ssize_t n = ::read(fd, sample + got, sizeof sample - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    ::close(fd);
    return KVLooksLikeUtf8(sample, got);
}
