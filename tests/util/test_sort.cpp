/*
 * Runs the sorting routines against inputs with many equal keys and compares them with std::sort
 * or with each other. The KVqsort family takes comparators with a context pointer, which carries a
 * column of values or a random generator here. For KVQuicksortLess and KVQuicksortParts sorted
 * keys are not enough: items carry their starting index, and the tests demand the same order among
 * equal keys as the routine they are measured against. GeneSort is checked for sorting positions
 * while the input stays where it is.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "util/KVPtrList.h"
#include "util/KVQuicksort.h"
#include "util/KVSort.h"

namespace {

// Compares instead of subtracting, as the difference of two int32_t values can overflow.
int byValue(const void* a, const void* b, void*) {
    int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Sorts record numbers by the values of a column, as the data library does.
int byColumn(const void* a, const void* b, void* ctx) {
    // The elements are indices and ctx is the column they point into, so records 1 and 3 are
    // ordered by col[1] and col[3].
    const double* col = static_cast<const double*>(ctx);
    double x = col[*static_cast<const int32_t*>(a)], y = col[*static_cast<const int32_t*>(b)];
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Answers -1, 0 or 1 at random from the generator in ctx, so the same pair may get a different
// answer each time.
int liar(const void*, const void*, void* ctx) {
    auto* rng = static_cast<std::mt19937*>(ctx);
    return static_cast<int>((*rng)() % 3) - 1;
}

// Claims "less" for both (a, b) and (b, a), and even for an element against itself, so a scan that
// waits for a comparison to stop it gets no help.
int alwaysLess(const void*, const void*, void*) {
    return -1;
}

} // namespace

TEST(KVSort, SortsEverySize) {
    std::mt19937 rng(7);
    for (unsigned n : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 17u, 100u, 5000u}) {
        std::vector<int32_t> v(n);
        // With only 50 possible values the larger arrays are full of ties. Equal integers look
        // alike, so std::sort gives the one correct result.
        for (auto& x : v)
            x = static_cast<int32_t>(rng() % 50);
        std::vector<int32_t> expected = v;
        std::sort(expected.begin(), expected.end());
        KVqsort4(v.data(), n, nullptr, byValue);
        EXPECT_EQ(v, expected) << n;
    }
}

TEST(KVSort, SortedAndReversedInputs) {
    std::vector<int32_t> up(1000), down(1000), same(1000, 3);
    for (int i = 0; i < 1000; ++i)
        up[i] = i, down[i] = 1000 - i;
    for (auto* v : {&up, &down, &same}) {
        std::vector<int32_t> expected = *v;
        std::sort(expected.begin(), expected.end());
        // The third argument is the element size in bytes, 4 for int32_t.
        KVqsort(v->data(), 1000, 4, nullptr, byValue);
        EXPECT_EQ(*v, expected);
    }
}

TEST(KVSort, ContextComparator) {
    double col[] = {3.5, -1.0, 2.0, 0.0, 9.0, -4.0};
    std::vector<int32_t> rec = {0, 1, 2, 3, 4, 5};
    KVqsort4(rec.data(), 6, col, byColumn);
    // Read through col, the records give -4.0, -1.0, 0.0, 2.0, 3.5 and 9.0; rec itself holds only
    // the record numbers.
    EXPECT_EQ(rec, (std::vector<int32_t>{5, 1, 3, 2, 0, 4}));
    std::vector<int64_t> wide = {5, -3, 9};
    KVqsort8(wide.data(), 3, nullptr, [](const void* a, const void* b, void*) {
        int64_t x = *static_cast<const int64_t*>(a), y = *static_cast<const int64_t*>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    });
    EXPECT_EQ(wide, (std::vector<int64_t>{-3, 5, 9}));
}

TEST(KVSort, InconsistentComparatorStaysInBounds) {
    std::mt19937 rng(1);
    for (unsigned n : {2u, 4u, 5u, 9u, 300u}) {
        // Guard elements around the array catch any write past either end.
        std::vector<int32_t> v(n + 2, -777);
        for (unsigned i = 1; i <= n; ++i)
            v[i] = static_cast<int32_t>(i);
        KVqsort4(v.data() + 1, n, &rng, liar);
        // No reset is needed between the two sorts: the first may leave any order but must keep
        // the same elements.
        KVqsort4(v.data() + 1, n, nullptr, alwaysLess);
        EXPECT_EQ(v.front(), -777);
        EXPECT_EQ(v.back(), -777);
        // The order is meaningless after such comparators, so the copy is sorted to check that 1
        // to n are all still there once.
        std::vector<int32_t> inner(v.begin() + 1, v.end() - 1);
        std::sort(inner.begin(), inner.end());
        for (unsigned i = 0; i < n; ++i)
            EXPECT_EQ(inner[i], static_cast<int32_t>(i + 1)); // a permutation
    }
}

// The block partition of KVQuicksortLess must make the scan's very swaps: with many ties the
// order the equal keys are left in shows any difference.
TEST(KVSort, LessOrderMakesTheComparatorsMoves) {
    // index is the starting position and is hidden from the comparators, so it reveals how equal
    // keys were moved.
    struct Item {
        uint32_t key;
        int32_t index;
    };
    std::mt19937 rng(28);
    using Fill = uint32_t (*)(std::mt19937&, unsigned i, unsigned n, uint32_t distinct);
    // Each fill maps position i of n to a key below d. For sorted keys with n = 5 and d = 3, i * d
    // / n gives 0, 0, 1, 1, 2. The product is taken in 64 bits because 99999 * 4000000000 does not
    // fit in 32.
    const struct {
        const char* name;
        Fill fill;
    } patterns[] = {
        {"random",
         [](std::mt19937& r, unsigned, unsigned, uint32_t d) { return uint32_t(r() % d); }},
        {"sorted", [](std::mt19937&, unsigned i, unsigned n,
                      uint32_t d) { return uint32_t(uint64_t(i) * d / n); }},
        {"reversed", [](std::mt19937&, unsigned i, unsigned n,
                        uint32_t d) { return uint32_t(uint64_t(n - 1 - i) * d / n); }},
        {"organ pipe",
         [](std::mt19937&, unsigned i, unsigned n, uint32_t d) {
             // Keys rise to the middle and fall again: n = 5 and d = 5 give 0, 1, 2, 1, 0.
             return uint32_t(uint64_t(i < n / 2 ? i : n - 1 - i) * d / n);
         }},
        {"runs", [](std::mt19937& r, unsigned i, unsigned,
                    uint32_t d) { return (i / 100) % 2 ? uint32_t(r() % d) : uint32_t(i) % d; }},
    };
    for (const auto& pattern : patterns)
        for (uint32_t distinct : {1u, 2u, 3u, 17u, 1000u, 4000000000u})
            for (unsigned n : {0u, 1u, 2u, 5u, 6u, 7u, 33u, 34u, 260u, 4097u, 100000u}) {
                std::vector<Item> a(n);
                for (unsigned i = 0; i < n; ++i)
                    a[i] = {pattern.fill(rng, i, n, distinct), int32_t(i)};
                // Both sorts must start from the same order, or the positions of equal keys could
                // not be compared.
                std::vector<Item> b = a;
                KVQuicksort(a.data(), n, [](const Item& x, const Item& y) {
                    return x.key < y.key ? -1 : x.key > y.key ? 1 : 0;
                });
                KVQuicksortLess(b.data(), n,
                                [](const Item& x, const Item& y) { return x.key < y.key; });
                // Only the indices are compared: an index identifies its item, so equal indices
                // mean equal keys as well.
                bool same = std::equal(a.begin(), a.end(), b.begin(),
                                       [](auto& x, auto& y) { return x.index == y.index; });
                EXPECT_TRUE(same) << pattern.name << ", " << distinct << " keys, " << n;
            }
}

// The parts of a sort leave the serial sort's permutation whatever their size, the order they
// are taken in or the threads they run on: ties-heavy keys and sizes around the insertion
// threshold and the partition's blocks.
TEST(KVSort, PartsMakeTheSerialSortsPermutation) {
    struct Item {
        uint32_t key;
        int32_t index;
    };
    auto less = [](const Item& x, const Item& y) { return x.key < y.key; };
    using Parts = KVQuicksortParts<Item, decltype(less)>;
    // The order in which open parts are picked; kThreads selects sortOnThreads instead of sortAll.
    enum Taken { kLast, kFirst, kRandom, kThreads };
    std::mt19937 rng(29);
    // Takes every part (the last given, the first, one at random), sorting the short ones.
    auto sortAll = [&](Parts& parts, unsigned most, Taken taken) {
        // Works off a list of open parts, beginning with the whole array, until none is left.
        std::vector<kvsort::Part> open{parts.whole()};
        while (!open.empty()) {
            const size_t k = taken == kLast    ? open.size() - 1
                             : taken == kFirst ? 0
                                               : rng() % open.size();
            // Copied, not referenced, because the erase below moves the elements of open.
            const kvsort::Part part = open[k];
            open.erase(open.begin() + std::ptrdiff_t(k));
            kvsort::Part more[2];
            // Returns 0 when the part is finished, or 2 after a partition, with the two remaining
            // parts written to more.
            const int left = parts.sortPart(part, most, more);
            ASSERT_TRUE(left == 0 || left == 2);
            open.insert(open.end(), more, more + left);
        }
    };
    // The top partitions first, then each part they leave on a thread of its own.
    auto sortOnThreads = [&](Parts& parts, unsigned most) {
        std::vector<kvsort::Part> open{parts.whole()}, leaves;
        // Three rounds of at most two new parts each leave up to 8 parts, and so up to 8 threads.
        for (int level = 0; level < 3; ++level) {
            std::vector<kvsort::Part> next;
            for (const kvsort::Part& part : open) {
                kvsort::Part more[2];
                const int left = parts.sortPart(part, most, more);
                next.insert(next.end(), more, more + left);
            }
            open = next;
        }
        std::vector<std::thread> threads;
        // The threads share one parts object and its array without a lock, which works only
        // because the open parts do not overlap. Each lambda copies its part, while more and mine
        // belong to the thread.
        for (const kvsort::Part& part : open)
            threads.emplace_back([&parts, part] {
                kvsort::Part more[2];
                std::vector<kvsort::Part> mine{part};
                while (!mine.empty()) {
                    const kvsort::Part p = mine.back();
                    mine.pop_back();
                    const int left = parts.sortPart(p, 0, more);
                    mine.insert(mine.end(), more, more + left);
                }
            });
        // All threads must have finished before the caller compares the array.
        for (std::thread& t : threads)
            t.join();
    };
    for (uint32_t distinct : {1u, 2u, 3u, 17u, 100000u})
        for (unsigned n : {0u, 1u, 5u, 6u, 7u, 12u, 40u, 300u, 5000u, 200000u})
            for (unsigned most : {0u, 5u, 64u, 4096u, ~0u})
                for (Taken taken : {kLast, kFirst, kRandom, kThreads}) {
                    // Threads run for n of 5000 and more, the other orders only below that. The
                    // largest size also skips limits under 64, which would make very many small
                    // parts.
                    if ((taken == kThreads) != (n >= 5000) || (n >= 200000 && most < 64)) continue;
                    std::vector<Item> a(n);
                    // Every seventh key follows its position and the rest are random: with
                    // distinct = 3, item 7 gets key 7 % 3 = 1.
                    for (unsigned i = 0; i < n; ++i)
                        a[i] = {i % 7 == 0 ? uint32_t(i) % distinct : uint32_t(rng() % distinct),
                                int32_t(i)};
                    std::vector<Item> b = a;
                    // The serial sort of the same input is the reference for b.
                    KVQuicksortLess(a.data(), n, less);
                    Parts parts(b.data(), n, less);
                    if (taken == kThreads)
                        sortOnThreads(parts, most);
                    else
                        sortAll(parts, most, taken);
                    bool same = std::equal(a.begin(), a.end(), b.begin(),
                                           [](auto& x, auto& y) { return x.index == y.index; });
                    EXPECT_TRUE(same) << distinct << " keys, " << n << " items, parts of " << most
                                      << ", taken " << int(taken);
                }
}

TEST(GeneSort, PermutationLeavesInputInPlace) {
    int32_t values[] = {30, 10, 20};
    KVPtrList list;
    for (auto& v : values)
        list.add(&v);
    // The comparator receives KVPermutation entries, not the values, and has to go through ptr to
    // reach them.
    GeneSort s(list, [](void* a, void* b) {
        int32_t x = *static_cast<int32_t*>(static_cast<KVPermutation*>(a)->ptr);
        int32_t y = *static_cast<int32_t*>(static_cast<KVPermutation*>(b)->ptr);
        return x - y;
    });
    EXPECT_EQ(list[0], &values[0]);
    // The sorted values 10, 20, 30 stand at positions 1, 2 and 0 of the input.
    EXPECT_EQ(s.getPos(0), 1);
    EXPECT_EQ(s.getPos(1), 2);
    EXPECT_EQ(s.getPos(2), 0);
    EXPECT_EQ(s.getPtr(0), &values[1]);

    double reals[] = {2.5, -1.0, 0.5, 7.0};
    // This constructor takes a plain array with its count and element size; ptr then points at an
    // element of reals.
    GeneSort r(reals, 4, sizeof(double), [](const void* a, const void* b) {
        double x = *static_cast<const double*>(static_cast<const KVPermutation*>(a)->ptr);
        double y = *static_cast<const double*>(static_cast<const KVPermutation*>(b)->ptr);
        return x < y ? -1 : (x > y ? 1 : 0);
    });
    GeneSort copy(r);
    EXPECT_EQ(copy.getPos(0), 1);
    EXPECT_EQ(copy.getPos(3), 3);
    EXPECT_EQ(reals[0], 2.5);
    // Assigning a sort of 3 entries over one of 4 must take over the count too.
    copy = s;
    EXPECT_EQ(copy.getCount(), 3);
    // s[0] holds position 1 and a pointer to values[1], yet it equals an entry with a null
    // pointer, so equality goes by position alone.
    EXPECT_TRUE(copy[0] == KVPermutation(1, nullptr));
}
