// Texts, distributions and the range record of the statistics of an ordered object.
#include "attributes/T_KVIndOrderedAttributeNode.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "attributes/KVIndDistributionText.h"
#include "data/KVBinStream.h"
#include "data/KVDataBase.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "engine/_KVIndRange.h"
#include "util/cstr.h"

namespace {
// writeRange puts this tag at the head of a record and readRange returns 3 on meeting another
// value, so changing it makes stored records unreadable.
constexpr int32_t kRangeRecordTag = 1;
// What an absent bound holds in a range record; readers ignore it.
constexpr double kUnsetBound = 666.666;

// Types 0 to 2 store their two bounds as 32-bit integers, the others as doubles. writeRange and
// readRange must agree on the answer, because the record does not say how wide its bounds are.
bool boundsAreLongs(int32_t type) {
    return type >= 0 && type <= 2;
}

// Truncated toward zero, saturated to the 32-bit range.
int32_t toLong(double x) {
    // NaN compares false with both limits below and would reach the cast, whose result is then
    // undefined. For numbers, 3.9 gives 3, -3.9 gives -3 and 3e9 gives INT32_MAX.
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return int32_t(x);
}

// One null test on the result covers both a missing column and a column without a data base.
KVDataBase* baseOf(const _KVIndAttributeData* column) {
    return column ? column->getDataBase() : nullptr;
}
} // namespace

// Appends to out without clearing it. A symbolic column stored as codes gives domain + 1 cells,
// the unknown last; a numeric one gives six numbers in fixed order: known, unknown, sum, sum of
// squares, lowest, highest. A nonzero counts makes a record weigh 1 instead of its own weight.
template <class T>
void T_KVIndOrderedAttributeNode<T>::computeDistribution(T_KVList<double>* out, int counts) {
    if (!out) return;
    const KVIndExampleSetByConcept* owned = this->getExampleSetByConcept();
    if (m_data->isSymbolicType()) {
        if constexpr (Storage::isCode) {
            const uint32_t domain = uint32_t(m_data->getDomainSize());
            // The new cells start after what the list already holds: with 4 entries and a domain
            // of 3 they are entries 4 to 7. Their address is taken after the pushes, since growing
            // a list may move its storage.
            const int32_t first = out->getCount();
            for (uint32_t v = 0; v <= domain; ++v)
                out->push(0.0);
            if (!owned) return;
            const KVIndExampleSet& set = *owned->getExampleSet();
            const int32_t* rec = set.getRecords().getList();
            const T* values = m_data->values();
            double* cells = out->getList() + first;
            for (long i = 0; i < set.getCount(); ++i) {
                uint32_t c = uint32_t(values[rec[i]]);
                // A code above the domain is counted with the unknown, which also keeps the index
                // inside the new cells: for a domain of 3, code 200 goes to cell 3.
                if (c > domain) c = domain;
                cells[c] += counts ? 1.0 : set.weightAt(i);
            }
        }
        return;
    }
    double known = 0.0, unknown = 0.0, sum = 0.0, squares = 0.0;
    // With no known record these limits are pushed unchanged, so lowest comes out greater than
    // highest.
    double lowest = DBL_MAX, highest = -DBL_MAX;
    const T* values = m_data->values();
    auto add = [&](double w, double x) {
        known += w;
        sum += w * x;
        squares += w * x * x;
        if (x < lowest) lowest = x;
        if (x > highest) highest = x;
    };
    // The node's own lists already separate known from unknown, so their values need no test.
    // Without them the owner's records are tested one by one, and with neither source the sums
    // stay 0.
    if (m_known) {
        const int32_t* rec = m_known->getRecords().getList();
        for (long i = 0; i < m_known->getCount(); ++i)
            add(counts ? 1.0 : m_known->weightAt(i), Storage::toDouble(values[rec[i]]));
        // The sums above already hold the known weight; the set's own total is the one kept.
        known = counts ? double(m_known->getCount()) : m_known->getWeight(-1);
        unknown = counts ? double(m_unknown->getCount()) : m_unknown->getWeight(-1);
    } else if (owned) {
        const KVIndExampleSet& set = *owned->getExampleSet();
        const int32_t* rec = set.getRecords().getList();
        for (long i = 0; i < set.getCount(); ++i) {
            const double w = counts ? 1.0 : set.weightAt(i);
            const T v = values[rec[i]];
            if (this->m_data->isUnknown(v))
                unknown += w;
            else
                add(w, Storage::toDouble(v));
        }
    }
    out->push(known);
    out->push(unknown);
    out->push(sum);
    out->push(squares);
    out->push(lowest);
    out->push(highest);
}

// Returns 0 and writes nothing for a null out, or for a symbolic column whose storage does not
// hold codes.
template <class T> int T_KVIndOrderedAttributeNode<T>::writeDistribution(cstr* out) {
    if (!out) return 0;
    if (m_data->isSymbolicType())
        return Storage::isCode ? kvindWriteCodeDistribution(this, out) : 0;
    return kvindWriteNumericDistribution(this, out);
}

namespace {
// Writes a bound in one of three forms: the value's name for a symbolic column, the exact number
// for SQL, or otherwise the data base's own text. Without a data base nothing is written.
template <class T>
void appendBound(cstr* out, const T_KVIndOrderedData<T>* column, double bound, int sql) {
    KVDataBase* db = baseOf(column);
    if (!db) return;
    const int32_t object = int32_t(column->getAttributeNumber());
    if (column->isSymbolicType()) {
        cstr name;
        // A bound lying between two codes names the lower one: 2.5 gives the name of code 2, which
        // is the last code that passes a "<=" test against it.
        db->valueName(object, toLong(std::trunc(bound)), name, sql ? 1 : 0);
        if (sql) {
            *out << "'";
            // Doubling keeps a quote inside the literal: it's becomes 'it''s'.
            kvindAppendDoubled(out, name.c(), '\'');
            *out << "'";
        } else {
            *out << name;
        }
        return;
    }
    if (sql) {
        // The exact threshold, so that the condition selects what the tree's test does.
        kvindAppendExact(out, bound);
        return;
    }
    char buf[256] = "";
    db->valueName(object, bound, buf, 0);
    const int32_t type = db->attributeType(object);
    // Texts of other types, such as dates, are not plain numbers to compare with the bound, so
    // they are kept as they are.
    if (type == kKVInteger || type == kKVReal) {
        // Six digits may name a neighbouring value: the test shown must read back as the one
        // applied, so a threshold that "%g" rounds is written in full.
        double shown = 0.0;
        const char* end = buf + std::strlen(buf);
        auto r = std::from_chars(buf, end, shown);
        // The whole text must parse and give the same double. 1234567.5 shown as 1.23457e+06 reads
        // back as 1234570, and a decimal comma stops the parse early; both cases are written
        // exactly.
        if (r.ec != std::errc() || r.ptr != end || shown != bound) {
            kvindAppendExact(out, bound);
            return;
        }
    }
    *out << buf;
}
} // namespace

// Intervals are open below and closed above, so neighbouring ranges that share a threshold do not
// overlap. lower and upper return nonzero when their bound is absent, and with both absent the
// name stands alone.
template <class T>
void T_KVIndOrderedAttributeNode<T>::writeTest(cstr* out, const _KVIndRange* range) {
    KVDataBase* db = baseOf(m_data);
    if (!out || !range || !db) return;
    cstr name;
    db->attributeName(int32_t(this->attributeNumber()), name, 0);
    double low = 0.0, high = 0.0;
    const int noLow = range->lower(&low), noHigh = range->upper(&high);
    if (!noLow && !noHigh) {
        appendBound(out, m_data, low, 0);
        *out << " < " << name << " <= ";
        appendBound(out, m_data, high, 0);
    } else if (!noHigh) {
        *out << name << " <= ";
        appendBound(out, m_data, high, 0);
    } else if (!noLow) {
        *out << name << " > ";
        appendBound(out, m_data, low, 0);
    } else {
        *out << name;
    }
}

// When there is a bound, the text closes one parenthesis more than it opens, so the caller must
// have written the opening one. With no bound just the column is written, without a parenthesis.
template <class T>
void T_KVIndOrderedAttributeNode<T>::writeTestSql(cstr* out, const _KVIndRange* range) {
    KVDataBase* db = baseOf(m_data);
    if (!out || !range || !db) return;
    cstr name;
    db->attributeName(int32_t(this->attributeNumber()), name, 1);
    cstr col("[");
    // A closing bracket in the name would end the identifier early, so a]b is written [a]]b].
    kvindAppendDoubled(&col, name.c(), ']');
    col << "]";
    double low = 0.0, high = 0.0;
    const int noLow = range->lower(&low), noHigh = range->upper(&high);
    if (noLow && noHigh) {
        *out << col;
        return;
    }
    if (!m_data->isSymbolicType()) {
        if (!noLow && !noHigh) {
            *out << col << " > ";
            appendBound(out, m_data, low, 1);
            *out << ") \r\nAND (" << col << " <= ";
            appendBound(out, m_data, high, 1);
        } else if (!noHigh) {
            *out << col << " <= ";
            appendBound(out, m_data, high, 1);
        } else {
            *out << col << " > ";
            appendBound(out, m_data, low, 1);
        }
        *out << ")";
        return;
    }
    const long domain = m_data->getDomainSize();
    // The codes in the range run from L + 1 to H, as the low bound is excluded and the high one
    // included. Bounds 1.5 and 3 give L = 1 and H = 3, hence codes 2 and 3.
    const long L = toLong(std::trunc(low)), H = toLong(std::trunc(high));
    auto list = [&](long from, long to) {
        *out << col << " IN (";
        for (long c = from; c <= to; ++c) {
            if (c > from) *out << ", ";
            appendBound(out, m_data, double(c), 1);
        }
        *out << "))";
    };
    auto equal = [&](long c) {
        *out << col << " = ";
        appendBound(out, m_data, double(c), 1);
        *out << ")";
    };
    if (!noLow && !noHigh) {
        if (L + 1 == H)
            equal(H);
        else
            list(L + 1, H);
    } else if (!noHigh) {
        if (H == 0)
            equal(0);
        else
            list(0, H);
    } else if (L + 2 >= domain) {
        equal(L + 1);
    } else {
        // The last known code is domain - 1, as computeDistribution counts code domain as unknown.
        // With a domain of 5 and L = 2 the list is 3, 4; with L = 3 code 4 is left alone and the
        // branch above writes an equality.
        list(L + 1, domain - 1);
    }
}

// Record layout: tag, two absence flags, then two bounds in the width chosen by type. Returns 0 on
// success and 1 for a null range or a failed write.
template <class T>
int T_KVIndOrderedAttributeNode<T>::writeRange(KVBinStream& stream, const _KVIndRange* range) {
    KVDataBase* db = baseOf(m_data);
    double low = kUnsetBound, high = kUnsetBound;
    const int32_t noLow = range && range->lower(&low) ? 1 : 0;
    const int32_t noHigh = range && range->upper(&high) ? 1 : 0;
    if (!range) return 1;
    // Whatever lower or upper left in the variable is replaced, so an absent bound is stored the
    // same way each time: as 666.666, or 666 once truncated to an integer.
    if (noLow) low = kUnsetBound;
    if (noHigh) high = kUnsetBound;
    if (stream.write(kRangeRecordTag) || stream.write(noLow) || stream.write(noHigh)) return 1;
    // readRange looks up the type in the same way. If the two differed, the reader would take the
    // wrong number of bytes and lose its place in the stream.
    const int32_t type =
        db ? db->attributeType(int32_t(this->attributeNumber())) : m_data->getType();
    if (boundsAreLongs(type)) {
        if (stream.write(toLong(low)) || stream.write(toLong(high))) return 1;
    } else if (stream.write(low) || stream.write(high)) {
        return 1;
    }
    return 0;
}

// Returns 2 when a read fails and 3 for another tag, leaving *out untouched in both cases. On
// success the caller owns the new range; with a null out the record is still consumed, so the
// stream moves past it.
template <class T>
int T_KVIndOrderedAttributeNode<T>::readRange(KVBinStream& stream, _KVIndRange** out) {
    int32_t tag = 0, noLow = 0, noHigh = 0;
    if (stream.read(tag)) return 2;
    if (tag != kRangeRecordTag) return 3;
    if (stream.read(noLow) || stream.read(noHigh)) return 2;
    KVDataBase* db = baseOf(m_data);
    const int32_t type =
        db ? db->attributeType(int32_t(this->attributeNumber())) : m_data->getType();
    double low = 0.0, high = 0.0;
    if (boundsAreLongs(type)) {
        int32_t a = 0, b = 0;
        if (stream.read(a) || stream.read(b)) return 2;
        low = a;
        high = b;
    } else if (stream.read(low) || stream.read(high)) {
        return 2;
    }
    // Created after the last read, so the error returns above have nothing to free.
    auto* range = new _KVIndIntervalRange(low, high, noLow != 0, noHigh != 0);
    if (out)
        *out = range;
    else
        delete range;
    return 0;
}

// Instantiates the members defined here one by one. A further storage type needs its own line
// below, or calls to these members will not link.
#define KV_ORDERED_TEXT(T)                                                                         \
    template void T_KVIndOrderedAttributeNode<T>::computeDistribution(T_KVList<double>*, int);     \
    template int T_KVIndOrderedAttributeNode<T>::writeDistribution(cstr*);                         \
    template void T_KVIndOrderedAttributeNode<T>::writeTest(cstr*, const _KVIndRange*);            \
    template void T_KVIndOrderedAttributeNode<T>::writeTestSql(cstr*, const _KVIndRange*);         \
    template int T_KVIndOrderedAttributeNode<T>::writeRange(KVBinStream&, const _KVIndRange*);     \
    template int T_KVIndOrderedAttributeNode<T>::readRange(KVBinStream&, _KVIndRange**);
KV_ORDERED_TEXT(double)
KV_ORDERED_TEXT(char)
KV_ORDERED_TEXT(short)
KV_ORDERED_TEXT(int)
KV_ORDERED_TEXT(unsigned int)
KV_ORDERED_TEXT(unsigned short)
KV_ORDERED_TEXT(unsigned char)
