/*
 * Converts text one unit at a time: a 32-entry table covers bytes 0x80-0x9F, and elsewhere the
 * value stays the same. Encoding searches that same table in reverse, so both directions agree.
 */
#include "util/KVCharset.h"

namespace {
const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

char16_t KVCharFromByte(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char16_t(byte);
}

int KVByteFromChar(char16_t c) {
    // 0x20AC fails this test, is found at index 0 below and gives 0x80; 0x0192 sits at index 3 and
    // gives 0x83.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return 0x80 + i;
    return -1; // a control character of 0x80-0x9F that has a printable byte, or beyond the set
}

void KVDecodeText(const char* bytes, std::size_t n, char16_t* out) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = KVCharFromByte(static_cast<unsigned char>(bytes[i]));
}

std::size_t KVEncodeText(const char16_t* chars, std::size_t n, char* out) {
    for (std::size_t i = 0; i < n; ++i) {
        const int b = KVByteFromChar(chars[i]);
        // The index also counts the bytes already written.
        if (b < 0) return i;
        out[i] = static_cast<char>(b);
    }
    return n;
}
