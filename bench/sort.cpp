// Sorting record numbers by the values of a column, as the data base builds its sorted orders:
// the library sort alone, and the order of a new data file's column (KVDataBase::orderExamples)
// for a real, an integer and an ordered symbolic object, with the comparator sort that order
// was first made with as the yardstick, and the same order sorted in parts on threads.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/KVBinStream.h"
#include "data/KVDataBase.h"
#include "data/KVDataFile.h"
#include "data/KVError.h"
#include "util/KVQuicksort.h"
#include "util/KVSort.h"

namespace {

// The two items are record numbers, and the column in ctx gives the values they are compared by.
// Equal values give 0, so the order among ties is left to the sort.
int byColumn(const void* a, const void* b, void* ctx) {
    const double* col = static_cast<const double*>(ctx);
    double x = col[*static_cast<const int32_t*>(a)], y = col[*static_cast<const int32_t*>(b)];
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The fixed seed gives SortRecordNumbers and StdSortRecordNumbers the same column for the same n,
// which makes their times comparable.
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
        // The sort works in place, so the numbers are put back to 0 up to n - 1 before each
        // iteration, with the clock stopped. Without this, every iteration after the first would
        // sort records already in order.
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
        // The comparison looks values up through the record number, as byColumn does, but the
        // compiler can inline it here.
        std::sort(records.begin(), records.end(),
                  [&](int32_t a, int32_t b) { return column[a] < column[b]; });
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

// A data file of n records with a real, an integer and an ordered symbolic object; the orders
// read the columns they are given, so the file's values do not matter.
struct OrderBase {
    int32_t records;
    std::string file;
    KVAttributeArray dict;
    KVError error;
    // Takes the address of error, which is therefore declared before it: members are made in that
    // order and destroyed in the reverse one.
    KVDataBase db{&error};
    explicit OrderBase(int32_t n)
        : records(n),
          file("/tmp/bench_sort_" + std::to_string(getpid()) + "_" + std::to_string(n) + ".vrd") {
        // The order of these calls fixes the object numbers that the benchmarks pass: 0 real, 1
        // integer, 2 ordered symbolic.
        dict.addObject("r", "r", 3);
        dict.addObject("i", "i", 2);
        int32_t o = dict.addObject("o", "o", 1);
        // Fifty values, for the codes 0 to 49 that the symbolic benchmarks draw.
        for (int32_t k = 0; k < 50; ++k) {
            std::string v = "v" + std::to_string(k);
            dict.valueNames[o]->add(v.c_str());
            dict.valueLabels[o]->add(v.c_str());
        }
        for (int32_t a : {0, 1}) {
            dict.ranges[a]->push(0);
            dict.ranges[a]->push(1000);
        }
        {
            // The inner block ends the stream's life before the data base is made, so the whole
            // file is flushed and closed when create() is given its path.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            KVBinStream bs(&out);
            KVDataFileWriter w(dict);
            if (w.begin(bs, n)) std::abort();
            for (int32_t r = 0; r < n; ++r)
                if (w.writeRecord(bs)) std::abort();
        }
        if (db.create(dict, file.c_str())) std::abort();
    }
    // This body runs before db is destroyed. On POSIX systems a file's name can be removed even
    // while the file is open.
    ~OrderBase() { std::remove(file.c_str()); }
};

// Keeps one base, for the last n asked for, so repeated runs of one size share a file. A call with
// another n destroys the base that earlier references point to.
OrderBase& orderBase(int32_t n) {
    static std::unique_ptr<OrderBase> base;
    if (!base || base->records != n) {
        // Frees the old base first, so that two are not held at once.
        base.reset();
        base = std::make_unique<OrderBase>(n);
    }
    return *base;
}

// Values as the engine benchmark draws them (a million steps of 0.001, so many ties), one in
// twenty unknown.
T_KVList<double> realColumn(int32_t n) {
    std::mt19937_64 rng(20261226);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    T_KVList<double> column(n, 16);
    // A draw of 0.1234567 becomes 123456.7, is rounded to 123457 and stored as 123.457.
    for (int32_t r = 0; r < n; ++r)
        column.push(rng() % 20 == 0 ? KVDataBase::unknownDouble()
                                    : std::round(u(rng) * 1000000.0) / 1000.0);
    return column;
}

// Draws codes from 0 to values - 1. The unknown code must lie outside that range, or known records
// would count as unknown: 50 does for 50 values, and INT32_MIN for the integers.
template <class V> T_KVList<V> codeColumn(int32_t n, uint32_t values, V unknown) {
    std::mt19937 rng(7);
    T_KVList<V> column(n, 16);
    for (int32_t r = 0; r < n; ++r)
        column.push(rng() % 20 == 0 ? unknown : V(rng() % values));
    return column;
}

// V must be the type that storage names, since the column is handed over by address. Its length
// must be the state's first argument, which also chooses the base. The base and the column are
// ready before the loop, so only the ordering is timed.
template <class V>
void orderColumn(benchmark::State& state, int32_t object, int32_t storage, T_KVList<V> column) {
    const int32_t n = int32_t(state.range(0));
    KVDataBase& db = orderBase(n).db;
    T_KVList<int32_t> known, unknown;
    for (auto _ : state) {
        if (db.orderExamples(object, known, unknown, storage, &column)) std::abort();
        benchmark::DoNotOptimize(known.getList());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// The same order in parts on threads, as the engine sorts its columns: a thread takes a
// part and sorts it, or partitions it and gives its two parts back; it must leave the serial
// permutation.
void orderInParts(benchmark::State& state, int32_t object, int32_t storage, auto column) {
    const int32_t n = int32_t(state.range(0));
    const int threadCount = int(state.range(1));
    KVDataBase& db = orderBase(n).db;
    T_KVList<int32_t> known, unknown, serialKnown, serialUnknown;
    // The serial order is made once, before the timing, to compare the threads' result with.
    if (db.orderExamples(object, serialKnown, serialUnknown, storage, &column, 0)) std::abort();
    for (auto _ : state) {
        std::unique_ptr<KVDataBase::OrderJob> job;
        if (db.orderExamples(object, known, unknown, storage, &column, 0, job)) std::abort();
        // Without a job there is nothing to share out, and the lists are taken as orderExamples
        // left them.
        if (job) {
            std::mutex mutex;
            std::condition_variable changed;
            std::vector<kvsort::Part> parts{job->whole()};
            // Counts the parts waiting and those being worked on. An empty list alone does not
            // mean the end, since a thread may still give back two parts.
            size_t unfinished = 1;
            auto work = [&] {
                std::unique_lock<std::mutex> lock(mutex);
                for (;;) {
                    // A thread sleeps while the list is empty but others are still at work. It
                    // wakes to an empty list only when nothing is unfinished, and then returns.
                    changed.wait(lock, [&] { return !parts.empty() || unfinished == 0; });
                    if (parts.empty()) return;
                    const kvsort::Part part = parts.back();
                    parts.pop_back();
                    // The part has been copied out, so the lock is let go while it is sorted;
                    // otherwise the threads would work one after another.
                    lock.unlock();
                    kvsort::Part more[2];
                    const int left = job->sortPart(part, 1 << 16, more);
                    lock.lock();
                    parts.insert(parts.end(), more, more + left);
                    // A part that is done leaves 0 and lowers the count by one; one that was split
                    // leaves 2 and raises it by one. The whole split once gives 1, 2, then 1 and 0
                    // as its halves are done. With left at 0 the unsigned term wraps, and the sum
                    // still comes out one lower.
                    unfinished += size_t(left) - 1;
                    // Wakes all the threads, because two new parts can serve more than one, and at
                    // a count of 0 every sleeper has to return.
                    changed.notify_all();
                }
            };
            std::vector<std::thread> threads;
            // Starts at 1 because the calling thread works too: with a thread count of 1 no thread
            // is made. Starting and joining the threads is part of the time measured.
            for (int k = 1; k < threadCount; ++k)
                threads.emplace_back(work);
            work();
            for (std::thread& t : threads)
                t.join();
            // Called only after the joins, when every part is sorted and no thread uses the job
            // any more.
            job->finish();
        }
        benchmark::DoNotOptimize(known.getList());
    }
    // Checks the known records of the last iteration. The counts are compared first, so that
    // memcmp reads no further than both lists reach; 4 is the size of an int32_t.
    if (known.getCount() != serialKnown.getCount() ||
        std::memcmp(known.getList(), serialKnown.getList(), 4 * size_t(known.getCount())) != 0)
        state.SkipWithError("the parts left another permutation");
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void OrderRealColumnInParts(benchmark::State& state) {
    orderInParts(state, 0, KVDataBase::kDouble, realColumn(int32_t(state.range(0))));
}

void OrderSymbolicColumnInParts(benchmark::State& state) {
    orderInParts(state, 2, KVDataBase::kCode8,
                 codeColumn<unsigned char>(int32_t(state.range(0)), 50, 50));
}

void OrderRealColumn(benchmark::State& state) {
    orderColumn(state, 0, KVDataBase::kDouble, realColumn(int32_t(state.range(0))));
}

void OrderIntegerColumn(benchmark::State& state) {
    orderColumn(state, 1, KVDataBase::kInt32,
                codeColumn<int>(int32_t(state.range(0)), 100000, INT32_MIN));
}

void OrderSymbolicColumn(benchmark::State& state) {
    orderColumn(state, 2, KVDataBase::kCode8,
                codeColumn<unsigned char>(int32_t(state.range(0)), 50, 50));
}

// The real column's order as the comparator sort makes it: a value beside each record number.
void ComparatorOrderRealColumn(benchmark::State& state) {
    // Holding the value beside the record number saves a lookup in the column at each comparison,
    // at the cost of moving larger items.
    struct Valued {
        double value;
        int32_t record;
    };
    // Compared by its bits, which would work even for a NaN, a value that is never equal to
    // itself.
    const uint64_t unknownBits = std::bit_cast<uint64_t>(KVDataBase::unknownDouble());
    auto order = [=](const Valued& x, const Valued& y) {
        bool ux = std::bit_cast<uint64_t>(x.value) == unknownBits,
             uy = std::bit_cast<uint64_t>(y.value) == unknownBits;
        // Unknown values go after all known ones and tie with each other: unknown against 5 gives
        // 1, 5 against unknown gives -1.
        if (ux) return uy ? 0 : 1;
        if (uy) return -1;
        return x.value > y.value ? 1 : x.value >= y.value ? 0 : -1;
    };
    const int32_t n = int32_t(state.range(0));
    T_KVList<double> column = realColumn(n);
    std::vector<Valued> valued(static_cast<size_t>(n));
    for (auto _ : state) {
        // Filled anew each time because the sort moves the items. Unlike in SortRecordNumbers the
        // clock keeps running, so the filling counts in the time. Records are numbered from 1
        // here.
        for (int32_t j = 0; j < n; ++j)
            valued[size_t(j)] = {column[j], j + 1};
        KVQuicksort(valued.data(), valued.size(), order);
        benchmark::DoNotOptimize(valued.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

} // namespace

BENCHMARK(StdSortRecordNumbers)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(SortRecordNumbers)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(5000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ComparatorOrderRealColumn)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(OrderRealColumn)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(OrderIntegerColumn)->Arg(1000000)->Unit(benchmark::kMillisecond);
// The arguments are records and threads. Runs of one size stand together, so orderBase makes its
// file once for each size here. Real time is used because the processor time measured by default
// is that of the calling thread alone, which would leave out the work of the others.
BENCHMARK(OrderRealColumnInParts)
    ->Args({1000000, 1})
    ->Args({1000000, 4})
    ->Args({1000000, 8})
    ->Args({8000000, 1})
    ->Args({8000000, 15})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OrderSymbolicColumnInParts)
    ->Args({1000000, 8})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OrderSymbolicColumn)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
