#pragma once

#include "attributes/_KVIndSplitTable.h"

// Weights by class (rows) and branch (columns) of a candidate split against a symbolic object
// to analyze. Rows 0..R-3 are the classes, R-2 the records of unknown class (kept out of every
// total and score), R-1 the totals. Its power is the Gini gain.
class KVIndContingencyTable : public _KVIndSplitTable {
public:
    KVIndContingencyTable(long columns, long conceptRows)
        : _KVIndSplitTable(columns, conceptRows + 2) {}

    _KVIndSplitTable* newTable(long columns) const override;
    int power(double* power) const override;

    // The power itself, inline for the threshold searches that score every cut.
    int giniPower(double* power) const {
        const long C = m_columns;
        const long classes = m_rows - 2;
        const double* totals = m_cells + (m_rows - 1) * C;
        const double N = totals[C - 1];
        if (!(N > kKVIndMinWeight)) {
            *power = 0.0;
            return 2;
        }
        auto purity = [&](long j) {
            const double n = totals[j];
            if (n * n < kKVIndMinWeight) return 0.0;
            double s = 0.0;
            for (long v = 0; v < classes; ++v) {
                const double x = m_cells[v * C + j];
                s += x * x;
            }
            return s / (n * n);
        };
        double weighted = 0.0;
        for (long j = 0; j < C - 2; ++j)
            if (totals[j] > kKVIndMinWeight) weighted += totals[j] * (1.0 - purity(j));
        *power = (1.0 - purity(C - 1)) - weighted / N;
        return 0;
    }

    // Fills the total column and the totals row from the branch and unknown columns.
    void computeMargins();

    // Chi-square statistic of independence of classes and branches; 1 when the table is empty.
    long khi2(double* out) const;
    // Upper-tail probability of the statistic for this table's degrees of freedom; -1.0 when
    // not available.
    double khi2Probability(double statistic) const;
    static long khi2Significant(double probability, double threshold);
};
