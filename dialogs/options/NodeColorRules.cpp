/*
 * Turns six threshold texts into checked numbers and back, and converts between the page's fixed
 * rows and the lists of a stored colouring. A negative threshold marks an empty row throughout;
 * gaps between filled rows last until ListsOf closes them up. No state is kept between calls.
 */
#include "dialogs/options/NodeColorRules.h"

#include "data/KVNodeColors.h"
#include "dialogs/options/NodeColorIds.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "util/cstr.h"

namespace NodeColorRules {

// A filled row ends 1 below the next larger threshold, or at 100 without one: 20 and 50 end at 49
// and 100. A row ending where the filled row before it ended (0 at the start) shows nothing, so of
// 0 and 1 only the second shows.
std::array<Range, kRows> Ranges(const Thresholds& t) {
    std::array<Range, kRows> out;
    double previous = 0.0;
    for (int i = 0; i < kRows; ++i) {
        // An empty row shows no range, even before a filled one.
        if (t[size_t(i)] < 0) continue;
        double to = 100.0;
        for (int j = i + 1; j < kRows; ++j)
            if (t[size_t(j)] > t[size_t(i)]) {
                to = t[size_t(j)] - 1.0;
                break;
            }
        if (to != previous) {
            cstr text;
            text.set(to);
            out[size_t(i)].shown = true;
            out[size_t(i)].to = DataToQString(text.c()) + QStringLiteral(" %");
        }
        previous = to;
    }
    return out;
}

bool ReadThresholds(const std::array<QString, kRows>& texts, Thresholds* out, Refusal* refusal) {
    Thresholds read;
    double lower = 0.0;
    for (int i = 0; i < kRows; ++i) {
        read[size_t(i)] = kEmptyRow;
        const QString text = texts[size_t(i)].trimmed();
        if (text.isEmpty()) continue;
        double value = 0.0;
        // The platform's reading refuses "nan" and "inf" as it refuses any other non-number.
        if (!ReadRealText(text, &value)) {
            *refusal = {i, DxIds::ParseReal, {}};
            return false;
        }
        // After a value above 99 nothing can follow: 99.5 makes the lower bound 100.5, and a
        // message naming the range 100.5 to 100 would make no sense.
        if (lower > 100.0) {
            *refusal = {i, NodeColorIds::InvalidValue, {}};
            return false;
        }
        if (!(value >= lower && value <= 100.0)) {
            *refusal = {i, DxIds::ParseRealRange, {RealText(lower), RealText(100.0)}};
            return false;
        }
        read[size_t(i)] = value;
        // Empty rows never get here, so the bound comes from the last filled row.
        lower = value + 1.0;
    }
    *out = read;
    return true;
}

QString ThresholdText(double threshold) {
    return threshold < 0 ? QString() : RealText(threshold);
}

bool RowsOf(const KVNodeColors& coloring, Thresholds* thresholds, Colors* colors) {
    const T_KVList<double>& t = coloring.getThresholds();
    const T_KVList<int32_t>& c = coloring.getColors();
    for (int i = 0; i < kRows; ++i) {
        (*thresholds)[size_t(i)] = i < t.getCount() ? t[i] : kEmptyRow;
        (*colors)[size_t(i)] = i < c.getCount() ? c[i] : kWhite;
    }
    return t.getCount() <= kRows;
}

// An empty row's colour is dropped with it: empty, 30, 60 become a list of two, which RowsOf later
// puts in rows 0 and 1.
void ListsOf(const Thresholds& thresholds, const Colors& colors, T_KVList<double>* outThresholds,
             T_KVList<int32_t>* outColors) {
    outThresholds->clear();
    outColors->clear();
    for (int i = 0; i < kRows; ++i)
        if (thresholds[size_t(i)] >= 0) {
            outThresholds->push(thresholds[size_t(i)]);
            outColors->push(colors[size_t(i)]);
        }
}

} // namespace NodeColorRules
