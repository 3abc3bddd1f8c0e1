#include "import/KVDecimal.h"

#include <charconv>
#include <cmath>

namespace {

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Checks the grammar; on success first/last delimit the number without blanks and '+'.
bool scan(const char* text, const char*& first, const char*& last) {
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* start = p;
    if (*p == '+')
        start = ++p;
    else if (*p == '-')
        ++p;
    int digits = 0;
    while (isDigit(*p))
        ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (isDigit(*p))
            ++p, ++digits;
    }
    if (digits == 0) return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        if (!isDigit(*p)) return false;
        while (isDigit(*p))
            ++p;
    }
    if (*p != '\0') return false;
    first = start;
    last = p;
    return true;
}

} // namespace

int KVParseDecimal(const char* text, double* value) {
    if (!text) return 1;
    // Fast path: at most 15 digits and a small exponent give an exact mantissa and power of
    // ten, so one division or multiplication is correctly rounded.
    static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    while (isDigit(*p))
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0'), ++digits;
    if (*p == '.') {
        ++p;
        while (isDigit(*p))
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0'), ++digits, ++fraction;
    }
    if (digits > 0 && digits <= 15 && *p == '\0') {
        double v = static_cast<double>(mantissa);
        v = fraction ? v / kPow10[fraction] : v;
        *value = negative ? -v : v;
        return 0;
    }
    const char* first;
    const char* last;
    if (!scan(text, first, last)) return 1;
    double v;
    auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return 1;
    *value = v;
    return 0;
}

int KVParseDecimalLong(const char* text, int32_t* value) {
    if (!text) return 1;
    // Plain integers of up to nine digits are the common case: no floating point needed.
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    int32_t n = 0;
    int digits = 0;
    while (isDigit(*p) && digits < 9)
        n = n * 10 + (*p++ - '0'), ++digits;
    if (digits > 0 && *p == '\0') {
        *value = negative ? -n : n;
        return 0;
    }
    double v;
    if (KVParseDecimal(text, &v)) return 1;
    v = std::trunc(v);
    if (v < -2147483647.0 || v > 2147483647.0) return 1;
    *value = static_cast<int32_t>(v);
    return 0;
}

int KVIsDecimal(const char* text) {
    const char* first;
    const char* last;
    return text && scan(text, first, last) ? 1 : 0;
}
