#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "attributes/KVIndCutSearch.h"

namespace {
// Records 0..n-1 in the given order, weights of their own when given.
KVIndExampleSet makeSet(std::vector<int32_t> records, std::vector<double> weights = {}) {
    KVIndExampleSet s(nullptr);
    for (int32_t r : records)
        s.getRecords().push(r);
    for (double w : weights)
        s.getWeights().push(w);
    return s;
}

KVIndExampleSet ordered(long n) {
    std::vector<int32_t> r;
    for (long i = 0; i < n; ++i)
        r.push_back(int32_t(i));
    return makeSet(r);
}

std::vector<int32_t> tiesOf(std::vector<double> values, int* allEqual = nullptr) {
    T_KVList<int32_t> ties;
    auto set = ordered(long(values.size()));
    int r = kvindTieRuns(values.data(), set.getRecords().getList(), long(values.size()), ties);
    if (allEqual) *allEqual = r;
    return std::vector<int32_t>(ties.getList(), ties.getList() + ties.getCount());
}

struct SymResult {
    int status;
    double power = -7, khi2 = -7;
    std::vector<int32_t> cuts;
};

SymResult symbolic(std::vector<double> values, std::vector<unsigned char> classes, uint32_t k,
                   KVIndCutOptions options = {}, std::vector<double> weights = {},
                   const KVIndExampleSet* unknown = nullptr) {
    std::vector<int32_t> r;
    for (size_t i = 0; i < values.size(); ++i)
        r.push_back(int32_t(i));
    auto set = makeSet(r, weights);
    T_KVList<int32_t> ties;
    kvindTieRuns(values.data(), set.getRecords().getList(), long(values.size()), ties);
    T_KVList<int32_t> cuts;
    SymResult res;
    res.status = kvindBestCutsSymbolic(classes.data(), k, set, unknown, ties, options, &res.power,
                                       &res.khi2, &cuts);
    res.cuts.assign(cuts.getList(), cuts.getList() + cuts.getCount());
    return res;
}
} // namespace

TEST(TieRuns, ListsRunsAndClosesTheList) {
    EXPECT_EQ(tiesOf({5, 7, 7, 7, 9}), (std::vector<int32_t>{1, 3, 5, 0}));
    EXPECT_EQ(tiesOf({5, 7, 7, 9, 9}), (std::vector<int32_t>{1, 2, 3, 4, 0}));
    EXPECT_EQ(tiesOf({1, 2, 3}), (std::vector<int32_t>{3, 0}));
    EXPECT_EQ(tiesOf({4, 4, 5}), (std::vector<int32_t>{0, 1, 3, 0}));
    int all = 0;
    tiesOf({4, 4, 4}, &all);
    EXPECT_EQ(all, 1);
    tiesOf({4}, &all);
    EXPECT_EQ(all, 1);
    tiesOf({4, 4, 5}, &all);
    EXPECT_EQ(all, 0);
}

TEST(BestCutSymbolic, HandComputedCases) {
    KVIndCutOptions noTest;
    noTest.khi2Test = 0;
    struct Case {
        const char* name;
        std::vector<double> values;
        std::vector<unsigned char> classes;
        int status;
        double power;
        std::vector<int32_t> cuts;
    } cases[] = {
        {"one class: one group", {1, 2, 3, 4}, {0, 0, 0, 0}, 8, 0.0, {}},
        {"a a b b", {1, 2, 3, 4}, {0, 0, 1, 1}, 0, 0.5, {2}},
        {"ties a b a b: only cut has gain 0", {1, 1, 2, 2}, {0, 1, 0, 1}, 8, -7, {}},
        // Cuts at 1 and 3 both give 1/6; the leftmost wins.
        {"equal gains: leftmost", {1, 2, 3, 4}, {0, 1, 1, 0}, 0, 1.0 / 6.0, {1}},
        // A tie run holding two classes is never cut inside; both cuts around it score 1/6.
        {"classes change inside a tie run", {1, 2, 2, 3}, {0, 0, 1, 1}, 0, 1.0 / 6.0, {1}},
        {"two adjacent tie runs of one class", {1, 1, 2, 2}, {0, 0, 0, 0}, 8, -7, {}},
    };
    for (auto& c : cases) {
        SymResult r = symbolic(c.values, c.classes, 2, noTest);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_NEAR(r.power, c.power, 1e-12) << c.name;
        EXPECT_EQ(r.cuts, c.cuts) << c.name;
    }
}

TEST(BestCutSymbolic, ChiSquareGate) {
    KVIndCutOptions options; // khi2Test 1 at 0.1
    // 4 records a a b b: 2x2 table [[2,0],[0,2]] -> statistic 4, p < 0.05: significant.
    SymResult ok = symbolic({1, 2, 3, 4}, {0, 0, 1, 1}, 2, options);
    EXPECT_EQ(ok.status, 0);
    EXPECT_NEAR(ok.khi2, 4.0, 1e-12);
    // a b a b b a: best cut is weak; not significant, power untouched, cut appended.
    SymResult weak = symbolic({1, 2, 3, 4, 5, 6}, {0, 1, 0, 1, 1, 0}, 2, options);
    EXPECT_EQ(weak.status, 3);
    EXPECT_EQ(weak.power, -7);
    EXPECT_EQ(weak.cuts.size(), 1u);
    EXPECT_GE(weak.khi2, 0.0);
    options.skipKhi2 = 1;
    SymResult forced = symbolic({1, 2, 3, 4, 5, 6}, {0, 1, 0, 1, 1, 0}, 2, options);
    EXPECT_EQ(forced.status, 0) << "a forced object is never refused";
    EXPECT_EQ(forced.khi2, -7) << "and its chi-square value is not written";
}

TEST(BestCutSymbolic, UnknownClassMovesWithoutTouchingTotals) {
    KVIndCutOptions noTest;
    noTest.khi2Test = 0;
    // Class code 2 is the unknown class (k = 2): a a ? b b.
    SymResult r = symbolic({1, 2, 3, 4, 5}, {0, 0, 2, 1, 1}, 2, noTest);
    EXPECT_EQ(r.status, 0);
    EXPECT_NEAR(r.power, 0.5, 1e-12);
    EXPECT_EQ(r.cuts, (std::vector<int32_t>{2}))
        << "the leftmost of the equal cuts around the unknown class";
    SymResult stray = symbolic({1, 2, 3, 4, 5}, {0, 0, 200, 1, 1}, 2, noTest);
    EXPECT_EQ(stray.status, 0) << "a code past the values reads as the unknown class";
    EXPECT_NEAR(stray.power, 0.5, 1e-12);
}

TEST(BestCutSymbolic, UnknownTestedValuesDistributed) {
    KVIndCutOptions opts;
    opts.khi2Test = 0;
    std::vector<unsigned char> classes = {0, 0, 1, 1, 0, 1};
    // Records 4 and 5 have an unknown tested value.
    KVIndExampleSet unknown = makeSet({4, 5});
    std::vector<int32_t> r = {0, 1, 2, 3};
    auto set = makeSet(r);
    std::vector<double> values = {1, 2, 3, 4};
    T_KVList<int32_t> ties;
    kvindTieRuns(values.data(), set.getRecords().getList(), 4, ties);
    T_KVList<int32_t> cuts;
    double power = -1, khi2 = -1;
    opts.unknownTreatment = 2;
    EXPECT_EQ(
        kvindBestCutsSymbolic(classes.data(), 2, set, &unknown, ties, opts, &power, &khi2, &cuts),
        0);
    // Unknowns spread half/half: left a 2.5 b .5, right a .5 b 2.5 -> gain 0.5 -
    // 6*(1-(6.25+.25)/9)/6.
    EXPECT_NEAR(power, 0.5 - (1.0 - 6.5 / 9.0), 1e-12);
    opts.unknownTreatmentPower = 0;
    cuts.clear();
    EXPECT_EQ(
        kvindBestCutsSymbolic(classes.data(), 2, set, &unknown, ties, opts, &power, &khi2, &cuts),
        0);
    EXPECT_NEAR(power, 0.5, 1e-12) << "ignored entirely";
}

TEST(BestCutNumeric, HandComputedCases) {
    auto run = [](std::vector<double> values, std::vector<double> y, double* power,
                  std::vector<int32_t>* cutsOut, const KVIndExampleSet* unknown = nullptr,
                  KVIndCutOptions opts = {}) {
        auto set = ordered(long(values.size()));
        T_KVList<int32_t> ties;
        kvindTieRuns(values.data(), set.getRecords().getList(), long(values.size()), ties);
        T_KVList<int32_t> cuts;
        int s = kvindBestCutNumeric(y.data(), set, unknown, ties, opts, power, &cuts);
        cutsOut->assign(cuts.getList(), cuts.getList() + cuts.getCount());
        return s;
    };
    double p = -1;
    std::vector<int32_t> cuts;
    EXPECT_EQ(run({1, 2, 3, 4}, {1, 1, 5, 5}, &p, &cuts), 0);
    EXPECT_DOUBLE_EQ(p, 1.0);
    EXPECT_EQ(cuts, (std::vector<int32_t>{2}));
    // Ties 1 1 2 2: only the middle cut is evaluated, even though y favours another.
    EXPECT_EQ(run({1, 1, 2, 2}, {0, 9, 9, 9}, &p, &cuts), 0);
    EXPECT_EQ(cuts, (std::vector<int32_t>{2}));
    // Symmetric y: equal powers at cuts 1 and 3; the smaller wins.
    EXPECT_EQ(run({1, 2, 3, 4}, {0, 5, 5, 0}, &p, &cuts), 0);
    EXPECT_EQ(cuts, (std::vector<int32_t>{1}));
    // Unknown y left of every cut: no cut has two parts with known y.
    const double u = kvindUnknownReal();
    p = -1;
    EXPECT_EQ(run({1, 2, 3}, {u, u, 4}, &p, &cuts), 8);
    EXPECT_EQ(p, -1);
    // Negative integers keep their sign.
    std::vector<double> vals = {1, 2, 3, 4};
    std::vector<short> ys = {-5, -5, 5, 5};
    auto set = ordered(4);
    T_KVList<int32_t> ties;
    kvindTieRuns(vals.data(), set.getRecords().getList(), 4, ties);
    T_KVList<int32_t> c2;
    EXPECT_EQ(kvindBestCutNumeric(ys.data(), set, nullptr, ties, KVIndCutOptions{}, &p, &c2), 0);
    EXPECT_DOUBLE_EQ(p, 1.0);
}

TEST(BestCutNumeric, LargeValuesKeepPrecision) {
    // Dates near 45000 with tenths apart: the stable sums find the obvious cut with power < 1.
    std::vector<double> values, y;
    for (int i = 0; i < 200; ++i) {
        values.push_back(i);
        y.push_back(i < 100 ? 45000.1 + (i % 2) * 0.01 : 46000.5 + (i % 2) * 0.01);
    }
    auto set = ordered(200);
    T_KVList<int32_t> ties, cuts;
    kvindTieRuns(values.data(), set.getRecords().getList(), 200, ties);
    double p = -1;
    EXPECT_EQ(kvindBestCutNumeric(y.data(), set, nullptr, ties, KVIndCutOptions{}, &p, &cuts), 0);
    EXPECT_EQ(cuts[0], 100);
    EXPECT_LE(p, 1.0);
    EXPECT_GT(p, 0.99);
}

// The marks that children inherit give the tie runs the values give; a NaN leaves no marks.
TEST(CutSearch, TieMarksGiveTheSameRunsAsTheValues) {
    const std::vector<std::vector<double>> cases = {
        {5, 7, 7, 7, 9}, {5, 7, 7, 9, 9}, {1, 2, 3}, {4, 4, 4}, {4, 4, 5}, {3}, {},
        {2, 2, 3, 3, 3}};
    for (const auto& values : cases) {
        const long n = long(values.size());
        auto set = ordered(n);
        T_KVList<int32_t> fromValues(16, 16), fromMarks(16, 16);
        std::vector<unsigned char> marks{9};
        const int a = kvindTieRuns(values.data(), set.getRecords().getList(), n, fromValues);
        // The marks give the same answer as the runs.
        EXPECT_EQ(kvindTieMarks(values.data(), set.getRecords().getList(), n, marks), a);
        if (n <= 1) {
            EXPECT_TRUE(marks.empty());
            continue;
        }
        ASSERT_EQ(long(marks.size()), n);
        EXPECT_EQ(kvindTieRunsFromMarks(marks.data(), n, fromMarks), a);
        EXPECT_EQ(
            std::vector<int32_t>(fromMarks.getList(), fromMarks.getList() + fromMarks.getCount()),
            std::vector<int32_t>(fromValues.getList(),
                                 fromValues.getList() + fromValues.getCount()));
    }
    const std::vector<double> withNaN = {1, NAN, 2};
    auto set = ordered(3);
    T_KVList<int32_t> ties(16, 16);
    std::vector<unsigned char> marks{1};
    EXPECT_EQ(kvindTieRuns(withNaN.data(), set.getRecords().getList(), 3, ties), 0);
    EXPECT_EQ(kvindTieMarks(withNaN.data(), set.getRecords().getList(), 3, marks), 0);
    EXPECT_TRUE(marks.empty());
}

// The in-order search (class codes and tie marks kept beside the records) must answer exactly
// what the search over the class column answers: same status, same power and chi-square to the
// bit, same cut, over ties, classes past the values, weights and unknown records.
TEST(CutSearch, InOrderSearchAnswersExactlyAsTheColumnSearch) {
    std::mt19937 rng(28);
    int compared = 0, cut = 0;
    for (long n : {2L, 3L, 5L, 17L, 200L, 3000L, 6000L}) {
        for (int variant = 0; variant < 48; ++variant) {
            const uint32_t k = uint32_t(1 + variant % 4 * 2); // 1, 3, 5, 7 classes
            const int spread = variant % 3 == 0 ? 3 : variant % 3 == 1 ? 40 : 100000;
            std::vector<double> values(static_cast<size_t>(n));
            std::vector<unsigned char> classes(static_cast<size_t>(n + 40));
            for (auto& v : values)
                v = double(rng() % uint32_t(spread));
            for (auto& c : classes)
                c = (variant & 4) && rng() % 5 == 0 ? (unsigned char)(k + rng() % 3)
                                                    : (unsigned char)(rng() % k);
            std::vector<int32_t> records(static_cast<size_t>(n));
            std::iota(records.begin(), records.end(), 0);
            std::shuffle(records.begin(), records.end(), rng);
            std::stable_sort(records.begin(), records.end(),
                             [&](int32_t a, int32_t b) { return values[a] < values[b]; });
            T_KVList<double> engine(16, 16);
            for (long i = 0; i < n + 40; ++i)
                engine.push(0.25 + double(rng() % 8) / 3.0);
            const int weighting = (variant / 8) % 3; // unit, own, engine weights
            KVIndExampleSet known(weighting == 2 ? &engine : nullptr);
            for (int32_t r : records)
                known.getRecords().push(r);
            if (weighting == 1)
                for (long i = 0; i < n; ++i)
                    known.getWeights().push(0.1 + double(rng() % 100) / 7.0);
            KVIndExampleSet unknown(weighting == 2 ? &engine : nullptr);
            if (variant & 8)
                for (int32_t r = int32_t(n); r < int32_t(n + 40); r += 3)
                    unknown.getRecords().push(r);
            KVIndCutOptions options;
            options.conceptUnknownIsValue = (variant & 16) ? 1 : 0;
            options.unknownTreatmentPower = (variant & 32) ? 0 : 1;
            options.unknownTreatment = 1 + variant % 3;
            options.khi2Test = variant % 5 == 0 ? 0 : 1;

            T_KVList<int32_t> ties(16, 16), cutsA(16, 16), cutsB(16, 16);
            std::vector<unsigned char> marks;
            if (kvindTieMarks(values.data(), known.getRecords().getList(), n, marks))
                continue; // every value equal: never searched
            kvindTieRuns(values.data(), known.getRecords().getList(), n, ties);
            std::vector<unsigned char> codes(static_cast<size_t>(n));
            for (long p = 0; p < n; ++p)
                codes[size_t(p)] = std::min<unsigned char>(classes[size_t(known.getRecords()[p])],
                                                           (unsigned char)k);
            double powerA = -7, khi2A = -7, powerB = -7, khi2B = -7;
            const int a = kvindBestCutsSymbolic(classes.data(), k, known, &unknown, ties, options,
                                                &powerA, &khi2A, &cutsA);
            const int b =
                kvindBestCutsSymbolicInOrder(codes.data(), marks.data(), classes.data(), k, known,
                                             &unknown, options, &powerB, &khi2B, &cutsB);
            SCOPED_TRACE("n " + std::to_string(n) + " variant " + std::to_string(variant));
            EXPECT_EQ(a, b);
            EXPECT_EQ(std::memcmp(&powerA, &powerB, sizeof powerA), 0) << powerA << " " << powerB;
            EXPECT_EQ(std::memcmp(&khi2A, &khi2B, sizeof khi2A), 0) << khi2A << " " << khi2B;
            EXPECT_EQ(std::vector<int32_t>(cutsA.getList(), cutsA.getList() + cutsA.getCount()),
                      std::vector<int32_t>(cutsB.getList(), cutsB.getList() + cutsB.getCount()));
            ++compared;
            cut += a == kKVIndPowerComputed;
        }
    }
    // The table must reach real cuts, not only refusals.
    EXPECT_GT(compared, 200);
    EXPECT_GT(cut, 50);
}

// With unit weights, blocks of cuts are ruled out by a bound on their scores. Where the classes
// barely depend on the values, every cut scores nearly alike and a bound a little too low rules
// out the block of the best cut: the answer must still be the column search's, over lists of
// many blocks (long ones bounded again in parts), 2 to 9 classes (corners and, past 8, the
// coarser bound), few and many values.
TEST(CutSearch, BlocksRuledOutByTheirBoundHoldNoBetterCut) {
    struct Case {
        long n;
        uint32_t k;
        uint32_t spread; // distinct values
        int lean;        // in 1000: how often the class follows the value
        bool unknownIsValue;
    };
    const Case cases[] = {
        {40000, 2, 1000000, 0, false},  {40000, 3, 1000000, 0, false},
        {40000, 3, 1000000, 30, false}, {40000, 4, 1000000, 0, true},
        {40000, 5, 300, 10, false},     {30000, 7, 1000000, 0, false},
        {30000, 8, 1000000, 0, true},   {30000, 9, 1000000, 0, false},
        {5000, 3, 1000000, 0, false},   {70000, 2, 20, 0, false},
        {200000, 3, 1000000, 0, false}, {140000, 4, 1000000, 5, true},
    };
    std::mt19937 rng(53);
    for (const Case& c : cases) {
        for (int seed = 0; seed < 3; ++seed) {
            std::vector<double> values(static_cast<size_t>(c.n));
            std::vector<unsigned char> classes(static_cast<size_t>(c.n));
            for (long r = 0; r < c.n; ++r) {
                values[size_t(r)] = double(rng() % c.spread);
                const bool follow = rng() % 1000 < uint32_t(c.lean);
                // A class past the values (unknown) now and then.
                classes[size_t(r)] = rng() % 97 == 0 ? (unsigned char)c.k
                                     : follow ? (unsigned char)(values[size_t(r)] * c.k / c.spread)
                                              : (unsigned char)(rng() % c.k);
            }
            std::vector<int32_t> records(static_cast<size_t>(c.n));
            std::iota(records.begin(), records.end(), 0);
            std::stable_sort(records.begin(), records.end(),
                             [&](int32_t a, int32_t b) { return values[a] < values[b]; });
            KVIndExampleSet known = makeSet(records);
            KVIndCutOptions options;
            options.conceptUnknownIsValue = c.unknownIsValue ? 1 : 0;
            std::vector<unsigned char> marks, codes;
            ASSERT_EQ(kvindTieMarks(values.data(), records.data(), c.n, marks), 0);
            T_KVList<int32_t> ties(16, 16), cutsA(16, 16), cutsB(16, 16);
            kvindTieRuns(values.data(), records.data(), c.n, ties);
            for (int32_t r : records)
                codes.push_back(classes[size_t(r)]);
            double powerA = -7, khi2A = -7, powerB = -7, khi2B = -7;
            const int a = kvindBestCutsSymbolic(classes.data(), c.k, known, nullptr, ties, options,
                                                &powerA, &khi2A, &cutsA);
            const int b =
                kvindBestCutsSymbolicInOrder(codes.data(), marks.data(), classes.data(), c.k, known,
                                             nullptr, options, &powerB, &khi2B, &cutsB);
            SCOPED_TRACE("n " + std::to_string(c.n) + " classes " + std::to_string(c.k) + " seed " +
                         std::to_string(seed));
            EXPECT_EQ(a, b);
            EXPECT_EQ(std::memcmp(&powerA, &powerB, sizeof powerA), 0) << powerA << " " << powerB;
            EXPECT_EQ(std::vector<int32_t>(cutsA.getList(), cutsA.getList() + cutsA.getCount()),
                      std::vector<int32_t>(cutsB.getList(), cutsB.getList() + cutsB.getCount()));
        }
    }
}

// The weighted search reads its groups a block of records at a time: they must be those the
// record-by-record walk reads, with the same sums to the bit, around the blocks' edges, in
// groups and tie runs longer than a block, with weights of the list's own or the engine's.
TEST(CutSearch, GroupsReadInBlocksAreThoseReadRecordByRecord) {
    std::mt19937 rng(41);
    struct Case {
        long n;
        int classes;  // 1: one class throughout
        int tieEvery; // a tie run starts about once in this many records (0: none)
        long runs;    // length of the tie runs
    };
    const Case cases[] = {{1, 3, 0, 1},       {2, 3, 0, 1},    {511, 1, 0, 1},
                          {512, 3, 0, 1},     {513, 3, 7, 3},  {1025, 1, 0, 1},
                          {1600, 2, 50, 900}, {3000, 3, 3, 2}, {3000, 2, 0, 1}};
    for (const Case& c : cases) {
        for (int engineWeights = 0; engineWeights < 2; ++engineWeights) {
            std::vector<unsigned char> codes(size_t(c.n)), marks(size_t(c.n), 0);
            for (auto& code : codes)
                code = (unsigned char)(rng() % uint32_t(c.classes));
            for (long p = 1; p < c.n; ++p)
                if (c.tieEvery && rng() % uint32_t(c.tieEvery) == 0)
                    for (long q = p; q < std::min(c.n, p + c.runs); ++q)
                        marks[size_t(q)] = 1;
            T_KVList<double> engine(16, 16);
            KVIndExampleSet set(&engine);
            std::vector<int32_t> records(size_t(c.n));
            std::iota(records.begin(), records.end(), 0);
            std::shuffle(records.begin(), records.end(), rng);
            for (long p = 0; p < c.n; ++p) {
                const double w = 0.1 + double(rng() % 1000) / 7.0;
                engine.push(w);
                set.getRecords().push(records[size_t(p)]);
            }
            if (!engineWeights)
                for (long p = 0; p < c.n; ++p)
                    set.getWeights().push(0.3 + double(rng() % 999) / 11.0);
            const KVIndWeightReader weight(set);
            const int32_t* rec = set.getRecords().getList();
            kvind_detail::GroupsInOrder<false> one{codes.data(), marks.data(), rec, weight, c.n};
            kvind_detail::WeightedGroups blocks(codes.data(), marks.data(), rec, weight, c.n);
            SCOPED_TRACE("n " + std::to_string(c.n) + " engine " + std::to_string(engineWeights));
            long groups = 0;
            for (KVIndCutGroup a, b; one.next(a); ++groups) {
                ASSERT_TRUE(blocks.next(b)) << groups;
                EXPECT_EQ(a.code, b.code) << groups;
                EXPECT_EQ(a.end, b.end) << groups;
                EXPECT_EQ(std::memcmp(&a.weight, &b.weight, sizeof a.weight), 0) << groups;
            }
            KVIndCutGroup extra;
            EXPECT_FALSE(blocks.next(extra));
            EXPECT_GE(groups, 1);
        }
    }
}

// With unknown tested values the search spreads them per cut without copying its table: it must
// answer to the bit what spreading a copy of each cut's table and scoring it answers, in every
// spreading mode, with branches whose weight is too small to count. Weights are multiples of a
// power of two, so that a table's sums are exact in whatever order they are taken.
TEST(CutSearch, UnknownsSpreadPerCutAsACopiedTableWouldBe) {
    std::mt19937 rng(38);
    int cut = 0;
    for (int variant = 0; variant < 64; ++variant) {
        const long n = 2 + long(rng() % 60);
        const uint32_t k = uint32_t(2 + variant % 3);
        std::vector<unsigned char> classes(size_t(n + 12));
        for (auto& c : classes)
            c = (unsigned char)(rng() % (k + 1)); // k: the unknown class
        // Light records (too light to count) lead the list, are spread through it, or are all
        // the known ones: a branch, or both, can then weigh nothing.
        std::vector<double> weights(size_t(n + 12));
        for (long i = 0; i < n + 12; ++i) {
            const bool light = i < n && ((variant & 4 && (i < 3 || rng() % 3 == 0)) ||
                                         (variant & 32 && variant & 4));
            weights[size_t(i)] = light ? std::ldexp(1.0, -16) : double(1 + rng() % 40) / 8;
        }
        KVIndExampleSet known(nullptr);
        std::vector<double> values(static_cast<size_t>(n));
        for (long i = 0; i < n; ++i) {
            values[size_t(i)] = double(i / (1 + variant % 3));
            known.getRecords().push(int32_t(i));
            known.getWeights().push(weights[size_t(i)]);
        }
        KVIndExampleSet unknown(nullptr);
        for (long i = n; i < n + 1 + variant % 12; ++i) {
            unknown.getRecords().push(int32_t(i));
            unknown.getWeights().push(weights[size_t(i)]);
        }
        KVIndCutOptions options;
        options.unknownTreatment = variant % 4; // 3 spreads nothing
        options.conceptUnknownIsValue = variant & 8 ? 1 : 0;
        options.khi2Test = variant & 16 ? 1 : 0;
        T_KVList<int32_t> ties(16, 16), cuts(16, 16);
        if (kvindTieRuns(values.data(), known.getRecords().getList(), n, ties)) continue;
        double power = -7, khi2 = -7;
        const int status = kvindBestCutsSymbolic(classes.data(), k, known, &unknown, ties, options,
                                                 &power, &khi2, &cuts);

        // Each allowed cut's table made whole, spread and scored.
        const uint32_t nv = k + uint32_t(options.conceptUnknownIsValue);
        double best = 0.0;
        long bestEnd = -1;
        KVIndContingencyTable bestTable(4, long(nv));
        for (long end = 1; end < n; ++end) {
            if (values[size_t(end)] == values[size_t(end - 1)]) continue;
            KVIndContingencyTable table(4, long(nv));
            table.clear();
            for (long i = 0; i < n + long(unknown.getCount()); ++i) {
                const long column = i >= n ? 2 : i < end ? 0 : 1;
                table.cell(std::min<long>(classes[size_t(i)], k), column) += weights[size_t(i)];
            }
            table.computeMargins();
            // Unknowns too light to count are left out of the power.
            if (table.cell(long(nv) + 1, 2) >= kKVIndMinWeight)
                table.distributeUnknowns(options.unknownTreatment);
            double p = 0.0;
            if (table.giniPower(&p) == 0 && p > best) {
                best = p;
                bestEnd = end;
                bestTable = table;
            }
        }
        SCOPED_TRACE("variant " + std::to_string(variant));
        if (bestEnd < 0) {
            EXPECT_EQ(status, kKVIndPowerCannotCut);
            continue;
        }
        ASSERT_EQ(cuts.getCount(), 1);
        EXPECT_EQ(cuts[0], bestEnd);
        double x = 0.0;
        const bool gated = options.khi2Test && bestTable.khi2(&x) == 0;
        if (gated) {
            EXPECT_EQ(std::memcmp(&khi2, &x, sizeof x), 0) << khi2 << " " << x;
        }
        if (status == kKVIndPowerComputed) {
            EXPECT_EQ(std::memcmp(&power, &best, sizeof best), 0) << power << " " << best;
            ++cut;
        }
    }
    EXPECT_GT(cut, 20);
}
