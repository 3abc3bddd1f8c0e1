/*
 * Converts an SPSS file in two passes and, where it can, spares the second one from reading the
 * file again. The first pass gathers texts and ranges into the attribute array and also puts each
 * case as a fixed-size row into a store. The second pass writes from those rows if the objects,
 * the weight and the source file are still the same, and otherwise reads the file anew. Rows hold
 * text positions and unfiltered numbers, not final codes, so lists and ranges changed between the
 * passes take effect on either route.
 */
#include "import/KVSpssConversion.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "data/KVAttributeArray.h"
#include "data/KVBinStream.h"
#include "data/KVError.h"
#include "import/KVCaseStore.h"
#include "import/KVSpssDatabase.h"
#include "import/KVSpssIO.h"
#include "import/KVSpssImport.h"
#include "import/KVValueIndex.h"
#include "util/KVText.h"

namespace {

// Points the reader at the conversion's collector for the length of a pass, so what goes
// wrong reaches the caller that shows the conversion's errors.
struct ReportInto {
    KVSpssDatabase* reader;
    KVError* saved;
    // The old collector is put back by the destructor, so that each early return of a pass
    // restores it too.
    ReportInto(KVSpssDatabase* r, KVError* error) : reader(r), saved(r->getError()) {
        reader->setError(error);
    }
    ~ReportInto() { reader->setError(saved); }
};

// Which file a path names and whether it was written since.
struct SourceId {
    dev_t device = 0;
    ino_t inode = 0;
    // No file has a negative size, so an id that was never filled matches no real file.
    off_t size = -1;
    struct timespec modified = {0, 0};
    // Device and inode show that another file has taken the path; size and modification time, down
    // to the nanosecond, show that the same file was written to.
    bool operator==(const SourceId& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

bool sourceId(const char* path, SourceId* id) {
    struct stat st;
    if (!path || ::stat(path, &st) != 0) return false;
    *id = SourceId{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    return true;
}

// Every type outside 2 to 6 is handled as text, which must agree with the last branch of the type
// tests in the passes.
bool isText(int32_t type) {
    return type < 2 || type > 6;
}

// Integers and codes take four bytes of a kept row, reals eight.
size_t keptSize(int32_t type) {
    return type >= 3 && type <= 6 ? 8 : 4;
}

// Values are copied bytewise because a row is packed: a real may start at offset 12, where direct
// access through a double pointer would be misaligned.
void put32(unsigned char* p, int32_t v) {
    std::memcpy(p, &v, 4);
}
void put64(unsigned char* p, double v) {
    std::memcpy(p, &v, 8);
}
int32_t get32(const unsigned char* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
double get64(const unsigned char* p) {
    double v;
    std::memcpy(&v, p, 8);
    return v;
}

} // namespace

// One kept row a case: its weight when the conversion has one, then per object the whole
// number (INT32_MIN unknown), the real after date conversion (NaN unknown) or the position
// of its trimmed text among the distinct texts met (-1 for the empty text).
struct KVSpssConversion::Kept {
    // Rows are all of one size, fixed when the store is made from the types below.
    std::unique_ptr<KVCaseStore> store;
    SourceId source;
    int32_t count = 0;
    // Types and names as they were when the rows were written. The row layout follows from them,
    // so a difference makes the rows unusable.
    std::vector<int32_t> types;
    std::vector<std::string> names;
    int32_t frequencyIndex = -1;
    std::string frequencyName;
    // When true, each row starts with eight bytes of weight and the first object begins at offset
    // 8.
    bool weighted = false;
    std::vector<size_t> offsets;                 // of each object in a row
    std::vector<std::vector<std::string>> texts; // of each text object, by position
};

KVSpssConversion::KVSpssConversion(KVSpssImport* imp, KVProgressCallback callback, void* user,
                                   KVError* error)
    : KVDBConversion(imp, callback, user, error), spssImport(imp),
      reader(imp->getSpssImportDatabase()) {}

KVSpssConversion::~KVSpssConversion() = default;

int KVSpssConversion::CompleteAttributeArray() {
    ReportInto into(reader, m_error);
    return RunFirstPass([this] { return firstPass(); });
}

int KVSpssConversion::ImportData(const char* path) {
    ReportInto into(reader, m_error);
    return RunSecondPass([this, path] { return secondPass(path); });
}

// A count below 1 is refused with the reader's version message, so callers may divide by the
// count.
int KVSpssConversion::caseCount(int32_t* count) {
    if (KVSpssGetNumberofCases(reader->GetFileHandle(), count) != kSpssOk) return report(kError);
    if (*count < 1) {
        if (m_error) m_error->error(reader->getErrorMessage(KVSpssDatabase::kVersion));
        return KVSpssDatabase::kVersion;
    }
    return 0;
}

// The reader turns its own code into a message, and the caller gets kError, so a reader's code is
// not mistaken for one of the conversion's results.
int KVSpssConversion::caseFailure(int code) {
    reader->ReportCaseFailure(code);
    return kError;
}

int KVSpssConversion::firstPass() {
    // Rows of an earlier run go first. If this pass fails further on, the second pass then finds
    // none and reads the file.
    kept.reset();
    KVAttributeArray& a = *attributeArray;
    const int32_t n = a.names.getCount();
    if (int r = CheckAttributeTypes()) return r;
    if (int r = spssImport->Reopen()) return r;
    T_KVList<double> handles;
    if (int r = reader->GetHandles(a.names, handles)) return r;
    InitEmptyAttArray(n);
    int32_t count = 0;
    if (int r = caseCount(&count)) return r;

    std::vector<KVValueIndex> values(static_cast<size_t>(n));
    // Marks the objects of type 1 whose list ReplaceOrderedSymbolic has already supplied. Their
    // texts are still numbered for the kept rows but are not added to the list.
    std::vector<bool> ordered(static_cast<size_t>(n), false);
    for (int32_t i = 0; i < n; ++i)
        if (a.types[i] == 1) ordered[static_cast<size_t>(i)] = ReplaceOrderedSymbolic(i) == 0;

    // What is read is kept for the second pass when a store can be had; without one the
    // second pass reads the file again.
    auto keep = std::make_unique<Kept>();
    double weightHandle = 0;
    {
        Kept& k = *keep;
        k.count = count;
        k.frequencyIndex = frequencyIndex;
        k.frequencyName = static_cast<const char*>(frequencyName);
        k.weighted = frequencyIndex != -1;
        // Offsets are running sums of the sizes before them. With a weight and the types 2, 3 and
        // 1 they are 8, 12 and 20, and the row is 24 bytes long.
        size_t size = k.weighted ? 8 : 0;
        for (int32_t i = 0; i < n; ++i) {
            k.types.push_back(a.types[i]);
            k.names.emplace_back(a.names[i]);
            k.offsets.push_back(size);
            size += keptSize(a.types[i]);
        }
        k.texts.resize(static_cast<size_t>(n));
        k.store = std::make_unique<KVCaseStore>(size);
        // The file is identified before its first case is read, so that a change during the pass
        // shows at the end. A failure here, even an unknown weight variable, only gives up the
        // keeping; the second pass looks the weight up again and reports it.
        if (!sourceId(spssImport->getOldDatabasePath(), &k.source) || !k.store->open() ||
            (k.weighted &&
             KVSpssGetVarHandle(reader->GetFileHandle(), frequencyName, &weightHandle) != kSpssOk))
            keep.reset();
    }

    // Gives about fifty progress calls: 1000 cases make a step of 20, and fewer than 50 make it 1,
    // since a step of 0 would divide by zero below.
    const int32_t step = count / 50 > 0 ? count / 50 : 1;
    for (int32_t c = 0; c < count; ++c) {
        if (int r = reader->ReadCase()) return caseFailure(r);
        if (c % step == 0 && Progress(static_cast<int>(int64_t{c} * 100 / count))) return kAborted;
        unsigned char* row = keep ? keep->store->append() : nullptr;
        // A store short of one row is of no use to the second pass, so it is dropped whole. The
        // pass itself goes on gathering, with row null from here to the end.
        if (keep && !row) keep.reset();
        if (row && keep->weighted) {
            double w = 0;
            int r = reader->GetValue(weightHandle, &w);
            if (r == KVSpssDatabase::kInvalid) {
                // The second pass reads the file again and meets this there.
                keep.reset();
                row = nullptr;
            } else {
                // A missing weight is stored as 1, the value the second pass uses when it reads
                // the file itself.
                put64(row, r == 0 ? w : 1.0);
            }
        }
        for (int32_t i = 0; i < n; ++i) {
            const int32_t type = a.types[i];
            const double h = handles[i];
            // Null when nothing is being kept; each store into the row below is guarded by it.
            unsigned char* at = row ? row + keep->offsets[static_cast<size_t>(i)] : nullptr;
            double v = 0;
            bool have = false;
            if (type == 2) {
                int32_t iv = 0;
                int r = reader->GetValue(h, &iv);
                if (r == KVSpssDatabase::kInvalid) return report(kError);
                if (r == 0) v = iv, have = true;
                if (at) put32(at, r == 0 ? iv : std::numeric_limits<int32_t>::min());
            } else if (type >= 3 && type <= 6) {
                int r = reader->GetValue(h, &v);
                if (r == KVSpssDatabase::kInvalid) return report(kError);
                if (r == 0) {
                    // The conversion comes before both the range and the row, so both hold the
                    // converted value and the second pass can compare them directly.
                    if (reader->ConvertToFormat(type, &v)) return report(kError);
                    have = true;
                }
                // r is still the result of GetValue, so NaN is stored exactly when the case had no
                // value.
                if (at) put64(at, r == 0 ? v : std::numeric_limits<double>::quiet_NaN());
            } else {
                const bool gather = !(type == 1 && ordered[static_cast<size_t>(i)]);
                // With the list supplied and no row to fill, the text would serve nothing, so it
                // is not even fetched.
                if (!gather && !at) continue;
                const char* text = nullptr;
                size_t length = 0;
                if (reader->GetText(h, &text, &length)) return report(kError);
                const char* first = text;
                const char* end = text + length;
                KVTrimSpan(first, end);
                const size_t trimmed = static_cast<size_t>(end - first);
                int32_t position = -1;
                bool added = false;
                // This index numbers the distinct texts from 0 in the order met, for gathered and
                // supplied lists alike.
                KVValueIndex& seen = values[static_cast<size_t>(i)];
                if (gather) {
                    added = KVGatherValue(seen, first, trimmed, *a.valueNames[i], a.valueLabels[i],
                                          &position);
                } else if (trimmed) {
                    // Only the numbering is needed here; the supplied list stays as it is. An
                    // empty text is not inserted and keeps position -1.
                    position = seen.insert(first, trimmed, &added);
                }
                if (at) {
                    // A text is stored only when new, which keeps its place in texts equal to its
                    // position: red, blue, red gives positions 0, 1, 0 and two stored texts. This
                    // holds because keeping starts with the first case and is never resumed once
                    // dropped.
                    if (added) keep->texts[static_cast<size_t>(i)].emplace_back(first, trimmed);
                    put32(at, position);
                }
            }
            // Stays false for texts and for cases without a value, so neither touches a range.
            if (have) {
                T_KVList<double>& range = *a.ranges[i];
                if (v < range[0]) range[0] = v;
                if (v > range[1]) range[1] = v;
            }
        }
    }
    // A file holding more than its header says, or failing after its last case, is refused
    // here as when read whole.
    if (int r = reader->ReadCase(); r != kSpssNoMoreCases) return caseFailure(r);
    // The rows are handed over only if the store finished well and the file is still the one
    // identified before reading. Otherwise they are freed on return, and the pass still succeeds.
    SourceId now;
    if (keep && keep->store->finish() && sourceId(spssImport->getOldDatabasePath(), &now) &&
        now == keep->source)
        kept = std::move(keep);
    return 0;
}

// Compares what the row layout and its content depend on: number, order, names and types of the
// objects, the weight, and the source file. Lists and ranges are left out on purpose, because
// writeKept applies them afresh.
bool KVSpssConversion::keptStillHolds() const {
    if (!kept) return false;
    const KVAttributeArray& a = *attributeArray;
    const int32_t n = a.names.getCount();
    if (static_cast<size_t>(n) != kept->types.size() || frequencyIndex != kept->frequencyIndex ||
        kept->frequencyName != static_cast<const char*>(frequencyName))
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (a.types[i] != kept->types[static_cast<size_t>(i)] ||
            kept->names[static_cast<size_t>(i)] != a.names[i])
            return false;
    SourceId now;
    return sourceId(spssImport->getOldDatabasePath(), &now) && now == kept->source;
}

// Writes the data file from the rows alone, without opening the SPSS file. Call it only after
// keptStillHolds, since offsets and texts are indexed by the present object numbers.
int KVSpssConversion::writeKept() {
    const KVAttributeArray& a = *attributeArray;
    const int32_t n = a.names.getCount();
    const int32_t count = kept->count;
    if (int r = WriteHeader(*dataStream(), count)) return r;

    // The code of each kept text, from the value lists as they are now.
    std::vector<std::vector<int32_t>> codes(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        if (!isText(a.types[i])) continue;
        KVValueIndex index;
        const KVStrList& list = *a.valueNames[i];
        for (int32_t k = 0; k < list.getCount(); ++k)
            index.insert(list[k], std::strlen(list[k]));
        for (const std::string& t : kept->texts[static_cast<size_t>(i)]) {
            // Each distinct text is looked up once here instead of once a case. If red and blue
            // were kept and the list now holds only blue, red maps to kUnknownInteger and blue to
            // 0.
            const int32_t found = index.find(t.data(), t.size());
            codes[static_cast<size_t>(i)].push_back(found >= 0 ? found : kUnknownInteger);
        }
    }

    KVCaseStore& store = *kept->store;
    // The rows stay in place after writing, so a further import may use them again and has to
    // start from the first one.
    store.rewind();
    const int32_t step = count / 50 > 0 ? count / 50 : 1;
    for (int32_t c = 0; c < count; ++c) {
        const unsigned char* row = store.next();
        // The store must give exactly count rows, the number already written in the header, so
        // running out early is a failure.
        if (!row) return report(kError);
        if (c % step == 0 && Progress(static_cast<int>(int64_t{c} * 100 / count))) return kAborted;
        // The weight is read from the start of the row, and only when one was stored there;
        // otherwise those bytes belong to the first object.
        BeginRecord(kept->weighted ? get64(row) : 1.0);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t type = a.types[i];
            const unsigned char* at = row + kept->offsets[static_cast<size_t>(i)];
            const T_KVList<double>& range = *a.ranges[i];
            if (type == 2) {
                // A row has no result code beside the value, so the mark for unknown is tested
                // together with the range.
                const int32_t v = get32(at);
                if (v != kUnknownInteger && !(v < range[0] || v > range[1]))
                    PutCode(i, v);
                else
                    PutUnknown(i);
            } else if (type >= 3 && type <= 6) {
                const double v = get64(at);
                // NaN needs its own test: comparisons with it are false, so the range test alone
                // would let it through.
                if (!std::isnan(v) && !(v < range[0] || v > range[1]))
                    PutReal(i, v);
                else
                    PutUnknown(i);
            } else {
                const int32_t position = get32(at);
                const std::vector<int32_t>& map = codes[static_cast<size_t>(i)];
                // An empty text has position -1 and so becomes unknown without a lookup.
                PutCode(i, position >= 0 && static_cast<size_t>(position) < map.size()
                               ? map[static_cast<size_t>(position)]
                               : kUnknownInteger);
            }
        }
        if (int w = EndRecord()) return w;
    }
    return CloseDataFile();
}

// The data file is opened before the route is chosen, because both routes write their header to
// its stream.
int KVSpssConversion::secondPass(const char* path) {
    KVAttributeArray& a = *attributeArray;
    const int32_t n = a.names.getCount();
    if (int r = CheckAttributeTypes()) return r;
    if (int r = OpenDataFile(path)) return r;
    if (keptStillHolds()) return writeKept();
    // Rows that no longer fit are released before the file is read again.
    kept.reset();
    if (int r = spssImport->Reopen()) return r;
    T_KVList<double> handles;
    if (int r = reader->GetHandles(a.names, handles)) return r;
    const int file = reader->GetFileHandle();
    double weightHandle = 0;
    // Here a weight variable that cannot be found ends the conversion, whereas the first pass
    // merely stops keeping rows.
    if (frequencyIndex != -1 && KVSpssGetVarHandle(file, frequencyName, &weightHandle) != kSpssOk)
        return report(kError);
    int32_t count = 0;
    if (int r = caseCount(&count)) return r;
    if (int r = WriteHeader(*dataStream(), count)) return r;

    std::vector<KVValueIndex> values(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        if (isText(a.types[i])) {
            const KVStrList& list = *a.valueNames[i];
            for (int32_t k = 0; k < list.getCount(); ++k)
                values[static_cast<size_t>(i)].insert(list[k], std::strlen(list[k]));
        }
    }

    const int32_t step = count / 50 > 0 ? count / 50 : 1;
    for (int32_t c = 0; c < count; ++c) {
        if (int r = reader->ReadCase()) return caseFailure(r);
        if (c % step == 0 && Progress(static_cast<int>(int64_t{c} * 100 / count))) return kAborted;
        double weight = 1.0;
        if (frequencyIndex != -1) {
            double w = 0;
            int r = reader->GetValue(weightHandle, &w);
            if (r == KVSpssDatabase::kInvalid) return report(kError);
            // A case without a weight counts as 1 and is still written.
            if (r == 0) weight = w;
        }
        BeginRecord(weight);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t type = a.types[i];
            const double h = handles[i];
            if (type == 2) {
                int32_t v = 0;
                int r = reader->GetValue(h, &v);
                if (r == KVSpssDatabase::kInvalid) return report(kError);
                const T_KVList<double>& range = *a.ranges[i];
                if (r == 0 && !(v < range[0] || v > range[1]))
                    PutCode(i, v);
                else
                    PutUnknown(i);
            } else if (type >= 3 && type <= 6) {
                double v = 0;
                int r = reader->GetValue(h, &v);
                if (r == KVSpssDatabase::kInvalid) return report(kError);
                // Only a value that was read is converted, and it must be converted before the
                // range test, since the first pass gathered the range from converted values.
                if (r == 0 && reader->ConvertToFormat(type, &v)) return report(kError);
                const T_KVList<double>& range = *a.ranges[i];
                if (r == 0 && !(v < range[0] || v > range[1]))
                    PutReal(i, v);
                else
                    PutUnknown(i);
            } else {
                const char* text = nullptr;
                size_t length = 0;
                if (reader->GetText(h, &text, &length)) return report(kError);
                const char* first = text;
                const char* end = text + length;
                KVTrimSpan(first, end);
                // Stands for both an empty text and one missing from the list.
                int32_t code = kUnknownInteger;
                if (first != end) {
                    int32_t found = values[static_cast<size_t>(i)].find(
                        first, static_cast<size_t>(end - first));
                    if (found >= 0) code = found;
                }
                PutCode(i, code);
            }
        }
        if (int w = EndRecord()) return w;
    }
    // The same end test as in the first pass. It comes before the closing call, so a source that
    // does not end after the counted cases makes the import fail.
    if (int r = reader->ReadCase(); r != kSpssNoMoreCases) return caseFailure(r);
    return CloseDataFile();
}
