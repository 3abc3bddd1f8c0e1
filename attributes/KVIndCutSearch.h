#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "attributes/KVIndContingencyTable.h"
#include "attributes/KVIndMomentsTable.h"
#include "attributes/KVIndScratch.h"
#include "attributes/KVIndStorage.h"
#include "attributes/_KVIndAttributeNode.h"
#include "engine/KVIndExampleSet.h"
#include "util/T_KVList.h"

// Options of one threshold search, read once from the node's building options.
struct KVIndCutOptions {
    int32_t conceptUnknownIsValue = 0; // u: the unknown class counts as a class
    int32_t unknownTreatmentPower = 1; // unknown values of the tested object weigh on the power
    int32_t unknownTreatment = 2;      // mode of distributeUnknowns
    int32_t khi2Test = 1;
    double khi2Threshold = 0.1;
    int32_t skipKhi2 = 0;                          // the tested object is forced at this node
    const T_KVList<double>* unitWeights = nullptr; // engine weights known to be all 1.0
};

namespace kvind_detail {
// Records are read in value order, scattered over the column: loads are asked for this many
// records ahead.
constexpr long kAhead = 24;

// Tie lists reach hundreds of thousands of entries: they grow by doubling, not by the list's
// step.
inline void pushTie(T_KVList<int32_t>& ties, int32_t position) {
    if (ties.getCount() == ties.getCapacity())
        ties.expandLimit(ties.getCapacity() < 16 ? 16 : 2 * ties.getCapacity());
    ties.push(position);
}
} // namespace kvind_detail

// Counts codeOf(i) for i in [from, to) into counts (codes below `codes`), kept apart from
// what counts already holds. Four tallies, so that runs of one code do not wait on one counter.
template <class CodeOf>
void kvindTally(long from, long to, size_t codes, CodeOf&& codeOf, int64_t* counts) {
    std::vector<int64_t> tally(4 * codes, 0);
    long i = from;
    for (; i + 4 <= to; i += 4) {
        ++tally[codeOf(i)];
        ++tally[codes + codeOf(i + 1)];
        ++tally[2 * codes + codeOf(i + 2)];
        ++tally[3 * codes + codeOf(i + 3)];
    }
    for (; i < to; ++i)
        ++tally[codeOf(i)];
    for (size_t c = 0; c < codes; ++c)
        counts[c] = tally[c] + tally[codes + c] + tally[2 * codes + c] + tally[3 * codes + c];
}

// Tie runs of known records in value order: per run of equal values its first and last
// positions, closed by n-1 (last run reaching the end) or n, then 0. Answers 1 when every value
// is equal (or there is at most one record), leaving the list unclosed.
template <class T>
int kvindTieRuns(const T* values, const int32_t* known, long n, T_KVList<int32_t>& ties) {
    ties.clear();
    if (n <= 1) return 1;
    bool inRun = false;
    T previous = values[known[0]];
    for (long p = 1; p < n; ++p) {
        if (p + kvind_detail::kAhead < n)
            __builtin_prefetch(values + known[p + kvind_detail::kAhead]);
        const T v = values[known[p]];
        const bool equal = v == previous;
        if (equal != inRun) {
            kvind_detail::pushTie(ties, int32_t(p - 1));
            inRun = equal;
        }
        previous = v;
    }
    if (ties.getCount() == 1 && ties[0] == 0) return 1;
    kvind_detail::pushTie(ties, int32_t(inRun ? n - 1 : n));
    kvind_detail::pushTie(ties, 0);
    return 0;
}

// The same tie runs from the marks kvindTieMarks made.
inline int kvindTieRunsFromMarks(const unsigned char* marks, long n, T_KVList<int32_t>& ties) {
    ties.clear();
    if (n <= 1) return 1;
    bool inRun = false;
    for (long p = 1; p < n; ++p) {
        const bool equal = marks[p] != 0;
        if (equal != inRun) {
            kvind_detail::pushTie(ties, int32_t(p - 1));
            inRun = equal;
        }
    }
    if (ties.getCount() == 1 && ties[0] == 0) return 1;
    kvind_detail::pushTie(ties, int32_t(inRun ? n - 1 : n));
    kvind_detail::pushTie(ties, 0);
    return 0;
}

// Per record in value order, 1 when its value equals the one before (left empty when a value
// is not equal to itself: marks could not stand for such values). Answers as kvindTieRuns
// does: 1 when every value is equal or there is at most one record.
template <class T, class Marks>
int kvindTieMarks(const T* values, const int32_t* known, long n, Marks& marks) {
    marks.clear();
    if (n <= 1) return 1;
    marks.resize(size_t(n));
    marks[0] = 0;
    T previous = values[known[0]];
    bool selfUnequal = !(previous == previous);
    bool allEqual = true;
    for (long p = 1; p < n; ++p) {
        if (p + kvind_detail::kAhead < n)
            __builtin_prefetch(values + known[p + kvind_detail::kAhead]);
        const T v = values[known[p]];
        const bool equal = v == previous;
        marks[size_t(p)] = equal ? 1 : 0;
        allEqual = allEqual && equal;
        if (!(v == v)) selfUnequal = true;
        previous = v;
    }
    if (selfUnequal) marks.clear();
    return allEqual ? 1 : 0;
}

namespace kvind_detail {
// With the marks of kvindTieMarks: whether a tie run starts at p, or the one before p ended at
// p - 1 (0 < p < n). Worked out without branches.
inline bool tieEdge(const unsigned char* marks, long p, long n) {
    const unsigned after = p + 1 < n ? marks[p + 1] : 0;
    return (marks[p] == 0) & ((marks[p - 1] | after) != 0);
}

// Walks the tie-run list alongside increasing positions.
struct TieWalk {
    const int32_t* t;
    long count;
    long next = 0; // index of the next entry to pass
    bool inside = false;

    TieWalk(const T_KVList<int32_t>& ties) : t(ties.getList()), count(ties.getCount()) {}
    // Whether a cut just before position p falls between equal values; p never decreases.
    bool insideAt(long p) {
        while (next < count - 1 && t[next] < p) {
            inside = !inside;
            ++next;
        }
        return inside;
    }
};

} // namespace kvind_detail

namespace kvind_detail {
// Puts the unknown records' classes in the table's unknown column and fills its margins;
// answers whether the unknowns weigh on the power.
template <class Tc>
bool addUnknownColumn(KVIndContingencyTable& table, const Tc* conceptCodes, uint32_t k,
                      const KVIndExampleSet* unknown, const KVIndCutOptions& options,
                      long totalsRow) {
    if (options.unknownTreatmentPower == 1 && unknown) {
        const int32_t* urec = unknown->getRecords().getList();
        const KVIndWeightReader uweight(*unknown, options.unitWeights);
        for (long i = 0; i < unknown->getCount(); ++i) {
            const uint32_t raw = uint32_t(conceptCodes[urec[i]]);
            table.cell(long(raw > k ? k : raw), 2) += uweight(i, urec[i]);
        }
    }
    table.computeMargins();
    return options.unknownTreatmentPower == 1 && table.cell(totalsRow, 2) >= kKVIndMinWeight;
}

// The answer of a search whose best cut (none when bestEnd < 0) had power best and table
// bestTable: the cut, then the chi-square gate.
inline int finishSymbolicCut(long bestEnd, double best, const KVIndContingencyTable& bestTable,
                             const KVIndCutOptions& options, double* power, double* khi2,
                             T_KVList<int32_t>* cuts) {
    if (bestEnd < 0) return kKVIndPowerCannotCut;
    cuts->push(int32_t(bestEnd));
    if (!options.skipKhi2 && options.khi2Test) {
        double x = 0.0;
        if (bestTable.khi2(&x) != 0) {
            *khi2 = -1.0;
            return kKVIndPowerNotSignificant;
        }
        *khi2 = x;
        if (!KVIndContingencyTable::khi2Significant(bestTable.khi2Probability(x),
                                                    options.khi2Threshold))
            return kKVIndPowerNotSignificant;
    }
    *power = best;
    return kKVIndPowerComputed;
}

// The best two-branch cut so far, scored as giniPower scores its table, step by step in the
// same order. Between cuts only the branch columns move: the grand total N and the total
// column's purity (whole = 1 - purity) stay. A larger weighted impurity can never give a larger
// power (each step rounds monotonically), so the power is worked out only below the best one's.
struct TwoBranchBest {
    double whole, N;
    double best = 0.0, bestWeighted = HUGE_VAL;

    static double purity(double t, double s) { return t * t < kKVIndMinWeight ? 0.0 : s / (t * t); }
    // By products alone: whether a cut's weighted impurity, tL + tR - sL/tL - sR/tR (sL, sR the
    // branches' sums of squared class weights), lies above the best one's by far more than the
    // rounding of either way of working it out (each product is at most (tL + tR) tL tR). Such
    // a cut cannot be better. Weights this large or small are left to the full reckoning.
    bool clearlyWorse(double tL, double tR, double sL, double sR) const {
        return clearlyAbove(bestWeighted, tL, tR, sL, sR);
    }
    // The same against the weighted impurity `limit` of any allowed cut, the best one's or not:
    // such a cut is never the best either.
    bool clearlyAbove(double limit, double tL, double tR, double sL, double sR) const {
        return (N < 1e100) & (tL > kKVIndMinWeight) & (tR > kKVIndMinWeight) &
               (tL * tL >= kKVIndMinWeight) & (tR * tR >= kKVIndMinWeight) &
               (sL * tR + sR * tL < (tL + tR - limit - 1e-9 * (tL + tR)) * (tL * tR));
    }
    static double weightedOf(double tL, double tR, double sL, double sR) {
        double weighted = 0.0;
        if (tL > kKVIndMinWeight) weighted += tL * (1.0 - purity(tL, sL));
        if (tR > kKVIndMinWeight) weighted += tR * (1.0 - purity(tR, sR));
        return weighted;
    }
    // Whether the cut beats the best, which it then becomes.
    bool take(double tL, double tR, double sL, double sR) {
        const double weighted = weightedOf(tL, tR, sL, sR);
        if (!(weighted < bestWeighted)) return false;
        const double p = whole - weighted / N;
        if (!(p > best)) return false;
        best = p;
        bestWeighted = weighted;
        return true;
    }
};

// A two-branch table with its unknown column spread over the branches (as distributeUnknowns
// spreads it) and scored, worked out per cut without changing the table. The total column takes
// the whole unknown column whatever the branches hold, so its purity and grand total are fixed.
struct UnknownSpread {
    const double* c;
    long classes;
    const double* totals;
    long mode;
    double whole = 0.0, N = 0.0;

    UnknownSpread(const KVIndContingencyTable& table, long classes, long totalsRow, long mode)
        : c(table.getCells()), classes(classes), totals(c + totalsRow * 4), mode(mode) {
        double s = 0.0;
        for (long v = 0; v < classes; ++v) {
            const double x = c[v * 4 + 3] + c[v * 4 + 2];
            s += x * x;
        }
        N = totals[3] + totals[2];
        whole = 1.0 - TwoBranchBest::purity(N, s);
    }
    // The spread branches' totals and sums of squared class weights; false when nothing is
    // spread (no branch holds weight, or the mode spreads nothing).
    bool branches(double& tL, double& tR, double& sL, double& sR) const {
        return sides(
            totals[0], totals[1], [this](long v, long j) { return c[v * 4 + j]; }, tL, tR, sL, sR);
    }
    // The same from the branch columns' cells cell(v, j) and totals t0, t1 (j = 0, 1).
    template <class Cell>
    bool sides(double t0, double t1, Cell&& cell, double& tL, double& tR, double& sL,
               double& sR) const {
        const bool left = t0 > kKVIndMinWeight, right = t1 > kKVIndMinWeight;
        const long nonEmpty = long(left) + long(right);
        if (nonEmpty == 0 || mode < 0 || mode > 2) return false;
        double share[2];
        for (long j = 0; j < 2; ++j) {
            const bool full = j == 0 ? left : right;
            share[j] = mode == 0   ? (full ? 1.0 / nonEmpty : 0.0)
                       : mode == 1 ? 1.0 / 2
                                   : (full ? (j == 0 ? t0 : t1) / totals[3] : 0.0);
        }
        column(0, t0, share[0], cell, tL, sL);
        column(1, t1, share[1], cell, tR, sR);
        return true;
    }
    template <class Cell>
    void column(long j, double total, double share, Cell& cell, double& t, double& s) const {
        t = total;
        s = 0.0;
        if (share != 0.0) {
            t += share * totals[2];
            for (long v = 0; v < classes; ++v) {
                double x = cell(v, j);
                x += share * c[v * 4 + 2];
                s += x * x;
            }
        } else {
            for (long v = 0; v < classes; ++v) {
                const double x = cell(v, j);
                s += x * x;
            }
        }
    }
};

// Groups kept in a list.
struct GroupList {
    const KVIndCutGroup* groups;
    long count;
    long i = 0;
    bool next(KVIndCutGroup& g) {
        if (i >= count) return false;
        g = groups[i++];
        return true;
    }
};

// Scores the cuts between groups (stretches of one class that never cross the edge of a tie
// run, in list order, each ending before position end, the last at n) against a symbolic
// object to analyze. Groups come from reader.next(group), twice; inside(end) tells whether a
// cut before end falls between equal values.
template <class Tc, class Reader, class Inside>
int scoreSymbolicCuts(const Reader& reader, long n, Inside&& inside, const Tc* conceptCodes,
                      uint32_t k, const KVIndExampleSet* unknown, const KVIndCutOptions& options,
                      double* power, double* khi2, T_KVList<int32_t>* cuts) {
    const uint32_t nv = k + (options.conceptUnknownIsValue ? 1 : 0);
    KVIndContingencyTable table(4, long(nv));
    table.clear();
    long count = 0;
    {
        Reader all = reader;
        for (KVIndCutGroup g; all.next(g); ++count)
            table.cell(g.code, 1) += g.weight;
    }
    if (count < 2) {
        *power = 0.0;
        return kKVIndPowerCannotCut;
    }
    const long totalsRow = long(nv) + 1;
    const bool considerUnknowns =
        addUnknownColumn(table, conceptCodes, k, unknown, options, totalsRow);

    double best = 0.0;
    long bestEnd = -1;
    KVIndContingencyTable bestTable(4, long(nv));
    auto move = [&](const KVIndCutGroup& g) {
        table.cell(g.code, 0) += g.weight;
        table.cell(g.code, 1) -= g.weight;
        if (uint32_t(g.code) != nv) {
            table.cell(totalsRow, 0) += g.weight;
            table.cell(totalsRow, 1) -= g.weight;
        }
    };
    Reader walk = reader;
    KVIndCutGroup g;
    const double* totalsNow = table.getCells() + totalsRow * 4;
    if (considerUnknowns && nv + 1 <= 4 && totalsNow[3] + totalsNow[2] > kKVIndMinWeight) {
        // The branch columns of rows 0..3 (classes, then the unknown class) and their totals
        // in registers, moved by masked sums: a sum only ever adds weights to +0.0 or takes
        // them from a total, so adding or taking +0.0 where a group is not of a row's class
        // leaves it as it is. The same sums in the same order as the table's cells.
        using Two = double __attribute__((vector_size(16)));
        using Mask = long long __attribute__((vector_size(16)));
        UnknownSpread spread(table, long(nv), totalsRow, options.unknownTreatment);
        TwoBranchBest score{spread.whole, spread.N};
        double* cells = table.getCells();
        Two left[2], right[2];
        for (int h = 0; h < 2; ++h) {
            for (int lane = 0; lane < 2; ++lane) {
                const long v = 2 * h + lane;
                left[h][lane] = v <= long(nv) ? cells[v * 4] : 0.0;
                right[h][lane] = v <= long(nv) ? cells[v * 4 + 1] : 0.0;
            }
        }
        double t0 = cells[totalsRow * 4], t1 = cells[totalsRow * 4 + 1];
        const Mask lanes[2] = {{0, 1}, {2, 3}};
        auto cell = [&](long v, long j) {
            return j == 0 ? left[v / 2][v % 2] : right[v / 2][v % 2];
        };
        // The branch columns and their totals written into a table's cells.
        auto writeColumns = [&](double* to) {
            for (long v = 0; v <= long(nv); ++v) {
                to[v * 4] = cell(v, 0);
                to[v * 4 + 1] = cell(v, 1);
            }
            to[totalsRow * 4] = t0;
            to[totalsRow * 4 + 1] = t1;
        };
        // The best cut's columns, kept until the walk ends: a run of better and better cuts
        // would otherwise copy the table at each. Only the branch columns move, and they are
        // all written over the table's copy.
        Two bestLeft[2] = {}, bestRight[2] = {};
        double bestT0 = 0.0, bestT1 = 0.0;
        while (walk.next(g) && g.end < n) {
            const Mask at = {g.code, g.code};
            const Two w = {g.weight, g.weight};
            for (int h = 0; h < 2; ++h) {
                const Two moved = (Two)((Mask)w & (lanes[h] == at));
                left[h] += moved;
                right[h] -= moved;
            }
            const double counted = uint32_t(g.code) != nv ? g.weight : 0.0;
            t0 += counted;
            t1 -= counted;
            if (inside(long(g.end))) continue;
            double tL, tR, sL, sR;
            if (spread.sides(t0, t1, cell, tL, tR, sL, sR)) {
                if (score.clearlyWorse(tL, tR, sL, sR) || !score.take(tL, tR, sL, sR)) continue;
            } else {
                // Nothing to spread over: the table, brought up to date, scored as it stands,
                // and the best so far no longer bounds the next cuts' weighted impurity.
                writeColumns(cells);
                double p = 0.0;
                if (table.giniPower(&p) != 0 || !(p > score.best)) continue;
                score.best = p;
                score.bestWeighted = HUGE_VAL;
            }
            bestEnd = g.end;
            for (int h = 0; h < 2; ++h) {
                bestLeft[h] = left[h];
                bestRight[h] = right[h];
            }
            bestT0 = t0;
            bestT1 = t1;
        }
        best = score.best;
        if (bestEnd >= 0) {
            for (int h = 0; h < 2; ++h) {
                left[h] = bestLeft[h];
                right[h] = bestRight[h];
            }
            t0 = bestT0;
            t1 = bestT1;
            bestTable = table;
            writeColumns(bestTable.getCells());
            bestTable.distributeUnknowns(options.unknownTreatment);
        }
    } else if (considerUnknowns) {
        UnknownSpread spread(table, long(nv), totalsRow, options.unknownTreatment);
        TwoBranchBest score{spread.whole, spread.N};
        while (walk.next(g) && g.end < n) {
            move(g);
            if (inside(long(g.end))) continue;
            double tL, tR, sL, sR;
            if (spread.branches(tL, tR, sL, sR)) {
                if (!(score.N > kKVIndMinWeight) || score.clearlyWorse(tL, tR, sL, sR) ||
                    !score.take(tL, tR, sL, sR))
                    continue;
            } else {
                // Nothing to spread over: the table is scored as it stands, and the best so far
                // no longer bounds the next cuts' weighted impurity.
                double p = 0.0;
                if (table.giniPower(&p) != 0 || !(p > score.best)) continue;
                score.best = p;
                score.bestWeighted = HUGE_VAL;
            }
            bestEnd = g.end;
            bestTable = table;
        }
        best = score.best;
        // The best cut's table as it was scored, for the chi-square gate.
        if (bestEnd >= 0) bestTable.distributeUnknowns(options.unknownTreatment);
    } else {
        const double* c = table.getCells();
        const double* totals = c + totalsRow * 4;
        auto squares = [&](long j) {
            double s = 0.0;
            for (long v = 0; v < long(nv); ++v) {
                const double x = c[v * 4 + j];
                s += x * x;
            }
            return s;
        };
        TwoBranchBest score{1.0 - TwoBranchBest::purity(totals[3], squares(3)), totals[3]};
        while (score.N > kKVIndMinWeight && walk.next(g) && g.end < n) {
            move(g);
            if (inside(long(g.end))) continue;
            const double tL = totals[0], tR = totals[1], sL = squares(0), sR = squares(1);
            if (score.clearlyWorse(tL, tR, sL, sR) || !score.take(tL, tR, sL, sR)) continue;
            bestEnd = g.end;
            bestTable = table;
        }
        best = score.best;
    }
    return finishSymbolicCut(bestEnd, best, bestTable, options, power, khi2, cuts);
}
} // namespace kvind_detail

// Best binary threshold of a tested ordered object against a symbolic object to analyze whose
// class codes are conceptCodes (k values, the unknown class k). Returns a power status. Work
// arrays come from scratch (a temporary set when null).
template <class Tc>
int kvindBestCutsSymbolic(const Tc* conceptCodes, uint32_t k, const KVIndExampleSet& known,
                          const KVIndExampleSet* unknown, const T_KVList<int32_t>& ties,
                          const KVIndCutOptions& options, double* power, double* khi2,
                          T_KVList<int32_t>* cuts, KVIndScratch* scratch = nullptr) {
    using Group = KVIndCutGroup;
    std::optional<KVIndScratch> temporary;
    KVIndScratch& work = scratch ? *scratch : temporary.emplace();
    const long n = known.getCount();
    const int32_t* rec = known.getRecords().getList();
    const KVIndWeightReader weight(known, options.unitWeights);

    std::vector<Group>& groups = work.groups;
    groups.clear();
    groups.reserve(size_t(n));
    {
        const int32_t* t = ties.getList();
        const long tc = ties.getCount();
        long next = 0; // next entry of the tie list
        long runEnd = -1;
        bool inRun = false;
        for (long p = 0; p < n; ++p) {
            bool edge = p == 0;
            if (inRun && p > runEnd) {
                inRun = false;
                edge = true;
            }
            if (!inRun && next < tc - 1 && t[next] == p) {
                inRun = true;
                runEnd = t[next + 1];
                next += 2;
                edge = true;
            }
            if (p + kvind_detail::kAhead < n)
                __builtin_prefetch(conceptCodes + rec[p + kvind_detail::kAhead]);
            // A code past the values (never written by the data base) reads as the unknown class.
            const uint32_t raw = uint32_t(conceptCodes[rec[p]]);
            const int32_t code = int32_t(raw > k ? k : raw);
            const double w = weight(p, rec[p]);
            if (!edge && groups.back().code == code) {
                groups.back().weight += w;
                groups.back().end = int32_t(p + 1);
            } else {
                groups.push_back(Group{code, w, int32_t(p + 1)});
            }
        }
    }
    kvind_detail::TieWalk walk(ties);
    return kvind_detail::scoreSymbolicCuts(
        kvind_detail::GroupList{groups.data(), long(groups.size())}, n,
        [&](long end) { return walk.insideAt(end); }, conceptCodes, k, unknown, options, power,
        khi2, cuts);
}

namespace kvind_detail {
// Groups read from class codes and tie marks in list order. With unit weights a group weighs
// its count, as the sum of its ones would.
template <bool Unit> struct GroupsInOrder {
    const unsigned char* codes;
    const unsigned char* marks;
    const int32_t* rec;
    KVIndWeightReader weight;
    long n;
    long p = 0;
    bool next(KVIndCutGroup& g) {
        if (p >= n) return false;
        const long first = p;
        g.code = codes[p];
        if (!Unit) g.weight = weight(p, rec[p]);
        for (++p; p < n; ++p) {
            if (tieEdge(marks, p, n) || codes[p] != g.code) break;
            if (!Unit) g.weight += weight(p, rec[p]);
        }
        if (Unit) g.weight = double(p - first);
        g.end = int32_t(p);
        return true;
    }
};

// The groups of GroupsInOrder<false>, the same ones with the same sums, worked out a block of
// records at a time without a branch per record: each record either starts a group or adds
// its weight to the open one, and the group is written out at its last record. The engine's
// weights, read by record, are gathered for the block first, loads asked well ahead.
struct WeightedGroups {
    static constexpr long kBlock = 512;
    const unsigned char* codes;
    const unsigned char* marks;
    const int32_t* rec;
    KVIndWeightReader weight;
    long n;
    long p = 0;            // first record not yet read into the buffer
    double open = 0.0;     // weight so far of the group the last record read is in
    bool starts = true;    // whether record p starts a group
    long at = 0, held = 0; // next group of the buffer to hand out, groups it holds
    KVIndCutGroup buffer[kBlock];

    WeightedGroups(const unsigned char* codes, const unsigned char* marks, const int32_t* rec,
                   KVIndWeightReader weight, long n)
        : codes(codes), marks(marks), rec(rec), weight(weight), n(n) {}
    bool next(KVIndCutGroup& g) {
        while (at == held) {
            if (p >= n) return false;
            fill();
        }
        g = buffer[at++];
        return true;
    }

private:
    void fill() {
        const long end = std::min(n, p + kBlock);
        double gathered[kBlock];
        const double* w = gathered;
        if (weight.own) {
            w = weight.own + p;
        } else if (weight.engine) {
            const double* engine = weight.engine;
            for (long i = p; i < end; ++i) {
                if (i + 4 * kAhead < n) __builtin_prefetch(engine + rec[i + 4 * kAhead]);
                gathered[i - p] = engine[rec[i]];
            }
        } else {
            std::fill_n(gathered, end - p, 1.0);
        }
        // Record n - 1 ends the last group; the others end one when the next record starts one.
        const long last = std::min(end, n - 1);
        long k = 0;
        double sum = open;
        bool first = starts;
        // A group's first record adds its weight to +0.0 (its weight itself): the sum is
        // masked in a vector register, so that a branch is not mispredicted at every other
        // group and the sum's chain of additions waits on nothing more.
        using Two = double __attribute__((vector_size(16)));
        using Mask = long long __attribute__((vector_size(16)));
        for (long i = p; i < last; ++i) {
            const Mask keep = {first ? 0LL : -1LL, 0LL};
            const Two held = {sum, 0.0};
            sum = ((Two)((Mask)held & keep))[0] + w[i - p];
            const unsigned char code = codes[i];
            first = tieEdge(marks, i + 1, n) | (codes[i + 1] != code);
            buffer[k] = KVIndCutGroup{code, sum, int32_t(i + 1)};
            k += long(first);
        }
        if (last < end) {
            sum = first ? w[last - p] : sum + w[last - p];
            buffer[k++] = KVIndCutGroup{codes[last], sum, int32_t(n)};
        }
        open = sum;
        starts = first;
        p = end;
        at = 0;
        held = k;
    }
};

// The search of GroupsInOrder<true> record by record: with unit weights every cell is a count,
// exact whatever the order of the sums, so the counts and their sums of squares are kept as
// integers and a cut is worked out as a double only when it may beat the best. Answers false,
// touching nothing, when the unknowns weigh on the power (the group walk then answers).
template <class Tc>
bool unitSymbolicCuts(const unsigned char* codes, const unsigned char* marks, long n,
                      const Tc* conceptCodes, uint32_t k, const KVIndExampleSet* unknown,
                      const KVIndCutOptions& options, double* power, double* khi2,
                      T_KVList<int32_t>* cuts, int* status) {
    const uint32_t nv = k + (options.conceptUnknownIsValue ? 1 : 0);
    std::vector<int64_t> total(size_t(k) + 1, 0), left(size_t(k) + 1, 0), bestLeft;
    kvindTally(
        0, n, size_t(k) + 1, [&](long p) { return codes[p]; }, total.data());
    // At least two groups: a class change or the edge of a tie run somewhere.
    bool cut = false;
    for (long p = 1; p < n && !cut; ++p)
        cut = codes[p] != codes[p - 1] || tieEdge(marks, p, n);
    const long totalsRow = long(nv) + 1;
    KVIndContingencyTable table(4, long(nv));
    table.clear();
    if (cut) {
        for (uint32_t c = 0; c <= k; ++c)
            table.cell(long(c), 1) = double(total[c]);
        if (addUnknownColumn(table, conceptCodes, k, unknown, options, totalsRow)) return false;
    }
    if (!cut) {
        *power = 0.0;
        *status = kKVIndPowerCannotCut;
        return true;
    }
    const double* totals = table.getCells() + totalsRow * 4;
    double s3 = 0.0;
    for (long v = 0; v < long(nv); ++v) {
        const double x = table.cell(v, 3);
        s3 += x * x;
    }
    TwoBranchBest score{1.0 - TwoBranchBest::purity(totals[3], s3), totals[3]};
    // Counts of the classes that count (not the unknown class unless it is a value).
    const uint32_t countedClasses = std::min(nv, k + 1);
    int64_t counted = 0, totalSquares = 0;
    for (uint32_t c = 0; c < countedClasses; ++c) {
        counted += total[c];
        totalSquares += total[c] * total[c];
    }
    const double totalCounted = double(counted);
    // By blocks of records. The cuts a block holds are ruled out at once when a bound of their
    // sums of squares shows them all clearly worse than some allowed cut (limit, the best of
    // the cuts between blocks at first); the others are worked out: the counts at every cut
    // (the one chain of the search), then, in a loop without branches, those allowed and not
    // clearly worse than the limit or the best at the block's start, then those few scored in
    // order. No cut ruled out could be the best, so the same cut wins as record by record.
    constexpr long kBlock = 1024;
    const bool bounded = k + 1 <= 64;
    auto allowedAt = [&](long q) {
        return tieEdge(marks, q, n) | ((marks[q] == 0) & (codes[q] != codes[q - 1]));
    };
    auto addBlock = [&](long from, long to, int64_t* counts) {
        int32_t tally[4][65] = {};
        long p = from;
        for (; p + 4 <= to; p += 4) {
            ++tally[0][codes[p]];
            ++tally[1][codes[p + 1]];
            ++tally[2][codes[p + 2]];
            ++tally[3][codes[p + 3]];
        }
        for (; p < to; ++p)
            ++tally[0][codes[p]];
        for (uint32_t c = 0; c <= k; ++c)
            counts[c] += tally[0][c] + tally[1][c] + tally[2][c] + tally[3][c];
    };
    // The two sides' counts and sums of squares from the left counts.
    auto sides = [&](const int64_t* l, double* tL, double* tR, double* sL, double* sR) {
        int64_t t = 0, sq = 0, rq = 0;
        for (uint32_t c = 0; c < countedClasses; ++c) {
            t += l[c];
            sq += l[c] * l[c];
            rq += (total[c] - l[c]) * (total[c] - l[c]);
        }
        *tL = double(t);
        *tR = double(counted - t);
        *sL = double(sq);
        *sR = double(rq);
    };
    // The left counts at the end of each block, kept (the classes times at most about a
    // thousand blocks, or the records over 1024), and the limit from the allowed cuts there.
    double limit = HUGE_VAL;
    const size_t classes = size_t(k) + 1;
    // Blocks shorter in short lists, where a bound over 1024 records is too loose to rule out
    // any: about a thousand blocks a list, of 64 to 1024 records.
    long step = 64;
    while (step < kBlock && step * 1024 < n)
        step *= 2;
    const long blocks = (n - 1 + step - 1) / step;
    std::vector<int32_t> ends;
    std::vector<int64_t> blockEnd(classes, 0);
    if (bounded && score.N > kKVIndMinWeight) {
        ends.resize(size_t(blocks) * classes);
        for (long b = 0; b < blocks; ++b) {
            const long end = std::min(n - 1, (b + 1) * step);
            addBlock(b * step, end, blockEnd.data());
            std::copy(blockEnd.begin(), blockEnd.end(), ends.begin() + long(size_t(b) * classes));
            if (!allowedAt(end)) continue;
            double tL, tR, sL, sR;
            sides(blockEnd.data(), &tL, &tR, &sL, &sR);
            if (tL >= 1.0 && tR >= 1.0)
                limit = std::min(limit, TwoBranchBest::weightedOf(tL, tR, sL, sR));
        }
    }
    // Tighter for few classes: sL/tL + sR/tR is convex in the left counts, so over a block
    // (each count between those at its start and end) it is at most its largest value at a
    // corner of that box. Whether that is below `bound` for every corner, the corners walked
    // one class flipped at a time, exact in integers up to the divisions.
    constexpr uint32_t kCornerClasses = 8;
    auto cornersBelow = [&](const int64_t* low, const auto* high, double bound) {
        int64_t tL = 0, sL = 0, sR = 0, highL = 0;
        for (uint32_t c = 0; c < countedClasses; ++c) {
            tL += low[c];
            highL += high[c];
            sL += low[c] * low[c];
            sR += (total[c] - low[c]) * (total[c] - low[c]);
        }
        if (tL < 1 || counted - highL < 1) return false;
        uint32_t atHigh = 0;
        double most = double(sL) / double(tL) + double(sR) / double(counted - tL);
        for (uint32_t step = 1; step < (1u << countedClasses) && most < bound; ++step) {
            const uint32_t c = uint32_t(__builtin_ctz(step));
            atHigh ^= 1u << c;
            const int64_t from = (atHigh >> c) & 1u ? low[c] : high[c];
            const int64_t to = (atHigh >> c) & 1u ? high[c] : low[c];
            tL += to - from;
            sL += to * to - from * from;
            sR += (total[c] - to) * (total[c] - to) - (total[c] - from) * (total[c] - from);
            most = std::max(most, double(sL) / double(tL) + double(sR) / double(counted - tL));
        }
        return most < bound;
    };
    int64_t tl = 0, sl = 0, sr = totalSquares;
    double blockTl[kBlock], blockSl[kBlock], blockSr[kBlock];
    int32_t candidates[kBlock];
    long bestEnd = -1;
    // Inside one tie run no cut is allowed. Otherwise every cut of the records [start, start +
    // count) has at least the left counts at its start and at most those at its end (`end`),
    // the right ones the other way round: a bound of the sums of squares over the counts.
    auto ruledOut = [&](long start, long count, const auto* end, double against) {
        if (!std::memchr(marks + start + 1, 0, size_t(count))) return true;
        if (!(against < HUGE_VAL)) return false;
        if (countedClasses <= kCornerClasses)
            return cornersBelow(left.data(), end, totalCounted - against - 1e-9 * totalCounted);
        double lowL = 0.0, highL = 0.0, squaresL = 0.0, squaresR = 0.0;
        for (uint32_t c = 0; c < countedClasses; ++c) {
            const double l = double(end[c]), r = double(total[c] - left[c]);
            lowL += double(left[c]);
            highL += l;
            squaresL += l * l;
            squaresR += r * r;
        }
        const double lowR = totalCounted - highL;
        return lowL >= 1.0 && lowR >= 1.0 &&
               totalCounted - (squaresL / lowL + squaresR / lowR) > against + 1e-9 * totalCounted;
    };
    // Past records ruled out: the left counts become those at their end.
    auto passTo = [&](const auto* end) {
        std::copy(end, end + classes, left.begin());
        double tL, tR, sL, sR;
        sides(left.data(), &tL, &tR, &sL, &sR);
        tl = int64_t(tL);
        sl = int64_t(sL);
        sr = int64_t(sR);
    };
    // Scores the cuts after each of the records [start, start + count).
    auto scan = [&](long start, long count, double against) {
        for (long i = 0; i < count; ++i) {
            const unsigned c = codes[start + i];
            const int64_t one = c != nv ? 1 : 0;
            const int64_t l = left[c];
            sl += one * (2 * l + 1);
            sr -= one * (2 * (total[c] - l) - 1);
            tl += one;
            left[c] = l + 1;
            blockTl[i] = double(tl);
            blockSl[i] = double(sl);
            blockSr[i] = double(sr);
        }
        // A cut before q: q starts a group (class change or tie-run edge) outside a tie run.
        // Counts are whole: clearlyAbove's tests of the sides' weights read as at least one
        // record on each side, and its bound is that of the whole counts.
        const double bound = totalCounted - against - 1e-9 * totalCounted;
        const bool lastBlock = start + count == n - 1;
        long kept = 0;
        for (long i = 0; i < count - (lastBlock ? 1 : 0); ++i) {
            const long q = start + i + 1;
            const double tL = blockTl[i], tR = totalCounted - tL;
            const bool allowed = (marks[q] == 0) & (((marks[q - 1] | marks[q + 1]) != 0) |
                                                    (codes[q] != codes[q - 1]));
            candidates[kept] = int32_t(i);
            kept += long(allowed & !((tL >= 1.0) & (tR >= 1.0) &
                                     (blockSl[i] * tR + blockSr[i] * tL < bound * (tL * tR))));
        }
        if (lastBlock) {
            const long i = count - 1;
            candidates[kept] = int32_t(i);
            kept += long(allowedAt(n - 1));
        }
        for (long j = 0; j < kept; ++j) {
            const long i = candidates[j];
            const double tL = blockTl[i];
            if (score.take(tL, totalCounted - tL, blockSl[i], blockSr[i])) bestEnd = start + i + 1;
        }
    };
    // A long block not ruled out whole is bounded again in parts, each part's end counts
    // tallied on the way: far cheaper than scoring its cuts.
    constexpr long kPart = 64;
    const bool inParts = bounded && step > kPart && countedClasses <= kCornerClasses;
    int64_t partEnd[65];
    for (long b = 0; score.N > kKVIndMinWeight && b < blocks; ++b) {
        const long start = b * step;
        const long count = std::min(step, n - 1 - start);
        const double against = std::min(limit, score.bestWeighted);
        if (!bounded) {
            scan(start, count, against);
            continue;
        }
        const int32_t* end = ends.data() + size_t(b) * classes;
        if (ruledOut(start, count, end, against)) {
            passTo(end);
            continue;
        }
        if (!inParts || !(against < HUGE_VAL)) {
            scan(start, count, against);
            continue;
        }
        for (long from = start; from < start + count; from += kPart) {
            const long part = std::min(kPart, start + count - from);
            std::copy(left.begin(), left.end(), partEnd);
            addBlock(from, from + part, partEnd);
            const double now = std::min(limit, score.bestWeighted);
            if (ruledOut(from, part, partEnd, now))
                passTo(partEnd);
            else
                scan(from, part, now);
        }
    }
    // The best cut's left counts, counted again.
    int64_t bestTl = 0;
    if (bestEnd >= 0) {
        bestLeft.assign(size_t(k) + 1, 0);
        kvindTally(
            0, bestEnd, size_t(k) + 1, [&](long p) { return codes[p]; }, bestLeft.data());
        for (uint32_t c = 0; c < nv && c <= k; ++c)
            bestTl += bestLeft[c];
    }
    KVIndContingencyTable bestTable(4, long(nv));
    if (bestEnd >= 0) {
        bestTable = table;
        for (uint32_t c = 0; c <= k; ++c) {
            bestTable.cell(long(c), 0) = double(bestLeft[c]);
            bestTable.cell(long(c), 1) = double(total[c] - bestLeft[c]);
        }
        bestTable.cell(totalsRow, 0) = double(bestTl);
        bestTable.cell(totalsRow, 1) = totals[1] - double(bestTl);
    }
    *status = finishSymbolicCut(bestEnd, score.best, bestTable, options, power, khi2, cuts);
    return true;
}
} // namespace kvind_detail

// The same search over the known records' class codes and tie marks kept in list order (codes
// read as kvindBestCutsSymbolic reads them, marks as kvindTieRuns leaves them): the records are
// walked in order, the class column is not read and no group is stored.
template <class Tc>
int kvindBestCutsSymbolicInOrder(const unsigned char* codes, const unsigned char* marks,
                                 const Tc* conceptCodes, uint32_t k, const KVIndExampleSet& known,
                                 const KVIndExampleSet* unknown, const KVIndCutOptions& options,
                                 double* power, double* khi2, T_KVList<int32_t>* cuts) {
    const long n = known.getCount();
    const KVIndWeightReader weight(known, options.unitWeights);
    auto inside = [&](long end) { return marks[end] != 0; };
    const int32_t* rec = known.getRecords().getList();
    int status = 0;
    // Sums of squared counts stay exact as doubles below 2^53.
    if (!weight.own && !weight.engine && n < 94000000 &&
        kvind_detail::unitSymbolicCuts(codes, marks, n, conceptCodes, k, unknown, options, power,
                                       khi2, cuts, &status))
        return status;
    if (!weight.own && !weight.engine)
        return kvind_detail::scoreSymbolicCuts(
            kvind_detail::GroupsInOrder<true>{codes, marks, rec, weight, n}, n, inside,
            conceptCodes, k, unknown, options, power, khi2, cuts);
    return kvind_detail::scoreSymbolicCuts(
        kvind_detail::WeightedGroups(codes, marks, rec, weight, n), n, inside, conceptCodes, k,
        unknown, options, power, khi2, cuts);
}

// Best binary threshold of a tested ordered object against a numeric object to analyze
// whose values are y (storage Ty). Returns a power status. Work arrays come from scratch (a
// temporary set when null).
template <class Ty>
int kvindBestCutNumeric(const Ty* y, const KVIndExampleSet& known, const KVIndExampleSet* unknown,
                        const T_KVList<int32_t>& ties, const KVIndCutOptions& options,
                        double* power, T_KVList<int32_t>* cuts, KVIndScratch* scratch = nullptr) {
    std::optional<KVIndScratch> temporary;
    KVIndScratch& work = scratch ? *scratch : temporary.emplace();
    using S = KVIndStorage<Ty>;
    const long n = known.getCount();
    const int32_t* rec = known.getRecords().getList();
    const KVIndWeightReader weight(known, options.unitWeights);

    // Sums are taken about a value near the records' own, so that squares of dates and large
    // integers keep their precision; deviations do not depend on it.
    double shift = 0.0;
    {
        double s = 0.0;
        long m = 0;
        const long step = n > 64 ? n / 64 : 1;
        for (long p = 0; p < n; p += step) {
            const Ty v = y[rec[p]];
            if (!S::isUnknown(v, 0)) {
                s += S::toDouble(v);
                ++m;
            }
        }
        if (m) shift = s / double(m);
    }

    KVIndMomentsTable table(4);
    table.clear();
    if (unknown) {
        const int32_t* urec = unknown->getRecords().getList();
        const KVIndWeightReader uweight(*unknown, options.unitWeights);
        for (long i = 0; i < unknown->getCount(); ++i) {
            const Ty v = y[urec[i]];
            const double w = uweight(i, urec[i]);
            if (S::isUnknown(v, 0))
                table.addUnknown(2, w);
            else
                table.add(2, w, S::toDouble(v) - shift);
        }
    }
    // The values and weights in value order, gathered once: the scan below reads them in order.
    std::vector<double>& gatheredY = work.gatheredY;
    std::vector<double>& gatheredW = work.gatheredW;
    std::vector<unsigned char>& gatheredKnown = work.gatheredKnown;
    gatheredY.resize(size_t(n));
    gatheredW.resize(size_t(n));
    gatheredKnown.resize(size_t(n));
    double* gy = gatheredY.data();
    double* gw = gatheredW.data();
    unsigned char* gk = gatheredKnown.data();
    for (long p = 0; p < n; ++p) {
        if (p + kvind_detail::kAhead < n) __builtin_prefetch(y + rec[p + kvind_detail::kAhead]);
        const Ty v = y[rec[p]];
        const double w = weight(p, rec[p]);
        gw[p] = w;
        if (S::isUnknown(v, 0)) {
            gk[p] = 0;
            gy[p] = 0.0;
            table.addUnknown(1, w);
        } else {
            gk[p] = 1;
            gy[p] = S::toDouble(v) - shift;
            table.add(1, w, gy[p]);
        }
    }
    table.computeTotals();
    const bool considerUnknowns =
        options.unknownTreatmentPower == 1 && table.cell(3, 2) >= kKVIndMinWeight;

    double best = 0.0;
    double bestD = HUGE_VAL;
    long bestPos = -1;
    KVIndMomentsTable saved(4);
    kvind_detail::TieWalk walk(ties);
    double* c = table.getCells();
    for (long i = 0; i + 1 < n; ++i) {
        const double w = gw[i];
        if (!gk[i]) {
            c[2 * 4 + 0] += w;
            c[2 * 4 + 1] -= w;
        } else {
            const double d = gy[i];
            const double wy = w * d, wyy = wy * d;
            c[0] += wy;
            c[1] -= wy;
            c[4] += wyy;
            c[5] -= wyy;
            c[12] += w;
            c[13] -= w;
        }
        if (walk.insideAt(i + 1)) continue;
        double p = 0.0;
        if (considerUnknowns) {
            saved = table;
            table.distributeUnknowns(options.unknownTreatment);
            const int status = table.power(&p);
            table = saved;
            if (status == 0 && p > best) {
                best = p;
                bestPos = i;
            }
            continue;
        }
        // The power falls as the deviation grows: only a smaller deviation can beat the best,
        // so the logarithm is taken for those alone.
        const double WL = c[12], WR = c[13];
        if (!(WL > kKVIndMinWeight) || !(WR > kKVIndMinWeight)) continue;
        double dl = c[4] - c[0] * c[0] / WL, dr = c[5] - c[1] * c[1] / WR;
        if (!(dl > 0.0)) dl = 0.0;
        if (!(dr > 0.0)) dr = 0.0;
        const double D = dl + dr;
        if (!(D < bestD)) continue;
        p = 1.0 / std::log10(D + 10.0);
        if (std::isfinite(p) && p > best) {
            best = p;
            bestD = D;
            bestPos = i;
        }
    }
    if (bestPos < 0) return kKVIndPowerCannotCut;
    *power = best;
    cuts->push(int32_t(bestPos + 1));
    return kKVIndPowerComputed;
}
