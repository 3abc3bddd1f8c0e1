/*
 * Decodes the raw fields of SAS files: fixed-width texts, integers of either byte order, and two
 * forms of shortened floating point. The stream readers take their bytes from the current position
 * and write a number only after a complete read. The real decoders work on bytes already in
 * memory.
 */
#include "import/sas/KVSasFields.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "import/sas/KVSasStream.h"

int SasReadText(KVSasStream& in, char* buffer, int size, int n, int trim) {
    // Requiring n below size leaves room for at least one zero byte, so the buffer always ends as
    // a C string.
    if (n < 0 || n >= size) return -1;
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (in.read(buffer, n) != n) return -1;
    if (trim) {
        // The first character stays, so an all-blank field keeps one blank.
        int end = n;
        while (end > 1 &&
               (buffer[end - 1] == ' ' || (buffer[end - 1] >= '\t' && buffer[end - 1] <= '\r')))
            --end;
        std::memset(buffer + end, 0, static_cast<size_t>(size - end));
    }
    return 0;
}

int SasSkip(KVSasStream& in, int64_t n) {
    return in.skip(n) ? 0 : -1;
}

int SasReadUInt16LE(KVSasStream& in, uint16_t* out) {
    unsigned char b[2];
    if (in.read(b, 2) != 2) return -1;
    *out = static_cast<uint16_t>(b[0] | b[1] << 8);
    return 0;
}

int SasReadInt32LE(KVSasStream& in, int32_t* out) {
    unsigned char b[4];
    if (in.read(b, 4) != 4) return -1;
    *out = static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                                uint32_t{b[3]} << 24);
    return 0;
}

int SasReadUInt16BE(KVSasStream& in, uint16_t* out) {
    unsigned char b[2];
    if (in.read(b, 2) != 2) return -1;
    *out = static_cast<uint16_t>(b[0] << 8 | b[1]);
    return 0;
}

int SasReadInt32BE(KVSasStream& in, int32_t* out) {
    unsigned char b[4];
    if (in.read(b, 4) != 4) return -1;
    *out = static_cast<int32_t>(uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 |
                                uint32_t{b[3]});
    return 0;
}

// The first byte holds the sign and the exponent, biased by 64; bytes not stored count as zero.
// For 0x41 0x10 the exponent is 1 and the fraction 2^52, so the value is 2^52 * 2^(4 - 56) = 1.
double SasIbmReal(const unsigned char* bytes, int length) {
    if (length < 1) return 0.0;
    if (length > 8) length = 8;
    uint64_t fraction = 0;
    for (int i = 1; i < 8; ++i)
        fraction = fraction << 8 | (i < length ? bytes[i] : 0);
    const int exponent = (bytes[0] & 0x7f) - 64;
    // fraction holds 56 bits after the point: value = fraction * 2^-56 * 16^exponent.
    double v = std::ldexp(static_cast<double>(fraction), 4 * exponent - 56);
    return bytes[0] & 0x80 ? -v : v;
}

void SasWinReal(const unsigned char* bytes, int length, double* out) {
    unsigned char b[8] = {};
    if (length > 8) length = 8;
    // The stored bytes go to the high end, three of them into b[5] to b[7], and the low bytes stay
    // zero.
    if (length > 0) std::memcpy(b + 8 - length, bytes, static_cast<size_t>(length));
    std::memcpy(out, b, 8);
}

// Test this before SasIbmReal, which would turn such a code into 0 because its fraction bytes are
// all zero. A true zero begins with a zero byte and is not taken for a code.
int SasIsMissingCode(const unsigned char* bytes, int length) {
    if (length < 1) return 0;
    const unsigned char c = bytes[0];
    if (c != '.' && c != '_' && !(c >= 'A' && c <= 'Z')) return 0;
    for (int i = 1; i < length; ++i)
        if (bytes[i]) return 0;
    return 1;
}

double SasLeadingNumber(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    // std::from_chars accepts a minus sign but no plus sign.
    if (*p == '+') ++p;
    double v = 0;
    const char* end = p + std::strlen(p);
    if (std::from_chars(p, end, v, std::chars_format::fixed).ec != std::errc()) return 0;
    return v;
}
