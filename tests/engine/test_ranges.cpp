/*
 * Pins down how set ranges and interval ranges intersect, clone and report bounds. The set tests
 * build ranges with makeSet and read them back with codesOf, so order and duplicates count in each
 * comparison. The interval tests pair each bound with an absent flag, where 1 means that side is
 * unlimited.
 */
#include "engine/_KVIndRange.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

_KVIndSetRange makeSet(std::vector<int32_t> codes) {
    _KVIndSetRange set;
    for (int32_t c : codes)
        set.addCode(c);
    return set;
}

std::vector<int32_t> codesOf(const _KVIndSetRange& set) {
    std::vector<int32_t> out;
    for (long i = 0; i < set.getCodes().getCount(); ++i)
        out.push_back(set.getCodes()[i]);
    return out;
}

} // namespace

TEST(SetRange, IntersectKeepsOrderOfCommonCodes) {
    // The result follows the receiving set's order: 3 then 4, although the argument lists 4 first.
    auto set = makeSet({3, 1, 4});
    set.intersect(makeSet({4, 3, 9}));
    EXPECT_EQ(codesOf(set), (std::vector<int32_t>{3, 4}));
    set.intersect(_KVIndSetRange());
    EXPECT_TRUE(codesOf(set).empty());
}

TEST(SetRange, AddCodesKeepsDuplicates) {
    auto set = makeSet({1, 2});
    set.addCodes(makeSet({2, 3}));
    EXPECT_EQ(codesOf(set), (std::vector<int32_t>{1, 2, 2, 3}));
    // Here the argument is also the list being extended, so the four codes must be added once,
    // giving eight.
    set.addCodes(set);
    EXPECT_EQ(codesOf(set).size(), 8u);
}

TEST(SetRange, HasNoBoundsAndClonesIndependently) {
    auto set = makeSet({5, 7});
    // The 42 shows that a set leaves the output untouched when it answers 1.
    double bound = 42.0;
    EXPECT_EQ(set.lower(&bound), 1);
    EXPECT_EQ(set.upper(&bound), 1);
    EXPECT_EQ(bound, 42.0);
    std::unique_ptr<_KVIndRange> copy(set.clone());
    copy->intersect(makeSet({7}));
    EXPECT_EQ(codesOf(set), (std::vector<int32_t>{5, 7}));
    EXPECT_EQ(codesOf(static_cast<_KVIndSetRange&>(*copy)), (std::vector<int32_t>{7}));
}

struct IntervalCase {
    _KVIndIntervalRange a, b;
    double low, high;
    int lowAbsent, highAbsent;
};

TEST(IntervalRange, IntersectTakesTighterBounds) {
    // Fills a bound flagged absent; in the first case, using this 0 as an upper bound would give 0
    // instead of 5.
    const double any = 0.0;
    std::vector<IntervalCase> cases = {
        {{2, 5, 0, 0}, {3, any, 0, 1}, 3, 5, 0, 0},
        {{any, 5, 1, 0}, {1, 7, 0, 0}, 1, 5, 0, 0},
        {{4, 6, 0, 0}, {1, 2, 0, 0}, 4, 2, 0, 0}, // empty interval is not checked
        {{any, any, 1, 1}, {any, 9, 1, 0}, any, 9, 1, 0},
    };
    for (auto& c : cases) {
        c.a.intersect(c.b);
        double lo = -1, hi = -1;
        EXPECT_EQ(c.a.lower(&lo), c.lowAbsent);
        EXPECT_EQ(c.a.upper(&hi), c.highAbsent);
        if (!c.lowAbsent) {
            EXPECT_EQ(lo, c.low);
        }
        if (!c.highAbsent) {
            EXPECT_EQ(hi, c.high);
        }
    }
}

TEST(IntervalRange, BoundsAndContainment) {
    _KVIndIntervalRange r(10, 20, 0, 0);
    EXPECT_EQ(r.lower(nullptr), 0);
    _KVIndIntervalRange open(0, 20, 1, 0);
    EXPECT_EQ(open.lower(nullptr), 1);
    // The lower bound is exclusive, so 10 lies outside 10 to 20.
    EXPECT_FALSE(r.contains(10));
    EXPECT_TRUE(r.contains(20)); // upper bounds are inclusive
    EXPECT_TRUE(open.contains(-1e300));
    // A nonzero flag such as 5 is stored as 1.
    _KVIndIntervalRange flags(1, 2, 5, 7);
    EXPECT_EQ(flags.lowAbsent, 1);
    std::unique_ptr<_KVIndRange> copy(r.clone());
    // Only the lower bound applies here, raising the copy's from 10 to 15 while r keeps 10.
    copy->intersect(_KVIndIntervalRange(15, 0, 0, 1));
    double lo;
    r.lower(&lo);
    EXPECT_EQ(lo, 10);
    copy->lower(&lo);
    EXPECT_EQ(lo, 15);
}
