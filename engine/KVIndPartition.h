#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/KVIndExampleSetByConcept.h"
#include "util/T_KVPtrList.h"

class _KVIndRange;
class KVIndWorkers;

// The split of a node's records by a test: one grouped record set and one range per branch,
// plus the records that reach no branch because their value is unknown.
// The branch lists do not own their elements: a child that takes a set or range deletes it.
// A partition made from given ranges (partitionFromRanges) holds those same range pointers, or
// none: its holder never deletes them.
struct KVIndPartition {
    T_KVPtrList<KVIndExampleSetByConcept> branchSets;
    T_KVPtrList<_KVIndRange> branchRanges;
    KVIndExampleSetByConcept* unknowns = nullptr;
    // What build made it from, so that a split of lists holding the same records with the same
    // weights can read each record's weight in a branch from its own list: its weight in the
    // source, or that weight times the branch's share of it for an unknown-value record.
    const KVIndExampleSetByConcept* source = nullptr;
    // Per branch, the factor distributeUnknowns merged the unknown-value records with; empty
    // while they were merged into no branch.
    std::vector<double> unknownShares;
    // A large node's two-way split map (two bits a record of the column, bit k: branch k takes
    // it), made once by the first split that needs it and then read by every thread's.
    mutable std::once_flag wholeMapOnce;
    mutable std::vector<uint64_t> wholeMap;

    KVIndPartition() = default;
    KVIndPartition(const KVIndPartition&) = delete;
    KVIndPartition& operator=(const KVIndPartition&) = delete;
    // Deletes the unknown-value set; branch sets and ranges left untaken need deleteBranches.
    ~KVIndPartition();

    long getBranchCount() const { return branchSets.getCount(); }
    // Deletes every branch set and range still held (set to null as a child takes them).
    void deleteBranches();

    // branchOfRecord is indexed by record index: 0..branchCount-1, or branchCount for no branch.
    // branchSizes holds branchCount + 1 counts matching it.
    static KVIndPartition* build(const KVIndExampleSetByConcept& source,
                                 const int32_t* branchOfRecord, long branchCount,
                                 const int32_t* branchSizes);
    // The same from the branch of each record of the source's list, by position in that list
    // (read in order: no column-sized array read at random), the sizes counted from it; a
    // large source in parts on workers when given.
    static KVIndPartition* buildInListOrder(const KVIndExampleSetByConcept& source,
                                            const unsigned char* branchAt, long branchCount,
                                            KVIndWorkers* workers = nullptr);
    static KVIndPartition* buildInListOrder(const KVIndExampleSetByConcept& source,
                                            const int32_t* branchAt, long branchCount,
                                            KVIndWorkers* workers = nullptr);
    // Spreads the unknown-value records over the branches (mode 1: in proportion to their weights),
    // a branch a task on workers when given and the node is large.
    void distributeUnknowns(long mode, KVIndWorkers* workers = nullptr);
};
