/*
 * Turns date and time text into OLE day numbers and splits a day fraction into clock time. A plain
 * ten-character date is decoded by position; other text goes through a parser that moves a pointer
 * along, tries a date first and then a time, and refuses leftovers. Both routes use the same month
 * check and day arithmetic, so they agree on a date. The result is written just before a
 * successful return.
 */
#include "data/KVOleDate.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end and makes the month offsets
    // the same in every year.
    y -= m <= 2;
    // Rounds down for negative years too, so the year within the 400-year era stays in 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days before the month, counted from March: 0 for March, 31 for April, 61 for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

constexpr int64_t kOleEpoch = -25569; // 1899-12-30 in days since 1970-01-01

int daysInMonth(int y, int m) {
    static const int n[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : n[m - 1];
}

// Reads 1 to maxDigits decimal digits.
bool number(const char*& p, int maxDigits, int& v) {
    int n = 0;
    v = 0;
    while (n < maxDigits && std::isdigit(static_cast<unsigned char>(*p))) {
        v = v * 10 + (*p++ - '0');
        ++n;
    }
    // A digit left over after maxDigits is a failure, so 12345 is not taken as the year 1234.
    return n > 0 && !std::isdigit(static_cast<unsigned char>(*p));
}

bool parseDate(const char*& p, int64_t& days) {
    int y, m, d;
    if (!number(p, 4, y)) return false;
    char sep = *p;
    if (sep != '-' && sep != '/' && sep != '.') return false;
    ++p;
    if (!number(p, 2, m) || *p != sep) return false;
    ++p;
    if (!number(p, 2, d)) return false;
    // Years below 100 are refused, so 99-12-31 is not read as a date in the first century.
    if (y < 100 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return false;
    days = daysFromCivil(y, unsigned(m), unsigned(d)) - kOleEpoch;
    return true;
}

bool parseTime(const char*& p, int& secs) {
    int h, m, s = 0;
    if (!number(p, 2, h) || *p != ':') return false;
    ++p;
    if (!number(p, 2, m)) return false;
    if (*p == ':') {
        ++p;
        if (!number(p, 2, s)) return false;
    }
    if (h > 23 || m > 59 || s > 59) return false;
    secs = h * 3600 + m * 60 + s;
    return true;
}

} // namespace

void KVOleTimeOfDay(double fraction, int& h, int& m, int& s) {
    long long secs = std::llround(std::fabs(fraction) * 86400.0);
    // Rounding can reach a full day: 0.999999 gives 86400 seconds, which is held at 23:59:59
    // instead of 24:00:00.
    if (secs >= 86400) secs = 86399;
    h = int(secs / 3600);
    m = int(secs / 60 % 60);
    s = int(secs % 60);
}

int KVOleDateParse(const char* text, int parts, double& out) {
    if (!text) return 0;
    // Most fields of a date column are a date alone, four-two-two digits: read at once.
    // Each test reads a byte only when those before it are no NUL.
    const auto digit = [text](int i) { return static_cast<unsigned>(text[i] - '0') <= 9; };
    const auto mark = [](char c) { return c == '-' || c == '/' || c == '.'; };
    if (parts != kKVOleTimeOnly && digit(0) && digit(1) && digit(2) && digit(3) && mark(text[4]) &&
        digit(5) && digit(6) && text[7] == text[4] && digit(8) && digit(9) && text[10] == '\0') {
        const int y =
            (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
        const int m = (text[5] - '0') * 10 + (text[6] - '0');
        const int d = (text[8] - '0') * 10 + (text[9] - '0');
        // An impossible date such as 1999-02-30 falls through to the general parser, which refuses
        // it by the same limits.
        if (y >= 100 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m)) {
            out = double(daysFromCivil(y, unsigned(m), unsigned(d)) - kOleEpoch);
            return 1;
        }
    }
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    int64_t days = 0;
    int secs = 0;
    bool haveDate = false, haveTime = false;
    const char* start = p;
    if (parseDate(p, days)) {
        haveDate = true;
        if (*p == ' ' || *p == 'T') {
            const char* q = p + 1;
            while (*q == ' ')
                ++q;
            // p moves on only when a time was read; otherwise it stays behind the date, where
            // trailing blanks are accepted and other text is refused.
            if (parseTime(q, secs)) {
                haveTime = true;
                p = q;
            }
        }
    } else {
        // The date attempt may have moved p: for 10:30 it takes 10 as a year before stopping at
        // the colon.
        p = start;
        if (!parseTime(p, secs)) return 0;
        haveTime = true;
    }
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p) return 0;
    if (parts == kKVOleDateOnly && !haveDate) return 0;
    if (parts == kKVOleTimeOnly && !haveTime) return 0;
    // A part that was not asked for is still checked for validity, then dropped.
    if (parts == kKVOleDateOnly) secs = 0;
    if (parts == kKVOleTimeOnly) days = 0;
    double frac = secs / 86400.0;
    // Before day 0 the time is subtracted, as the fraction counts by its absolute value:
    // 1899-12-29 06:00 is day -1 and gives -1.25.
    out = days >= 0 ? double(days) + frac : double(days) - frac;
    return 1;
}
