// Chart computation over a million records (or the count given): each chart kind over the
// engine's values (KV_BENCH_TYPES=26 times types 2 and 6 alone), the accumulator alone on
// 200,000 records with 10,000 distinct values, and one density curve binned and value by value.
//   bench_charts [RECORDS]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "BenchHelpers.h"
#include "BenchTrees.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndMotor.h"
#include "project/KVChartAccumulator.h"
#include "project/KVChartData.h"
#include "tests/support/ChartSettingsOf.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/ExactDensity.h"

namespace {

// Positions of the columns in the order columns() lists them; kObjects, last, is their number, 5.
// main hands the first kObjects objects to the engine and analyzes kGroup.
enum { kLetters, kSteps, kReal, kCount, kGroup, kObjects };

std::vector<kvtest::Column> columns(int records) {
    std::vector<std::string> letters;
    for (char c = 'a'; c < 'a' + 20; ++c)
        letters.emplace_back(1, c);
    std::vector<kvtest::Column> cols{
        kvtest::Column{"letter", 0, letters, {}},
        kvtest::Column{"steps", 3, {}, {}}, // 10,000 distinct values
        kvtest::Column{"real", 3, {}, {}},  // almost every value distinct
        kvtest::Column{"count", 2, {}, {}},
        kvtest::Column{"group", 0, {"n", "s", "e", "w", "c"}, {}},
    };
    // The seed must not be 0, since the xorshift steps turn 0 into 0 and every draw would be the
    // same.
    bench::Random rng{0x9E3779B97F4A7C15ull};
    for (auto& c : cols)
        c.values.reserve(size_t(records));
    for (int r = 0; r < records; ++r) {
        const uint64_t a = rng.next(), b = rng.next();
        // A multiple of 50 leaves 0 or 10 modulo 20, so the NAN cells, about 2% of the rows, are
        // taken from letters a and k alone. Those two keep about 4% each, the others 5%.
        cols[kLetters].values.push_back(a % 50 == 0 ? NAN : double(a % 20));
        // Gives tenths from 0.0 to 999.9, hence at most 10,000 distinct values however many
        // records there are.
        cols[kSteps].values.push_back(double((a >> 8) % 10000) / 10.0);
        // A uniform draw below 100 is shifted by 0, 20 or 40, so values reach just under 140. All
        // three shifts overlap between 40 and 100, which makes the density highest there instead
        // of flat.
        cols[kReal].values.push_back(double(b % 100000000) / 1e6 + double((b >> 40) % 3) * 20.0);
        cols[kCount].values.push_back(double((b >> 20) % 500));
        cols[kGroup].values.push_back(b % 97 == 0 ? NAN : double((a >> 30) % 5));
    }
    return cols;
}

} // namespace

// Runs three measurements in turn: the chart kinds through the engine, the accumulator alone, then
// one density curve computed two ways. The first data file or chart that fails ends the program
// with 1.
int main(int argc, char** argv) {
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const std::string path = "/tmp/bench_charts_" + std::to_string(getpid()) + ".vrd";
    // Started before columns() runs, so the first figure printed includes generating the rows as
    // well as writing the file and starting the engine.
    auto t = std::chrono::steady_clock::now();
    kvtest::Base base(path, columns(records));
    if (!base.data) {
        std::fprintf(stderr, "cannot write the data file\n");
        return 1;
    }
    bench::StartedEngine engine(base.data.get(), kObjects, kGroup);
    KVIndMotor& motor = *engine.motor;
    const T_KVList<int32_t>& all = engine.all;
    std::printf("%d records; data file and engine: %.2f s\n", records, bench::seconds(t));

    struct Kind {
        const char* what;
        ChartSettings settings;
    } kinds[] = {
        {"0 frequencies of 20 values", kvtest::chartSettings(0, kLetters, -1, -1)},
        {"1 density, 10,000 distinct values", kvtest::chartSettings(1, kSteps, -1, -1)},
        {"2 density per Z, 1M distinct values", kvtest::chartSettings(2, kReal, -1, kGroup)},
        {"3 frequencies per Z", kvtest::chartSettings(3, kLetters, -1, kGroup)},
        {"4 X-Y points", kvtest::chartSettings(4, kReal, kCount, -1)},
        {"5 X-Y points per Z", kvtest::chartSettings(5, kReal, kCount, kGroup)},
        {"6 density shares per Z, 10,000 distinct", kvtest::chartSettings(6, kSteps, -1, kGroup)},
        {"7 frequencies per Z (percent)", kvtest::chartSettings(7, kLetters, -1, kGroup)},
    };
    const char* only = std::getenv("KV_BENCH_TYPES"); // e.g. "26": those chart types alone
    for (const Kind& k : kinds) {
        // The digit of the type is looked up in the text, which works because the types are single
        // digits, 0 to 7. With the variable unset every kind runs; set but empty, none does.
        if (only && !std::strchr(only, '0' + k.settings.chartType)) continue;
        // The fastest of three runs is reported, being the least disturbed by other load. The
        // start value is far above any expected time, so the first run replaces it.
        double best = 1e9;
        int32_t series = 0;
        for (int run = 0; run < 3; ++run) {
            // A new chart for each run keeps a later run from reusing what an earlier one
            // computed. The setup comes before the clock starts, so only compute is timed.
            KVChartData chart(&base.error, nullptr);
            chart.setParameters(base.data.get(), all, k.settings);
            chart.setMotor(&motor);
            t = std::chrono::steady_clock::now();
            if (chart.compute(nullptr) != 0) {
                std::fprintf(stderr, "type %d failed\n", k.settings.chartType);
                return 1;
            }
            best = std::min(best, bench::seconds(t));
            series = chart.getSeriesCount();
        }
        std::printf("type %-42s %8.1f ms  (%d arrays)\n", k.what, best * 1000, series);
    }

    // The accumulator alone: 200,000 values drawn from 10,000 distinct ones.
    bench::Random rng{12345};
    std::vector<double> values(200000);
    for (double& v : values)
        v = double(rng.next() % 10000) * 0.25;
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        t = std::chrono::steady_clock::now();
        // Construction, the adds and complete are all timed. complete comes after the last add,
        // and the statistics and density further down are likewise asked for only once it has run.
        KVChartData::Accumulator a;
        for (double v : values)
            a.add(v, 1.0);
        a.complete();
        best = std::min(best, bench::seconds(t));
    }
    std::printf("accumulator, 200,000 values, 10,000 distinct: %.1f ms\n", best * 1000);

    // As many distinct values as records: ordering them, then one density curve over them,
    // binned and summed value by value (one thread), alternately, with their largest
    // difference on the chart's scale (peak 100).
    values.resize(size_t(records));
    for (double& v : values)
        v = double(rng.next() % 100000000) / 1e6;
    KVChartData::Accumulator wide;
    t = std::chrono::steady_clock::now();
    for (double v : values)
        wide.add(v, 1.0);
    wide.complete();
    const double ordering = bench::seconds(t);
    double grid[KVChartData::kGridPoints], curve[KVChartData::kGridPoints],
        exact[KVChartData::kGridPoints];
    // The curve's width is a tenth of the standard deviation. Values spread evenly from 0 to 100
    // deviate by about 28.9, which gives h near 2.9.
    const double h = 0.1 * wide.getStandardDeviation();
    // The grid starts h below the minimum and each step is a hundredth of the range widened by h
    // at both ends, so i = 100 falls on the maximum plus h. With values from 0 to 100 and h = 2.9
    // it starts at -2.9, steps by 1.058 and reaches 102.9.
    for (int i = 0; i < KVChartData::kGridPoints; ++i)
        grid[i] = wide.getMinimum() - h + i * (wide.getMaximum() - wide.getMinimum() + 2 * h) / 100;
    double binned = 1e9, summed = 1e9;
    // Taking turns exposes both methods to the same changes in machine load. They get the same
    // grid, h and 7.0, without which the curves could not be compared point by point.
    for (int run = 0; run < 3; ++run) {
        t = std::chrono::steady_clock::now();
        wide.density(grid, KVChartData::kGridPoints, h, 7.0, curve);
        binned = std::min(binned, bench::seconds(t));
        t = std::chrono::steady_clock::now();
        kvtest::exactDensity(wide, grid, KVChartData::kGridPoints, h, 7.0, exact);
        summed = std::min(summed, bench::seconds(t));
    }
    // The summed curve is the reference, so its peak sets the scale for both. With a peak of 0.01,
    // a gap of 0.00002 at some point counts as 0.2 of 100.
    const double peak = *std::max_element(exact, exact + KVChartData::kGridPoints);
    double difference = 0;
    for (int i = 0; i < KVChartData::kGridPoints; ++i)
        difference = std::max(difference, std::fabs(curve[i] - exact[i]) / peak * 100);
    std::printf("%zu distinct values: accumulator %.1f ms; one density curve binned %.1f ms, "
                "value by value %.1f ms; largest difference %.2g of 100\n",
                wide.getValues().size(), ordering * 1000, binned * 1000, summed * 1000, difference);
    // This is the high-water mark of the whole process, so it includes generating the columns and
    // the chart runs, not just the last measurement.
    std::printf("peak memory %ld MB\n", bench::peakMB());
    std::remove(path.c_str());
    return 0;
}
