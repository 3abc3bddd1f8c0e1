/*
 * Builds the texts of one row of the objects window, in column order. RangeText chooses its form
 * by type: the value names for symbolic types, two dates for date types and two numbers for the
 * rest.
 */
#include "windows/project/CAttributeRows.h"

#include <sstream>

#include "data/KVAttributeArray.h"
#include "platform/DataText.h"
#include "platform/VorelResources.h"
#include "util/KVDate.h"
#include "util/cstr.h"
#include "windows/project/ProjectTexts.h"

namespace CAttributeRows {

QString TypeName(int type) {
    RegisterProjectTexts();
    // A type outside 0 to 6 takes the text of type 4, so -1 and 9 look the same.
    return VorelRes::StringItem(ProjectIds::TypeNames, type >= 0 && type <= 6 ? type : 4);
}

namespace {
std::string number(double value) {
    cstr text;
    text.set(value);
    return text.c();
}

std::string date(double value) {
    std::ostringstream out;
    KVFormatOLEDate(out, value);
    return out.str();
}
} // namespace

QString RangeText(const KVAttributeArray& dictionary, int object) {
    const int32_t type = dictionary.getType(object);
    std::string text;
    if (KVIsSymbolicType(type)) {
        const KVStrList* values = dictionary.valueNames[object];
        for (int32_t v = 0; values && v < values->getCount(); ++v) {
            if (v > 0) {
                // Tested before each further name, so no name is split. With 245 bytes so far, a
                // separator and a ten-byte name make 257, and the next round ends the list.
                if (text.size() > size_t(kRangeCut)) {
                    text += "...";
                    break;
                }
                text += ", ";
            }
            text += (*values)[v];
        }
        return DataToQString(text);
    }
    const T_KVList<double>* range = dictionary.ranges[object];
    // A missing range, or a bound missing from it, counts as 0.0.
    const double lo = range && range->getCount() > 0 ? (*range)[0] : 0.0;
    const double hi = range && range->getCount() > 1 ? (*range)[1] : 0.0;
    if (type >= kKVDate && type <= kKVDateTime)
        text = "[" + date(lo) + " ; " + date(hi) + "]";
    else
        text = "[" + number(lo) + ", " + number(hi) + "]";
    return DataToQString(text);
}

QStringList RowTexts(const KVAttributeArray& dictionary, int object) {
    return {DataToQString(dictionary.getName(object)), DataToQString(dictionary.getLabel(object)),
            TypeName(dictionary.getType(object)), RangeText(dictionary, object)};
}

} // namespace CAttributeRows
