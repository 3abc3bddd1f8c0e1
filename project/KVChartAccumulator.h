// The working record of a chart computation: the distinct values of one object with their
// weights, in ascending order, and their statistics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "project/KVChartData.h"

class KVChartData::Accumulator {
public:
    struct Entry {
        double value;
        double weight;
    };

    // Distinct values are found through a hash table and ordered once by complete(), so n
    // additions cost O(n) plus O(d log d) for d distinct values (O(n log n) past 65,536).
    void add(double x, double weight);
    // The additions to come: many distinct values are then gathered without moving them.
    void reserve(size_t records);
    // Orders the values, then computes the mean, the standard deviation and the mode. Equal
    // values have added their weights in the order they came. Many values are ordered on the
    // runner's threads when one is given.
    void complete(const Runner& run = {});
    // The statistics of the completed parts' values together, without the values: what a
    // curve of them all needs (its density is the sum of the parts'). The mode is left 0.
    void completeFrom(const std::vector<Accumulator>& parts);
    // Whether any value was added (for a total made from parts, to any part).
    bool holdsValues() const { return m_minimum <= m_maximum; }

    const std::vector<Entry>& getValues() const { return m_values; }
    double getTotalWeight() const { return m_totalWeight; }
    double getMinimum() const { return m_minimum; }
    double getMaximum() const { return m_maximum; }
    double getMean() const { return m_mean; }
    double getStandardDeviation() const { return m_standardDeviation; }
    double getMode() const { return m_mode; }
    // The weight of x, 0 when the accumulator does not hold it.
    double weightOf(double x) const;

    // The kernel density at the points of grid (ascending), with bandwidth h > 0 and the
    // given cut-off (in bandwidths) below each point; 0 everywhere when the total weight is
    // not above 0. Binned: the values are visited once, not once per point, and the result
    // is the sum value by value to about 1e-14 of the curve's peak.
    void density(const double* grid, int32_t count, double h, double cutOff, double* out) const;

private:
    void grow();
    void moments(const Accumulator* const* parts, size_t count);

    std::vector<Entry> m_values;
    // Open addressing over the values' bit patterns: index + 1 into m_values, 0 when free.
    std::vector<uint32_t> m_slots;
    bool m_ordered = true;
    bool m_spilled = false; // too many distinct values: the rest are gathered unmerged
    size_t m_expected = 0;
    double m_totalWeight = 0;
    double m_minimum = 1.7976931348623157e308;
    double m_maximum = -1.7976931348623157e308;
    double m_mean = 0;
    double m_standardDeviation = 0;
    double m_mode = 0;
};
