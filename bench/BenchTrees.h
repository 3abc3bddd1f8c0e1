// What the benchmarks that grow trees share.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "data/KVDataBase.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndNode.h"
#include "engine/KVIndTree.h"
#include "util/T_KVList.h"

namespace bench {
// Nodes the drawing shows: the tree's drawn children, folded branches not counted.
inline long shownNodes(const _KVNode* n) {
    long count = 1;
    for (int32_t i = 0; i < n->_getChildrenCount(); ++i)
        count += shownNodes(n->_getChild(i));
    return count;
}

// Develops the leaves a level at a time until the tree shows at least the given number of nodes.
inline void growTo(KVIndMotor& motor, KVIndTree& tree, long nodes) {
    for (int level = 0; level < 40 && shownNodes(&tree) < nodes; ++level) {
        const long before = shownNodes(&tree);
        motor.developLeavesOneLevel(&tree, nullptr, nullptr);
        if (shownNodes(&tree) == before) break;
    }
}

inline long countNodes(KVIndNode* root) {
    long count = 0;
    root->forEachNodeBefore(
        [](KVIndNode*, void* user) {
            ++*static_cast<long*>(user);
            return 0;
        },
        &count);
    return count;
}

// An engine started over the first `count` objects of a data base, `analyzed` the object to
// analyze, with the records of set 0.
struct StartedEngine {
    T_KVList<int32_t> objects{16, 16};
    std::unique_ptr<KVIndPreferences> options;
    std::unique_ptr<KVIndMotor> motor;
    T_KVList<int32_t> all{16, 16};

    StartedEngine(KVDataBase* data, int32_t count, int32_t analyzed) {
        for (int32_t j = 0; j < count; ++j)
            objects.push(j);
        options = std::make_unique<KVIndPreferences>(&objects);
        options->set(18, analyzed);
        motor = std::make_unique<KVIndMotor>(data, options.get());
        motor->initMotor(nullptr, nullptr);
        data->getExamples(0, all);
    }
};

// A tree grown over the first `count` objects of a data base, the last of them analyzed, to the
// given depth, as the program grows one: the engine started, then the whole tree built.
struct GrownTree {
    T_KVList<int32_t> objects{16, 16};
    std::unique_ptr<KVIndPreferences> options;
    std::unique_ptr<KVIndMotor> motor;
    std::unique_ptr<KVIndTree> tree;
    double seconds = 0; // to grow it

    GrownTree(KVDataBase* data, KVError* error, int32_t count, int32_t depth) {
        for (int32_t j = 0; j < count; ++j)
            objects.push(j);
        options = std::make_unique<KVIndPreferences>(&objects);
        options->set(18, int32_t(count - 1));
        options->set(KVIndPreferences::kMaxDepth, depth);
        motor = std::make_unique<KVIndMotor>(data, options.get());
        motor->initMotor(nullptr, nullptr);
        tree = std::make_unique<KVIndTree>(data, motor.get(), error, nullptr);
        T_KVList<int32_t> sorted(16, 16);
        motor->getSortedList(sorted);
        const auto start = std::chrono::steady_clock::now();
        motor->start(&sorted, tree.get(), nullptr, nullptr);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};
} // namespace bench
