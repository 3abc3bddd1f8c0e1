// A picture's settings as the Visualize wizard makes them, and the per-chart-type tables that
// the wizard, the chart data and the chart window share.
#pragma once

#include <cstdint>

class KVBinStream;

struct ChartSettings {
    int32_t chartType = 0; // 0 to 7
    int32_t threeD = 0;    // non-zero: the 3D variant where the type has one
    // Object ids, -1 = none; Z is the "Differentiate with respect to" object.
    int32_t xObject = -1;
    int32_t yObject = -1;
    int32_t zObject = -1;
    int32_t reserved = 0;
    int32_t smoothing = 1; // density curves: 0 Low, 1 Medium, 2 High

    static constexpr int32_t kTypeCount = 8;
    static constexpr int32_t kSize = 28;

    bool operator==(const ChartSettings&) const = default;

    // The seven int32 in order, little-endian; 0 or the stream's code.
    int write(KVBinStream& out) const;
    int read(KVBinStream& in);
};
static_assert(sizeof(ChartSettings) == ChartSettings::kSize, "the settings are 28 bytes");

// One row per chart type: the chart control's type codes and the window's display flags.
struct ChartTypeRow {
    int32_t code2D;
    int32_t code3D;
    int32_t flag1; // a boolean property of the chart (bar charts with a Z object)
    int32_t flag2; // axis scale settings
    int32_t flag3; // point markers (X-Y charts)
};
inline constexpr ChartTypeRow ChartTypeTable[ChartSettings::kTypeCount] = {
    {1, 0, 0, 0, 0},   {16, 16, 0, 0, 0}, {16, 16, 0, 0, 0}, {1, 0, 1, 0, 0},
    {16, 16, 0, 0, 1}, {16, 16, 0, 0, 1}, {16, 16, 0, 0, 0}, {1, 0, 1, 1, 0},
};

// What each chart type asks of its objects.
enum ChartAxisFlags : int32_t {
    kChartXNumeric = 1,
    kChartXSymbolic = 2,
    kChartYNumeric = 4,
    kChartYSymbolic = 8,
    kChartZSymbolic = 0x10,
};
inline constexpr int32_t ChartAxisTable[ChartSettings::kTypeCount] = {2, 1, 17, 18, 5, 21, 17, 18};

// Symbolic objects are types 0 and 1, numeric ones 2 to 6.
inline bool isChartSymbolicType(int32_t objectType) {
    return objectType == 0 || objectType == 1;
}
inline bool isChartNumericType(int32_t objectType) {
    return objectType >= 2 && objectType <= 6;
}
