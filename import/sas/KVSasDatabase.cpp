/*
 * Opens a SAS source and answers the values of its current observation by variable handle. Open
 * lets the derived layout read the header, then fills the descriptors, then lets the layout
 * finish, and a failure in any of these steps empties what was gathered. Names, handles, kinds,
 * values and missing flags run parallel, one entry per variable in file order. A layout's
 * ReadCaseRecord refills the record buffer and the numeric entries; after it, the getters take
 * texts straight from the buffer and numbers from the values, with the missing flag deciding
 * first.
 */
#include "import/sas/KVSasDatabase.h"

#include <cmath>
#include <cstring>

#include "data/KVError.h"
#include "data/KVMessageTables.h"
#include "data/KVOleDate.h"
#include "import/KVDBConversion.h"
#include "import/KVDecimal.h"
#include "util/KVText.h"

namespace {

// The numbers match the error codes of the class, kReadError to kHeaderCheck, and the row with -1
// ends the table.
const _KVErrMsg s_sasErrors[] = {
    {1, "An error has occured while reading the file.\nData import aborted."},
    {2, "Invalid file format."},
    {3, "The file seems to be truncated."},
    {4, "The file could not be opened."},
    {5, "The file contains no data."},
    {6, "The file seems corrupted:\ninvalid data was found."},
    {7, "The file seems corrupted:\ninvalid data type was found."},
    {8, "The file header holds inconsistent sizes or positions."},
    {-1, nullptr},
};

constexpr double kSas1960 = 21916.0; // serial of 1 January 1960

// The text without white space at either end, as a NUL-terminated copy.
cstr trimmedCopy(const char* text, int32_t length) {
    const char* first = text;
    const char* last = text + length;
    KVTrimSpan(first, last);
    cstr out;
    out.copy(first, static_cast<int>(last - first));
    return out;
}

} // namespace

const _KVErrMsg* KVSasDatabase::_sArrayError = s_sasErrors;
static KVMessageTableRegistrar s_registerSas("KVSasDatabase", &KVSasDatabase::_sArrayError);

KVSasDatabase::KVSasDatabase(KVError* error) : KVFailer(error) {}

KVSasDatabase::~KVSasDatabase() = default;

int KVSasDatabase::GetNumberofCases(int32_t* count) {
    *count = observationCount;
    return 0;
}

// The three steps depend on each other and stop at the first failure: ReadHeader sets how many
// descriptors there are, ReadDescriptions fills them, and EndHeader needs their lengths and
// positions to size the record.
int KVSasDatabase::Open(const char* path) {
    if (stream.open(path) != 0) return report(kOpen);
    if (ReadHeader() || ReadDescriptions() || EndHeader()) {
        // Nothing of a refused file stays to be read by handle.
        stream.close();
        clearDescriptions();
        names.clear();
        handles.clear();
        kinds.clear();
        observationCount = recordLength = 0;
        record.clear();
        return report(kFormat);
    }
    return 0;
}

// Only the stream goes: descriptors, names and the last record stay readable by handle.
int KVSasDatabase::Close() {
    stream.close();
    return 0;
}

void KVSasDatabase::clearDescriptions() {
    T_KVDeleteListNoCopy<KVSasDescription> none;
    // The list deletes its elements only as a whole: swap them into one that dies here.
    for (int32_t i = 0; i < descriptions.getCount(); ++i)
        none.add(descriptions[i]);
    // Both lists hold the same pointers until this line, so it must run before the local list dies
    // and deletes them.
    descriptions.clear();
    variableCount = 0;
}

// Expects the descriptors made by MakeDescriptions and the stream at the first of them. A refused
// descriptor and a failed read both come back as -1.
int KVSasDatabase::ReadDescriptions() {
    names.clear();
    handles.clear();
    kinds.clear();
    for (int32_t i = 0; i < variableCount; ++i) {
        KVSasDescription* d = descriptions[i];
        if (d->read(stream) != 0) return -1;
        names.add(d->getName());
        // A handle is simply the variable's index, which is why the getters can use it directly on
        // descriptions, values and missing.
        handles.push(i);
        kinds.push(d->getType());
        d->setHandle(i);
    }
    values.assign(static_cast<size_t>(variableCount), 0.0);
    // Numeric variables count as missing until the first observation has been read.
    missing.assign(static_cast<size_t>(variableCount), 1);
    return 0;
}

int KVSasDatabase::SetRecordLength(int64_t length) {
    if (length < 1 || length > stream.size()) return 1;
    for (int32_t i = 0; i < variableCount; ++i) {
        const KVSasDescription* d = descriptions[i];
        // The sum is taken in 64 bits so that it cannot overflow. A variable at position 8 with
        // length 8 needs a record of at least 16 bytes; GetText relies on this check and tests no
        // bounds itself.
        if (d->getPos() < 0 || int64_t{d->getPos()} + d->getLength() > length) return 1;
    }
    recordLength = static_cast<int32_t>(length);
    record.assign(static_cast<size_t>(length), 0);
    return 0;
}

int KVSasDatabase::ReadRecord() {
    // A record length of 0, as a refused file leaves it, ends here without touching the stream.
    if (recordLength < 1 || stream.read(record.data(), recordLength) != recordLength)
        return report(kTruncated);
    return 0;
}

// Handles come out in the order of the wanted names. At the first unknown name it stops, and the
// list keeps the handles found before it.
int KVSasDatabase::GetHandles(const KVStrList& wanted, T_KVList<int32_t>* out) {
    out->clear();
    for (int32_t i = 0; i < wanted.getCount(); ++i) {
        int32_t k = names.find(wanted[i]);
        if (k < 0) return report(kReadError);
        out->push(handles[k]);
    }
    return 0;
}

int KVSasDatabase::GetHandle(const cstr& name, int32_t* handle) {
    int32_t k = names.find(name.c());
    if (k < 0) return report(kReadError);
    *handle = handles[k];
    return 0;
}

int KVSasDatabase::GetVarNames(int32_t* count, KVStrList* outNames, T_KVList<int32_t>* outKinds) {
    *count = variableCount;
    *outNames = names;
    *outKinds = kinds;
    return 0;
}

// The pointer leads into the record buffer, so it shows this observation only until the next
// ReadRecord. The search for a NUL stays within the field, which need not be terminated: "AB", a
// NUL and five more bytes give length 2.
int KVSasDatabase::GetText(int32_t h, const char** text, int32_t* length) const {
    if (!validHandle(h)) return kValueBadHandle;
    if (!isCharacter(h)) return kValueNotCharacter;
    const KVSasDescription* d = descriptions[h];
    const char* p = reinterpret_cast<const char*>(record.data()) + d->getPos();
    const void* nul = std::memchr(p, 0, static_cast<size_t>(d->getLength()));
    *text = p;
    *length = nul ? static_cast<int32_t>(static_cast<const char*>(nul) - p) : d->getLength();
    return 0;
}

// Callers must have checked the handle and the kind, because the answer of GetText is ignored here
// and a refusal would leave text and length unset.
cstr KVSasDatabase::trimmedText(int32_t h) {
    const char* text;
    int32_t length;
    GetText(h, &text, &length);
    return trimmedCopy(text, length);
}

int KVSasDatabase::GetValueChar(int32_t h, cstr* out) {
    const char* text;
    int32_t length;
    if (int r = GetText(h, &text, &length)) return r;
    out->copy(text, length);
    return 0;
}

int KVSasDatabase::GetValueNumeric(int32_t h, double* out) {
    if (!validHandle(h)) return kValueBadHandle;
    if (isCharacter(h)) return kValueNotCharacter;
    *out = missing[static_cast<size_t>(h)] ? KVDBConversion::unknownReal()
                                           : values[static_cast<size_t>(h)];
    return 0;
}

int KVSasDatabase::GetValue(int32_t h, int32_t* out) {
    if (!validHandle(h)) return kValueBadHandle;
    if (isCharacter(h)) {
        // Character values come padded with blanks.
        cstr t = trimmedText(h);
        return KVParseDecimalLong(t.c(), out) ? kValueUnknown : 0;
    }
    if (missing[static_cast<size_t>(h)]) return kValueUnknown;
    // The fraction is dropped toward zero, so 3.9 gives 3 and -3.9 gives -3. The range test below
    // is written as a negation so that a NaN, which fails both comparisons, is unknown too.
    const double v = std::trunc(values[static_cast<size_t>(h)]);
    // The lowest int32 is the data file's unknown marker; beyond the range nothing fits.
    if (!(v >= -2147483647.0 && v <= 2147483647.0)) return kValueUnknown;
    *out = static_cast<int32_t>(v);
    return 0;
}

int KVSasDatabase::GetValue(int32_t h, double* out) {
    if (!validHandle(h)) return kValueBadHandle;
    if (isCharacter(h)) {
        cstr t = trimmedText(h);
        if (t.len() == 0) return kValueUnknown;
        return KVParseDecimal(t.c(), out) ? kValueUnknown : 0;
    }
    if (missing[static_cast<size_t>(h)]) return kValueUnknown;
    *out = values[static_cast<size_t>(h)];
    return 0;
}

// Unlike the numeric overloads, this one never answers kValueUnknown: a missing number is an empty
// text with answer 0. Character values keep their padding.
int KVSasDatabase::GetValue(int32_t h, cstr* out) {
    if (!validHandle(h)) return kValueBadHandle;
    if (isCharacter(h)) return GetValueChar(h, out);
    if (missing[static_cast<size_t>(h)])
        *out = "";
    else
        out->set(values[static_cast<size_t>(h)]);
    return 0;
}

// The codes differ from those of GetValue: 6 means unknown here but a bad handle there.
int KVSasDatabase::GetValueDate(int32_t h, double* out, int type) {
    if (!validHandle(h)) return kDateBadHandle;
    if (isCharacter(h)) {
        cstr t = trimmedText(h);
        double v;
        if (!KVOleDateParse(t.c(), KVOleDatePartsOf(type), v)) return kDateUnknown;
        *out = v;
        return 0;
    }
    if (missing[static_cast<size_t>(h)]) {
        *out = KVDBConversion::unknownReal();
        return kDateUnknown;
    }
    const double value = values[static_cast<size_t>(h)];
    switch (type) {
    case 4:
        *out = value + kSas1960;
        return 0;
    // SAS times are seconds: 43200 gives 0.5, noon, while 86400 gives 1.0, which is no time of day
    // and is answered as unknown.
    case 5:
        *out = value / 86400.0;
        return *out >= 1.0 ? kDateUnknown : 0;
    case 6: {
        // SAS counts seconds from 1960, so 0 gives 21916. For a serial of -1.25 the floor is -2
        // and the time of day 0.75, which is stored as -2.75.
        const double v = value / 86400.0 + kSas1960;
        const double whole = std::floor(v);
        // Before 30 December 1899 the whole days count back and the time of day forward.
        *out = v < 0 && v != whole ? whole - (v - whole) : v;
        return 0;
    }
    default:
        return 0;
    }
}
