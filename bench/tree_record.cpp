// Times saving and loading a grown tree as the project file does (write, read, then the
// records given again), and the labels of every node as a drawing asks for them.
//   bench_tree_record [--records N] [--depth D]
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BenchHelpers.h"
#include "BenchTrees.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndTree.h"
#include "tests/support/EngineFixture.h"
#include "util/KVText.h"

namespace {
// The generator starts from the fixed seed 7, so runs of one build with the same record count get
// the same columns and their times can be compared.
std::vector<kvtest::Column> columns(int records) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    kvtest::Column x{"x", 3, {}, {}}, n{"n", 2, {}, {}},
        s{"s", 0, {"a", "b", "c", "d", "e", "f"}, {}};
    kvtest::Column cls{"class", 0, {"lo", "mid", "hi"}, {}};
    for (int r = 0; r < records; ++r) {
        const double xv = u(rng) * 100.0, nv = std::floor(u(rng) * 200.0),
                     sv = std::floor(u(rng) * 6.0);
        // The class follows x, s and n, with up to 0.4 of noise. For instance x 50, s "d" (3), n
        // 150 and a draw of 0.5 give 0.5 + 0.4 + 0.3 + 0.2 = 1.4, which is class 2, "hi".
        const double score =
            xv / 100.0 + (sv >= 3 ? 0.4 : 0.0) + (nv > 120 ? 0.3 : 0.0) + 0.4 * u(rng);
        // About one x in twenty is stored as missing. The score was worked out before from the
        // real value, so the class of such a record still depends on it.
        x.values.push_back(u(rng) < 0.05 ? NAN : xv);
        n.values.push_back(nv);
        s.values.push_back(sv);
        cls.values.push_back(score < 0.6 ? 0 : score < 1.1 ? 1 : 2);
    }
    return {x, n, s, cls};
}

} // namespace

int main(int argc, char** argv) {
    int records = 200000, depth = 8;
    // Options are read in pairs, so a last option without its value is passed over and the default
    // stays.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--records"))
            records = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--depth"))
            depth = std::atoi(argv[i + 1]);
    }
    // The process id keeps two runs at the same time from writing to one file.
    const std::string path = "/tmp/bench_tree_record_" + std::to_string(getpid()) + ".vrd";
    kvtest::Base base(path, columns(records));
    if (!base.data) {
        std::fprintf(stderr, "cannot make the data base\n");
        return 1;
    }
    bench::GrownTree grown(base.data.get(), &base.error, 4, depth);
    KVIndMotor& motor = *grown.motor;
    KVIndTree& tree = *grown.tree;
    const double grow = grown.seconds;

    std::ostringstream out(std::ios::binary);
    KVBinStream ws(&out);
    tree.setBinStream(&ws);
    auto t = std::chrono::steady_clock::now();
    const int wrc = tree.write(0);
    const double write = bench::seconds(t);
    // The bytes are copied out after the clock was read, so the write time holds the writing
    // alone.
    const std::string bytes = out.str();

    // The second tree shares the data base and the motor with the grown one; its nodes come from
    // the bytes alone.
    KVIndTree loaded(base.data.get(), &motor, &base.error, nullptr);
    std::istringstream in(bytes, std::ios::binary);
    KVBinStream rs(&in);
    loaded.setBinStream(&rs);
    t = std::chrono::steady_clock::now();
    // The root is initialised before read() fills the tree, and the read time includes it.
    motor.initNode(&loaded, 1);
    const int rrc = loaded.read();
    const double read = bench::seconds(t);
    // The record list is fetched before the clock starts again, so the next time covers the
    // insertion alone.
    T_KVList<int32_t> all(16, 16);
    base.data->getExamples(0, all);
    t = std::chrono::steady_clock::now();
    motor.insertExamples(&loaded, all);
    const double insert = bench::seconds(t);

    t = std::chrono::steady_clock::now();
    long labels = 0;
    loaded.forEachNodeBefore(
        [](KVIndNode* node, void* user) {
            // The text is freed only when _calcLabel reports one. The node is counted either way,
            // so the printed number of labels is the number of nodes visited.
            char* text = nullptr;
            if (node->_calcLabel(nullptr, &text)) KVStrFree(text);
            node->_calcBarChart(nullptr);
            ++*static_cast<long*>(user);
            return 0;
        },
        &labels);
    const double label = bench::seconds(t);
    // The return codes of write and read are printed as they came; a failure shows here and does
    // not end the run.
    std::printf("records %d, nodes %ld, record %zu bytes (write %d, read %d)\n", records,
                bench::countNodes(&tree), bytes.size(), wrc, rrc);
    std::printf(
        "grow %.3f s, write %.4f s, read %.4f s, records given again %.3f s, %ld labels %.4f s\n",
        grow, write, read, insert, labels, label);
    std::remove(path.c_str());
    return 0;
}
