// Split search at one node of 1,000,000 records: tie runs and best threshold of an ordered
// object against a 3-valued class, and against a numeric object to analyze. Then the split of
// an ordered object's lists into the children of a node, without weights and with them.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "attributes/KVIndCutSearch.h"
#include "attributes/T_KVIndOrderedAttributeNode.h"
#include "data/KVAttributeArray.h"
#include "data/KVBinStream.h"
#include "data/KVDataBase.h"
#include "data/KVDataFile.h"
#include "data/KVError.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndPartition.h"
#include "engine/KVIndTree.h"
#include "util/KVPtrList.h"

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

// The same below a weighted root: weights of its own beside each record (0.5 to 1.5) and
// records of unknown value (one in 40), spread over the branches by weight as a tree spreads
// them; or at the root, the engine's weights read by record.
void BM_CutWeightedInOrder(benchmark::State& state) {
    Data d(state.range(0), int(state.range(1)), state.range(2) != 0);
    const bool root = state.range(3) != 0;
    std::mt19937 rng(11);
    T_KVList<double> engine(16, 16);
    for (long r = 0; r < state.range(0); ++r)
        engine.push(0.5 + double(rng() % 1000) / 1000.0);
    KVIndExampleSet known(&engine), unknown(&engine);
    std::vector<unsigned char> codes, marks;
    for (long p = 0; p < d.known.getCount(); ++p) {
        const int32_t r = d.known.getRecords()[int32_t(p)];
        if (r % 40 == 0) {
            unknown.getRecords().push(r);
            if (!root) unknown.getWeights().push(engine[r]);
            continue;
        }
        known.getRecords().push(r);
        if (!root) known.getWeights().push(engine[r]);
        codes.push_back(d.c[size_t(r)]);
    }
    kvindTieMarks(d.x.data(), known.getRecords().getList(), known.getCount(), marks);
    T_KVList<int32_t> cuts;
    KVIndCutOptions options;
    for (auto _ : state) {
        double power = 0, khi2 = 0;
        cuts.clear();
        benchmark::DoNotOptimize(kvindBestCutsSymbolicInOrder(codes.data(), marks.data(),
                                                              d.c.data(), 3, known, &unknown,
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
// A node of an engine over a real object and a 3-valued class, evaluated (tie marks and class
// codes beside its lists) or not, and a partition of its records into branches by an unrelated
// test: each record goes to a branch at random, as below the root. The node is the root, or a
// child holding one record in `share` of the column, as deep in a tree.
struct SplitNode {
    std::string path;
    KVError error;
    KVDataBase data{&error};
    T_KVList<int32_t> objects{16, 16};
    std::unique_ptr<KVIndPreferences> options;
    std::unique_ptr<KVIndMotor> motor;
    std::unique_ptr<KVIndTree> tree;
    KVIndPartition partition;
    std::unique_ptr<T_KVIndOrderedAttributeNode<double>> child;

    static KVIndExampleSetByConcept* setOf(KVIndExampleSet* set, int32_t object) {
        auto* starts = new T_KVList<int32_t>(16, 16);
        starts->push(0);
        starts->push(int32_t(set->getCount()));
        return new KVIndExampleSetByConcept(set, object, starts);
    }

    SplitNode(long records, long branches, bool evaluated, long share) {
        const char* dir = std::getenv("TMPDIR");
        path =
            std::string(dir ? dir : "/tmp") + "/bench_split_" + std::to_string(getpid()) + ".vrd";
        KVAttributeArray dict;
        const int32_t x = dict.addObject("x", "", 3);
        dict.ranges[x]->push(0.0);
        dict.ranges[x]->push(1000.0);
        const int32_t c = dict.addObject("class", "", 0);
        for (const char* v : {"low", "mid", "high"}) {
            dict.valueNames[c]->add(v);
            dict.valueLabels[c]->add(v);
        }
        std::mt19937_64 rng(5);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        {
            KVBinStream out(path.c_str(), std::ios::out | std::ios::binary);
            KVDataFileWriter writer(dict);
            writer.begin(out, int32_t(records));
            for (long r = 0; r < records; ++r) {
                writer.setDouble(x, std::round(u(rng) * 1000000.0) / 1000.0);
                writer.setLong(c, int32_t(rng() % 3));
                writer.writeRecord(out);
            }
        }
        data.create(dict, path.c_str());
        objects.push(x);
        objects.push(c);
        options = std::make_unique<KVIndPreferences>(&objects);
        options->set(18, c);
        motor = std::make_unique<KVIndMotor>(&data, options.get());
        motor->initMotor(nullptr, nullptr);
        tree = std::make_unique<KVIndTree>(&data, motor.get(), &error, nullptr);
        T_KVList<int32_t> none(16, 16);
        motor->newRoot(&none, tree.get());
        auto* root = dynamic_cast<T_KVIndOrderedAttributeNode<double>*>(tree->getAttributeNode(0));
        if (evaluated) root->evaluatePower(tree->getAttributeNode(1));
        if (share > 1) {
            KVIndPartition first;
            auto* kept = new KVIndExampleSet(nullptr);
            auto* rest = new KVIndExampleSet(nullptr);
            for (long r = 0; r < records; ++r)
                (r % share == 0 ? kept : rest)->getRecords().push(int32_t(r));
            first.branchSets.add(setOf(kept, c));
            first.branchSets.add(setOf(rest, c));
            KVPtrList out(16, 16);
            root->splitToChildren(&first, &out);
            child.reset(static_cast<T_KVIndOrderedAttributeNode<double>*>(out[0]));
            delete static_cast<_KVIndAttributeNode*>(out[1]);
            first.deleteBranches();
        }
        std::vector<KVIndExampleSet*> sets;
        for (long b = 0; b < branches; ++b)
            sets.push_back(new KVIndExampleSet(nullptr));
        for (long r = 0; r < records; r += share)
            sets[size_t(rng() % uint64_t(branches))]->getRecords().push(int32_t(r));
        for (KVIndExampleSet* set : sets)
            partition.branchSets.add(setOf(set, c));
        // At the root the partition is made from the node's own records, as a tree's is.
        if (share == 1) partition.source = ordered()->getExampleSetByConcept();
    }
    ~SplitNode() {
        partition.deleteBranches();
        std::remove(path.c_str());
    }
    T_KVIndOrderedAttributeNode<double>* ordered() {
        if (child) return child.get();
        return dynamic_cast<T_KVIndOrderedAttributeNode<double>*>(tree->getAttributeNode(0));
    }
};

void BM_SplitOrdered(benchmark::State& state) {
    SplitNode node(state.range(0), state.range(1), state.range(2) != 0, state.range(3));
    auto* x = node.ordered();
    for (auto _ : state) {
        KVPtrList out(16, 16);
        x->splitToChildren(&node.partition, &out);
        for (int32_t b = 0; b < out.getCount(); ++b)
            delete static_cast<_KVIndAttributeNode*>(out[b]);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) / state.range(3));
}

// The root of a weighted base with unknown values (weights 0.5 to 1.5; x unknown in one record in
// 40, z in one in 30), split as a tree splits it: by thresholds on z, the partition made by the
// node and its unknowns spread over the branches by weight, so that every child list carries
// weights and the records of unknown z go to every branch with a share of their weight.
struct WeightedSplitNode {
    std::string path;
    KVError error;
    KVDataBase data{&error};
    T_KVList<int32_t> objects{16, 16};
    std::unique_ptr<KVIndPreferences> options;
    std::unique_ptr<KVIndMotor> motor;
    std::unique_ptr<KVIndTree> tree;
    KVIndPartition* partition = nullptr;

    WeightedSplitNode(long records, long branches) {
        const char* dir = std::getenv("TMPDIR");
        path = std::string(dir ? dir : "/tmp") + "/bench_split_weighted_" +
               std::to_string(getpid()) + ".vrd";
        KVAttributeArray dict;
        for (const char* name : {"x", "z"}) {
            const int32_t o = dict.addObject(name, "", 3);
            dict.ranges[o]->push(0.0);
            dict.ranges[o]->push(1000.0);
        }
        const int32_t c = dict.addObject("class", "", 0);
        for (const char* v : {"low", "mid", "high"}) {
            dict.valueNames[c]->add(v);
            dict.valueLabels[c]->add(v);
        }
        std::mt19937_64 rng(5);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        {
            KVBinStream out(path.c_str(), std::ios::out | std::ios::binary);
            KVDataFileWriter writer(dict);
            writer.begin(out, int32_t(records));
            for (long r = 0; r < records; ++r) {
                writer.setWeight(0.5 + double(rng() % 1000) / 1000.0);
                if (rng() % 40 == 0)
                    writer.setUnknown(0);
                else
                    writer.setDouble(0, std::round(u(rng) * 1000000.0) / 1000.0);
                if (rng() % 30 == 0)
                    writer.setUnknown(1);
                else
                    writer.setDouble(1, std::round(u(rng) * 1000000.0) / 1000.0);
                writer.setLong(c, int32_t(rng() % 3));
                writer.writeRecord(out);
            }
        }
        data.create(dict, path.c_str());
        for (int32_t j = 0; j < 3; ++j)
            objects.push(j);
        options = std::make_unique<KVIndPreferences>(&objects);
        options->set(18, c);
        motor = std::make_unique<KVIndMotor>(&data, options.get());
        motor->initMotor(nullptr, nullptr);
        tree = std::make_unique<KVIndTree>(&data, motor.get(), &error, nullptr);
        T_KVList<int32_t> none(16, 16);
        motor->newRoot(&none, tree.get());
        ordered(0)->evaluatePower(tree->getAttributeNode(c));
        T_KVList<double> thresholds(16, 16);
        for (long b = 1; b < branches; ++b)
            thresholds.push(1000.0 * double(b) / double(branches));
        ordered(1)->setThresholds(thresholds);
        partition = ordered(1)->makePartition();
        partition->distributeUnknowns(1);
    }
    ~WeightedSplitNode() {
        if (partition) {
            partition->deleteBranches();
            delete partition;
        }
        std::remove(path.c_str());
    }
    T_KVIndOrderedAttributeNode<double>* ordered(int32_t object) {
        return dynamic_cast<T_KVIndOrderedAttributeNode<double>*>(tree->getAttributeNode(object));
    }
};

void BM_SplitWeighted(benchmark::State& state) {
    WeightedSplitNode node(state.range(0), state.range(1));
    auto* x = node.ordered(0);
    for (auto _ : state) {
        KVPtrList out(16, 16);
        x->splitToChildren(node.partition, &out);
        for (int32_t b = 0; b < out.getCount(); ++b)
            delete static_cast<_KVIndAttributeNode*>(out[b]);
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
// Values, related, at the root: below the root (weights of its own) and at the root.
BENCHMARK(BM_CutWeightedInOrder)
    ->Args({1000000, 1000000, 0, 0})
    ->Args({1000000, 50, 0, 0})
    ->Args({1000000, 1000000, 1, 0})
    ->Args({1000000, 1000000, 0, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutNumeric)
    ->Args({1000000, 1000000})
    ->Args({1000000, 50})
    ->Unit(benchmark::kMillisecond);
// Records, branches, evaluated, share of the column at the node: two branches (the common
// case), three, lists without marks; the root, and a node as deep as depth 6.
BENCHMARK(BM_SplitOrdered)
    ->Args({1000000, 2, 1, 1})
    ->Args({1000000, 3, 1, 1})
    ->Args({1000000, 2, 0, 1})
    ->Args({1000000, 2, 1, 64})
    ->Args({8000000, 2, 1, 1})
    ->Args({8000000, 2, 1, 64})
    ->Unit(benchmark::kMillisecond);
// Records, branches: a weighted root split in two (the common case) and in three.
BENCHMARK(BM_SplitWeighted)
    ->Args({1000000, 2})
    ->Args({1000000, 3})
    ->Args({8000000, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
