/*
 * Converts field values and dates between the forms the data-access layer uses. Dates are counted
 * in days by daysFromCivil and shifted by KVMakeOleDate so that 1899-12-30 is day 0;
 * KVParseIsoDate reads text into the same form. The VariantTo functions choose a conversion by the
 * value's type and share one ending: a kind they do not handle, or a value they refuse, drops to
 * the last lines, which store the fallback and answer 1. No state is kept between calls.
 */
#include "import/dao/KVDaoVariant.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "util/KVDate.h"

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, so the leap day falls at a year's end and the month lengths
    // follow one formula. For 1899-12-30 the era is 4, the year in it 299 and the day of that year
    // 304, which gives -25569.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool digits(const char*& p, int count, int& out) {
    out = 0;
    for (int k = 0; k < count; ++k, ++p) {
        // A terminator is not a digit, so a short text ends the scan here and is not read past.
        if (*p < '0' || *p > '9') return false;
        out = out * 10 + (*p - '0');
    }
    return true;
}

// The leading number of a text, as the run-time's text-to-number conversion reads it:
// blanks, a sign, digits with one decimal point and, when real, an exponent; 0 when none.
double leadingNumber(const char* text, bool real) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    const char* digitsStart = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    bool any = p != digitsStart;
    // With real false the scan stops at the point, so 12.7 gives 12.
    if (real && *p == '.') {
        ++p;
        const char* fraction = p;
        while (*p >= '0' && *p <= '9')
            ++p;
        any = any || p != fraction;
    }
    if (!any) return 0.0;
    if (real && (*p == 'e' || *p == 'E')) {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        // The exponent is taken only when a digit follows, so 3e and 3e+ both give 3.
        if (*e >= '0' && *e <= '9') {
            p = e;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
    }
    // from_chars takes no leading '+'.
    if (*start == '+') ++start;
    double value = 0;
    std::from_chars(start, p, value);
    return value;
}

} // namespace

bool KVMakeOleDate(int year, int month, int day, int hour, int minute, int second, double& out) {
    static const int length[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it is used as an index below. When false is returned, out is
    // left untouched.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    if (day > length[month - 1] + (month == 2 && leap(year) ? 1 : 0)) return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    // 1899-12-30 is day 0 of OLE dates; before it the fraction still counts forward in time.
    const double days =
        static_cast<double>(daysFromCivil(year, month, day) - daysFromCivil(1899, 12, 30));
    const double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
    // At 06:00 on 1899-12-29 days is -1 and the fraction 0.25, which gives -1.25 and not -0.75;
    // 1900-01-01 at noon gives 2.5.
    out = days >= 0 ? days + fraction : days - fraction;
    return true;
}

bool KVParseIsoDate(const char* text, double& out) {
    if (!text) return false;
    const char* p = text;
    while (*p == ' ')
        ++p;
    int y, m, d, hh = 0, mm = 0, ss = 0;
    // The tests run from left to right and the first mismatch returns, so nothing behind a
    // terminator is read.
    if (!digits(p, 4, y) || *p++ != '-' || !digits(p, 2, m) || *p++ != '-' || !digits(p, 2, d))
        return false;
    if (*p == ' ' || *p == 'T') {
        ++p;
        if (!digits(p, 2, hh) || *p++ != ':' || !digits(p, 2, mm)) return false;
        if (*p == ':') {
            ++p;
            if (!digits(p, 2, ss)) return false;
            if (*p == '.') // fractions of a second are dropped
                for (++p; *p >= '0' && *p <= '9'; ++p) {
                }
        }
    }
    while (*p == ' ')
        ++p;
    if (*p) return false;
    // The form alone is not enough: 2000-02-30 gets this far and is refused by KVMakeOleDate.
    return KVMakeOleDate(y, m, d, hh, mm, ss, out);
}

std::string KVRealText(double value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

int VariantToText(cstr& out, const KVDaoVariant& v, const char* fallback) {
    switch (v.type) {
    case KVDaoVariant::kShort:
    case KVDaoVariant::kLong:
    case KVDaoVariant::kBool:
    case KVDaoVariant::kByte:
        out.set(v.i);
        return 0;
    case KVDaoVariant::kSingle: {
        // The shortest text of the single itself, so 0.1f does not become 0.100000001.
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v.d));
        out.copy(buf, static_cast<int>(r.ptr - buf));
        return 0;
    }
    case KVDaoVariant::kDouble:
        out = KVRealText(v.d).c_str();
        return 0;
    case KVDaoVariant::kDate: {
        int y, mo, d, h, mi, s;
        // A date that cannot be split into parts gets the fallback. The time is written only when
        // it is not midnight.
        if (!KVExplodeOLEDate(v.d, y, mo, d, h, mi, s)) break;
        char buf[40];
        if (h || mi || s)
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
        else
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
        out = buf;
        return 0;
    }
    case KVDaoVariant::kText:
        out = v.s.c_str();
        return 0;
    default:
        break;
    }
    out = fallback ? fallback : "";
    return 1;
}

int VariantToDouble(double& out, const KVDaoVariant& v, double fallback) {
    switch (v.type) {
    case KVDaoVariant::kShort:
    case KVDaoVariant::kLong:
    case KVDaoVariant::kBool:
    case KVDaoVariant::kByte:
        out = v.i;
        return 0;
    case KVDaoVariant::kSingle:
    case KVDaoVariant::kDouble:
        // Infinity and NaN get the fallback, as do dates, which are not treated as numbers here.
        if (std::isfinite(v.d)) {
            out = v.d;
            return 0;
        }
        break;
    case KVDaoVariant::kText: {
        const double d = leadingNumber(v.s.c_str(), true);
        if (std::isfinite(d)) {
            out = d;
            return 0;
        }
        break;
    }
    default:
        break;
    }
    out = fallback;
    return 1;
}

int VariantToLong(int32_t& out, const KVDaoVariant& v, int32_t fallback) {
    switch (v.type) {
    case KVDaoVariant::kShort:
    case KVDaoVariant::kLong:
    case KVDaoVariant::kBool:
    case KVDaoVariant::kByte:
        out = v.i;
        return 0;
    case KVDaoVariant::kSingle:
    case KVDaoVariant::kDouble:
        // The lowest int32 is the data file's unknown marker: keep it out of reach.
        if (std::isfinite(v.d) && v.d > -2147483648.0 && v.d < 2147483648.0) {
            out = static_cast<int32_t>(std::trunc(v.d));
            return 0;
        }
        break;
    case KVDaoVariant::kText: {
        // The lowest int32 is the unknown marker: a leading integer beyond either end is cut.
        const double d = leadingNumber(v.s.c_str(), false);
        // The text 3000000000 becomes 2147483647 and still counts as converted.
        out = static_cast<int32_t>(std::clamp(d, -2147483647.0, 2147483647.0));
        return 0;
    }
    default:
        break;
    }
    out = fallback;
    return 1;
}

int VariantToOleDate(double& out, const KVDaoVariant& v, double fallback) {
    double d;
    if (v.type == KVDaoVariant::kDate && std::isfinite(v.d)) {
        int y, mo, dd, h, mi, s;
        // The split parts are not used; the call only shows whether the date is valid, and the
        // value goes out as it stands. Plain numbers are not taken for dates and get the fallback.
        if (KVExplodeOLEDate(v.d, y, mo, dd, h, mi, s)) {
            out = v.d;
            return 0;
        }
    } else if (v.type == KVDaoVariant::kText && KVParseIsoDate(v.s.c_str(), d)) {
        out = d;
        return 0;
    }
    out = fallback;
    return 1;
}
