#include <gtest/gtest.h>

#include <vector>

#include "attributes/T_KVIndOrderedAttributeNode.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "tests/support/EngineProject.h"

using namespace kvtest;

namespace {
// Every ordered statistics of every node, woken, holds exactly its node's records with the known
// ones in value order.
template <class T> void expectSortedLists(KVIndMotor* motor, KVIndNode* node, long object) {
    auto* stats = dynamic_cast<T_KVIndOrderedAttributeNode<T>*>(node->getAttributeNode(object));
    ASSERT_NE(stats, nullptr);
    ASSERT_EQ(stats->hasNoLists(), 0);
    const KVIndExampleSet& known = *stats->getKnown();
    double previous = -1e300;
    for (int32_t i = 0; i < known.getCount(); ++i) {
        double v = 0;
        ASSERT_EQ(motor->getAttributedataList(object)->getColumnValue(known.getRecords()[i], 0, &v),
                  1);
        EXPECT_LE(previous, v);
        previous = v;
    }
    EXPECT_EQ(known.getCount() + stats->getUnknown()->getCount(),
              node->getExampleSetByConcept()->getCount());
}

void walk(KVIndMotor* motor, KVIndNode* node, int* visited) {
    node->wakeUp();
    ++*visited;
    expectSortedLists<double>(motor, node, 0);
    expectSortedLists<char>(motor, node, 1);
    for (long i = 0; i < node->getTrueChildrenCount(); ++i)
        walk(motor, node->getTrueChild(i), visited);
    if (!node->isLeaf()) node->fallAsleep();
}
} // namespace

TEST(TreeStatistics, ListsStaySortedThroughSplitsSleepAndInsertion) {
    std::vector<double> weights;
    Project p("tree_stats", generated(600, &weights, true), 3, weights);
    ASSERT_EQ(p.initResult, 0);
    ASSERT_EQ(p.build(), 0);
    ASSERT_FALSE(p.tree->isLeaf());
    int visited = 0;
    walk(p.motor.get(), p.tree.get(), &visited);
    EXPECT_GT(visited, 3);

    // A root given its records the way a tree read from a file gets them: empty statistics
    // first, then every record inserted, then grown.
    Project q("tree_stats_insert", generated(600, &weights, true), 3, weights);
    q.motor->initNode(q.tree.get(), 0);
    T_KVList<int32_t> all(16, 16);
    for (int32_t r = 1; r <= 600; ++r)
        all.push(r);
    q.motor->insertExamples(q.tree.get(), all);
    EXPECT_EQ(q.tree->getNumberOfExamples(0), 600);
    T_KVList<int32_t> none(16, 16);
    ASSERT_EQ(q.motor->develop(q.tree.get(), &none, nullptr, nullptr, 0), 0);
    visited = 0;
    walk(q.motor.get(), q.tree.get(), &visited);
    EXPECT_GT(visited, 3);
}

TEST(TreeStatistics, NumericObjectToAnalyzeWithLargeValues) {
    // y is a date near 45000 days with a small spread: every power stays a number in [0, 1].
    std::vector<double> weights;
    std::vector<Column> columns = generated(500, &weights, true);
    Column y{"when", 4, {}, {}};
    for (size_t r = 0; r < columns[0].values.size(); ++r)
        y.values.push_back(45000.0 + columns[3].values[r] * 0.001 + (r % 7) * 1e-6);
    columns[3] = y;
    Project p("tree_numeric", columns, 3, weights);
    ASSERT_EQ(p.initResult, 0);
    ASSERT_EQ(p.build(), 0);
    ASSERT_FALSE(p.tree->isLeaf());
    std::vector<KVIndNode*> stack{p.tree.get()};
    int evaluated = 0;
    while (!stack.empty()) {
        KVIndNode* node = stack.back();
        stack.pop_back();
        for (long j = 0; j < 3; ++j) {
            _KVIndAttributeNode* s = node->getAttributeNode(j);
            if (s && s->isComputed() && s->getStatus() == 0) {
                ++evaluated;
                EXPECT_GE(s->getRawPower(), 0.0);
                EXPECT_LE(s->getRawPower(), 1.0);
            }
        }
        double sum = 0;
        for (long i = 0; i < node->getTrueChildrenCount(); ++i) {
            sum += node->getTrueChild(i)->getNumberOfExamples(1);
            stack.push_back(node->getTrueChild(i));
        }
        if (!node->isLeaf()) {
            EXPECT_NEAR(sum, node->getNumberOfExamples(1), 1e-9 * sum);
        }
    }
    EXPECT_GT(evaluated, 0);
}
