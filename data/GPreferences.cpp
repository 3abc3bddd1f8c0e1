/*
 * Moves option values between an object, a stream and another object by walking a static table
 * that ends at id -1. The typed get and set forms go through row, which checks the id and the type
 * code, and then through value, which turns the row into a pointer to the member. write and read
 * share one layout: a count, then the key, type and value of each option. read finds options by
 * key, so the order of the table may differ from the order in the stream.
 */
#include "data/GPreferences.h"

#include "data/KVBinStream.h"
#include "util/KVText.h"
#include "util/cstr.h"

namespace {

// These three codes share an int32_t member, so one branch serves them wherever the code splits by
// type. The grouping has to agree with valueOf in the header.
bool isNumberType(int32_t t) {
    return t == kPrefFlag || t == kPrefNumber || t == kPrefChoice;
}
bool isNumbersType(int32_t t) {
    return t == kPrefNumbers || t == kPrefObjectFlags;
}
// A range test that relies on the codes running without gaps from 0 to 7: 8 and -1 are refused. A
// code added after kPrefObjectFlags needs this bound moved and its own branch in write, read and
// copy, whose last else takes whatever remains as node colours.
bool knownType(int32_t t) {
    return t >= kPrefFlag && t <= kPrefObjectFlags;
}

} // namespace

const prefRecord* GPreferences::getRecord(int id) const {
    // A null table counts as empty. The end row is never returned, so asking for id -1 gives null.
    for (const prefRecord* r = m_table; r && r->id != -1; ++r)
        if (r->id == id) return r;
    return nullptr;
}

// The type list guards the cast in value: a caller names just the codes whose member has the C++
// type it is about to use. An unknown id and a row of another type both give null, which the
// callers report as 1.
const prefRecord* GPreferences::row(int id, std::initializer_list<int32_t> types) const {
    const prefRecord* r = getRecord(id);
    if (!r) return nullptr;
    for (int32_t t : types)
        if (r->type == t) return r;
    return nullptr;
}

int GPreferences::getSelector(const char* key) const {
    if (!key) return -1;
    // If two keys differ only in case, the earlier row wins.
    for (const prefRecord* r = m_table; r && r->id != -1; ++r)
        if (strcasequal(r->key, key)) return r->id;
    return -1;
}

int GPreferences::get(int id, int32_t* out) const {
    const prefRecord* r = row(id, {kPrefFlag, kPrefNumber, kPrefChoice});
    if (!r) return 1;
    *out = *value<int32_t>(r);
    return 0;
}

int GPreferences::get(int id, double* out) const {
    const prefRecord* r = row(id, {kPrefReal});
    if (!r) return 1;
    *out = *value<double>(r);
    return 0;
}

int GPreferences::get(int id, T_KVList<double>* out) const {
    const prefRecord* r = row(id, {kPrefReals});
    if (!r) return 1;
    *out = *value<T_KVList<double>>(r);
    return 0;
}

int GPreferences::get(int id, T_KVList<int32_t>* out) const {
    const prefRecord* r = row(id, {kPrefNumbers, kPrefObjectFlags});
    if (!r) return 1;
    *out = *value<T_KVList<int32_t>>(r);
    return 0;
}

// Hands out the address of the member, so a change made through it alters the option at once,
// without a call to set.
int GPreferences::get(int id, T_KVList<int32_t>** out) const {
    const prefRecord* r = row(id, {kPrefNumbers, kPrefObjectFlags});
    if (!r) return 1;
    *out = value<T_KVList<int32_t>>(r);
    return 0;
}

int GPreferences::get(int id, KVNodeColors* out) const {
    const prefRecord* r = row(id, {kPrefNodeColors});
    if (!r) return 1;
    *out = *value<KVNodeColors>(r);
    return 0;
}

int GPreferences::set(int id, int32_t v) {
    const prefRecord* r = row(id, {kPrefFlag, kPrefNumber, kPrefChoice});
    if (!r) return 1;
    *value<int32_t>(r) = v;
    return 0;
}

int GPreferences::set(int id, double v) {
    const prefRecord* r = row(id, {kPrefReal});
    if (!r) return 1;
    *value<double>(r) = v;
    return 0;
}

int GPreferences::set(int id, const T_KVList<int32_t>& v) {
    const prefRecord* r = row(id, {kPrefNumbers, kPrefObjectFlags});
    if (!r) return 1;
    *value<T_KVList<int32_t>>(r) = v;
    return 0;
}

int GPreferences::set(int id, const T_KVList<double>& v) {
    const prefRecord* r = row(id, {kPrefReals});
    if (!r) return 1;
    *value<T_KVList<double>>(r) = v;
    return 0;
}

int GPreferences::set(int id, const KVNodeColors& v) {
    const prefRecord* r = row(id, {kPrefNodeColors});
    if (!r) return 1;
    *value<KVNodeColors>(r) = v;
    return 0;
}

int GPreferences::write(KVBinStream* stream) const {
    int32_t count = 0;
    // The reader needs the count before the first record, so the table is walked twice. The end
    // row is left out: three options and the end row give 3.
    for (const prefRecord* r = m_table; r && r->id != -1; ++r)
        ++count;
    if (stream->write(count)) return 1;
    for (const prefRecord* r = m_table; r && r->id != -1; ++r) {
        // Tested before any byte of this row goes out, because the last branch below would treat
        // an unknown code as node colours. Rows already written stay in the stream after a
        // failure.
        if (!knownType(r->type)) return 1;
        if (int e = stream->write(cstr(r->key))) return e;
        if (stream->write(r->type)) return 1;
        // The stored values, never a derived class's fixed answers.
        if (isNumberType(r->type)) {
            if (stream->write(*value<int32_t>(r))) return 1;
        } else if (r->type == kPrefReal) {
            if (stream->write(*value<double>(r))) return 1;
        } else if (isNumbersType(r->type)) {
            if (int e = stream->write(*value<T_KVList<int32_t>>(r))) return e;
        } else if (r->type == kPrefReals) {
            if (int e = stream->write(*value<T_KVList<double>>(r))) return e;
        } else {
            if (int e = value<KVNodeColors>(r)->write(*stream)) return e;
        }
    }
    return 0;
}

int GPreferences::read(KVBinStream* stream) {
    // Options missing from the stream keep their defaults. After a failure partway, the object
    // holds the defaults plus the options read so far.
    defaultPreferences();
    int32_t count = 0;
    if (stream->read(count)) return KVBinStream::kReadFailed;
    for (int32_t i = 0; i < count; ++i) {
        cstr key;
        if (int e = stream->read(key)) return e;
        int32_t type = 0;
        if (stream->read(type)) return KVBinStream::kReadFailed;
        // An unknown type code would leave the rest of the record unreadable.
        if (!knownType(type)) return 1;
        const int id = getSelector(key.c());
        // An unknown key gives id -1 and so a null row; its value is still read below to bring the
        // stream to the next key.
        const prefRecord* r = id >= 0 ? getRecord(id) : nullptr;
        // The codes must be equal, not just stored alike: a value saved as kPrefFlag (0) is
        // dropped if the row is now kPrefNumber (1), though both are an int32_t.
        const bool keep = r && r->type == type;
        // Options of another version, or of another type, are read whole and dropped.
        if (isNumberType(type)) {
            int32_t v = 0;
            if (stream->read(v)) return KVBinStream::kReadFailed;
            if (keep)
                if (int e = set(id, v)) return e;
        } else if (type == kPrefReal) {
            double v = 0;
            if (stream->read(v)) return KVBinStream::kReadFailed;
            if (keep)
                if (int e = set(id, v)) return e;
        } else if (isNumbersType(type)) {
            T_KVList<int32_t> v;
            if (int e = stream->read(v)) return e;
            if (keep)
                if (int e = set(id, v)) return e;
        } else if (type == kPrefReals) {
            T_KVList<double> v;
            if (int e = stream->read(v)) return e;
            if (keep)
                if (int e = set(id, v)) return e;
        } else {
            // Only kPrefNodeColors can get here, since knownType has passed and the other seven
            // codes are handled above.
            KVNodeColors v;
            if (int e = v.read(*stream)) return e;
            if (keep)
                if (int e = set(id, v)) return e;
        }
    }
    return 0;
}

// Walks this object's table and looks up each option in the source by id, not by key. An option
// that the source lacks, or holds in a type the get form refuses, keeps its present value here and
// is no error.
int GPreferences::copy(const GPreferences* from) {
    for (const prefRecord* r = m_table; r && r->id != -1; ++r) {
        if (!knownType(r->type)) return 1;
        int e = 0;
        if (isNumberType(r->type)) {
            int32_t v = 0;
            // The qualified name bypasses virtual overrides, so the stored value is copied even if
            // a derived class answers get differently. This form accepts the three number codes
            // alike, so a flag in the source can fill a number here.
            if (from->GPreferences::get(r->id, &v)) continue;
            e = set(r->id, v);
        } else if (r->type == kPrefReal) {
            double v = 0;
            if (from->GPreferences::get(r->id, &v)) continue;
            e = set(r->id, v);
        } else if (isNumbersType(r->type)) {
            T_KVList<int32_t> v;
            if (from->GPreferences::get(r->id, &v)) continue;
            e = set(r->id, v);
        } else if (r->type == kPrefReals) {
            T_KVList<double> v;
            if (from->GPreferences::get(r->id, &v)) continue;
            e = set(r->id, v);
        } else {
            KVNodeColors v;
            if (from->GPreferences::get(r->id, &v)) continue;
            e = set(r->id, v);
        }
        if (e) return e;
    }
    return 0;
}

int GPreferences::operator==(const GPreferences& other) const {
    // Tables are compared by address. Past this point both objects use the same rows, so one row's
    // place function serves both.
    if (m_table != other.m_table) return 0;
    for (const prefRecord* r = m_table; r && r->id != -1; ++r) {
        if (isNumberType(r->type)) {
            if (*value<int32_t>(r) != *other.value<int32_t>(r)) return 0;
        } else if (r->type == kPrefReal) {
            // Exact comparison with no tolerance: 0.1 + 0.2 and 0.3 count as different.
            if (*value<double>(r) != *other.value<double>(r)) return 0;
        } else if (isNumbersType(r->type)) {
            const T_KVList<int32_t>& a = *value<T_KVList<int32_t>>(r);
            const T_KVList<int32_t>& b = *other.value<T_KVList<int32_t>>(r);
            // Equal counts must be settled first, as the loop indexes both lists by the count of
            // a.
            if (a.getCount() != b.getCount()) return 0;
            for (int32_t i = 0; i < a.getCount(); ++i)
                if (a[i] != b[i]) return 0;
        } else if (r->type == kPrefReals) {
            const T_KVList<double>& a = *value<T_KVList<double>>(r);
            const T_KVList<double>& b = *other.value<T_KVList<double>>(r);
            if (a.getCount() != b.getCount()) return 0;
            for (int32_t i = 0; i < a.getCount(); ++i)
                if (a[i] != b[i]) return 0;
        } else if (r->type == kPrefNodeColors) {
            if (*value<KVNodeColors>(r) != *other.value<KVNodeColors>(r)) return 0;
        }
    }
    return 1;
}
