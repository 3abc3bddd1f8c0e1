#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>

#include "DataFileFixture.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "util/KVQuicksort.h"
#include "util/KVSort.h"

using namespace fixture;

namespace {

std::vector<int32_t> values(const T_KVList<int32_t>& l) {
    return std::vector<int32_t>(l.getList(), l.getList() + l.getCount());
}

struct OrderFile {
    std::string file;
    KVAttributeArray dict;
    KVError error;
    KVDataBase db{&error};
    OrderFile(const char* name, KVAttributeArray d, const std::vector<std::vector<double>>& rows,
              const std::string& trailing = "")
        : file(path(name)), dict(std::move(d)) {
        writeBytes(file, dataFileBytes(dict, rows) + trailing);
        EXPECT_EQ(db.create(dict, file.c_str()), 0);
    }
};

TEST(KVSortedOrder, IntegerOrderIsCachedAtTheEndOffset) {
    // Bytes past the end offset are not in use: the order goes at the end offset all the same.
    OrderFile f("order_int.vrd", dictionary({{"I", 2, {}, 3, 5}}), {{5}, {kUnknown}, {3}}, "junk");
    const std::string before = readBytes(f.file);
    const int32_t end =
        getLE32(before, before.size() - 4 - 4 - 3 * 12); // last field of the set section
    ASSERT_EQ(size_t(end) + 4, before.size());
    T_KVList<int32_t> known, unknown;
    ASSERT_EQ(f.db.getExamplesOrdered(0, 0, known, unknown), 0);
    EXPECT_EQ(values(known), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(values(unknown), (std::vector<int32_t>{2}));

    const std::string after = readBytes(f.file);
    ASSERT_EQ(after.size(), size_t(end) + 20);
    EXPECT_EQ(after.substr(size_t(end)), le32(2) + le32(3) + le32(1) + le32(1) + le32(2));
    EXPECT_EQ(getLE32(after, after.size() - 20 - 4 - 3 * 12), end + 20); // end offset moved
    EXPECT_EQ(after.substr(0, 60), before.substr(0, 60));

    // The cache answers a second call and a new base over the same file.
    T_KVList<int32_t> k2, u2;
    ASSERT_EQ(f.db.getExamplesOrdered(0, 0, k2, u2), 0);
    EXPECT_EQ(values(k2), values(known));
    KVError e;
    KVDataBase other(&e);
    ASSERT_EQ(other.create(f.dict, f.file.c_str()), 0);
    ASSERT_EQ(other.getExamplesOrdered(0, 0, k2, u2), 0);
    EXPECT_EQ(values(k2), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(values(u2), (std::vector<int32_t>{2}));
}

TEST(KVSortedOrder, EngineColumnsInEveryStorage) {
    OrderFile f("order_sym.vrd",
                dictionary({{"O", 1, {"a", "b"}}, {"R", 3, {}, 0, 1}, {"I", 2, {}, 0, 9}}),
                {{1, kUnknown, 4}, {kUnknown, kUnknown, kUnknown}, {0, kUnknown, 2}});
    T_KVList<unsigned char> codes;
    for (unsigned char v : {1, 2, 0})
        codes.push(v);
    T_KVList<int32_t> known, unknown;
    ASSERT_EQ(f.db.getExamplesOrdered(0, 0, known, unknown, KVDataBase::kCode8, &codes), 0);
    EXPECT_EQ(values(known), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(values(unknown), (std::vector<int32_t>{2}));

    T_KVList<double> shortColumn;
    shortColumn.push(1);
    EXPECT_EQ(f.db.getExamplesOrdered(0, 1, known, unknown, KVDataBase::kDouble, &shortColumn),
              KVDataBase::kInternalError);
    T_KVList<double> reals;
    ASSERT_EQ(f.db.getValueList(1, 0, reals), 0);
    ASSERT_EQ(f.db.getExamplesOrdered(0, 1, known, unknown, KVDataBase::kDouble, &reals), 0);
    EXPECT_EQ(known.getCount(), 0);
    EXPECT_EQ(unknown.getCount(), 3);

    T_KVList<char> small;
    ASSERT_EQ(f.db.getValueList(2, 0, small), 0);
    ASSERT_EQ(f.db.getExamplesOrdered(0, 2, known, unknown, KVDataBase::kInt8, &small), 0);
    EXPECT_EQ(values(known), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(values(unknown), (std::vector<int32_t>{2}));

    T_KVList<float> floats;
    floats.push(1);
    EXPECT_EQ(f.db.getExamplesOrdered(0, 1, known, unknown, KVDataBase::kFloat, &floats),
              KVDataBase::kInternalError);
}

TEST(KVSortedOrder, FailedCacheLeavesTheTablesAsTheyWere) {
    OrderFile f("order_fail.vrd", dictionary({{"R", 3, {}, 0, 9}}), {{2}, {1}});
    // The base reads on from its open file; the name no longer opens for writing.
    ASSERT_EQ(::unlink(f.file.c_str()), 0);
    T_KVList<int32_t> known, unknown;
    EXPECT_EQ(f.db.getExamplesOrdered(0, 0, known, unknown), KVDataBase::kWriteError);
    EXPECT_EQ(f.error.getMessages().getCount(), 1);
    // Still not cached: the order is computed again, not read from a place never written.
    writeBytes(f.file, dataFileBytes(f.dict, {{2}, {1}}));
    ASSERT_EQ(f.db.getExamplesOrdered(0, 0, known, unknown), 0);
    EXPECT_EQ(values(known), (std::vector<int32_t>{2, 1}));
}

TEST(KVSortedOrder, CacheFailingAtAnyStepLeavesAReadableFile) {
    static int failAt;
    static bool armed;
    KVDataBase::s_orderWriteFault = [](int step) { return armed && step == failAt; };
    // Two objects: the offset written is not the field just before the end offset.
    for (failAt = 0; failAt <= 6; ++failAt) {
        OrderFile f("order_steps.vrd", dictionary({{"I", 2, {}, 0, 9}, {"S", 0, {"a", "b"}}}),
                    {{5, 0}, {kUnknown, 1}, {3, 0}});
        const std::string before = readBytes(f.file);
        T_KVList<int32_t> known, unknown;
        armed = true;
        const int r = f.db.getExamplesOrdered(0, 0, known, unknown);
        armed = false;
        EXPECT_EQ(r, failAt < 6 ? KVDataBase::kWriteError : 0) << failAt;
        // The file as the failure left it reads whole; the base that failed goes on, and a
        // new base reads the order it then cached.
        const std::string copy = path("order_steps_copy.vrd");
        writeBytes(copy, readBytes(f.file));
        KVError e1, e2;
        KVDataBase atFailure(&e1), after(&e2);
        ASSERT_EQ(atFailure.create(f.dict, copy.c_str()), 0) << failAt;
        for (KVDataBase* db : {&atFailure, &f.db, &after}) {
            if (db == &after) {
                ASSERT_EQ(after.create(f.dict, f.file.c_str()), 0) << failAt;
            }
            ASSERT_EQ(db->getExamplesOrdered(0, 0, known, unknown), 0) << failAt;
            EXPECT_EQ(values(known), (std::vector<int32_t>{3, 1})) << failAt;
            EXPECT_EQ(values(unknown), (std::vector<int32_t>{2})) << failAt;
            T_KVList<int> codes;
            ASSERT_EQ(db->getValueList(1, 0, codes), 0);
            EXPECT_EQ(codes[1], 1);
        }
        EXPECT_EQ(readBytes(f.file).substr(0, 60), before.substr(0, 60));
    }
    KVDataBase::s_orderWriteFault = nullptr;
}

TEST(KVSortedOrder, CorruptCacheIsRefused) {
    OrderFile f("order_bad.vrd", dictionary({{"I", 2, {}, 0, 9}}), {{2}, {1}, {3}});
    T_KVList<int32_t> known, unknown;
    ASSERT_EQ(f.db.getExamplesOrdered(0, 0, known, unknown), 0);
    std::string bytes = readBytes(f.file);
    const size_t pair = bytes.size() - 20;
    struct Case {
        size_t at;
        int32_t value;
    } cases[] = {{pair, 4}, {pair, -1}, {pair + 4, 9}, {pair + 16, 1}};
    for (const Case& c : cases) {
        std::string bad = bytes;
        bad.replace(c.at, 4, le32(c.value));
        writeBytes(f.file, bad);
        KVError e;
        KVDataBase db(&e);
        ASSERT_EQ(db.create(f.dict, f.file.c_str()), 0);
        EXPECT_EQ(db.getExamplesOrdered(0, 0, known, unknown), KVDataBase::kInvalidData) << c.at;
    }
}

TEST(KVSortedOrder, SortExamplesList) {
    T_KVList<int32_t> l;
    for (int32_t v : {7, 2, 5})
        l.push(v);
    KVDataBase::sortExamplesList(l);
    EXPECT_EQ(values(l), (std::vector<int32_t>{2, 5, 7}));
}

// The typed quicksort makes the library sort's very moves, so ties end up alike.
TEST(KVSortedOrder, TypedSortMatchesTheLibrarySort) {
    std::mt19937 rng(3);
    for (unsigned n : {0u, 1u, 2u, 4u, 5u, 17u, 1000u, 50000u}) {
        std::vector<int32_t> column(n);
        for (int32_t& v : column)
            v = int32_t(rng() % 50);
        std::vector<int32_t> a(n), b(n);
        for (unsigned i = 0; i < n; ++i)
            a[i] = b[i] = int32_t(i + 1);
        KVqsort4(a.data(), n, column.data(), [](const void* x, const void* y, void* ctx) {
            const int32_t* col = static_cast<const int32_t*>(ctx);
            int32_t vx = col[*static_cast<const int32_t*>(x) - 1],
                    vy = col[*static_cast<const int32_t*>(y) - 1];
            return vx < vy ? -1 : vx > vy ? 1 : 0;
        });
        KVQuicksort(b.data(), n, [&](int32_t x, int32_t y) {
            int32_t vx = column[size_t(x) - 1], vy = column[size_t(y) - 1];
            return vx < vy ? -1 : vx > vy ? 1 : 0;
        });
        EXPECT_EQ(a, b) << n;
    }
}

// The cached order of a Real column is the library sort's order of the record numbers,
// ties and unknowns included.
TEST(KVSortedOrder, RealOrderIsTheLibrarySortsOrder) {
    std::mt19937 rng(11);
    std::vector<std::vector<double>> rows(5000);
    for (auto& row : rows)
        row = {rng() % 10 == 0 ? kUnknown : double(rng() % 40) / 4};
    OrderFile f("order_ties.vrd", dictionary({{"R", 3, {}, 0, 10}}), rows);
    T_KVList<int32_t> known, unknown;
    ASSERT_EQ(f.db.getExamplesOrdered(0, 0, known, unknown), 0);

    T_KVList<double> column;
    ASSERT_EQ(f.db.getValueList(0, 0, column), 0);
    std::vector<int32_t> reference(rows.size());
    for (size_t i = 0; i < reference.size(); ++i)
        reference[i] = int32_t(i + 1);
    KVqsort4(reference.data(), unsigned(reference.size()), &column,
             [](const void* x, const void* y, void* ctx) {
                 const T_KVList<double>& col = *static_cast<const T_KVList<double>*>(ctx);
                 double vx = col[*static_cast<const int32_t*>(x) - 1],
                        vy = col[*static_cast<const int32_t*>(y) - 1];
                 bool ux = std::memcmp(&vx, KVDataFile::kUnknownReal, 8) == 0;
                 bool uy = std::memcmp(&vy, KVDataFile::kUnknownReal, 8) == 0;
                 if (ux) return uy ? 0 : 1;
                 if (uy) return -1;
                 return vx > vy ? 1 : vx >= vy ? 0 : -1;
             });
    std::vector<int32_t> got = values(known);
    got.insert(got.end(), unknown.getList(), unknown.getList() + unknown.getCount());
    EXPECT_EQ(got, reference);
    EXPECT_EQ(unknown.getCount(), int32_t(std::count_if(rows.begin(), rows.end(),
                                                        [](auto& r) { return std::isnan(r[0]); })));
}

// The comparators the cached orders were first made with: the data files hold their ties, so
// every storage must still leave exactly their permutation.
template <class V> struct Valued {
    V value;
    int32_t record;
};

template <class V> int signedOrder(V unknown, V x, V y) {
    if (x == unknown) return y == unknown ? 0 : 1;
    if (y == unknown) return -1;
    return x < y ? -1 : x > y ? 1 : 0;
}

int doubleOrder(double x, double y) {
    const uint64_t unknown = std::bit_cast<uint64_t>(KVDataFile::unknownReal());
    bool ux = std::bit_cast<uint64_t>(x) == unknown, uy = std::bit_cast<uint64_t>(y) == unknown;
    if (ux) return uy ? 0 : 1;
    if (uy) return -1;
    return x > y ? 1 : x >= y ? 0 : -1;
}

struct Sorted {
    std::vector<int32_t> known, unknown;
    bool operator==(const Sorted&) const = default;
};

// Records 1..n by their values, the unknown ones counted off the end.
template <class V, class Cmp, class IsUnknown>
Sorted referenceOrder(const std::vector<V>& column, Cmp cmp, IsUnknown isUnknown) {
    std::vector<Valued<V>> v(column.size());
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = {column[i], int32_t(i + 1)};
    KVQuicksort(v.data(), v.size(),
                [&](const Valued<V>& x, const Valued<V>& y) { return cmp(x.value, y.value); });
    size_t firstUnknown = v.size();
    while (firstUnknown > 0 && isUnknown(v[firstUnknown - 1].value))
        --firstUnknown;
    Sorted out;
    for (size_t i = 0; i < v.size(); ++i)
        (i < firstUnknown ? out.known : out.unknown).push_back(v[i].record);
    return out;
}

// Bases of n records (the orders read the column they are given, not the file): an ordered
// symbolic object of three values, an integer and a real.
KVDataBase& baseOf(unsigned n) {
    static std::map<unsigned, std::unique_ptr<OrderFile>> bases;
    auto& f = bases[n];
    if (!f) {
        std::vector<std::vector<double>> rows(n, std::vector<double>{0, 0, 0});
        f = std::make_unique<OrderFile>(
            ("order_keys_" + std::to_string(n) + ".vrd").c_str(),
            dictionary({{"O", 1, {"a", "b", "c"}}, {"I", 2, {}, -9, 9}, {"R", 3, {}, -9, 9}}),
            rows);
    }
    return f->db;
}

template <class V> std::string shown(V v) {
    if constexpr (std::is_same_v<V, double>)
        return std::to_string(std::bit_cast<uint64_t>(v));
    else
        return std::to_string(int64_t(v));
}

// Columns drawn from a palette of values in several patterns and sizes around the insertion
// pass's threshold and the partition's blocks.
template <class V, class Cmp, class IsUnknown>
void checkKeyedOrder(const char* storageName, int32_t object, int32_t storage,
                     const std::vector<V>& palette, Cmp cmp, IsUnknown isUnknown,
                     bool ordered = true) {
    std::mt19937 rng(5);
    enum Pattern { kRandom, kTwo, kEqual, kSorted, kReversed };
    for (Pattern pattern : {kRandom, kTwo, kEqual, kSorted, kReversed}) {
        if (!ordered && (pattern == kSorted || pattern == kReversed)) continue;
        for (unsigned n : {0u, 1u, 2u, 5u, 6u, 7u, 40u, 300u, 3000u}) {
            std::vector<V> column(n);
            for (V& v : column)
                v = pattern == kEqual ? palette[0]
                    : pattern == kTwo ? palette[1 + rng() % 2]
                                      : palette[rng() % palette.size()];
            if (pattern == kSorted || pattern == kReversed)
                std::stable_sort(column.begin(), column.end(),
                                 [&](V x, V y) { return (cmp(x, y) < 0) == (pattern == kSorted); });
            T_KVList<V> list;
            for (V v : column)
                list.push(v);
            T_KVList<int32_t> known, unknown;
            ASSERT_EQ(baseOf(n).orderExamples(object, known, unknown, storage, &list), 0);
            Sorted got{values(known), values(unknown)};
            Sorted expected = referenceOrder(column, cmp, isUnknown);
            EXPECT_TRUE(got == expected) << storageName << ", pattern " << int(pattern) << ", " << n
                                         << " records, first value " << shown(column[0]);
            // In parts of at most 8, the last given first, as column indexes.
            std::unique_ptr<KVDataBase::OrderJob> job;
            ASSERT_EQ(baseOf(n).orderExamples(object, known, unknown, storage, &list, 0, job), 0);
            if (job) {
                std::vector<kvsort::Part> parts{job->whole()};
                while (!parts.empty()) {
                    kvsort::Part part = parts.back(), more[2];
                    parts.pop_back();
                    parts.insert(parts.end(), more, more + job->sortPart(part, 8, more));
                }
                std::vector<uint64_t> ties{~uint64_t(0)}; // what was there goes
                job->finish(&ties);
                // A known record's bit: its value equals the one before, by the comparator.
                std::vector<bool> gotTies, expectedTies;
                for (size_t p = 0; p < expected.known.size(); ++p) {
                    gotTies.push_back(p / 64 < ties.size() && (ties[p / 64] >> (p % 64) & 1));
                    expectedTies.push_back(p > 0 &&
                                           cmp(column[size_t(expected.known[p] - 1)],
                                               column[size_t(expected.known[p - 1] - 1)]) == 0);
                }
                EXPECT_EQ(ties.size(), (expected.known.size() + 63) / 64)
                    << storageName << ", pattern " << int(pattern) << ", " << n << " records";
                EXPECT_EQ(gotTies, expectedTies)
                    << storageName << " ties, pattern " << int(pattern) << ", " << n << " records";
            }
            for (std::vector<int32_t>* records : {&expected.known, &expected.unknown})
                for (int32_t& record : *records)
                    --record;
            EXPECT_TRUE((Sorted{values(known), values(unknown)} == expected))
                << storageName << " in parts, pattern " << int(pattern) << ", " << n << " records";
        }
    }
}

TEST(KVSortedOrder, KeyedOrderIsTheComparatorsOrder) {
    auto never = [](auto) { return false; };
    checkKeyedOrder<char>(
        "8-bit", 1, KVDataBase::kInt8, {-128, -127, -1, 0, 1, 126, 127},
        [](char x, char y) { return signedOrder<char>(char(-128), x, y); },
        [](char v) { return v == char(-128); });
    checkKeyedOrder<short>(
        "16-bit", 1, KVDataBase::kInt16, {-32768, -32767, -1, 0, 1, 32767},
        [](short x, short y) { return signedOrder<short>(short(-32768), x, y); },
        [](short v) { return v == short(-32768); });
    checkKeyedOrder<int>(
        "32-bit", 1, KVDataBase::kInt32, {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX},
        [](int x, int y) { return signedOrder<int>(INT32_MIN, x, y); },
        [](int v) { return v == INT32_MIN; });

    // Value codes: the unknown of the symbolic object is its value count, 3; a numeric object
    // in a code storage counts nothing off.
    auto codeOrder = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
    checkKeyedOrder<unsigned char>("8-bit codes", 0, KVDataBase::kCode8, {3, 0, 1, 2, 255},
                                   codeOrder, [](unsigned char v) { return v == 3; });
    checkKeyedOrder<unsigned short>("16-bit codes", 0, KVDataBase::kCode16, {3, 0, 1, 2, 65535},
                                    codeOrder, [](unsigned short v) { return v == 3; });
    checkKeyedOrder<unsigned int>("32-bit codes", 0, KVDataBase::kCode32,
                                  {3, 0, 1, 2, 0x80000000u, 0xFFFFFFFFu}, codeOrder,
                                  [](unsigned int v) { return v == 3; });
    checkKeyedOrder<unsigned char>("8-bit codes of a number", 1, KVDataBase::kCode8,
                                   {3, 0, 1, 2, 255}, codeOrder, never);

    // Reals: both zeros, infinities, denormals (the unknown's bits are one, so are its
    // neighbours), the extremes.
    const double unknown = KVDataFile::unknownReal();
    const uint64_t bits = std::bit_cast<uint64_t>(unknown);
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> reals = {unknown,
                                       -0.0,
                                       0.0,
                                       inf,
                                       -inf,
                                       std::numeric_limits<double>::denorm_min(),
                                       -std::numeric_limits<double>::denorm_min(),
                                       std::bit_cast<double>(bits - 1),
                                       std::bit_cast<double>(bits + 1),
                                       -std::bit_cast<double>(bits),
                                       std::numeric_limits<double>::min(),
                                       std::numeric_limits<double>::max(),
                                       -std::numeric_limits<double>::max(),
                                       1.5,
                                       -1.5,
                                       1000.25};
    auto realUnknown = [=](double v) { return std::bit_cast<uint64_t>(v) == bits; };
    checkKeyedOrder<double>("reals", 2, KVDataBase::kDouble, reals, doubleOrder, realUnknown);
    // Decimals of a few places and whole numbers sort by their scaled integers; a value that
    // is no such decimal (a third), or a span too wide for 32 bits, sorts by the reals' keys.
    const std::vector<double> decimals = {unknown, -0.0,    0.0,   0.1, -0.1,      12.34,
                                          -12.34,  1000.25, 0.001, 3.0, 99999.999, -7.0};
    checkKeyedOrder<double>("decimals", 2, KVDataBase::kDouble, decimals, doubleOrder, realUnknown);
    checkKeyedOrder<double>("whole reals", 2, KVDataBase::kDouble,
                            {unknown, -3, 0, 1, 2, 2e9, -2e9, -0.0}, doubleOrder, realUnknown);
    std::vector<double> third = decimals;
    third.push_back(1.0 / 3);
    checkKeyedOrder<double>("decimals and a third", 2, KVDataBase::kDouble, third, doubleOrder,
                            realUnknown);
    checkKeyedOrder<double>("wide decimals", 2, KVDataBase::kDouble,
                            {unknown, 0.5, 429496730.1, -1.5}, doubleOrder, realUnknown);
    checkKeyedOrder<double>("whole reals spanning 32 bits", 2, KVDataBase::kDouble,
                            {unknown, 0, 4294967295.0, 4294967294.0, 1}, doubleOrder, realUnknown);
    // A NaN that is not the unknown has no place in an order: the comparator's own answers.
    std::vector<double> withNaN = reals;
    withNaN.push_back(std::numeric_limits<double>::quiet_NaN());
    withNaN.push_back(-std::numeric_limits<double>::quiet_NaN());
    checkKeyedOrder<double>("reals and NaN", 2, KVDataBase::kDouble, withNaN, doubleOrder,
                            realUnknown, false);
    std::vector<double> nanFirst = {std::numeric_limits<double>::quiet_NaN(), 1.0, unknown, 0.5};
    checkKeyedOrder<double>("NaN first", 2, KVDataBase::kDouble, nanFirst, doubleOrder, realUnknown,
                            false);
}

} // namespace

// A batch appends its pairs in its order, as caching them one by one does, and syncs once;
// the same when its syncs and header writes finish behind, on a thread of their own.
TEST(KVSortedOrder, BatchFailingAtAnyStepLeavesAReadableFile) {
    static int failAt;
    static bool armed;
    KVDataBase::s_orderWriteFault = [](int step) { return armed && step == failAt; };
    const KVAttributeArray dict =
        dictionary({{"I", 2, {}, 0, 9}, {"S", 0, {"a", "b"}}, {"R", 3, {}, 0, 9}});
    const std::vector<std::vector<double>> rows = {
        {5, 0, 1.5}, {kUnknown, 1, 0.5}, {3, 0, kUnknown}};
    const std::vector<int32_t> expected[2][2] = {{{3, 1}, {2}}, {{2, 1}, {3}}};
    OrderFile oneByOne("order_batch_ref.vrd", dict, rows);
    for (int32_t a : {0, 2}) {
        T_KVList<int32_t> known, unknown;
        ASSERT_EQ(oneByOne.db.getExamplesOrdered(0, a, known, unknown), 0);
    }
    // Steps: the two pairs, sync, end offset, sync, the offsets, sync.
    for (const bool behind : {false, true})
        for (failAt = 0; failAt <= 7; ++failAt) {
            SCOPED_TRACE(behind ? "behind" : "at once");
            OrderFile f("order_batch.vrd", dict, rows);
            const std::string before = readBytes(f.file);
            // The lists hold column indexes; the file holds record numbers.
            T_KVList<int32_t> lists[2][2];
            for (int k = 0; k < 2; ++k)
                for (int l = 0; l < 2; ++l)
                    for (int32_t record : expected[k][l])
                        lists[k][l].push(record - 1);
            KVDataBase::OrderBatch batch;
            batch.firstRecord = 0;
            batch.orders = {{0, &lists[0][0], &lists[0][1]}, {2, &lists[1][0], &lists[1][1]}};
            batch.behind = behind;
            armed = true;
            f.db.writeOrders(batch);
            // What is left behind reads none of the lists.
            for (auto& pair : lists)
                for (T_KVList<int32_t>& list : pair)
                    list.clear();
            const int failed = f.db.commitOrders(batch);
            // A failed pair leaves the ones before it cached; a failed header write, none.
            const int cached = failAt == 1 ? 1 : failAt >= 7 ? 2 : 0;
            // Behind, commitOrders answers only the pairs not appended; the base reports the
            // rest (twice each, as the engine does) once it has waited for them.
            const int failedBehind = behind && failAt >= 2 ? 2 - cached : 0;
            EXPECT_EQ(failed, 2 - cached - failedBehind) << failAt;
            EXPECT_EQ(f.error.getMessages().getCount(), 0) << failAt; // the caller reports
            f.db.finishOrders();
            armed = false;
            EXPECT_EQ(f.error.getMessages().getCount(), 2 * failedBehind) << failAt;
            EXPECT_EQ(f.db.isOrderCached(0), cached >= 1) << failAt;
            EXPECT_EQ(f.db.isOrderCached(2), cached == 2) << failAt;
            if (failAt == 7) {
                EXPECT_EQ(readBytes(f.file), readBytes(oneByOne.file));
            }
            // The file as the failure left it reads whole, with what was cached, and the base that
            // failed caches the rest after it.
            const std::string copy = path("order_batch_copy.vrd");
            writeBytes(copy, readBytes(f.file));
            KVError e1, e2;
            KVDataBase atFailure(&e1), after(&e2);
            ASSERT_EQ(atFailure.create(dict, copy.c_str()), 0) << failAt;
            // A failed offsets write (half of it) or its sync may leave offsets in the file that
            // the base does not count on.
            EXPECT_EQ(atFailure.isOrderCached(0), cached >= 1 || failAt >= 5) << failAt;
            EXPECT_EQ(atFailure.isOrderCached(2), cached == 2 || failAt == 6) << failAt;
            for (KVDataBase* db : {&atFailure, &f.db, &after}) {
                if (db == &after) {
                    ASSERT_EQ(after.create(dict, f.file.c_str()), 0) << failAt;
                }
                for (int k = 0; k < 2; ++k) {
                    T_KVList<int32_t> known, unknown;
                    ASSERT_EQ(db->getExamplesOrdered(0, k * 2, known, unknown), 0) << failAt;
                    EXPECT_EQ(values(known), expected[k][0]) << failAt;
                    EXPECT_EQ(values(unknown), expected[k][1]) << failAt;
                    // The cached order reads back as column indexes too.
                    ASSERT_EQ(db->readOrder(k * 2, known, unknown, 0), 0) << failAt;
                    EXPECT_EQ(values(known)[0], expected[k][0][0] - 1) << failAt;
                }
                T_KVList<int> codes;
                ASSERT_EQ(db->getValueList(1, 0, codes), 0);
                EXPECT_EQ(codes[1], 1);
            }
            EXPECT_EQ(readBytes(f.file).substr(0, 60), before.substr(0, 60));
        }
    KVDataBase::s_orderWriteFault = nullptr;
}
