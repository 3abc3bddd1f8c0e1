#include "attributes/T_KVIndOrderedAttributeNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

#include "attributes/KVIndMaskedSplit.h"
#include "attributes/KVIndScratch.h"
#include "data/KVDataBase.h"
#include "engine/KVIndNode.h"
#include "engine/KVIndPartition.h"
#include "engine/KVIndTree.h"
#include "engine/KVIndWorkers.h"
#include "engine/_KVIndRange.h"
#include "util/KVPtrList.h"
#include "util/T_KVPtrList.h"

namespace {
KVIndExampleSet* emptySet(T_KVList<double>* engineWeights) {
    return new KVIndExampleSet(engineWeights);
}

KVIndExampleSet* setOf(const T_KVList<int32_t>& records, T_KVList<double>* engineWeights) {
    auto* set = new KVIndExampleSet(engineWeights);
    set->getRecords() = records;
    return set;
}

// Refused thresholds: the tree's message "invalid thresholds".
constexpr int kInvalidThresholds = 12;

template <class Fn>
void forEachRecord(const KVIndExampleSet* known, const KVIndExampleSet* unknown, Fn&& fn) {
    for (const KVIndExampleSet* list : {known, unknown}) {
        const int32_t* r = list->getRecords().getList();
        for (long i = 0; i < list->getCount(); ++i)
            fn(r[i]);
    }
}

// Which of two children take each record, two bits a record (bit k: child k takes it), so
// that the map of a large column stays in the cache: 2 MB for 8,000,000 records.
struct TwoWayMap {
    static constexpr int kBits = 2;
    uint64_t* words;
    const uint64_t* line(int32_t record) const { return words + (record >> 5); }
    unsigned take(int32_t record) const {
        return unsigned(words[record >> 5] >> ((record & 31) * 2)) & 3u;
    }
    void set(int32_t record, unsigned t) {
        uint64_t& word = words[record >> 5];
        const int shift = (record & 31) * 2;
        word = (word & ~(uint64_t(3) << shift)) | (uint64_t(t) << shift);
    }
    void assign(const int32_t* records, long n, unsigned t) {
        for (long i = 0; i < n; ++i)
            set(records[i], t);
    }
    // The map of a large node: its bits written a byte a record first (stores that never wait
    // on one another), then packed in one pass.
    void pack(const unsigned char* bytes, long records) {
        const long whole = records / 32;
        for (long w = 0; w < whole; ++w) {
            uint64_t word = 0;
            for (int k = 0; k < 4; ++k) {
                uint64_t eight;
                std::memcpy(&eight, bytes + w * 32 + k * 8, 8);
                // Each byte holds two bits: gather them, bits 2j of byte j.
                eight |= eight >> 6;
                eight |= eight >> 12;
                eight = (eight & 0xffu) | ((eight >> 24) & 0xff00u);
                word |= eight << (16 * k);
            }
            words[w] = word;
        }
        if (whole * 32 < records) {
            uint64_t word = 0;
            for (long r = whole * 32; r < records; ++r)
                word |= uint64_t(bytes[r] & 3u) << ((r & 31) * 2);
            words[whole] = word;
        }
    }
};

// The branches' ranges of a partition made from thresholds: one range more than thresholds.
void addRanges(KVIndPartition* partition, const T_KVList<double>& thresholds) {
    const long n = thresholds.getCount();
    for (long k = 0; k <= n && n > 0; ++k) {
        const bool lowAbsent = k == 0, highAbsent = k == n;
        partition->branchRanges.add(new _KVIndIntervalRange(
            lowAbsent ? 0.0 : thresholds[int32_t(k - 1)], highAbsent ? 0.0 : thresholds[int32_t(k)],
            lowAbsent ? 1 : 0, highAbsent ? 1 : 0));
    }
}

// The same when every record goes to exactly one child: bit set, child 1.
struct OneWayMap {
    static constexpr int kBits = 1;
    uint64_t* words;
    const uint64_t* line(int32_t record) const { return words + (record >> 6); }
    unsigned take(int32_t record) const {
        return 1u + (unsigned(words[record >> 6] >> (record & 63)) & 1u);
    }
    void assign(const int32_t* records, long n, bool second) {
        for (long i = 0; i < n; ++i) {
            const uint64_t bit = uint64_t(1) << (records[i] & 63);
            uint64_t& word = words[records[i] >> 6];
            word = second ? word | bit : word & ~bit;
        }
    }
};

struct TwoWayOut {
    int32_t* records[2];
    unsigned char* ties[2];
    unsigned char* codes[2];
    double* weights[2];
    long filled[2];
};

// A record's weight in a child, read from the list split when the partition was made from the
// same records: its weight in the list, or for a record sent to every branch (an unknown value
// of the test) that times the branch's share, 0 when the unknowns went to no branch.
struct ListWeights {
    KVIndWeightReader list;
    const double* shares; // per branch; null: the unknowns were merged into no branch
    double every(double w, long b) const { return shares ? w * shares[b] : 0.0; }
};

// Writes each record of a list (with its tie mark and class code) to both children and keeps
// it in those that take it: no branch per record, but one slot of room past each child's
// records. take(i, record) gives the children's bits of the record at position i. By blocks:
// the records first, then their marks and codes from the bits kept, so that each loop keeps its
// few pointers in registers.
// takeMap: the map that take reads, whose bits are gathered 16 records at a time where the
// processor can (null: take alone).
template <bool Marking, bool Coding, bool Weighting, class Take>
void splitTwoWays(const int32_t* __restrict r, long n, Take take, const uint64_t* takeMap,
                  int takeBits, const unsigned char* __restrict marks,
                  const unsigned char* __restrict codes, const ListWeights& weights,
                  TwoWayOut& out) {
    constexpr long kBlock = 2048;
    if (kvindMaskedSplitRuns()) {
        // The children's bits of a block gathered first, then written 64 records at a time.
        KVIndSplitStreams s{{out.records[0], out.records[1]},
                            {Marking ? out.ties[0] : nullptr, Marking ? out.ties[1] : nullptr},
                            {Coding ? out.codes[0] : nullptr, Coding ? out.codes[1] : nullptr},
                            {0, 0},
                            3};
        uint64_t take0[kBlock / 64], take1[kBlock / 64];
        long weightsFilled[2] = {0, 0};
        for (long start = 0; start < n; start += kBlock) {
            const long end = std::min(n, start + kBlock);
            if (takeMap) kvindTakeBits(r + start, end - start, takeMap, takeBits, take0, take1);
            for (long from = start, w = 0; !takeMap && from < end; from += 64, ++w) {
                const long to = std::min(end, from + 64);
                uint64_t a = 0, b = 0;
                for (long i = from; i < to; ++i) {
                    const unsigned t = take(i, r[i]);
                    a |= uint64_t(t & 1u) << (i - from);
                    b |= uint64_t(t >> 1) << (i - from);
                }
                take0[w] = a;
                take1[w] = b;
            }
            if constexpr (Weighting) {
                // A list without weights of its own reads the engine's at random: gathered for
                // the block first.
                double gathered[kBlock];
                const double* w = weights.list.own ? weights.list.own + start : gathered;
                if (!weights.list.own)
                    for (long i = start; i < end; ++i) {
                        if (weights.list.engine && i + kvind_detail::kAhead < n)
                            __builtin_prefetch(weights.list.engine + r[i + kvind_detail::kAhead]);
                        gathered[i - start] = weights.list(i, r[i]);
                    }
                kvindSplitWeightsMasked(w, end - start, take0, take1, weights.shares, out.weights,
                                        weightsFilled);
            }
            kvindSplitMasked(r + start, end - start, take0, take1,
                             Marking ? marks + start : nullptr, Coding ? codes + start : nullptr,
                             s);
        }
        out.filled[0] = s.filled[0];
        out.filled[1] = s.filled[1];
        return;
    }
    unsigned char takes[kBlock];
    long k0 = 0, k1 = 0;
    // Bit k: a record since child k's last one does not tie with the one before it (a child's
    // record ties with the one before it in the child when every record of the list between
    // them ties with its predecessor). Set at first: a child's first record ties with none.
    unsigned broken = 3;
    for (long start = 0; start < n; start += kBlock) {
        const long end = std::min(n, start + kBlock);
        const long from0 = k0, from1 = k1;
        {
            int32_t* __restrict r0 = out.records[0];
            int32_t* __restrict r1 = out.records[1];
            for (long i = start; i < end; ++i) {
                const int32_t record = r[i];
                const unsigned t = take(i, record);
                takes[i - start] = static_cast<unsigned char>(t);
                r0[k0] = record;
                r1[k1] = record;
                k0 += long(t & 1u);
                k1 += long(t >> 1);
            }
        }
        if constexpr (Weighting) {
            double* __restrict w0 = out.weights[0];
            double* __restrict w1 = out.weights[1];
            long j0 = from0, j1 = from1;
            // Without weights of its own, the list reads the engine's at random.
            const double* engine = weights.list.engine;
            for (long i = start; i < end; ++i) {
                if (engine && i + kvind_detail::kAhead < n)
                    __builtin_prefetch(engine + r[i + kvind_detail::kAhead]);
                const unsigned t = takes[i - start];
                const double w = weights.list(i, r[i]);
                const bool every = t == 3u;
                w0[j0] = every ? weights.every(w, 0) : w;
                w1[j1] = every ? weights.every(w, 1) : w;
                j0 += long(t & 1u);
                j1 += long(t >> 1);
            }
        }
        if constexpr (Marking) {
            unsigned char* __restrict m0 = out.ties[0];
            unsigned char* __restrict m1 = out.ties[1];
            unsigned char* __restrict c0 = out.codes[0];
            unsigned char* __restrict c1 = out.codes[1];
            long j0 = from0, j1 = from1;
            for (long i = start; i < end; ++i) {
                const unsigned t = takes[i - start];
                broken |= marks[i] ? 0u : 3u;
                m0[j0] = static_cast<unsigned char>(~broken & 1u);
                m1[j1] = static_cast<unsigned char>((~broken >> 1) & 1u);
                if constexpr (Coding) {
                    c0[j0] = codes[i];
                    c1[j1] = codes[i];
                }
                broken &= ~t;
                j0 += long(t & 1u);
                j1 += long(t >> 1);
            }
        }
    }
    out.filled[0] = k0;
    out.filled[1] = k1;
}

// Works out the branch of each of the owner's records from its value, in the owner's list
// order, and builds a partition of `branches` branches from them; an unknown value goes to no
// branch. Null when the unknowns met are not `unknowns` (the lists do not hold the owner's
// records), or with refuseNaN when a value is not equal to itself. A large node's values are
// read in parts on workers.
template <class T, class BranchOf>
KVIndPartition* partitionInListOrder(const KVIndExampleSetByConcept& source, const T* v,
                                     long unknowns, long branches, bool refuseNaN,
                                     KVIndScratch& scratch, KVIndWorkers* workers,
                                     BranchOf&& branchOf) {
    using Storage = KVIndStorage<T>;
    const int32_t* all = source.getExampleSet()->getRecords().getList();
    const long count = source.getCount();
    const long parts = kvindParts(workers, count);
    auto fill = [&](auto* at) -> KVIndPartition* {
        using B = std::remove_pointer_t<decltype(at)>;
        std::vector<long> met(size_t(parts), 0);
        std::vector<unsigned char> refused(size_t(parts), 0);
        auto part = [&](long k) {
            const long from = count * k / parts, to = count * (k + 1) / parts;
            long m = 0;
            for (long i = from; i < to; ++i) {
                if (i + kvind_detail::kAhead < to)
                    __builtin_prefetch(v + all[i + kvind_detail::kAhead]);
                const T x = v[all[i]];
                const bool unknown = Storage::isUnknown(x, 0);
                if constexpr (std::is_floating_point_v<T>)
                    if (refuseNaN && !unknown && std::isnan(x)) {
                        refused[size_t(k)] = 1;
                        return;
                    }
                m += unknown;
                at[i] = B(unknown ? branches : branchOf(x));
            }
            met[size_t(k)] = m;
        };
        if (parts > 1)
            workers->run(parts, part);
        else
            part(0);
        long total = 0;
        for (long k = 0; k < parts; ++k) {
            if (refused[size_t(k)]) return nullptr;
            total += met[size_t(k)];
        }
        if (total != unknowns) return nullptr;
        return KVIndPartition::buildInListOrder(source, at, branches, workers);
    };
    return branches < 255 ? fill(scratch.marks(count)) : fill(scratch.branches(count));
}
} // namespace

template <class T>
T_KVIndOrderedAttributeNode<T>::T_KVIndOrderedAttributeNode(T_KVIndOrderedData<T>* column,
                                                            KVIndExampleSet* known,
                                                            KVIndExampleSet* unknown)
    : T_KVIndConceptNode<T>(column), m_known(known), m_unknown(unknown), m_thresholds(16, 16),
      m_cuts(16, 16), m_data(column) {
    // Both sets or neither.
    if (!m_known != !m_unknown) {
        if (!m_known) m_known = emptySet(column->getWeights());
        if (!m_unknown) m_unknown = emptySet(column->getWeights());
    }
}

template <class T> T_KVIndOrderedAttributeNode<T>::~T_KVIndOrderedAttributeNode() {
    delete m_known;
    delete m_unknown;
}

template <class T> void T_KVIndOrderedAttributeNode<T>::wakeOwner() {
    if (!m_known && this->m_owner) this->m_owner->wakeUp();
    // A node without a tree node to wake it holds no records.
    if (!m_known) {
        m_known = emptySet(m_data->getWeights());
        m_unknown = emptySet(m_data->getWeights());
        m_marks.clear();
    }
}

template <class T> _KVIndAttributeNode* T_KVIndOrderedAttributeNode<T>::copyNode() const {
    auto* copy = new T_KVIndOrderedAttributeNode<T>(
        m_data, m_known ? new KVIndExampleSet(*m_known) : nullptr,
        m_unknown ? new KVIndExampleSet(*m_unknown) : nullptr);
    copy->m_thresholds = m_thresholds;
    copy->m_cuts = m_cuts;
    copy->m_ownerWeights = m_ownerWeights;
    if (m_gatheredWeights) copy->m_known->getWeights() = T_KVList<double>(0, 16);
    if (m_known) copy->m_marks = m_marks;
    this->copyEvaluation(copy);
    return copy;
}

template <class T>
int T_KVIndOrderedAttributeNode<T>::setThresholds(const T_KVList<double>& thresholds) {
    m_thresholds.clear();
    wakeOwner();
    const long n = m_known->getCount();
    bool refused = n == 0;
    double previous = 0.0;
    for (int32_t i = 0; !refused && i < thresholds.getCount(); ++i) {
        double x = thresholds[i];
        // NaN compares false with everything: refuse it before any comparison.
        if (std::isnan(x)) {
            refused = true;
            break;
        }
        if (!std::is_same_v<T, double>) x = std::trunc(x);
        // Outside the storage, a value cannot be converted; it could not lie between the
        // smallest and greatest values either.
        if (x < Storage::lowest || x > Storage::highest || (i > 0 && !(x > previous)) ||
            x < Storage::toDouble(valueAt(0)) || x > Storage::toDouble(valueAt(n - 1))) {
            refused = true;
            break;
        }
        m_thresholds.push(T(x));
        previous = x;
    }
    if (!refused) return 0;
    m_thresholds.clear();
    if (this->m_owner && this->m_owner->getRoot())
        this->m_owner->getRoot()->reportError(kInvalidThresholds);
    return kInvalidThresholds;
}

template <class T> int T_KVIndOrderedAttributeNode<T>::allValuesEqual() {
    if (m_known) {
        const long n = m_known->getCount();
        return n <= 1 || valueAt(0) == valueAt(n - 1) ? 1 : 0;
    }
    const KVIndExampleSetByConcept* set = this->getExampleSetByConcept();
    if (!set || set->getCount() == 0) return 1;
    const int32_t* rec = set->getExampleSet()->getRecords().getList();
    const T* v = m_data->values();
    const T first = v[rec[0]];
    for (long i = 1; i < set->getCount(); ++i)
        if (!(v[rec[i]] == first)) return 0;
    return 1;
}

template <class T>
void T_KVIndOrderedAttributeNode<T>::mergeSorted(_KVIndAttributeNode* otherNode) {
    auto* other = dynamic_cast<T_KVIndOrderedAttributeNode<T>*>(otherNode);
    if (!other || other == this) return;
    wakeOwner();
    other->wakeOwner();
    dropGatheredWeights();
    other->dropGatheredWeights();
    // A side without weights takes 1.0 here, where the owner's records take the engine's.
    auto mixed = [](const KVIndExampleSet& a, const KVIndExampleSet& b) {
        return a.getCount() > 0 && b.getCount() > 0 && a.hasWeights() != b.hasWeights();
    };
    if (!other->m_ownerWeights || mixed(*m_known, *other->m_known) ||
        mixed(*m_unknown, *other->m_unknown))
        m_ownerWeights = false;
    m_unknown->append(*other->m_unknown);

    const KVIndExampleSet& A = *m_known;
    const KVIndExampleSet& B = *other->m_known;
    const long na = A.getCount(), nb = B.getCount();
    const bool weighted = A.hasWeights() || B.hasWeights();
    auto* merged = new KVIndExampleSet(A.getEngineWeights());
    T_KVList<int32_t>& out = merged->getRecords();
    out.expandLimit(int32_t(na + nb));
    T_KVList<double>& outW = merged->getWeights();
    if (weighted) outW.expandLimit(int32_t(na + nb));
    const int32_t* ra = A.getRecords().getList();
    const int32_t* rb = B.getRecords().getList();
    const T* v = m_data->values();
    auto take = [&](const KVIndExampleSet& s, const int32_t* r, long i) {
        out.push(r[i]);
        if (weighted) outW.push(s.hasWeights() ? s.getWeights()[int32_t(i)] : 1.0);
    };
    long i = 0, j = 0;
    while (i < na && j < nb) {
        if (v[ra[i]] < v[rb[j]])
            take(A, ra, i++);
        else
            take(B, rb, j++);
    }
    while (i < na)
        take(A, ra, i++);
    while (j < nb)
        take(B, rb, j++);
    delete m_known;
    m_known = merged;
    m_marks.clear();
}

template <class T> void T_KVIndOrderedAttributeNode<T>::absorbNode(_KVIndAttributeNode* otherNode) {
    auto* other = dynamic_cast<T_KVIndOrderedAttributeNode<T>*>(otherNode);
    if (!other || other == this) {
        if (otherNode != this) delete otherNode;
        return;
    }
    wakeOwner();
    other->wakeOwner();
    dropGatheredWeights();
    other->dropGatheredWeights();
    if (m_known->getCount() + m_unknown->getCount() > 0) {
        mergeSorted(other);
    } else {
        delete m_known;
        delete m_unknown;
        m_known = other->m_known;
        m_unknown = other->m_unknown;
        m_marks = std::move(other->m_marks);
        m_ownerWeights = other->m_ownerWeights;
        other->m_known = nullptr;
        other->m_unknown = nullptr;
    }
    delete other;
}

template <class T>
KVIndPartition* T_KVIndOrderedAttributeNode<T>::buildPartition(const int32_t* branch, long branches,
                                                               const T_KVList<double>& thresholds) {
    const KVIndExampleSetByConcept* source = this->getExampleSetByConcept();
    if (!source) return nullptr;
    // Counted from the owner's own records, so that the sizes always match what build reads.
    std::vector<int32_t> counts(size_t(branches + 1), 0);
    const int32_t* rec = source->getExampleSet()->getRecords().getList();
    for (long i = 0; i < source->getCount(); ++i)
        ++counts[size_t(branch[rec[i]])];
    KVIndPartition* partition = KVIndPartition::build(*source, branch, branches, counts.data());
    addRanges(partition, thresholds);
    return partition;
}

template <class T>
KVIndPartition*
T_KVIndOrderedAttributeNode<T>::partitionFromRanges(const T_KVPtrList<_KVIndRange>* ranges) {
    wakeOwner();
    const KVIndExampleSetByConcept* source = this->getExampleSetByConcept();
    if (!source || !ranges) return nullptr;
    const long n = ranges->getCount();
    std::vector<double> low(static_cast<size_t>(n)), high(static_cast<size_t>(n));
    std::vector<int> lowAbsent(static_cast<size_t>(n)), highAbsent(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
        const _KVIndRange* r = (*ranges)[int32_t(i)];
        lowAbsent[size_t(i)] = r ? r->lower(&low[size_t(i)]) : 1;
        highAbsent[size_t(i)] = r ? r->upper(&high[size_t(i)]) : 1;
    }
    auto branchOf = [&](double x) {
        long b = 0;
        while (b < n && !((lowAbsent[size_t(b)] || x > low[size_t(b)]) &&
                          (highAbsent[size_t(b)] || x <= high[size_t(b)])))
            ++b;
        return b;
    };
    const T* v = m_data->values();
    const int32_t* all = source->getExampleSet()->getRecords().getList();
    const long count = source->getCount();
    // While the lists hold the owner's records, known values apart from the one unknown value,
    // each record's branch is worked out from its value in the owner's list order, and the
    // partition reads them in that order.
    if (!Storage::isCode && m_known->getCount() + m_unknown->getCount() == count) {
        if (KVIndPartition* p = partitionInListOrder(
                *source, v, m_unknown->getCount(), n, false, m_data->scratch(),
                m_data->getWorkers(), [&](T x) { return branchOf(Storage::toDouble(x)); }))
            return p;
    }
    int32_t* branch = m_data->scratch().branches(m_data->getCount());
    // Every record of the owner first goes to no branch; the lists then say where it goes.
    for (long i = 0; i < count; ++i)
        branch[all[i]] = int32_t(n);
    const int32_t* rec = m_known->getRecords().getList();
    for (long p = 0; p < m_known->getCount(); ++p)
        branch[rec[p]] = int32_t(branchOf(Storage::toDouble(v[rec[p]])));
    T_KVList<double> none(0, 16);
    return buildPartition(branch, n, none);
}

template <class T>
long T_KVIndOrderedAttributeNode<T>::branchOfValue(double value, int unknown,
                                                   const T_KVPtrList<_KVIndRange>* ranges) {
    if (unknown || !ranges) return -1;
    for (int32_t i = 0; i < ranges->getCount(); ++i) {
        const _KVIndRange* r = (*ranges)[i];
        if (!r) continue;
        double lo = 0.0, hi = 0.0;
        const int la = r->lower(&lo), ha = r->upper(&hi);
        if ((la || value > lo) && (ha || value <= hi)) return i;
    }
    return -1;
}

template <class T> KVIndPartition* T_KVIndOrderedAttributeNode<T>::makePartition() {
    if (m_thresholds.getCount() == 0 && this->m_status != kKVIndPowerComputed) return nullptr;
    wakeOwner();
    const KVIndExampleSetByConcept* source = this->getExampleSetByConcept();
    if (!source) return nullptr;
    const long nk = m_known->getCount();
    const int32_t* rec = m_known->getRecords().getList();
    const int32_t* all = source->getExampleSet()->getRecords().getList();
    const long count = source->getCount();
    T_KVList<double> thresholds(16, 16);
    const bool byHand = m_thresholds.getCount() > 0;
    const long n = byHand ? m_thresholds.getCount() : m_cuts.getCount();
    if (n == 0) return nullptr;
    // Each branch but the last ends at a value: its records are those above the one before.
    std::vector<T> limits;
    // Whether the cuts fall between unequal values, so that the branches follow the values.
    bool byValue = true;
    if (byHand) {
        for (long k = 0; k < n; ++k) {
            limits.push_back(m_thresholds[int32_t(k)]);
            thresholds.push(Storage::toDouble(limits.back()));
        }
    } else {
        long previous = 0;
        for (long k = 0; k < n; ++k) {
            const long end = m_cuts[int32_t(k)];
            if (!(end > 0 && end <= nk)) return nullptr;
            byValue = byValue && end > previous && (end == nk || valueAt(end - 1) < valueAt(end));
            previous = end;
            limits.push_back(valueAt(end - 1));
            thresholds.push(Storage::toDouble(limits.back()));
        }
    }
    // While the lists hold the owner's records, each record's branch is worked out from its
    // value in the owner's list order, and the partition reads them in that order: no array as
    // long as the column written and read at random.
    if (byValue && !Storage::isCode && nk + m_unknown->getCount() == count) {
        auto branchOf = [&](T x) {
            long b = 0;
            if (n == 1)
                b = limits[0] < x ? 1 : 0;
            else
                while (b < n && limits[size_t(b)] < x)
                    ++b;
            return b;
        };
        if (KVIndPartition* partition =
                partitionInListOrder(*source, m_data->values(), m_unknown->getCount(), n + 1,
                                     /* a value not equal to itself has no place by value */ true,
                                     m_data->scratch(), m_data->getWorkers(), branchOf)) {
            if (byHand) m_thresholds.clear();
            addRanges(partition, thresholds);
            return partition;
        }
    }
    int32_t* branch = m_data->scratch().branches(m_data->getCount());
    // Records the lists do not hold (none while they match the owner) go to no branch.
    for (long i = 0; i < count; ++i)
        branch[all[i]] = int32_t(n + 1);
    long pos = 0;
    if (byHand) {
        for (long k = 0; k < n; ++k)
            while (pos < nk && !(limits[size_t(k)] < valueAt(pos)))
                branch[rec[pos++]] = int32_t(k);
        m_thresholds.clear();
    } else {
        for (long k = 0; k < n; ++k)
            while (pos < m_cuts[int32_t(k)] && pos < nk)
                branch[rec[pos++]] = int32_t(k);
    }
    while (pos < nk)
        branch[rec[pos++]] = int32_t(n);
    const int32_t* urec = m_unknown->getRecords().getList();
    for (long i = 0; i < m_unknown->getCount(); ++i)
        branch[urec[i]] = int32_t(n + 1);
    return buildPartition(branch, n + 1, thresholds);
}

void kvindReleaseTwoWays(KVIndScratch& scratch) {
    scratch.oneWayOf = nullptr;
    const KVIndPartition* partition = scratch.twoWaysOf;
    if (!partition) return;
    std::vector<uint64_t>& words = scratch.m_twoWays;
    // Only the partition's records are set: their words are cleared whole.
    auto clear = [&](const KVIndExampleSetByConcept* set) {
        if (!set) return;
        const int32_t* r = set->getExampleSet()->getRecords().getList();
        for (long i = 0; i < set->getCount(); ++i)
            words[size_t(r[i] >> 5)] = 0;
    };
    for (long b = 0; b < partition->getBranchCount(); ++b)
        clear(partition->branchSets[int32_t(b)]);
    clear(partition->unknowns);
    scratch.twoWaysOf = nullptr;
}

template <class T>
void T_KVIndOrderedAttributeNode<T>::fillTwoChildren(const KVIndPartition* partition, bool weighted,
                                                     std::vector<KVIndExampleSet*>& known,
                                                     std::vector<KVIndExampleSet*>& unknown,
                                                     const unsigned char* marks,
                                                     const unsigned char* codes,
                                                     std::vector<ListMarks>& childMarks) {
    KVIndScratch& scratch = m_data->scratch();
    const long records = m_data->getCount();
    const long unknownsCount = partition->unknowns ? partition->unknowns->getCount() : 0;
    // The maps go back to zero once read, even when a child's list cannot be made.
    struct Release {
        KVIndScratch& scratch;
        ~Release() {
            if (!scratch.shareSplits) kvindReleaseTwoWays(scratch);
        }
    } release{scratch};
    // Writes both children's lists from a map of the records' children.
    auto fillFrom = [&](const auto& map) {
        for (int side = 0; side < 2; ++side) {
            const KVIndExampleSet* list = side == 0 ? m_known : m_unknown;
            std::vector<KVIndExampleSet*>& dest = side == 0 ? known : unknown;
            const long n = list->getCount();
            const int32_t* r = list->getRecords().getList();
            // As in fillChildren: the known list sized by the branch sets, the unknown one exactly.
            long size[2] = {0, 0};
            std::vector<unsigned char>& gathered = scratch.gatheredBytes;
            if (side == 0) {
                for (long b = 0; b < 2; ++b) {
                    const KVIndExampleSetByConcept* s = partition->branchSets[int32_t(b)];
                    size[b] = std::min<long>(n, (s ? s->getCount() : 0) + unknownsCount);
                }
            } else {
                gathered.resize(size_t(n));
                for (long i = 0; i < n; ++i) {
                    const unsigned t = map.take(r[i]);
                    gathered[size_t(i)] = static_cast<unsigned char>(t);
                    size[0] += t & 1u;
                    size[1] += t >> 1;
                }
            }
            const bool marking = marks && side == 0;
            const bool coding = marking && codes;
            TwoWayOut out{};
            for (long b = 0; b < 2; ++b) {
                T_KVList<int32_t>& records = dest[size_t(b)]->getRecords();
                records.clear();
                records.expandLimit(int32_t(size[b] + 1));
                out.records[b] = records.getList();
                if (marking) {
                    childMarks[size_t(b)].ties.resize(size_t(size[b] + 1));
                    out.ties[b] = childMarks[size_t(b)].ties.data();
                }
                if (coding) {
                    childMarks[size_t(b)].codes.resize(size_t(size[b] + 1));
                    out.codes[b] = childMarks[size_t(b)].codes.data();
                }
                if (weighted) {
                    T_KVList<double>& w = dest[size_t(b)]->getWeights();
                    w.clear();
                    w.expandLimit(int32_t(size[b] + 1));
                    out.weights[b] = w.getList();
                }
            }
            const ListWeights weights{
                KVIndWeightReader(*list),
                partition->unknownShares.empty() ? nullptr : partition->unknownShares.data()};
            // The tests of marking, coding and weighting taken out of the loops.
            auto split = [&](auto take, auto markingAsType, auto codingAsType) {
                constexpr bool Marking = decltype(markingAsType)::value;
                constexpr bool Coding = decltype(codingAsType)::value;
                const uint64_t* takeMap = side == 0 ? map.words : nullptr;
                const int bits = std::decay_t<decltype(map)>::kBits;
                if (weighted)
                    splitTwoWays<Marking, Coding, true>(r, n, take, takeMap, bits, marks, codes,
                                                        weights, out);
                else
                    splitTwoWays<Marking, Coding, false>(r, n, take, takeMap, bits, marks, codes,
                                                         weights, out);
            };
            if (side == 0) {
                auto take = [&](long i, int32_t record) {
                    if (i + kvind_detail::kAhead < n)
                        __builtin_prefetch(map.line(r[i + kvind_detail::kAhead]));
                    return map.take(record);
                };
                if (coding)
                    split(take, std::true_type{}, std::true_type{});
                else if (marking)
                    split(take, std::true_type{}, std::false_type{});
                else
                    split(take, std::false_type{}, std::false_type{});
            } else {
                const unsigned char* g = gathered.data();
                split([g](long i, int32_t) { return unsigned(g[i]); }, std::false_type{},
                      std::false_type{});
            }
            for (long b = 0; b < 2; ++b) {
                if (weighted) dest[size_t(b)]->getWeights().setFilledCount(int32_t(out.filled[b]));
                dest[size_t(b)]->getRecords().setFilledCount(int32_t(out.filled[b]));
                if (marking) childMarks[size_t(b)].ties.resize(size_t(out.filled[b]));
                if (coding) childMarks[size_t(b)].codes.resize(size_t(out.filled[b]));
            }
        }
    };
    // Every record of the lists in exactly one child: the one-bit map, when the sets hold as
    // many records as the owner (a record in no set would be put in a child its set did not
    // size, past the child's room), checked afterwards by the children's sizes.
    const KVIndExampleSetByConcept* owner = this->getExampleSetByConcept();
    long inSets = 0;
    for (long b = 0; b < 2; ++b)
        if (const KVIndExampleSetByConcept* s = partition->branchSets[int32_t(b)])
            inSets += s->getCount();
    if (unknownsCount == 0 && owner && partition->source == owner &&
        m_known->getCount() + m_unknown->getCount() == owner->getCount() &&
        inSets == owner->getCount()) {
        OneWayMap map{scratch.oneWay(records)};
        if (scratch.oneWayOf != partition) {
            for (long b = 0; b < 2; ++b)
                if (const KVIndExampleSetByConcept* s = partition->branchSets[int32_t(b)])
                    map.assign(s->getExampleSet()->getRecords().getList(), s->getCount(), b == 1);
            scratch.oneWayOf = partition;
        }
        fillFrom(map);
        bool whole = true;
        for (long b = 0; b < 2; ++b) {
            const KVIndExampleSetByConcept* s = partition->branchSets[int32_t(b)];
            whole = whole && known[size_t(b)]->getCount() + unknown[size_t(b)]->getCount() ==
                                 (s ? s->getCount() : 0);
        }
        if (whole) return;
        scratch.oneWayOf = nullptr;
    }
    // Each set's records go to its child (the last set that holds a record has it), the
    // unknowns to both; every other record, zero, to neither.
    const int32_t* unknowns =
        unknownsCount ? partition->unknowns->getExampleSet()->getRecords().getList() : nullptr;
    if (coversColumn()) {
        // A large node's records cover the column: its map is written a byte a record, then
        // packed, once for all the threads that split its objects.
        std::call_once(partition->wholeMapOnce, [&] {
            partition->wholeMap.resize(size_t((records + 31) / 32));
            unsigned char* bytes = scratch.marks(records);
            std::memset(bytes, 0, size_t(records));
            for (long b = 0; b < 2; ++b)
                if (const KVIndExampleSetByConcept* s = partition->branchSets[int32_t(b)]) {
                    const int32_t* r = s->getExampleSet()->getRecords().getList();
                    const long count = s->getCount();
                    for (long i = 0; i < count; ++i)
                        bytes[r[i]] = static_cast<unsigned char>(1u << b);
                }
            for (long i = 0; i < unknownsCount; ++i)
                bytes[unknowns[i]] = 3u;
            TwoWayMap{partition->wholeMap.data()}.pack(bytes, records);
        });
        fillFrom(TwoWayMap{partition->wholeMap.data()});
        return;
    }
    TwoWayMap map{scratch.twoWays(records)};
    if (scratch.twoWaysOf != partition) {
        kvindReleaseTwoWays(scratch);
        scratch.twoWaysOf = partition;
        for (long b = 0; b < 2; ++b)
            if (const KVIndExampleSetByConcept* s = partition->branchSets[int32_t(b)])
                map.assign(s->getExampleSet()->getRecords().getList(), s->getCount(), 1u << b);
        map.assign(unknowns, unknownsCount, 3u);
    }
    fillFrom(map);
}

template <class T>
template <class B>
void T_KVIndOrderedAttributeNode<T>::fillChildren(
    const KVIndPartition* partition, bool anyWeights, bool listWeights, B* branch, B none, B every,
    std::vector<B>& gathered, std::vector<KVIndExampleSet*>& known,
    std::vector<KVIndExampleSet*>& unknown, const unsigned char* marks, const unsigned char* codes,
    std::vector<ListMarks>& childMarks) {
    const long branches = partition->getBranchCount();
    // A child's record ties with the one before it in the child's list when every record of
    // this list from that one on ties with its predecessor: lastBreak is the last that does not.
    std::vector<long> last(static_cast<size_t>(branches), -1);
    long lastBreak = 0;
    auto markOf = [&](long b, long i) -> unsigned char {
        const bool tie = last[size_t(b)] >= 0 && lastBreak <= last[size_t(b)];
        last[size_t(b)] = i;
        return tie ? 1 : 0;
    };
    auto forLists = [&](auto&& fn) { forEachRecord(m_known, m_unknown, fn); };
    const long records = m_data->getCount();
    if (coversColumn())
        std::fill_n(branch, records, none);
    else
        forLists([&](int32_t r) { branch[r] = none; });
    for (long b = 0; b < branches; ++b) {
        const KVIndExampleSetByConcept* s = partition->branchSets[int32_t(b)];
        if (!s) continue;
        const int32_t* r = s->getExampleSet()->getRecords().getList();
        for (long i = 0; i < s->getCount(); ++i)
            branch[r[i]] = B(b);
    }
    if (partition->unknowns) {
        const int32_t* r = partition->unknowns->getExampleSet()->getRecords().getList();
        for (long i = 0; i < partition->unknowns->getCount(); ++i)
            branch[r[i]] = every;
    }
    if (!anyWeights || listWeights) {
        // Each list is read once in order, its records written straight into the children. The
        // known list, as long as the owner's records, reads each record's branch as it goes,
        // its children sized by what the partition puts in each branch (a child holds no more);
        // the unknown list, usually short, gathers its branches first to size them exactly.
        // Weights, when the children need them, come from the list beside each record.
        const bool weighted = anyWeights;
        const double* shares =
            partition->unknownShares.empty() ? nullptr : partition->unknownShares.data();
        const long unknownsCount = partition->unknowns ? partition->unknowns->getCount() : 0;
        std::vector<int32_t> size(static_cast<size_t>(branches));
        std::vector<int32_t*> at(static_cast<size_t>(branches));
        for (int side = 0; side < 2; ++side) {
            const KVIndExampleSet* list = side == 0 ? m_known : m_unknown;
            std::vector<KVIndExampleSet*>& dest = side == 0 ? known : unknown;
            const long n = list->getCount();
            const int32_t* r = list->getRecords().getList();
            const bool direct = side == 0;
            if (direct) {
                for (long b = 0; b < branches; ++b) {
                    const KVIndExampleSetByConcept* s = partition->branchSets[int32_t(b)];
                    size[size_t(b)] =
                        int32_t(std::min<long>(n, (s ? s->getCount() : 0) + unknownsCount));
                }
            } else {
                gathered.resize(size_t(n));
                std::fill(size.begin(), size.end(), 0);
                int32_t everyCount = 0;
                for (long i = 0; i < n; ++i) {
                    if (i + 24 < n) __builtin_prefetch(branch + r[i + 24]);
                    const B b = branch[r[i]];
                    gathered[size_t(i)] = b;
                    if (b == every)
                        ++everyCount;
                    else if (b != none)
                        ++size[size_t(b)];
                }
                for (int32_t& s : size)
                    s += everyCount;
            }
            const bool marking = marks && side == 0;
            const bool coding = marking && codes;
            std::vector<unsigned char*> markAt(static_cast<size_t>(marking ? branches : 0));
            std::vector<unsigned char*> codeAt(static_cast<size_t>(coding ? branches : 0));
            std::vector<double*> weightAt(static_cast<size_t>(weighted ? branches : 0));
            const ListWeights weights{KVIndWeightReader(*list), shares};
            for (long b = 0; b < branches; ++b) {
                T_KVList<int32_t>& out = dest[size_t(b)]->getRecords();
                out.clear();
                out.expandLimit(size[size_t(b)]);
                at[size_t(b)] = out.getList();
                if (weighted) {
                    T_KVList<double>& w = dest[size_t(b)]->getWeights();
                    w.clear();
                    w.expandLimit(size[size_t(b)]);
                    weightAt[size_t(b)] = w.getList();
                }
                if (marking) {
                    childMarks[size_t(b)].ties.resize(size_t(size[size_t(b)]));
                    markAt[size_t(b)] = childMarks[size_t(b)].ties.data();
                }
                if (coding) {
                    childMarks[size_t(b)].codes.resize(size_t(size[size_t(b)]));
                    codeAt[size_t(b)] = childMarks[size_t(b)].codes.data();
                }
            }
            // The tests of marking, coding and weighting taken out of the loop.
            auto fill = [&](auto markingAsType, auto codingAsType, auto weightingAsType) {
                constexpr bool Marking = decltype(markingAsType)::value;
                constexpr bool Coding = decltype(codingAsType)::value;
                constexpr bool Weighting = decltype(weightingAsType)::value;
                for (long i = 0; i < n; ++i) {
                    if (direct && i + 24 < n) __builtin_prefetch(branch + r[i + 24]);
                    if (Weighting && weights.list.engine && i + 24 < n)
                        __builtin_prefetch(weights.list.engine + r[i + 24]);
                    const B b = direct ? branch[r[i]] : gathered[size_t(i)];
                    if (Marking && !marks[i]) lastBreak = i;
                    if (b == every) {
                        const double w = Weighting ? weights.list(i, r[i]) : 0.0;
                        for (long k = 0; k < branches; ++k) {
                            *at[size_t(k)]++ = r[i];
                            if constexpr (Marking) *markAt[size_t(k)]++ = markOf(k, i);
                            if constexpr (Coding) *codeAt[size_t(k)]++ = codes[i];
                            if constexpr (Weighting) *weightAt[size_t(k)]++ = weights.every(w, k);
                        }
                    } else if (b != none) {
                        *at[size_t(b)]++ = r[i];
                        if constexpr (Marking) *markAt[size_t(b)]++ = markOf(long(b), i);
                        if constexpr (Coding) *codeAt[size_t(b)]++ = codes[i];
                        if constexpr (Weighting) *weightAt[size_t(b)]++ = weights.list(i, r[i]);
                    }
                }
            };
            auto fillWeighted = [&](auto markingAsType, auto codingAsType) {
                if (weighted)
                    fill(markingAsType, codingAsType, std::true_type{});
                else
                    fill(markingAsType, codingAsType, std::false_type{});
            };
            if (coding)
                fillWeighted(std::true_type{}, std::true_type{});
            else if (marking)
                fillWeighted(std::true_type{}, std::false_type{});
            else
                fillWeighted(std::false_type{}, std::false_type{});
            for (long b = 0; b < branches; ++b) {
                T_KVList<int32_t>& out = dest[size_t(b)]->getRecords();
                const int32_t filled = int32_t(at[size_t(b)] - out.getList());
                out.setFilledCount(filled);
                if (weighted) dest[size_t(b)]->getWeights().setFilledCount(filled);
                if (marking) childMarks[size_t(b)].ties.resize(size_t(filled));
                if (coding) childMarks[size_t(b)].codes.resize(size_t(filled));
            }
        }
        return;
    }
    // A record weighs in each child what it weighs in that branch's record set.
    double* weight = m_data->scratch().weights(m_data->getCount());
    for (long b = 0; b < branches; ++b) {
        const KVIndExampleSetByConcept* s = partition->branchSets[int32_t(b)];
        forLists([&](int32_t r) { weight[r] = 0.0; });
        if (s) {
            const KVIndExampleSet& set = *s->getExampleSet();
            const KVIndWeightReader w(set);
            const int32_t* r = set.getRecords().getList();
            for (long i = 0; i < set.getCount(); ++i)
                weight[r[i]] = w(i, r[i]);
        }
        for (int side = 0; side < 2; ++side) {
            const KVIndExampleSet* list = side == 0 ? m_known : m_unknown;
            KVIndExampleSet* dest = side == 0 ? known[size_t(b)] : unknown[size_t(b)];
            const int32_t* r = list->getRecords().getList();
            const bool marking = marks && side == 0;
            const bool coding = marking && codes;
            // An unknown list takes at most the whole list, so that the pushes below never
            // regrow it step by step (the known ones were sized by their branches).
            if (side == 1) {
                dest->getRecords().expandLimit(list->getCount());
                dest->getWeights().expandLimit(list->getCount());
            }
            lastBreak = 0;
            for (long i = 0; i < list->getCount(); ++i) {
                const B rb = branch[r[i]];
                if (marking && !marks[i]) lastBreak = i;
                if (rb == B(b) || rb == every) {
                    dest->getRecords().push(r[i]);
                    dest->getWeights().push(weight[r[i]]);
                    if (marking) childMarks[size_t(b)].ties.push_back(markOf(b, i));
                    if (coding) childMarks[size_t(b)].codes.push_back(codes[i]);
                }
            }
        }
    }
}

template <class T>
bool T_KVIndOrderedAttributeNode<T>::listWeightsFor(const KVIndPartition* partition) const {
    if (!m_ownerWeights || !partition->source ||
        partition->source != this->getExampleSetByConcept())
        return false;
    for (long b = 0; b < partition->getBranchCount(); ++b)
        if (!partition->branchSets[int32_t(b)]) return false;
    return true;
}

template <class T>
void T_KVIndOrderedAttributeNode<T>::splitToChildren(KVIndPartition* partition, KVPtrList* out) {
    if (!partition || !out) return;
    const long B = partition->getBranchCount();
    T_KVList<double>* engineWeights = m_data->getWeights();
    if (const KVIndExampleSetByConcept* s = this->getExampleSetByConcept())
        engineWeights = s->getExampleSet()->getEngineWeights();

    bool anyRecord = partition->unknowns && partition->unknowns->getCount() > 0;
    bool anyWeights = partition->unknowns && partition->unknowns->getExampleSet()->hasWeights();
    for (long b = 0; b < B; ++b) {
        const KVIndExampleSetByConcept* s = partition->branchSets[int32_t(b)];
        if (s && s->getCount() > 0) anyRecord = true;
        if (s && s->getExampleSet()->hasWeights()) anyWeights = true;
    }
    if (!anyRecord) {
        for (long b = 0; b < B; ++b)
            out->add(new T_KVIndOrderedAttributeNode<T>(m_data, emptySet(engineWeights),
                                                        emptySet(engineWeights)));
        return;
    }
    wakeOwner();

    std::vector<KVIndExampleSet*> known(static_cast<size_t>(B)), unknown(static_cast<size_t>(B));
    for (long b = 0; b < B; ++b) {
        known[size_t(b)] = emptySet(engineWeights);
        unknown[size_t(b)] = emptySet(engineWeights);
        const KVIndExampleSetByConcept* s = partition->branchSets[int32_t(b)];
        // One slot more for the two-way split's writes past a child's records.
        const int32_t room = s ? int32_t(s->getCount()) + 1 : 0;
        known[size_t(b)]->getRecords().expandLimit(room);
        if (anyWeights) known[size_t(b)]->getWeights().expandLimit(room);
    }
    KVIndScratch& scratch = m_data->scratch();
    // Branch of every record of the lists, read at random: one byte each when the branches fit,
    // so that more of it stays in the cache.
    const unsigned char* marks = tieMarks();
    const unsigned char* codes =
        marks && m_marks.codes.size() == m_marks.ties.size() ? m_marks.codes.data() : nullptr;
    std::vector<ListMarks> childMarks(static_cast<size_t>(marks ? B : 0));
    const bool listWeights = anyWeights && listWeightsFor(partition);
    if (B == 2 && (!anyWeights || listWeights))
        fillTwoChildren(partition, anyWeights, known, unknown, marks, codes, childMarks);
    else if (B < 254)
        fillChildren(partition, anyWeights, listWeights, scratch.marks(m_data->getCount()),
                     (unsigned char)255, (unsigned char)254, scratch.gatheredBytes, known, unknown,
                     marks, codes, childMarks);
    else
        fillChildren(partition, anyWeights, listWeights, scratch.branches(m_data->getCount()),
                     int32_t(-2), int32_t(-1), scratch.gathered, known, unknown, marks, codes,
                     childMarks);
    for (long b = 0; b < B; ++b) {
        auto* child =
            new T_KVIndOrderedAttributeNode<T>(m_data, known[size_t(b)], unknown[size_t(b)]);
        if (marks) {
            child->m_marks = std::move(childMarks[size_t(b)]);
            if (codes) child->m_marks.codesOf = m_marks.codesOf;
        }
        out->add(child);
    }
    dropGatheredWeights();
}

template <class T> void T_KVIndOrderedAttributeNode<T>::releaseLists() {
    m_gatheredWeights = false;
    delete m_known;
    delete m_unknown;
    m_known = nullptr;
    m_unknown = nullptr;
    m_marks.clear();
    m_ownerWeights = true;
}

template <class T> void T_KVIndOrderedAttributeNode<T>::takeLists(_KVIndAttributeNode* otherNode) {
    auto* other = dynamic_cast<T_KVIndOrderedAttributeNode<T>*>(otherNode);
    if (m_known || !other || other == this) return;
    other->dropGatheredWeights();
    m_known = other->m_known;
    m_unknown = other->m_unknown;
    m_marks = std::move(other->m_marks);
    m_ownerWeights = other->m_ownerWeights;
    other->m_marks.clear();
    other->m_known = nullptr;
    other->m_unknown = nullptr;
    if (!m_known != !m_unknown) {
        if (!m_known) m_known = emptySet(m_data->getWeights());
        if (!m_unknown) m_unknown = emptySet(m_data->getWeights());
    }
}

template <class T> void T_KVIndOrderedAttributeNode<T>::rebuildLists() {
    if (m_known) return;
    if (this->m_owner && this->m_owner->getFather()) {
        this->m_owner->wakeUp();
        return;
    }
    m_known = setOf(m_data->getKnown(), m_data->getWeights());
    m_unknown = setOf(m_data->getUnknown(), m_data->getWeights());
    m_marks.clear();
    m_ownerWeights = true;
    tieMarksFromColumn();
}

template <class T> void T_KVIndOrderedAttributeNode<T>::tieMarksFromColumn() {
    const std::vector<uint64_t>& bits = m_data->getTieBits();
    const long n = m_known ? m_known->getCount() : 0;
    if (n < 2 || n != m_data->getKnown().getCount() || long(bits.size()) != (n + 63) / 64) return;
    m_marks.ties.resize(size_t(n));
    unsigned char* marks = m_marks.ties.data();
    const long whole = n / 64;
    for (long w = 0; w < whole; ++w) {
        const uint64_t word = bits[size_t(w)];
        for (int k = 0; k < 64; ++k)
            marks[64 * w + k] = static_cast<unsigned char>(word >> k & 1);
    }
    for (long p = 64 * whole; p < n; ++p)
        marks[p] = static_cast<unsigned char>(bits[size_t(whole)] >> (p - 64 * whole) & 1);
    m_data->dropTieBits();
}

template <class T>
KVIndExampleSetByConcept*
T_KVIndOrderedAttributeNode<T>::createExampleSetByConcept(const KVIndExampleSet& records) {
    if (records.getCount() == 0) return m_data->createRootExampleSetByConcept();
    if constexpr (Storage::isCode) {
        if (m_data->isSymbolicType()) return kvindGroupByCode<T>(m_data, records);
    }
    wakeOwner();
    auto* set = new KVIndExampleSet(*m_known);
    set->append(*m_unknown);
    auto* starts = new T_KVList<int32_t>(3, 16);
    starts->push(0);
    starts->push(int32_t(m_known->getCount()));
    starts->push(int32_t(set->getCount()));
    return new KVIndExampleSetByConcept(set, this->attributeNumber(), starts);
}

template <class T>
const unsigned char* T_KVIndOrderedAttributeNode<T>::classCodes(_KVIndAttributeNode* conceptNode) {
    const _KVIndAttributeData* column = conceptNode->getColumn();
    const size_t n = size_t(m_known->getCount());
    if (m_marks.codesOf == column && m_marks.codes.size() == n) return m_marks.codes.data();
    m_marks.codes.resize(n);
    if (!conceptNode->classCodesInOrder(m_known->getRecords().getList(), long(n),
                                        m_marks.codes.data())) {
        m_marks.codes.clear();
        m_marks.codesOf = nullptr;
        return nullptr;
    }
    m_marks.codesOf = column;
    return m_marks.codes.data();
}

template <class T>
void T_KVIndOrderedAttributeNode<T>::evaluatePower(_KVIndAttributeNode* conceptNode) {
    wakeOwner();
    m_cuts.clear();
    this->m_computed = 1;
    auto oneValue = [&] {
        this->m_power = 0.0;
        this->m_status = kKVIndPowerOneValue;
    };
    const long n = m_known->getCount();
    if (n <= 1) {
        oneValue();
        return;
    }
    T_KVList<int32_t>& ties = m_data->scratch().ties;
    // The tie marks come down from the father; without them (the root, a merge) they are read
    // from the values.
    const unsigned char* marks = tieMarks();
    if (!marks) {
        if (kvindTieMarks(m_data->values(), m_known->getRecords().getList(), n, m_marks.ties)) {
            oneValue();
            return;
        }
        marks = tieMarks();
    } else if (std::find(marks + 1, marks + n, 0) == marks + n) {
        oneValue(); // every value equal
        return;
    }
    if (!conceptNode || conceptNode->allValuesEqual()) {
        oneValue();
        return;
    }
    const _KVIndAttributeData* conceptColumn = conceptNode->getColumn();
    const bool symbolic = conceptColumn && conceptColumn->isSymbolicType();
    if (symbolic && marks) {
        if (const unsigned char* codes = classCodes(conceptNode)) {
            this->m_status = conceptNode->bestCutsSymbolicInOrder(codes, marks, m_known, m_unknown,
                                                                  &this->m_power, &this->m_khi2,
                                                                  &m_cuts, this->attributeNumber());
            return;
        }
    }
    // The searches over the columns walk the tie runs.
    if (marks)
        kvindTieRunsFromMarks(marks, n, ties);
    else
        kvindTieRuns(m_data->values(), m_known->getRecords().getList(), n, ties);
    if (symbolic) {
        this->m_status =
            conceptNode->bestCutsSymbolic(m_known, m_unknown, &ties, &this->m_power, &this->m_khi2,
                                          &m_cuts, this->attributeNumber());
    } else {
        this->m_status =
            conceptNode->bestCutNumeric(m_known, m_unknown, &ties, &this->m_power, &this->m_khi2,
                                        &m_cuts, this->attributeNumber());
        this->m_khi2 = -1.0;
    }
}

template <class T>
long T_KVIndOrderedAttributeNode<T>::evaluationParts(_KVIndAttributeNode* conceptNode,
                                                     long records) {
    m_partsMarks = m_partsCodes = m_partsWeights = false;
    if (!m_known || !conceptNode || records < 1) return 0;
    const long n = m_known->getCount();
    if (n < 2 * records) return 0;
    const _KVIndAttributeData* column = conceptNode->getColumn();
    m_partsMarks = !tieMarks();
    // Codes only where evaluatePower reads them: against a symbolic object, codes that fit.
    m_partsCodes = column && column->isSymbolicType() &&
                   !(m_marks.codesOf == column && long(m_marks.codes.size()) == n) &&
                   conceptNode->classCodesInOrder(nullptr, 0, nullptr);
    // Weights only where the search would read the engine's by record (not when all are 1).
    const T_KVList<double>* engine = m_known->getEngineWeights();
    m_partsWeights = !m_known->hasWeights() && engine && engine->getCount() > 0 && column &&
                     engine != column->getUnitWeights();
    if (!m_partsMarks && !m_partsCodes && !m_partsWeights) return 0;
    if (m_partsWeights) m_known->getWeights().expandLimit(int32_t(n));
    if (m_partsMarks) m_marks.ties.resize(size_t(n));
    if (m_partsCodes) {
        m_marks.codes.resize(size_t(n));
        m_marks.codesOf = column;
    }
    const long parts = std::min(n / records, 64L);
    m_partsUnequal.assign(size_t(parts), 0);
    return parts;
}

template <class T>
void T_KVIndOrderedAttributeNode<T>::fillEvaluationPart(_KVIndAttributeNode* conceptNode, long part,
                                                        long parts) {
    const long n = m_known->getCount();
    const long from = n * part / parts, to = n * (part + 1) / parts;
    const int32_t* rec = m_known->getRecords().getList();
    if (m_partsMarks && from < to) {
        // As kvindTieMarks marks them: 1 when a value equals the one before it.
        const T* v = m_data->values();
        unsigned char* marks = m_marks.ties.data();
        T previous = v[rec[from > 0 ? from - 1 : 0]];
        bool unequal = false;
        for (long p = from; p < to; ++p) {
            if (p + kvind_detail::kAhead < to)
                __builtin_prefetch(v + rec[p + kvind_detail::kAhead]);
            const T x = v[rec[p]];
            marks[size_t(p)] = p > 0 && x == previous ? 1 : 0;
            unequal = unequal || !(x == x);
            previous = x;
        }
        m_partsUnequal[size_t(part)] = unequal ? 1 : 0;
    }
    if (m_partsCodes)
        conceptNode->classCodesInOrder(rec + from, to - from, m_marks.codes.data() + from);
    if (m_partsWeights) {
        const double* engine = m_known->getEngineWeights()->getList();
        double* w = m_known->getWeights().getList();
        for (long p = from; p < to; ++p) {
            if (p + kvind_detail::kAhead < to)
                __builtin_prefetch(engine + rec[p + kvind_detail::kAhead]);
            w[p] = engine[rec[p]];
        }
    }
}

template <class T> void T_KVIndOrderedAttributeNode<T>::endEvaluationParts() {
    if (m_partsMarks &&
        std::find(m_partsUnequal.begin(), m_partsUnequal.end(), 1) != m_partsUnequal.end())
        m_marks.ties.clear();
    if (m_partsWeights) {
        m_known->getWeights().setFilledCount(int32_t(m_known->getCount()));
        m_gatheredWeights = true;
    }
    m_partsMarks = m_partsCodes = m_partsWeights = false;
    m_partsUnequal.clear();
}

template class T_KVIndOrderedAttributeNode<double>;
template class T_KVIndOrderedAttributeNode<char>;
template class T_KVIndOrderedAttributeNode<short>;
template class T_KVIndOrderedAttributeNode<int>;
template class T_KVIndOrderedAttributeNode<unsigned int>;
template class T_KVIndOrderedAttributeNode<unsigned short>;
template class T_KVIndOrderedAttributeNode<unsigned char>;
