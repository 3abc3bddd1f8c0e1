/*
 * Converts text to OLE date values and back. ParseUserDateTime first tries the locale's display
 * form through readShown, then splits the text into tokens for readDate and readTime; both routes
 * end in toOleDate, which rewrites the fields in one fixed form for KVOleDateParse to judge.
 * FormatUserDateTime writes with the same shownDateFormat and shownTimeFormat that readShown reads
 * with, so a change to either format affects both directions.
 */
#include "platform/UserDateTime.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <cmath>
#include <cstdio>

#include "data/KVOleDate.h"
#include "util/KVDate.h"

namespace {

// Whether the locale writes the month before the day.
bool monthFirst(const QLocale& locale) {
    // Compares where the first M and the first d stand: M/d/yy gives true, dd.MM.yyyy gives false.
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype month = format.indexOf(QLatin1Char('M'));
    const qsizetype day = format.indexOf(QLatin1Char('d'));
    return month >= 0 && day >= 0 && month < day;
}

struct Date {
    int year = 0, month = 0, day = 0;
};
struct Time {
    int hour = 0, minute = 0, second = 0;
};

// Checks the shape only: 1999-13-45 fills the Date, and refusing it is left to KVOleDateParse. The
// result is written only on success.
bool readDate(const QString& token, const QLocale& locale, Date* date) {
    // The back reference demands the same separator twice, so 1999-12/31 does not match.
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{1,4})([-/.])([0-9]{1,2})\\2([0-9]{1,4})$"));
    const QRegularExpressionMatch m = form.match(token);
    if (!m.hasMatch()) return false;
    const QString first = m.captured(1), last = m.captured(4);
    const int a = first.toInt(), b = m.captured(3).toInt(), c = last.toInt();
    if (first.size() == 4) {
        // Four digits in front mean the year comes first, so the day may have two digits at most.
        if (last.size() > 2) return false;
        *date = {a, b, c};
    } else {
        // With the year last, it must have exactly two or four digits: 31/12/199 is refused.
        if (first.size() > 2 || (last.size() != 4 && last.size() != 2)) return false;
        int year = c;
        // 29 becomes 2029 and 30 becomes 1930.
        if (last.size() == 2) year += year < 30 ? 2000 : 1900;
        *date = monthFirst(locale) ? Date{year, a, b} : Date{year, b, a};
    }
    return true;
}

bool readTime(QString token, const QLocale& locale, Time* time) {
    int half = 0; // 1 before noon, 2 after
    const QString am[] = {QStringLiteral("am"), locale.amText().toLower()};
    const QString pm[] = {QStringLiteral("pm"), locale.pmText().toLower()};
    const QString lower = token.toLower();
    // The English suffixes are tried before the locale's. Empty suffixes are skipped because any
    // text ends with an empty one, which would mark every time as morning.
    for (int k = 0; k < 2 && !half; ++k) {
        if (!am[k].isEmpty() && lower.endsWith(am[k])) {
            half = 1;
            token.chop(am[k].size());
        } else if (!pm[k].isEmpty() && lower.endsWith(pm[k])) {
            half = 2;
            token.chop(pm[k].size());
        }
    }
    token = token.trimmed();
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?$"));
    const QRegularExpressionMatch m = form.match(token);
    if (!m.hasMatch()) return false;
    Time t{m.captured(1).toInt(), m.captured(2).toInt(),
           m.captured(3).isEmpty() ? 0 : m.captured(3).toInt()};
    // Without AM or PM the hour's range is not checked here; 25:00 is passed on for KVOleDateParse
    // to judge.
    if (half) {
        if (t.hour < 1 || t.hour > 12) return false;
        // The remainder turns 12 into 0 before the half day is added: 12:30 AM gives 0:30, 12:30
        // PM gives 12:30 and 3:05 PM gives 15:05.
        t.hour = t.hour % 12 + (half == 2 ? 12 : 0);
    }
    *time = t;
    return true;
}

// The desktop's forms of a date and a time, as FormatUserDateTime writes them.
QString shownDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A format that already has four letters is left alone, since each yy in it would be doubled
    // and give eight.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}
QString shownTimeFormat(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t')); // OLE dates have no time zone
    return format.trimmed();
}

// The OLE value of a date and/or time read, checked by the shared reader.
bool toOleDate(const Date* date, const Time* time, int parts, double* out) {
    if (!date && !time) return false;
    // A date-only request needs a date and a time-only request a time, but a text holding both is
    // let through, with parts telling the reader what was asked for.
    if (parts == kKVOleDateOnly && !date) return false;
    if (parts == kKVOleTimeOnly && !time) return false;
    char normal[64];
    if (date && time)
        std::snprintf(normal, sizeof normal, "%04d-%02d-%02d %02d:%02d:%02d", date->year,
                      date->month, date->day, time->hour, time->minute, time->second);
    else if (date)
        std::snprintf(normal, sizeof normal, "%04d-%02d-%02d", date->year, date->month, date->day);
    else
        std::snprintf(normal, sizeof normal, "%02d:%02d:%02d", time->hour, time->minute,
                      time->second);
    // Stops four-digit input such as 0050-01-01, which readDate reads as the year 50.
    if (date && (date->year < 100 || date->year > 9999)) return false;
    double value = 0.0;
    if (!KVOleDateParse(normal, parts, value)) return false;
    *out = value;
    return true;
}

// The text in the desktop's own form (month names included), as the program shows dates.
bool readShown(const QString& text, int parts, const QLocale& locale, double* out) {
    const QString dateFormat = shownDateFormat(locale), timeFormat = shownTimeFormat(locale);
    // Tries a date alone, then date and time, then a time alone, as far as parts allows. The first
    // form that fits settles this function's answer; if toOleDate refuses it, ParseUserDateTime
    // goes on to the tokens.
    if (parts != kKVOleTimeOnly) {
        const QDate d = locale.toDate(text, dateFormat);
        if (d.isValid()) {
            const Date date{d.year(), d.month(), d.day()};
            return toOleDate(&date, nullptr, parts, out);
        }
    }
    if (parts == kKVOleDateAndTime) {
        const QDateTime dt = locale.toDateTime(text, dateFormat + QLatin1Char(' ') + timeFormat);
        if (dt.isValid()) {
            const Date date{dt.date().year(), dt.date().month(), dt.date().day()};
            const Time time{dt.time().hour(), dt.time().minute(), dt.time().second()};
            return toOleDate(&date, &time, parts, out);
        }
    }
    if (parts != kKVOleDateOnly) {
        const QTime t = locale.toTime(text, timeFormat);
        if (t.isValid()) {
            const Time time{t.hour(), t.minute(), t.second()};
            return toOleDate(nullptr, &time, parts, out);
        }
    }
    return false;
}

} // namespace

bool ParseUserDateTime(const QString& text, int parts, double* out, const QLocale& locale) {
    if (readShown(text.simplified(), parts, locale, out)) return true;
    QStringList tokens = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "1999-12-31T10:30" as the importers write it.
    if (tokens.size() == 1 && tokens[0].contains(QLatin1Char('T'))) {
        const qsizetype at = tokens[0].indexOf(QLatin1Char('T'));
        tokens = {tokens[0].left(at), tokens[0].mid(at + 1)};
    }
    // The longest form has three tokens: date, time and AM or PM.
    if (tokens.isEmpty() || tokens.size() > 3) return false;
    Date date;
    Time time;
    bool haveDate = false, haveTime = false;
    if (readDate(tokens[0], locale, &date)) {
        haveDate = true;
        tokens.removeFirst();
    }
    if (!tokens.isEmpty()) {
        // Whatever follows the date must be a time as a whole, and a text without a leading date
        // is read as a time from its first token. Joining puts back the blank in "10:30 PM".
        if (!readTime(tokens.join(QLatin1Char(' ')), locale, &time)) return false;
        haveTime = true;
    }
    return toOleDate(haveDate ? &date : nullptr, haveTime ? &time : nullptr, parts, out);
}

QString FormatUserDateTime(double value, int parts, const QLocale& locale) {
    int y, mo, d, h, mi, s;
    // NaN and infinities are turned away before KVExplodeOLEDate gets them.
    if (!std::isfinite(value) || !KVExplodeOLEDate(value, y, mo, d, h, mi, s))
        return QStringLiteral("...");
    const QString dateText = locale.toString(QDate(y, mo, d), shownDateFormat(locale));
    const QString timeText = locale.toString(QTime(h, mi, s), shownTimeFormat(locale));
    QString text;
    // Midnight counts as no time, so a date-and-time value at 0:00:00 shows its date alone; a
    // time-only request still shows the midnight time.
    if (parts == kKVOleTimeOnly)
        text = timeText;
    else if (parts == kKVOleDateOnly || (h == 0 && mi == 0 && s == 0))
        text = dateText;
    else
        text = dateText + QLatin1Char(' ') + timeText;
    text = text.trimmed();
    return text.isEmpty() ? QStringLiteral("...") : text;
}
