/*
 * Presents one object of a dictionary as Qt text and writes edited names and labels back into the
 * copy of the dictionary that the constructor makes. The accessors index the dictionary's lists
 * without checking, so IsValidObject must hold for the index before an object is built. CheckLabel
 * and CheckValueLabel look for clashes while the user edits; Store does not repeat that search and
 * refuses only text it cannot convert or lists that are too short.
 */
#include "dialogs/objects/CObjectDefinition.h"

#include <QLocale>
#include <QTime>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "util/KVDate.h"
#include "util/KVText.h"

namespace {
// A missing list gives an empty result.
QStringList toQt(const KVStrList* list) {
    QStringList out;
    for (int32_t i = 0; list && i < list->getCount(); ++i)
        out << DataToQString((*list)[i]);
    return out;
}

// A zero date part shows the time only, a midnight time the date only.
QString dateText(double value) {
    int y, mo, d, h, mi, s;
    if (!KVExplodeOLEDate(value, y, mo, d, h, mi, s)) return QStringLiteral("...");
    // The whole part counts days and the fraction is the time of day, so 0.75 shows as 18:00:00
    // without a date.
    if (std::trunc(value) == 0.0) {
        QString format = QLocale().timeFormat(QLocale::LongFormat);
        // In a Qt time format "t" stands for the time zone, which a QTime does not have; trimming
        // removes the blank left behind.
        format.remove(QLatin1Char('t'));
        const QString text = QLocale().toString(QTime(h, mi, s), format.trimmed());
        // If the locale's text is empty or fails IsDataText, the plain 24-hour form is used
        // instead.
        if (IsDataText(text) && !text.isEmpty()) return text;
        return QString::asprintf("%02d:%02d:%02d", h, mi, s);
    }
    std::ostringstream out;
    KVFormatOLEDate(out, value);
    return DataToQString(out.str());
}
} // namespace

// Both symbolic types are treated alike, and so are the three date and time types. An unlisted
// type gives None, which has no bounds to show.
CObjectDefinition::Kind CObjectDefinition::KindOf(int32_t type) {
    switch (type) {
    case kKVSymbolic:
    case kKVOrderedSymbolic:
        return Kind::Symbolic;
    case kKVInteger:
        return Kind::Integer;
    case kKVReal:
        return Kind::Real;
    case kKVDate:
    case kKVTime:
    case kKVDateTime:
        return Kind::DateTime;
    default:
        return Kind::None;
    }
}

bool CObjectDefinition::IsValidObject(long objectIndex, const KVAttributeArray& d) {
    // The dictionary keeps parallel lists, and the index must lie within each one that is read
    // here.
    return objectIndex >= 0 && objectIndex < d.getCount() && objectIndex < d.labels.getCount() &&
           objectIndex < d.types.getCount() && objectIndex < d.valueNames.getCount() &&
           objectIndex < d.valueLabels.getCount() && objectIndex < d.ranges.getCount();
}

CObjectDefinition::CObjectDefinition(long index, const KVAttributeArray& source)
    : dictionary(source), objectIndex(index) {}

QString CObjectDefinition::Code() const {
    return DataToQString(dictionary.getName(int32_t(objectIndex)));
}

QString CObjectDefinition::Label() const {
    return DataToQString(dictionary.getLabel(int32_t(objectIndex)));
}

bool CObjectDefinition::HasKnownRange() const {
    const T_KVList<double>* range = dictionary.ranges[int32_t(objectIndex)];
    // A range needs two finite entries in order; {5, 2} counts as unknown, and so does one with a
    // NaN.
    if (!range || range->getCount() < 2) return false;
    const double lo = (*range)[0], hi = (*range)[1];
    return std::isfinite(lo) && std::isfinite(hi) && lo <= hi;
}

// Entry 0 is the minimum and entry 1 the maximum.
QString CObjectDefinition::boundText(int entry) const {
    if (!HasKnownRange()) return QString();
    const double value = (*dictionary.ranges[int32_t(objectIndex)])[entry];
    switch (GetKind()) {
    case Kind::Integer: {
        const double whole = std::trunc(value); // toward zero: -2.7 shows -2
        // The limit lies just under 2^63, about 9.22e18; converting a larger value to long long
        // would be undefined.
        if (std::fabs(whole) >= 9.2e18) return QStringLiteral("...");
        return IntText(static_cast<long long>(whole));
    }
    case Kind::Real:
        return RealText(value);
    case Kind::DateTime:
        return dateText(value);
    default:
        return QString();
    }
}

QString CObjectDefinition::MinimumText() const {
    return boundText(0);
}

QString CObjectDefinition::MaximumText() const {
    return boundText(1);
}

QStringList CObjectDefinition::ValueCodes() const {
    return toQt(dictionary.valueNames[int32_t(objectIndex)]);
}

QStringList CObjectDefinition::ValueLabels() const {
    return toQt(dictionary.valueLabels[int32_t(objectIndex)]);
}

CObjectDefinition::Check CObjectDefinition::CheckLabel(const QString& label) const {
    std::string text;
    if (!QStringToData(label, &text)) return NotStorable;
    // Must precede the search, which would find the object's own label: changing "Age" to "AGE" is
    // no clash.
    if (strcasequal(dictionary.getLabel(int32_t(objectIndex)), text.c_str())) return Accepted;
    return dictionary.labels.caseOn(text.c_str()) ? InUse : Accepted;
}

CObjectDefinition::Check CObjectDefinition::CheckValueLabel(const QStringList& rowLabels, int row,
                                                            const QString& label) {
    std::string text;
    if (!QStringToData(label, &text)) return NotStorable;
    for (qsizetype i = 0; i < rowLabels.size(); ++i) {
        if (i == row) continue;
        std::string other;
        // A row whose text cannot be converted is passed over, not counted as a clash.
        if (QStringToData(rowLabels[i], &other) && strcasequal(other.c_str(), text.c_str()))
            return InUse;
    }
    return Accepted;
}

bool CObjectDefinition::Store(const QString& code, const QString& label,
                              const QStringList& valueCodes, const QStringList& valueLabels) {
    const int32_t object = int32_t(objectIndex);
    std::string codeText, labelText;
    if (!QStringToData(code, &codeText) || !QStringToData(label, &labelText)) return false;
    KVStrList* codes = dictionary.valueNames[object];
    KVStrList* labels = dictionary.valueLabels[object];
    // The stored codes set the number of rows: surplus entries passed in are ignored, while
    // missing ones make Store fail. Other kinds have no value rows to store.
    const int32_t count = GetKind() == Kind::Symbolic && codes ? codes->getCount() : 0;
    std::vector<std::string> newCodes(static_cast<size_t>(count)),
        newLabels(static_cast<size_t>(count));
    // Everything is converted before anything is written, so a refusal leaves the dictionary as it
    // was.
    for (int32_t i = 0; i < count; ++i) {
        if (i >= valueCodes.size() || i >= valueLabels.size()) return false;
        if (!QStringToData(valueCodes[i], &newCodes[size_t(i)]) ||
            !QStringToData(valueLabels[i], &newLabels[size_t(i)]))
            return false;
    }
    dictionary.names.replaceIndex(codeText.c_str(), object);
    dictionary.labels.replaceIndex(labelText.c_str(), object);
    for (int32_t i = 0; i < count; ++i) {
        codes->replaceIndex(newCodes[size_t(i)].c_str(), i);
        // The stored labels may be fewer than the codes. With three codes and one label, row 0 is
        // replaced and rows 1 and 2 are appended, which keeps the positions right because i rises.
        if (i < labels->getCount())
            labels->replaceIndex(newLabels[size_t(i)].c_str(), i);
        else
            labels->add(newLabels[size_t(i)].c_str());
    }
    return true;
}
