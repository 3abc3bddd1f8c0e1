#include "project/KVChartAccumulator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <thread>

namespace {
const double kInvSqrt2Pi = 1.0 / std::sqrt(2.0 * M_PI);

// Past this half square of the distance in bandwidths exp() is exactly 0, so no value
// further up can change the sum.
constexpr double kZeroExponent = 750.0;

// Distinct values kept in the hash table before the rest are gathered for one sort.
constexpr size_t kHashLimit = 1 << 16;

// Below this many kernel terms a thread costs more than it saves.
constexpr size_t kTermsPerThread = 1 << 20;

// Squares of values beyond this could overflow: the moments are then taken scaled.
constexpr double kScaleLimit = 1e150;
} // namespace

namespace {
// 0.0 and -0.0 are one value, as they compare equal.
uint64_t keyOf(double x) {
    return x == 0 ? 0 : std::bit_cast<uint64_t>(x);
}
// Values often differ only in their high bits: mix every bit into the low ones.
size_t slotOf(uint64_t key, size_t mask) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    key *= 0xc4ceb9fe1a85ec53ull;
    key ^= key >> 33;
    return size_t(key) & mask;
}
} // namespace

void KVChartData::Accumulator::grow() {
    const size_t size = m_slots.empty() ? 64 : m_slots.size() * 2;
    m_slots.assign(size, 0);
    const size_t mask = size - 1;
    for (size_t i = 0; i < m_values.size(); ++i) {
        size_t s = slotOf(keyOf(m_values[i].value), mask);
        while (m_slots[s])
            s = (s + 1) & mask;
        m_slots[s] = uint32_t(i + 1);
    }
}

void KVChartData::Accumulator::add(double x, double weight) {
    if (std::isnan(x)) return; // has no place in the order
    m_totalWeight += weight;
    if (m_spilled) {
        m_values.push_back({x, weight});
        return;
    }
    if (m_values.size() >= kHashLimit) {
        // Many distinct values: gathering them all and sorting once is faster than a table
        // that no longer fits the cache.
        m_spilled = true;
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_values.push_back({x, weight});
        return;
    }
    if (m_values.size() * 2 >= m_slots.size()) grow();
    const uint64_t key = keyOf(x);
    const size_t mask = m_slots.size() - 1;
    for (size_t s = slotOf(key, mask);; s = (s + 1) & mask) {
        const uint32_t at = m_slots[s];
        if (!at) {
            if (!m_values.empty() && x < m_values.back().value) m_ordered = false;
            m_values.push_back({x, weight});
            m_slots[s] = uint32_t(m_values.size());
            return;
        }
        if (keyOf(m_values[at - 1].value) == key) {
            m_values[at - 1].weight += weight;
            return;
        }
    }
}

void KVChartData::Accumulator::complete() {
    m_slots.clear();
    m_slots.shrink_to_fit();
    auto less = [](const Entry& a, const Entry& b) { return a.value < b.value; };
    if (m_spilled) {
        // Stable, so equal values add their weights in the order they came.
        std::stable_sort(m_values.begin(), m_values.end(), less);
        size_t kept = 0;
        for (size_t i = 0; i < m_values.size(); ++i) {
            if (kept && m_values[kept - 1].value == m_values[i].value)
                m_values[kept - 1].weight += m_values[i].weight;
            else
                m_values[kept++] = m_values[i];
        }
        m_values.resize(kept);
        m_spilled = false;
    } else if (!m_ordered) {
        std::sort(m_values.begin(), m_values.end(), less);
    }
    m_ordered = true;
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
    const size_t n = m_values.size();
    // Each point sums from the first value not below its cut-off upwards; the points are
    // independent, so large sums are shared among threads with the same result.
    auto points = [&](int32_t first, int32_t stride) {
        for (int32_t i = first; i < count; i += stride) {
            const double x = grid[i];
            const double low = x - cutOff * h;
            size_t j =
                size_t(std::lower_bound(m_values.begin(), m_values.end(), low,
                                        [](const Entry& e, double v) { return e.value < v; }) -
                       m_values.begin());
            double sum = 0;
            for (; j < n; ++j) {
                const double t = (x - m_values[j].value) / h;
                const double exponent = t * t / 2;
                if (exponent > kZeroExponent && m_values[j].value > x) break;
                sum += m_values[j].weight * kInvSqrt2Pi * std::exp(-exponent);
            }
            out[i] = inverse * sum;
        }
    };
    const size_t work = n * size_t(count);
    const int32_t threads =
        int32_t(std::min<size_t>({size_t(std::max(1u, std::thread::hardware_concurrency())),
                                  size_t(8), work / kTermsPerThread + 1, size_t(count)}));
    if (threads <= 1) {
        points(0, 1);
        return;
    }
    std::vector<std::jthread> workers;
    workers.reserve(size_t(threads - 1));
    // Interleaved: low points sum over more values than high ones.
    for (int32_t t = 1; t < threads; ++t)
        workers.emplace_back(points, t, threads);
    points(0, threads);
}
