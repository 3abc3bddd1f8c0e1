/*
 * Reads a SAS source twice: the first pass gathers labels, distinct texts and numeric ranges into
 * the attribute array, and the second turns each record into codes and reals by those lists and
 * ranges. Both passes run inside the base class's pass wrappers, get their handles from begin, and
 * then read the records strictly in order. One index i ties together an object's handle, type,
 * list and range. The second pass uses the lists and ranges as they stand when it starts, and what
 * they do not cover is written as unknown.
 */
#include "import/KVSasConversion.h"

#include <cstring>
#include <vector>

#include "data/KVAttributeArray.h"
#include "data/KVError.h"
#include "import/KVSasDatabase.h"
#include "import/KVSasImport.h"
#include "import/KVValueIndex.h"
#include "util/KVText.h"

namespace {

// The value of an object read as text: a character variable's bytes as stored, or a
// number's text form, without white space at either end. 6 for a bad handle.
struct TextValue {
    // Holds the text form of a number. The span then points into it, so the next read through the
    // same object invalidates the earlier span.
    cstr scratch;
    const char* first = nullptr;
    const char* last = nullptr;

    // Asks for the stored text first and falls back to the number's text form only when the reader
    // says the variable is not a character one. The result may be an empty span, which callers see
    // as length 0.
    int read(KVSasDatabase& reader, int32_t handle) {
        int32_t length = 0;
        int r = reader.GetText(handle, &first, &length);
        if (r == KVSasDatabase::kValueNotCharacter) {
            r = reader.GetValue(handle, &scratch);
            first = scratch.c();
            length = scratch.len();
        }
        if (r) return r;
        last = first + length;
        KVTrimSpan(first, last);
        return 0;
    }
    size_t length() const { return static_cast<size_t>(last - first); }
};

// Range element 0 is the low end and 1 the high end: 9 turns 3 to 7 into 3 to 9. The tests are
// independent, so one value can move both ends.
inline void widen(T_KVList<double>& range, double v) {
    if (v < range[0]) range[0] = v;
    if (v > range[1]) range[1] = v;
}

// Both ends belong to the range: with 3 to 9, 9 is inside and 10 is outside.
inline bool outside(const T_KVList<double>& range, double v) {
    return v < range[0] || v > range[1];
}

} // namespace

KVSasConversion::KVSasConversion(KVSasImport* imp, KVProgressCallback callback, void* user,
                                 KVError* error)
    : KVDBConversion(imp, callback, user, error), sasImport(imp),
      reader(imp->getSasImportDatabase()) {}

KVSasConversion::~KVSasConversion() = default;

int KVSasConversion::CompleteAttributeArray() {
    return RunFirstPass([this] { return firstPass(); });
}

int KVSasConversion::ImportData(const char* path) {
    return RunSecondPass([this, path] { return secondPass(path); });
}

// Reopening puts the reader back before the first record, and the handles are looked up
// afterwards, on the source just opened. They come in the order of the names, so handles[i]
// belongs to object i.
int KVSasConversion::begin(T_KVList<int32_t>& handles) {
    if (int r = sasImport->Reopen()) return r;
    // A name the file does not hold is an error, never the code of a stop.
    if (reader->GetHandles(attributeArray->names, &handles)) return kError;
    return 0;
}

// The array is emptied only after the types are checked and the source is open with all its
// handles found, so a failure in those steps leaves its earlier content alone.
int KVSasConversion::firstPass() {
    KVAttributeArray& a = *attributeArray;
    const int32_t n = a.names.getCount();
    if (int r = CheckAttributeTypes()) return r;
    T_KVList<int32_t> handles;
    if (int r = begin(handles)) return r;
    InitEmptyAttArray(n);
    const auto& descriptions = reader->GetDescriptions();
    for (int32_t i = 0; i < n; ++i) {
        // A label field of blanks reads as one blank: that is no label either.
        const char* label = descriptions[handles[i]]->getLabel();
        if (*label && std::strspn(label, " \t\n\v\f\r") < std::strlen(label))
            a.labels.replaceIndex(label, i);
    }

    std::vector<KVValueIndex> values(static_cast<size_t>(n));
    // True where ReplaceOrderedSymbolic returned 0 for an object of type 1. Such an object already
    // has its list, so the texts of the file are not gathered into it.
    std::vector<bool> ordered(static_cast<size_t>(n), false);
    for (int32_t i = 0; i < n; ++i)
        if (a.types[i] == 1) ordered[static_cast<size_t>(i)] = ReplaceOrderedSymbolic(i) == 0;

    int32_t cases = 0;
    if (int r = reader->GetNumberofCases(&cases)) return r;
    // Progress is reported about every fiftieth of the file: 1000 cases give a step of 20, and
    // fewer than 50 give 1, which keeps the modulus below from dividing by zero.
    const int32_t step = cases / 50 > 0 ? cases / 50 : 1;
    TextValue text;
    for (int32_t record = 0; record < cases; ++record) {
        if (int r = reader->ReadCaseRecord()) return r;
        // The product is taken in 64 bits because record * 100 passes the 32-bit limit after some
        // 21 million records. A nonzero answer from Progress stops the pass.
        if (record % step == 0 && Progress(static_cast<int>(int64_t{record} * 100 / cases)))
            return kAborted;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t h = handles[i];
            const int32_t type = a.types[i];
            switch (type) {
            case 2: {
                int32_t v;
                int r = reader->GetValue(h, &v);
                if (r == KVSasDatabase::kValueBadHandle) return report(kError);
                // Any other nonzero result means this record has no usable value: it leaves the
                // range alone and the pass goes on.
                if (r == 0) widen(*a.ranges[i], v);
                break;
            }
            case 3: {
                double v;
                int r = reader->GetValue(h, &v);
                if (r == KVSasDatabase::kValueBadHandle) return report(kError);
                if (r == 0) widen(*a.ranges[i], v);
                break;
            }
            case 4:
            case 5:
            case 6: {
                double v;
                if (reader->GetValueDate(h, &v, type) == 0) widen(*a.ranges[i], v);
                break;
            }
            default: {
                if (type == 1 && ordered[static_cast<size_t>(i)]) break;
                if (text.read(*reader, h)) return report(kError);
                KVGatherValue(values[static_cast<size_t>(i)], text.first, text.length(),
                              *a.valueNames[i], a.valueLabels[i]);
                break;
            }
            }
        }
    }
    return 0;
}

// The lists and ranges must already be filled. The data file is opened before the source, and the
// header, which carries the case count, goes out before the first record.
int KVSasConversion::secondPass(const char* path) {
    KVAttributeArray& a = *attributeArray;
    const int32_t n = a.names.getCount();
    if (int r = CheckAttributeTypes()) return r;
    if (int r = OpenDataFile(path)) return r;
    T_KVList<int32_t> handles;
    if (int r = begin(handles)) return r;
    // Stays -1 when the conversion has no weight; each record then weighs 1.
    int32_t weightHandle = -1;
    if (frequencyIndex != -1 && reader->GetHandle(frequencyName, &weightHandle)) return kError;
    int32_t cases = 0;
    if (int r = reader->GetNumberofCases(&cases)) return r;
    if (int r = WriteHeader(*dataStream(), cases)) return r;

    std::vector<KVValueIndex> values(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        // Types outside 2 to 6 are written as codes. Filling the index in list order makes a
        // text's place its code: with the distinct entries low, mid, high, the text mid gets 1.
        if (a.types[i] < 2 || a.types[i] > 6) {
            const KVStrList& list = *a.valueNames[i];
            for (int32_t k = 0; k < list.getCount(); ++k)
                values[static_cast<size_t>(i)].insert(list[k], std::strlen(list[k]));
        }
    }

    const int32_t step = cases / 50 > 0 ? cases / 50 : 1;
    TextValue text;
    for (int32_t record = 0; record < cases; ++record) {
        if (int r = reader->ReadCaseRecord()) return r;
        if (record % step == 0 && Progress(static_cast<int>(int64_t{record} * 100 / cases)))
            return kAborted;
        double weight = 1.0;
        if (weightHandle >= 0) {
            double w;
            int r = reader->GetValue(weightHandle, &w);
            if (r == KVSasDatabase::kValueBadHandle) return report(kError);
            // A record whose weight cannot be read keeps the weight 1 rather than being dropped.
            if (r == 0) weight = w;
        }
        BeginRecord(weight);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t h = handles[i];
            const int32_t type = a.types[i];
            switch (type) {
            case 2: {
                int32_t v;
                int r = reader->GetValue(h, &v);
                if (r == KVSasDatabase::kValueBadHandle) return report(kError);
                if (r == 0 && !outside(*a.ranges[i], v))
                    PutCode(i, v);
                else
                    PutUnknown(i);
                break;
            }
            case 3:
            case 4:
            case 5:
            case 6: {
                double v;
                int r = type == 3 ? reader->GetValue(h, &v) : reader->GetValueDate(h, &v, type);
                // The two calls have separate codes for a bad handle, so the result is compared
                // with the code of the call that was made.
                const int bad = type == 3 ? int{KVSasDatabase::kValueBadHandle}
                                          : int{KVSasDatabase::kDateBadHandle};
                if (r == bad) return report(kError);
                if (r == 0 && !outside(*a.ranges[i], v))
                    PutReal(i, v);
                else
                    PutUnknown(i);
                break;
            }
            default: {
                if (text.read(*reader, h)) return report(kError);
                // An empty text, or one that is not in the list, keeps this code.
                int32_t code = kUnknownInteger;
                if (text.length()) {
                    int32_t found = values[static_cast<size_t>(i)].find(text.first, text.length());
                    if (found >= 0) code = found;
                }
                PutCode(i, code);
                break;
            }
            }
        }
        if (int w = EndRecord()) return w;
    }
    return CloseDataFile();
}
