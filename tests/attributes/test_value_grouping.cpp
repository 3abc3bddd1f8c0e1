#include <gtest/gtest.h>

#include "attributes/KVIndContingencyTable.h"
#include "attributes/KVIndMomentsTable.h"
#include "attributes/KVIndValueGrouping.h"
#include "engine/_KVIndRange.h"

namespace {
// Table of V value columns from cells[class][value], two classes, nothing unknown.
KVIndContingencyTable table(std::vector<std::vector<double>> cells) {
    const long V = long(cells[0].size());
    KVIndContingencyTable t(V + 2, long(cells.size()));
    t.clear();
    for (size_t r = 0; r < cells.size(); ++r)
        for (long v = 0; v < V; ++v)
            t.cell(long(r), v) = cells[r][size_t(v)];
    t.computeMargins();
    return t;
}
} // namespace

TEST(ValueGrouping, OnlyOneValueWithRecords) {
    auto t = table({{3, 0.00005, 0}, {1, 0, 0}});
    KVIndValueGroups groups = {{7}};
    double power = 9;
    EXPECT_EQ(kvindGroupingSearch(t, 3, {}, {}, &power, groups), 11);
    EXPECT_EQ(power, 0.0);
    EXPECT_EQ(groups, (KVIndValueGroups{{7}})) << "groups left as they were";
}

TEST(ValueGrouping, WithoutSubsetsOneGroupPerValue) {
    auto t = table({{2, 0, 1}, {0, 2, 1}});
    KVIndGroupingOptions o;
    o.subsets = 0;
    KVIndValueGroups groups;
    double power = -1;
    EXPECT_EQ(kvindGroupingSearch(t, 3, o, {}, &power, groups), 0);
    EXPECT_EQ(groups, (KVIndValueGroups{{0}, {1}, {2}}));
    // G = .5; branches: pure, pure, 1-(.5) -> .5 - 2*.5/6
    EXPECT_NEAR(power, 0.5 - 1.0 / 6.0, 1e-12);
}

TEST(ValueGrouping, GreedySearch) {
    KVIndValueGroups groups;
    double power = -1;
    auto perfect = table({{2, 0}, {0, 2}});
    EXPECT_EQ(kvindGroupingSearch(perfect, 2, {}, {}, &power, groups), 0);
    EXPECT_EQ(groups, (KVIndValueGroups{{1}, {0}}));
    EXPECT_DOUBLE_EQ(power, 0.5);

    // Moving value 0 or value 1 first scores the same: the later one moves first.
    auto tie = table({{1, 1, 0}, {0, 0, 2}});
    EXPECT_EQ(kvindGroupingSearch(tie, 3, {}, {}, &power, groups), 0);
    EXPECT_EQ(groups, (KVIndValueGroups{{2}, {1, 0}}));
    EXPECT_DOUBLE_EQ(power, 0.5);
}

TEST(ValueGrouping, AncestorTestsAndEmptyValues) {
    // Values 0 and 1 have no records: set aside in one extra group after the others.
    auto t = table({{0, 0, 2, 0}, {0, 0, 0, 2}});
    KVIndValueGroups groups;
    double power = -1;
    EXPECT_EQ(kvindGroupingSearch(t, 4, {}, {}, &power, groups), 0);
    EXPECT_EQ(groups, (KVIndValueGroups{{3}, {2}, {1, 0}}));

    // An ancestor's branch held values 0, 2 and 3 only.
    _KVIndSetRange range;
    range.addCode(0);
    range.addCode(2);
    range.addCode(3);
    auto t2 = table({{0, 0, 2, 0}, {0, 0, 0, 2}});
    EXPECT_EQ(kvindGroupingSearch(t2, 4, {}, {&range}, &power, groups), 0);
    EXPECT_EQ(groups, (KVIndValueGroups{{3}, {2}, {0}}))
        << "value 1 is in no group; 0 is set aside";
    _KVIndSetRange only3;
    only3.addCode(3);
    auto t3 = table({{0, 0, 2, 0}, {0, 0, 0, 2}});
    EXPECT_EQ(kvindGroupingSearch(t3, 4, {}, {&only3}, &power, groups), 0);
    EXPECT_EQ(groups, (KVIndValueGroups{{3}})) << "a group left empty disappears";
}

TEST(ValueGrouping, MomentsTableAndNothingComputable) {
    // Numeric object to analyze: y constant per value -> a perfect grouping, power 1.
    KVIndMomentsTable m(4);
    m.clear();
    m.add(0, 1, 3);
    m.add(0, 1, 3);
    m.add(1, 1, 8);
    m.computeTotals();
    KVIndValueGroups groups;
    double power = -1;
    EXPECT_EQ(kvindGroupingSearch(m, 2, {}, {}, &power, groups), 0);
    EXPECT_DOUBLE_EQ(power, 1.0);
}
