#include <gtest/gtest.h>

#include <vector>

#include "attributes/T_KVIndOrderedAttributeNode.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "tests/engine/EngineProject.h"

using namespace kvtest;

namespace {
// Every ordered statistics of every node, woken, holds exactly its node's records with the known
// ones in value order.
template <class T>
void expectSortedLists(KVIndMotor* motor, KVIndNode* node, long object)
{
    auto* stats = dynamic_cast<T_KVIndOrderedAttributeNode<T>*>(node->getAttributeNode(object));
    ASSERT_NE(stats, nullptr);
    ASSERT_EQ(stats->hasNoLists(), 0);
    const KVIndExampleSet& known = *stats->getKnown();
    double previous = -1e300;
    for (int32_t i = 0; i < known.getCount(); ++i) {
        double v = 0;
        ASSERT_EQ(motor->getAttributedataList(object)->getColumnValue(known.getRecords()[i], 0, &v), 1);
        EXPECT_LE(previous, v);
        previous = v;
    }
    EXPECT_EQ(known.getCount() + stats->getUnknown()->getCount(), node->getExampleSetByConcept()->getCount());
}

void walk(KVIndMotor* motor, KVIndNode* node, int* visited)
{
    node->wakeUp();
    ++*visited;
    expectSortedLists<double>(motor, node, 0);
    expectSortedLists<char>(motor, node, 1);
    for (long i = 0; i < node->getTrueChildrenCount(); ++i)
        walk(motor, node->getTrueChild(i), visited);
    if (!node->isLeaf())
        node->fallAsleep();
}
} // namespace

TEST(TreeStatistics, ListsStaySortedThroughSplitsSleepAndInsertion)
{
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
