#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "attributes/T_KVIndOrderedAttributeNode.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "engine/KVIndPartition.h"
#include "tests/support/EngineProject.h"
#include "util/KVPtrList.h"

using namespace kvtest;
using Ordered = T_KVIndOrderedAttributeNode<double>;

namespace {
// Children of a split against a plain reading of the partition: a record goes to the branch of
// the last set that holds it, to every branch when it is among the unknowns, to none otherwise;
// in order, with the weight it has in its branch's set, the class code it had, and a tie mark
// when its value equals the one before it in the child.
struct SplitCase {
    const char* name;
    long branches;
    bool unknownValues; // some records have no x value
    bool unknownsToAll; // the partition's unknowns go to every child
    bool ownWeights;    // the branch sets carry weights of their own
    double inNoBranch;  // share of the records in no branch set
    bool smallNode;     // split a child holding a small part of the column
    bool numericTarget; // tie marks but no class codes
    bool evaluated;     // the node was evaluated (marks kept beside its records)
};

constexpr long kRecords = 4003; // not a whole number of map words
constexpr long kEvery = -1, kNone = -2;

struct Fixture {
    std::unique_ptr<Project> project;
    std::mt19937 rng{99};

    explicit Fixture(const SplitCase& c) {
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::vector<double> x, cls, weights;
        for (long r = 0; r < kRecords; ++r) {
            // Few distinct values: long tie runs.
            x.push_back(c.unknownValues && u(rng) < 0.1 ? NAN : std::floor(u(rng) * 60.0));
            cls.push_back(std::floor(u(rng) * 3.0));
            weights.push_back(0.5 + u(rng));
        }
        Column target = c.numericTarget ? real("y", cls) : symbolic("class", {"a", "b", "c"}, cls);
        project = std::make_unique<Project>(std::string("ord_split_") + c.name,
                                            std::vector<Column>{real("x", x), target}, 1,
                                            c.ownWeights ? weights : std::vector<double>{});
        T_KVList<int32_t> none(16, 16);
        project->motor->newRoot(&none, project->tree.get());
        // The root reads its tie marks from the values, as every root after the first tree's
        // does (the sort's tie bits go to the first).
        if (Ordered* node = root()) {
            node->releaseLists();
            node->rebuildLists();
        }
    }
    Ordered* root() { return dynamic_cast<Ordered*>(project->tree->getAttributeNode(0)); }
    _KVIndAttributeNode* target() { return project->tree->getAttributeNode(1); }
    double value(int32_t record) {
        double v = -1;
        project->motor->getAttributedataList(0)->getColumnValue(record, 0, &v);
        return v;
    }
};

KVIndExampleSetByConcept* setOf(const std::vector<int32_t>& records,
                                const std::vector<double>* weights) {
    auto* set = new KVIndExampleSet(nullptr);
    for (size_t i = 0; i < records.size(); ++i) {
        set->getRecords().push(records[i]);
        if (weights) set->getWeights().push((*weights)[i]);
    }
    auto* starts = new T_KVList<int32_t>(16, 16);
    starts->push(0);
    starts->push(int32_t(records.size()));
    return new KVIndExampleSetByConcept(set, 1, starts);
}

std::vector<int32_t> recordsOf(const KVIndExampleSet& set) {
    return {set.getRecords().getList(), set.getRecords().getList() + set.getCount()};
}

std::vector<unsigned char> bytesOf(const KVIndListBytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A partition of the node's records as the case asks, and the branch of every record.
std::unique_ptr<KVIndPartition> partitionOf(const SplitCase& c, Ordered* node, std::mt19937& rng,
                                            std::vector<long>& branchOf) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<std::vector<int32_t>> sets(size_t(c.branches));
    std::vector<std::vector<double>> weights(size_t(c.branches));
    std::vector<int32_t> unknowns;
    branchOf.assign(size_t(kRecords), kNone);
    auto place = [&](int32_t r, bool unknownValue) {
        if (u(rng) < c.inNoBranch) return;
        if (unknownValue && c.unknownsToAll) {
            unknowns.push_back(r);
            branchOf[size_t(r)] = kEvery;
            return;
        }
        // Now and then a record in two sets: the last one holds it.
        const int copies = u(rng) < 0.05 ? 2 : 1;
        for (int k = 0; k < copies; ++k) {
            const long b = long(u(rng) * double(c.branches));
            sets[size_t(b)].push_back(r);
            weights[size_t(b)].push_back(0.25 + u(rng));
            if (branchOf[size_t(r)] == kNone || b > branchOf[size_t(r)]) branchOf[size_t(r)] = b;
        }
    };
    for (int32_t r : recordsOf(*node->getKnown()))
        place(r, false);
    for (int32_t r : recordsOf(*node->getUnknown()))
        place(r, true);
    auto partition = std::make_unique<KVIndPartition>();
    for (long b = 0; b < c.branches; ++b)
        partition->branchSets.add(
            setOf(sets[size_t(b)], c.ownWeights ? &weights[size_t(b)] : nullptr));
    if (!unknowns.empty()) partition->unknowns = setOf(unknowns, nullptr);
    return partition;
}

// A child of the root holding about a fortieth of its records, marks and codes carried down.
Ordered* smallChild(Fixture& f, std::unique_ptr<Ordered>& holder) {
    std::vector<int32_t> kept, rest;
    for (const KVIndExampleSet* list : {f.root()->getKnown(), f.root()->getUnknown()})
        for (int32_t r : recordsOf(*list))
            (r % 40 == 3 ? kept : rest).push_back(r);
    KVIndPartition partition;
    partition.branchSets.add(setOf(kept, nullptr));
    partition.branchSets.add(setOf(rest, nullptr));
    KVPtrList out(16, 16);
    f.root()->splitToChildren(&partition, &out);
    holder.reset(static_cast<Ordered*>(out[0]));
    delete static_cast<_KVIndAttributeNode*>(out[1]);
    partition.deleteBranches();
    return holder.get();
}

void expectChildren(const SplitCase& c, Fixture& f, Ordered* node, const KVIndPartition& partition,
                    const std::vector<long>& branchOf, const KVPtrList& out) {
    ASSERT_EQ(out.getCount(), c.branches);
    const KVIndListBytes& parentCodes = node->getClassCodes();
    // The children carry weights when a set does (spread with a share, the unknowns give the
    // branch sets weights).
    bool weighted = partition.unknowns && partition.unknowns->getExampleSet()->hasWeights();
    for (long b = 0; b < c.branches; ++b)
        weighted = weighted || partition.branchSets[int32_t(b)]->getExampleSet()->hasWeights();
    for (long b = 0; b < c.branches; ++b) {
        auto* child = static_cast<Ordered*>(out[int32_t(b)]);
        std::vector<double> weightIn(size_t(kRecords), 0.0);
        const KVIndExampleSet& set = *partition.branchSets[int32_t(b)]->getExampleSet();
        for (long i = 0; i < set.getCount(); ++i)
            weightIn[size_t(set.getRecords()[int32_t(i)])] = set.weightAt(i);
        for (int side = 0; side < 2; ++side) {
            const KVIndExampleSet& list = side == 0 ? *node->getKnown() : *node->getUnknown();
            const KVIndExampleSet& got = side == 0 ? *child->getKnown() : *child->getUnknown();
            std::vector<int32_t> records;
            std::vector<double> weights;
            std::vector<unsigned char> ties, codes;
            for (long i = 0; i < list.getCount(); ++i) {
                const int32_t r = list.getRecords()[int32_t(i)];
                if (branchOf[size_t(r)] != b && branchOf[size_t(r)] != kEvery) continue;
                ties.push_back(!records.empty() && f.value(r) == f.value(records.back()) ? 1 : 0);
                records.push_back(r);
                weights.push_back(weightIn[size_t(r)]);
                if (side == 0 && !parentCodes.empty()) codes.push_back(parentCodes[size_t(i)]);
            }
            const std::string where =
                std::string(c.name) + ", branch " + std::to_string(b) + (side ? " unknown" : "");
            EXPECT_EQ(recordsOf(got), records) << where;
            if (weighted && got.getCount() > 0) {
                ASSERT_EQ(got.getWeights().getCount(), got.getCount()) << where;
                EXPECT_EQ(std::vector<double>(got.getWeights().getList(),
                                              got.getWeights().getList() + got.getCount()),
                          weights)
                    << where;
            } else {
                EXPECT_FALSE(got.hasWeights()) << where;
            }
            if (side == 1) continue;
            if (!c.evaluated) {
                EXPECT_TRUE(child->getTieMarks().empty()) << where;
                continue;
            }
            EXPECT_EQ(bytesOf(child->getTieMarks()), ties) << where;
            EXPECT_EQ(bytesOf(child->getClassCodes()), codes) << where;
        }
    }
}
// Splits the node by the given partition (a new one as the case asks when none) and compares.
void splitAndCompare(const SplitCase& c, Fixture& f, Ordered* node, KVIndPartition* given = nullptr,
                     const std::vector<long>* givenBranches = nullptr) {
    std::vector<long> branchOf;
    std::unique_ptr<KVIndPartition> made;
    if (!given) made = partitionOf(c, node, f.rng, branchOf);
    KVIndPartition* partition = given ? given : made.get();
    KVPtrList out(16, 16);
    node->splitToChildren(partition, &out);
    expectChildren(c, f, node, *partition, given ? *givenBranches : branchOf, out);
    for (long b = 0; b < out.getCount(); ++b)
        delete static_cast<_KVIndAttributeNode*>(out[int32_t(b)]);
    if (made) made->deleteBranches();
}
} // namespace

TEST(OrderedSplit, ChildrenMatchAPlainReadingOfThePartition) {
    const SplitCase cases[] = {
        {"two", 2, false, false, false, 0.0, false, false, true},
        {"two_unknowns_to_all", 2, true, true, false, 0.0, false, false, true},
        {"two_unknowns_kept_apart", 2, true, false, false, 0.0, false, false, true},
        {"two_holes", 2, true, true, false, 0.2, false, false, true},
        {"two_weights", 2, true, true, true, 0.1, false, false, true},
        {"two_small_node", 2, true, true, false, 0.1, true, false, true},
        {"two_numeric_target", 2, true, true, false, 0.1, false, true, true},
        {"two_not_evaluated", 2, true, true, false, 0.1, false, false, false},
        {"five", 5, true, true, false, 0.1, false, false, true},
        {"five_weights", 5, true, true, true, 0.1, false, false, true},
        {"five_small_node", 5, true, true, false, 0.1, true, false, true},
        {"five_numeric_target", 5, true, false, false, 0.0, false, true, true},
        {"many", 300, true, true, false, 0.1, false, false, true},
        {"many_small_node", 300, true, true, false, 0.1, true, false, true},
    };
    for (const SplitCase& c : cases) {
        Fixture f(c);
        ASSERT_EQ(f.project->initResult, 0) << c.name;
        ASSERT_NE(f.root(), nullptr) << c.name;
        if (c.evaluated) f.root()->evaluatePower(f.target());
        std::unique_ptr<Ordered> holder;
        Ordered* node = c.smallNode ? smallChild(f, holder) : f.root();
        ASSERT_EQ(node->getTieMarks().size(),
                  c.evaluated ? size_t(node->getKnown()->getCount()) : 0u)
            << c.name;
        EXPECT_EQ(node->getClassCodes().empty(), c.numericTarget || !c.evaluated) << c.name;
        splitAndCompare(c, f, node);
    }
}

// The two-way map stays right from one split to the next on the same thread: large and small
// nodes in turn, kept for the next object of the same partition while splits share it.
TEST(OrderedSplit, SuccessiveSplitsOnOneThread) {
    const SplitCase small = {"in_turn", 2, true, true, false, 0.1, true, false, true};
    const SplitCase large = {"in_turn", 2, true, true, false, 0.1, false, false, true};
    Fixture f(small);
    ASSERT_EQ(f.project->initResult, 0);
    f.root()->evaluatePower(f.target());
    std::unique_ptr<Ordered> holder;
    Ordered* child = smallChild(f, holder);
    for (int round = 0; round < 2; ++round) {
        splitAndCompare(small, f, child);
        splitAndCompare(large, f, f.root());
        splitAndCompare(small, f, child);
    }
    // The partitions outlive the sharing, as the engine's do.
    std::vector<std::unique_ptr<KVIndPartition>> partitions;
    {
        KVIndSharedSplits shared(f.root()->getOrderedColumn()->scratch());
        for (const SplitCase* c : {&small, &large, &small}) {
            Ordered* node = c->smallNode ? child : f.root();
            std::vector<long> branchOf;
            partitions.push_back(partitionOf(*c, node, f.rng, branchOf));
            for (int object = 0; object < 2; ++object)
                splitAndCompare(*c, f, node, partitions.back().get(), &branchOf);
        }
    }
    splitAndCompare(small, f, child);
    for (auto& partition : partitions)
        partition->deleteBranches();
}

// A partition the node makes itself, its unknowns spread over the branches as a tree spreads
// them: the children's weights, read from the node's own lists, are those of the branch sets.
// At the root (the engine's weights) and below it (weights of the lists' own), in two and five
// branches, the unknowns spread by weight, in full, or not at all.
TEST(OrderedSplit, PartitionsMadeByTheNodeGiveTheBranchSetsWeights) {
    struct Spread {
        const char* name;
        bool weightedBase;
        long branches;
        long mode; // -1: the unknowns go to no branch
        bool belowRoot;
    };
    const Spread spreads[] = {
        {"root_by_weight", true, 2, 1, false},    {"root_in_full", true, 2, 0, false},
        {"root_not_spread", true, 2, -1, false},  {"root_unit_weights", false, 2, 1, false},
        {"root_five", true, 5, 1, false},         {"below_by_weight", true, 2, 1, true},
        {"below_five_in_full", true, 5, 0, true}, {"below_unit_weights", false, 5, 1, true},
    };
    for (const Spread& s : spreads) {
        const SplitCase c{s.name, s.branches, true, true, s.weightedBase, 0.0, false, false, true};
        Fixture f(c);
        ASSERT_EQ(f.project->initResult, 0) << s.name;
        KVIndNode* owner = f.project->tree.get();
        if (s.belowRoot) {
            T_KVList<double> first(16, 16);
            first.push(30.0);
            ASSERT_EQ(f.project->motor->developWith(owner, 0, first, nullptr, nullptr), 0);
            ASSERT_EQ(owner->getTrueChildrenCount(), 2) << s.name;
            owner = owner->getTrueChild(0);
            owner->wakeUp();
        }
        auto* node = dynamic_cast<Ordered*>(owner->getAttributeNode(0));
        ASSERT_NE(node, nullptr) << s.name;
        ASSERT_GT(node->getUnknown()->getCount(), 0) << s.name;
        EXPECT_EQ(node->getKnown()->hasWeights() != 0, s.belowRoot) << s.name;
        node->evaluatePower(owner->getAttributeNode(1));
        T_KVList<double> thresholds(16, 16);
        for (long b = 1; b < s.branches; ++b)
            thresholds.push(double(b * 25 / s.branches));
        ASSERT_EQ(node->setThresholds(thresholds), 0) << s.name;
        std::unique_ptr<KVIndPartition> partition(node->makePartition());
        ASSERT_TRUE(partition) << s.name;
        if (s.mode >= 0) partition->distributeUnknowns(s.mode);
        std::vector<long> branchOf(size_t(kRecords), kNone);
        for (long b = 0; b < s.branches; ++b)
            for (int32_t r : recordsOf(*partition->branchSets[int32_t(b)]->getExampleSet()))
                branchOf[size_t(r)] = b;
        for (int32_t r : recordsOf(*partition->unknowns->getExampleSet()))
            branchOf[size_t(r)] = kEvery;
        splitAndCompare(c, f, node, partition.get(), &branchOf);
        partition->deleteBranches();
    }
}

// Tie marks and class codes gathered in parts on the threads' behalf are those the evaluation
// gathers itself, and it finds the same cut with them; parts of uneven size, a numeric object
// to analyze (marks only), and a node too small to be worth parts. On a weighted base (with
// unknown values, so that the split's children carry weights) the parts also gather the
// engine's weights in list order for the evaluation and the split, which drops them.
TEST(OrderedSplit, MarksAndCodesGatheredInPartsAreTheEvaluationsOwn) {
    struct PartsCase {
        bool numericTarget;
        long partRecords;
        long parts; // expected
        bool weighted;
    };
    // 4,003 known records; about 3,600 with unknown values.
    const PartsCase cases[] = {{false, 1000, 4, false}, {false, 7, 64, false},
                               {true, 1300, 3, false},  {false, 3000, 0, false},
                               {false, 7, 64, true},    {true, 1100, 3, true},
                               {false, 3000, 0, true}};
    for (const PartsCase& pc : cases) {
        SCOPED_TRACE(testing::Message() << pc.partRecords << (pc.weighted ? " weighted" : ""));
        const SplitCase c = {"parts", 2,     pc.weighted,      false, pc.weighted,
                             0.0,     false, pc.numericTarget, true};
        Fixture own(c), parted(c);
        ASSERT_EQ(own.project->initResult, 0);
        ASSERT_EQ(parted.project->initResult, 0);
        own.root()->evaluatePower(own.target());
        const long parts = parted.root()->evaluationParts(parted.target(), pc.partRecords);
        EXPECT_EQ(parts, pc.parts) << pc.partRecords;
        // Filled out of order, as threads would.
        for (long k = parts - 1; k >= 0; --k)
            parted.root()->fillEvaluationPart(parted.target(), k, parts);
        parted.root()->endEvaluationParts();
        if (parts > 0) {
            EXPECT_EQ(bytesOf(parted.root()->getTieMarks()), bytesOf(own.root()->getTieMarks()));
            EXPECT_EQ(bytesOf(parted.root()->getClassCodes()),
                      bytesOf(own.root()->getClassCodes()));
        } else {
            EXPECT_TRUE(parted.root()->getTieMarks().empty());
        }
        const KVIndExampleSet& known = *parted.root()->getKnown();
        ASSERT_EQ(known.hasWeights() != 0, pc.weighted && parts > 0);
        if (known.hasWeights()) {
            ASSERT_EQ(known.getWeights().getCount(), known.getCount());
            const double* engine = known.getEngineWeights()->getList();
            for (int32_t i = 0; i < known.getCount(); ++i)
                ASSERT_EQ(known.getWeights()[i], engine[known.getRecords()[i]]) << i;
        }
        parted.root()->evaluatePower(parted.target());
        EXPECT_EQ(known.hasWeights() != 0, pc.weighted && parts > 0);
        EXPECT_EQ(bytesOf(parted.root()->getTieMarks()), bytesOf(own.root()->getTieMarks()));
        ASSERT_GT(own.root()->getCuts().getCount(), 0);
        EXPECT_EQ(parted.root()->getCuts().getCount(), own.root()->getCuts().getCount());
        for (int32_t i = 0; i < own.root()->getCuts().getCount(); ++i)
            EXPECT_EQ(parted.root()->getCuts()[i], own.root()->getCuts()[i]);
        double ownPower = -1.0, partedPower = -2.0;
        own.root()->getPower(&ownPower, 1, own.target());
        parted.root()->getPower(&partedPower, 1, parted.target());
        EXPECT_EQ(partedPower, ownPower);
        // The split that follows (here by a threshold given) gives the children the split
        // without parts gives them.
        struct Lists {
            std::vector<int32_t> records;
            std::vector<double> weights;
            bool operator==(const Lists&) const = default;
        };
        auto splitOf = [](Fixture& f) {
            T_KVList<double> threshold(16, 16);
            threshold.push(30.0);
            std::unique_ptr<KVIndPartition> partition(
                f.root()->setThresholds(threshold) == 0 ? f.root()->makePartition() : nullptr);
            std::vector<Lists> lists;
            if (!partition) return lists;
            partition->distributeUnknowns(1);
            KVPtrList out(16, 16);
            f.root()->splitToChildren(partition.get(), &out);
            for (int32_t b = 0; b < out.getCount(); ++b) {
                auto* child = static_cast<Ordered*>(out[b]);
                for (const KVIndExampleSet* set : {child->getKnown(), child->getUnknown()}) {
                    const double* w = set->getWeights().getList();
                    lists.push_back({recordsOf(*set),
                                     std::vector<double>(w, w + set->getWeights().getCount())});
                }
                delete child;
            }
            partition->deleteBranches();
            return lists;
        };
        const std::vector<Lists> children = splitOf(own);
        ASSERT_EQ(children.size(), 4u);
        EXPECT_EQ(children[0].weights.empty(), !pc.weighted);
        EXPECT_TRUE(splitOf(parted) == children);
        EXPECT_FALSE(known.hasWeights());
    }
}

// A partition of the owner's records whose sets leave some of them out (and hold a few twice)
// gives each child only its set's records: the one-bit map, which would put every record in a
// child, is not used for it.
TEST(OrderedSplit, OwnersRecordsLeftOutOfEverySetGoToNoChild) {
    const SplitCase c = {"owner_holes", 2, false, false, false, 0.1, false, false, true};
    Fixture f(c);
    ASSERT_EQ(f.project->initResult, 0);
    f.root()->evaluatePower(f.target());
    std::vector<long> branchOf;
    std::unique_ptr<KVIndPartition> partition = partitionOf(c, f.root(), f.rng, branchOf);
    partition->source = f.root()->getExampleSetByConcept();
    ASSERT_NE(partition->source, nullptr);
    splitAndCompare(c, f, f.root(), partition.get(), &branchOf);
    partition->deleteBranches();
}

// The first root after the engine sorted a column takes its tie marks from the sort: the
// marks it would read from the values. A later root, and a root over orders the data file
// held, read them from the values and evaluate to the same cuts.
TEST(OrderedSplit, TheFirstRootsTieMarksComeFromTheSort) {
    struct MarksCase {
        const char* name;
        double distinct; // values drawn among this many (0: all distinct)
        double unknown;  // share of records with no value
    };
    const MarksCase cases[] = {
        {"runs", 60, 0.1}, {"all_equal", 1, 0.05}, {"no_ties", 0, 0.0}, {"one_word", 3, 0.0}};
    for (const MarksCase& m : cases) {
        SCOPED_TRACE(m.name);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        const long records = std::string(m.name) == "one_word" ? 50 : kRecords;
        std::vector<double> x, cls;
        for (long r = 0; r < records; ++r) {
            const double v = m.distinct > 0 ? std::floor(u(rng) * m.distinct) : u(rng) * 1000.0;
            x.push_back(u(rng) < m.unknown ? NAN : v);
            cls.push_back(std::floor(u(rng) * 3.0));
        }
        Project p(std::string("first_root_") + m.name,
                  {real("x", x), symbolic("class", {"a", "b", "c"}, cls)}, 1);
        ASSERT_EQ(p.initResult, 0);
        T_KVList<int32_t> none(16, 16);
        auto rootOf = [&](KVIndMotor& motor, KVIndTree& tree) {
            motor.newRoot(&none, &tree);
            return dynamic_cast<Ordered*>(tree.getAttributeNode(0));
        };
        Ordered* first = rootOf(*p.motor, *p.tree);
        ASSERT_NE(first, nullptr);
        const KVIndExampleSet& known = *first->getKnown();
        std::vector<unsigned char> plain;
        for (int32_t i = 0; i < known.getCount(); ++i)
            plain.push_back(i > 0 && x[size_t(known.getRecords()[i])] ==
                                         x[size_t(known.getRecords()[i - 1])]);
        EXPECT_EQ(bytesOf(first->getTieMarks()), plain);

        KVIndTree second(p.base.data.get(), p.motor.get(), &p.base.error, nullptr);
        KVIndMotor reopened(p.base.data.get(), p.options.get());
        ASSERT_EQ(reopened.initMotor(nullptr, nullptr), 0);
        KVIndTree third(p.base.data.get(), &reopened, &p.base.error, nullptr);
        const std::vector<int32_t> firstCuts = [&] {
            first->evaluatePower(p.tree->getAttributeNode(1));
            return std::vector<int32_t>(first->getCuts().getList(),
                                        first->getCuts().getList() + first->getCuts().getCount());
        }();
        for (auto [motor, tree] :
             {std::pair{p.motor.get(), &second}, std::pair{&reopened, &third}}) {
            Ordered* later = rootOf(*motor, *tree);
            ASSERT_NE(later, nullptr);
            EXPECT_TRUE(later->getTieMarks().empty());
            later->evaluatePower(tree->getAttributeNode(1));
            EXPECT_EQ(
                std::vector<int32_t>(later->getCuts().getList(),
                                     later->getCuts().getList() + later->getCuts().getCount()),
                firstCuts);
            if (!later->getTieMarks().empty()) {
                EXPECT_EQ(bytesOf(later->getTieMarks()), plain);
            }
        }
    }
}
