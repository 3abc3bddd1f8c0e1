#include "project/KVChartAccumulator.h"

#include <algorithm>
#include <cmath>

namespace {
const double kInvSqrt2Pi = 1.0 / std::sqrt(2.0 * M_PI);

// Past this half square of the distance in bandwidths exp() is exactly 0, so no value
// further up can change the sum.
constexpr double kZeroExponent = 750.0;

// Squares of values beyond this could overflow: the moments are then taken scaled.
constexpr double kScaleLimit = 1e150;
} // namespace

void KVChartData::Accumulator::complete() {
    if (!m_pending.empty()) {
        std::vector<Entry> all;
        all.reserve(m_values.size() + m_pending.size());
        all.insert(all.end(), m_values.begin(), m_values.end());
        all.insert(all.end(), m_pending.begin(), m_pending.end());
        m_pending.clear();
        m_pending.shrink_to_fit();
        std::stable_sort(all.begin(), all.end(),
                         [](const Entry& a, const Entry& b) { return a.value < b.value; });
        m_values.clear();
        for (const Entry& e : all) {
            if (!m_values.empty() && m_values.back().value == e.value)
                m_values.back().weight += e.weight;
            else
                m_values.push_back(e);
        }
    }
    if (m_values.empty()) {
        m_mean = m_standardDeviation = m_mode = 0;
        return;
    }
    m_minimum = m_values.front().value;
    m_maximum = m_values.back().value;

    double best = m_values.front().weight;
    m_mode = m_values.front().value;
    for (const Entry& e : m_values)
        if (e.weight > best) {
            best = e.weight;
            m_mode = e.value;
        }

    // Two passes over the distinct values: E[x^2] - mean^2 cancels to a negative for equal
    // values. Nothing to spread when all values are equal or nothing weighs.
    m_mean = m_standardDeviation = 0;
    if (!(m_totalWeight > 0)) return;
    const double scale = std::max(std::fabs(m_minimum), std::fabs(m_maximum));
    const double unit = scale > kScaleLimit ? scale : 1.0;
    double sum = 0;
    for (const Entry& e : m_values)
        sum += e.weight * (e.value / unit);
    const double mean = sum / m_totalWeight;
    m_mean = mean * unit;
    if (m_minimum == m_maximum) return;
    double squares = 0;
    for (const Entry& e : m_values) {
        const double d = e.value / unit - mean;
        squares += e.weight * d * d;
    }
    const double variance = squares / m_totalWeight;
    if (variance > 0 && std::isfinite(variance)) m_standardDeviation = std::sqrt(variance) * unit;
    if (!std::isfinite(m_standardDeviation)) m_standardDeviation = 0;
}

double KVChartData::Accumulator::weightOf(double x) const {
    auto it = std::lower_bound(m_values.begin(), m_values.end(), x,
                               [](const Entry& e, double v) { return e.value < v; });
    return it != m_values.end() && it->value == x ? it->weight : 0.0;
}

void KVChartData::Accumulator::density(const double* grid, int32_t count, double h, double cutOff,
                                       double* out) const {
    if (!(m_totalWeight > 0) || !(h > 0)) {
        std::fill(out, out + count, 0.0);
        return;
    }
    const double inverse = 1.0 / h;
    size_t start = 0;
    const size_t n = m_values.size();
    for (int32_t i = 0; i < count; ++i) {
        const double x = grid[i];
        // The grid ascends, so the start only moves up.
        while (start < n && m_values[start].value < x - cutOff * h)
            ++start;
        double sum = 0;
        for (size_t j = start; j < n; ++j) {
            const double t = (x - m_values[j].value) / h;
            const double exponent = t * t / 2;
            if (exponent > kZeroExponent && m_values[j].value > x) break;
            sum += m_values[j].weight * kInvSqrt2Pi * std::exp(-exponent);
        }
        out[i] = inverse * sum;
    }
}
