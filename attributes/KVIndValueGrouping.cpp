/*
 * Decides which values of an object share a branch. The filled table first passes a check that two
 * values at least carry weight, then may have its unknowns distributed in place. The groups are
 * then either one per value or two sides built by a greedy search, and last they are trimmed to
 * what the ancestors' tests let through, with weightless codes set apart.
 */
#include "attributes/KVIndValueGrouping.h"

#include <algorithm>
#include <memory>

#include "engine/_KVIndRange.h"

namespace {
// A code stays only if each non-null range contains it. Emptied groups disappear, so fewer groups,
// or none, can remain.
void keepAncestorValues(const std::vector<const _KVIndSetRange*>& ranges,
                        KVIndValueGroups& groups) {
    for (const _KVIndSetRange* range : ranges) {
        if (!range) continue;
        for (auto& g : groups)
            g.erase(std::remove_if(g.begin(), g.end(),
                                   [&](int32_t code) { return !range->contains(code); }),
                    g.end());
        groups.erase(
            std::remove_if(groups.begin(), groups.end(), [](const auto& g) { return g.empty(); }),
            groups.end());
    }
}

// Codes with no weight at all at this node go to one extra group, after the others; a group
// never gives up its last code.
void setAsideEmptyValues(const _KVIndSplitTable& table, KVIndValueGroups& groups) {
    const long R = table.getRows();
    std::vector<int32_t> extra;
    for (auto& g : groups) {
        // After an erase the next code sits at i, so i advances only when a code stays. With {3,
        // 5} both weightless, 3 moves out and 5 stays; a group of one code is left alone.
        for (size_t i = 0; i < g.size() && g.size() > 1;) {
            const int32_t code = g[i];
            const double w = table.cell(R - 2, code) + table.cell(R - 1, code);
            if (w == 0.0) {
                extra.push_back(code);
                g.erase(g.begin() + long(i));
            } else {
                ++i;
            }
        }
    }
    if (!extra.empty()) groups.push_back(std::move(extra));
}
} // namespace

int kvindGroupingSearch(_KVIndSplitTable& T, long V, const KVIndGroupingOptions& options,
                        const std::vector<const _KVIndSetRange*>& ancestorRanges, double* power,
                        KVIndValueGroups& groups) {
    const long R = T.getRows();
    long present = 0;
    for (long v = 0; v < V; ++v)
        if (T.cell(R - 1, v) > kKVIndMinWeight) ++present;
    if (present < 2) {
        *power = 0.0;
        return 11;
    }
    if (!options.unknownIsValue && options.unknownTreatmentPower)
        T.distributeUnknowns(options.unknownTreatment);

    int status;
    if (!options.subsets) {
        status = T.power(power);
        groups.clear();
        for (long v = 0; v < V; ++v)
            groups.push_back({int32_t(v)});
    } else {
        // Q is a table of two branches: column 0 starts with the total of the values, column 1
        // empty, and column 3 holds the total. B keeps columns 0 and 1 as they were at the start
        // of a round.
        std::unique_ptr<_KVIndSplitTable> Q(T.newTable(4));
        std::unique_ptr<_KVIndSplitTable> B(T.newTable(4));
        Q->clear();
        Q->copyColumn(0, &T, V + 1);
        Q->copyColumn(3, &T, V + 1);
        B->clear();
        std::vector<int32_t> g1, g2;
        for (long v = 0; v < V; ++v)
            g1.push_back(int32_t(v));
        double best = -1e10;
        bool found = false;
        while (g1.size() > 1) {
            B->copyColumn(0, Q.get(), 0);
            B->copyColumn(1, Q.get(), 1);
            long pick = -1;
            // The last code is not tried, so V - 1 stays in g1 and the first side cannot become
            // empty.
            for (size_t j = 0; j + 1 < g1.size(); ++j) {
                Q->subtractColumn(0, &T, g1[j]);
                Q->addColumn(1, &T, g1[j]);
                double p = 0.0;
                if (Q->power(&p) == 0) {
                    found = true;
                    // best carries over from round to round: the search stops once no move at
                    // least equals it. On equal powers the later code wins.
                    if (p >= best) {
                        best = p;
                        pick = long(j);
                    }
                }
                // Restored from the copy, not by adding back, so that rounding errors do not build
                // up over the trials.
                Q->copyColumn(0, B.get(), 0);
                Q->copyColumn(1, B.get(), 1);
            }
            if (pick < 0) break;
            const int32_t v = g1[size_t(pick)];
            Q->subtractColumn(0, &T, v);
            Q->addColumn(1, &T, v);
            g2.push_back(v);
            g1.erase(g1.begin() + pick);
        }
        // No trial gave a power: *power and groups are left as the caller had them.
        if (!found) return 2;
        status = 0;
        *power = best;
        groups.clear();
        groups.push_back(std::move(g1));
        groups.push_back(std::move(g2));
    }
    keepAncestorValues(ancestorRanges, groups);
    setAsideEmptyValues(T, groups);
    return status;
}
