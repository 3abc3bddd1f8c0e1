#include "project/KVChartAccumulator.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {
const double kInvSqrt2Pi = 1.0 / std::sqrt(2.0 * M_PI);

// Past this half square of the distance in bandwidths exp() is exactly 0, so no value
// further up can change the sum.
constexpr double kZeroExponent = 750.0;

// Distinct values kept in the hash table before the rest are gathered for one sort.
constexpr size_t kHashLimit = 1 << 16;
// Gathered values sorted by their keys' bytes from this many on.
constexpr size_t kRadixSort = 1 << 12;
// And on threads, in buckets of key ranges, from this many on.
constexpr size_t kParallelSort = 1 << 18;
constexpr size_t kSortPieces = 16;
constexpr size_t kSortBuckets = 1024;

// A density bin's width in bandwidths, and the powers of its values' distances it keeps.
constexpr double kBinWidth = 0.125;
constexpr int kBinTerms = 12;
constexpr double kReciprocals[kBinTerms] = {1.0,     1.0 / 2,  1.0 / 3,  1.0 / 4,
                                            1.0 / 5, 1.0 / 6,  1.0 / 7,  1.0 / 8,
                                            1.0 / 9, 1.0 / 10, 1.0 / 11, 1.0 / 12};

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

void KVChartData::Accumulator::reserve(size_t records) {
    m_expected = records;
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
        m_values.reserve(std::max(m_expected, m_values.size() + 1));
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

namespace {
// Keys in the order of the values, 0.0 and -0.0 alike (a NaN never comes here).
uint64_t orderKey(double x) {
    const uint64_t bits = keyOf(x);
    return bits >> 63 ? ~bits : bits | (uint64_t(1) << 63);
}

// A stable sort by value, a byte of the key at a time from the lowest: eight passes over the
// values instead of one per halving, the passes whose byte is the same for every value left out.
template <class Entry> void radixSort(std::vector<Entry>& values) {
    const size_t n = values.size();
    std::vector<size_t> counts(8 * 256, 0);
    for (const Entry& e : values) {
        const uint64_t key = orderKey(e.value);
        for (int d = 0; d < 8; ++d)
            ++counts[size_t(d) * 256 + ((key >> (8 * d)) & 255)];
    }
    std::vector<Entry> buffer(n);
    Entry* from = values.data();
    Entry* to = buffer.data();
    for (int d = 0; d < 8; ++d) {
        size_t* count = &counts[size_t(d) * 256];
        if (std::find(count, count + 256, n) != count + 256) continue;
        size_t offset = 0;
        for (int b = 0; b < 256; ++b) {
            const size_t c = count[b];
            count[b] = offset;
            offset += c;
        }
        for (size_t i = 0; i < n; ++i)
            to[count[(orderKey(from[i].value) >> (8 * d)) & 255]++] = from[i];
        std::swap(from, to);
    }
    if (from != values.data()) values.swap(buffer);
}
// The same stable sort on the runner's threads: the values are dealt by their keys into
// buckets of key ranges, each piece of the list keeping its order within a bucket, then each
// bucket is sorted on its own. Equal values share a bucket and keep their order there.
template <class Entry, class Less>
void parallelSort(std::vector<Entry>& values, const KVChartData::Runner& run, Less less) {
    const size_t n = values.size();
    const size_t pieces = kSortPieces;
    std::vector<size_t> bounds(pieces + 1);
    for (size_t k = 0; k <= pieces; ++k)
        bounds[k] = n / pieces * k + std::min(k, n % pieces);
    std::vector<uint64_t> lows(pieces, ~uint64_t(0)), highs(pieces, 0);
    run(long(pieces), [&](long p) {
        for (size_t i = bounds[size_t(p)]; i < bounds[size_t(p) + 1]; ++i) {
            const uint64_t key = orderKey(values[i].value);
            lows[size_t(p)] = std::min(lows[size_t(p)], key);
            highs[size_t(p)] = std::max(highs[size_t(p)], key);
        }
    });
    const uint64_t low = *std::min_element(lows.begin(), lows.end());
    const uint64_t span = *std::max_element(highs.begin(), highs.end()) - low;
    int shift = 0;
    while (shift < 64 && (span >> shift) >= kSortBuckets)
        ++shift;
    auto bucketOf = [&](double v) { return size_t((orderKey(v) - low) >> shift); };
    std::vector<size_t> offsets(pieces * kSortBuckets, 0); // [piece][bucket]
    run(long(pieces), [&](long p) {
        size_t* count = &offsets[size_t(p) * kSortBuckets];
        for (size_t i = bounds[size_t(p)]; i < bounds[size_t(p) + 1]; ++i)
            ++count[bucketOf(values[i].value)];
    });
    std::vector<size_t> starts(kSortBuckets + 1, 0);
    size_t at = 0;
    for (size_t b = 0; b < kSortBuckets; ++b) {
        starts[b] = at;
        for (size_t p = 0; p < pieces; ++p) {
            const size_t c = offsets[p * kSortBuckets + b];
            offsets[p * kSortBuckets + b] = at;
            at += c;
        }
    }
    starts[kSortBuckets] = at;
    std::vector<Entry> buffer(n);
    run(long(pieces), [&](long p) {
        size_t* next = &offsets[size_t(p) * kSortBuckets];
        for (size_t i = bounds[size_t(p)]; i < bounds[size_t(p) + 1]; ++i)
            buffer[next[bucketOf(values[i].value)]++] = values[i];
    });
    run(long(kSortBuckets), [&](long b) {
        std::stable_sort(buffer.begin() + long(starts[size_t(b)]),
                         buffer.begin() + long(starts[size_t(b) + 1]), less);
    });
    values.swap(buffer);
}
} // namespace

void KVChartData::Accumulator::complete(const Runner& run) {
    m_slots.clear();
    m_slots.shrink_to_fit();
    auto less = [](const Entry& a, const Entry& b) { return a.value < b.value; };
    if (m_spilled) {
        // Stable, so equal values add their weights in the order they came.
        if (m_values.size() < kRadixSort)
            std::stable_sort(m_values.begin(), m_values.end(), less);
        else if (run && m_values.size() >= kParallelSort)
            parallelSort(m_values, run, less);
        else
            radixSort(m_values);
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

    const Accumulator* self = this;
    moments(&self, 1);
}

void KVChartData::Accumulator::completeFrom(const std::vector<Accumulator>& parts) {
    *this = Accumulator();
    std::vector<const Accumulator*> held;
    for (const Accumulator& p : parts) {
        m_totalWeight += p.m_totalWeight;
        if (p.m_values.empty()) continue;
        m_minimum = std::min(m_minimum, p.m_minimum);
        m_maximum = std::max(m_maximum, p.m_maximum);
        held.push_back(&p);
    }
    m_mean = m_standardDeviation = m_mode = 0;
    if (!held.empty()) moments(held.data(), held.size());
}

void KVChartData::Accumulator::moments(const Accumulator* const* parts, size_t count) {
    // Two passes over the distinct values: E[x^2] - mean^2 cancels to a negative for equal
    // values. Nothing to spread when all values are equal or nothing weighs.
    m_mean = m_standardDeviation = 0;
    if (!(m_totalWeight > 0)) return;
    const double scale = std::max(std::fabs(m_minimum), std::fabs(m_maximum));
    const double unit = scale > kScaleLimit ? scale : 1.0;
    double sum = 0;
    for (size_t k = 0; k < count; ++k)
        for (const Entry& e : parts[k]->m_values)
            sum += e.weight * (e.value / unit);
    const double mean = sum / m_totalWeight;
    m_mean = mean * unit;
    if (m_minimum == m_maximum) return;
    double squares = 0;
    for (size_t k = 0; k < count; ++k)
        for (const Entry& e : parts[k]->m_values) {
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

// The values are gathered once into bins an eighth of a bandwidth wide, each keeping the
// weighted powers of its values' distances to its centre; a bin's kernel at a point is then the
// kernel at its centre times a Hermite series in those powers (exp(ab - b^2/2) expanded in b),
// which with |b| <= 1/16 and twelve terms leaves out less than 1e-18 of the kernel's height. Bins
// never straddle the first value a point sums from, nor the last, so every point sums exactly the
// values it would one by one.
void KVChartData::Accumulator::density(const double* grid, int32_t count, double h, double cutOff,
                                       double* out) const {
    if (!(m_totalWeight > 0) || !(h > 0)) {
        std::fill(out, out + count, 0.0);
        return;
    }
    const size_t n = m_values.size();
    const double inverse = 1.0 / h;
    auto exponentOf = [h](double x, double v) {
        const double t = (x - v) / h;
        return t * t / 2;
    };
    // Each point sums from the first value not below its cut-off, up to the first value above
    // it whose kernel is exactly 0.
    std::vector<size_t> firsts(static_cast<size_t>(count)), ends(static_cast<size_t>(count));
    auto begin = m_values.begin();
    for (int32_t i = 0; i < count; ++i) {
        const double x = grid[i];
        auto from = std::lower_bound(begin, m_values.end(), x - cutOff * h,
                                     [](const Entry& e, double v) { return e.value < v; });
        auto to = std::partition_point(from, m_values.end(), [&](const Entry& e) {
            return !(e.value > x && exponentOf(x, e.value) > kZeroExponent);
        });
        firsts[size_t(i)] = size_t(from - begin);
        ends[size_t(i)] = size_t(to - begin);
    }
    // Only values some point sums are binned: at most a few hundred bins per point.
    std::vector<std::pair<size_t, size_t>> spans;
    std::vector<size_t> cuts;
    for (int32_t i = 0; i < count; ++i) {
        const size_t f = firsts[size_t(i)], e = ends[size_t(i)];
        cuts.push_back(f);
        cuts.push_back(e);
        if (f < e) spans.emplace_back(f, e);
    }
    std::sort(spans.begin(), spans.end());
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    struct Bin {
        size_t first;
        double centre;
        double moments[kBinTerms]; // sum of w * b^p / p!, b = (v - centre) / h
    };
    std::vector<Bin> bins;
    const double width = kBinWidth * h;
    size_t covered = 0;
    for (const auto& [spanFirst, spanEnd] : spans) {
        size_t j = std::max(spanFirst, covered);
        auto cut = std::upper_bound(cuts.begin(), cuts.end(), j);
        while (j < spanEnd) {
            const size_t limit = std::min(spanEnd, cut == cuts.end() ? n : *cut);
            const double low = m_values[j].value;
            size_t last = j;
            while (last + 1 < limit && m_values[last + 1].value - low <= width)
                ++last;
            Bin bin{j, low + (m_values[last].value - low) / 2, {}};
            for (size_t k = j; k <= last; ++k) {
                const double b = (m_values[k].value - bin.centre) * inverse;
                double term = m_values[k].weight;
                for (int p = 0; p < kBinTerms; ++p) {
                    bin.moments[p] += term;
                    term *= b * kReciprocals[p];
                }
            }
            bins.push_back(bin);
            j = last + 1;
            while (cut != cuts.end() && *cut <= j)
                ++cut;
        }
        covered = std::max(covered, spanEnd);
    }

    for (int32_t i = 0; i < count; ++i) {
        const double x = grid[i];
        const size_t f = firsts[size_t(i)], e = ends[size_t(i)];
        auto bin = std::lower_bound(bins.begin(), bins.end(), f,
                                    [](const Bin& b, size_t at) { return b.first < at; });
        double sum = 0;
        for (; bin != bins.end() && bin->first < e; ++bin) {
            const double a = (x - bin->centre) / h;
            const double kernel = std::exp(-(a * a) / 2);
            if (kernel == 0) continue; // also keeps an infinite a from its powers
            // Probabilists' Hermite polynomials: He(p+1) = a He(p) - p He(p-1).
            double previous = 1, current = a;
            double series = bin->moments[0] + a * bin->moments[1];
            for (int p = 1; p + 1 < kBinTerms; ++p) {
                const double next = a * current - p * previous;
                series += next * bin->moments[p + 1];
                previous = current;
                current = next;
            }
            sum += kernel * series;
        }
        out[i] = inverse * kInvSqrt2Pi * sum;
    }
}
