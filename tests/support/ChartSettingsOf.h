// Chart settings written in one call, for the chart tests and benchmarks.
#pragma once

#include <cstdint>

#include "project/ChartSettings.h"

namespace kvtest {
inline ChartSettings chartSettings(int32_t type, int32_t x, int32_t y = -1, int32_t z = -1,
                                   int32_t smoothing = 1) {
    ChartSettings s;
    s.chartType = type;
    s.xObject = x;
    s.yObject = y;
    s.zObject = z;
    s.smoothing = smoothing;
    return s;
}
} // namespace kvtest
