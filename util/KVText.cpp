/*
 * Classifies, folds, compares, parses and builds strings of single-byte characters. The character
 * tables are computed at compile time from two small rule functions, and the case conversions and
 * caseless comparisons read them by unsigned code, so a negative char must be converted before it
 * is used as an index. Number parsing goes through a fixed C locale and reports failure as 1. The
 * functions that build strings return new[] buffers, which the caller releases with KVStrFree.
 */
#include "util/KVText.h"

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// The order of the tests matters: 0x09-0x0D also lies within 0x00-0x1F and must be caught first to
// get its extra 0x08 bit. Bit 0x01 marks capitals, 0x02 small letters, and 0x40 the characters
// usable as hexadecimal digits.
constexpr unsigned char charClassOf(unsigned c) {
    auto in = [c](unsigned lo, unsigned hi) { return c >= lo && c <= hi; };
    if (in(0x09, 0x0D) || in(0x89, 0x8D)) return 0x28;
    if (in(0x00, 0x1F) || in(0x7F, 0x9F)) return 0x20;
    if (c == 0x20 || c == 0xA0) return 0x88;
    if (in(0x30, 0x39)) return 0x44;
    if (in(0x41, 0x46)) return 0x41;
    if (in(0x47, 0x5A) || in(0xC0, 0xD6) || in(0xD8, 0xDE)) return 0x01;
    if (in(0x61, 0x66)) return 0x42;
    if (in(0x67, 0x7A) || in(0xDF, 0xF6) || in(0xF8, 0xFF)) return 0x02;
    return 0x10; // the remaining printable codes, 0xD7 and 0xF7 included
}

// Accented letters lose their accent; 'upper' chooses the capital or the small form.
constexpr unsigned char latinMapOf(unsigned c, bool upper) {
    auto in = [c](unsigned lo, unsigned hi) { return c >= lo && c <= hi; };
    auto pick = [upper](char u) { return static_cast<unsigned char>(upper ? u : u + ('a' - 'A')); };
    if (in(0xC0, 0xC5) || in(0xE0, 0xE5)) return pick('A');
    // This pair, like 0xD0/0xF0 and 0xDE/0xFE below, is not reduced to a plain letter and only
    // changes case within itself.
    if (c == 0xC6 || c == 0xE6) return upper ? 0xC6 : 0xE6;
    if (c == 0xC7 || c == 0xE7) return pick('C');
    if (in(0xC8, 0xCB) || in(0xE8, 0xEB)) return pick('E');
    if (in(0xCC, 0xCF) || in(0xEC, 0xEF)) return pick('I');
    if (c == 0xD0 || c == 0xF0) return upper ? 0xD0 : 0xF0;
    if (c == 0xD1 || c == 0xF1) return pick('N');
    if (in(0xD2, 0xD6) || c == 0xD8 || in(0xF2, 0xF6) || c == 0xF8) return pick('O');
    if (in(0xD9, 0xDC) || in(0xF9, 0xFC)) return pick('U');
    if (c == 0xDD || c == 0xFD || c == 0xFF) return pick('Y');
    if (c == 0xDE || c == 0xFE) return upper ? 0xDE : 0xFE;
    if (c == 0xDF) return upper ? 'S' : 0xDF;
    return static_cast<unsigned char>(c); // 0x80-0xBF, 0xD7, 0xF7
}

// The constructor fills charClass and upper before fold, which is derived from both.
struct Tables {
    unsigned char charClass[256]{};
    unsigned char upper[128]{};
    unsigned char lower[128]{};
    unsigned char fold[256]{};
    constexpr Tables() {
        for (unsigned c = 0; c < 256; ++c)
            charClass[c] = charClassOf(c);
        for (unsigned c = 0; c < 128; ++c) {
            upper[c] = latinMapOf(c + 0x80, true);
            lower[c] = latinMapOf(c + 0x80, false);
        }
        for (unsigned c = 0; c < 256; ++c) {
            unsigned up = c;
            // Only codes with the small-letter bit change: 'g' (0x67) becomes 0x47, and 0xE9
            // becomes 'E' through upper[0x69]. Other codes map to themselves.
            if (charClass[c] & 0x02) up = c >= 0x80 ? upper[c - 0x80] : c - ('a' - 'A');
            fold[c] = static_cast<unsigned char>(up);
        }
    }
};

constexpr Tables kTables;

// Number parsing must not follow the locale the program sets (a decimal comma would break files).
locale_t cLocale() {
    // Made once, on first use, and kept for the life of the program, so callers must not free it.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

bool isDigit(unsigned char c) {
    return (kTables.charClass[c] & KVCharDigit) != 0;
}

int32_t clampToInt32(long long v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Drops the fraction toward zero. NaN and values out of range are settled before the cast, because
// converting them to an integer is undefined in C++.
int32_t truncToInt32(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(d);
}

} // namespace

// Constant-initialised: ready before any static constructor of any deliverable runs.
#define T16(t, b)                                                                                  \
    kTables.t[b + 0], kTables.t[b + 1], kTables.t[b + 2], kTables.t[b + 3], kTables.t[b + 4],      \
        kTables.t[b + 5], kTables.t[b + 6], kTables.t[b + 7], kTables.t[b + 8], kTables.t[b + 9],  \
        kTables.t[b + 10], kTables.t[b + 11], kTables.t[b + 12], kTables.t[b + 13],                \
        kTables.t[b + 14], kTables.t[b + 15]
const unsigned char gCharClass[256] = {
    T16(charClass, 0),   T16(charClass, 16),  T16(charClass, 32),  T16(charClass, 48),
    T16(charClass, 64),  T16(charClass, 80),  T16(charClass, 96),  T16(charClass, 112),
    T16(charClass, 128), T16(charClass, 144), T16(charClass, 160), T16(charClass, 176),
    T16(charClass, 192), T16(charClass, 208), T16(charClass, 224), T16(charClass, 240)};
const unsigned char gLatinUpperMap[128] = {T16(upper, 0),  T16(upper, 16), T16(upper, 32),
                                           T16(upper, 48), T16(upper, 64), T16(upper, 80),
                                           T16(upper, 96), T16(upper, 112)};
const unsigned char gLatinLowerMap[128] = {T16(lower, 0),  T16(lower, 16), T16(lower, 32),
                                           T16(lower, 48), T16(lower, 64), T16(lower, 80),
                                           T16(lower, 96), T16(lower, 112)};
const unsigned char gCaseFold[256] = {
    T16(fold, 0),   T16(fold, 16),  T16(fold, 32),  T16(fold, 48),  T16(fold, 64),  T16(fold, 80),
    T16(fold, 96),  T16(fold, 112), T16(fold, 128), T16(fold, 144), T16(fold, 160), T16(fold, 176),
    T16(fold, 192), T16(fold, 208), T16(fold, 224), T16(fold, 240)};
#undef T16

// The mask lets a plain signed char be passed: -23 becomes 0xE9, whose table entry is 'E'.
int isotoupper(int ch) {
    unsigned c = static_cast<unsigned>(ch) & 0xFF;
    if (c >= 0x80) return gLatinUpperMap[c - 0x80];
    return (c >= 'a' && c <= 'z') ? static_cast<int>(c - ('a' - 'A')) : static_cast<int>(c);
}

int isotolower(int ch) {
    unsigned c = static_cast<unsigned>(ch) & 0xFF;
    if (c >= 0x80) return gLatinLowerMap[c - 0x80];
    return (c >= 'A' && c <= 'Z') ? static_cast<int>(c + ('a' - 'A')) : static_cast<int>(c);
}

// Null or empty text returns 1 and leaves out untouched. Otherwise out is written even on failure:
// "12abc" stores 12 and returns 1. A number too large is clamped without an error, so "3000000000"
// stores 2147483647 and returns 0.
int KVToLong(const char* s, int32_t* out) {
    if (!s || !*s) return 1;
    char* end = nullptr;
    long long v = strtoll_l(s, &end, 10, cLocale());
    *out = clampToInt32(v);
    return *end ? 1 : 0;
}

int KVToInt(const char* s, int* out) {
    int32_t v = 0;
    if (!s || !*s) return 1;
    int r = KVToLong(s, &v);
    *out = v;
    return r;
}

int KVToDouble(const char* s, double* out) {
    if (!s || !*s) return 1;
    char* end = nullptr;
    *out = strtod_l(s, &end, cLocale());
    return *end ? 1 : 0;
}

// Accepts whatever KVToDouble does and then truncates: "2.9" gives 2 and "1e3" gives 1000.
int KVToLongD(const char* s, int32_t* out) {
    double d = 0;
    if (!s || !*s) return 1;
    int r = KVToDouble(s, &d);
    *out = truncToInt32(d);
    return r;
}

int KVToIntD(const char* s, int* out) {
    int32_t v = 0;
    if (!s || !*s) return 1;
    int r = KVToLongD(s, &v);
    *out = v;
    return r;
}

int strequal(const char* a, const char* b) {
    return std::strcmp(a, b) == 0 ? 1 : 0;
}

int strcasequal(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        // Comparing before testing for the end also settles unequal lengths, since only the
        // terminator folds to 0.
        if (gCaseFold[*x] != gCaseFold[*y]) return 0;
        if (!*x) return 1;
    }
}

// Compares at most n characters; equal strings that end sooner match, and so does anything when n
// is 0 or less.
int strncasequal(const char* a, const char* b, int n) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (int i = 0; i < n; ++i, ++x, ++y) {
        if (gCaseFold[*x] != gCaseFold[*y]) return 0;
        if (!*x) return 1;
    }
    return 1;
}

int strcasecomp(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (; *x && *y; ++x, ++y) {
        unsigned char fx = gCaseFold[*x], fy = gCaseFold[*y];
        if (fx != fy) return static_cast<signed char>(fx) - static_cast<signed char>(fy);
    }
    return static_cast<signed char>(*x) - static_cast<signed char>(*y);
}

// Orders runs of digits by their value where the strings first differ, so "file9" comes before
// "file10": 9 and 1 differ, then only the second string has a digit left, and the result is -1.
int strnumcasecmp(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    bool prevDigit = false;
    while (*x && *y) {
        unsigned char fx = gCaseFold[*x], fy = gCaseFold[*y];
        if (fx == fy) {
            prevDigit = isDigit(fx);
            ++x, ++y;
            continue;
        }
        bool dx = isDigit(*x), dy = isDigit(*y);
        if (dx && dy) {
            int firstDiff = 0;
            while (isDigit(*x) && isDigit(*y)) {
                // The first differing digit decides only between runs of equal length: "13"
                // against "12" gives 1.
                if (!firstDiff && *x != *y) firstDiff = *x - *y;
                ++x, ++y;
            }
            bool moreX = isDigit(*x), moreY = isDigit(*y);
            if (moreX == moreY) return firstDiff;
            return moreX ? 1 : -1;
        }
        // One number has ended while the other goes on, and the longer is the larger. "a1b" thus
        // precedes "a12", although 'B' has a higher code than '2'.
        if (prevDigit && dx != dy) return dx ? 1 : -1;
        return static_cast<signed char>(fx) - static_cast<signed char>(fy);
    }
    return static_cast<signed char>(*x) - static_cast<signed char>(*y);
}

// Null is copied as an empty string, so the caller gets a buffer to free in either case.
char* KVStrDup(const char* s) {
    if (!s) s = "";
    std::size_t n = std::strlen(s);
    char* r = new char[n + 1];
    std::memcpy(r, s, n + 1);
    return r;
}

void KVStrFree(char* s) {
    delete[] s;
}

// Takes over s, which must come from new[] and is invalid afterwards. It is freed only after both
// copies, so t may point into s.
char* KVStrAppend(char* s, const char* t) {
    if (!t) t = "";
    if (!s) return KVStrDup(t);
    std::size_t ns = std::strlen(s), nt = std::strlen(t);
    char* r = new char[ns + nt + 1];
    std::memcpy(r, s, ns);
    std::memcpy(r + ns, t, nt + 1);
    delete[] s;
    return r;
}

// Measures first and copies second; both passes must stop at the same null, or the buffer would
// not fit the text.
char* KVStrCreateList(std::initializer_list<const char*> parts) {
    std::size_t n = 0;
    for (const char* p : parts) {
        if (!p) break;
        n += std::strlen(p);
    }
    char* r = new char[n + 1];
    char* w = r;
    for (const char* p : parts) {
        if (!p) break;
        std::size_t k = std::strlen(p);
        std::memcpy(w, p, k);
        w += k;
    }
    *w = 0;
    return r;
}

// Works in place, dropping spaces at both ends and reducing each inner run to one: "  a   b "
// becomes "a b". The write position cannot pass the read position, because a space is written only
// after at least one was skipped.
char* KVStrTrim(char* s) {
    if (!s) return s;
    char* r = s;
    char* w = s;
    while (*r && KVIsSpace(static_cast<unsigned char>(*r)))
        ++r;
    bool pendingSpace = false;
    for (; *r; ++r) {
        if (KVIsSpace(static_cast<unsigned char>(*r))) {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace) *w++ = ' ';
        pendingSpace = false;
        *w++ = *r;
    }
    *w = 0;
    return s;
}

// Output that does not fit is cut to size - 1 characters and still terminated. Returning buf lets
// the call stand as an argument.
const char* ssprintf(char* buf, std::size_t size, const char* fmt, ...) {
    if (!buf || size == 0) return buf;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, size, fmt, ap);
    va_end(ap);
    return buf;
}

// memmove handles overlap in either direction, so this and memcup are interchangeable.
void* memcdown(void* dst, const void* src, unsigned long n) {
    return std::memmove(dst, src, n);
}

void* memcup(void* dst, const void* src, unsigned long n) {
    return std::memmove(dst, src, n);
}
