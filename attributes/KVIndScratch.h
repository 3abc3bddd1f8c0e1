#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/T_KVList.h"

// A stretch of known records of one class that a threshold cut never splits.
struct KVIndCutGroup {
    int32_t code;
    double weight;
    int32_t end;
};

// Work arrays of one task of the engine. Those indexed by record index are kept between calls,
// so that splitting a small node costs its own records only, never the length of the column;
// each user writes the entries of the records it reads before reading them. A task never
// shares its arrays: the engine gives each of its threads its own.
struct KVIndScratch {
    int32_t* branches(long size) { return grown(m_branches, size); }
    double* weights(long size) { return grown(m_weights, size); }
    unsigned char* marks(long size) { return grown(m_marks, size); }
    // Two bits a record.
    uint64_t* twoWays(long records) { return grown(m_twoWays, (records + 31) / 32); }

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
};
