#pragma once

#include <cstdint>

// A small table of weights that summarises one candidate split and answers its power.
// Columns 0..C-3 are the branches, C-2 the records whose tested value is unknown, C-1 the total.
class _KVIndSplitTable {
public:
    _KVIndSplitTable(long columns, long rows);
    _KVIndSplitTable(const _KVIndSplitTable& other);
    _KVIndSplitTable& operator=(const _KVIndSplitTable& other);
    virtual ~_KVIndSplitTable();

    // A table of the same class, same rows, the given columns; cells not initialised.
    virtual _KVIndSplitTable* newTable(long columns) const = 0;
    // The power of the split into *power; returns a power status (0 computed, 2 not computable).
    virtual int power(double* power) const = 0;

    void clear();
    // Spreads the unknown column over the branches (mode: building option unknownTreatment).
    void distributeUnknowns(long mode);
    void copyColumn(long target, const _KVIndSplitTable* other, long source);
    void addColumn(long target, const _KVIndSplitTable* other, long source);
    void subtractColumn(long target, const _KVIndSplitTable* other, long source);

    long getColumns() const { return m_columns; }
    long getRows() const { return m_rows; }
    double& cell(long r, long c) { return m_cells[r * m_columns + c]; }
    double cell(long r, long c) const { return m_cells[r * m_columns + c]; }
    double* getCells() { return m_cells; }
    const double* getCells() const { return m_cells; }

protected:
    double* m_cells;
    long m_columns;
    long m_rows;
};

// A weight counts only above this; branches, cells and totals at or below it are empty.
constexpr double kKVIndMinWeight = 0.0001;
