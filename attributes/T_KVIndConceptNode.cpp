/*
 * Answers for the object to analyze while another object looks for its thresholds, handing this
 * column's values and the owner's options to the cut searches. The storage decides what can be
 * answered: code columns serve the symbolic searches, the others the numeric one. The symbolic
 * search has two routes, one walking tie runs over the column, the other reading class codes that
 * classCodesInOrder has laid out beforehand in the tested object's order. Apart from these,
 * kvindGroupByCode regroups records by code with a counting sort.
 */
#include "attributes/T_KVIndConceptNode.h"

#include <algorithm>
#include <vector>

#include "attributes/KVIndAttributeOptions.h"
#include "engine/KVIndNode.h"
#include "engine/KVIndWorkers.h"

template <class T> int32_t T_KVIndConceptNode<T>::unknownIsValue() const {
    return KVIndAttributeOptions::unknownIsValue(
        this->m_owner ? this->m_owner->getIndPreferences() : nullptr, this->attributeNumber());
}

template <class T> KVIndCutOptions T_KVIndConceptNode<T>::cutOptions(long tested) const {
    using namespace KVIndAttributeOptions;
    const KVIndPreferences* prefs = this->m_owner ? this->m_owner->getIndPreferences() : nullptr;
    KVIndCutOptions o;
    o.conceptUnknownIsValue = unknownIsValue();
    o.unknownTreatmentPower = readLong(prefs, KVIndAttributeOptions::unknownTreatmentPower, 1);
    o.unknownTreatment = readLong(prefs, KVIndAttributeOptions::unknownTreatment, 2);
    o.khi2Test = readLong(prefs, KVIndAttributeOptions::khi2Test, 1);
    o.khi2Threshold = readReal(prefs, KVIndAttributeOptions::khi2Threshold, 0.1);
    const long forced = this->m_owner ? this->m_owner->getForcedAttribute() : -1;
    // Without an owner forced is -1; the test for 0 or more keeps that from matching a tested
    // number of -1.
    o.skipKhi2 = forced >= 0 && forced == tested ? 1 : 0;
    o.unitWeights = m_typed->getUnitWeights();
    return o;
}

template <class T>
int T_KVIndConceptNode<T>::bestCutsSymbolic(KVIndExampleSet* known, KVIndExampleSet* unknown,
                                            T_KVList<int32_t>* ties, double* power, double* khi2,
                                            T_KVList<int32_t>* cuts, long tested) {
    // Chosen at compile time, so that the symbolic search is not instantiated for storages that
    // hold no codes.
    if constexpr (!KVIndStorage<T>::isCode) {
        return _KVIndAttributeNode::bestCutsSymbolic(known, unknown, ties, power, khi2, cuts,
                                                     tested);
    } else {
        if (!known || !ties || !cuts) return kKVIndPowerCannotCut;
        return kvindBestCutsSymbolic(m_typed->values(), uint32_t(m_typed->getDomainSize()), *known,
                                     unknown, *ties, cutOptions(tested), power, khi2, cuts,
                                     &m_typed->scratch());
    }
}

// Returns 1 when the codes are written, 0 when this column cannot give them as bytes. The answer
// depends on the storage and domain size only, so evaluationParts asks it with null pointers and n
// = 0. Calls on separate stretches of the list can fill one array side by side, as
// fillEvaluationPart does.
template <class T>
int T_KVIndConceptNode<T>::classCodesInOrder(const int32_t* rec, long n,
                                             unsigned char* codes) const {
    if constexpr (!KVIndStorage<T>::isCode) {
        (void)rec, (void)n, (void)codes;
        return 0;
    } else {
        const uint32_t k = uint32_t(m_typed->getDomainSize());
        // The unknown class is k itself and needs a byte too: k = 255 still fits, 256 would wrap
        // to 0 and be taken for the first class.
        if (k > 255) return 0;
        const T* v = m_typed->values();
        for (long p = 0; p < n; ++p) {
            // The records come in the order of another object's values, so reads of v jump about
            // the column. The bound keeps the look-ahead inside rec.
            if (p + kvind_detail::kAhead < n) __builtin_prefetch(v + rec[p + kvind_detail::kAhead]);
            // A code past the values (never written by the data base) reads as the unknown class.
            const uint32_t raw = uint32_t(v[rec[p]]);
            codes[p] = static_cast<unsigned char>(raw > k ? k : raw);
        }
        return 1;
    }
}

template <class T>
int T_KVIndConceptNode<T>::bestCutsSymbolicInOrder(const unsigned char* codes,
                                                   const unsigned char* marks,
                                                   KVIndExampleSet* known, KVIndExampleSet* unknown,
                                                   double* power, double* khi2,
                                                   T_KVList<int32_t>* cuts, long tested) {
    if constexpr (!KVIndStorage<T>::isCode) {
        return _KVIndAttributeNode::bestCutsSymbolicInOrder(codes, marks, known, unknown, power,
                                                            khi2, cuts, tested);
    } else {
        // The codes and marks must run parallel to the known records, one byte for each position
        // in the list.
        if (!codes || !marks || !known || !cuts) return kKVIndPowerCannotCut;
        return kvindBestCutsSymbolicInOrder(codes, marks, m_typed->values(),
                                            uint32_t(m_typed->getDomainSize()), *known, unknown,
                                            cutOptions(tested), power, khi2, cuts);
    }
}

// The khi2 argument is left unwritten: evaluatePower sets its own to -1 after this call.
template <class T>
int T_KVIndConceptNode<T>::bestCutNumeric(KVIndExampleSet* known, KVIndExampleSet* unknown,
                                          T_KVList<int32_t>* ties, double* power, double*,
                                          T_KVList<int32_t>* cuts, long tested) {
    if (!known || !ties || !cuts) return kKVIndPowerCannotCut;
    if constexpr (KVIndStorage<T>::isCode) {
        // Value codes are never a numeric object to analyze; read them as numbers anyway.
        (void)tested;
        return kKVIndPowerCannotCut;
    } else {
        return kvindBestCutNumeric(m_typed->values(), *known, unknown, *ties, cutOptions(tested),
                                   power, cuts, &m_typed->scratch());
    }
}

template <class T>
KVIndExampleSetByConcept* kvindGroupByCode(const T_KVIndAttributeData<T>* column,
                                           const KVIndExampleSet& records) {
    const uint32_t domain = uint32_t(column->getDomainSize());
    const long n = records.getCount();
    const int32_t* rec = records.getRecords().getList();
    const T* v = column->values();
    // Codes above the domain count as unknown, which also keeps the index inside a part's row of
    // at.
    auto codeOf = [&](int32_t r) {
        const uint32_t c = uint32_t(v[r]);
        return c > domain ? domain : c;
    };
    // A large set (a root given its records) is grouped in parts on the threads: each part
    // counts its codes, then writes its records where the parts before it end, in the same
    // order as one pass.
    KVIndWorkers* workers = column->getWorkers();
    const long parts = kvindParts(workers, n);
    const size_t codes = size_t(domain) + 1;
    // at[k * codes + c]: records of part k with code c, then where the first of them goes.
    std::vector<int32_t> at(size_t(parts) * codes, 0);
    // Both passes must cut the list at the same places, since the second writes where the first
    // one's counts lead. With n = 10 and 3 parts the cuts are 0, 3, 6 and 10. The counts are read
    // as soon as this returns, so workers->run has to finish all its parts first.
    auto inParts = [&](auto&& body) {
        auto one = [&](long k) {
            body(&at[size_t(k) * codes], n * k / parts, n * (k + 1) / parts);
        };
        if (parts > 1)
            workers->run(parts, one);
        else
            one(0);
    };
    inParts([&](int32_t* count, long from, long to) {
        for (long i = from; i < to; ++i)
            ++count[codeOf(rec[i])];
    });
    auto* starts = new T_KVList<int32_t>(int32_t(domain + 2), 16);
    starts->alloc(int32_t(domain + 2));
    int32_t* s = starts->getList();
    int32_t filled = 0;
    // Codes outside, parts inside: this order keeps the records of one code together and in list
    // order. If part 0 has two records of code 0 and part 1 has one, part 0 writes at 0 and 1,
    // part 1 at 2, and code 1 starts at 3. s[c + 1] is where code c ends, so a code without
    // records gets an empty stretch.
    for (size_t c = 0; c < codes; ++c) {
        for (long k = 0; k < parts; ++k) {
            int32_t& here = at[size_t(k) * codes + c];
            const int32_t count = here;
            here = filled;
            filled += count;
        }
        s[c + 1] = filled;
    }
    // Every place is written once below: the lists are not cleared first.
    auto* set = new KVIndExampleSet(records.getEngineWeights());
    set->getRecords().expandLimit(int32_t(n));
    // The counts are set before the writes because the parts store by place through raw pointers
    // instead of pushing.
    set->getRecords().setFilledCount(int32_t(n));
    const bool weighted = records.hasWeights();
    if (weighted) {
        set->getWeights().expandLimit(int32_t(n));
        set->getWeights().setFilledCount(int32_t(n));
    }
    int32_t* outR = set->getRecords().getList();
    double* outW = weighted ? set->getWeights().getList() : nullptr;
    const double* inW = weighted ? records.getWeights().getList() : nullptr;
    inParts([&](int32_t* next, long from, long to) {
        for (long i = from; i < to; ++i) {
            // Each part advances only its own row of next, and the stretches do not overlap, so
            // the threads write without locks. A weight goes to the same place as its record.
            const int32_t place = next[codeOf(rec[i])]++;
            outR[place] = rec[i];
            if (weighted) outW[place] = inW[i];
        }
    });
    return new KVIndExampleSetByConcept(set, column->getAttributeNumber(), starts);
}

// The template bodies are in this source file, so a new storage type needs its line here. Grouping
// is instantiated for the unsigned code storages only.
template class T_KVIndConceptNode<double>;
template class T_KVIndConceptNode<char>;
template class T_KVIndConceptNode<short>;
template class T_KVIndConceptNode<int>;
template class T_KVIndConceptNode<unsigned int>;
template class T_KVIndConceptNode<unsigned short>;
template class T_KVIndConceptNode<unsigned char>;
template KVIndExampleSetByConcept* kvindGroupByCode(const T_KVIndAttributeData<unsigned char>*,
                                                    const KVIndExampleSet&);
template KVIndExampleSetByConcept* kvindGroupByCode(const T_KVIndAttributeData<unsigned short>*,
                                                    const KVIndExampleSet&);
template KVIndExampleSetByConcept* kvindGroupByCode(const T_KVIndAttributeData<unsigned int>*,
                                                    const KVIndExampleSet&);
