/*
 * Sums the weights of a record set and joins one set to another. Both methods rely on the set's
 * own weight list being either empty or as long as its record list. Own weights are read by
 * position, the engine's by record index. The engine's list is only pointed to, so it must outlive
 * the sets that use it.
 */
#include "engine/KVIndExampleSet.h"

// The lists start without room: a tree holds tens of thousands of sets, most of whose weights
// (and unknown-value records) stay empty.
KVIndExampleSet::KVIndExampleSet(T_KVList<double>* engineWeights)
    : m_records(0, 16), m_weights(0, 16), m_engineWeights(engineWeights) {}

double KVIndExampleSet::getWeight(long n) const {
    long count = m_records.getCount();
    // Too large an n is treated like a negative one: with 5 records, 9 and -1 both sum all five.
    if (n < 0 || n > count) n = count;
    double sum = 0.0;
    if (m_weights.getCount() > 0) {
        const double* w = m_weights.getList();
        for (long i = 0; i < n; ++i)
            sum += w[i];
        return sum;
    }
    // Without weights of either kind a record counts as 1, so 3 records weigh 3.0.
    if (!m_engineWeights || m_engineWeights->getCount() == 0) return double(n);
    const double* ew = m_engineWeights->getList();
    // Records 4 and 7 add ew[4] and ew[7], wherever they stand in this set.
    const int32_t* r = m_records.getList();
    for (long i = 0; i < n; ++i)
        sum += ew[r[i]];
    return sum;
}

void KVIndExampleSet::append(const KVIndExampleSet& other) {
    long before = m_records.getCount();
    long added = other.m_records.getCount();
    int hadWeights = hasWeights();
    int otherHasWeights = other.hasWeights();
    // Copy the other's lists first: other may be this set.
    T_KVList<int32_t> records(other.m_records);
    T_KVList<double> weights(other.m_weights);
    m_records.alloc(before + added);
    int32_t* r = m_records.getList();
    for (long i = 0; i < added; ++i)
        r[before + i] = records.getList()[i];
    if (hadWeights && !otherHasWeights) {
        for (long i = 0; i < added; ++i)
            m_weights.push(1.0);
    } else if (!hadWeights && otherHasWeights) {
        m_weights.alloc(before + added);
        double* w = m_weights.getList();
        for (long i = 0; i < before; ++i)
            w[i] = 1.0;
        for (long i = 0; i < added; ++i)
            w[before + i] = weights.getList()[i];
    } else if (hadWeights && otherHasWeights) {
        // Read before the list grows, as the added weights start at the old end: with 3 weights
        // here and 2 in other, they go to positions 3 and 4.
        long wc = m_weights.getCount();
        m_weights.alloc(wc + added);
        double* w = m_weights.getList();
        for (long i = 0; i < added; ++i)
            w[wc + i] = weights.getList()[i];
    }
}
