#pragma once

#include <cstdint>

// The writes of an unweighted two-way split, 64 records at a time from bit masks of which
// child takes each record, with the processor's compress instructions where it has them.
struct KVIndSplitStreams {
    int32_t* records[2];
    unsigned char* ties[2];  // null: no tie marks
    unsigned char* codes[2]; // null: no class codes
    long filled[2];
    // Bit k: a record since child k's last one does not tie with the one before it. 3 at first:
    // a child's first record ties with none.
    unsigned broken;
};

// Whether kvindSplitMasked can run on this processor.
bool kvindMaskedSplitRuns();

// Appends r[0, n) to the children: child k takes record i when bit i % 64 of take[k][i / 64]
// is set (no bit at or past n). With marks (1: the value equals the one before it in the list),
// each taken record gets a child's tie mark (1 when every record of the list since the child's
// last one ties with its predecessor), and with codes as well its class code. Writes no slot
// past a child's records.
void kvindSplitMasked(const int32_t* r, long n, const uint64_t* take0, const uint64_t* take1,
                      const unsigned char* marks, const unsigned char* codes,
                      KVIndSplitStreams& out);

// The weights w[0, n) of the records kvindSplitMasked appends with the same take bits, appended
// to out[k] from filled[k] on: a record both children take (an unknown value of the test) weighs
// w times the child's share there (0 without shares). Writes no slot past a child's weights.
void kvindSplitWeightsMasked(const double* w, long n, const uint64_t* take0, const uint64_t* take1,
                             const double* shares, double* const out[2], long filled[2]);

// The take bits of kvindSplitMasked for records r[0, n) from a map of the column's records with
// `bits` bits a record (1: set when child 1 takes it, else child 0; 2: bit k set when child k
// takes it), read with gathers. Same condition as kvindSplitMasked.
void kvindTakeBits(const int32_t* r, long n, const uint64_t* map, int bits, uint64_t* take0,
                   uint64_t* take1);
