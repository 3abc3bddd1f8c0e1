/*
 * Exercises the symbolic attribute node on small two-column projects: how it groups value codes,
 * turns groups or ranges into partitions, writes tests as text and SQL, and stores ranges in a
 * binary stream. Each project builds its root through newRoot, after which the tree hands out
 * nodes by column. Groups come from getPower, or from setGroups with setEvaluation, and
 * makePartition needs an evaluation whose status is 0. The code after the last value stands for
 * unknown, so it is 3 with three colours.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "attributes/T_KVIndSymbolicAttributeNode.h"
#include "data/KVBinStream.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "engine/KVIndPartition.h"
#include "engine/_KVIndRange.h"
#include "tests/support/EngineProject.h"
#include "util/KVPtrList.h"
#include "util/cstr.h"

using namespace kvtest;
using Symbolic = T_KVIndSymbolicAttributeNode<unsigned char>;

namespace {
// NaN marks an unknown cell in columns of doubles that otherwise hold value codes or numbers.
const double U = NAN;

// Root of a project over a symbolic colour (red, green, blue) and a two-valued class.
struct Colours : Project {
    Colours(const char* name, std::vector<double> colour, std::vector<double> cls,
            bool unknownIsValue = false)
        : Project(name,
                  {symbolic("colour", {"red", "green", "blue"}, std::move(colour)),
                   symbolic("class", {"a", "b"}, std::move(cls))},
                  1) {
        // One flag per column: unknown counts as a value for colour but not for class. The option
        // is in place before newRoot builds the root.
        if (unknownIsValue) {
            T_KVList<int32_t> flags(16, 16);
            flags.push(1);
            flags.push(0);
            options->set(22, flags);
        }
        T_KVList<int32_t> none(16, 16);
        motor->newRoot(&none, tree.get());
    }
    Symbolic* colour() { return dynamic_cast<Symbolic*>(tree->getAttributeNode(0)); }
    _KVIndAttributeNode* cls() { return tree->getAttributeNode(1); }
};

// Codes go in as listed, and the round trip test relies on that order.
_KVIndSetRange range(std::initializer_list<int32_t> codes) {
    _KVIndSetRange r;
    for (int32_t c : codes)
        r.addCode(c);
    return r;
}
} // namespace

// In {0, U, 0} the unknown is normally ignored and only red remains. Counted as a value it is a
// second one, so the values differ. A column of nothing but unknowns is equal either way.
TEST(SymbolicNode, AllValuesEqual) {
    Colours unknowns("sym_eq", {U, U, U}, {0, 1, 0});
    EXPECT_EQ(unknowns.colour()->allValuesEqual(), 1);
    Colours asValue("sym_eq2", {U, U, U}, {0, 1, 0}, true);
    EXPECT_EQ(asValue.colour()->allValuesEqual(), 1);
    Colours mixed("sym_eq3", {0, U, 0}, {0, 1, 0});
    EXPECT_EQ(mixed.colour()->allValuesEqual(), 1);
    Colours mixedValue("sym_eq4", {0, U, 0}, {0, 1, 0}, true);
    EXPECT_EQ(mixedValue.colour()->allValuesEqual(), 0);
    Colours two("sym_eq5", {0, 2, 0}, {0, 1, 0});
    EXPECT_EQ(two.colour()->allValuesEqual(), 0);
}

TEST(SymbolicNode, EvaluationGroupsAndPartition) {
    // red and green are class a, blue class b: the greedy search ends with {blue} apart.
    Colours p("sym_eval", {0, 1, 2, 2, 0, 1, 2, 2, U}, {0, 0, 1, 1, 0, 0, 1, 1, 0});
    double power = -1;
    EXPECT_EQ(p.colour()->getPower(&power, 1, p.cls()), 0);
    EXPECT_GT(power, 0.0);
    ASSERT_EQ(p.colour()->getGroups().size(), 2u);
    EXPECT_EQ(p.colour()->getGroups()[0], (std::vector<int32_t>{2}));
    EXPECT_EQ(p.colour()->getGroups()[1], (std::vector<int32_t>{1, 0}))
        << "ties move the later value";
    std::unique_ptr<KVIndPartition> part(p.colour()->makePartition());
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->getBranchCount(), 2);
    // Branch 0 gets the four blue records, branch 1 the two red and two green. The unknown colour
    // is no value here and goes to unknowns.
    EXPECT_EQ(part->branchSets[0]->getCount(), 4);
    EXPECT_EQ(part->branchSets[1]->getCount(), 4);
    EXPECT_EQ(part->unknowns->getCount(), 1);
    EXPECT_EQ(part->branchSets[1]->getGroupCount(), part->unknowns->getGroupCount())
        << "grouping by class kept";
    part->deleteBranches();
}

TEST(SymbolicNode, NoPartitionUnlessComputed) {
    Colours p("sym_nopart", {0, 1}, {0, 1});
    p.colour()->setGroups({{0}, {1}});
    // Status 3 blocks the partition even though groups are set. The next test passes 0 and gets
    // one.
    p.colour()->setEvaluation(3, 0, -1);
    EXPECT_EQ(p.colour()->makePartition(), nullptr);
}

TEST(SymbolicNode, UnknownCodeRoutedAlikeByRangesAndGroups) {
    // With the unknown counting as a value, records of unknown colour follow the range that
    // holds the unknown code in both partitions.
    Colours p("sym_route", {0, 1, U, U}, {0, 1, 0, 1}, true);
    p.colour()->setGroups({{0, 3}, {1}});
    p.colour()->setEvaluation(0, 0.5, 1);
    std::unique_ptr<KVIndPartition> made(p.colour()->makePartition());
    ASSERT_NE(made, nullptr);
    // Codes 0 and 3 share the first group: one red record and two unknown ones make 3.
    EXPECT_EQ(made->branchSets[0]->getCount(), 3);
    EXPECT_EQ(made->unknowns->getCount(), 0);

    // The list borrows its pointers. Here they come from made, which has to stay alive while they
    // are used; further down they point to ranges on the stack.
    T_KVPtrList<_KVIndRange> ranges(16, 16);
    for (long i = 0; i < made->branchRanges.getCount(); ++i)
        ranges.add(made->branchRanges[i]);
    std::unique_ptr<KVIndPartition> again(p.colour()->partitionFromRanges(&ranges));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->branchSets[0]->getCount(), 3);
    EXPECT_EQ(again->unknowns->getCount(), 0);
    again->deleteBranches();
    made->deleteBranches();

    // Without it, unknown colours go to no branch in both.
    Colours q("sym_route2", {0, 1, U, U}, {0, 1, 0, 1});
    _KVIndSetRange r0 = range({0}), r1 = range({1});
    T_KVPtrList<_KVIndRange> two(16, 16);
    two.add(&r0);
    two.add(&r1);
    std::unique_ptr<KVIndPartition> plain(q.colour()->partitionFromRanges(&two));
    EXPECT_EQ(plain->unknowns->getCount(), 2);
    plain->deleteBranches();
}

TEST(SymbolicNode, BranchOfValueAndSplit) {
    Colours p("sym_bov", {0, 1}, {0, 1});
    _KVIndSetRange r0 = range({0, 2}), r1 = range({1, 3});
    T_KVPtrList<_KVIndRange> ranges(16, 16);
    ranges.add(&r0);
    ranges.add(&r1);
    EXPECT_EQ(p.colour()->branchOfValue(2, 0, &ranges), 0);
    EXPECT_EQ(p.colour()->branchOfValue(1, 0, &ranges), 1);
    // The second argument marks the value as unknown, and the 0 before it is then ignored: as a
    // colour code it would lead to branch 0.
    EXPECT_EQ(p.colour()->branchOfValue(0, 1, &ranges), 1) << "the unknown code 3";
    T_KVPtrList<_KVIndRange> one(16, 16);
    one.add(&r0);
    EXPECT_EQ(p.colour()->branchOfValue(0, 1, &one), -1);

    // Set on the parent to see that each child made by splitToChildren inherits it.
    p.colour()->setAlreadyUsed();
    KVIndPartition part;
    // Two empty branches are enough, as one child is expected per branch. The test deletes the
    // children itself.
    for (int i = 0; i < 2; ++i) {
        auto* starts = new T_KVList<int32_t>(16, 16);
        starts->push(0);
        part.branchSets.add(new KVIndExampleSetByConcept(new KVIndExampleSet(nullptr), 1, starts));
    }
    KVPtrList out(16, 16);
    p.colour()->splitToChildren(&part, &out);
    ASSERT_EQ(out.getCount(), 2);
    for (long i = 0; i < 2; ++i) {
        EXPECT_EQ(static_cast<Symbolic*>(out[i])->isAlreadyUsed(), 1);
        delete static_cast<_KVIndAttributeNode*>(out[i]);
    }
    part.deleteBranches();
}

TEST(SymbolicNode, TestTexts) {
    Project p("sym_text",
              {symbolic("Col]our", {"red", "it's"}, {0, 1}), symbolic("class", {"a", "b"}, {0, 1})},
              1);
    T_KVList<int32_t> none(16, 16);
    p.motor->newRoot(&none, p.tree.get());
    auto* node = p.tree->getAttributeNode(0);
    // With two values, code 2 is the unknown and is written as a question mark.
    _KVIndSetRange one = range({0}), two = range({0, 1}), unk = range({2});
    cstr text;
    node->writeTest(&text, &two);
    EXPECT_STREQ(text.c(), "Col]our = red, it's");
    cstr u;
    node->writeTest(&u, &unk);
    EXPECT_STREQ(u.c(), "Col]our = ?");
    cstr sql1, sql2;
    // SQL text doubles a closing bracket inside the bracketed name and a quote inside a string.
    // One code is written with =, several with IN.
    node->writeTestSql(&sql1, &one);
    EXPECT_STREQ(sql1.c(), "[Col]]our] = 'red')");
    node->writeTestSql(&sql2, &two);
    EXPECT_STREQ(sql2.c(), "[Col]]our] IN ('red', 'it''s'))");
}

TEST(SymbolicNode, GroupRecordRoundTripAndBadRecords) {
    Colours p("sym_rec", {0, 1}, {0, 1});
    _KVIndSetRange r = range({2, 0, 1});
    std::stringstream buffer;
    {
        // A stringstream is both an input and an output stream, so the cast selects the output
        // constructor.
        KVBinStream out(static_cast<std::ostream*>(&buffer));
        EXPECT_EQ(p.colour()->writeRange(out, &r), 0);
    }
    const std::string bytes = buffer.str();
    {
        std::istringstream in(bytes);
        KVBinStream s(static_cast<std::istream*>(&in));
        _KVIndRange* back = nullptr;
        ASSERT_EQ(p.colour()->readRange(s, &back), 0);
        auto* set = dynamic_cast<_KVIndSetRange*>(back);
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->getCodes().getCount(), 3);
        EXPECT_EQ(set->getCodes()[0], 2);
        EXPECT_EQ(set->getCodes()[2], 1);
        delete back;
    }
    {
        std::string bad = bytes;
        bad[0] = 2; // tag
        std::istringstream in(bad);
        KVBinStream s(static_cast<std::istream*>(&in));
        // The non-null start value shows that readRange itself resets the pointer on failure. It
        // must not be dereferenced.
        _KVIndRange* back = reinterpret_cast<_KVIndRange*>(1);
        EXPECT_EQ(p.colour()->readRange(s, &back), 3);
        EXPECT_EQ(back, nullptr);
    }
    // A record cut short at any of these lengths gives 2, distinct from the 3 for a wrong tag.
    for (size_t cut : {size_t(2), size_t(6), bytes.size() - 1}) {
        std::istringstream in(bytes.substr(0, cut));
        KVBinStream s(static_cast<std::istream*>(&in));
        _KVIndRange* back = nullptr;
        EXPECT_EQ(p.colour()->readRange(s, &back), 2) << cut;
        EXPECT_EQ(back, nullptr);
    }
}

TEST(SymbolicNode, GroupsByClass) {
    // The classes are b, a, unknown, b, so record 1 comes first, then 0 and 3, then 2. The groups
    // therefore end at 1, 3 and 4, and the fourth entry of the starts closes the unknown group.
    Colours p("sym_bc", {0, 1, 2, 0}, {1, 0, U, 1});
    const KVIndExampleSetByConcept* set = p.tree->getExampleSetByConcept();
    ASSERT_NE(set, nullptr);
    const T_KVList<int32_t>& starts = *set->getGroupStarts();
    ASSERT_EQ(starts.getCount(), 4);
    EXPECT_EQ(starts[1], 1);
    EXPECT_EQ(starts[2], 3);
    EXPECT_EQ(starts[3], 4);
    EXPECT_EQ(set->getExampleSet()->getRecords()[0], 1) << "class a first";
    EXPECT_EQ(set->getExampleSet()->getRecords()[3], 2) << "unknown class last";
}

TEST(SymbolicNode, NumericObjectToAnalyze) {
    Project p("sym_num",
              {symbolic("colour", {"red", "green"}, {0, 0, 1, 1}), real("y", {1e9, 1e9, 2e9, 2e9})},
              1);
    T_KVList<int32_t> none(16, 16);
    p.motor->newRoot(&none, p.tree.get());
    double power = -1;
    // The second argument is 0 for a numeric object and 1 for a symbolic one. Each colour has a
    // single y, so the deviation is 0 and power is 1 / log10(10) = 1.
    EXPECT_EQ(p.tree->getAttributeNode(0)->getPower(&power, 0, p.tree->getAttributeNode(1)), 0);
    EXPECT_DOUBLE_EQ(power, 1.0) << "constant y per group, however large";
}

TEST(SymbolicNode, ChiSquareGateSparesTheForcedObject) {
    // A weak association: not significant at 0.1, unless the object is forced here.
    Colours weak("sym_weak", {0, 1, 0, 1, 0, 1}, {0, 0, 1, 1, 0, 1});
    // The power pointer may be null. After status 3 the chi-square can still be read, while the
    // raw power is 0.
    EXPECT_EQ(weak.colour()->getPower(nullptr, 1, weak.cls()), 3);
    EXPECT_GE(weak.colour()->getKhi2(), 0.0);
    EXPECT_EQ(weak.colour()->getRawPower(), 0.0);
    T_KVList<int32_t> forced(16, 16);
    forced.push(0);
    weak.tree->setForcedAttributes(&forced);
    // Drops the rejected result, so that getPower evaluates again with column 0, the colour,
    // forced.
    weak.colour()->resetPower();
    EXPECT_EQ(weak.colour()->getPower(nullptr, 1, weak.cls()), 0);
}
