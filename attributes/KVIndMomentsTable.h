#pragma once

#include "attributes/_KVIndSplitTable.h"

// Per branch the weighted sums of a numeric object to analyze: row 0 sum of w*y, row 1 sum of
// w*y*y (known y), row 2 weight of unknown y, row 3 weight of known y. Its power falls as the
// within-branch sum of squared deviations grows.
// Fillers subtract a shift close to the node's values from every y, so that the squares stay
// small for dates and large integers; the deviations do not depend on the shift.
class KVIndMomentsTable : public _KVIndSplitTable {
public:
    explicit KVIndMomentsTable(long columns) : _KVIndSplitTable(columns, 4) {}

    _KVIndSplitTable* newTable(long columns) const override;
    int power(double* power) const override;

    // Per row, the total column becomes the sum of the branch cells (unknown column excluded).
    void computeTotals();

    // Adds one record to a column.
    void add(long column, double w, double y) {
        double* c = m_cells + column;
        c[0] += w * y;
        c[m_columns] += w * y * y;
        c[3 * m_columns] += w;
    }
    void addUnknown(long column, double w) { m_cells[2 * m_columns + column] += w; }
};
