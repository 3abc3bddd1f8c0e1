// A small project for engine tests: data base, setup, engine and tree over given columns.
#pragma once

#include "tests/support/EngineFixture.h"

#include "data/KVIndPreferences.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndNode.h"
#include "engine/KVIndTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace kvtest {

// ctest runs tests of one executable in parallel: each test gets files of its own.
inline std::string tempPath(const std::string& name) {
    std::string path = std::string(KV_TEST_BINARY_DIR) + "/" + name;
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
        path += std::string("-") + test->test_suite_name() + "." + test->name();
    return path + ".vrd";
}

// The tree's record as a project file holds it.
inline std::string treeRecord(KVIndTree& tree) {
    std::ostringstream out(std::ios::binary);
    KVBinStream s(&out);
    tree.setBinStream(&s);
    EXPECT_EQ(tree.write(0), 0);
    tree.setBinStream(nullptr);
    return out.str();
}

// A data base, a setup over all objects with the given object to analyze, an engine and a tree.
struct Project {
    kvtest::Base base;
    std::unique_ptr<KVIndPreferences> options;
    std::unique_ptr<KVIndMotor> motor;
    std::unique_ptr<KVIndTree> tree;
    int initResult = -1;

    Project(const std::string& name, const std::vector<Column>& columns, int32_t target,
            const std::vector<double>& weights = {})
        : base(tempPath(name), columns, weights) {
        if (!base.data) return;
        T_KVList<int32_t> objects(16, 16);
        for (int32_t j = 0; j < int32_t(columns.size()); ++j)
            objects.push(j);
        options = std::make_unique<KVIndPreferences>(&objects);
        options->set(18, target);
        motor = std::make_unique<KVIndMotor>(base.data.get(), options.get());
        initResult = motor->initMotor(nullptr, nullptr);
        tree = std::make_unique<KVIndTree>(base.data.get(), motor.get(), &base.error, nullptr);
    }

    int build(KVNodeCountCallback cb = nullptr, void* user = nullptr) {
        T_KVList<int32_t> sorted(16, 16);
        motor->getSortedList(sorted);
        return motor->start(&sorted, tree.get(), cb, user);
    }
};

inline Column symbolic(const std::string& name, std::vector<std::string> values,
                       std::vector<double> codes) {
    return Column{name, 0, std::move(values), std::move(codes)};
}

inline Column real(const std::string& name, std::vector<double> v) {
    return Column{name, 3, {}, std::move(v)};
}

// Eight records: colour and size both separate the two classes.
inline std::vector<Column> twoClasses() {
    return {symbolic("color", {"red", "blue"}, {0, 0, 0, 0, 1, 1, 1, 1}),
            real("size", {1, 2, 3, 4, 5, 6, 7, 8}),
            symbolic("class", {"yes", "no"}, {0, 0, 0, 0, 1, 1, 1, 1})};
}

// Records of a generated base: a 3-valued class driven by a real, an integer and a symbolic
// object, with noise, unknown values and uneven weights.
inline std::vector<Column> generated(int records, std::vector<double>* weights, bool unknowns) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Column x = real("x", {}), n{"n", 2, {}, {}}, s = symbolic("s", {"a", "b", "c", "d", "e"}, {});
    Column cls = symbolic("class", {"lo", "mid", "hi"}, {});
    for (int r = 0; r < records; ++r) {
        double xv = u(rng) * 100.0;
        double nv = std::floor(u(rng) * 50.0) - 10.0;
        double sv = std::floor(u(rng) * 5.0);
        double score = xv / 100.0 + (sv >= 3 ? 0.4 : 0.0) + (nv > 20 ? 0.3 : 0.0) + 0.3 * u(rng);
        cls.values.push_back(score < 0.6 ? 0 : score < 1.1 ? 1 : 2);
        bool hide = unknowns && u(rng) < 0.08;
        x.values.push_back(hide ? NAN : xv);
        n.values.push_back(unknowns && u(rng) < 0.05 ? NAN : nv);
        s.values.push_back(unknowns && u(rng) < 0.05 ? NAN : sv);
        weights->push_back(0.5 + u(rng));
    }
    return {x, n, s, cls};
}

} // namespace kvtest
