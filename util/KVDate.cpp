/*
 * Checks and repairs packed calendar dates, turns fractional day counts into local text and breaks
 * second counts into UTC parts. An OLE date passes through KVExplodeOLEDate and civilFromDays
 * before the locale formats it, with a numeric form as fallback. The KVGetTime overloads share one
 * stamp taken at the first call, while KVPutClock counts from the value KVInitClock last stored,
 * so KVInitClock has to run first.
 */
#include "util/KVDate.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <ostream>
#include <string>

namespace {

// February gets 29 here; KVInvalidDate settles separately whether the year has that day.
constexpr int kDaysPerMonth[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days since 1970-01-01 to the civil date (proleptic Gregorian).
void civilFromDays(int64_t z, int& y, int& m, int& d) {
    // Day zero moves to 1 March of year 0, which puts the leap day last in a year and aligns
    // 400-year eras of 146097 days. For z = 0 this gives era 4, yoe 369 and doy 306, so mp is 10
    // and the result is 1 January 1970.
    z += 719468;
    // Division truncates toward zero, so negative days need the offset to land in the era below.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

constexpr int64_t kOleEpochFromUnix = -25569; // 1899-12-30

int64_t gFirstTime = -1;
int64_t gClockStart = 0;

std::string latin1(const QString& s) {
    std::string out;
    for (QChar c : s) {
        char16_t u = c.unicode();
        if (u == 0x202F || u == 0x2009) u = ' '; // narrow spaces of some locales
        // An empty answer makes KVFormatOLEDate fall back to digits.
        if (u > 0xFF) return {};
        out += static_cast<char>(u);
    }
    return out;
}

} // namespace

bool KVExplodeOLEDate(double date, int& year, int& month, int& day, int& hour, int& minute,
                      int& second) {
    // The OLE range: 1 January 100 to 31 December 9999.
    if (!std::isfinite(date) || date < -657434.0 || date >= 2958466.0) return false;
    // -1.25 splits into whole -1 and frac 0.25, which is 06:00 on 1899-12-29.
    double whole = std::trunc(date);
    double frac = std::fabs(date - whole); // before the epoch the fraction still counts forward
    int64_t days = static_cast<int64_t>(whole);
    int64_t secs = std::llround(frac * 86400.0);
    // A time that rounds up to midnight is the start of the next day, before the epoch too.
    if (secs >= 86400) {
        secs -= 86400;
        days += 1;
    }
    civilFromDays(days + kOleEpochFromUnix, year, month, day);
    hour = static_cast<int>(secs / 3600);
    minute = static_cast<int>(secs / 60 % 60);
    second = static_cast<int>(secs % 60);
    return true;
}

std::ostream& KVFormatOLEDate(std::ostream& out, double date) {
    int y, mo, d, h, mi, s;
    if (!KVExplodeOLEDate(date, y, mo, d, h, mi, s)) return out << "...";
    QLocale loc;
    QString dateFormat = loc.dateFormat(QLocale::ShortFormat);
    // Widens a two-digit year to show the century; the test keeps an existing yyyy from being
    // doubled.
    if (!dateFormat.contains(QLatin1String("yyyy")))
        dateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QString text = loc.toString(QDate(y, mo, d), dateFormat);
    // Exactly midnight, after rounding to seconds, counts as a date without a time.
    if (h || mi || s) {
        QString timeFormat = loc.timeFormat(QLocale::LongFormat);
        timeFormat.remove(QLatin1Char('t')); // no time zone: OLE dates have none
        text += QLatin1Char(' ') + loc.toString(QTime(h, mi, s), timeFormat.trimmed());
    }
    std::string bytes = latin1(text.trimmed());
    if (bytes.empty()) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
        bytes = buf;
        if (h || mi || s) {
            std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", h, mi, s);
            bytes += buf;
        }
    }
    return out << bytes;
}

int KVInvalidDate(int32_t date) {
    if (date < 0) return 1;
    int year = date / 10000, month = date / 100 % 100, day = date % 100;
    if (month == 0 || month > 12) return 1;
    if (day == 0 || day > kDaysPerMonth[month - 1]) return 1;
    if (month == 2 && day == 29) {
        // Up to 1799 a year divisible by 4 is leap, and the century rule applies from 1800:
        // 17000229 passes, 19000229 does not.
        bool leap = year % 4 == 0 && !(year >= 1800 && year % 100 == 0 && year % 400 != 0);
        if (!leap) return 1;
    }
    // The eleven days Britain dropped when it adopted the Gregorian calendar.
    if (year == 1752 && month == 9 && day >= 3 && day <= 13) return 1;
    return 0;
}

// Takes a plain number or y/m/d, so "2023/2/5" becomes 20230205. Text that fails to parse returns
// 1 with *date untouched; a number beyond 32 bits stores -1, and a parsed but impossible date is
// stored as it is.
int KVToDate(const char* text, int32_t* date) {
    if (!text) return 1;
    int64_t value = 0;
    int bad = 0;
    if (std::strchr(text, '/')) {
        long long y = 0, m = 0, d = 0;
        int used = -1;
        // %n is reached only after all three numbers, and the character there must be the
        // terminator, so trailing text is refused.
        if (std::sscanf(text, "%lld/%lld/%lld%n", &y, &m, &d, &used) != 3 || used < 0 ||
            text[used] != 0)
            return 1;
        value = y * 10000 + m * 100 + d;
    } else {
        char* end = nullptr;
        value = std::strtoll(text, &end, 10);
        if (*end) return 1;
    }
    if (value > INT32_MAX || value < INT32_MIN) bad = 1;
    *date = static_cast<int32_t>(bad ? -1 : value);
    return bad ? 1 : KVInvalidDate(*date);
}

void KVExplodeDate(int32_t date, int& year, int& month, int& day) {
    year = date / 10000;
    month = date / 100 % 100;
    day = date % 100;
}

int KVTestDate(int year, int month, int day) {
    return (year > 0 && month >= 1 && month <= 12 && day >= 1 && day <= 31) ? 1 : 0;
}

// Clamping alone can leave a day the month lacks, so the loop counts down: 20230231 passes 30 and
// 29 and ends at 20230228.
int32_t KVGetBestDate(int32_t date) {
    int y, m, d;
    KVExplodeDate(date, y, m, d);
    m = m < 1 ? 1 : (m > 12 ? 12 : m);
    d = d < 1 ? 1 : (d > 31 ? 31 : d);
    int32_t best = y * 10000 + m * 100 + d;
    for (int steps = 0; KVInvalidDate(best) && steps < 10; ++steps)
        --best;
    return best;
}

void KVConvTime(int64_t time, int& year, int& month, int& day, int& hour, int& minute,
                int& second) {
    std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    gmtime_r(&t, &tm);
    year = tm.tm_year + 1900;
    month = tm.tm_mon + 1;
    day = tm.tm_mday;
    hour = tm.tm_hour;
    minute = tm.tm_min;
    second = tm.tm_sec;
}

char* KVConvTime(int64_t time, char* buf, std::size_t size, const char* format) {
    if (!buf || size == 0) return buf;
    int parts[6];
    KVConvTime(time, parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
    std::string out;
    // Directives take the parts by position; a seventh or later one prints 0.
    int next = 0;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        // One integer directive: flags, width, precision, then d, i or u.
        const char* q = p + 1;
        while (*q && std::strchr("-+ 0#", *q))
            ++q;
        while (*q >= '0' && *q <= '9')
            ++q;
        if (*q == '.') {
            ++q;
            while (*q >= '0' && *q <= '9')
                ++q;
        }
        // The length limit keeps the directive, its final d and the terminator inside spec[20].
        if ((*q == 'd' || *q == 'i' || *q == 'u') && q - p < 16) {
            char spec[20];
            std::memcpy(spec, p, static_cast<std::size_t>(q - p));
            // i and u become d because the argument is an int.
            spec[q - p] = 'd';
            spec[q - p + 1] = 0;
            char piece[64];
            std::snprintf(piece, sizeof piece, spec, next < 6 ? parts[next] : 0);
            ++next;
            out += piece;
            p = q;
        } else {
            // Just the percent sign is copied; the loop resumes at the character after it.
            out += '%';
        }
    }
    // Output longer than size - 1 is cut, and buf is still terminated.
    std::snprintf(buf, size, "%s", out.c_str());
    return buf;
}

int64_t KVGetTime() {
    if (gFirstTime < 0) gFirstTime = static_cast<int64_t>(std::time(nullptr));
    return gFirstTime;
}

void KVGetTime(int& year, int& month, int& day, int& hour, int& minute, int& second) {
    KVConvTime(KVGetTime(), year, month, day, hour, minute, second);
}

char* KVGetTime(char* buf, std::size_t size, const char* format) {
    return KVConvTime(KVGetTime(), buf, size, format);
}

void KVClock::reset() {
    m_start = static_cast<int64_t>(std::time(nullptr));
}
int64_t KVClock::elapsed() const {
    return static_cast<int64_t>(std::time(nullptr)) - m_start;
}

std::ostream& operator<<(std::ostream& out, const KVClock& clock) {
    return out << clock.elapsed();
}

void KVInitClock() {
    gClockStart = static_cast<int64_t>(std::time(nullptr));
}

std::ostream& KVPutClock(std::ostream& out) {
    return out << (static_cast<int64_t>(std::time(nullptr)) - gClockStart);
}

std::ostream& KVPutTime(std::ostream& out) {
    std::time_t t = std::time(nullptr);
    char buf[64];
    if (!ctime_r(&t, buf)) return out << "...\n";
    return out << buf;
}
