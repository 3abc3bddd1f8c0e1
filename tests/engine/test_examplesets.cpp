/*
 * Checks how sets of training records carry weights, merge, and are split into the branches of a
 * partition. The helpers turn literals into engine lists and back, and build a grouped set as one
 * flat record list plus the offsets where its groups start. The merge and partition tests take
 * such sets and read back records, weights and group starts, since all three must stay aligned.
 * The last two tests compare runs on worker threads with a single-threaded run on the same input
 * and demand identical results.
 */
#include "engine/KVIndPartition.h"
#include "engine/KVIndWorkers.h"
#include "engine/_KVIndRange.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

// Returns the list by value, so a test can assign it straight through the reference that
// getRecords() gives.
T_KVList<int32_t> longs(std::vector<int32_t> v) {
    T_KVList<int32_t> l(16, 16);
    for (int32_t x : v)
        l.push(x);
    return l;
}

T_KVList<double> doubles(std::vector<double> v) {
    T_KVList<double> l(16, 16);
    for (double x : v)
        l.push(x);
    return l;
}

// Copies a list into a std::vector, so that one EXPECT_EQ compares length, order and content
// together and prints both sides when they differ.
template <class T> std::vector<T> vec(const T_KVList<T>& l) {
    std::vector<T> out;
    for (long i = 0; i < l.getCount(); ++i)
        out.push_back(l[i]);
    return out;
}

// A grouped set over the given groups of record indexes.
KVIndExampleSetByConcept* grouped(std::vector<std::vector<int32_t>> groups,
                                  T_KVList<double>* engine, std::vector<double> ownWeights = {}) {
    // The set and the offset list are handed over as raw pointers. Callers hold only the grouped
    // set that is returned, in a unique_ptr.
    auto* set = new KVIndExampleSet(engine);
    auto* starts = new T_KVList<int32_t>(16, 16);
    // There is one offset more than there are groups: group g covers the positions from starts[g]
    // up to, but not including, starts[g+1]. Groups {0} and {1, 2} give 0, 1, 3, and an empty
    // group repeats the offset before it.
    starts->push(0);
    for (auto& g : groups) {
        for (int32_t r : g)
            set->getRecords().push(r);
        starts->push(set->getCount());
    }
    // Own weights go by position in the flat record list, across group borders. Left empty, the
    // set has none and the engine's weights count.
    for (double w : ownWeights)
        set->getWeights().push(w);
    // The 7 is the grouping object; a partition test reads it back from a branch to see that it is
    // passed on.
    return new KVIndExampleSetByConcept(set, 7, starts);
}

} // namespace

// A null engine list and an empty one mean the same: each record weighs 1. The argument of
// getWeight limits the sum to that many leading records, so 2 of the 3 records give 2.0.
TEST(ExampleSet, WeightWithoutEngineWeightsCountsRecords) {
    KVIndExampleSet set(nullptr);
    set.getRecords() = longs({4, 1, 2});
    EXPECT_EQ(set.getWeight(), 3.0);
    T_KVList<double> empty(16, 16);
    KVIndExampleSet set2(&empty);
    set2.getRecords() = longs({4, 1, 2});
    EXPECT_EQ(set2.getWeight(2), 2.0);
}

TEST(ExampleSet, WeightUsesOwnThenEngineWeights) {
    T_KVList<double> engine = doubles({10, 20, 30});
    KVIndExampleSet set(&engine);
    set.getRecords() = longs({2, 0, 1});
    EXPECT_EQ(set.getWeight(), 60.0);
    EXPECT_EQ(set.getWeight(1), 30.0);
    set.getWeights() = doubles({0.5, 2.0, 4.0});
    EXPECT_EQ(set.getWeight(2), 2.5);
    EXPECT_EQ(set.getWeight(99), 6.5);
}

// Weights must stay parallel to records, so when just one side has them the other side's records
// get an explicit 1.0, whichever side is appended to. With no weights on either side none are
// created.
TEST(ExampleSet, AppendMakesWeightsExplicitWhenOneSideHasThem) {
    KVIndExampleSet plain(nullptr);
    plain.getRecords() = longs({0, 1});
    KVIndExampleSet heavy(nullptr);
    heavy.getRecords() = longs({5});
    heavy.getWeights() = doubles({3.0});
    KVIndExampleSet a = plain;
    a.append(heavy);
    EXPECT_EQ(vec(a.getRecords()), (std::vector<int32_t>{0, 1, 5}));
    EXPECT_EQ(vec(a.getWeights()), (std::vector<double>{1.0, 1.0, 3.0}));
    KVIndExampleSet b = heavy;
    b.append(plain);
    EXPECT_EQ(vec(b.getWeights()), (std::vector<double>{3.0, 1.0, 1.0}));
    KVIndExampleSet c = plain;
    c.append(plain);
    EXPECT_EQ(c.getCount(), 4);
    EXPECT_FALSE(c.hasWeights());
}

// Merging joins group with group instead of putting one list behind the other. Group 0 becomes 0
// then 3, 4, and group 1 becomes 1, 2 then 5, so the offsets move to 0, 3, 6. With factor 1.0 the
// engine weights still hold and no own weights are needed.
TEST(ExampleSetByConcept, MergeInterleavesGroups) {
    T_KVList<double> engine = doubles({1, 2, 3, 4, 5, 6});
    std::unique_ptr<KVIndExampleSetByConcept> a(grouped({{0}, {1, 2}}, &engine));
    std::unique_ptr<KVIndExampleSetByConcept> b(grouped({{3, 4}, {5}}, &engine));
    a->merge(b.get(), 1.0);
    EXPECT_EQ(vec(a->getExampleSet()->getRecords()), (std::vector<int32_t>{0, 3, 4, 1, 2, 5}));
    EXPECT_EQ(vec(*a->getGroupStarts()), (std::vector<int32_t>{0, 3, 6}));
    EXPECT_FALSE(a->getExampleSet()->hasWeights());

    // A factor other than 1 forces own weights. The merged order is 0, 3, 4, 1, 5: records 0 and 1
    // keep their engine weights 1 and 2, while 3, 4 and 5 get half of 4, 5 and 6. The sum is 10.5.
    std::unique_ptr<KVIndExampleSetByConcept> c(grouped({{0}, {1}}, &engine));
    c->merge(b.get(), 0.5);
    EXPECT_EQ(vec(c->getExampleSet()->getWeights()), (std::vector<double>{1, 2, 2.5, 2, 3}));
    EXPECT_EQ(c->getWeight(), 10.5);
}

// The factor 0.25 would call for own weights, but with no records to add the set must stay without
// them.
TEST(ExampleSetByConcept, MergeOfEmptySetChangesNothing) {
    std::unique_ptr<KVIndExampleSetByConcept> a(grouped({{0}, {1}}, nullptr));
    std::unique_ptr<KVIndExampleSetByConcept> empty(grouped({{}, {}}, nullptr));
    a->merge(empty.get(), 0.25);
    EXPECT_FALSE(a->getExampleSet()->hasWeights());
    EXPECT_EQ(a->getCount(), 2);
    // The copy is taken before the set is merged with itself, and must still count its own two
    // records afterwards.
    KVIndExampleSetByConcept copy(*a);
    a->merge(a.get(), 1.0);
    EXPECT_EQ(copy.getCount(), 2);
}

TEST(Partition, BuildKeepsGroupsAndOrder) {
    // The source order is 0, 3, 5, 1, 2, 4, while branchOf is read by record number. Branch 0
    // therefore takes 0 and 5 from the first group and 2 from the second, with offsets 0, 2, 3.
    // Branch 1 takes nothing from the first group, which stays as an empty one: 0, 0, 2.
    std::unique_ptr<KVIndExampleSetByConcept> src(grouped({{0, 3, 5}, {1, 2, 4}}, nullptr));
    // records 0..5 go to branches 0,1,0,2(no branch),1,0
    int32_t branchOf[] = {0, 1, 0, 2, 1, 0};
    // One count for each branch and a last one for the records without a branch. These must agree
    // with branchOf.
    int32_t sizes[] = {3, 2, 1};
    std::unique_ptr<KVIndPartition> p(KVIndPartition::build(*src, branchOf, 2, sizes));
    ASSERT_EQ(p->getBranchCount(), 2);
    EXPECT_EQ(vec(p->branchSets[0]->getExampleSet()->getRecords()),
              (std::vector<int32_t>{0, 5, 2}));
    EXPECT_EQ(vec(*p->branchSets[0]->getGroupStarts()), (std::vector<int32_t>{0, 2, 3}));
    EXPECT_EQ(vec(p->branchSets[1]->getExampleSet()->getRecords()), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(vec(*p->branchSets[1]->getGroupStarts()), (std::vector<int32_t>{0, 0, 2}));
    EXPECT_EQ(vec(p->unknowns->getExampleSet()->getRecords()), (std::vector<int32_t>{3}));
    EXPECT_EQ(p->branchSets[0]->getGroupingObject(), 7);
    p->deleteBranches();
}

TEST(Partition, AllUnknownGivesEmptyBranchesWithGroups) {
    // Three groups need four offsets even in a branch that receives no record, so that groups
    // still match by index. The own weights 2.0 and 3.0 follow their records to the unknowns.
    std::unique_ptr<KVIndExampleSetByConcept> src(grouped({{0}, {1}, {}}, nullptr, {2.0, 3.0}));
    int32_t branchOf[] = {2, 2};
    int32_t sizes[] = {0, 0, 2};
    std::unique_ptr<KVIndPartition> p(KVIndPartition::build(*src, branchOf, 2, sizes));
    for (long b = 0; b < 2; ++b)
        EXPECT_EQ(vec(*p->branchSets[b]->getGroupStarts()), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(vec(p->unknowns->getExampleSet()->getWeights()), (std::vector<double>{2.0, 3.0}));
    p->distributeUnknowns(1); // branch totals 0 and 0: nothing added
    EXPECT_EQ(p->branchSets[0]->getCount(), 0);
    p->deleteBranches();
}

// Mode 1 splits an unknown record by branch weight. Record 4 weighs 2 and the branches weigh 3 and
// 1, so it adds 2 * 3/4 = 1.5 to the first and 0.5 to the second. Mode 0 adds the full weight to
// every branch: 3 + 2 = 5 and 1 + 2 = 3.
TEST(Partition, DistributeUnknownsByBranchWeight) {
    T_KVList<double> engine = doubles({1, 1, 1, 1, 2});
    std::unique_ptr<KVIndExampleSetByConcept> src(grouped({{0, 1, 2, 3}, {4}}, &engine));
    int32_t branchOf[] = {0, 0, 0, 1, 2};
    int32_t sizes[] = {3, 1, 1};
    std::unique_ptr<KVIndPartition> p(KVIndPartition::build(*src, branchOf, 2, sizes));
    p->distributeUnknowns(1);
    EXPECT_EQ(vec(p->branchSets[0]->getExampleSet()->getRecords()),
              (std::vector<int32_t>{0, 1, 2, 4}));
    EXPECT_EQ(vec(p->branchSets[0]->getExampleSet()->getWeights()),
              (std::vector<double>{1, 1, 1, 1.5}));
    EXPECT_EQ(vec(p->branchSets[1]->getExampleSet()->getWeights()), (std::vector<double>{1, 0.5}));
    EXPECT_EQ(p->unknowns->getCount(), 1); // stays in the partition
    p->deleteBranches();

    // Distributing changes the branches in place, so the second mode starts from a newly built
    // partition.
    std::unique_ptr<KVIndPartition> q(KVIndPartition::build(*src, branchOf, 2, sizes));
    q->distributeUnknowns(0);
    EXPECT_EQ(q->branchSets[0]->getWeight(), 5.0);
    EXPECT_EQ(q->branchSets[1]->getWeight(), 3.0);
    q->deleteBranches();
}

// Spread a branch a task on the threads, the unknowns give each branch the records, weights and
// groups that the spread on one thread gives it, to the bit.
TEST(Partition, DistributeUnknownsOnThreadsAsOnOne) {
    // The variable is set only while the workers are constructed and removed right after, so later
    // tests in the same process do not inherit it.
    setenv("ORE_PARALLEL_RECORDS", "0", 1);
    KVIndWorkers workers(3);
    unsetenv("ORE_PARALLEL_RECORDS");
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int32_t records = 2000;
    T_KVList<double> engine(16, 16);
    std::vector<std::vector<int32_t>> groups(3);
    for (int32_t r = 0; r < records; ++r) {
        engine.push(0.5 + u(rng));
        // Neighbouring record numbers land in different groups, so list order and record number
        // differ throughout.
        groups[size_t(r % 3)].push_back(r);
    }
    std::unique_ptr<KVIndExampleSetByConcept> src(grouped(groups, &engine));
    struct Case {
        long branches, mode;
    };
    for (const Case c : {Case{2, 1}, Case{5, 1}, Case{2, 0}, Case{5, 0}}) {
        std::vector<int32_t> branchOf(size_t(records), 0), sizes(size_t(c.branches + 1), 0);
        for (int32_t r = 0; r < records; ++r) {
            // One record in ten unknown, the rest spread unevenly.
            const double x = u(rng);
            // The code equal to the branch count means unknown. Squaring x favours the low
            // branches: with 5 branches, x = 0.5 gives 1.25 and so branch 1, while branch 4 needs
            // x of about 0.9 or more.
            branchOf[size_t(r)] =
                x < 0.1 ? int32_t(c.branches) : int32_t(x * x * double(c.branches));
            ++sizes[size_t(branchOf[size_t(r)])];
        }
        std::unique_ptr<KVIndPartition> one(
            KVIndPartition::build(*src, branchOf.data(), c.branches, sizes.data()));
        std::unique_ptr<KVIndPartition> many(
            KVIndPartition::build(*src, branchOf.data(), c.branches, sizes.data()));
        one->distributeUnknowns(c.mode);
        many->distributeUnknowns(c.mode, &workers);
        EXPECT_EQ(many->unknownShares, one->unknownShares);
        for (int32_t b = 0; b < c.branches; ++b) {
            const KVIndExampleSet& a = *one->branchSets[b]->getExampleSet();
            const KVIndExampleSet& m = *many->branchSets[b]->getExampleSet();
            // Each branch must have grown beyond its known records; otherwise the comparisons
            // below would also pass if nothing had been distributed.
            EXPECT_GT(a.getCount(), sizes[size_t(b)]);
            EXPECT_EQ(vec(m.getRecords()), vec(a.getRecords())) << b;
            EXPECT_EQ(vec(m.getWeights()), vec(a.getWeights())) << b;
            EXPECT_EQ(vec(*many->branchSets[b]->getGroupStarts()),
                      vec(*one->branchSets[b]->getGroupStarts()));
        }
        one->deleteBranches();
        many->deleteBranches();
    }
}

// Built in parts on the threads, a partition from branches in list order holds in each branch
// (and among the unknowns) the records, weights and groups that one pass gives it.
TEST(Partition, BuiltInPartsAsInOnePass) {
    setenv("ORE_PARALLEL_RECORDS", "0", 1);
    KVIndWorkers workers(3);
    unsetenv("ORE_PARALLEL_RECORDS");
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    T_KVList<double> engine(16, 16);
    for (int32_t r = 0; r < 3000; ++r)
        engine.push(0.5 + u(rng));
    struct Case {
        std::vector<int32_t> groupSizes; // an empty group, groups shorter than a part
        long branches;
        bool ownWeights;
    };
    for (const Case& c : {Case{{900, 0, 1100, 7}, 2, false}, Case{{900, 0, 1100, 7}, 5, true},
                          Case{{3, 1, 2, 60}, 3, true}, Case{{2500}, 1, false}}) {
        std::vector<std::vector<int32_t>> groups;
        std::vector<double> own;
        int32_t next = 0;
        for (int32_t size : c.groupSizes) {
            groups.emplace_back();
            for (int32_t i = 0; i < size; ++i) {
                // 7919 shares no factor with 3000, so up to 3000 steps give distinct record
                // numbers in scrambled order (0, 1919, 838, ...), all within the engine's weight
                // list.
                groups.back().push_back((next++ * 7919) % 3000);
                if (c.ownWeights) own.push_back(u(rng));
            }
        }
        std::unique_ptr<KVIndExampleSetByConcept> src(grouped(groups, &engine, own));
        // Branches skewed, one in ten unknown, and codes past the last branch (no branch).
        std::vector<unsigned char> small(static_cast<size_t>(next));
        // The same branch codes in two element types, since buildInListOrder is run with both.
        // They go by position in the list, not by record number as in build.
        std::vector<int32_t> wide(static_cast<size_t>(next));
        for (int32_t i = 0; i < next; ++i) {
            const double x = u(rng);
            // Three ways to have no branch, each for about one record in twenty: a negative code,
            // one well past the end, and the branch count itself. All must end up among the
            // unknowns.
            wide[size_t(i)] = x < 0.05   ? -1
                              : x < 0.1  ? int32_t(c.branches + 3)
                              : x < 0.15 ? int32_t(c.branches)
                                         : int32_t(x * x * double(c.branches));
            // A byte cannot hold -1, so 200 stands in for it, far above the largest branch count
            // used here.
            small[size_t(i)] = wide[size_t(i)] < 0 ? 200 : (unsigned char)(wide[size_t(i)]);
        }
        // Takes over both partitions and deletes them, so it can be fed directly with the results
        // of two builds.
        auto same = [&](KVIndPartition* one, KVIndPartition* many) {
            ASSERT_EQ(many->getBranchCount(), one->getBranchCount());
            EXPECT_EQ(many->source, src.get());
            // Runs one step past the last branch; that extra turn compares the unknowns.
            for (long b = 0; b <= c.branches; ++b) {
                const KVIndExampleSetByConcept* a =
                    b < c.branches ? one->branchSets[b] : one->unknowns;
                const KVIndExampleSetByConcept* m =
                    b < c.branches ? many->branchSets[b] : many->unknowns;
                EXPECT_EQ(vec(m->getExampleSet()->getRecords()),
                          vec(a->getExampleSet()->getRecords()))
                    << b;
                EXPECT_EQ(vec(m->getExampleSet()->getWeights()),
                          vec(a->getExampleSet()->getWeights()))
                    << b;
                EXPECT_EQ(vec(*m->getGroupStarts()), vec(*a->getGroupStarts())) << b;
                EXPECT_EQ(m->getGroupingObject(), a->getGroupingObject());
            }
            one->deleteBranches();
            many->deleteBranches();
            delete one;
            delete many;
        };
        same(KVIndPartition::buildInListOrder(*src, small.data(), c.branches),
             KVIndPartition::buildInListOrder(*src, small.data(), c.branches, &workers));
        same(KVIndPartition::buildInListOrder(*src, wide.data(), c.branches),
             KVIndPartition::buildInListOrder(*src, wide.data(), c.branches, &workers));
    }
}
