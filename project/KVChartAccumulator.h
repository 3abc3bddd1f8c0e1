// The working record of a chart computation: the distinct values of one object with their
// weights, in ascending order, and their statistics.
#pragma once

#include <cstdint>
#include <vector>

#include "project/KVChartData.h"

class KVChartData::Accumulator {
public:
    struct Entry {
        double value;
        double weight;
    };

    // Values are gathered first and ordered once by complete(), so n additions cost
    // O(n log n) however many values are distinct.
    void add(double x, double weight) {
        m_pending.push_back({x, weight});
        m_totalWeight += weight;
    }
    void reserve(size_t n) { m_pending.reserve(n); }
    // Orders and merges the values (equal values add their weights in the order added), then
    // computes the mean, the standard deviation and the mode.
    void complete();

    const std::vector<Entry>& getValues() const { return m_values; }
    bool isEmpty() const { return m_values.empty() && m_pending.empty(); }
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
    // not above 0.
    void density(const double* grid, int32_t count, double h, double cutOff, double* out) const;

private:
    std::vector<Entry> m_pending;
    std::vector<Entry> m_values;
    double m_totalWeight = 0;
    double m_minimum = 1.7976931348623157e308;
    double m_maximum = -1.7976931348623157e308;
    double m_mean = 0;
    double m_standardDeviation = 0;
    double m_mode = 0;
};
