/*
 * Keeps a sorted list of numbers with their display texts, and turns typed text into numbers fit
 * for it. Add is the full path: Read parses and checks the range, Text formats the parsed number
 * anew, and Insert finds its row or refuses a duplicate. The list itself checks no range, so
 * limits hold only for numbers that come through the reader.
 */
#include "dialogs/tree/ThresholdList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "data/KVOleDate.h"
#include "platform/UserDateTime.h"

int ThresholdList::Insert(double value, const QString& text) {
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), value,
                                     [](const Entry& e, double v) { return e.value < v; });
    // lower_bound gives the first entry not below value, so an equal one can only be here. With 1,
    // 3 and 5 in the list, 3 answers -1 and 4 takes row 2.
    if (at != m_entries.end() && at->value == value) return -1;
    // Taken before the insertion, which invalidates at.
    const int row = int(at - m_entries.begin());
    m_entries.insert(at, Entry{value, text});
    return row;
}

bool ThresholdList::Contains(double value) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [value](const Entry& e) { return e.value == value; });
}

void ThresholdList::Remove(int row) {
    if (row >= 0 && row < Count()) m_entries.erase(m_entries.begin() + row);
}

QStringList ThresholdList::Texts() const {
    QStringList texts;
    for (const Entry& e : m_entries)
        texts << e.text;
    return texts;
}

void ThresholdList::Values(T_KVList<double>* out) const {
    for (const Entry& e : m_entries)
        out->push(e.value);
}

namespace {
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

NumericThresholdReader::NumericThresholdReader(int32_t type, double minimum, double maximum,
                                               const QLocale& locale)
    : m_type(type), m_minimum(minimum), m_maximum(maximum), m_locale(locale) {}

NumericThresholdReader::Check NumericThresholdReader::Read(const QString& typed,
                                                           double* value) const {
    // Parsed into a local, so a refused text leaves the caller's value as it was.
    double v = 0.0;
    const QString trimmed = typed.trimmed();
    if (IsDate()) {
        if (!ParseUserDateTime(trimmed, KVOleDatePartsOf(m_type), &v, m_locale))
            return BadCharacters;
    } else {
        // Number texts are ASCII; anything else is a bad character.
        for (QChar c : trimmed)
            if (c.unicode() > 0x7F) return BadCharacters;
        const std::string s = trimmed.toStdString();
        const char* first = s.data();
        const char* last = first + s.size();
        // body skips one minus sign. An empty text or a lone minus leaves it equal to last and is
        // refused before *body is read.
        const char* body = first != last && *first == '-' ? first + 1 : first;
        if (body == last) return BadCharacters;
        if (m_type == 2) {
            if (!std::all_of(body, last, isDigit)) return BadCharacters;
            long long n = 0;
            const auto [end, ec] = std::from_chars(first, last, n);
            if (ec == std::errc::result_out_of_range) return OutOfRange;
            if (ec != std::errc() || end != last) return BadCharacters;
            v = double(n);
        } else {
            // from_chars would accept "inf" and "nan", also after a minus; asking for a digit or a
            // point first keeps them out.
            if (!(isDigit(*body) || *body == '.')) return BadCharacters;
            const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
            // Tested before the range, so that "1e999x" answers BadCharacters and "1e999"
            // OutOfRange.
            if (end != last) return BadCharacters;
            if (ec == std::errc::result_out_of_range) return OutOfRange;
            if (ec != std::errc() || !std::isfinite(v)) return BadCharacters;
        }
    }
    // With limits 0 and 10, 0 is accepted and 10 is refused. Dates are held to the same test
    // through their numbers.
    if (!(m_minimum <= v && v < m_maximum)) return OutOfRange;
    *value = v;
    return Accepted;
}

NumericThresholdReader::Check NumericThresholdReader::Add(const QString& typed,
                                                          ThresholdList* list) const {
    double value = 0.0;
    const Check check = Read(typed, &value);
    if (check != Accepted) return check;
    // The text is made from the number and not from what was typed: "007" is listed as 7.
    if (list->Insert(value, Text(value)) < 0) return AlreadyExists;
    return Accepted;
}

QString NumericThresholdReader::Text(double value) const {
    if (IsDate()) return FormatUserDateTime(value, KVOleDatePartsOf(m_type), m_locale);
    // Integers below 9.0e15 in size go through long long, so that 1000000 keeps its digits; the
    // shortest form of a double would be 1e+06.
    char buf[64];
    // The shortest text that reads back as the same number: no rounding, no false duplicates.
    const auto r = m_type == 2 && std::fabs(value) < 9.0e15
                       ? std::to_chars(buf, buf + sizeof buf, (long long)(value))
                       : std::to_chars(buf, buf + sizeof buf, value);
    // to_chars writes no terminating null, so the length comes from r.ptr.
    return QString::fromLatin1(buf, r.ptr - buf);
}
