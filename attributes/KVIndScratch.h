#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/T_KVList.h"

struct KVIndPartition;

// A stretch of known records of one class that a threshold cut never splits.
struct KVIndCutGroup {
    int32_t code;
    double weight;
    int32_t end;
};

// Work arrays of one task of the engine. Those indexed by record index are kept between calls,
// so that splitting a small node costs its own records only, never the length of the column;
// each user writes the entries of the records it reads before reading them (twoWays, kept zero,
// aside). A task never shares its arrays: the engine gives each of its threads its own.
struct KVIndScratch {
    int32_t* branches(long size) { return grown(m_branches, size); }
    double* weights(long size) { return grown(m_weights, size); }
    unsigned char* marks(long size) { return grown(m_marks, size); }
    // Which of two children take each record, two bits a record: zero but for the records of
    // twoWaysOf, the partition whose branches it holds while a split uses it.
    uint64_t* twoWays(long records) { return grown(m_twoWays, (records + 31) / 32); }
    const KVIndPartition* twoWaysOf = nullptr;
    // Which of two children takes each record, one bit a record, when every record of the lists
    // goes to exactly one (no unknown value of the test): half the size of twoWays, so that a
    // large column's map stays in a processor's own cache. Valid for the records of oneWayOf.
    uint64_t* oneWay(long records) { return grown(m_oneWay, (records + 63) / 64); }
    const KVIndPartition* oneWayOf = nullptr;
    // Set by KVIndSharedSplits: twoWaysOf is kept for the next split of the same partition.
    bool shareSplits = false;

    // Tie runs of the node being evaluated.
    T_KVList<int32_t> ties{16, 16};
    // Branches of a list's records, read in list order.
    std::vector<int32_t> gathered;
    std::vector<unsigned char> gatheredBytes;
    std::vector<KVIndCutGroup> groups;
    // Values, weights and known marks of a numeric object to analyze, in value order.
    std::vector<double> gatheredY, gatheredW;
    std::vector<unsigned char> gatheredKnown;

private:
    template <class T> static T* grown(std::vector<T>& v, long size) {
        if (long(v.size()) < size) v.resize(size_t(size));
        return v.data();
    }

    std::vector<int32_t> m_branches;
    std::vector<double> m_weights;
    std::vector<unsigned char> m_marks;
    std::vector<uint64_t> m_twoWays;
    std::vector<uint64_t> m_oneWay;

    friend void kvindReleaseTwoWays(KVIndScratch& scratch);
};

// Clears what twoWays holds; its partition must still exist.
void kvindReleaseTwoWays(KVIndScratch& scratch);

// While one lives, the two-way splits of a thread keep the branch map of a partition for the
// next object split by it, instead of writing it again for each object of the node. Every
// partition those splits read must outlive it.
class KVIndSharedSplits {
public:
    explicit KVIndSharedSplits(KVIndScratch& scratch) : m_scratch(scratch) {
        m_scratch.shareSplits = true;
    }
    ~KVIndSharedSplits() {
        kvindReleaseTwoWays(m_scratch);
        m_scratch.shareSplits = false;
    }
    KVIndSharedSplits(const KVIndSharedSplits&) = delete;
    KVIndSharedSplits& operator=(const KVIndSharedSplits&) = delete;

private:
    KVIndScratch& m_scratch;
};
