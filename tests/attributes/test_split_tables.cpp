/*
 * Checks the tables behind split scoring: a contingency table of weights by class and branch, and
 * a moments table for a numeric y. Contingency tests mostly fill their cells through makeTable,
 * which computes the margins last, and then check gain, chi-square or the spreading of unknowns.
 * Moments tests add weighted records branch by branch. The measures return 0 on success and
 * another code when they can't be computed, passing the result back through a pointer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "attributes/KVIndContingencyTable.h"
#include "attributes/KVIndMomentsTable.h"

namespace {
// Binary-cut contingency table (4 columns) from cells[class][left, right, unknown].
KVIndContingencyTable makeTable(std::initializer_list<std::initializer_list<double>> cells,
                                long extraRows = 0) {
    // extraRows counts the trailing rows of cells that are not classes. Three rows with extraRows
    // 1 make a table of 2 classes whose getRows is 4: two classes, the unknown class and the
    // totals.
    KVIndContingencyTable t(4, long(cells.size()) - extraRows);
    t.clear();
    long r = 0;
    for (auto& row : cells) {
        long c = 0;
        for (double v : row)
            t.cell(r, c++) = v;
        ++r;
    }
    t.computeMargins();
    return t;
}
} // namespace

TEST(ContingencyTable, MarginsLeaveTheUnknownClassRowOut) {
    // Two classes and the unknown-class row.
    KVIndContingencyTable t = makeTable({{2, 1, 1}, {0, 3, 0}, {5, 5, 5}}, 1);
    EXPECT_EQ(t.getRows(), 4);
    EXPECT_DOUBLE_EQ(t.cell(0, 3), 3);
    EXPECT_DOUBLE_EQ(t.cell(1, 3), 3);
    EXPECT_DOUBLE_EQ(t.cell(3, 0), 2);
    EXPECT_DOUBLE_EQ(t.cell(3, 1), 4);
    EXPECT_DOUBLE_EQ(t.cell(3, 2), 1);
    EXPECT_DOUBLE_EQ(t.cell(3, 3), 6);
}

TEST(ContingencyTable, GiniGain) {
    struct Case {
        const char* name;
        KVIndContingencyTable table;
        double power;
    } cases[] = {
        {"perfect split of two equal classes", makeTable({{2, 0, 0}, {0, 2, 0}, {0, 0, 0}}, 1),
         0.5},
        {"all records in one branch", makeTable({{2, 0, 0}, {3, 0, 0}, {0, 0, 0}}, 1), 0.0},
        {"unknown-class row has no effect", makeTable({{2, 0, 0}, {0, 2, 0}, {7, 1, 3}}, 1), 0.5},
        // G = (9+9)/36 = .5; left 3a1b: 1-(9+1)/16 = .375, right 0a2b: 0 -> .5 - 4*.375/6 = .25
        {"uneven split", makeTable({{3, 0, 0}, {1, 2, 0}, {0, 0, 0}}, 1), 0.25},
    };
    for (auto& c : cases) {
        double p = -1;
        EXPECT_EQ(c.table.power(&p), 0) << c.name;
        EXPECT_NEAR(p, c.power, 1e-12) << c.name;
    }
}

// The known weight is only 0.00005 and the 4 sits in the unknown column, so the table counts as
// empty. power returns 2 and still sets p to 0, whereas the moments table leaves it untouched.
TEST(ContingencyTable, EmptyTableIsNotComputable) {
    KVIndContingencyTable t = makeTable({{0.00005, 0, 0}, {0, 0, 4}, {0, 0, 0}}, 1);
    double p = 9;
    EXPECT_EQ(t.power(&p), 2);
    EXPECT_EQ(p, 0.0);
}

TEST(SplitTable, DistributeUnknownsModes) {
    // Left 3, right 0 (empty), unknown 2, one class.
    auto make = [] { return makeTable({{3, 0, 2}, {0, 0, 0}}, 1); };
    {
        auto t = make();
        // Mode 0 gives both unknowns to the left, the only non-empty branch: 3 + 2 = 5.
        t.distributeUnknowns(0);
        EXPECT_DOUBLE_EQ(t.cell(0, 0), 5);
        EXPECT_DOUBLE_EQ(t.cell(0, 1), 0);
        EXPECT_DOUBLE_EQ(t.cell(0, 3), 5);
        EXPECT_DOUBLE_EQ(t.cell(2, 3), 5);
        EXPECT_DOUBLE_EQ(t.cell(0, 2), 2) << "the unknown column keeps its values";
    }
    {
        auto t = make();
        // Equal shares: 2 / 2 = 1 for each branch, so 3 becomes 4.
        t.distributeUnknowns(1);
        EXPECT_DOUBLE_EQ(t.cell(0, 0), 4);
        EXPECT_DOUBLE_EQ(t.cell(0, 1), 1) << "mode 1 feeds empty branches too";
    }
    {
        auto t = makeTable({{3, 1, 2}, {0, 0, 0}}, 1);
        // Shares follow branch weight: left gets 2 * 3/4 = 1.5, right 2 * 1/4 = 0.5.
        t.distributeUnknowns(2);
        EXPECT_DOUBLE_EQ(t.cell(0, 0), 4.5);
        EXPECT_DOUBLE_EQ(t.cell(0, 1), 1.5);
        EXPECT_DOUBLE_EQ(t.cell(2, 0), 4.5) << "the totals row follows";
    }
    {
        auto t = makeTable({{0, 0, 2}, {0, 0, 0}}, 1);
        KVIndContingencyTable before = t;
        t.distributeUnknowns(1);
        for (long r = 0; r < t.getRows(); ++r)
            for (long c = 0; c < 4; ++c)
                EXPECT_EQ(t.cell(r, c), before.cell(r, c)) << "no non-empty branch: unchanged";
    }
    {
        auto t = make();
        KVIndContingencyTable before = t;
        t.distributeUnknowns(7);
        EXPECT_EQ(t.cell(0, 3), before.cell(0, 3)) << "unknown mode: unchanged";
    }
}

TEST(SplitTable, AssignmentAndColumnOperations) {
    KVIndContingencyTable a = makeTable({{1, 2, 3}, {4, 5, 6}, {0, 0, 0}}, 1);
    // A different shape, so that assignment has to take over the columns and rows of a.
    KVIndContingencyTable b(6, 3);
    b = a;
    EXPECT_EQ(b.getColumns(), 4);
    EXPECT_EQ(b.getRows(), 4);
    EXPECT_EQ(b.cell(1, 1), 5);
    b = b;
    EXPECT_EQ(b.cell(1, 1), 5);
    // Column 0 of b changes by column 1 of a. In row 1 this gives 4 - 5 = -1, and addColumn then
    // makes it -1 + 6 = 5.
    b.subtractColumn(0, &a, 1);
    EXPECT_EQ(b.cell(0, 0), -1);
    b.addColumn(0, &a, 2);
    EXPECT_EQ(b.cell(1, 0), 5);
    b.copyColumn(3, &a, 0);
    EXPECT_EQ(b.cell(3, 3), 5);
    std::unique_ptr<_KVIndSplitTable> n(a.newTable(5));
    EXPECT_EQ(n->getColumns(), 5);
    EXPECT_EQ(n->getRows(), 4);
    EXPECT_NE(dynamic_cast<KVIndContingencyTable*>(n.get()), nullptr);
}

// add takes branch, weight and y. The expected power is 1 / log10(10 + D), with D the squared
// deviations from the branch means, so D = 0 gives exactly 1.
TEST(MomentsTable, VarianceMeasure) {
    KVIndMomentsTable t(4);
    t.clear();
    // Constant y within each branch: power 1.
    t.add(0, 1, 1);
    t.add(0, 1, 1);
    t.add(1, 1, 5);
    t.add(1, 2, 5);
    t.computeTotals();
    double p = -1;
    EXPECT_EQ(t.power(&p), 0);
    EXPECT_DOUBLE_EQ(p, 1.0);
    // y 1, 3 on the left: D = 2 -> 1/log10(12).
    t.add(0, 1, 3);
    EXPECT_EQ(t.power(&p), 0);
    EXPECT_NEAR(p, 1.0 / std::log10(10.0 + 8.0 / 3.0), 1e-12);
}

// A branch weight of 0.00001 counts as empty and the unknown record is no branch, so one usable
// branch is left.
TEST(MomentsTable, OneBranchIsNotComputable) {
    KVIndMomentsTable t(4);
    t.clear();
    t.add(0, 1, 3);
    t.add(1, 0.00001, 3);
    t.addUnknown(1, 5);
    double p = 42;
    EXPECT_EQ(t.power(&p), 2);
    EXPECT_EQ(p, 42) << "power untouched";
}

TEST(MomentsTable, LargeValuesStayWithinOne) {
    // Dates around 45000 with spread far below their magnitude: rounding must never give a
    // negative deviation (power above 1) or NaN.
    KVIndMomentsTable t(4);
    t.clear();
    // The sum of 0.3 * y * y reaches about 3e20, where neighbouring doubles lie 65536 apart, so a
    // plain difference of sums could fall far below zero although y is constant.
    for (int i = 0; i < 1000; ++i) {
        t.add(0, 0.1, 45000.1);
        t.add(1, 0.3, 1e9 + 0.7);
    }
    double p = -1;
    EXPECT_EQ(t.power(&p), 0);
    EXPECT_FALSE(std::isnan(p));
    EXPECT_LE(p, 1.0);
}

TEST(ChiSquare, StatisticSkipsTinyExpectedCells) {
    // 2x2: [[10, 0], [0, 10]] -> 20.
    KVIndContingencyTable t = makeTable({{10, 0, 0}, {0, 10, 0}, {0, 0, 0}}, 1);
    double x = -1;
    EXPECT_EQ(t.khi2(&x), 0);
    EXPECT_NEAR(x, 20.0, 1e-12);
    // A class whose row total is 0 has expected 0 in every cell: it adds nothing.
    KVIndContingencyTable u = makeTable({{10, 0, 0}, {0, 10, 0}, {0, 0, 0}, {0, 0, 0}}, 1);
    EXPECT_EQ(u.khi2(&x), 0);
    EXPECT_NEAR(x, 20.0, 1e-12);
    KVIndContingencyTable empty = makeTable({{0, 0, 3}, {0, 0, 0}, {0, 0, 0}}, 1);
    x = 5;
    EXPECT_EQ(empty.khi2(&x), 1);
    EXPECT_EQ(x, 5);
}

TEST(ChiSquare, ProbabilityFromTheTable) {
    // khi2Probability needs only the dimensions, so no cells are filled. Degrees of freedom are (2
    // - 1) * (classes - 1).
    KVIndContingencyTable df1(4, 2); // 2 branches, 2 classes
    struct Case {
        double x, p;
    } cases[] = {
        {3.841455338, 0.05}, {2.705540585, 0.1},    {20.0, 0.0005},
        {1e-9, 0.9995},      {3.92946e-07, 0.9995}, {(3.841455338 + 2.705540585) / 2, 0.075},
    };
    // Extreme values end at 0.0005 and 0.9995. Between entries the result is linear: halfway from
    // 0.05 to 0.1 gives 0.075.
    for (auto& c : cases)
        EXPECT_NEAR(df1.khi2Probability(c.x), c.p, 1e-15) << c.x;
    EXPECT_EQ(df1.khi2Probability(3.841455338), 0.05);
    // A probability equal to the limit is significant. 2.7055 lies just under the tabulated value,
    // so its probability is just over 0.1. The -1 for not available is not significant.
    EXPECT_EQ(KVIndContingencyTable::khi2Significant(df1.khi2Probability(2.705540585), 0.1), 1);
    EXPECT_EQ(KVIndContingencyTable::khi2Significant(df1.khi2Probability(2.7055), 0.1), 0);
    EXPECT_EQ(KVIndContingencyTable::khi2Significant(-1.0, 0.1), 0);

    KVIndContingencyTable df0(4, 1);
    EXPECT_EQ(df0.khi2Probability(0.0), 0.9995);
    KVIndContingencyTable df9(4, 10);
    EXPECT_NEAR(df9.khi2Probability(16.9189776), 0.05, 1e-12);
}

TEST(ChiSquare, ApproximationFromTenDegrees) {
    KVIndContingencyTable df10(4, 11);
    // Wilson-Hilferty near the 0.05 quantile of 10 degrees (18.307).
    EXPECT_NEAR(df10.khi2Probability(18.307), 0.05, 0.002);
    EXPECT_EQ(df10.khi2Probability(2.0), -1.0) << "below the centre: not available";
}
