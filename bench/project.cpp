// Times opening and saving a project as the program does: the header with the data base, the
// engine's start, the setups, the trees (each given its records again), then the whole file
// written beside the old one.
//   bench_project [--records N] [--trees T] [--runs R]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchHelpers.h"
#include "data/KVAttributeArray.h"
#include "data/KVBinStream.h"
#include "data/KVDataFile.h"
#include "data/KVError.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndTree.h"
#include "project/KVProject.h"
#include "project/KVWindowLayouts.h"

namespace {
constexpr int kSymbolic = 10, kReal = 9; // and the object to analyze: 20 objects

KVAttributeArray dictionary() {
    KVAttributeArray dict;
    for (int j = 0; j < kSymbolic; ++j) {
        const std::string name = "s" + std::to_string(j);
        const int32_t o = dict.addObject(name.c_str(), name.c_str(), 0);
        for (int v = 0; v < 3 + j % 6; ++v) {
            const std::string value = "v" + std::to_string(v);
            dict.valueNames[o]->add(value.c_str());
            dict.valueLabels[o]->add(value.c_str());
        }
    }
    for (int j = 0; j < kReal; ++j) {
        const std::string name = "x" + std::to_string(j);
        const int32_t o = dict.addObject(name.c_str(), name.c_str(), 3);
        dict.ranges[o]->push(0.0);
        dict.ranges[o]->push(100.0);
    }
    const int32_t c = dict.addObject("class", "class", 0);
    for (const char* v : {"lo", "mid", "hi"}) {
        dict.valueNames[c]->add(v);
        dict.valueLabels[c]->add(v);
    }
    return dict;
}

bool writeData(const std::string& path, const KVAttributeArray& dict, int records) {
    std::remove(path.c_str());
    KVBinStream out(path.c_str(), std::ios::out | std::ios::binary);
    KVDataFileWriter writer(dict);
    if (writer.begin(out, records)) return false;
    bench::Random rng{88172645463325252ull};
    for (int r = 0; r < records; ++r) {
        double score = 0.0;
        writer.setWeight(0.5 + double(rng.next() % 1000) / 1000.0);
        for (int j = 0; j < kSymbolic; ++j) {
            const int32_t v = int32_t(rng.next() % uint64_t(3 + j % 6));
            if (j < 3) score += v * 0.1;
            if (rng.next() % 50 == 0)
                writer.setUnknown(j);
            else
                writer.setLong(j, v);
        }
        for (int j = 0; j < kReal; ++j) {
            const double x = double(rng.next() % 100000) / 1000.0;
            if (j < 2) score += x / 200.0;
            if (rng.next() % 40 == 0)
                writer.setUnknown(kSymbolic + j);
            else
                writer.setDouble(kSymbolic + j, x);
        }
        score += double(rng.next() % 100) / 250.0;
        writer.setLong(kSymbolic + kReal, score < 0.7 ? 0 : score < 1.2 ? 1 : 2);
        if (writer.writeRecord(out)) return false;
    }
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    int records = 1000000, trees = 5, runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--records")) records = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--trees")) trees = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
    }
    const std::string base = "/tmp/bench_project_" + std::to_string(getpid());
    const std::string data = base + ".vrd", path = base + ".vrp";
    auto t = std::chrono::steady_clock::now();
    if (!writeData(data, dictionary(), records)) {
        std::fprintf(stderr, "cannot write %s\n", data.c_str());
        return 1;
    }
    std::printf("data file: %d records x %d objects in %.2f s\n", records, kSymbolic + kReal + 1,
                bench::seconds(t));

    {
        KVProject made;
        t = std::chrono::steady_clock::now();
        if (made.Create(data.c_str(), new KVAttributeArray(dictionary()), "class")) return 1;
        std::printf("create (engine start): %.2f s\n", bench::seconds(t));
        t = std::chrono::steady_clock::now();
        for (int i = 0; i < trees; ++i) {
            made.GetSetup(0)->set(KVIndPreferences::kMaxDepth, int32_t(3 + i));
            auto* tree = new KVIndTree(made.GetDataBase(), made.GetMotor(), made.GetError(),
                                       made.GetDisplayDefaults());
            T_KVList<int32_t> sorted(16, 16);
            made.GetMotor()->getSortedList(sorted);
            made.GetMotor()->start(&sorted, tree, nullptr, nullptr);
            made.AddTree(tree, ("Tree " + std::to_string(i + 1)).c_str());
        }
        std::printf("built %d trees (depth 3 to %d): %.2f s\n", trees, 2 + trees,
                    bench::seconds(t));
        KVWindowLayouts layouts;
        if (made.Save(path.c_str(), &layouts)) return 1;
    }
    std::ifstream sized(path, std::ios::binary | std::ios::ate);
    std::printf("project file: %lld bytes\n", (long long)sized.tellg());

    std::vector<double> open, header, setups, treeTimes, save;
    for (int run = 0; run < runs; ++run) {
        KVProject project;
        KVWindowLayouts layouts;
        std::ifstream file(path, std::ios::binary);
        KVBinStream in(&file);
        t = std::chrono::steady_clock::now();
        auto step = t;
        if (project.Open(path.c_str(), in, &layouts)) return 1;
        header.push_back(bench::seconds(step));
        step = std::chrono::steady_clock::now();
        if (project.ReadSetups(in)) return 1;
        setups.push_back(bench::seconds(step));
        step = std::chrono::steady_clock::now();
        if (project.ReadTrees(in) || project.GetTreeCount() != trees) return 1;
        treeTimes.push_back(bench::seconds(step));
        if (project.ReadResults(in) || project.ReadPictures(in)) return 1;
        open.push_back(bench::seconds(t));
        t = std::chrono::steady_clock::now();
        if (project.Save(path.c_str(), &layouts)) return 1;
        save.push_back(bench::seconds(t));
    }
    std::printf("open, median of %d: %.3f s (header and engine start %.3f s, setups %.4f s, "
                "%d trees with their records %.3f s)\n",
                runs, median(open), median(header), median(setups), trees, median(treeTimes));
    std::printf("save, median of %d: %.4f s\n", runs, median(save));
    std::printf("peak memory: %ld MB\n", bench::peakMB());
    std::remove(path.c_str());
    std::remove(("/tmp/backup of bench_project_" + std::to_string(getpid()) + ".vrp").c_str());
    bench::dropOutput(data.c_str(), "project.vrd");
    return 0;
}
