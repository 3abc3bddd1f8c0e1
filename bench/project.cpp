// Times opening and saving a project as the program does: the header with the data base, the
// engine's start, the setups, the trees, then the whole file written beside the old one; and
// apart, each tree given its records again as when it is first shown. The peak is that of the
// open, the records and the save, the trees' build left out.
//   bench_project [--records N] [--trees T] [--runs R] [--given G]
// --given: only the last G trees (the deepest) are given their records, so that a large base
// fits in memory.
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
#include "ProjectData.h"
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
using bench::kReal;
using bench::kSymbolic;

} // namespace

int main(int argc, char** argv) {
    int records = 1000000, trees = 5, runs = 3, givenTrees = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--records")) records = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--trees")) trees = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--given")) givenTrees = std::atoi(argv[i + 1]);
    }
    const std::string base = "/tmp/bench_project_" + std::to_string(getpid());
    const std::string data = base + ".vrd", path = base + ".vrp";
    auto t = std::chrono::steady_clock::now();
    if (!bench::writeProjectData(data, bench::projectDictionary(), records)) {
        std::fprintf(stderr, "cannot write %s\n", data.c_str());
        return 1;
    }
    std::printf("data file: %d records x %d objects in %.2f s\n", records, kSymbolic + kReal + 1,
                bench::seconds(t));

    {
        KVProject made;
        t = std::chrono::steady_clock::now();
        if (made.Create(data.c_str(), new KVAttributeArray(bench::projectDictionary()), "class"))
            return 1;
        std::printf("create (engine start): %.2f s\n", bench::seconds(t));
        t = std::chrono::steady_clock::now();
        for (int i = 0; i < trees; ++i) {
            made.GetSetup(0)->set(KVIndPreferences::kMaxDepth, int32_t(3 + i));
            auto* tree = new KVIndTree(made.GetDataBase(), made.GetMotor(), made.GetError(),
                                       made.GetDisplayDefaults());
            T_KVList<int32_t> sorted(16, 16);
            made.GetMotor()->getSortedList(sorted);
            made.GetMotor()->start(&sorted, tree, nullptr, nullptr);
            // The leaves' lists are no part of the file: let go, the trees of a large base fit.
            tree->forEachNodeBefore(
                [](KVIndNode* node, void*) {
                    if (node->isLeaf()) node->fallAsleep();
                    return 0;
                },
                nullptr);
            made.AddTree(tree, ("Tree " + std::to_string(i + 1)).c_str());
        }
        std::printf("built %d trees (depth 3 to %d): %.2f s\n", trees, 2 + trees,
                    bench::seconds(t));
        KVWindowLayouts layouts;
        if (made.Save(path.c_str(), &layouts)) return 1;
    }
    std::ifstream sized(path, std::ios::binary | std::ios::ate);
    std::printf("project file: %lld bytes\n", (long long)sized.tellg());

    std::vector<double> open, header, setups, treeTimes, given, save;
    long openPeak = 0, withRecordsPeak = 0;
    for (int run = 0; run < runs; ++run) {
        bench::resetPeak();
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
        openPeak = std::max(openPeak, bench::peakSinceResetMB());
        t = std::chrono::steady_clock::now();
        const int first = givenTrees < 0 ? 0 : std::max(0, project.GetTreeCount() - givenTrees);
        for (int i = first; i < project.GetTreeCount(); ++i)
            project.GetTree(i)->needRecords();
        given.push_back(bench::seconds(t));
        t = std::chrono::steady_clock::now();
        if (project.Save(path.c_str(), &layouts)) return 1;
        save.push_back(bench::seconds(t));
        withRecordsPeak = std::max(withRecordsPeak, bench::peakSinceResetMB());
    }
    std::printf("open, median of %d: %.3f s (header and engine start %.3f s, setups %.4f s, "
                "%d trees read %.3f s)\n",
                runs, bench::median(open), bench::median(header), bench::median(setups), trees,
                bench::median(treeTimes));
    std::printf("%d trees given their records, median of %d: %.3f s\n",
                givenTrees < 0 ? trees : std::min(trees, givenTrees), runs, bench::median(given));
    std::printf("save, median of %d: %.4f s\n", runs, bench::median(save));
    std::printf("peak memory: open %ld MB; with the trees' records and the save %ld MB; the "
                "whole run %ld MB\n",
                openPeak, withRecordsPeak, bench::peakMB());
    std::remove(path.c_str());
    std::remove(("/tmp/backup of bench_project_" + std::to_string(getpid()) + ".vrp").c_str());
    bench::dropOutput(data.c_str(), "project.vrd");
    return 0;
}
