// Opening a picture window over a million records: each chart kind is computed once, then the
// window's control is filled from the picture and drawn, as opening the window does, and drawn
// again as a repaint does.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "BenchHelpers.h"
#include "BenchTrees.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndMotor.h"
#include "project/KVChartData.h"
#include "project/KVProject.h"
#include "tests/support/ChartSettingsOf.h"
#include "tests/support/EngineFixture.h"
#include "windows/chart/ChartFiller.h"
#include "windows/chart/QtChartControl.h"

namespace {

// Positions of the columns in the order columns() lists them. kObjects comes last and so equals
// their number, 4; a new column needs its name before it and its entry at the same place in cols.
enum { kLetters, kReal, kCount, kGroup, kObjects };

std::vector<kvtest::Column> columns(int records) {
    std::vector<std::string> letters;
    for (char c = 'a'; c < 'a' + 20; ++c)
        letters.emplace_back(1, c);
    // Each entry gives a name, a type, the value names of a symbolic column and the values, filled
    // below. A symbolic cell holds the index of its name as a double, so 2.0 in the first column
    // is "c".
    std::vector<kvtest::Column> cols{
        kvtest::Column{"letter", 0, letters, {}},
        kvtest::Column{"real", 3, {}, {}},
        kvtest::Column{"count", 2, {}, {}},
        kvtest::Column{"group", 0, {"n", "s", "e", "w", "c"}, {}},
    };
    bench::Random rng{0x9E3779B97F4A7C15ull};
    for (auto& c : cols)
        c.values.reserve(size_t(records));
    for (int r = 0; r < records; ++r) {
        // Two draws serve four columns. The group comes from higher bits of a because a % 5 would
        // follow from a % 20: letter 7 would always fall in group 2, and the charts per Z would
        // show no mixture.
        const uint64_t a = rng.next(), b = rng.next();
        cols[kLetters].values.push_back(double(a % 20));
        cols[kReal].values.push_back(double(b % 100000000) / 1e6);
        cols[kCount].values.push_back(double((b >> 20) % 500));
        cols[kGroup].values.push_back(double((a >> 30) % 5));
    }
    return cols;
}

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is constructed, which is when Qt reads it. It replaces any value in
    // the environment, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // The process id in the name keeps two runs at the same time from sharing a file.
    const std::string path = "/tmp/bench_chart_window_" + std::to_string(getpid()) + ".vrd";
    kvtest::Base base(path, columns(records));
    if (!base.data) {
        std::fprintf(stderr, "cannot write the data file\n");
        return 1;
    }
    bench::StartedEngine engine(base.data.get(), kObjects, kGroup);
    KVIndMotor& motor = *engine.motor;
    const T_KVList<int32_t>& all = engine.all;

    ChartEnvironment env;
    env.picturesFont = KVProject::DefaultFont(5);
    // The arguments after the chart type are the X, Y and Z columns, with -1 for one the chart
    // does not use.
    struct Kind {
        const char* what;
        ChartSettings settings;
    } kinds[] = {
        {"0 frequencies", kvtest::chartSettings(0, kLetters, -1, -1)},
        {"2 densities per Z", kvtest::chartSettings(2, kReal, -1, kGroup)},
        {"3 frequencies per Z", kvtest::chartSettings(3, kLetters, -1, kGroup)},
        {"5 X-Y points per Z (too many)", kvtest::chartSettings(5, kReal, kCount, kGroup)},
        {"6 density shares per Z", kvtest::chartSettings(6, kReal, -1, kGroup)},
    };
    std::printf("%d records\n", records);
    for (const Kind& k : kinds) {
        // The chart is computed once per kind and the five runs below draw from that result, so
        // the open figure holds no computation. The data and the motor are set before compute.
        KVChartData chart(&base.error, nullptr);
        chart.setParameters(base.data.get(), all, k.settings);
        chart.setMotor(&motor);
        auto t = std::chrono::steady_clock::now();
        if (chart.compute(nullptr) != 0) return 1;
        const double computed = bench::seconds(t);
        chart.setName("Chart 1");
        std::vector<double> opens, redraws;
        for (int run = 0; run < 5; ++run) {
            // A new control for each run makes every open start from an empty one. The open time
            // covers construction, filling, flushing and the first drawing; the redraw time covers
            // a second render of the same control.
            QImage image(800, 600, QImage::Format_ARGB32);
            t = std::chrono::steady_clock::now();
            QtChartControl control;
            control.resize(image.size());
            ChartFiller::fill(control, chart, env);
            control.flush();
            control.render(&image);
            opens.push_back(bench::seconds(t));
            t = std::chrono::steady_clock::now();
            control.render(&image);
            redraws.push_back(bench::seconds(t));
        }
        // All the charts share this error object, so it is cleared before the next kind starts.
        base.error.clear();
        // The median of five runs is the third after sorting, so a single slow run does not shift
        // the figure.
        std::printf("type %-30s compute %7.1f ms, open %6.1f ms, redraw %6.1f ms\n", k.what,
                    computed * 1000, bench::median(opens) * 1000, bench::median(redraws) * 1000);
    }
    // Releases the data base before its file is removed.
    base.data.reset();
    std::remove(path.c_str());
    return 0;
}
