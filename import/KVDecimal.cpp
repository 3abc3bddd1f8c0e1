/*
 * Reads the decimal texts that the inline readers pass on, such as long mantissas and exponents.
 * scan checks the grammar first, so std::from_chars never sees forms it would accept but these
 * rules refuse, such as "inf" or "nan".
 */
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
    // from_chars accepts a leading minus but no plus, so the number starts after a plus.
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
    // "5." and ".5" pass; "." alone does not.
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

int KVParseDecimalRest(const char* text, double* value) {
    if (!text) return 1;
    const char* first;
    const char* last;
    if (!scan(text, first, last)) return 1;
    double v;
    auto r = std::from_chars(first, last, v, std::chars_format::general);
    // A well-formed number can still be too large for a double, as 1e999 is.
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return 1;
    *value = v;
    return 0;
}

int KVParseDecimalLongRest(const char* text, int32_t* value) {
    double v;
    if (KVParseDecimal(text, &v)) return 1;
    // Truncated before the range test, so 2147483647.9 gives 2147483647 while -2147483648 is
    // refused. The test must precede the cast, which is undefined outside int32.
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
