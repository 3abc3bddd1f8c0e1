/*
 * Divides the records of a grouped example set among branches, plus one extra set for the records
 * that fit none, and keeps both the groups and the order of records inside each branch. One
 * builder makes a single pass; the other counts and then writes in parts on several threads, and
 * both give the same lists. Once built, distributeUnknowns may merge the extra set into the
 * branches with a share for each. The partition owns only that extra set: whoever receives it must
 * take over or delete the branch sets and ranges.
 */
#include "engine/KVIndPartition.h"

#include "engine/KVIndWorkers.h"
#include "engine/_KVIndRange.h"

#include <algorithm>
#include <functional>
#include <vector>

// Branch sets and ranges are left alone because the nodes built from the partition go on using
// them. Call deleteBranches first when the partition is dropped without such nodes.
KVIndPartition::~KVIndPartition() {
    delete unknowns;
}

// Each slot is set to null after its delete, so the branch numbers stay valid and a second call
// deletes nothing twice.
void KVIndPartition::deleteBranches() {
    for (long b = 0; b < branchSets.getCount(); ++b) {
        delete branchSets[b];
        branchSets.replaceIndex(nullptr, b);
    }
    for (long b = 0; b < branchRanges.getCount(); ++b) {
        delete branchRanges[b];
        branchRanges.replaceIndex(nullptr, b);
    }
}

namespace {
// The partition of the branches' sets and group starts (the last set holds the unknowns).
KVIndPartition* partitionOf(const KVIndExampleSetByConcept& source,
                            const std::vector<KVIndExampleSet*>& out,
                            const std::vector<T_KVList<int32_t>*>& starts, long branchCount) {
    auto* partition = new KVIndPartition;
    // The loop runs one past the last branch: index branchCount is the set of records without a
    // branch.
    for (long b = 0; b <= branchCount; ++b) {
        auto* set = new KVIndExampleSetByConcept(out[size_t(b)], source.getGroupingObject(),
                                                 starts[size_t(b)]);
        if (b < branchCount)
            partition->branchSets.add(set);
        else
            partition->unknowns = set;
    }
    // This is the address of the caller's set, not a copy, so the source must live as long as
    // anything reads it through the partition.
    partition->source = &source;
    return partition;
}

// The partition of the source's records, the branch of the record at position i of its list
// being branchAt(i, record) (branchCount for no branch), at most branchSizes[b] records in b.
template <class BranchAt>
KVIndPartition* buildPartition(const KVIndExampleSetByConcept& source, BranchAt&& branchAt,
                               long branchCount, const int32_t* branchSizes) {
    // Copies records and weights in list order and closes each group in every branch. With groups
    // starting at 0 and 3, five records, and branches 0, 1, 0, 1, 1, branch 0 gets positions 0 and
    // 2 with starts 0, 2, 2, and branch 1 gets positions 1, 3 and 4 with starts 0, 1, 3.
    const KVIndExampleSet& src = *source.getExampleSet();
    const int weighted = src.hasWeights();
    const long sets = branchCount + 1;
    std::vector<KVIndExampleSet*> out(static_cast<size_t>(sets));
    std::vector<T_KVList<int32_t>*> starts(static_cast<size_t>(sets));
    std::vector<int32_t*> recordCursor(static_cast<size_t>(sets));
    std::vector<double*> weightCursor(static_cast<size_t>(sets), nullptr);
    std::vector<long> filled(static_cast<size_t>(sets), 0);
    const long groups = source.getGroupCount();
    for (long b = 0; b < sets; ++b) {
        out[b] = new KVIndExampleSet(src.getEngineWeights());
        if (branchSizes[b] > 0) {
            out[b]->getRecords().alloc(branchSizes[b]);
            if (weighted) out[b]->getWeights().alloc(branchSizes[b]);
        }
        // The addresses are taken after the allocation, which may give the list new storage;
        // nothing may grow these lists while the cursors are in use.
        recordCursor[b] = out[b]->getRecords().getList();
        if (weighted) weightCursor[b] = out[b]->getWeights().getList();
        starts[b] = new T_KVList<int32_t>(16, 16);
        starts[b]->push(0);
    }

    const int32_t* groupStarts = source.getGroupStarts()->getList();
    const int32_t* records = src.getRecords().getList();
    const double* weights = weighted ? src.getWeights().getList() : nullptr;
    for (long g = 0; g < groups; ++g) {
        for (long i = groupStarts[g]; i < groupStarts[g + 1]; ++i) {
            long record = records[i];
            long b = branchAt(i, int32_t(record));
            // A negative or too large number goes to the unknowns, so each record ends in a valid
            // slot.
            if (b < 0 || b > branchCount) b = branchCount;
            // Never write past the size the caller announced.
            if (filled[b] >= branchSizes[b]) continue;
            recordCursor[b][filled[b]] = record;
            if (weighted) weightCursor[b][filled[b]] = weights[i];
            ++filled[b];
        }
        // Every branch gets an entry for every group, even when it received nothing from it, so
        // group numbers mean the same in all the sets.
        for (long b = 0; b < sets; ++b)
            starts[b]->push(filled[b]);
    }

    for (long b = 0; b < sets; ++b) {
        // Keep counts exact should the announced sizes exceed what arrived.
        while (out[b]->getRecords().getCount() > filled[b])
            out[b]->getRecords().removeIndex(out[b]->getRecords().getCount() - 1);
        while (out[b]->getWeights().getCount() > filled[b])
            out[b]->getWeights().removeIndex(out[b]->getWeights().getCount() - 1);
    }
    return partitionOf(source, out, starts, branchCount);
}

// As buildPartition from branchAt in list order, the source cut into parts on the threads:
// each part counts its records per group and branch, then writes them where the parts before
// it end, so each branch holds its records in the same order as one pass would give.
template <class B>
KVIndPartition* buildInParts(const KVIndExampleSetByConcept& source, const B* branchAt,
                             long branchCount, long parts, KVIndWorkers& workers) {
    // Works in two threaded passes with a serial step between them. The same cuts and the same
    // branchAt values must serve both passes, since the second writes exactly where the first
    // one's counts made room.
    const KVIndExampleSet& src = *source.getExampleSet();
    const bool weighted = src.hasWeights();
    const long sets = branchCount + 1;
    const long groups = source.getGroupCount();
    const int32_t* groupStarts = source.getGroupStarts()->getList();
    const long count = groups > 0 ? groupStarts[groups] : 0;
    const int32_t* records = src.getRecords().getList();
    const double* weights = weighted ? src.getWeights().getList() : nullptr;
    auto branchOf = [&](long i) {
        const long b = long(branchAt[i]);
        return b < 0 || b > branchCount ? branchCount : b;
    };
    // at[(k * groups + g) * sets + b]: records of part k in group g going to branch b, then
    // where the first of them goes in b's list.
    std::vector<long> at(size_t(parts * groups * sets), 0);
    auto eachGroup = [&](long k, auto&& body) {
        // The cuts meet without gap or overlap: 10 records in 3 parts give 0 to 3, 3 to 6 and 6 to
        // 10. A part may start or end inside a group, so each group is clipped to the part.
        const long from = count * k / parts, to = count * (k + 1) / parts;
        for (long g = 0; g < groups; ++g) {
            const long first = std::max<long>(from, groupStarts[g]);
            const long last = std::min<long>(to, groupStarts[g + 1]);
            if (first < last) body(&at[size_t((k * groups + g) * sets)], first, last);
        }
    };
    // Each part adds only to its own cells of the table, so the threads need no lock.
    workers.run(parts, [&](long k) {
        eachGroup(k, [&](long* n, long first, long last) {
            for (long i = first; i < last; ++i)
                ++n[branchOf(i)];
        });
    });
    std::vector<KVIndExampleSet*> out(static_cast<size_t>(sets));
    std::vector<T_KVList<int32_t>*> starts(static_cast<size_t>(sets));
    for (long b = 0; b < sets; ++b) {
        starts[b] = new T_KVList<int32_t>(16, 16);
        starts[b]->push(0);
        long filled = 0;
        // Turns counts into write positions, group by group and, inside a group, part by part;
        // that order is what matches a single pass. If one group sends 3 records from part 0 and 2
        // from part 1, their positions become 0 and 3, and the next group starts at 5.
        for (long g = 0; g < groups; ++g) {
            for (long k = 0; k < parts; ++k) {
                long& n = at[size_t((k * groups + g) * sets + b)];
                const long here = n;
                n = filled;
                filled += here;
            }
            starts[b]->push(int32_t(filled));
        }
        out[b] = new KVIndExampleSet(src.getEngineWeights());
        // The lists get their full size here, before the threads start, because growing a list
        // while others write to it would move its storage.
        out[b]->getRecords().expandLimit(int32_t(filled));
        out[b]->getRecords().setFilledCount(int32_t(filled));
        if (weighted) {
            out[b]->getWeights().expandLimit(int32_t(filled));
            out[b]->getWeights().setFilledCount(int32_t(filled));
        }
    }
    workers.run(parts, [&](long k) {
        eachGroup(k, [&](long* next, long first, long last) {
            for (long i = first; i < last; ++i) {
                const long b = branchOf(i);
                // The cell is this part's next free place in the branch. Since the ranges of the
                // parts do not overlap, two threads never write the same element.
                const long to = next[b]++;
                out[size_t(b)]->getRecords().getList()[to] = records[i];
                if (weighted) out[size_t(b)]->getWeights().getList()[to] = weights[i];
            }
        });
    });
    return partitionOf(source, out, starts, branchCount);
}

template <class B>
KVIndPartition* buildInOrder(const KVIndExampleSetByConcept& source, const B* branchAt,
                             long branchCount, KVIndWorkers* workers) {
    const long count = source.getCount();
    const long parts = kvindParts(workers, count);
    // The threaded path takes the record count from the last group start, so it is used only when
    // the groups cover the whole list; otherwise the single pass does the work.
    if (parts > 1 && source.getGroupCount() > 0 &&
        source.getGroupStarts()->getList()[source.getGroupCount()] == count)
        return buildInParts(source, branchAt, branchCount, parts, *workers);
    // One slot more than there are branches, for the records without one. Counting first gives
    // buildPartition exact sizes, so it drops nothing.
    std::vector<int32_t> sizes(static_cast<size_t>(branchCount + 1), 0);
    for (long i = 0; i < source.getCount(); ++i) {
        long b = long(branchAt[i]);
        if (b < 0 || b > branchCount) b = branchCount;
        ++sizes[size_t(b)];
    }
    return buildPartition(
        source, [branchAt](long i, int32_t) { return long(branchAt[i]); }, branchCount,
        sizes.data());
}
} // namespace

// Here the branch is looked up by record number, not by position in the list as in
// buildInListOrder. branchSizes needs branchCount + 1 entries, the last for the unknowns, and
// records beyond an announced size are left out.
KVIndPartition* KVIndPartition::build(const KVIndExampleSetByConcept& source,
                                      const int32_t* branchOfRecord, long branchCount,
                                      const int32_t* branchSizes) {
    return buildPartition(
        source, [branchOfRecord](long, int32_t record) { return long(branchOfRecord[record]); },
        branchCount, branchSizes);
}

// Entry i is the branch of the record at position i of the source's list. A byte cannot be
// negative, so "no branch" is written as branchCount or more, which must still fit in 255.
KVIndPartition* KVIndPartition::buildInListOrder(const KVIndExampleSetByConcept& source,
                                                 const unsigned char* branchAt, long branchCount,
                                                 KVIndWorkers* workers) {
    return buildInOrder(source, branchAt, branchCount, workers);
}

// The same with wider numbers, for more branches than a byte can tell apart; a negative entry also
// means no branch.
KVIndPartition* KVIndPartition::buildInListOrder(const KVIndExampleSetByConcept& source,
                                                 const int32_t* branchAt, long branchCount,
                                                 KVIndWorkers* workers) {
    return buildInOrder(source, branchAt, branchCount, workers);
}

// Merges the unknown records into every branch, with a factor on their weight. In mode 1 the
// factor is the branch's part of the known weight: branches of 30 and 10 take 0.75 and 0.25. In
// any other mode each branch takes them with factor 1. The unknown set itself is kept.
void KVIndPartition::distributeUnknowns(long mode, KVIndWorkers* workers) {
    if (!unknowns || unknowns->getCount() == 0) return;
    const long n = branchSets.getCount();
    // Spread twice, a record is twice in a branch: the weights are then read from the branches.
    if (!unknownShares.empty()) source = nullptr;
    // Known and unknown records together measure the work, which decides whether the threads are
    // worth using.
    long records = unknowns->getCount();
    for (long b = 0; b < n; ++b)
        records += branchSets[b] ? branchSets[b]->getCount() : 0;
    // Each branch's sum and merge read and write only that branch.
    auto eachBranch = [&](const std::function<void(long)>& task) {
        if (workers && workers->getThreadCount() > 1 && records >= workers->getParallelRecords())
            workers->run(n, task);
        else
            for (long b = 0; b < n; ++b)
                task(b);
    };
    std::vector<double> shares(static_cast<size_t>(n), 1.0);
    if (mode == 1) {
        std::vector<double> totals(static_cast<size_t>(n), 0.0);
        // All the totals are read before the first merge; afterwards the branches would already
        // contain unknown records and the shares would be wrong.
        eachBranch([&](long b) { totals[b] = branchSets[b] ? branchSets[b]->getWeight() : 0.0; });
        double sum = 0.0;
        for (long b = 0; b < n; ++b)
            sum += totals[b];
        // With no known weight in any branch there is nothing to divide by, so the records stay in
        // the unknown set and no shares are noted.
        if (sum < 0.0001) return;
        for (long b = 0; b < n; ++b)
            shares[size_t(b)] = totals[b] / sum;
    }
    eachBranch([&](long b) {
        if (branchSets[b]) branchSets[b]->merge(unknowns, shares[size_t(b)]);
    });
    // Besides recording the factors, a filled list tells a later call that the records were
    // already spread once.
    unknownShares = std::move(shares);
}
