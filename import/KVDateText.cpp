/*
 * Parses date and time text by hand, without the C library's locale-dependent functions.
 * KVParseOLEDate moves one pointer over the text: readDate and readTime advance it only when they
 * succeed, so a failed attempt leaves it where another form can be tried. Whatever remains at the
 * end other than blanks refuses the text.
 */
#include "import/KVDateText.h"

#include <cstdint>

namespace {

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Reads between min and max digits.
bool readNumber(const char*& p, int minDigits, int maxDigits, int& out) {
    // A further digit after the longest allowed run is refused, so 12345 is no four-digit year.
    // The pointer may have moved on failure, which is why callers pass a copy.
    int n = 0, digits = 0;
    while (isDigit(*p) && digits < maxDigits)
        n = n * 10 + (*p++ - '0'), ++digits;
    if (digits < minDigits || isDigit(*p)) return false;
    out = n;
    return true;
}

// Days since 1970-01-01. Years are counted from March, which puts the leap day last, in eras of
// 400 years or 146097 days. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe
// 135080; 584388 + 135080 - 719468 is 0.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool validDay(int y, int m, int d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Year first only: day-month and month-day orders cannot be told apart without a locale,
// and a date read in the wrong order would be silently wrong.
bool readDate(const char*& p, double& days) {
    const char* s = p;
    int y, m, d;
    if (!readNumber(s, 4, 4, y) || (*s != '-' && *s != '/')) return false;
    const char sep = *s++;
    if (!readNumber(s, 1, 2, m) || *s++ != sep || !readNumber(s, 1, 2, d)) return false;
    if (!validDay(y, m, d)) return false;
    days = KVOLEDateFromCivil(y, m, d);
    p = s;
    return true;
}

bool readTime(const char*& p, double& fraction) {
    const char* s = p;
    int h, m, sec = 0;
    if (!readNumber(s, 1, 2, h) || *s++ != ':' || !readNumber(s, 2, 2, m)) return false;
    // Seconds may be left out, but a second colon must be followed by two digits.
    if (*s == ':' && !readNumber(++s, 2, 2, sec)) return false;
    if (h > 23 || m > 59 || sec > 59) return false;
    fraction = (h * 3600 + m * 60 + sec) / 86400.0;
    p = s;
    return true;
}

} // namespace

double KVOLEDateFromCivil(int year, int month, int day) {
    return static_cast<double>(daysFromCivil(year, month, day) - daysFromCivil(1899, 12, 30));
}

int KVParseOLEDate(const char* text, int type, double* value) {
    if (!text) return 1;
    const char* p = text;
    while (isBlank(*p))
        ++p;
    double days = 0, fraction = 0;
    bool haveDate = false, haveTime = false;
    if (type != 5) haveDate = readDate(p, days);
    // A time alone is tried for type 5, or for type 6 when no date was found.
    if (type == 5 || (type != 4 && !haveDate)) {
        haveTime = readTime(p, fraction);
    } else if (type != 4 && haveDate && (*p == 'T' || isBlank(*p))) {
        const char* s = p + 1;
        while (isBlank(*s))
            ++s;
        // If no time follows, p stays behind the date: trailing blanks are then accepted, but a
        // lone T is refused below.
        if (*s && readTime(s, fraction)) haveTime = true, p = s;
    }
    while (isBlank(*p))
        ++p;
    // The value is written only past this test: 1899-12-29 06:00 gives -1.25 and 1900-01-01 06:00
    // gives 2.25.
    if (*p != '\0' || (!haveDate && !haveTime)) return 1;
    // Before 1899-12-30 the fraction still counts forward from the day, so it is subtracted.
    *value = days < 0 ? days - fraction : days + fraction;
    return 0;
}
