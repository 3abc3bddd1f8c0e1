// Times the rules report over a grown tree at threshold 0 (every node listed, the longest
// report) and at a high threshold, one test a line as Discover Rules writes it.
//   bench_rules_report [--records N] [--depth D]
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchHelpers.h"
#include "BenchTrees.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndTree.h"
#include "project/KVRulesReport.h"
#include "tests/support/EngineFixture.h"

namespace {
// Draws the same records on every run, as the generator's seed is fixed. The class depends on all
// four other columns plus a random term, so a tree finds real splits near the root and has noise
// left to split on deeper down.
std::vector<kvtest::Column> columns(int records) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    kvtest::Column x{"x", 3, {}, {}}, y{"y", 3, {}, {}}, n{"n", 2, {}, {}},
        s{"s", 0, {"a", "b", "c", "d", "e", "f"}, {}};
    kvtest::Column cls{"class", 0, {"lo", "mid", "hi"}, {}};
    for (int r = 0; r < records; ++r) {
        const double xv = u(rng) * 100.0, yv = u(rng) * 10.0, nv = std::floor(u(rng) * 200.0),
                     sv = std::floor(u(rng) * 6.0);
        const double score =
            xv / 100.0 + yv / 20.0 + (sv >= 3 ? 0.4 : 0.0) + (nv > 120 ? 0.3 : 0.0) + 0.8 * u(rng);
        x.values.push_back(xv);
        y.values.push_back(yv);
        n.values.push_back(nv);
        s.values.push_back(sv);
        // The score decides which of the three class names a record gets, by index. For example x
        // 50, y 4, s 3, n 130 and a last draw of 0.5 give 0.5 + 0.2 + 0.4 + 0.3 + 0.4 = 1.8, so
        // index 2, "hi".
        cls.values.push_back(score < 0.9 ? 0 : score < 1.5 ? 1 : 2);
    }
    return {x, y, n, s, cls};
}

} // namespace

int main(int argc, char** argv) {
    int records = 3000000, depth = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--records"))
            records = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--depth"))
            depth = std::atoi(argv[i + 1]);
    }
    const std::string path = "/tmp/bench_rules_report_" + std::to_string(getpid()) + ".vrd";
    kvtest::Base base(path, columns(records));
    if (!base.data) {
        std::fprintf(stderr, "cannot make the data base\n");
        return 1;
    }
    // Grown once and outside the timing, so both thresholds are measured over the same tree.
    bench::GrownTree grown(base.data.get(), &base.error, 5, depth);
    KVIndTree& tree = *grown.tree;
    std::printf("records %d, nodes %ld\n", records, bench::countNodes(&tree));

    for (double threshold : {0.0, 95.0}) {
        // The error list and the report are new for each threshold, so nothing of the first report
        // is carried into the second.
        KVError error;
        KVRulesReport report(nullptr, &error, "Rules 1");
        report.setCriteria(base.data.get(), &tree, 4, 0, 0, 0, threshold, 1);
        const auto t = std::chrono::steady_clock::now();
        const int rc = report.generate();
        const double took = bench::seconds(t);
        // A nonzero answer does not end the run: the time and the text's length are printed for it
        // too.
        std::printf("threshold %.0f: %.3f s, answer %d%s, text %d bytes\n", threshold, took, rc,
                    rc ? " (longer than a project keeps)" : "", report.getText().len());
    }
    std::remove(path.c_str());
    return 0;
}
