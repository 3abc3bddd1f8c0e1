// The kernel density of an accumulator summed value by value, one exp per value and point: the
// reference the binned density is checked and timed against.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "project/KVChartAccumulator.h"

namespace kvtest {

inline void exactDensity(const KVChartData::Accumulator& a, const double* grid, int32_t count,
                         double h, double cutOff, double* out) {
    const auto& values = a.getValues();
    for (int32_t i = 0; i < count; ++i) {
        out[i] = 0;
        if (!(a.getTotalWeight() > 0) || !(h > 0)) continue;
        const double x = grid[i];
        auto it = std::lower_bound(
            values.begin(), values.end(), x - cutOff * h,
            [](const KVChartData::Accumulator::Entry& e, double v) { return e.value < v; });
        double sum = 0;
        for (; it != values.end(); ++it) {
            const double t = (x - it->value) / h;
            // Past this the kernel is exactly 0 and so is every one further up.
            if (t * t / 2 > 750.0 && it->value > x) break;
            sum += it->weight * (1.0 / std::sqrt(2.0 * M_PI)) * std::exp(-(t * t) / 2);
        }
        out[i] = (1.0 / h) * sum;
    }
}

} // namespace kvtest
