// A small project for chart tests: a fixed data base, its engine, and pictures computed over it.
#pragma once

#include "tests/support/EngineProject.h"

#include "project/KVChartData.h"
#include "tests/support/ChartSettingsOf.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kvtest {

// Eight records: colour (symbolic, one unknown), size (real, one unknown), count (integer),
// group (symbolic with a value no record has, one unknown); uneven weights.
inline std::vector<Column> chartColumns() {
    return {symbolic("colour", {"red", "green", "blue"}, {0, 1, 2, 0, NAN, 1, 0, 2}),
            real("size", {1.5, 2.5, NAN, 4.0, 4.0, 6.25, 7.0, 8.5}),
            Column{"count", 2, {}, {3, 1, 4, 1, 5, 9, 2, 6}},
            symbolic("group", {"north", "south", "east"}, {0, 1, 0, 1, 0, NAN, 1, 0})};
}
inline std::vector<double> chartWeights() {
    return {1.0, 2.0, 0.5, 1.0, 1.5, 1.0, 2.0, 1.0};
}
enum { kColour = 0, kSize = 1, kCount = 2, kGroup = 3 };

struct ChartProject : Project {
    explicit ChartProject(const std::string& name, std::vector<Column> columns = chartColumns(),
                          std::vector<double> weights = chartWeights(), int32_t target = kGroup)
        : Project(name, columns, target, weights) {}

    T_KVList<int32_t> allRecords() {
        T_KVList<int32_t> records(16, 16);
        base.data->getExamples(0, records);
        return records;
    }

    // A picture of the whole population, computed; result holds compute's answer.
    std::unique_ptr<KVChartData> picture(const ChartSettings& settings, int* result = nullptr) {
        auto chart = std::make_unique<KVChartData>(&base.error, nullptr);
        chart->setParameters(base.data.get(), allRecords(), settings);
        chart->setMotor(motor.get());
        int r = chart->compute(nullptr);
        if (result) *result = r;
        return chart;
    }
};

inline std::string recordBytes(const KVChartData& chart) {
    std::ostringstream out(std::ios::binary);
    KVBinStream stream(&out);
    EXPECT_EQ(chart.write(stream), 0);
    return out.str();
}

inline std::vector<std::string> names(const KVStrList& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.getCount(); ++i)
        out.emplace_back(list[i]);
    return out;
}

} // namespace kvtest
