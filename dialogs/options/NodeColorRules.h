#pragma once
// What the Alerters page reads, checks and writes, without widgets: six rows of a threshold and
// a colour over a node colouring.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "util/T_KVList.h"

class KVNodeColors;

namespace NodeColorRules {
inline constexpr int kRows = 6;
inline constexpr double kEmptyRow = -1.0;
inline constexpr int32_t kWhite = 0xFFFFFF;

using Thresholds = std::array<double, kRows>;
using Colors = std::array<int32_t, kRows>;

// The "to" column: whether the row's "%" is shown, and its text.
struct Range {
    bool shown = false;
    QString to;
};
std::array<Range, kRows> Ranges(const Thresholds& thresholds);

// The first row refused, with its message and the message's arguments.
struct Refusal {
    int row = -1;
    unsigned messageId = 0;
    QStringList args;
};
// Reads the six "From" texts: empty rows stay empty, the others increase by at least 1 up to
// 100. False with the first refusal; `out` is then untouched.
bool ReadThresholds(const std::array<QString, kRows>& texts, Thresholds* out, Refusal* refusal);
QString ThresholdText(double threshold); // empty for an empty row

// The rows of a stored colouring; false when it has more thresholds than rows (only the first
// rows are then filled).
bool RowsOf(const KVNodeColors& coloring, Thresholds* thresholds, Colors* colors);
// The filled rows in order, each with its own colour.
void ListsOf(const Thresholds& thresholds, const Colors& colors, T_KVList<double>* outThresholds,
             T_KVList<int32_t>* outColors);
} // namespace NodeColorRules
