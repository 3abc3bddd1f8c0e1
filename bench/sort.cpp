// Sorting record numbers by the values of a column, as the data base builds its sorted orders.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "util/KVSort.h"

namespace {

int byColumn(const void* a, const void* b, void* ctx) {
    const double* col = static_cast<const double*>(ctx);
    double x = col[*static_cast<const int32_t*>(a)], y = col[*static_cast<const int32_t*>(b)];
    return x < y ? -1 : (x > y ? 1 : 0);
}

std::vector<double> randomColumn(std::size_t n) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> value(0, 1000);
    std::vector<double> column(n);
    for (double& v : column)
        v = value(rng);
    return column;
}

void SortRecordNumbers(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<double> column = randomColumn(n);
    std::vector<int32_t> records(n);
    for (auto _ : state) {
        state.PauseTiming();
        std::iota(records.begin(), records.end(), 0);
        state.ResumeTiming();
        KVqsort4(records.data(), static_cast<unsigned>(n), column.data(), byColumn);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

// The standard library's sort over the same data, as a yardstick.
void StdSortRecordNumbers(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<double> column = randomColumn(n);
    std::vector<int32_t> records(n);
    for (auto _ : state) {
        state.PauseTiming();
        std::iota(records.begin(), records.end(), 0);
        state.ResumeTiming();
        std::sort(records.begin(), records.end(),
                  [&](int32_t a, int32_t b) { return column[a] < column[b]; });
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

} // namespace

BENCHMARK(StdSortRecordNumbers)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(SortRecordNumbers)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(5000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
