/*
 * Checks edits made to a decision tree by hand: grouping and ungrouping branches, cutting,
 * copying, walking and inserting records, with the pre-pruning limits and the counted registry of
 * setups. Many tests start from FourBranches, whose constructor makes a root and splits it at
 * fixed thresholds, so the expected record counts can be worked out by hand. The edits are calls
 * on nodes that answer 0 when done and another code when refused. A successful edit can change the
 * number and the positions of the children, so the tests look them up again by index afterwards.
 */
#include "tests/support/EngineProject.h"

#include "attributes/_KVIndAttributeNode.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "engine/_KVIndRange.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

using namespace kvtest;

namespace {

// x counts 0, 1, 2 and so on while the class alternates, so from two records up the root is never
// of one class and purity cannot be what stops it.
std::vector<Column> sized(int records) {
    Column x = real("x", {}), cls = symbolic("class", {"a", "b"}, {});
    for (int r = 0; r < records; ++r) {
        x.values.push_back(r);
        cls.values.push_back(r % 2);
    }
    return {x, cls};
}

// Root split by hand on size at 3, 5 and 7: (-inf,3] (3,5] (5,7] (7,inf); only (3,5] mixes classes.
struct FourBranches : Project {
    // newRoot has to come first, since developWith splits a node that already holds the records.
    // The thresholds give branches of 3, 2, 2 and 1 records, 8 in all.
    FourBranches() : Project("four", twoClasses(), 2) {
        T_KVList<int32_t> none(16, 16);
        motor->newRoot(&none, tree.get());
        T_KVList<double> t(16, 16);
        for (double v : {3.0, 5.0, 7.0})
            t.push(v);
        motor->developWith(tree.get(), 1, t, nullptr, nullptr);
    }
    KVIndNode* child(long i) { return tree->getTrueChild(i); }
    // The first child listed receives the call, and the list passed to it includes that child.
    // Indexes refer to the children as they stand now and shift after a successful grouping. An
    // empty selection gives -1 and leaves the tree alone.
    int group(std::vector<long> which) {
        T_KVPtrList<KVIndNode> list(16, 16);
        for (long i : which)
            list.add(child(i));
        return list.getCount() ? list[0]->regroupTests(&list) : -1;
    }
};

// lower and upper answer 1 when the interval has no bound on that side and 0 when they have filled
// one in. The number is compared only in the second case, so callers can pass 0 for an absent
// bound.
void expectInterval(const KVIndNode* node, int lowAbsent, double low, int highAbsent, double high) {
    double lo = 0, hi = 0;
    EXPECT_EQ(node->getRange()->lower(&lo), lowAbsent);
    EXPECT_EQ(node->getRange()->upper(&hi), highAbsent);
    if (!lowAbsent) {
        EXPECT_EQ(lo, low);
    }
    if (!highAbsent) {
        EXPECT_EQ(hi, high);
    }
}

} // namespace

TEST(Grouping, ContiguousOrderedBranchesBecomeOne) {
    FourBranches p;
    ASSERT_EQ(p.tree->getTrueChildrenCount(), 4);
    // The branches are listed in reverse, yet (5,7] and (3,5] still join into (3,7], which stands
    // at position 1 and holds 2 + 2 = 4 records.
    EXPECT_EQ(p.group({2, 1}), 0);
    ASSERT_EQ(p.tree->getTrueChildrenCount(), 3);
    expectInterval(p.child(1), 0, 3, 0, 7);
    EXPECT_EQ(p.child(1)->getNumberOfExamples(0), 4.0);
    // The merged branch still stems from the root's test on object 1 and has no test of its own.
    EXPECT_EQ(p.child(1)->getSplittingAttribute(), 1);
    EXPECT_TRUE(p.child(1)->isLeaf());
    // A merged branch can be grouped again: (-inf,3] with 3 records and (3,7] with 4 give (-inf,7]
    // with 7, which has no lower bound.
    EXPECT_EQ(p.group({0, 1}), 0);
    ASSERT_EQ(p.tree->getTrueChildrenCount(), 2);
    expectInterval(p.child(0), 1, 0, 0, 7);
    EXPECT_EQ(p.child(0)->getNumberOfExamples(0), 7.0);
}

TEST(Grouping, OrderedRefusals) {
    FourBranches p;
    ASSERT_EQ(p.tree->getTrueChildrenCount(), 4);
    // The messages are counted below, so the collector must start empty.
    p.base.error.clear();
    // Branches 0 and 2 leave (3,5] out between them, which gives 11. Grouping all four branches of
    // an ordered test is refused with 7. Each refusal adds one message, and the tree keeps its
    // four branches.
    EXPECT_EQ(p.group({0, 2}), 11);
    EXPECT_EQ(p.group({0, 1, 2, 3}), 7);
    EXPECT_EQ(p.tree->getTrueChildrenCount(), 4);
    ASSERT_EQ(p.base.error.getMessages().getCount(), 2);
    EXPECT_STREQ(p.base.error.getMessages()[0],
                 "Cannot group because grouped nodes would not form a continuous interval.");
    T_KVPtrList<KVIndNode> root(16, 16);
    root.add(p.tree.get());
    // The root is not a branch of any test, so grouping it gives 5 and ungrouping it 8. A branch
    // of an ordered test holds an interval, not a list of values, and ungrouping it gives 9.
    EXPECT_EQ(p.tree->regroupTests(&root), 5);
    EXPECT_EQ(p.tree->ungroupTests(), 8);
    EXPECT_EQ(p.child(0)->ungroupTests(), 9);

    // A node of another father cannot be grouped with these.
    T_KVList<double> t(16, 16);
    t.push(4.0);
    // Splitting (3,5] at 4 makes grandchildren of the root, so the list below mixes nodes of two
    // fathers.
    ASSERT_EQ(p.motor->developWith(p.child(1), 1, t, nullptr, nullptr), 0);
    T_KVPtrList<KVIndNode> mixed(16, 16);
    mixed.add(p.child(0));
    mixed.add(p.child(1)->getTrueChild(0));
    EXPECT_EQ(p.child(0)->regroupTests(&mixed), 6);
}

TEST(Grouping, SymbolicBranchesGroupAndUngroupByValue) {
    Column colour = symbolic("colour", {"red", "green", "blue", "white"}, {});
    Column cls = symbolic("class", {"a", "b"}, {});
    for (int r = 0; r < 80; ++r) {
        colour.values.push_back(r % 4);
        // Red is wholly class a, blue and white are wholly class b. Green is mixed: of its 20
        // records the 6 with r = 9, 21, 33, 45, 57 and 69 are class a.
        cls.values.push_back((r % 4 == 0 || (r % 4 == 1 && r % 3 == 0)) ? 0 : 1);
    }
    Project p("symbolic-groups", {colour, cls}, 1);
    ASSERT_TRUE(p.motor);
    T_KVList<int32_t> none(16, 16);
    ASSERT_EQ(p.motor->newRoot(&none, p.tree.get()), 0);
    T_KVList<int32_t> forced(16, 16);
    forced.push(0);
    ASSERT_EQ(p.motor->developOneLevel(p.tree.get(), &forced, nullptr, nullptr), 0);
    ASSERT_GE(p.tree->getTrueChildrenCount(), 2);

    // Ungroup every branch: one branch per value, each marked as used.
    for (long i = 0; i < p.tree->getTrueChildrenCount();) {
        KVIndNode* child = p.tree->getTrueChild(i);
        // The number of values is read before the call, because ungrouping replaces a branch of k
        // values by k branches in the same place. Moving on by k skips the new ones; a branch of
        // one value must also answer 0 and moves on by 1.
        long codes = static_cast<_KVIndSetRange*>(child->getRange())->getCodes().getCount();
        ASSERT_EQ(child->ungroupTests(), 0);
        i += codes;
    }
    ASSERT_EQ(p.tree->getTrueChildrenCount(), 4);
    for (long i = 0; i < 4; ++i) {
        KVIndNode* child = p.tree->getTrueChild(i);
        // The cast to a set range holds because these children come from a test on the symbolic
        // object 0.
        const auto& codes = static_cast<_KVIndSetRange*>(child->getRange())->getCodes();
        ASSERT_EQ(codes.getCount(), 1);
        EXPECT_EQ(child->getNumberOfExamples(0), 20.0);
        EXPECT_TRUE(child->getAttributeNode(0)->isAlreadyUsed());
    }

    // Grouping every branch of a symbolic test is allowed: one branch holds every value.
    T_KVPtrList<KVIndNode> all(16, 16);
    for (long i = 0; i < 4; ++i)
        all.add(p.tree->getTrueChild(i));
    all.add(p.tree->getTrueChild(2)); // listed twice: still grouped once
    ASSERT_EQ(all[1]->regroupTests(&all), 0);
    ASSERT_EQ(p.tree->getTrueChildrenCount(), 1);
    EXPECT_EQ(
        static_cast<_KVIndSetRange*>(p.tree->getTrueChild(0)->getRange())->getCodes().getCount(),
        4);
    // Four branches of 20 records make 80; counting the branch listed twice would give 100.
    EXPECT_EQ(p.tree->getTrueChild(0)->getNumberOfExamples(0), 80.0);
    EXPECT_TRUE(p.tree->isAsleep() || p.tree->getTrueChildrenCount() == 1);
}

TEST(Grouping, UngroupFollowsTheOrderOfTheGroupedRange) {
    Column colour = symbolic("colour", {"red", "green", "blue", "white"}, {});
    Column cls = symbolic("class", {"a", "b"}, {});
    for (int r = 0; r < 80; ++r) {
        colour.values.push_back(r % 4);
        // Only red is class a, so green, blue and white look alike to the split and may come out
        // in one branch. The loop further down brings the tree to one value per branch whatever
        // the split chose.
        cls.values.push_back(r % 4 == 0 ? 0 : 1);
    }
    Project p("ungroup-order", {colour, cls}, 1);
    ASSERT_TRUE(p.motor);
    T_KVList<int32_t> none(16, 16);
    ASSERT_EQ(p.motor->newRoot(&none, p.tree.get()), 0);
    T_KVList<int32_t> forced(16, 16);
    forced.push(0);
    ASSERT_EQ(p.motor->developOneLevel(p.tree.get(), &forced, nullptr, nullptr), 0);
    for (long i = 0; i < p.tree->getTrueChildrenCount();) {
        KVIndNode* child = p.tree->getTrueChild(i);
        long codes = static_cast<_KVIndSetRange*>(child->getRange())->getCodes().getCount();
        ASSERT_EQ(child->ungroupTests(), 0);
        i += codes;
    }
    ASSERT_EQ(p.tree->getTrueChildrenCount(), 4);
    // Reads the first code only, so it identifies a branch as long as that branch holds a single
    // value. The child is looked up on each call, which keeps the answer right after an edit.
    auto codeAt = [&](long i) {
        return static_cast<_KVIndSetRange*>(p.tree->getTrueChild(i)->getRange())->getCodes()[0];
    };
    // Finds a branch by its value, since the position of each value is left to the engine. It
    // gives nullptr when no branch starts with that code, which is checked before pair[0] is used.
    auto childOf = [&](long code) -> KVIndNode* {
        for (long i = 0; i < p.tree->getTrueChildrenCount(); ++i)
            if (codeAt(i) == code) return p.tree->getTrueChild(i);
        return nullptr;
    };
    // Group white with green, white listed first: the range holds {white, green}.
    T_KVPtrList<KVIndNode> pair(16, 16);
    pair.add(childOf(3));
    pair.add(childOf(1));
    ASSERT_NE(pair[0], nullptr);
    ASSERT_NE(pair[1], nullptr);
    ASSERT_EQ(pair[0]->regroupTests(&pair), 0);
    ASSERT_EQ(p.tree->getTrueChildrenCount(), 3);
    // The merged branch is recognised by its two codes: four values over three branches can only
    // be 2 + 1 + 1 here.
    long grouped = -1;
    for (long i = 0; i < 3; ++i)
        if (static_cast<_KVIndSetRange*>(p.tree->getTrueChild(i)->getRange())
                ->getCodes()
                .getCount() == 2)
            grouped = i;
    ASSERT_GE(grouped, 0);
    // The range belongs to the grouped node, so it is read before that node is ungrouped.
    const auto* both = static_cast<_KVIndSetRange*>(p.tree->getTrueChild(grouped)->getRange());
    ASSERT_EQ(both->getCodes()[0], 3);
    ASSERT_EQ(both->getCodes()[1], 1);
    // Ungroup gives {white} then {green} where the group stood.
    ASSERT_EQ(p.tree->getTrueChild(grouped)->ungroupTests(), 0);
    ASSERT_EQ(p.tree->getTrueChildrenCount(), 4);
    // Codes 3 then 1 show that the order comes from the range; sorting by code would put green
    // first.
    EXPECT_EQ(codeAt(grouped), 3);
    EXPECT_EQ(codeAt(grouped + 1), 1);
    for (long i = 0; i < 4; ++i)
        EXPECT_EQ(p.tree->getTrueChild(i)->getNumberOfExamples(0), 20.0) << i;
}

TEST(Editing, CutMakesACollapsedLeaf) {
    FourBranches p;
    KVIndNode* leaf = p.child(0);
    // Cutting a node that is already a leaf answers 0 and still sets leaf reason 1, the same
    // reason a developed node gets when it loses its children.
    EXPECT_EQ(leaf->cut(), 0);
    EXPECT_EQ(leaf->getLeafReason(), 1);
    EXPECT_FALSE(leaf->isAsleep());
    EXPECT_EQ(p.tree->cut(), 0);
    EXPECT_TRUE(p.tree->isLeaf());
    EXPECT_EQ(p.tree->getLeafReason(), 1);
    EXPECT_EQ(p.tree->getForcedAttributes().getCount(), 0);
    EXPECT_FALSE(p.tree->isAsleep());
    // Cutting drops the branches but not the records, so the root still holds its 8.
    EXPECT_EQ(p.tree->getNumberOfExamples(0), 8.0);
}

TEST(Editing, RegroupingMakesOneMultiWayTest) {
    std::vector<double> weights;
    auto columns = generated(800, &weights, false);
    Project p("multiway", columns, 3, weights);
    ASSERT_TRUE(p.motor);
    ASSERT_EQ(p.build(), 0);
    std::vector<KVIndNode*> stack{p.tree.get()};
    while (!stack.empty()) {
        KVIndNode* node = stack.back();
        stack.pop_back();
        for (long i = 0; i < node->getTrueChildrenCount(); ++i) {
            KVIndNode* child = node->getTrueChild(i);
            // getSplittingAttribute is the object of the father's test that made this child,
            // getNextSplittingAttribute the object the child itself splits on. If they were equal,
            // the two tests could have been one test with more thresholds. Objects of type 0 are
            // left out of the check, and so is the root, which has no father.
            if (!child->isLeaf() &&
                p.base.data->attributeType(child->getSplittingAttribute()) != 0) {
                EXPECT_NE(child->getNextSplittingAttribute(), child->getSplittingAttribute());
            }
            stack.push_back(child);
        }
    }
}

TEST(PrePruning, DepthAndRecordLimits) {
    struct Case {
        int records;
        int32_t depthLimit, maxDepth, numberLimit, minRecords;
        int stops;
    } cases[] = {
        {10, 1, 0, 0, 0, 1},                        // the root is at depth 0
        {10, 0, 0, 0, 0, 0},  {10, 1, -1, 0, 0, 0}, // compared unsigned
        {10, 0, 4, 1, 10, 1}, {11, 0, 4, 1, 10, 0},
    };
    for (const Case& c : cases) {
        Project p("limits", sized(c.records), 1);
        ASSERT_TRUE(p.motor);
        T_KVList<int32_t> none(16, 16);
        ASSERT_EQ(p.motor->newRoot(&none, p.tree.get()), 0);
        // Options 1 and 3 switch the two limits on, options 2 and 4 hold their values. They are
        // set after the engine was made and must still take effect.
        p.options->set(1, c.depthLimit);
        p.options->set(2, c.maxDepth);
        p.options->set(3, c.numberLimit);
        p.options->set(4, c.minRecords);
        EXPECT_EQ(p.tree->stopTestsBefore(), c.stops) << c.records << " " << c.maxDepth;
        EXPECT_EQ(p.tree->stopTestsAfter(nullptr), 0);
    }
}

TEST(PrePruning, NumericVarianceAgainstTheRoot) {
    // Adding 1e12 leaves each variance as it was, but the squares grow to about 1e24, where a
    // double can no longer hold a difference of 0.25. A variance taken from plain sums of squares
    // would fail the second round.
    for (double offset : {0.0, 1e12}) {
        Column x = real("x", {}), y = real("y", {});
        for (int r = 0; r < 20; ++r) {
            x.values.push_back(r + 1);
            y.values.push_back(offset + (r < 10 ? r % 2 : (r % 2) * 100.0));
        }
        Project p("variance", {x, y}, 1);
        ASSERT_TRUE(p.motor);
        T_KVList<int32_t> none(16, 16);
        ASSERT_EQ(p.motor->newRoot(&none, p.tree.get()), 0);
        // The depth limit is switched off so that only the variance can decide.
        p.options->set(1, int32_t(0));
        EXPECT_EQ(p.tree->stopTestsBefore(), 0);
        T_KVList<double> t(16, 16);
        // The threshold separates the first ten records, where y alternates between 0 and 1, from
        // the last ten, where it alternates between 0 and 100. Over all twenty the variance is
        // 2500.25 - 25.25 * 25.25 = 1862.6875, so 0.25 is negligible beside the root and 2500 is
        // not.
        t.push(10.0);
        ASSERT_EQ(p.motor->developWith(p.tree.get(), 0, t, nullptr, nullptr), 0);
        EXPECT_EQ(p.tree->getTrueChild(0)->stopTestsBefore(), 1) << offset; // variance 0.25
        EXPECT_EQ(p.tree->getTrueChild(1)->stopTestsBefore(), 0) << offset; // variance 2500
    }
}

TEST(Registry, EqualSetupsShareOneCountedEntry) {
    Project p("registry", twoClasses(), 2);
    ASSERT_TRUE(p.motor);
    KVIndPreferences a(*p.options), b(*p.options);
    b.set(2, int32_t(7));
    // registerPref counts the setup the engine holds at that moment. The uses of a are 3 + 1 = 4
    // and those of b are 2, in two entries ordered by first use.
    p.motor->setPreferences(&a);
    for (int i = 0; i < 3; ++i)
        p.tree->registerPref();
    p.motor->setPreferences(&b);
    const KVIndPreferences* lastB = nullptr;
    for (int i = 0; i < 2; ++i)
        lastB = p.tree->registerPref();
    p.motor->setPreferences(&a);
    const KVIndPreferences* last = p.tree->registerPref();
    ASSERT_EQ(p.tree->getPrefCount(), 2);
    EXPECT_EQ(p.tree->getPrefUseCount(0), 4);
    EXPECT_EQ(p.tree->getPrefUseCount(1), 2);
    EXPECT_EQ(last, p.tree->findPref(0));
    EXPECT_EQ(p.tree->findPrefIndex(&b), 1);
    // An index outside 0 to 1 gives nullptr and must not change any count.
    EXPECT_EQ(p.tree->registerPrefIndex(-1), nullptr);
    EXPECT_EQ(p.tree->registerPrefIndex(2), nullptr);
    EXPECT_EQ(p.tree->getPrefUseCount(0), 4);

    // lastB points to the tree's own entry, so this takes its count from 2 to 1. findPrefIndex
    // compares contents, whereas releasing compares addresses.
    p.tree->unregisterPref(lastB);
    // Release goes by identity: the setup itself is not the tree's entry.
    p.tree->unregisterPref(&b);
    EXPECT_EQ(p.tree->getPrefUseCount(1), 1);
    // The last use goes, and the entry with it; registering b afterwards makes a new one.
    p.tree->unregisterPref(lastB);
    ASSERT_EQ(p.tree->getPrefCount(), 1);
    p.motor->setPreferences(&b);
    p.tree->registerPref();
    EXPECT_EQ(p.tree->getPrefCount(), 2);

    // A setup differing only in a key with a fixed answer is another entry.
    KVIndPreferences c(a);
    c.set(12, int32_t(3));
    p.motor->setPreferences(&c);
    p.tree->registerPref();
    EXPECT_EQ(p.tree->getPrefCount(), 3);
    // a, b and c are destroyed before p, so the engine is given back the setup that p owns.
    p.motor->setPreferences(p.options.get());
}

TEST(Tree, CopyIsDeepAndSharesNothing) {
    FourBranches p;
    p.child(1)->SetName(cstr("second"));
    p.child(2)->setColor(0x00FF00);
    p.tree->setName("model");
    std::unique_ptr<KVIndTree> copy(p.tree->copy());
    EXPECT_STREQ(copy->getName(), "model");
    ASSERT_EQ(copy->getTrueChildrenCount(), 4);
    EXPECT_NE(copy->getTreePreferences(), p.tree->getTreePreferences());
    ASSERT_EQ(copy->getPrefCount(), p.tree->getPrefCount());
    EXPECT_EQ(copy->getPrefUseCount(0), p.tree->getPrefUseCount(0));
    // The copy's current setup must be an entry of its own registry, not a pointer into the
    // source's.
    EXPECT_EQ(copy->getRegisteredPreferences(), copy->findPref(0));
    for (long i = 0; i < 4; ++i) {
        KVIndNode* c = copy->getTrueChild(i);
        EXPECT_EQ(c->getFather(), copy.get());
        EXPECT_EQ(c->getRoot(), copy.get());
        EXPECT_EQ(c->getDepth(), 1u);
        EXPECT_NE(c->getRange(), p.child(i)->getRange());
        EXPECT_EQ(c->getNumberOfExamples(0), p.child(i)->getNumberOfExamples(0));
    }
    EXPECT_STREQ(copy->getTrueChild(1)->GetName().c(), "second");
    EXPECT_EQ(copy->getTrueChild(2)->_getBkgColor(), 0x00FF00);
    // Editing the copy leaves the source alone.
    copy->getTrueChild(0)->cut();
    T_KVPtrList<KVIndNode> pair(16, 16);
    pair.add(copy->getTrueChild(0));
    pair.add(copy->getTrueChild(1));
    EXPECT_EQ(pair[0]->regroupTests(&pair), 0);
    EXPECT_EQ(p.tree->getTrueChildrenCount(), 4);
    p.tree.reset();
    EXPECT_EQ(copy->getTrueChildrenCount(), 3);
}

namespace {
struct Walk {
    int visits = 0;
    // visits is at least 1 when it is compared, so 0 means the walk is never stopped.
    int stopAt = 0;
    KVIndNode* cutAt = nullptr;
};

int walkVisit(KVIndNode* node, void* user) {
    auto* w = static_cast<Walk*>(user);
    ++w->visits;
    if (node == w->cutAt) node->cut(); // its children were not yet queued: nothing dangles
    return w->visits == w->stopAt ? 3 : 0;
}

int skipRoot(KVIndNode* node, void*) {
    // A negative answer is not handed back as a stop code: the walk over the tree still ends with
    // 0.
    return node->isRoot() ? -1 : 0;
}
} // namespace

TEST(Tree, WalksVisitFatherFirstAndStopOnRequest) {
    FourBranches p;
    Walk two{0, 2, nullptr};
    EXPECT_EQ(p.tree->forEachNodeBefore(walkVisit, &two), 3);
    EXPECT_EQ(two.visits, 2);
    Walk all;
    EXPECT_EQ(p.tree->forEachNodeBefore(walkVisit, &all), 0);
    EXPECT_EQ(all.visits, 5);
    // Cutting the root during its own visit leaves no children to go on to, so one visit is made
    // instead of five.
    Walk cutting{0, 0, p.tree.get()};
    EXPECT_EQ(p.tree->forEachNodeBefore(walkVisit, &cutting), 0);
    EXPECT_EQ(cutting.visits, 1);
    EXPECT_EQ(p.tree->forEachNodeAfter(skipRoot, nullptr), 0);
}

TEST(Tree, CollectsNodesByShareOfAValue) {
    FourBranches p;
    struct Case {
        int32_t value;
        double threshold;
        int expected;
    } cases[] = {
        {0, 1.0, 0},  // a share is never above 1
        {0, -1.0, 5}, // every node, the empty ones too
        {0, 0.5, 1},  // class yes: (-inf,3] alone; the root and (3,5] hold exactly one half
        {1, 0.49, 4}, // class no: the root, (3,5] at 0.5, (5,7] and (7,inf)
    };
    for (const Case& c : cases) {
        T_KVPtrList<KVIndNode> nodes(16, 16);
        p.tree->collectNodesWhereGoodValueDistribution(&nodes, 2, c.value, c.threshold);
        EXPECT_EQ(nodes.getCount(), c.expected) << c.value << " " << c.threshold;
    }
}

TEST(Editing, OrderedRangesSortInATotalOrder) {
    FourBranches p;
    ASSERT_EQ(p.tree->getTrueChildrenCount(), 4);
    KVIndNode* a = p.child(0);
    KVIndNode* b = p.child(1);
    // The comparison takes pointers to node pointers, as a qsort callback does when it sorts an
    // array of nodes.
    EXPECT_EQ(KVIndNode::cmpOrdRanges(&a, &a), 0); // a sort needs "equal" to be answered
    EXPECT_EQ(KVIndNode::cmpOrdRanges(&a, &b), -1);
    EXPECT_EQ(KVIndNode::cmpOrdRanges(&b, &a), 1);
    KVIndNode* last = p.child(3); // no upper bound
    EXPECT_EQ(KVIndNode::cmpOrdRanges(&last, &a), 1);
    EXPECT_EQ(KVIndNode::cmpOrdRanges(&a, &last), -1);
}

// Columns and statistics keep addresses into the engine and the nodes.
static_assert(!std::is_copy_constructible_v<KVIndMotor> && !std::is_copy_assignable_v<KVIndMotor>);
static_assert(!std::is_copy_constructible_v<KVIndNode> && !std::is_copy_constructible_v<KVIndTree>);

TEST(Tree, InsertedRecordsFlowDownTheTests) {
    FourBranches p;
    ASSERT_EQ(p.tree->getTrueChildrenCount(), 4);
    T_KVList<int32_t> records(16, 16);
    for (int32_t r : {1, 8, 5, 0, 99}) // record numbers; 0 and 99 are not records of the base
        records.push(r);
    ASSERT_EQ(p.motor->insertExamples(p.tree.get(), records), 0);
    // Records 1, 8 and 5 are counted a second time, so 8 becomes 11. They fall into (-inf,3],
    // (7,inf) and (3,5], which turns 3, 2, 2, 1 into 4, 3, 2, 2.
    EXPECT_EQ(p.tree->getNumberOfExamples(0), 11.0);
    const double expected[] = {4, 3, 2, 2};
    for (long i = 0; i < 4; ++i)
        EXPECT_EQ(p.child(i)->getNumberOfExamples(0), expected[i]) << i;
    EXPECT_TRUE(p.tree->isAsleep());
    // The statistics below took the records too: the mixed branch still splits.
    T_KVList<double> t(16, 16);
    t.push(4.0);
    EXPECT_EQ(p.motor->developWith(p.child(1), 1, t, nullptr, nullptr), 0);
    // The upper half (4,5] holds record 5 twice, once from the base and once inserted.
    EXPECT_EQ(p.child(1)->getTrueChild(1)->getNumberOfExamples(0), 2.0);
}
