/*
 * Holds the values that lead down one branch, as a list of codes or as an interval, and narrows
 * them by intersection. The base class answers that both bounds are absent, so an interval met
 * with a range that has none keeps its own. Clones are new objects that the caller must delete.
 */
#include "engine/_KVIndRange.h"

int _KVIndRange::lower(double*) const {
    return 1;
}
int _KVIndRange::upper(double*) const {
    return 1;
}

_KVIndSetRange::_KVIndSetRange() : m_codes(16, 16) {}

_KVIndSetRange::_KVIndSetRange(const T_KVList<int32_t>& codes) : m_codes(codes) {}

_KVIndRange* _KVIndSetRange::clone() const {
    return new _KVIndSetRange(m_codes);
}

// Compacts in place: kept never passes i, so no code is overwritten before it is read. Order and
// duplicates stay: {3, 1, 3, 2} with {2, 3} becomes {3, 3, 2}. A range of another kind changes
// nothing.
void _KVIndSetRange::intersect(const _KVIndRange& other) {
    const auto* set = dynamic_cast<const _KVIndSetRange*>(&other);
    if (!set) return;
    long kept = 0;
    for (long i = 0; i < m_codes.getCount(); ++i) {
        if (set->contains(m_codes[i])) m_codes[kept++] = m_codes[i];
    }
    while (m_codes.getCount() > kept)
        m_codes.removeIndex(m_codes.getCount() - 1);
}

void _KVIndSetRange::addCodes(const _KVIndSetRange& other) {
    // Copy first: other may be this set.
    T_KVList<int32_t> codes(other.m_codes);
    for (long i = 0; i < codes.getCount(); ++i)
        m_codes.push(codes[i]);
}

int _KVIndSetRange::contains(long code) const {
    return m_codes.find(code) >= 0 ? 1 : 0;
}

_KVIndIntervalRange::_KVIndIntervalRange(double lo, double hi, int loAbsent, int hiAbsent)
    : low(lo), high(hi), lowAbsent(loAbsent ? 1 : 0), highAbsent(hiAbsent ? 1 : 0) {}

_KVIndRange* _KVIndIntervalRange::clone() const {
    return new _KVIndIntervalRange(low, high, lowAbsent, highAbsent);
}

int _KVIndIntervalRange::lower(double* bound) const {
    if (bound) *bound = low;
    return lowAbsent;
}

int _KVIndIntervalRange::upper(double* bound) const {
    if (bound) *bound = high;
    return highAbsent;
}

// Takes the higher low and the lower high: (2, 8] with (5, no end) becomes (5, 8]. Disjoint
// intervals leave low above high, as (5, 2], which contains no value.
void _KVIndIntervalRange::intersect(const _KVIndRange& other) {
    double otherLow = 0.0, otherHigh = 0.0;
    int otherLowAbsent = other.lower(&otherLow);
    int otherHighAbsent = other.upper(&otherHigh);
    // While a flag is set its bound has no meaning, so the other's value and flag are taken
    // together.
    if (lowAbsent) {
        low = otherLow;
        lowAbsent = otherLowAbsent ? 1 : 0;
    } else if (!otherLowAbsent && otherLow > low) {
        low = otherLow;
    }
    if (highAbsent) {
        high = otherHigh;
        highAbsent = otherHighAbsent ? 1 : 0;
    } else if (!otherHighAbsent && otherHigh < high) {
        high = otherHigh;
    }
}

int _KVIndIntervalRange::contains(double v) const {
    // A NaN fails whichever bound is present and passes only when both are absent.
    return (lowAbsent || low < v) && (highAbsent || v <= high) ? 1 : 0;
}
