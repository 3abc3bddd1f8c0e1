#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "attributes/KVIndMaskedSplit.h"

namespace {
// A list split between two children against a plain reading: child k takes the records whose
// bit k is set, in order; a taken record ties when the child has a record before it and every
// record of the list since that one ties with its predecessor.
struct MaskedCase {
    const char* name;
    long n;
    std::vector<long> pieces; // lengths of the successive calls (the rest in the last)
    int takes;                // 0: one child each, 1: both, none or one, 2: all to child 0
    double tieShare;          // share of the records that tie with the one before
    bool marking, coding;
};

struct Child {
    std::vector<int32_t> records;
    std::vector<unsigned char> ties, codes;
};

// Hands split(from, count, bits) the successive pieces of n records (the lengths in pieces, then
// the rest), bits[k] holding bit k of each record's take code, as a split reads its map.
template <class Split>
void inPieces(const std::vector<unsigned>& take, long n, std::vector<long> pieces, Split split) {
    pieces.push_back(n);
    long from = 0;
    for (long piece : pieces) {
        const long count = std::min(piece, n - from);
        if (count <= 0) break;
        std::vector<uint64_t> bits[2];
        for (int k = 0; k < 2; ++k) {
            bits[k].assign(size_t((count + 63) / 64), 0);
            for (long i = 0; i < count; ++i)
                if ((take[size_t(from + i)] >> k) & 1u)
                    bits[k][size_t(i / 64)] |= uint64_t(1) << (i % 64);
        }
        split(from, count, bits);
        from += count;
    }
}

TEST(MaskedSplit, ChildrenMatchAPlainReadingOfTheBits) {
    if (!kvindMaskedSplitRuns()) GTEST_SKIP() << "no compress instructions on this processor";
    const std::vector<MaskedCase> cases = {
        {"one", 1, {}, 0, 0.5, true, true},
        {"underWord", 63, {}, 1, 0.5, true, true},
        {"word", 64, {}, 0, 0.9, true, true},
        {"overWord", 65, {}, 1, 0.9, true, false},
        {"piecesCarryTies", 4200, {2048, 2048}, 0, 0.97, true, true},
        {"piecesBothOrNone", 4200, {2048, 64}, 1, 0.97, true, true},
        {"allToOne", 1000, {512}, 2, 0.8, true, true},
        {"noTies", 777, {}, 0, 0.0, true, true},
        {"allTies", 777, {}, 1, 1.0, true, true},
        {"recordsOnly", 3001, {2048}, 1, 0.5, false, false},
    };
    for (const MaskedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::vector<int32_t> r(size_t(c.n));
        std::vector<unsigned char> marks(size_t(c.n)), codes(size_t(c.n));
        std::vector<unsigned> take(size_t(c.n));
        for (long i = 0; i < c.n; ++i) {
            r[size_t(i)] = int32_t(rng() % 1000000);
            marks[size_t(i)] = i > 0 && u(rng) < c.tieShare ? 1 : 0;
            codes[size_t(i)] = static_cast<unsigned char>(rng() % 5);
            take[size_t(i)] = c.takes == 0 ? 1u + (rng() & 1u) : c.takes == 1 ? rng() % 4 : 1u;
        }
        Child expected[2];
        long last[2] = {-1, -1}, lastBreak = 0;
        for (long i = 0; i < c.n; ++i) {
            if (!marks[size_t(i)]) lastBreak = i;
            for (int k = 0; k < 2; ++k)
                if ((take[size_t(i)] >> k) & 1u) {
                    expected[k].records.push_back(r[size_t(i)]);
                    expected[k].ties.push_back(last[k] >= 0 && lastBreak <= last[k] ? 1 : 0);
                    expected[k].codes.push_back(codes[size_t(i)]);
                    last[k] = i;
                }
        }

        constexpr unsigned char kUntouched = 0xab;
        Child got[2];
        KVIndSplitStreams out{};
        for (int k = 0; k < 2; ++k) {
            got[k].records.assign(size_t(c.n + 1), -7);
            got[k].ties.assign(size_t(c.n + 1), kUntouched);
            got[k].codes.assign(size_t(c.n + 1), kUntouched);
            out.records[k] = got[k].records.data();
            out.ties[k] = c.marking ? got[k].ties.data() : nullptr;
            out.codes[k] = c.coding ? got[k].codes.data() : nullptr;
        }
        out.broken = 3;
        inPieces(take, c.n, c.pieces, [&](long from, long count, std::vector<uint64_t>* bits) {
            kvindSplitMasked(r.data() + from, count, bits[0].data(), bits[1].data(),
                             c.marking ? marks.data() + from : nullptr,
                             c.marking && c.coding ? codes.data() + from : nullptr, out);
        });
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            const size_t filled = expected[k].records.size();
            ASSERT_EQ(out.filled[k], long(filled));
            EXPECT_EQ(
                std::vector<int32_t>(got[k].records.begin(), got[k].records.begin() + long(filled)),
                expected[k].records);
            EXPECT_EQ(got[k].records[filled], -7);
            if (c.marking) {
                EXPECT_EQ(std::vector<unsigned char>(got[k].ties.begin(),
                                                     got[k].ties.begin() + long(filled)),
                          expected[k].ties);
                EXPECT_EQ(got[k].ties[filled], kUntouched);
            }
            if (c.coding) {
                EXPECT_EQ(std::vector<unsigned char>(got[k].codes.begin(),
                                                     got[k].codes.begin() + long(filled)),
                          expected[k].codes);
                EXPECT_EQ(got[k].codes[filled], kUntouched);
            } else {
                EXPECT_EQ(got[k].codes[0], kUntouched);
            }
        }
    }
}

// The weights of a split against a plain reading: child k gets the weights of the records whose
// bit k is set, in order; a record both take weighs its weight times the child's share, or 0
// without shares. Successive calls carry on from the counts left.
TEST(MaskedSplit, WeightsMatchAPlainReadingOfTheBits) {
    if (!kvindMaskedSplitRuns()) GTEST_SKIP() << "no compress instructions on this processor";
    struct WeightCase {
        const char* name;
        long n;
        std::vector<long> pieces;
        bool shares;
    };
    const std::vector<WeightCase> cases = {
        {"one", 1, {}, true},
        {"underLane", 7, {}, true},
        {"underWord", 63, {}, false},
        {"word", 64, {}, true},
        {"overWord", 65, {}, true},
        {"pieces", 2100, {2048}, true},
        {"piecesNoShares", 700, {64, 100}, false},
    };
    const double shares[2] = {0.3, 0.7};
    for (const WeightCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> u(0.5, 1.5);
        std::vector<double> w(size_t(c.n));
        std::vector<unsigned> take(size_t(c.n));
        for (long i = 0; i < c.n; ++i) {
            w[size_t(i)] = u(rng);
            take[size_t(i)] = rng() % 4;
        }
        std::vector<double> expected[2];
        for (long i = 0; i < c.n; ++i)
            for (int k = 0; k < 2; ++k)
                if ((take[size_t(i)] >> k) & 1u)
                    expected[k].push_back(take[size_t(i)] != 3u ? w[size_t(i)]
                                          : c.shares            ? w[size_t(i)] * shares[k]
                                                                : 0.0);
        constexpr double kUntouched = -9.0;
        std::vector<double> got[2];
        double* out[2];
        for (int k = 0; k < 2; ++k) {
            got[k].assign(size_t(c.n + 1), kUntouched);
            out[k] = got[k].data();
        }
        long filled[2] = {0, 0};
        inPieces(take, c.n, c.pieces, [&](long from, long count, std::vector<uint64_t>* bits) {
            kvindSplitWeightsMasked(w.data() + from, count, bits[0].data(), bits[1].data(),
                                    c.shares ? shares : nullptr, out, filled);
        });
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            const size_t n = expected[k].size();
            ASSERT_EQ(filled[k], long(n));
            EXPECT_EQ(std::vector<double>(got[k].begin(), got[k].begin() + long(n)), expected[k]);
            EXPECT_EQ(got[k][n], kUntouched);
        }
    }
}

// The take bits read with gathers against the bits of the map read one record at a time: one
// bit a record (child 1 when set, else child 0) or two (bit k: child k).
TEST(MaskedSplit, TakeBitsAreTheMapsBits) {
    if (!kvindMaskedSplitRuns()) GTEST_SKIP() << "no gathers on this processor";
    constexpr long kColumn = 100003;
    std::mt19937_64 rng(11);
    std::vector<uint64_t> map(size_t(kColumn / 32 + 1));
    for (uint64_t& w : map)
        w = rng();
    for (int bits : {1, 2})
        for (long n : {1L, 15L, 16L, 63L, 64L, 65L, 1000L, 2053L}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(n) + " records");
            std::vector<int32_t> r(static_cast<size_t>(n));
            for (int32_t& x : r)
                x = int32_t(rng() % kColumn);
            r[0] = kColumn - 1; // the map's last word
            const size_t words = size_t((n + 63) / 64);
            std::vector<uint64_t> take0(words, ~uint64_t(0)), take1(words, ~uint64_t(0));
            kvindTakeBits(r.data(), n, map.data(), bits, take0.data(), take1.data());
            std::vector<uint64_t> want0(words, 0), want1(words, 0);
            for (long i = 0; i < n; ++i) {
                const uint64_t rec = uint64_t(r[size_t(i)]);
                unsigned t;
                if (bits == 1)
                    t = ((map[rec / 64] >> (rec % 64)) & 1u) ? 2u : 1u;
                else
                    t = unsigned(map[rec / 32] >> ((rec % 32) * 2)) & 3u;
                want0[size_t(i / 64)] |= uint64_t(t & 1u) << (i % 64);
                want1[size_t(i / 64)] |= uint64_t(t >> 1) << (i % 64);
            }
            EXPECT_EQ(take0, want0);
            EXPECT_EQ(take1, want1);
        }
}
} // namespace
