// Loading a data base of 1,000,000 records and 20 objects (types 0 to 3 mixed):
// every column in one pass against a plain sequential read of the file (warm cache),
// one column, and a sorted order of a Real object against std::sort on the same values.
//   bench_database [--records N] [google benchmark flags]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "data/KVBinStream.h"
#include "data/KVDataBase.h"
#include "data/KVDataFile.h"
#include "data/KVError.h"

namespace {

// Set from --records in main before makeFile runs, and fixed from then on: the file's record
// count, the length restoreHeader cuts back to and the numbers asked for in ChosenRecords all come
// from it.
int32_t g_records = 1000000;
constexpr int kObjects = 20;
std::string g_file;
// Bytes per record as the writer lays them out, known once begin has succeeded; restoreHeader
// needs it to work out where the records end.
int64_t g_recordSize = 0;
std::string g_header; // the file's bytes up to its first record, to undo cached orders
// Filled once by makeFile and then used to open every Base, so it has to match the columns of the
// file exactly.
KVAttributeArray g_dict;

// The types cycle through 0, 1, 2, 3, giving five objects of each. Object 3 is therefore the first
// Real one, which is why the single-column and sorting benchmarks ask for index 3.
int32_t typeOf(int i) {
    return i % 4;
}

// Fills the dictionary, writes the records from it, then keeps a copy of the header. It must run
// before any benchmark, since they all depend on the file and on the globals set here.
void makeFile() {
    // The process id keeps two runs at the same time from writing over each other's file.
    g_file = "/tmp/bench_database_" + std::to_string(getpid()) + ".vrd";
    for (int i = 0; i < kObjects; ++i) {
        std::string name = "obj" + std::to_string(i);
        int32_t a = g_dict.addObject(name.c_str(), name.c_str(), typeOf(i));
        if (KVIsSymbolicType(typeOf(i))) {
            // Ten values, v0 to v9, cover the codes 0 to 9 that rng() % 10 gives for types 0 and 1
            // below.
            for (int v = 0; v < 10; ++v) {
                std::string value = "v" + std::to_string(v);
                g_dict.valueNames[a]->add(value.c_str());
                g_dict.valueLabels[a]->add(value.c_str());
            }
        } else {
            g_dict.ranges[a]->push(0);
            g_dict.ranges[a]->push(1e6);
        }
    }
    std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
    KVBinStream bs(&out);
    KVDataFileWriter w(g_dict);
    if (w.begin(bs, g_records)) std::abort();
    g_recordSize = w.recordSize();
    // A fixed seed makes the same records on each run with the same count, so that timings can be
    // compared between runs.
    std::mt19937 rng(1);
    for (int32_t r = 0; r < g_records; ++r) {
        // Weights are 1, 2 or 3, so the weights column holds real variety and not one repeated
        // value.
        w.setWeight(1.0 + (rng() % 3));
        for (int i = 0; i < kObjects; ++i) {
            if (rng() % 20 == 0) continue; // unknown
            switch (typeOf(i)) {
            case 0:
            case 1:
                w.setLong(i, int32_t(rng() % 10));
                break;
            case 2:
                w.setLong(i, int32_t(rng() % 100000));
                break;
            default:
                // Dividing a 32-bit draw by a power of two is exact in a double: 6144 gives 1.5.
                // With so many possible values few repeat, so the sort has little help from ties.
                w.setDouble(i, double(rng()) / 4096.0);
                break;
            }
        }
        if (w.writeRecord(bs)) std::abort();
    }
    // Closing flushes the stream's buffer; the header is read back through a second stream and
    // must already be in the file.
    out.close();
    std::ifstream in(g_file, std::ios::binary);
    // The data offset is the length of everything before the first record, so this copy holds the
    // header as it stands before any order is cached.
    g_header.resize(size_t(w.dataOffset()));
    in.read(g_header.data(), std::streamsize(g_header.size()));
}

// Reads in blocks of 1 MiB and returns the byte count, which gives the callers a result to keep
// alive. The static buffer is allocated on the first call only, so later calls time the reading
// alone.
int64_t readWholeFile() {
    static std::vector<char> buf(1 << 20);
    int fd = ::open(g_file.c_str(), O_RDONLY);
    int64_t total = 0;
    ssize_t n;
    while ((n = ::read(fd, buf.data(), buf.size())) > 0)
        total += n;
    ::close(fd);
    return total;
}

void SequentialRead(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(readWholeFile());
}

// The bench file opened as a data base.
struct Base {
    // Declared before db, which keeps a pointer to it: members are built in this order and
    // destroyed in reverse, so the error object outlives the data base.
    KVError e;
    KVDataBase db{&e};
    Base() {
        if (db.create(g_dict, g_file.c_str())) std::abort();
    }
};

// Entry i of storage says how object i is to be loaded, and entry i of columns points to a list of
// the matching element type. The pointers lead into this object's own vectors, so a copy would
// still point at the original's lists, and the vectors must not be resized after the constructor.
struct Columns {
    T_KVList<int32_t> storage;
    std::vector<T_KVList<unsigned char>> codes{kObjects};
    std::vector<T_KVList<int>> ints{kObjects};
    std::vector<T_KVList<double>> reals{kObjects};
    std::vector<void*> columns = std::vector<void*>(kObjects);
    T_KVList<double> weights;
    Columns() {
        for (int i = 0; i < kObjects; ++i) {
            switch (typeOf(i)) {
            case 0:
            case 1:
                // The storage code and the list type must change together: the pointer is a void*,
                // so the compiler cannot catch a kCode8 entry that points to a list of doubles.
                storage.push(KVDataBase::kCode8);
                columns[size_t(i)] = &codes[size_t(i)];
                break;
            case 2:
                storage.push(KVDataBase::kInt32);
                columns[size_t(i)] = &ints[size_t(i)];
                break;
            default:
                storage.push(KVDataBase::kDouble);
                columns[size_t(i)] = &reals[size_t(i)];
                break;
            }
        }
    }
};

// Both in every iteration, so that a busy machine slows them alike; the counter is the
// ratio of the best times.
void AllColumnsOverSequentialRead(benchmark::State& state) {
    Base base;
    KVDataBase& db = base.db;
    Columns c;
    // Starting values in seconds, far above any real time, so the first iteration replaces both.
    double bestRead = 1e9, bestLoad = 1e9;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // The plain read goes first, so it also leaves the file in the page cache for the load
        // that follows.
        benchmark::DoNotOptimize(readWholeFile());
        auto t1 = std::chrono::steady_clock::now();
        if (db.getValueLists(0, c.storage, c.columns.data(), &c.weights)) std::abort();
        auto t2 = std::chrono::steady_clock::now();
        bestRead = std::min(bestRead, std::chrono::duration<double>(t1 - t0).count());
        bestLoad = std::min(bestLoad, std::chrono::duration<double>(t2 - t1).count());
    }
    // The two bests may come from different iterations. A best load of 60 ms over a best read of
    // 40 ms gives 1.5.
    state.counters["ratio"] = bestLoad / bestRead;
    state.counters["read_ms"] = bestRead * 1e3;
    state.counters["load_ms"] = bestLoad * 1e3;
}

void AllColumns(benchmark::State& state) {
    Base base;
    Columns c;
    for (auto _ : state)
        if (base.db.getValueLists(0, c.storage, c.columns.data(), &c.weights)) std::abort();
}

void OneColumn(benchmark::State& state) {
    Base base;
    KVDataBase& db = base.db;
    T_KVList<double> column;
    for (auto _ : state)
        if (db.getValueList(3, 0, column)) std::abort();
}

// The values of every third record, as a node's records are asked for.
void ChosenRecords(benchmark::State& state) {
    Base base;
    KVDataBase& db = base.db;
    T_KVList<int32_t> records;
    // Record numbers start at 1 here: 1, 4, 7 and so on. With 1,000,000 records that makes 333,334
    // of them, the last being 1,000,000.
    for (int32_t k = 1; k <= g_records; k += 3)
        records.push(k);
    T_KVList<double> out;
    for (auto _ : state)
        if (db.getValueList(3, records, out, 0)) std::abort();
}

// Puts the file back as makeFile left it: the saved header overwrites the start, and whatever was
// added after the last record is cut off. The records themselves are not rewritten. The sorting
// benchmarks call it while they hold no Base on the file.
void restoreHeader() {
    int fd = ::open(g_file.c_str(), O_WRONLY);
    if (pwrite(fd, g_header.data(), g_header.size(), 0) != ssize_t(g_header.size())) std::abort();
    if (ftruncate(fd, int64_t(g_header.size()) + int64_t(g_records) * g_recordSize) != 0)
        std::abort();
    ::close(fd);
}

void SortedOrder(benchmark::State& state) {
    T_KVList<int32_t> known, unknown;
    for (auto _ : state) {
        state.PauseTiming();
        // Comes before the Base is opened, so that it reads a header without the order cached by
        // the previous iteration; otherwise the call below could find its answer ready instead of
        // sorting.
        restoreHeader();
        Base base;
        KVDataBase& db = base.db;
        T_KVList<double> column;
        // The values are loaded while the clock is stopped and handed to getExamplesOrdered, so
        // loading them is not part of the measured time.
        if (db.getValueList(3, 0, column)) std::abort();
        state.ResumeTiming();
        if (db.getExamplesOrdered(0, 3, known, unknown, KVDataBase::kDouble, &column)) std::abort();
    }
    // The last iteration may have cached an order too; the benchmarks that follow should find the
    // plain file.
    restoreHeader();
}

void SortedOrderOverStdSort(benchmark::State& state) {
    T_KVList<int32_t> known, unknown;
    double bestOrder = 1e9, bestSort = 1e9;
    for (auto _ : state) {
        restoreHeader();
        Base base;
        KVDataBase& db = base.db;
        T_KVList<double> column;
        if (db.getValueList(3, 0, column)) std::abort();
        // The sort works on a copy because getExamplesOrdered needs the column in record order
        // afterwards.
        std::vector<double> values(column.getList(), column.getList() + column.getCount());
        auto t0 = std::chrono::steady_clock::now();
        std::sort(values.begin(), values.end());
        auto t1 = std::chrono::steady_clock::now();
        if (db.getExamplesOrdered(0, 3, known, unknown, KVDataBase::kDouble, &column)) std::abort();
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(values.data());
        bestSort = std::min(bestSort, std::chrono::duration<double>(t1 - t0).count());
        bestOrder = std::min(bestOrder, std::chrono::duration<double>(t2 - t1).count());
    }
    restoreHeader();
    // Only the two timed spans enter the counters; the benchmark's own time also includes
    // restoring, opening and loading, so read the ratio instead.
    state.counters["ratio"] = bestOrder / bestSort;
    state.counters["sort_ms"] = bestSort * 1e3;
    state.counters["order_ms"] = bestOrder * 1e3;
}

void StdSortSameValues(benchmark::State& state) {
    Base base;
    KVDataBase& db = base.db;
    T_KVList<double> column;
    if (db.getValueList(3, 0, column)) std::abort();
    std::vector<double> values(column.getList(), column.getList() + column.getCount());
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs a fresh unsorted copy: sorting the previous result again would time
        // input already in order.
        std::vector<double> copy = values;
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}

BENCHMARK(SequentialRead)->Unit(benchmark::kMillisecond);
// A fixed count gives the best times the same number of tries on every run.
BENCHMARK(AllColumnsOverSequentialRead)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(AllColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(OneColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(ChosenRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(SortedOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(SortedOrderOverStdSort)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(StdSortSameValues)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--records") == 0) {
            g_records = std::atoi(argv[i + 1]);
            // Takes the option and its value out of argv, moving the closing null pointer along.
            // With argc 4 and the option at 1, two pointers move (the remaining flag and the null)
            // and argc becomes 2.
            std::memmove(argv + i, argv + i + 2, sizeof(char*) * size_t(argc - i - 1));
            argc -= 2;
            break;
        }
    // The benchmarks were only registered at start-up and run further down, so the record count is
    // settled and the file exists before the first of them.
    makeFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ::unlink(g_file.c_str());
    return 0;
}
