#pragma once
// The thresholds chosen in a thresholds dialog, without widgets: each number is kept beside the
// text shown for it, in ascending order of the numbers, none twice. The texts are never read
// back (a date as the desktop shows it need not parse again).
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "util/T_KVList.h"

class ThresholdList {
public:
    struct Entry {
        double value;
        QString text;
    };
    // The row the number takes; -1, nothing changed, when it is there already.
    int Insert(double value, const QString& text);
    bool Contains(double value) const;
    void Remove(int row);
    void Clear() { m_entries.clear(); }
    int Count() const { return int(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    const Entry& At(int row) const { return m_entries[size_t(row)]; }
    QStringList Texts() const;
    // Appends the numbers in ascending order.
    void Values(T_KVList<double>* out) const;

private:
    std::vector<Entry> m_entries;
};

// Reads the thresholds typed for an object of type 2 (integer), 3 (real), 4, 5 or 6 (date,
// time, date and time) whose values at the node run from minimum to maximum.
class NumericThresholdReader {
public:
    // The answers are the pieces of the dialog's message string.
    enum Check { Accepted = -1, BadCharacters = 0, OutOfRange = 1, AlreadyExists = 2 };

    NumericThresholdReader(int32_t type, double minimum, double maximum,
                           const QLocale& locale = QLocale());
    bool IsDate() const { return m_type >= 4 && m_type <= 6; }
    // An integer edit takes a minus sign only where the values can be negative.
    bool NegativesAllowed() const { return m_minimum < 0.0; }
    // Reads a text: blanks around it are allowed; a sign '+', "nan", "inf" and hexadecimal are
    // not. minimum <= value < maximum.
    Check Read(const QString& typed, double* value) const;
    // Reads and adds to the list.
    Check Add(const QString& typed, ThresholdList* list) const;
    // The text the list and the explanation show for a number.
    QString Text(double value) const;

private:
    int32_t m_type;
    double m_minimum;
    double m_maximum;
    QLocale m_locale;
};
