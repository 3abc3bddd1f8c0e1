#include "attributes/KVIndMaskedSplit.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KVIND_MASKED_SPLIT 1
#endif

#ifdef KVIND_MASKED_SPLIT
namespace {
// Enables the wide instructions for single functions, so the rest of the file, including the
// processor test, still runs on any x86-64.
#define KVIND_WIDE __attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt")))

KVIND_WIDE inline uint64_t lowBits(long count) {
    // Shifting a 64-bit value by 64 is undefined, so a full block is handled apart.
    return count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
}

// Per taken position, whether a record of the list breaks the ties since the child's last
// record before it: a segmented OR of the breaks, each segment closed by a taken position, the
// first one opened by the child's carried state.
inline uint64_t brokenSince(uint64_t breaks, uint64_t taken, bool carried) {
    // A segment starts just after each taken position.
    uint64_t x = breaks, head = taken << 1;
    // Doubling the distance spreads each break up to 63 positions in six steps, and head stops it
    // at segment starts. With breaks 0010 and taken 1101, x becomes 0110: position 2 is broken, 0
    // and 3 are not.
    for (int s = 1; s < 64; s *= 2) {
        x |= (x << s) & ~head;
        head |= head << s;
    }
    const uint64_t heads = taken << 1;
    // All bits below the lowest segment start, that is, the first segment. Without any start the
    // whole block is one segment and a carried break covers all of it.
    const uint64_t first = heads ? (heads & (~heads + 1)) - 1 : ~uint64_t(0);
    return carried ? x | first : x;
}

// One block of up to 64 records, all pointers valid for 64 entries of reading.
KVIND_WIDE void block(const int32_t* r, long count, uint64_t take0, uint64_t take1,
                      const unsigned char* marks, const unsigned char* codes,
                      KVIndSplitStreams& out) {
    const uint64_t valid = lowBits(count);
    uint64_t breaks = 0;
    __m512i markBytes = _mm512_setzero_si512(), codeBytes = _mm512_setzero_si512();
    if (marks) {
        markBytes = _mm512_maskz_loadu_epi8(valid, marks);
        // A zero mark is a break: that record does not tie with the one before it in the parent
        // list.
        breaks = _mm512_mask_testn_epi8_mask(valid, markBytes, markBytes);
        if (codes) codeBytes = _mm512_maskz_loadu_epi8(valid, codes);
    }
    __m512i recs[4];
    for (int q = 0; q < 4; ++q)
        recs[q] = _mm512_maskz_loadu_epi32(__mmask16(valid >> (16 * q)), r + 16 * q);
    const __m512i ones = _mm512_set1_epi8(1);
    for (int c = 0; c < 2; ++c) {
        const uint64_t taken = c == 0 ? take0 : take1;
        // Even when the child takes nothing here, marks may hold breaks that its carried state has
        // to record.
        if (!taken && !marks) continue;
        long at = out.filled[c];
        for (int q = 0; q < 4; ++q) {
            const __mmask16 m = __mmask16(taken >> (16 * q));
            const int k = __builtin_popcount(unsigned(m));
            // The store mask covers just the k packed records, so nothing past the child's filled
            // part is overwritten.
            _mm512_mask_storeu_epi32(out.records[c] + at, __mmask16((1u << k) - 1),
                                     _mm512_maskz_compress_epi32(m, recs[q]));
            at += k;
        }
        const long k = long(__builtin_popcountll(taken));
        if (marks) {
            const bool carried = (out.broken >> c) & 1u;
            const uint64_t x = brokenSince(breaks, taken, carried);
            // A taken record ties with the child's previous one only if no break lies between
            // them, its own mark included.
            const uint64_t tieBits = taken & ~x;
            const __mmask64 store = lowBits(k);
            const __m512i ties =
                _mm512_maskz_compress_epi8(taken, _mm512_maskz_mov_epi8(tieBits, ones));
            _mm512_mask_storeu_epi8(out.ties[c] + out.filled[c], store, ties);
            if (codes)
                _mm512_mask_storeu_epi8(out.codes[c] + out.filled[c], store,
                                        _mm512_maskz_compress_epi8(taken, codeBytes));
            // Past the block: broken unless the block's last position was taken.
            const bool lastTaken = count == 64 && (taken >> 63);
            // In a shorter block, bit 63 still shows the state after the last taken record, since
            // the spreading runs past count.
            const bool brokenAfter = !lastTaken && ((x >> 63) & 1u);
            out.broken = (out.broken & ~(1u << c)) | (unsigned(brokenAfter) << c);
        }
        // Advanced last, because ties and codes above are stored at the same start as the records.
        out.filled[c] = at;
    }
}
// The weights of up to 64 records; masked loads read nothing past count.
KVIND_WIDE void weightBlock(const double* w, long count, uint64_t take0, uint64_t take1,
                            const double* shares, double* const out[2], long filled[2]) {
    const uint64_t valid = lowBits(count);
    // Records that go to both children. With shares their weight is divided, so 2.0 with shares
    // 0.25 and 0.75 gives 0.5 and 1.5; without shares they get weight 0 in both. Other weights
    // pass unchanged.
    const uint64_t both = take0 & take1;
    for (int q = 0; q < 8 && (valid >> (8 * q)); ++q) {
        const __m512d v = _mm512_maskz_loadu_pd(__mmask8(valid >> (8 * q)), w + 8 * q);
        const __mmask8 every = __mmask8(both >> (8 * q));
        for (int c = 0; c < 2; ++c) {
            const __mmask8 m = __mmask8((c == 0 ? take0 : take1) >> (8 * q));
            if (!m) continue;
            const __m512d x = shares ? _mm512_mask_mul_pd(v, every, v, _mm512_set1_pd(shares[c]))
                                     : _mm512_mask_mov_pd(v, every, _mm512_setzero_pd());
            const int k = __builtin_popcount(unsigned(m));
            _mm512_mask_storeu_pd(out[c] + filled[c], __mmask8((1u << k) - 1),
                                  _mm512_maskz_compress_pd(m, x));
            // Starting from the same fill counts as the record split keeps weights and records
            // aligned.
            filled[c] += k;
        }
    }
}

// Take bits of up to 64 records, r valid for 64 entries of reading.
KVIND_WIDE void takeBlock(const int32_t* r, long count, const uint64_t* map, int bits,
                          uint64_t* take0, uint64_t* take1) {
    const uint64_t valid = lowBits(count);
    uint64_t t0 = 0, t1 = 0;
    const __m512i low5 = _mm512_set1_epi32(31), low4 = _mm512_set1_epi32(15);
    const __m512i one = _mm512_set1_epi32(1), two = _mm512_set1_epi32(2);
    for (int q = 0; q < 4; ++q) {
        const __mmask16 m = __mmask16(valid >> (16 * q));
        if (!m) break;
        const __m512i rec = _mm512_maskz_loadu_epi32(m, r + 16 * q);
        // One bit per record: set sends it to the second child, clear to the first, so each record
        // goes to exactly one. The map is read as 32-bit words, which matches its 64-bit layout on
        // little-endian x86: record 37 is bit 5 of word 1.
        if (bits == 1) {
            const __m512i word = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), m,
                                                             _mm512_srli_epi32(rec, 5), map, 4);
            const __m512i bit = _mm512_srlv_epi32(word, _mm512_and_si512(rec, low5));
            const __mmask16 second = _mm512_mask_test_epi32_mask(m, bit, one);
            t1 |= uint64_t(second) << (16 * q);
            t0 |= uint64_t(__mmask16(m & ~second)) << (16 * q);
        } else {
            // Two bits per record, 16 records to a word: the low bit takes it for the first child,
            // the high bit for the second, and both or neither may be set. Record 37 sits in word
            // 2 at shift 10.
            const __m512i word = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), m,
                                                             _mm512_srli_epi32(rec, 4), map, 4);
            const __m512i pair =
                _mm512_srlv_epi32(word, _mm512_slli_epi32(_mm512_and_si512(rec, low4), 1));
            t0 |= uint64_t(_mm512_mask_test_epi32_mask(m, pair, one)) << (16 * q);
            t1 |= uint64_t(_mm512_mask_test_epi32_mask(m, pair, two)) << (16 * q);
        }
    }
    *take0 = t0;
    *take1 = t1;
}
} // namespace

bool kvindMaskedSplitRuns() {
    // The processor is asked once and the answer kept. Without these features the masked functions
    // would stop on an illegal instruction.
    static const bool runs = __builtin_cpu_supports("avx512f") &&
                             __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vbmi2");
    return runs;
}

// Bits at or past n in the last take words must be clear, as kvindTakeBits leaves them; a stray
// one would add a record 0 to the child. Ties and codes are written only when marks is given, so
// codes without marks are ignored.
void kvindSplitMasked(const int32_t* r, long n, const uint64_t* take0, const uint64_t* take1,
                      const unsigned char* marks, const unsigned char* codes,
                      KVIndSplitStreams& out) {
    const long whole = n / 64;
    for (long w = 0; w < whole; ++w)
        block(r + 64 * w, 64, take0[w], take1[w], marks ? marks + 64 * w : nullptr,
              marks && codes ? codes + 64 * w : nullptr, out);
    const long rest = n - 64 * whole;
    // Also keeps take0[whole] from being read when n is a multiple of 64 and no such word is
    // needed.
    if (rest == 0) return;
    // The last records copied out, so that no load reads past the lists.
    int32_t lastRecords[64] = {};
    unsigned char lastMarks[64] = {}, lastCodes[64] = {};
    std::memcpy(lastRecords, r + 64 * whole, size_t(rest) * sizeof(int32_t));
    if (marks) std::memcpy(lastMarks, marks + 64 * whole, size_t(rest));
    if (marks && codes) std::memcpy(lastCodes, codes + 64 * whole, size_t(rest));
    block(lastRecords, rest, take0[whole], take1[whole], marks ? lastMarks : nullptr,
          marks && codes ? lastCodes : nullptr, out);
}

void kvindSplitWeightsMasked(const double* w, long n, const uint64_t* take0, const uint64_t* take1,
                             const double* shares, double* const out[2], long filled[2]) {
    // The short last block needs no copy here, as the masked loads stop at count.
    for (long b = 0; 64 * b < n; ++b)
        weightBlock(w + 64 * b, std::min(64L, n - 64 * b), take0[b], take1[b], shares, out, filled);
}

// Writes one word per started block of 64 to each take array, so 130 records fill three words, the
// last with two valid bits.
void kvindTakeBits(const int32_t* r, long n, const uint64_t* map, int bits, uint64_t* take0,
                   uint64_t* take1) {
    const long whole = n / 64;
    for (long w = 0; w < whole; ++w)
        takeBlock(r + 64 * w, 64, map, bits, take0 + w, take1 + w);
    const long rest = n - 64 * whole;
    if (rest == 0) return;
    int32_t lastRecords[64] = {};
    std::memcpy(lastRecords, r + 64 * whole, size_t(rest) * sizeof(int32_t));
    takeBlock(lastRecords, rest, map, bits, take0 + whole, take1 + whole);
}
#else
void kvindSplitWeightsMasked(const double*, long, const uint64_t*, const uint64_t*, const double*,
                             double* const[2], long[2]) {}
void kvindTakeBits(const int32_t*, long, const uint64_t*, int, uint64_t*, uint64_t*) {}
// Always false here, which tells callers to split by other means.
bool kvindMaskedSplitRuns() {
    return false;
}
void kvindSplitMasked(const int32_t*, long, const uint64_t*, const uint64_t*, const unsigned char*,
                      const unsigned char*, KVIndSplitStreams&) {}
#endif
