// Times the induction engine on a generated data base: 10 real and 10 symbolic objects
// (2 to 50 values) and a 3-valued symbolic object to analyze.
//   bench_engine [--records N] [--depth D] [--export raw-file] [--growth] [--digest] [--weighted]
//                [--unknowns] [--durable]
// Without --depth it builds at the default depth and then at depth 10 on the same engine.
// --weighted gives the records uneven weights (0.5 to 1.5) and unknown values (one in 40 of the
// reals, one in 50 of the symbolic values), as a weighted base with blanks. --unknowns gives the
// same unknown values with every weight 1.
// --digest prints a digest of the tree's saved record, to check that a change grows the same
// tree.
// --export writes the records as float64 rows (20 objects, then the class) for bench/compare.
// The orders the init caches become durable while the tree is built; --durable waits for them
// before the build instead, to time the init until they are on the disk.
#include "attributes/_KVIndAttributeData.h"
#include "data/KVAttributeArray.h"
#include "data/KVBinStream.h"
#include "data/KVDataBase.h"
#include "data/KVDataFile.h"
#include "data/KVError.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndTree.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kReals = 10;
constexpr int kSymbolics = 10;

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double peakMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

int valueCount(int symbolic) {
    return 2 + (symbolic * 48) / (kSymbolics - 1);
} // 2 .. 50

KVAttributeArray dictionary() {
    KVAttributeArray dict;
    for (int j = 0; j < kReals; ++j) {
        int32_t o = dict.addObject(("r" + std::to_string(j)).c_str(), "", 3);
        dict.ranges[o]->push(0.0);
        dict.ranges[o]->push(1000.0);
    }
    for (int j = 0; j < kSymbolics; ++j) {
        int32_t o = dict.addObject(("s" + std::to_string(j)).c_str(), "", 0);
        for (int v = 0; v < valueCount(j); ++v) {
            dict.valueNames[o]->add(("v" + std::to_string(v)).c_str());
            dict.valueLabels[o]->add(("v" + std::to_string(v)).c_str());
        }
    }
    int32_t c = dict.addObject("class", "", 0);
    for (const char* v : {"low", "mid", "high"}) {
        dict.valueNames[c]->add(v);
        dict.valueLabels[c]->add(v);
    }
    return dict;
}

// Writes the data file (and the raw rows when asked); the class depends on a few objects plus
// noise.
bool generate(const std::string& path, const KVAttributeArray& dict, int records,
              const char* rawPath, bool weighted, bool unknowns) {
    std::mt19937_64 rng(20261226);
    // Weights and blanks drawn apart, so that the values are those of the unweighted base.
    std::mt19937_64 blanks(88172645);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    KVBinStream out(path.c_str(), std::ios::out | std::ios::binary);
    KVDataFileWriter writer(dict);
    if (writer.begin(out, records) != 0) return false;
    FILE* raw = rawPath ? std::fopen(rawPath, "wb") : nullptr;
    double row[kReals + kSymbolics + 1];
    for (int r = 0; r < records; ++r) {
        for (int j = 0; j < kReals; ++j) {
            row[j] = std::round(u(rng) * 1000000.0) / 1000.0;
            if (unknowns && blanks() % 40 == 0)
                writer.setUnknown(j);
            else
                writer.setDouble(j, row[j]);
        }
        for (int j = 0; j < kSymbolics; ++j) {
            row[kReals + j] = std::floor(u(rng) * valueCount(j));
            if (unknowns && blanks() % 50 == 0)
                writer.setUnknown(kReals + j);
            else
                writer.setLong(kReals + j, int32_t(row[kReals + j]));
        }
        if (weighted) writer.setWeight(0.5 + double(blanks() % 1000) / 1000.0);
        double score = row[0] / 1000.0 + 0.5 * (row[1] > 700.0) +
                       0.3 * (int(row[kReals + 3]) % 3 == 0) + 0.2 * (row[kReals + 7] < 10) +
                       0.4 * u(rng);
        row[kReals + kSymbolics] = score < 0.7 ? 0 : score < 1.2 ? 1 : 2;
        writer.setLong(kReals + kSymbolics, int32_t(row[kReals + kSymbolics]));
        if (writer.writeRecord(out) != 0) return false;
        if (raw) std::fwrite(row, sizeof(row), 1, raw);
    }
    if (raw) std::fclose(raw);
    out.getOstream()->flush();
    if (out.oerr()) return false;
    // A conversion makes its data file durable before anything reads it: the engine's first
    // orders then wait for their own writes only.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return synced;
}

long nodes(KVIndNode* node) {
    long count = 1;
    for (long i = 0; i < node->getTrueChildrenCount(); ++i)
        count += nodes(node->getTrueChild(i));
    return count;
}

// FNV-1a of the tree record the project file would hold.
uint64_t recordDigest(KVIndTree& tree) {
    std::ostringstream out(std::ios::binary);
    KVBinStream stream(&out);
    tree.setBinStream(&stream);
    tree.write(0);
    tree.setBinStream(nullptr);
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : out.str())
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}

struct Result {
    double init = 0, build = 0, peak = 0, cachedInit = 0;
    double durable = 0; // from the init's start until its orders are on the disk
    uint64_t digest = 0;
    long nodeCount = 0;
    double deepBuild = 0;
    long deepNodes = 0;
};

// Bytes of the loaded columns: the values in their storage, the weights and record numbers, and
// the value-sorted record indexes of the ordered objects.
double columnsMB(KVIndMotor& motor) {
    static const int widths[] = {0, 1, 1, 2, 2, 4, 4, 4, 8};
    double bytes = 12.0 * motor.getTranslateList().getCount();
    for (int32_t j = 0; j < motor.getAttributedataList().getCount(); ++j) {
        _KVIndAttributeData* column = motor.getAttributedataList()[j];
        int32_t storage = column->getStorage();
        bytes += double(column->getCount()) * (storage >= 0 && storage <= 8 ? widths[storage] : 8);
        if (!(column->getType() == 0)) bytes += 4.0 * double(column->getCount());
    }
    return bytes / (1024.0 * 1024.0);
}

bool g_durableFirst = false;

Result run(int records, int depth, const char* rawPath, bool quiet, bool digest, bool weighted,
           bool unknowns) {
    const char* dir = std::getenv("TMPDIR");
    std::string path =
        std::string(dir ? dir : "/tmp") + "/bench_engine_" + std::to_string(getpid()) + ".vrd";
    KVAttributeArray dict = dictionary();
    Result result;
    auto t = std::chrono::steady_clock::now();
    if (!generate(path, dict, records, rawPath, weighted, unknowns)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    if (!quiet) std::printf("generate: %.3f s\n", seconds(t));
    KVError error;
    KVDataBase data(&error);
    if (data.create(dict, path.c_str()) != 0) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::exit(1);
    }
    T_KVList<int32_t> objects(16, 16);
    for (int32_t j = 0; j < dict.getCount(); ++j)
        objects.push(j);
    KVIndPreferences options(&objects);
    options.set(18, int32_t(kReals + kSymbolics));
    if (depth > 0) options.set(2, int32_t(depth));
    KVIndMotor motor(&data, &options);
    t = std::chrono::steady_clock::now();
    const auto initStart = t;
    motor.initMotor(nullptr, nullptr);
    result.init = seconds(t);
    if (g_durableFirst) {
        data.finishOrders();
        result.durable = seconds(initStart);
    }
    const double beforeBuild = peakMB();
    KVIndTree tree(&data, &motor, &error, nullptr);
    T_KVList<int32_t> sorted(16, 16);
    motor.getSortedList(sorted);
    t = std::chrono::steady_clock::now();
    motor.start(&sorted, &tree, nullptr, nullptr);
    result.build = seconds(t);
    // The orders the init cached reach the disk while the tree is built.
    if (!g_durableFirst) {
        data.finishOrders();
        result.durable = seconds(initStart);
    }
    result.peak = peakMB();
    result.nodeCount = nodes(&tree);
    if (digest) result.digest = recordDigest(tree);
    if (!quiet)
        std::printf(
            "memory: columns %.0f MB, %.0f MB after loading, %.0f MB peak during the build\n",
            columnsMB(motor), beforeBuild, result.peak);
    if (!quiet && depth == 0) {
        // The same engine grows a second tree at depth 10.
        options.set(2, int32_t(10));
        KVIndTree deep(&data, &motor, &error, nullptr);
        t = std::chrono::steady_clock::now();
        motor.start(&sorted, &deep, nullptr, nullptr);
        result.deepBuild = seconds(t);
        result.deepNodes = nodes(&deep);
        std::printf(
            "memory: %.0f MB peak after the build at depth 10 (the first tree still held)\n",
            peakMB());
    }
    {
        // A second engine over the same file reads the orders the first one cached (measured
        // last: its columns would count in the peaks above).
        KVIndMotor again(&data, &options);
        t = std::chrono::steady_clock::now();
        again.initMotor(nullptr, nullptr);
        result.cachedInit = seconds(t);
    }
    std::remove(path.c_str());
    return result;
}

} // namespace

int main(int argc, char** argv) {
    int records = 1000000, depth = 0;
    const char* rawPath = nullptr;
    bool growth = false, digest = false, weighted = false, unknowns = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--records") && i + 1 < argc)
            records = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--depth") && i + 1 < argc)
            depth = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--export") && i + 1 < argc)
            rawPath = argv[++i];
        else if (!std::strcmp(argv[i], "--growth"))
            growth = true;
        else if (!std::strcmp(argv[i], "--digest"))
            digest = true;
        else if (!std::strcmp(argv[i], "--weighted"))
            weighted = unknowns = true;
        else if (!std::strcmp(argv[i], "--unknowns"))
            unknowns = true;
        else if (!std::strcmp(argv[i], "--durable"))
            g_durableFirst = true;
    }
    if (growth) {
        for (int n : {100000, 1000000, 4000000}) {
            Result r = run(n, depth, nullptr, true, false, weighted, unknowns);
            std::printf("records %7d: init %.3f s, build %.3f s, %ld nodes, peak %.0f MB\n", n,
                        r.init, r.build, r.nodeCount, r.peak);
            std::fflush(stdout);
        }
        return 0;
    }
    Result r = run(records, depth, rawPath, false, digest, weighted, unknowns);
    std::printf("records: %d\ndepth: %d\nnodes: %ld\ninit: %.3f s\ninit with cached orders: "
                "%.3f s\nbuild: %.3f s\norders durable: %.3f s after the init's start%s\n",
                records, depth ? depth : 4, r.nodeCount, r.init, r.cachedInit, r.build, r.durable,
                g_durableFirst ? " (waited for before the build)" : " (by the build's end)");
    if (digest) std::printf("tree digest: %016" PRIx64 "\n", r.digest);
    if (r.deepNodes)
        std::printf("build at depth 10: %.3f s, %ld nodes\n", r.deepBuild, r.deepNodes);
    return 0;
}
