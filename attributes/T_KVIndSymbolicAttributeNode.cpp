/*
 * Groups the codes of an unordered symbolic column into branches and turns the grouping into
 * partitions, child nodes and test texts. evaluatePower tallies codes against the concept, runs
 * the grouping search and leaves the groups and a status in the node. makePartition relies on
 * both, so it must come after a successful evaluation; it and partitionFromRanges then build a
 * table from code to branch and share partitionByCode. Throughout, the code equal to the domain
 * size stands for the unknown, and the unknownIsValue setting decides whether it counts as a
 * value.
 */
#include "attributes/T_KVIndSymbolicAttributeNode.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

#include "attributes/KVIndAttributeOptions.h"
#include "attributes/KVIndScratch.h"
#include "data/KVBinStream.h"
#include "data/KVDataBase.h"
#include "engine/KVIndNode.h"
#include "engine/KVIndPartition.h"
#include "engine/_KVIndRange.h"
#include "util/KVPtrList.h"
#include "util/T_KVPtrList.h"
#include "util/cstr.h"

namespace {
// The interval records of ordered nodes also use tag 1, so the tag does not tell the two kinds
// apart. A record must be read by the same kind of node that wrote it.
constexpr int32_t kGroupRecordTag = 1;

// Keeps a delimiter inside quoted text from ending it: with ']' as special, a]b becomes a]]b. The
// text must not be null.
void appendDoubled(cstr* out, const char* text, char special) {
    std::string s;
    for (const char* p = text; *p; ++p) {
        s += *p;
        if (*p == special) s += special;
    }
    *out << s.c_str();
}
} // namespace

template <class T>
T_KVIndSymbolicAttributeNode<T>::T_KVIndSymbolicAttributeNode(T_KVIndSymbolicData<T>* column)
    : T_KVIndConceptNode<T>(column), m_data(column) {}

template <class T> _KVIndAttributeNode* T_KVIndSymbolicAttributeNode<T>::copyNode() const {
    auto* copy = new T_KVIndSymbolicAttributeNode<T>(m_data);
    // makePartition needs the groups as well as the evaluation's status, so a copy without them
    // could not split.
    copy->m_groups = m_groups;
    this->copyEvaluation(copy);
    return copy;
}

// Returns 1 when there is nothing to tell apart: no set, at most one record, or one distinct
// value. Unknowns are ignored unless they count as a value.
template <class T> int T_KVIndSymbolicAttributeNode<T>::allValuesEqual() {
    const KVIndExampleSetByConcept* set = this->getExampleSetByConcept();
    if (!set || set->getCount() <= 1) return 1;
    const int32_t* rec = set->getExampleSet()->getRecords().getList();
    const long n = set->getCount();
    const uint32_t unknown = uint32_t(m_data->getDomainSize());
    const int32_t uiv = this->unknownIsValue();
    // Grouped by this very object: the answer is in the group sizes.
    const T_KVList<int32_t>* starts = set->getGroupStarts();
    if (set->getGroupingObject() == this->attributeNumber() && starts &&
        starts->getCount() == int32_t(unknown) + 2) {
        // With a domain of 2 and starts 0, 3, 3, 5 the group sizes are 3, 0 and 2, the last being
        // the unknown. If it is ignored one group is filled and the answer is 1; if it counts
        // there are two and the answer is 0.
        long nonEmpty = 0;
        for (uint32_t g = 0; g < unknown + (uiv ? 1 : 0); ++g)
            if ((*starts)[int32_t(g + 1)] > (*starts)[int32_t(g)]) ++nonEmpty;
        return nonEmpty <= 1 ? 1 : 0;
    }
    if (uiv) {
        const uint32_t first = code(rec[0]);
        for (long i = 1; i < n; ++i)
            if (code(rec[i]) != first) return 0;
        return 1;
    }
    // The comparison needs a known code to start from, so leading unknowns are skipped. Unknown,
    // 2, unknown, 2 gives 1; unknown, 2, 3 gives 0; a set of unknowns alone gives 1.
    long i = 0;
    while (i < n && code(rec[i]) == unknown)
        ++i;
    if (i == n) return 1;
    const uint32_t b = code(rec[i]);
    for (++i; i < n; ++i) {
        const uint32_t c = code(rec[i]);
        if (c != b && c != unknown) return 0;
    }
    return 1;
}

// Takes ownership of other and frees it without merging anything. The test keeps the node from
// deleting itself.
template <class T> void T_KVIndSymbolicAttributeNode<T>::absorbNode(_KVIndAttributeNode* other) {
    if (other != this) delete other;
}

// branchOfCode needs domain + 1 entries, as the unknown code is looked up too. An entry equal to
// branches sends its records to no branch. Returns null when the node has no records set.
template <class T>
KVIndPartition*
T_KVIndSymbolicAttributeNode<T>::partitionByCode(const std::vector<int32_t>& branchOfCode,
                                                 long branches) {
    const KVIndExampleSetByConcept* source = this->getExampleSetByConcept();
    if (!source) return nullptr;
    // Each record's branch by its place in the owner's list, read in order by the partition.
    const long n = source->getCount();
    const int32_t* rec = source->getExampleSet()->getRecords().getList();
    auto fill = [&](auto* at) {
        for (long i = 0; i < n; ++i) {
            // Records follow the set's order, not the column's, so the reads jump about in memory.
            // The prefetch is a hint that leaves the result unchanged; its bound keeps rec from
            // being read past the end.
            if (i + 24 < n) __builtin_prefetch(m_data->values() + rec[i + 24]);
            at[i] = static_cast<std::remove_pointer_t<decltype(at)>>(branchOfCode[code(rec[i])]);
        }
        return KVIndPartition::buildInListOrder(*source, at, branches, m_data->getWorkers());
    };
    KVIndScratch& scratch = m_data->scratch();
    // The value branches itself must fit in the element, as it marks "no branch". Up to 254
    // branches a byte is enough; above that the wider buffer is used.
    if (branches < 255) return fill(scratch.marks(n));
    return fill(scratch.branches(n));
}

template <class T>
KVIndPartition*
T_KVIndSymbolicAttributeNode<T>::partitionFromRanges(const T_KVPtrList<_KVIndRange>* ranges) {
    if (!ranges) return nullptr;
    const long r = ranges->getCount();
    const int32_t d = m_data->getDomainSize();
    // Codes of no range, the unknown code among them, go to no branch. The unknown code goes
    // to a range that holds it (its unknown counting as a value), exactly as makePartition
    // routes it, so inserted records follow the branches they were grown with.
    std::vector<int32_t> branchOfCode(size_t(d + 1), int32_t(r));
    for (long i = 0; i < r; ++i) {
        const auto* set = dynamic_cast<const _KVIndSetRange*>((*ranges)[int32_t(i)]);
        // A range of another kind takes no codes but keeps its branch number, so the later
        // branches still match their positions in ranges.
        if (!set) continue;
        const T_KVList<int32_t>& codes = set->getCodes();
        // Ranges are expected not to overlap: a code held by two goes to the later one here,
        // whereas branchOfValue returns the first. Codes outside 0 to d are skipped to stay inside
        // the table.
        for (int32_t k = 0; k < codes.getCount(); ++k)
            if (codes[k] >= 0 && codes[k] <= d) branchOfCode[size_t(codes[k])] = int32_t(i);
    }
    return partitionByCode(branchOfCode, r);
}

// Returns the index of the first range that holds the value, or -1 if none does. An unknown is
// looked up as the domain size, the code partitionFromRanges uses for it. Codes are compared as
// doubles, so 2.5 matches none.
template <class T>
long T_KVIndSymbolicAttributeNode<T>::branchOfValue(double value, int unknown,
                                                    const T_KVPtrList<_KVIndRange>* ranges) {
    if (!ranges) return -1;
    const double v = unknown ? double(m_data->getDomainSize()) : value;
    for (int32_t i = 0; i < ranges->getCount(); ++i) {
        const auto* set = dynamic_cast<const _KVIndSetRange*>((*ranges)[i]);
        if (!set) continue;
        const T_KVList<int32_t>& codes = set->getCodes();
        for (int32_t k = 0; k < codes.getCount(); ++k)
            if (double(codes[k]) == v) return i;
    }
    return -1;
}

template <class T> KVIndPartition* T_KVIndSymbolicAttributeNode<T>::makePartition() {
    // Groups may remain from an earlier evaluation, so the status is tested as well.
    if (this->m_status != kKVIndPowerComputed || m_groups.empty()) return nullptr;
    const long G = long(m_groups.size());
    const int32_t d = m_data->getDomainSize();
    // Codes start out in no branch, marked G. With d = 3 and groups {0, 2} and {1} the table
    // becomes 0, 1, 0, 2: the unknown code 3 keeps the mark 2.
    std::vector<int32_t> branchOfCode(size_t(d + 1), int32_t(G));
    for (long i = 0; i < G; ++i)
        for (int32_t c : m_groups[size_t(i)])
            if (c >= 0 && c <= d) branchOfCode[size_t(c)] = int32_t(i);
    // Takes the unknown out of its branch even if a group lists its code, so such records go
    // nowhere unless the unknown counts as a value.
    if (!this->unknownIsValue()) branchOfCode[size_t(d)] = int32_t(G);
    KVIndPartition* partition = partitionByCode(branchOfCode, G);
    if (!partition) return nullptr;
    // Ranges are added in group order, so range i describes branch i. partitionFromRanges numbers
    // branches by the same positions.
    for (long i = 0; i < G; ++i) {
        auto* range = new _KVIndSetRange;
        for (int32_t c : m_groups[size_t(i)])
            range->addCode(c);
        partition->branchRanges.add(range);
    }
    return partition;
}

// Adds one child per branch, in branch order. Children share the column and start without groups,
// so they need their own evaluation before they can split; the already-used mark is passed down.
template <class T>
void T_KVIndSymbolicAttributeNode<T>::splitToChildren(KVIndPartition* partition, KVPtrList* out) {
    if (!partition || !out) return;
    for (long b = 0; b < partition->getBranchCount(); ++b) {
        auto* child = new T_KVIndSymbolicAttributeNode<T>(m_data);
        if (this->isAlreadyUsed()) child->setAlreadyUsed();
        out->add(child);
    }
}

// Gives a text such as "colour = red, blue, ?", where the question mark stands for the unknown
// code. A range that is not a set of codes writes nothing.
template <class T>
void T_KVIndSymbolicAttributeNode<T>::writeTest(cstr* out, const _KVIndRange* range) {
    const auto* set = dynamic_cast<const _KVIndSetRange*>(range);
    KVDataBase* db = m_data->getDataBase();
    if (!out || !set || !db) return;
    const int32_t object = int32_t(this->attributeNumber());
    cstr name;
    db->attributeName(object, name, 0);
    *out << name << " = ";
    const T_KVList<int32_t>& codes = set->getCodes();
    for (int32_t i = 0; i < codes.getCount(); ++i) {
        if (i) *out << ", ";
        if (codes[i] == m_data->getDomainSize()) {
            *out << "?";
        } else {
            cstr value;
            db->valueName(object, codes[i], value, 0);
            *out << value;
        }
    }
}

// As in the ordered nodes' SQL, the text closes one parenthesis more than it opens, and the caller
// supplies the opening one.
template <class T>
void T_KVIndSymbolicAttributeNode<T>::writeTestSql(cstr* out, const _KVIndRange* range) {
    const auto* set = dynamic_cast<const _KVIndSetRange*>(range);
    KVDataBase* db = m_data->getDataBase();
    if (!out || !set || !db) return;
    const int32_t object = int32_t(this->attributeNumber());
    cstr name;
    db->attributeName(object, name, 1);
    *out << "[";
    appendDoubled(out, name.c(), ']');
    *out << "]";
    const T_KVList<int32_t>& codes = set->getCodes();
    // Writes the inside of a literal, with quotes doubled; the surrounding quotes come from the
    // code that calls it.
    auto value = [&](int32_t c) {
        cstr v;
        db->valueName(object, c, v, 1);
        appendDoubled(out, v.c(), '\'');
    };
    // A single code is written as an equality, several as an IN list.
    if (codes.getCount() == 1) {
        *out << " = '";
        value(codes[0]);
        *out << "')";
        return;
    }
    *out << " IN (";
    for (int32_t i = 0; i < codes.getCount(); ++i) {
        *out << (i ? ", '" : "'");
        value(codes[i]);
        *out << "'";
    }
    *out << "))";
}

// Returns 2 when a read fails and 3 for another tag. *out is nulled first, so it stays null on
// failure; on success the caller owns the range. With a null out the record is still consumed.
template <class T>
int T_KVIndSymbolicAttributeNode<T>::readRange(KVBinStream& stream, _KVIndRange** out) {
    if (out) *out = nullptr;
    int32_t tag = 0;
    if (stream.read(tag)) return 2;
    if (tag != kGroupRecordTag) return 3;
    T_KVList<int32_t> codes(16, 16);
    if (stream.read(codes)) return 2;
    if (out) *out = new _KVIndSetRange(codes);
    return 0;
}

// The cast gives null for a missing range and for one of another kind, and both return 1 before
// anything reaches the stream.
template <class T>
int T_KVIndSymbolicAttributeNode<T>::writeRange(KVBinStream& stream, const _KVIndRange* range) {
    const auto* set = dynamic_cast<const _KVIndSetRange*>(range);
    if (!set) return 1;
    if (stream.write(kGroupRecordTag) || stream.write(set->getCodes())) return 1;
    return 0;
}

template <class T>
KVIndExampleSetByConcept*
T_KVIndSymbolicAttributeNode<T>::createExampleSetByConcept(const KVIndExampleSet& records) {
    return kvindGroupByCode<T>(m_data, records);
}

// Expects the owner's records grouped by the concept, since the group starts serve as the
// concept's boundaries. An early return leaves a status that makePartition refuses. The order
// matters: fill the table, total it, test significance where it applies, then search for groups.
template <class T>
void T_KVIndSymbolicAttributeNode<T>::evaluatePower(_KVIndAttributeNode* conceptNode) {
    using namespace KVIndAttributeOptions;
    this->m_computed = 1;
    const KVIndExampleSetByConcept* set = this->getExampleSetByConcept();
    // With a single concept value no grouping could separate anything, so the table is not built.
    if (!conceptNode || !set || conceptNode->allValuesEqual()) {
        this->m_status = kKVIndPowerOneValue;
        this->m_power = 0.0;
        return;
    }
    const KVIndPreferences* prefs = this->m_owner ? this->m_owner->getIndPreferences() : nullptr;
    KVIndGroupingOptions options;
    options.unknownIsValue = this->unknownIsValue();
    options.unknownTreatmentPower = readLong(prefs, unknownTreatmentPower, 1);
    options.unknownTreatment = readLong(prefs, unknownTreatment, 2);
    options.subsets = readLong(prefs, subsetsForNotOrderedAttributes, 1);

    const long d = m_data->getDomainSize();
    // V counts the codes that may be grouped, while C leaves room for the unknown code even when
    // it is not a value. With d = 4 and the unknown ignored, V is 4 and C is 6, and unknowns are
    // tallied in column 4.
    const long V = d + (options.unknownIsValue ? 1 : 0);
    const long C = V + 2;
    const KVIndExampleSet& records = *set->getExampleSet();
    const int32_t* rec = records.getRecords().getList();
    const KVIndWeightReader weight(records, m_data->getUnitWeights());
    const T_KVList<int32_t>& starts = *set->getGroupStarts();
    const _KVIndAttributeData* conceptColumn = conceptNode->getColumn();
    std::unique_ptr<_KVIndSplitTable> table;

    if (conceptColumn && conceptColumn->isSymbolicType()) {
        const long K = conceptColumn->getDomainSize();
        const int32_t conceptUiv = unknownIsValue(prefs, conceptColumn->getAttributeNumber());
        auto* t = new KVIndContingencyTable(C, K + conceptUiv);
        table.reset(t);
        // Cells are filled by adding, so they must start at zero.
        t->clear();
        double* cells = t->getCells();
        const long groups = set->getGroupCount();
        const T* values = m_data->values();
        const long n = records.getCount();
        if (!weight.own && !weight.engine) {
            // Unit weights: each cell is a count, exact in any order.
            std::vector<int64_t> counts(static_cast<size_t>(C));
            for (long g = 0; g < groups && g <= K; ++g) {
                kvindTally(
                    starts[int32_t(g)], starts[int32_t(g + 1)], size_t(C),
                    // By value, so that the tally's stores are not taken to move them.
                    [values, rec, n, last = uint32_t(d)](long i) {
                        if (i + 64 < n) __builtin_prefetch(values + rec[i + 64]);
                        const uint32_t c = uint32_t(values[rec[i]]);
                        // A code above d is tallied as the unknown, which keeps the index inside
                        // counts.
                        return c > last ? last : c;
                    },
                    counts.data());
                for (long v = 0; v < C; ++v)
                    cells[g * C + v] += double(counts[size_t(v)]);
            }
        } else {
            // Records of concept group g lie from starts[g] up to, but not including, starts[g +
            // 1], and fill row g. With C = 6, group 2 and code 3 add to cell 15.
            for (long g = 0; g < groups && g <= K; ++g)
                for (long i = starts[int32_t(g)]; i < starts[int32_t(g + 1)]; ++i) {
                    if (i + 24 < n) __builtin_prefetch(values + rec[i + 24]);
                    cells[g * C + code(rec[i])] += weight(i, rec[i]);
                }
        }
        // The margins depend on the finished cells, so this comes after both ways of filling them
        // and before the test.
        t->computeMargins();
        const long forced = this->m_owner ? this->m_owner->getForcedAttribute() : -1;
        // A forced attribute skips the significance test, so it cannot be turned down here and
        // goes on to the search.
        if (!(forced >= 0 && forced == this->attributeNumber()) && readLong(prefs, khi2Test, 1)) {
            double x = 0.0;
            // A nonzero result means there is no usable statistic. The -1 records that, and the
            // attribute is treated as not significant.
            if (t->khi2(&x) != 0) {
                this->m_khi2 = -1.0;
                this->m_power = 0.0;
                this->m_status = kKVIndPowerNotSignificant;
                return;
            }
            this->m_khi2 = x;
            if (!KVIndContingencyTable::khi2Significant(t->khi2Probability(x),
                                                        readReal(prefs, khi2Threshold, 0.1))) {
                this->m_power = 0.0;
                this->m_status = kKVIndPowerNotSignificant;
                return;
            }
        }
    } else {
        auto* t = new KVIndMomentsTable(C);
        table.reset(t);
        t->clear();
        T_KVList<double>* y =
            conceptColumn ? const_cast<_KVIndAttributeData*>(conceptColumn)->growColumn() : nullptr;
        // For a concept that is not symbolic the first group holds the records with a known value,
        // so its end separates the two loops below.
        const long knownEnd = starts.getCount() > 1 ? starts[1] : 0;
        if (y && y->getCount() > 0) {
            const double* yv = y->getList();
            // Sums about a value near the records' own keep the squares precise.
            double shift = 0.0;
            if (knownEnd > 0) {
                // At most a sample is averaged when there are many records: 1000 known ones give a
                // step of 15 and 67 values. The shift need not be the exact mean, as moving every
                // value by the same amount leaves the spread unchanged.
                const long step = knownEnd > 64 ? knownEnd / 64 : 1;
                long m = 0;
                for (long i = 0; i < knownEnd; i += step, ++m)
                    shift += yv[rec[i]];
                shift /= double(m);
            }
            for (long i = 0; i < knownEnd; ++i)
                t->add(long(code(rec[i])), weight(i, rec[i]), yv[rec[i]] - shift);
        }
        for (long i = knownEnd; i < records.getCount(); ++i)
            t->addUnknown(long(code(rec[i])), weight(i, rec[i]));
        t->computeTotals();
    }

    // Collects the ranges this same attribute already set on the way up from the owner, nearest
    // first. The root has no father and is left out; a range that is not a set goes in as null.
    std::vector<const _KVIndSetRange*> ancestors;
    for (const KVIndNode* node = this->m_owner; node && node->getFather(); node = node->getFather())
        if (node->getSplittingAttribute() == this->attributeNumber())
            ancestors.push_back(dynamic_cast<const _KVIndSetRange*>(node->getRange()));
    double power = this->m_power;
    // The search gets the current power, may replace it through the pointer, and fills m_groups.
    // Its status then decides whether makePartition will split.
    const int status = kvindGroupingSearch(*table, V, options, ancestors, &power, m_groups);
    this->m_power = power;
    this->m_status = status;
}

// Codes are stored unsigned, so these three widths are instantiated; another width must be added
// here to link.
template class T_KVIndSymbolicAttributeNode<unsigned char>;
template class T_KVIndSymbolicAttributeNode<unsigned short>;
template class T_KVIndSymbolicAttributeNode<unsigned int>;
