#pragma once
// Dates and times as a user types them, read leniently: year first ("1999-12-31", with '-', '/'
// or '.'), year last in the desktop's day and month order ("31/12/1999" or "12/31/1999", a
// two-digit year meaning 1930 to 2029), a time "10:30" or "10:30:15" with an optional AM or PM,
// or a date and a time. Values are OLE Automation dates; parts as in data/KVOleDate.h.
#include <QLocale>
#include <QString>

// False, with out untouched, when the text is no valid date or time of the parts asked for.
bool ParseUserDateTime(const QString& text, int parts, double* out,
                       const QLocale& locale = QLocale());
// The text the user sees: the locale's short date with a four-digit year and its time without
// a zone; a date object shows no time, a time object no date; "..." when it cannot be shown.
QString FormatUserDateTime(double value, int parts, const QLocale& locale = QLocale());
