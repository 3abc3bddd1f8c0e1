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

    // Fills the total column and the totals row from the branch and unknown columns.
    void computeMargins();

    // Chi-square statistic of independence of classes and branches; 1 when the table is empty.
    long khi2(double* out) const;
    // Upper-tail probability of the statistic for this table's degrees of freedom; -1.0 when
    // not available.
    double khi2Probability(double statistic) const;
    static long khi2Significant(double probability, double threshold);
};
