/*
 * Keeps a table of doubles in one row-major block that each table owns and copies in full.
 * distributeUnknowns reads the last two columns as unknown and total and the last row as the
 * totals, so these must be filled before it is called. The column functions copy, add or subtract
 * a column of another table row by row.
 */
#include "attributes/_KVIndSplitTable.h"

#include <cstring>

// The cells start undefined; call clear or fill them before reading.
_KVIndSplitTable::_KVIndSplitTable(long columns, long rows)
    : m_cells(new double[static_cast<std::size_t>(columns * rows)]), m_columns(columns),
      m_rows(rows) {}

_KVIndSplitTable::_KVIndSplitTable(const _KVIndSplitTable& other)
    : m_cells(new double[static_cast<std::size_t>(other.m_columns * other.m_rows)]),
      m_columns(other.m_columns), m_rows(other.m_rows) {
    std::memcpy(m_cells, other.m_cells,
                sizeof(double) * static_cast<std::size_t>(m_columns * m_rows));
}

_KVIndSplitTable& _KVIndSplitTable::operator=(const _KVIndSplitTable& other) {
    if (this == &other) return *this;
    if (m_columns != other.m_columns || m_rows != other.m_rows) {
        delete[] m_cells;
        m_cells = new double[static_cast<std::size_t>(other.m_columns * other.m_rows)];
        m_columns = other.m_columns;
        m_rows = other.m_rows;
    }
    std::memcpy(m_cells, other.m_cells,
                sizeof(double) * static_cast<std::size_t>(m_columns * m_rows));
    return *this;
}

_KVIndSplitTable::~_KVIndSplitTable() {
    delete[] m_cells;
}

void _KVIndSplitTable::clear() {
    std::memset(m_cells, 0, sizeof(double) * static_cast<std::size_t>(m_columns * m_rows));
}

// Adds each row's unknown weight to its branches by share, and to its total, which must not
// include it yet. With branch totals 30, 10 and 0 and a grand total of 40, mode 0 shares 1/2, 1/2,
// 0, mode 1 a third each, and mode 2 0.75, 0.25, 0, so 4 unknown become 3 and 1. The unknown
// column keeps its value, so a second call would add it again.
void _KVIndSplitTable::distributeUnknowns(long mode) {
    const long C = m_columns;
    const long branches = C - 2;
    const long unknownCol = C - 2;
    const long totalCol = C - 1;
    const double* totals = m_cells + (m_rows - 1) * C;
    long nonEmpty = 0;
    for (long j = 0; j < branches; ++j)
        if (totals[j] > kKVIndMinWeight) ++nonEmpty;
    // With no branch above the minimum weight the table stays as it is, in mode 1 too.
    if (nonEmpty == 0) return;
    // Shares are fixed from the totals row before any change.
    double share[64];
    double* shares = branches <= 64 ? share : new double[static_cast<std::size_t>(branches)];
    const double grand = totals[totalCol];
    bool known = true;
    for (long j = 0; j < branches; ++j) {
        switch (mode) {
        case 0:
            shares[j] = totals[j] > kKVIndMinWeight ? 1.0 / nonEmpty : 0.0;
            break;
        case 1:
            shares[j] = 1.0 / branches;
            break;
        case 2:
            shares[j] = totals[j] > kKVIndMinWeight ? totals[j] / grand : 0.0;
            break;
        default:
            known = false;
            break;
        }
    }
    if (known) {
        // The totals row takes part as well, so it keeps matching the sum of the rows above it.
        for (long r = 0; r < m_rows; ++r) {
            double* row = m_cells + r * C;
            const double u = row[unknownCol];
            for (long j = 0; j < branches; ++j)
                if (shares[j] != 0.0) row[j] += shares[j] * u;
            row[totalCol] += u;
        }
    }
    if (shares != share) delete[] shares;
}

// The other table needs at least m_rows rows, here and in the two functions below.
void _KVIndSplitTable::copyColumn(long target, const _KVIndSplitTable* other, long source) {
    for (long r = 0; r < m_rows; ++r)
        cell(r, target) = other->cell(r, source);
}

void _KVIndSplitTable::addColumn(long target, const _KVIndSplitTable* other, long source) {
    for (long r = 0; r < m_rows; ++r)
        cell(r, target) += other->cell(r, source);
}

void _KVIndSplitTable::subtractColumn(long target, const _KVIndSplitTable* other, long source) {
    for (long r = 0; r < m_rows; ++r)
        cell(r, target) -= other->cell(r, source);
}
