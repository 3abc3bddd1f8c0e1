/*
 * Checks chart computation from the settings to the arrays a drawing would read, and the weighted
 * accumulator behind the density curves. The chart tests follow one path: setParameters stores the
 * data, record numbers and settings, an engine comes from setMotor or a tree node is passed to
 * compute, and compute fills the series, names and point count. ChartProject supplies a small
 * population of eight records unless a test passes its own columns and weights. The accumulator
 * tests add values, call complete, and only then read merged values, statistics or densities.
 * Expected numbers come from literals, a fixture file, or a direct sum over the values. The last
 * tests cover failures, cloning and replaced message tables.
 */
#include "ChartFixture.h"

#include "attributes/_KVIndAttributeData.h"
#include "data/KVMessageTables.h"
#include "project/KVChartAccumulator.h"
#include "tests/support/ExactDensity.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <dlfcn.h>
#include <fstream>
#include <stdexcept>
#include <thread>

using kvtest::ChartProject;
using kvtest::chartSettings;
using kvtest::names;
using Strings = std::vector<std::string>;
using Doubles = std::vector<double>;

namespace {

// A chart without series also gives true, so the callers assert the series count before they rely
// on this.
bool allFinite(const KVChartData& chart) {
    for (int32_t i = 0; i < chart.getSeriesCount(); ++i)
        for (double v : chart.getArray(i))
            if (!std::isfinite(v)) return false;
    return true;
}

// Gives the first position when several points share the maximum, and 0 for an empty vector.
int32_t peakIndex(const Doubles& v) {
    return int32_t(std::max_element(v.begin(), v.end()) - v.begin());
}

} // namespace

// Each case passes both a Y and a Z column, and the table lists what must remain: Y for types 4
// and 5 only, Z for types 2, 3, 5, 6 and 7. A dropped column reads as -1 both from the getters and
// from the stored settings. No engine is set, so the columns and titles have to be settled by
// setParameters alone.
TEST(ChartParameters, ClearsTheObjectsTheTypeDoesNotUse) {
    ChartProject p("params");
    struct Case {
        int32_t type;
        int32_t y, z;
    } cases[] = {{0, -1, -1}, {1, -1, -1}, {2, -1, 3}, {3, -1, 3},
                 {4, 2, -1},  {5, 2, 3},   {6, -1, 3}, {7, -1, 3}};
    for (const Case& c : cases) {
        KVChartData chart(&p.base.error, nullptr);
        EXPECT_EQ(chart.setParameters(p.base.data.get(), p.allRecords(),
                                      chartSettings(c.type, kvtest::kSize, 2, 3)),
                  0);
        EXPECT_EQ(chart.getYObject(), c.y) << c.type;
        EXPECT_EQ(chart.getZObject(), c.z) << c.type;
        EXPECT_EQ(chart.getSettings().yObject, c.y) << c.type;
        EXPECT_EQ(chart.getZTitle().c(), std::string(c.z < 0 ? "" : "group")) << c.type;
        EXPECT_EQ(chart.getYTitle().c(), std::string(c.y < 0 ? "Density" : "count")) << c.type;
    }
    // Type 0 again, but on a symbolic column: the Y title is now "Frequency", where the same type
    // on the size column gave "Density" above. The title thus depends on the X column and not on
    // the type alone.
    KVChartData bars(&p.base.error, nullptr);
    bars.setParameters(p.base.data.get(), p.allRecords(), chartSettings(0, kvtest::kColour));
    EXPECT_EQ(bars.getXTitle().c(), std::string("colour"));
    EXPECT_EQ(bars.getYTitle().c(), std::string("Frequency"));
}

// Bars are sums of record weights, not counts. Red belongs to records 1, 4 and 7 with weights 1, 1
// and 2, which gives 4.0; the single record of unknown colour gives 1.5 under "?". The four bars
// add up to 10, the weight of the whole population.
TEST(ChartFrequencies, WeighEachValueWithUnknownsAsQuestionMark) {
    ChartProject p("frequencies");
    int r = -1;
    auto chart = p.picture(chartSettings(0, kvtest::kColour), &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(chart->getPointCount(), 4);
    EXPECT_EQ(names(chart->getCategoryNames()), (Strings{"red", "green", "blue", "?"}));
    EXPECT_EQ(names(chart->getXValueNames()), (Strings{"red", "green", "blue", "?"}));
    ASSERT_EQ(chart->getSeriesCount(), 1);
    EXPECT_EQ(chart->getArray(0), (Doubles{4.0, 3.0, 1.5, 1.5}));
    // Without a Z column there is still one series, and its name is empty.
    EXPECT_EQ(names(chart->getSeriesNames()), (Strings{""}));
    EXPECT_EQ(p.base.error.getMessages().getCount(), 0);
}

// The same bars split by group: across the four series each category adds up to the ungrouped
// result, for example red 1.0 + 3.0 + 0.0 + 0.0 = 4.0. "east" has no record but keeps a row of
// zeros, so series positions follow the dictionary.
TEST(ChartFrequencies, OneSeriesPerZValueEvenWithoutRecords) {
    ChartProject p("frequenciesZ");
    auto chart = p.picture(chartSettings(3, kvtest::kColour, -1, kvtest::kGroup));
    EXPECT_EQ(chart->getPointCount(), 4);
    EXPECT_EQ(names(chart->getSeriesNames()), (Strings{"north", "south", "east", "?"}));
    ASSERT_EQ(chart->getSeriesCount(), 4);
    EXPECT_EQ(chart->getArray(0), (Doubles{1.0, 0.0, 1.5, 1.5}));
    EXPECT_EQ(chart->getArray(1), (Doubles{3.0, 2.0, 0.0, 0.0}));
    EXPECT_EQ(chart->getArray(2), (Doubles{0.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(chart->getArray(3), (Doubles{0.0, 1.0, 0.0, 0.0}));
}

// Without a record of unknown Z there is no "?" series: a legend entry with nothing behind it
// reads as data. A Z value no record has still gives its series of zeros.
TEST(ChartFrequencies, NoUnknownSeriesWithoutAnUnknownZ) {
    // Records 1 to 4 all have a known group and a known colour, so "?" is absent from both the
    // series and the categories. That leaves three arrays of three values.
    ChartProject p("frequenciesKnownZ");
    T_KVList<int32_t> records(16, 16);
    for (int32_t number : {1, 2, 3, 4})
        records.push(number);
    KVChartData chart(&p.base.error, nullptr);
    chart.setParameters(p.base.data.get(), records,
                        chartSettings(3, kvtest::kColour, -1, kvtest::kGroup));
    chart.setMotor(p.motor.get());
    ASSERT_EQ(chart.compute(nullptr), 0);
    EXPECT_EQ(names(chart.getSeriesNames()), (Strings{"north", "south", "east"}));
    ASSERT_EQ(chart.getSeriesCount(), 3);
    EXPECT_EQ(chart.getArray(2), (Doubles{0.0, 0.0, 0.0}));
}

// Point charts store an X array followed by its Y array. One of the eight records has no known
// size, so seven pairs remain. With groups, pair k takes arrays 2k and 2k+1.
TEST(ChartPoints, KnownPairsOnlyAndOneArrayPairPerGroup) {
    ChartProject p("points");
    auto plain = p.picture(chartSettings(4, kvtest::kSize, kvtest::kCount));
    EXPECT_EQ(plain->getPointCount(), 7);
    ASSERT_EQ(plain->getSeriesCount(), 2);
    EXPECT_EQ(plain->getArray(0), (Doubles{1.5, 2.5, 4, 4, 6.25, 7, 8.5}));
    EXPECT_EQ(plain->getArray(1), (Doubles{3, 1, 1, 5, 9, 2, 6}));
    EXPECT_EQ(plain->getSeriesNames().getCount(), 0);

    auto grouped = p.picture(chartSettings(5, kvtest::kSize, kvtest::kCount, kvtest::kGroup));
    // The groups hold 3, 3 and 1 pairs, together the seven of the plain chart, and the point count
    // is the longest of them. Arrays therefore differ in length, and a reader must take each one's
    // size from getArrayLengths and not from the point count.
    EXPECT_EQ(grouped->getPointCount(), 3);
    ASSERT_EQ(grouped->getSeriesCount(), 6);
    EXPECT_EQ(grouped->getArray(0), (Doubles{1.5, 4, 8.5}));
    EXPECT_EQ(grouped->getArray(1), (Doubles{3, 5, 6}));
    EXPECT_EQ(grouped->getArray(2), (Doubles{2.5, 4, 7}));
    EXPECT_EQ(grouped->getArray(3), (Doubles{1, 1, 2}));
    EXPECT_EQ(grouped->getArray(4), (Doubles{6.25}));
    EXPECT_EQ(grouped->getArray(5), (Doubles{9}));
    const T_KVList<int32_t>& lengths = grouped->getArrayLengths();
    ASSERT_EQ(lengths.getCount(), 6);
    EXPECT_EQ((std::vector<int32_t>(lengths.getList(), lengths.getList() + 6)),
              (std::vector<int32_t>{3, 3, 3, 3, 1, 1}));
    // Names are repeated so that they run parallel to the arrays, one for X and one for Y of each
    // group. Unlike the frequency chart, "east" gets no entry here, as it has no pair.
    EXPECT_EQ(names(grouped->getSeriesNames()),
              (Strings{"north", "north", "south", "south", "?", "?"}));
}

// The curves of a fixture computed apart from this code, from the records it lists.
TEST(ChartDensities, MatchTheFixture) {
    std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/charts/densities.txt");
    ASSERT_TRUE(in) << "densities.txt";
    std::string word;
    // Skips the heading line; from here on, each item starts with a label word.
    std::getline(in, word);
    int count = 0;
    in >> word >> count;
    kvtest::Column x = kvtest::real("x", {});
    kvtest::Column z = kvtest::symbolic("z", {"a", "b", "c", "d"}, {});
    Doubles weights;
    for (int i = 0; i < count; ++i) {
        double xv, w;
        int zc;
        in >> xv >> w >> zc;
        x.values.push_back(xv);
        weights.push_back(w);
        // The column has four values, coded 0 to 3; code 4 in the file marks an unknown group and
        // becomes NAN, the form in which the columns take unknowns.
        z.values.push_back(zc == 4 ? NAN : zc);
    }
    double bandwidth = 0;
    in >> word >> bandwidth;
    // Reads the numbers up to the end of the current line, so the label in front must already have
    // been consumed with >>. Stopping at the line end is what separates one curve from the next,
    // since the file gives no lengths for them.
    auto readNumbers = [&in](Doubles& out) {
        std::string line;
        std::getline(in, line);
        std::istringstream s(line);
        for (double v; s >> v;)
            out.push_back(v);
    };
    Doubles grid;
    in >> word;
    readNumbers(grid);
    std::vector<std::pair<std::string, Doubles>> curves;
    while (in >> word) {
        std::string name;
        in >> name;
        curves.emplace_back(name, Doubles{});
        readNumbers(curves.back().second);
    }
    ASSERT_EQ(grid.size(), 101u);
    ASSERT_EQ(curves.size(), 5u); // the total, a, b, c and "?"; d has no record

    ChartProject p("fixture", {x, z}, weights, 1);
    auto chart = p.picture(chartSettings(2, 0, -1, 1));
    EXPECT_NEAR(chart->getBandwidth(), bandwidth, 1e-12);
    EXPECT_EQ(chart->getPointCount(), 101);
    // One array more than there are curves, because array 0 holds the grid. Curve c of the file is
    // therefore compared with array c + 1 below.
    ASSERT_EQ(chart->getSeriesCount(), int32_t(curves.size()) + 1);
    for (size_t i = 0; i < grid.size(); ++i)
        EXPECT_NEAR(chart->getArray(0)[i], grid[i], 1e-12) << i;
    // The grid carries the name "Total" as well as the total curve, so the expected list starts
    // with it twice. The first curve's own label in the file is not used as a name.
    Strings expectedNames{"Total"};
    for (size_t c = 0; c < curves.size(); ++c) {
        expectedNames.push_back(c == 0 ? "Total" : curves[c].first);
        const Doubles& got = chart->getArray(int32_t(c) + 1);
        for (size_t i = 0; i < grid.size(); ++i)
            EXPECT_NEAR(got[i], curves[c].second[i], 1e-12) << curves[c].first << " " << i;
    }
    EXPECT_EQ(names(chart->getSeriesNames()), expectedNames);
}

TEST(ChartDensities, EqualValuesGiveOneBellOfHeightHundred) {
    // Three values of 0.1: E[x^2] - mean^2 is -1.7e-18 there, whose root is not a number.
    ChartProject p("equal",
                   {kvtest::real("x", {0.1, 0.1, 0.1}), kvtest::symbolic("c", {"a"}, {0, 0, 0})},
                   {}, 1);
    // With no spread the bandwidth falls back to 0.1. The grid then runs from 0.1 - 0.1 = 0 to 0.1
    // + 0.1 = 0.2 in 101 points 0.002 apart, so point 50 falls on the value itself and must be the
    // peak.
    auto chart = p.picture(chartSettings(1, 0));
    ASSERT_EQ(chart->getSeriesCount(), 2);
    EXPECT_DOUBLE_EQ(chart->getBandwidth(), 0.1);
    const Doubles& grid = chart->getArray(0);
    const Doubles& curve = chart->getArray(1);
    EXPECT_DOUBLE_EQ(grid.front(), 0.0);
    EXPECT_DOUBLE_EQ(grid.back(), 0.2);
    EXPECT_EQ(peakIndex(curve), 50);
    EXPECT_DOUBLE_EQ(curve[50], 100.0);
    EXPECT_TRUE(allFinite(*chart));
}

TEST(ChartDensities, SmoothingScalesTheBandwidthAndWidensTheGrid) {
    ChartProject p("smoothing");
    double medium = 0;
    // Medium smoothing (1) has to come first: its bandwidth is the reference against which 0
    // (half) and 2 (double) are compared in the later rounds.
    for (int32_t smoothing : {1, 0, 2}) {
        auto chart = p.picture(chartSettings(1, kvtest::kSize, -1, -1, smoothing));
        const double h = chart->getBandwidth();
        if (smoothing == 1) medium = h;
        EXPECT_DOUBLE_EQ(h, medium * (smoothing == 0 ? 0.5 : smoothing == 2 ? 2.0 : 1.0));
        // The grid reaches one bandwidth beyond the smallest and largest known size, so it moves
        // with the smoothing, whereas the curve is rescaled to a peak of 100 each time.
        EXPECT_DOUBLE_EQ(chart->getArray(0).front(), 1.5 - h);
        EXPECT_DOUBLE_EQ(chart->getArray(0).back(), 8.5 + h);
        EXPECT_DOUBLE_EQ(*std::max_element(chart->getArray(1).begin(), chart->getArray(1).end()),
                         100.0);
    }
    // Known sizes, weighted: a tenth of their two-pass standard deviation.
    const Doubles xs{1.5, 2.5, 4, 4, 6.25, 7, 8.5}, ws{1, 2, 1, 1.5, 1, 2, 1};
    // The mean is found first and the squared distances from it second, so no two large, nearly
    // equal numbers are subtracted. Here the weights total 9.5 and the mean is 45.25 / 9.5, about
    // 4.763; the deviation is about 2.260 and the bandwidth about 0.226.
    double total = 0, sum = 0, squares = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        total += ws[i];
        sum += ws[i] * xs[i];
    }
    for (size_t i = 0; i < xs.size(); ++i)
        squares += ws[i] * (xs[i] - sum / total) * (xs[i] - sum / total);
    EXPECT_NEAR(medium, 0.1 * std::sqrt(squares / total), 1e-15);
}

TEST(ChartDensities, ZValuesWithoutRecordsGiveNoCurve) {
    // Density charts leave out a group without records, unlike the frequency charts, which keep it
    // as zeros. Code that pairs curves with Z values must go by the series names and not by the
    // dictionary position.
    ChartProject p("densityZ");
    auto chart = p.picture(chartSettings(6, kvtest::kSize, -1, kvtest::kGroup));
    // grid, total, north, south, "?" (size known for record 6); east has no record
    EXPECT_EQ(names(chart->getSeriesNames()), (Strings{"Total", "Total", "north", "south", "?"}));
    EXPECT_EQ(chart->getZTitle().c(), std::string("group"));
}

// Having nothing to draw is not an error: compute still answers 0, and the chart has no points and
// no series, not even the grid.
TEST(ChartDensities, NoKnownValueGivesAnEmptyPicture) {
    ChartProject p("unknown", {kvtest::real("x", {NAN, NAN}), kvtest::symbolic("c", {"a"}, {0, 0})},
                   {}, 1);
    int r = -1;
    auto chart = p.picture(chartSettings(2, 0, -1, 1), &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(chart->getPointCount(), 0);
    EXPECT_EQ(chart->getSeriesCount(), 0);

    // No records at all: the same for densities, no category for frequencies.
    KVChartData none(&p.base.error, nullptr);
    none.setParameters(p.base.data.get(), T_KVList<int32_t>(16, 16), chartSettings(0, 1));
    none.setMotor(p.motor.get());
    EXPECT_EQ(none.compute(nullptr), 0);
    EXPECT_EQ(none.getPointCount(), 0);
}

// The distance between the extremes is twice DBL_MAX and overflows to infinity, and adding a
// bandwidth at either end would overflow too. The grid must instead stop exactly at the two
// extremes, stay in order, and still give a curve that peaks at 100.
TEST(ChartDensities, ValuesAtTheEndsOfTheRangeStayFinite) {
    ChartProject p("huge",
                   {kvtest::real("x", {-DBL_MAX, -1e308, 0.0, 1e308, DBL_MAX}),
                    kvtest::symbolic("c", {"a"}, {0, 0, 0, 0, 0})},
                   {}, 1);
    auto chart = p.picture(chartSettings(1, 0));
    ASSERT_EQ(chart->getSeriesCount(), 2);
    EXPECT_TRUE(allFinite(*chart));
    const Doubles& grid = chart->getArray(0);
    EXPECT_TRUE(std::is_sorted(grid.begin(), grid.end()));
    EXPECT_EQ(grid.front(), -DBL_MAX);
    EXPECT_EQ(grid.back(), DBL_MAX);
    EXPECT_DOUBLE_EQ(*std::max_element(chart->getArray(1).begin(), chart->getArray(1).end()),
                     100.0);
}

// Equal values become one entry with their weights added: 3.0 comes three times at 0.5 and weighs
// 1.5. The mean is (3 + 3 + 3 + 1 + 2) / 5 = 2.4 and the variance (3 * 0.36 + 1.96 + 0.16) / 5 =
// 0.64. The index 2 for 3.0 shows that entries are in ascending order after complete.
TEST(ChartAccumulator, MergesEqualValuesAndKeepsStatisticsSound) {
    KVChartData::Accumulator a;
    for (double x : {3.0, 1.0, 3.0, 2.0, 3.0})
        a.add(x, 0.5);
    a.complete();
    ASSERT_EQ(a.getValues().size(), 3u);
    EXPECT_EQ(a.getValues()[2].value, 3.0);
    EXPECT_EQ(a.getValues()[2].weight, 1.5);
    EXPECT_EQ(a.weightOf(2.0), 0.5);
    // A value that was never added weighs 0, even when it lies between two known ones.
    EXPECT_EQ(a.weightOf(2.5), 0.0);
    EXPECT_EQ(a.getMode(), 3.0);
    EXPECT_DOUBLE_EQ(a.getMean(), 2.4);
    EXPECT_DOUBLE_EQ(a.getStandardDeviation(), std::sqrt(0.64));

    // The deviation must be exactly 0 here: rounding that made the variance slightly negative
    // would give NaN from the square root.
    KVChartData::Accumulator same;
    for (int i = 0; i < 3; ++i)
        same.add(0.1, 1.0);
    same.complete();
    EXPECT_EQ(same.getStandardDeviation(), 0.0);

    KVChartData::Accumulator empty;
    empty.complete();
    EXPECT_EQ(empty.getMean(), 0.0);
    // The output starts as ones, so the zero sum shows that density writes every point even when
    // there are no values.
    double grid[3] = {0, 1, 2}, out[3] = {1, 1, 1};
    empty.density(grid, 3, 0.1, 7.0, out);
    EXPECT_EQ(out[0] + out[1] + out[2], 0.0);
}

TEST(ChartAccumulator, ManyDistinctValuesMergeInOrder) {
    // Past the hash table's size the values are gathered and sorted: the result must not change.
    KVChartData::Accumulator a;
    // Both rounds add the 70,000 values in descending order, so the ascending result cannot come
    // from the input order. Each value gets 1.0 and then 0.25, hence 1.25. Zero comes once with
    // each sign and has to end as one entry.
    for (int round = 0; round < 2; ++round)
        for (int i = 69999; i >= 0; --i)
            a.add(i == 0 ? (round ? -0.0 : 0.0) : i * 0.5, round ? 0.25 : 1.0);
    a.complete();
    ASSERT_EQ(a.getValues().size(), 70000u);
    for (size_t i = 0; i < 70000; ++i) {
        EXPECT_EQ(a.getValues()[i].value, double(i) * 0.5);
        EXPECT_EQ(a.getValues()[i].weight, 1.25);
    }
    EXPECT_DOUBLE_EQ(a.getTotalWeight(), 70000 * 1.25);
}

TEST(ChartAccumulator, ManyValuesMergeAsAStableSortWouldMergeThem) {
    // Enough values to be gathered and sorted by their keys' bytes, on one thread and on
    // several; each comes twice, far apart, with weights whose sums depend on their order; zero
    // comes as 0.0, then as -0.0; negative and positive values, tiny and huge ones.
    KVChartData::Accumulator a, threaded;
    std::vector<KVChartData::Accumulator::Entry> added;
    const int distinct = 150000;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < distinct; ++i) {
            // 7919 shares no factor with 150,000, so k takes each number from 0 to 149,999 once
            // per round, in scattered order. The powers of two run from -2^800 at k = 1 to -2^-800
            // at k = 9. The half in the last branch keeps those values away from zero, so no two k
            // give the same value.
            const int k = int((int64_t(i) * 7919) % distinct);
            const double x = k == 0   ? (round ? -0.0 : 0.0)
                             : k < 10 ? std::ldexp(k % 2 ? -1.0 : 1.0, 1000 - 200 * k)
                                      : (k - distinct / 2 - 0.5) * 0.001;
            const double w = round ? 0.1 * (i % 3) : 0.7 + 1e-9 * i;
            a.add(x, w);
            threaded.add(x, w);
            added.push_back({x, w});
        }
    a.complete();
    // The caller supplies the threads: complete hands over a number of tasks and a function to run
    // for each index. All threads must be joined before returning, since complete goes on to use
    // their results and destroying a joinable std::thread ends the program.
    threaded.complete([](long count, const std::function<void(long)>& task) {
        std::vector<std::thread> threads;
        for (long i = 0; i < count; ++i)
            threads.emplace_back(task, i);
        for (std::thread& t : threads)
            t.join();
    });
    std::stable_sort(added.begin(), added.end(),
                     [](const auto& l, const auto& r) { return l.value < r.value; });
    // The reference result: after the stable sort, equal values stand in the order they were
    // added, and the first one's bits are kept. Zero therefore stays 0.0, because the -0.0 of the
    // second round is only merged into it.
    std::vector<KVChartData::Accumulator::Entry> merged;
    for (const auto& e : added)
        if (!merged.empty() && merged.back().value == e.value)
            merged.back().weight += e.weight;
        else
            merged.push_back(e);
    ASSERT_EQ(merged.size(), size_t(distinct));
    for (const KVChartData::Accumulator* got : {&a, &threaded}) {
        ASSERT_EQ(got->getValues().size(), merged.size());
        for (size_t i = 0; i < merged.size(); ++i) {
            // Bits are compared because == treats 0.0 and -0.0 as equal and would miss a wrong
            // sign. It also demands the same weights to the last bit, with threads or without.
            ASSERT_EQ(std::bit_cast<uint64_t>(got->getValues()[i].value),
                      std::bit_cast<uint64_t>(merged[i].value))
                << i;
            ASSERT_EQ(std::bit_cast<uint64_t>(got->getValues()[i].weight),
                      std::bit_cast<uint64_t>(merged[i].weight))
                << i;
        }
    }
}

// The binned density against the sum value by value, on the total curve's own grid and scale.
struct DensityCase {
    const char* name;
    Doubles values, weights; // no weights: 1 each
    double h;                // 0: a tenth of the standard deviation, as a chart takes it
};

// Each case strains the binning in another way: a single value, heavy ties, crowding, wide gaps,
// or very uneven weights. A case name appears in the failure output, so a new case needs a name of
// its own.
std::vector<DensityCase> densityCases() {
    std::vector<DensityCase> cases;
    cases.push_back({"one value", {4.2}, {}, 0});
    cases.push_back({"one value, large", {1e300}, {2.5}, 0});
    Doubles ties, tieWeights;
    for (int i = 0; i < 3000; ++i) {
        ties.push_back(double(i % 7) * 0.5);
        tieWeights.push_back(1.0 + i % 3);
    }
    cases.push_back({"ties", ties, tieWeights, 0});
    // 5,000 values lie between 10 and 10.001, while the lone 11.0 stretches the grid to steps of
    // about 0.01. The crowd thus fills only about a tenth of one step.
    Doubles close;
    for (int i = 0; i < 5000; ++i)
        close.push_back(10.0 + std::fmod(i * 0.618033988749895, 1.0) * 1e-3);
    close.push_back(11.0);
    cases.push_back({"many values within one bin", close, {}, 0});
    Doubles spread;
    for (int i = 0; i < 30000; ++i)
        spread.push_back(std::fmod(i * 7.31, 500.0) + (i % 7) * 100.0);
    cases.push_back({"30,000 values, given bandwidth", spread, {}, 3.0});
    // Two outliers a million away on either side of 2,000 values within 5 of zero. The deviation
    // gives a bandwidth near 3,160 against grid steps of about 20,000; the next case reuses the
    // values with a bandwidth of 2e5, many steps wide.
    Doubles wide{-1e6, 1e6};
    for (int i = 0; i < 2000; ++i)
        wide.push_back(std::sin(i * 1.3) * 5.0);
    cases.push_back({"wide range, points far apart", wide, {}, 0});
    cases.push_back({"wide range, every point in reach", wide, {}, 2e5});
    Doubles heavy, heavyWeights;
    for (int i = 0; i < 4000; ++i) {
        heavy.push_back(-50.0 + i * 0.037);
        heavyWeights.push_back(i % 500 == 0 ? 1e6 : (i % 3 ? 1e-6 : 0.25));
    }
    cases.push_back({"uneven weights", heavy, heavyWeights, 0});
    cases.push_back({"weights of zero among others", {1, 2, 3, 4, 5}, {0, 1, 0, 2, 0}, 0});
    cases.push_back({"dates", {45000.25, 45000.5, 45001, 45030.75, 45100}, {}, 0.01});
    return cases;
}

TEST(ChartAccumulator, BinnedDensityMatchesTheSumValueByValue) {
    for (const DensityCase& c : densityCases()) {
        KVChartData::Accumulator a;
        for (size_t i = 0; i < c.values.size(); ++i)
            a.add(c.values[i], c.weights.empty() ? 1.0 : c.weights[i]);
        a.complete();
        double h = c.h > 0 ? c.h : 0.1 * a.getStandardDeviation();
        // Written as a negated test so that NaN is caught as well as 0. A single value has no
        // deviation and takes this branch.
        if (!(h > 0)) h = 0.1;
        Doubles grid(101), got(101), exact(101);
        // 101 points make 100 steps, from one bandwidth below the minimum to one above the
        // maximum. For the value 1e300 a bandwidth of 0.1 is lost in rounding, so all grid points
        // coincide with the value.
        const double step = (a.getMaximum() - a.getMinimum() + 2 * h) / 100;
        for (int i = 0; i < 101; ++i)
            grid[size_t(i)] = a.getMinimum() - h + i * step;
        a.density(grid.data(), 101, h, 7.0, got.data());
        kvtest::exactDensity(a, grid.data(), 101, h, 7.0, exact.data());
        // Both results are divided by the exact peak and scaled to 100, the height a chart uses,
        // so the tolerance means the same in each case whatever its weights. A peak of zero would
        // make that division meaningless, hence the assertion first.
        const double peak = *std::max_element(exact.begin(), exact.end());
        ASSERT_GT(peak, 0) << c.name;
        for (int i = 0; i < 101; ++i)
            EXPECT_NEAR(got[size_t(i)] / peak * 100, exact[size_t(i)] / peak * 100, 1e-11)
                << c.name << " point " << i;
    }
}

TEST(ChartDensities, EveryCurveMatchesTheSumValueByValueWithUnknownsLeftOut) {
    // Unknown sizes and unknown groups among many records: each curve against the direct sum
    // over the known values of its group.
    Doubles sizes, groups, weights;
    // The periods 11, 13 and 3 share no factor, so unknown sizes and unknown groups fall on
    // different records, on the same record, and in each group. Groups take only the codes 0 to 2,
    // which leaves "d" without a record.
    for (int i = 0; i < 2000; ++i) {
        sizes.push_back(i % 11 == 0 ? NAN : std::fmod(i * 3.7, 61.0) + (i % 4) * 0.001);
        groups.push_back(i % 13 == 0 ? NAN : double(i % 3));
        weights.push_back(0.5 + (i % 5) * 0.25);
    }
    ChartProject p("exactCurves",
                   {kvtest::real("x", sizes), kvtest::symbolic("z", {"a", "b", "c", "d"}, groups)},
                   weights, 1);
    auto chart = p.picture(chartSettings(2, 0, -1, 1));
    ASSERT_EQ(chart->getPointCount(), 101);
    EXPECT_EQ(names(chart->getSeriesNames()), (Strings{"Total", "Total", "a", "b", "c", "?"}));
    KVChartData::Accumulator total;
    // Slots 0 to 3 follow the codes of a to d, and slot 4 collects the unknown groups. A record of
    // unknown size is skipped before either sum, but one of unknown group still counts in the
    // total.
    std::vector<KVChartData::Accumulator> byZ(5);
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (std::isnan(sizes[i])) continue;
        total.add(sizes[i], weights[i]);
        byZ[std::isnan(groups[i]) ? 4 : size_t(groups[i])].add(sizes[i], weights[i]);
    }
    total.complete();
    const double h = chart->getBandwidth();
    EXPECT_DOUBLE_EQ(h, 0.1 * total.getStandardDeviation());
    const Doubles& grid = chart->getArray(0);
    Doubles exact(101);
    kvtest::exactDensity(total, grid.data(), 101, h, 7.0, exact.data());
    // One scale, taken from the total curve, serves all curves. A group's curve therefore keeps
    // its share of the total and need not reach 100 itself.
    const double scale = *std::max_element(exact.begin(), exact.end()) / 100;
    // Starts at 1 to pass over the grid, and advances only for a curve that exists. The skip for
    // an empty group below must come before the increment, or the later curves would be compared
    // with the wrong arrays.
    int32_t series = 1;
    for (size_t g = 0; g <= byZ.size(); ++g) {
        KVChartData::Accumulator* a = g == 0 ? &total : &byZ[g - 1];
        if (g > 0) {
            a->complete();
            if (a->getValues().empty()) continue; // "d" has no record
        }
        kvtest::exactDensity(*a, grid.data(), 101, h, 7.0, exact.data());
        const Doubles& got = chart->getArray(series++);
        for (size_t i = 0; i < 101; ++i)
            EXPECT_NEAR(got[i], exact[i] / scale, 1e-11) << "curve " << g << " point " << i;
    }
}

// The records of a node are numbers from 1 like those of the whole population; both are read
// by the engine's index of each number, with the engine's weights.
TEST(ChartNode, ReadsTheNodesRecordsByNumber) {
    ChartProject p("node");
    ASSERT_EQ(p.build(), 0);
    ASSERT_GT(p.tree->getTrueChildrenCount(), 0);
    KVIndNode* child = p.tree->getTrueChild(0);
    T_KVList<int32_t> records(16, 16);
    child->getExampleList(&records);
    ASSERT_GT(records.getCount(), 0);

    KVChartData chart(&p.base.error, nullptr);
    // No engine is set on this chart: the node passed to compute is enough to reach the data.
    chart.setParameters(p.base.data.get(), records, chartSettings(0, kvtest::kColour));
    ASSERT_EQ(chart.compute(child), 0);
    const Doubles weights = kvtest::chartWeights();
    const std::vector<double> codes{0, 1, 2, 0, 3, 1, 0, 2};
    std::vector<double> expected(4, 0.0);
    for (int32_t i = 0; i < records.getCount(); ++i)
        expected[size_t(codes[size_t(records[i] - 1)])] += weights[size_t(records[i] - 1)];
    std::vector<double> got(4, 0.0);
    const KVStrList& categories = chart.getCategoryNames();
    const Strings all{"red", "green", "blue", "?"};
    // Matched by name, because a category without a record in the node is missing from the chart
    // and shifts those after it. Such a category stays 0 in the result, as it does in the expected
    // sums.
    for (int32_t c = 0; c < categories.getCount(); ++c)
        got[size_t(std::find(all.begin(), all.end(), categories[c]) - all.begin())] =
            chart.getArray(0)[size_t(c)];
    EXPECT_EQ(got, expected);
}

TEST(ChartNode, ReadsAListOfRecordsByNumberNotByPosition) {
    ChartProject p("subset");
    T_KVList<int32_t> records(16, 16);
    for (int32_t number : {2, 5, 7})
        records.push(number);
    KVChartData chart(&p.base.error, nullptr);
    chart.setParameters(p.base.data.get(), records, chartSettings(0, kvtest::kColour));
    chart.setMotor(p.motor.get());
    ASSERT_EQ(chart.compute(nullptr), 0);
    // Records 2 (green, 2.0), 5 (unknown, 1.5) and 7 (red, 2.0), not the first three.
    EXPECT_EQ(names(chart.getCategoryNames()), (Strings{"red", "green", "?"}));
    EXPECT_EQ(chart.getArray(0), (Doubles{2.0, 2.0, 1.5}));
}

namespace {
// A value column whose reads fail the way a platform fault would.
struct ThrowingColumn : _KVIndAttributeData {
    // Takes the database, column number, weights, record numbers and count from the real column,
    // so that it differs in nothing the reader may check beforehand and the exception comes from
    // getColumnValue.
    explicit ThrowingColumn(const _KVIndAttributeData& real)
        : _KVIndAttributeData(real.getDataBase(), real.getAttributeNumber(), real.getWeights(),
                              real.getRecordNumbers()),
          count(real.getCount()) {}
    void insertChildAttributeNode(KVIndNode*, const T_KVList<int32_t>*) override {}
    void attachRootAttributeNode(KVIndNode*) override {}
    KVIndExampleSetByConcept* createRootExampleSetByConcept() override { return nullptr; }
    T_KVList<double>* growColumn() override { return nullptr; }
    int clearColumn() override { return 0; }
    int getColumnValue(long, int, double*) const override {
        throw std::runtime_error("device lost");
    }
    int32_t getStorage() const override { return 8; }
    long getCount() const override { return count; }
    long count;
};
} // namespace

TEST(ChartFailures, AnswerOneWithTheirMessage) {
    ChartProject p("failures");
    const std::string cannot = "Cannot create a chart.";
    // The population has records 1 to 8 and the types run from 0 to 7, so 9, 0 and type 8 each lie
    // just outside. Each case must give result 1, a single fatal message and no series.
    struct Case {
        const char* what;
        ChartSettings settings;
        bool engine;
        std::vector<int32_t> extraRecords;
    } cases[] = {
        {"no engine", chartSettings(0, kvtest::kColour), false, {}},
        {"a record the engine lacks", chartSettings(0, kvtest::kColour), true, {9}},
        {"record number 0", chartSettings(1, kvtest::kSize), true, {0}},
        {"type out of range", chartSettings(8, kvtest::kColour), true, {}},
        {"X past the dictionary", chartSettings(0, 12), true, {}},
        {"numeric Z", chartSettings(2, kvtest::kSize, -1, kvtest::kCount), true, {}},
        {"X-Y without Y", chartSettings(4, kvtest::kSize), true, {}},
    };
    for (const Case& c : cases) {
        // Messages accumulate in the shared error object, so it is emptied for each case;
        // otherwise the count of 1 would fail from the second case on.
        p.base.error.clear();
        KVChartData chart(&p.base.error, nullptr);
        T_KVList<int32_t> records = p.allRecords();
        for (int32_t number : c.extraRecords)
            records.push(number);
        chart.setParameters(p.base.data.get(), records, c.settings);
        if (c.engine) chart.setMotor(p.motor.get());
        EXPECT_EQ(chart.compute(nullptr), 1) << c.what;
        ASSERT_EQ(p.base.error.getMessages().getCount(), 1) << c.what;
        EXPECT_EQ(std::string(p.base.error.getMessages()[0]), cannot) << c.what;
        EXPECT_EQ(p.base.error.getFatal(), 1) << c.what;
        EXPECT_EQ(chart.getSeriesCount(), 0) << c.what;
    }

    // A fault raised while reading: message 1 with the fault's own text, and not success.
    p.base.error.clear();
    T_KVPtrList<_KVIndAttributeData>& columns = p.motor->getAttributedataList();
    _KVIndAttributeData* real = columns[kvtest::kSize];
    ThrowingColumn faulty(*real);
    // Puts a column that lives on this test's stack into the engine's own list, for this one
    // computation.
    columns.getList()[kvtest::kSize] = &faulty;
    int r = 0;
    p.picture(chartSettings(1, kvtest::kSize), &r);
    // The real column goes back before any check. A failing ASSERT returns at once, and the engine
    // would then be left with a pointer to a destroyed object.
    columns.getList()[kvtest::kSize] = real;
    EXPECT_EQ(r, 1);
    ASSERT_EQ(p.base.error.getMessages().getCount(), 1);
    EXPECT_EQ(std::string(p.base.error.getMessages()[0]), cannot + "\r\ndevice lost");
}

TEST(ChartClone, CopiesEverySeriesDeeply) {
    ChartProject p("clone");
    auto chart = p.picture(chartSettings(5, kvtest::kSize, kvtest::kCount, kvtest::kGroup));
    chart->setName("Chart 1");
    std::unique_ptr<KVChartData> copy(chart->clone());
    // Both charts are compared through their written form. The original is then destroyed and the
    // copy written again: had the two shared storage, the second result could differ or the read
    // could fail.
    const std::string before = kvtest::recordBytes(*chart);
    EXPECT_EQ(kvtest::recordBytes(*copy), before);
    EXPECT_EQ(copy->getRecords().getCount(), 8);
    chart.reset();
    EXPECT_EQ(kvtest::recordBytes(*copy), before);
}

TEST(ChartMessages, ALanguageLibraryReplacesThem) {
    void* module = INDLoadLanguageLibrary(KV_TEST_BINARY_DIR "/lang", "FR");
    ASSERT_NE(module, nullptr);
    INDSetMessagesDLL(module, "FR");
    KVError errors;
    KVChartData chart(&errors, nullptr);
    EXPECT_EQ(chart.error(KVChartData::kTooManyValues), 3);
    // The library's table holds only codes 1 and 3. A code it lacks gives "Unknown error!" and
    // does not fall back on the built-in text, while error still returns the code it was given.
    EXPECT_EQ(chart.error(KVChartData::kOleError), 2); // not in the library's table
    // The tables must be reset before dlclose, because the active one lies in the library's
    // memory. The texts are compared after unloading, which requires the error object to hold
    // copies of its own.
    INDResetMessages();
    EXPECT_EQ(chart.error(KVChartData::kTooManyValues), 3);
    dlclose(module);
    ASSERT_EQ(errors.getMessages().getCount(), 3);
    EXPECT_STREQ(errors.getMessages()[0], "Trop de valeurs.");
    EXPECT_STREQ(errors.getMessages()[1], "Unknown error!");
    EXPECT_STREQ(errors.getMessages()[2], "Too many values.");
}
