#pragma once

#include <cstdint>

// Strict, locale-free decimal numbers: optional leading blanks (space, tab), an optional sign,
// digits with an optional '.' fraction (at least one digit in all), an optional exponent, and
// nothing after. "nan", "inf", hexadecimal and trailing characters are refused.

// The readers below take the common short forms inline, where the fields are read, and leave
// the others to these, which read the whole text again.
int KVParseDecimalRest(const char* text, double* value);
int KVParseDecimalLongRest(const char* text, int32_t* value);

// The number of at most 15 digits, fraction of them after the point: the mantissa and the
// power of ten are exact, so one division is correctly rounded.
inline double KVDecimalOf(uint64_t mantissa, int fraction, bool negative) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    double v = static_cast<double>(mantissa);
    v = fraction ? v / kPow10[fraction] : v;
    return negative ? -v : v;
}

// Past the leading blanks and the sign; negative tells which sign it was.
inline const char* KVSkipBlanksAndSign(const char* p, bool* negative) {
    while (*p == ' ' || *p == '\t')
        ++p;
    *negative = false;
    if (*p == '+' || *p == '-') *negative = (*p++ == '-');
    return p;
}

// The digits at p, with a '.' and the digits after it: their value (only meaningful for 19
// digits or fewer), their count and the count after the point; answers where they stop.
inline const char* KVDecimalDigits(const char* p, uint64_t& mantissa, int& digits, int& fraction) {
    mantissa = 0;
    digits = fraction = 0;
    while (static_cast<unsigned>(*p - '0') <= 9)
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0'), ++digits;
    if (*p == '.') {
        ++p;
        while (static_cast<unsigned>(*p - '0') <= 9)
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0'), ++digits, ++fraction;
    }
    return p;
}

// At most nine digits at p, which no int32 overflows: their value and count; answers where
// they stop.
inline const char* KVWholeDigits(const char* p, int32_t& n, int& digits) {
    n = 0;
    digits = 0;
    while (static_cast<unsigned>(*p - '0') <= 9 && digits < 9)
        n = n * 10 + (*p++ - '0'), ++digits;
    return p;
}

// 0 and the value, or 1 when the text is not such a number (or overflows a double).
inline int KVParseDecimal(const char* text, double* value) {
    if (!text) return 1;
    bool negative;
    uint64_t mantissa;
    int digits, fraction;
    const char* p =
        KVDecimalDigits(KVSkipBlanksAndSign(text, &negative), mantissa, digits, fraction);
    if (digits > 0 && digits <= 15 && *p == '\0') {
        *value = KVDecimalOf(mantissa, fraction, negative);
        return 0;
    }
    return KVParseDecimalRest(text, value);
}

// The number truncated toward zero; 1 when it is not a number or lies outside
// -2147483647..2147483647 (the lowest int32 is the unknown-integer marker of the data file).
inline int KVParseDecimalLong(const char* text, int32_t* value) {
    if (!text) return 1;
    // Plain integers of up to nine digits are the common case: no floating point needed.
    bool negative;
    int32_t n;
    int digits;
    const char* p = KVWholeDigits(KVSkipBlanksAndSign(text, &negative), n, digits);
    if (digits > 0 && *p == '\0') {
        *value = negative ? -n : n;
        return 0;
    }
    return KVParseDecimalLongRest(text, value);
}
// 1 when the text is such a number, else 0.
int KVIsDecimal(const char* text);
