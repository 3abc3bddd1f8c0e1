#pragma once
// The texts of the objects window's rows: code, label, type and range of each object.
#include <QStringList>

class KVAttributeArray;

namespace CAttributeRows {
inline constexpr int kRangeCut = 250; // a value list stops with "..." once past this length

QString TypeName(int type);
QString RangeText(const KVAttributeArray& dictionary, int object);
QStringList RowTexts(const KVAttributeArray& dictionary, int object);
} // namespace CAttributeRows
