// Split search at one node of 1,000,000 records: tie runs and best threshold of an ordered
// object against a 3-valued class, and against a numeric object to analyze.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "attributes/KVIndCutSearch.h"

namespace {
struct Data {
    std::vector<double> x;        // tested values
    std::vector<unsigned char> c; // classes
    std::vector<double> y;        // numeric object to analyze
    std::vector<double> engineWeights;
    KVIndExampleSet known;
    T_KVList<double> weights;

    // Classes follow the values (with noise), or not at all when unrelated.
    explicit Data(long n, int distinct, bool unrelated = false) : known(nullptr) {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> v(0, distinct - 1);
        std::uniform_real_distribution<double> u(0, 1);
        for (long i = 0; i < n; ++i) {
            x.push_back(v(rng));
            c.push_back(
                unrelated ? static_cast<unsigned char>(rng() % 3)
                          : static_cast<unsigned char>(x.back() * 3 / distinct + u(rng) * 0.7) % 3);
            y.push_back(x.back() * 0.1 + u(rng));
            weights.push(1.0);
        }
        std::vector<int32_t> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](int32_t a, int32_t b) { return x[a] < x[b]; });
        known = KVIndExampleSet(&weights);
        for (int32_t r : order)
            known.getRecords().push(r);
    }
};

void BM_CutSymbolic(benchmark::State& state) {
    Data d(state.range(0), int(state.range(1)), state.range(2) != 0);
    T_KVList<int32_t> ties, cuts;
    KVIndCutOptions options;
    options.unitWeights = &d.weights;
    for (auto _ : state) {
        kvindTieRuns(d.x.data(), d.known.getRecords().getList(), d.known.getCount(), ties);
        double power = 0, khi2 = 0;
        cuts.clear();
        benchmark::DoNotOptimize(kvindBestCutsSymbolic(d.c.data(), 3, d.known, nullptr, ties,
                                                       options, &power, &khi2, &cuts));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The search a node runs: class codes and tie marks already beside its records.
void BM_CutSymbolicInOrder(benchmark::State& state) {
    Data d(state.range(0), int(state.range(1)), state.range(2) != 0);
    T_KVList<int32_t> ties, cuts;
    std::vector<unsigned char> marks, codes;
    kvindTieMarks(d.x.data(), d.known.getRecords().getList(), d.known.getCount(), marks);
    for (long p = 0; p < d.known.getCount(); ++p)
        codes.push_back(d.c[size_t(d.known.getRecords()[int32_t(p)])]);
    KVIndCutOptions options;
    options.unitWeights = &d.weights;
    for (auto _ : state) {
        double power = 0, khi2 = 0;
        cuts.clear();
        benchmark::DoNotOptimize(kvindBestCutsSymbolicInOrder(codes.data(), marks.data(),
                                                              d.c.data(), 3, d.known, nullptr,
                                                              options, &power, &khi2, &cuts));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CutNumeric(benchmark::State& state) {
    Data d(state.range(0), int(state.range(1)));
    T_KVList<int32_t> ties, cuts;
    KVIndCutOptions options;
    options.unitWeights = &d.weights;
    for (auto _ : state) {
        kvindTieRuns(d.x.data(), d.known.getRecords().getList(), d.known.getCount(), ties);
        double power = 0;
        cuts.clear();
        benchmark::DoNotOptimize(
            kvindBestCutNumeric(d.y.data(), d.known, nullptr, ties, options, &power, &cuts));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

// Many distinct values (a real object) and few (a small integer).
// Classes that follow the values, then unrelated ones (a cut at almost every record).
BENCHMARK(BM_CutSymbolic)
    ->Args({1000000, 1000000, 0})
    ->Args({1000000, 50, 0})
    ->Args({1000000, 1000000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutSymbolicInOrder)
    ->Args({1000000, 1000000, 0})
    ->Args({1000000, 50, 0})
    ->Args({1000000, 1000000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutNumeric)
    ->Args({1000000, 1000000})
    ->Args({1000000, 50})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
