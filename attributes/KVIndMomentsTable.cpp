/*
 * Scores a split by how tightly a numeric object's values gather inside each branch, from the
 * table's weighted sums alone.
 */
#include "attributes/KVIndMomentsTable.h"

#include <cmath>

_KVIndSplitTable* KVIndMomentsTable::newTable(long columns) const {
    return new KVIndMomentsTable(columns);
}

void KVIndMomentsTable::computeTotals() {
    const long C = m_columns;
    for (long r = 0; r < 4; ++r) {
        double* row = m_cells + r * C;
        double s = 0.0;
        for (long j = 0; j < C - 2; ++j)
            s += row[j];
        row[C - 1] = s;
    }
}

int KVIndMomentsTable::power(double* power) const {
    const long C = m_columns;
    double D = 0.0;
    long counted = 0;
    for (long j = 0; j < C - 2; ++j) {
        const double W = m_cells[3 * C + j];
        if (!(W > kKVIndMinWeight)) continue;
        const double s1 = m_cells[j];
        const double s2 = m_cells[C + j];
        // Equals the weighted sum of squared distances to the branch mean: y of 1 and 3, each
        // weighing 1, give 10 - 16 / 2 = 2.
        double d = s2 - s1 * s1 / W;
        // Rounding can leave a pure branch slightly negative: a deviation is never below 0.
        if (!(d > 0.0)) d = 0.0;
        D += d;
        ++counted;
    }
    if (counted < 2) return 2;
    // The 10 keeps the logarithm at 1 or more: D = 0 gives 1, D = 90 gives 0.5.
    const double p = 1.0 / std::log10(D + 10.0);
    if (!std::isfinite(p)) return 2;
    *power = p;
    return 0;
}
