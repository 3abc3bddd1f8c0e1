/*
 * Checks how a numeric column's node sorts its records, chooses split points and divides the
 * records among children, using small hand-made columns whose results can be worked out on paper.
 * A project builds the column data, the engine builds a root over it, and the tests take the node
 * from the tree. Split points come either from thresholds set by hand or from the cuts of an
 * evaluation; both lead to a partition, from which child nodes are made. Unknown values travel
 * beside the sorted ones and reach children only once they have been distributed over the
 * branches.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "attributes/T_KVIndOrderedAttributeNode.h"
#include "attributes/T_KVIndSymbolicAttributeNode.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "engine/KVIndPartition.h"
#include "engine/_KVIndRange.h"
#include "tests/support/EngineProject.h"
#include "util/KVPtrList.h"

using namespace kvtest;
using Ordered = T_KVIndOrderedAttributeNode<double>;

namespace {
// Marks a record without a value. Such records land in the node's unknown set, so they count in
// neither the sorted list nor a threshold branch.
const double U = NAN;

// Root of a project over one real object x and a two-valued class.
struct Root : Project {
    // Column order matters here: x must be object 0 and class object 1, because the accessors
    // below fetch the nodes by those indexes.
    Root(const char* name, std::vector<double> x, std::vector<double> cls)
        : Project(name, {real("x", std::move(x)), symbolic("class", {"a", "b"}, std::move(cls))},
                  1) {
        T_KVList<int32_t> none(16, 16);
        motor->newRoot(&none, tree.get());
    }
    // The cast gives null when the column is not stored as double, as happens with small integers,
    // so a test on another storage type needs its own cast.
    Ordered* x() { return dynamic_cast<Ordered*>(tree->getAttributeNode(0)); }
    _KVIndAttributeNode* cls() { return tree->getAttributeNode(1); }
    // Looks up column 0 for the records in the order the set holds them, so comparing the result
    // checks the order of the list as well as its content.
    std::vector<double> valuesOf(const KVIndExampleSet& set) {
        std::vector<double> out;
        for (int32_t i = 0; i < set.getCount(); ++i) {
            double v = -1;
            motor->getAttributedataList(0)->getColumnValue(set.getRecords()[i], 0, &v);
            out.push_back(v);
        }
        return out;
    }
    // The index is not checked, so callers assert the branch count first.
    std::vector<double> branch(KVIndPartition* p, long b) {
        return valuesOf(*p->branchSets[b]->getExampleSet());
    }
};

// A flag of 1 means the range has no bound on that side and the number beside it is ignored: (1,
// 0, 0, 10) reads as everything up to 10.
void expectRange(const _KVIndRange* r, int lowAbsent, double low, int highAbsent, double high) {
    double lo = -1, hi = -1;
    EXPECT_EQ(r->lower(&lo), lowAbsent);
    EXPECT_EQ(r->upper(&hi), highAbsent);
    if (!lowAbsent) {
        EXPECT_EQ(lo, low);
    }
    if (!highAbsent) {
        EXPECT_EQ(hi, high);
    }
}

T_KVList<double> list(std::initializer_list<double> v) {
    T_KVList<double> l(16, 16);
    for (double x : v)
        l.push(x);
    return l;
}
} // namespace

TEST(OrderedNode, ColumnSortsOnceAndRootHoldsEveryRecord) {
    Root p("ord_root", {15, 5, U, 25, 10, 20, 10, U}, {0, 0, 0, 1, 1, 1, 0, 1});
    ASSERT_EQ(p.initResult, 0);
    ASSERT_NE(p.x(), nullptr);
    // The six known values come out ascending with the duplicate 10 kept twice; with the two
    // unknown records they account for all eight.
    EXPECT_EQ(p.valuesOf(*p.x()->getKnown()), (std::vector<double>{5, 10, 10, 15, 20, 25}));
    EXPECT_EQ(p.x()->getUnknown()->getCount(), 2);
}

TEST(OrderedNode, ThresholdsByHand) {
    Root p("ord_thr", {5, 10, 10, 15, 20, 25, U, U}, {0, 0, 0, 1, 1, 1, 0, 1});
    // A threshold is the inclusive upper limit of its branch, and n thresholds give n + 1
    // branches: 10 stays in branch 0, 20 in branch 1, and only 25 passes both.
    ASSERT_EQ(p.x()->setThresholds(list({10, 20})), 0);
    std::unique_ptr<KVIndPartition> part(p.x()->makePartition());
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->getBranchCount(), 3);
    EXPECT_EQ(p.branch(part.get(), 0), (std::vector<double>{5, 10, 10}));
    EXPECT_EQ(p.branch(part.get(), 1), (std::vector<double>{15, 20}));
    EXPECT_EQ(p.branch(part.get(), 2), (std::vector<double>{25}));
    EXPECT_EQ(part->unknowns->getCount(), 2);
    ASSERT_EQ(part->branchRanges.getCount(), 3);
    expectRange(part->branchRanges[0], 1, 0, 0, 10);
    // Neighbouring ranges share a bound. The 10 belongs to the range below, so a lower bound is
    // exclusive and an upper one inclusive.
    expectRange(part->branchRanges[1], 0, 10, 0, 20);
    expectRange(part->branchRanges[2], 0, 20, 1, 0);
    // makePartition uses the thresholds up, so they must be set again before the next split by
    // hand.
    EXPECT_EQ(p.x()->getThresholds().getCount(), 0) << "thresholds serve one split";
    part->deleteBranches();

    // The greatest value as the single threshold: branch 1 is empty.
    ASSERT_EQ(p.x()->setThresholds(list({25})), 0);
    std::unique_ptr<KVIndPartition> last(p.x()->makePartition());
    ASSERT_EQ(last->getBranchCount(), 2);
    // All six known values are at most 25; the two unknown records are not counted in the branch.
    EXPECT_EQ(p.branch(last.get(), 0).size(), 6u);
    EXPECT_EQ(p.branch(last.get(), 1).size(), 0u);
    last->deleteBranches();
}

TEST(OrderedNode, RefusedThresholds) {
    Root p("ord_bad", {5, 10, 15}, {0, 1, 0});
    struct Case {
        const char* name;
        T_KVList<double> t;
    } cases[] = {
        {"below the smallest", list({4})},        {"above the greatest", list({16})},
        {"not increasing", list({10, 10})},       {"NaN", list({NAN})},
        {"NaN after a good one", list({6, NAN})}, {"infinite", list({INFINITY})},
    };
    for (auto& c : cases) {
        // Messages from the case before must go, or the count of exactly one below would not
        // belong to this case.
        p.base.error.clear();
        EXPECT_EQ(p.x()->setThresholds(c.t), 12) << c.name;
        // A refused list leaves nothing behind, not even its good part: in {6, NaN} the 6 is
        // dropped too.
        EXPECT_EQ(p.x()->getThresholds().getCount(), 0) << c.name;
        EXPECT_EQ(p.base.error.getMessages().getCount(), 1) << c.name;
    }
    // Both ends of the column's span, 5 to 15, are allowed, and a threshold need not be a value
    // that occurs, as 14.5 shows.
    EXPECT_EQ(p.x()->setThresholds(list({5, 14.5})), 0);
}

TEST(OrderedNode, IntegerThresholdsOutsideTheStorageAreRefused) {
    Project p("ord_int",
              {Column{"n", 2, {}, {-3, 0, 7, 9}}, symbolic("class", {"a", "b"}, {0, 0, 1, 1})}, 1);
    T_KVList<int32_t> none(16, 16);
    p.motor->newRoot(&none, p.tree.get());
    auto* n = dynamic_cast<T_KVIndOrderedAttributeNode<char>*>(p.tree->getAttributeNode(0));
    ASSERT_NE(n, nullptr) << "small integers are stored in 8 bits";
    // The size has to be judged while the threshold is still a double, since converting a number
    // the 8-bit type cannot hold has no defined result in C++.
    EXPECT_EQ(n->setThresholds(list({1e12})), 12);
    EXPECT_EQ(n->setThresholds(list({-1e12})), 12);
    EXPECT_EQ(n->setThresholds(list({7.9})), 0);
    EXPECT_EQ(n->getThresholds()[0], 7) << "truncated toward zero";
}

TEST(OrderedNode, CutsMakeBranchesAndThresholds) {
    Root p("ord_cuts", {1, 2, 3, 3, 4, 6}, {0, 0, 1, 1, 1, 0});
    // Cuts {2, 5} as an evaluation leaves them.
    p.x()->evaluatePower(p.cls());
    // getCuts gives read-only access to the node's own list. Writing through it replaces what the
    // evaluation found, so the partition depends only on the cuts pushed here.
    auto& cuts = const_cast<T_KVList<int32_t>&>(p.x()->getCuts());
    cuts.clear();
    cuts.push(2);
    cuts.push(5);
    // The first argument is the evaluation's status; 0 lets makePartition use the cuts, whereas
    // the 2 near the end of this test makes it return null.
    p.x()->setEvaluation(0, 0.5, 1);
    std::unique_ptr<KVIndPartition> part(p.x()->makePartition());
    ASSERT_EQ(part->getBranchCount(), 3);
    // Cuts are positions in the sorted list, not values. With 1 2 3 3 4 6, cuts 2 and 5 give
    // positions 0 to 1, 2 to 4, and 5.
    EXPECT_EQ(p.branch(part.get(), 0), (std::vector<double>{1, 2}));
    EXPECT_EQ(p.branch(part.get(), 1), (std::vector<double>{3, 3, 4}));
    EXPECT_EQ(p.branch(part.get(), 2), (std::vector<double>{6}));
    // A bound is the value just before the cut: position 1 holds 2 and position 4 holds 4.
    expectRange(part->branchRanges[0], 1, 0, 0, 2);
    expectRange(part->branchRanges[1], 0, 2, 0, 4);
    expectRange(part->branchRanges[2], 0, 4, 1, 0);
    part->deleteBranches();
    // A cut between two equal values splits by place in the list, not by value.
    cuts.clear();
    // Unlike thresholds, the evaluation stays in force after a split, so changing the cuts is
    // enough. Position 3 falls between the two 3s.
    cuts.push(3);
    std::unique_ptr<KVIndPartition> inside(p.x()->makePartition());
    ASSERT_EQ(inside->getBranchCount(), 2);
    EXPECT_EQ(p.branch(inside.get(), 0), (std::vector<double>{1, 2, 3}));
    // Inside a branch, records are grouped by class and sorted by value within each group: 6 has
    // class 0 and comes before 3 and 4 of class 1.
    EXPECT_EQ(p.branch(inside.get(), 1), (std::vector<double>{6, 3, 4})) << "grouped by class";
    expectRange(inside->branchRanges[0], 1, 0, 0, 3);
    inside->deleteBranches();
    // The cut at 3 is still in the list, but a nonzero status is enough to refuse the split.
    p.x()->setEvaluation(2, 0, 1);
    EXPECT_EQ(p.x()->makePartition(), nullptr);
}

TEST(OrderedNode, BranchOfValue) {
    Root p("ord_bov", {1, 2}, {0, 1});
    // The arguments are low, high, low absent, high absent, which is not the order expectRange
    // takes. Together the three ranges cover the whole line with bounds at 10 and 20.
    _KVIndIntervalRange a(0, 10, 1, 0), b(10, 20, 0, 0), c(20, 0, 0, 1);
    T_KVPtrList<_KVIndRange> three(16, 16);
    // The ranges live on the stack and b is later put in a second list too, so these lists must
    // only borrow their items.
    three.add(&a);
    three.add(&b);
    three.add(&c);
    struct Case {
        double v;
        // 10 and 20 fall in the lower of the two ranges that meet there, and -1e300 lands in
        // branch 0 because that range has no lower bound.
        long branch;
    } cases[] = {{10, 0}, {10.5, 1}, {20, 1}, {21, 2}, {-1e300, 0}};
    for (auto& k : cases)
        EXPECT_EQ(p.x()->branchOfValue(k.v, 0, &three), k.branch) << k.v;
    // The second argument marks the value as unknown: 15 would fall in branch 1, but with the flag
    // set no range is consulted.
    EXPECT_EQ(p.x()->branchOfValue(15, 1, &three), -1);
    T_KVPtrList<_KVIndRange> one(16, 16);
    one.add(&b);
    // With b alone, 5 lies under the exclusive lower bound 10, and a value outside the ranges
    // gives -1 rather than the nearest branch.
    EXPECT_EQ(p.x()->branchOfValue(5, 0, &one), -1);
}

TEST(OrderedNode, PartitionFromRangesMatchesMakePartition) {
    // Same values and limits as the thresholds 10 and 20 set by hand above, so the branches must
    // match that test's.
    Root p("ord_pfr", {5, 10, 10, 15, 20, 25, U, U}, {0, 0, 0, 1, 1, 1, 0, 1});
    _KVIndIntervalRange a(0, 10, 1, 0), b(10, 20, 0, 0), c(20, 0, 0, 1);
    T_KVPtrList<_KVIndRange> ranges(16, 16);
    ranges.add(&a);
    ranges.add(&b);
    ranges.add(&c);
    std::unique_ptr<KVIndPartition> part(p.x()->partitionFromRanges(&ranges));
    ASSERT_EQ(part->getBranchCount(), 3);
    EXPECT_EQ(p.branch(part.get(), 0), (std::vector<double>{5, 10, 10}));
    EXPECT_EQ(p.branch(part.get(), 2), (std::vector<double>{25}));
    EXPECT_EQ(part->unknowns->getCount(), 2)
        << "unknown values go to no branch, as in makePartition";
    // The caller already holds the ranges, and the partition does not record them again.
    EXPECT_EQ(part->branchRanges.getCount(), 0);
    part->deleteBranches();
    // A value in no range reaches no branch either.
    T_KVPtrList<_KVIndRange> two(16, 16);
    two.add(&a);
    two.add(&b);
    std::unique_ptr<KVIndPartition> partial(p.x()->partitionFromRanges(&two));
    ASSERT_EQ(partial->getBranchCount(), 2);
    EXPECT_EQ(p.branch(partial.get(), 1), (std::vector<double>{15, 20}));
    // The two records without a value, plus 25, which lies above b's upper bound of 20.
    EXPECT_EQ(partial->unknowns->getCount(), 3);
    partial->deleteBranches();
}

TEST(OrderedNode, SplitCarriesUnknownRecordsToEveryChildWithTheirWeight) {
    Root p("ord_split", {1, 2, U, 3, 4}, {0, 0, 1, 1, 1});
    ASSERT_EQ(p.x()->setThresholds(list({2})), 0);
    std::unique_ptr<KVIndPartition> part(p.x()->makePartition());
    // Must come before the split, which takes the weights from the partition. Each branch holds
    // two of the four known records, so the unknown one weighs 2/4 = 0.5 in each.
    part->distributeUnknowns(1);
    KVPtrList out(16, 16);
    p.x()->splitToChildren(part.get(), &out);
    ASSERT_EQ(out.getCount(), 2);
    auto* left = static_cast<Ordered*>(out[0]);
    auto* right = static_cast<Ordered*>(out[1]);
    EXPECT_EQ(p.valuesOf(*left->getKnown()), (std::vector<double>{1, 2}));
    EXPECT_EQ(p.valuesOf(*right->getKnown()), (std::vector<double>{3, 4}));
    ASSERT_EQ(left->getUnknown()->getCount(), 1);
    ASSERT_EQ(right->getUnknown()->getCount(), 1);
    EXPECT_DOUBLE_EQ(left->getUnknown()->weightAt(0), 0.5);
    EXPECT_DOUBLE_EQ(right->getUnknown()->weightAt(0), 0.5);
    // The children belong to the caller, since the list holds plain pointers.
    for (long i = 0; i < out.getCount(); ++i)
        delete static_cast<_KVIndAttributeNode*>(out[i]);
    part->deleteBranches();

    // A partition with no records at all: empty children.
    KVIndPartition empty;
    for (int i = 0; i < 3; ++i) {
        auto* starts = new T_KVList<int32_t>(16, 16);
        starts->push(0);
        // Each branch has one group and no records. The number of children follows the branch
        // sets, so three empty nodes are still expected.
        empty.branchSets.add(new KVIndExampleSetByConcept(new KVIndExampleSet(nullptr), 1, starts));
    }
    KVPtrList none(16, 16);
    p.x()->splitToChildren(&empty, &none);
    ASSERT_EQ(none.getCount(), 3);
    for (long i = 0; i < 3; ++i) {
        EXPECT_EQ(static_cast<Ordered*>(none[i])->getKnown()->getCount(), 0);
        delete static_cast<_KVIndAttributeNode*>(none[i]);
    }
    empty.deleteBranches();
}

TEST(OrderedNode, MergeAbsorbSleepAndWake) {
    Root p("ord_merge", {3, 4, 1, 3}, {0, 0, 1, 1});
    auto* col = dynamic_cast<T_KVIndOrderedData<double>*>(p.motor->getAttributedataList(0));
    // Records must be listed in ascending order of value, because the nodes built from these sets
    // are taken as already sorted. The nodes take the sets over; the test deletes none itself.
    auto setOf = [&](std::vector<int32_t> r) {
        auto* s = new KVIndExampleSet(col->getWeights());
        for (int32_t x : r)
            s->getRecords().push(x);
        return s;
    };
    // This node: records 0, 1 (values 3, 4); other: records 2, 3 (values 1, 3).
    Ordered self(col, setOf({0, 1}), setOf({})), other(col, setOf({2, 3}), setOf({}));
    // Merges by value into self: 1 (record 2), 3 (record 3), 3 (record 0), 4 (record 1). The other
    // node keeps its own two records.
    self.mergeSorted(&other);
    EXPECT_EQ(std::vector<int32_t>(self.getKnown()->getRecords().getList(),
                                   self.getKnown()->getRecords().getList() + 4),
              (std::vector<int32_t>{2, 3, 0, 1}))
        << "the other's 3 comes before this node's 3";
    EXPECT_EQ(other.getKnown()->getCount(), 2);

    auto* empty = new Ordered(col, setOf({}), setOf({}));
    auto* given = new Ordered(col, setOf({2, 0}), setOf({1}));
    // Read before the call, because absorbNode takes the given node over and nothing here uses or
    // deletes it afterwards.
    KVIndExampleSet* sets = given->getKnown();
    empty->absorbNode(given);
    EXPECT_EQ(empty->getKnown(), sets) << "an empty node takes the other's sets";
    delete empty;

    Ordered awake(col, setOf({0}), setOf({})), giver(col, setOf({1}), setOf({}));
    // Lists move only into a node that has none; awake already holds record 0, so both nodes keep
    // their single record.
    awake.takeLists(&giver);
    EXPECT_EQ(awake.getKnown()->getCount(), 1);
    EXPECT_EQ(giver.getKnown()->getCount(), 1) << "an awake node takes nothing";

    // Root sleeps and wakes from its column.
    p.x()->releaseLists();
    EXPECT_EQ(p.x()->hasNoLists(), 1);
    // After releasing its lists the root can restore them from the sorted column alone, with the
    // same order as before.
    p.x()->rebuildLists();
    EXPECT_EQ(p.valuesOf(*p.x()->getKnown()), (std::vector<double>{1, 3, 3, 4}));
}

TEST(OrderedNode, AllValuesEqualAndRecordsByConcept) {
    Root p("ord_eq", {3, 3, U, U}, {0, 1, 0, 1});
    // Only known values are compared, so the two unknown records do not stand in the way.
    EXPECT_EQ(p.x()->allValuesEqual(), 1);
    std::unique_ptr<KVIndExampleSetByConcept> root(
        p.x()->createExampleSetByConcept(KVIndExampleSet(nullptr)));
    EXPECT_EQ(root->getGroupStarts()->getCount(), 3);

    Project num("ord_num", {real("x", {4, 1, U, 3, U, 2}), real("y", {1, 2, 3, 4, 5, 6})}, 1);
    T_KVList<int32_t> none(16, 16);
    num.motor->newRoot(&none, num.tree.get());
    const KVIndExampleSetByConcept* set = num.tree->getExampleSetByConcept();
    ASSERT_NE(set, nullptr);
    std::unique_ptr<KVIndExampleSetByConcept> byX(
        num.tree->getAttributeNode(0)->createExampleSetByConcept(*set->getExampleSet()));
    const T_KVList<int32_t>& starts = *byX->getGroupStarts();
    ASSERT_EQ(starts.getCount(), 3);
    EXPECT_EQ(starts[0], 0);
    // Starts hold one entry more than there are groups: positions 0 to 3 are the four records with
    // an x value, 4 and 5 the two without, and the last entry is the total.
    EXPECT_EQ(starts[1], 4);
    EXPECT_EQ(starts[2], 6);
}

TEST(OrderedNode, PowerEvaluation) {
    struct Case {
        const char* name;
        std::vector<double> x, cls;
        int status;
        // A negative value means the power is not checked for that case.
        double power;
        // In the tie case the only place between different values is after the second record, and
        // each side then holds one record of each class, so the cut separates nothing.
        std::vector<int32_t> cuts;
    } cases[] = {
        {"a a b b", {1, 2, 3, 4}, {0, 0, 1, 1}, 0, 0.5, {2}},
        {"all equal", {4, 4, 4, 4}, {0, 1, 0, 1}, 11, 0.0, {}},
        {"one class", {1, 2, 3, 4}, {1, 1, 1, 1}, 11, 0.0, {}},
        {"one known record", {1, U, U, U}, {0, 1, 0, 1}, 11, 0.0, {}},
        {"ties only allow a useless cut", {1, 1, 2, 2}, {0, 1, 0, 1}, 8, -1, {}},
    };
    int k = 0;
    for (auto& c : cases) {
        // A separate project name for each case. The temporary string lasts until the constructor
        // has returned.
        Root p(("ord_pow" + std::to_string(k++)).c_str(), c.x, c.cls);
        double power = -1;
        EXPECT_EQ(p.x()->getPower(&power, 1, p.cls()), c.status) << c.name;
        if (c.power >= 0) {
            EXPECT_NEAR(power, c.power, 1e-12) << c.name;
        }
        EXPECT_EQ(std::vector<int32_t>(p.x()->getCuts().getList(),
                                       p.x()->getCuts().getList() + p.x()->getCuts().getCount()),
                  c.cuts)
            << c.name;
    }
    // The chi-square value of a a b b: a 2x2 table [[2,0],[0,2]].
    Root p("ord_khi", {1, 2, 3, 4}, {0, 0, 1, 1});
    // The power pointer may be null when only the side results of the evaluation are wanted.
    p.x()->getPower(nullptr, 0, p.cls());
    // Every expected cell count is 2 * 2 / 4 = 1, so each of the four cells adds (2 - 1)^2 or (0 -
    // 1)^2, which makes 4.
    EXPECT_NEAR(p.x()->getKhi2(), 4.0, 1e-12);

    // Against a numeric object to analyze the chi-square value is not available.
    Project num("ord_pnum", {real("x", {1, 2, 3, 4}), real("y", {1, 1, 5, 5})}, 1);
    T_KVList<int32_t> none(16, 16);
    num.motor->newRoot(&none, num.tree.get());
    double power = -1;
    EXPECT_EQ(num.tree->getAttributeNode(0)->getPower(&power, 0, num.tree->getAttributeNode(1)), 0);
    // Parting x after 2 leaves y constant on both sides, 1 and 5, so nothing of its spread remains
    // and the power is full.
    EXPECT_DOUBLE_EQ(power, 1.0);
    EXPECT_EQ(num.tree->getAttributeNode(0)->getKhi2(), -1.0);
}

TEST(OrderedNode, CopiesAreIndependent) {
    Root p("ord_copy", {1, 2, 3, 4, U}, {0, 0, 1, 1, 0});
    double power = -1;
    ASSERT_EQ(p.x()->getPower(&power, 0, p.cls()), 0);
    // Set before copying, so that the copy can be seen to carry the mark along with the cuts and
    // the power.
    p.x()->setAlreadyUsed();
    std::unique_ptr<Ordered> copy(static_cast<Ordered*>(p.x()->copyNode()));
    EXPECT_EQ(p.valuesOf(*copy->getKnown()), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(copy->getUnknown()->getCount(), 1);
    EXPECT_EQ(copy->getCuts().getCount(), 1);
    EXPECT_EQ(copy->getRawPower(), p.x()->getRawPower());
    EXPECT_EQ(copy->isAlreadyUsed(), 1);
    // The lists are duplicated, not shared; otherwise releasing the original's lists below would
    // empty the copy.
    EXPECT_NE(copy->getKnown(), p.x()->getKnown());
    p.x()->releaseLists();
    EXPECT_EQ(copy->getKnown()->getCount(), 4) << "the copy keeps its own lists";
    // Copying a node whose lists are released does not rebuild them: the copy starts asleep as
    // well.
    std::unique_ptr<Ordered> asleep(static_cast<Ordered*>(p.x()->copyNode()));
    EXPECT_EQ(asleep->hasNoLists(), 1);
}
