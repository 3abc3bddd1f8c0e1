/*
 * Turns a text source into records in two passes over the same reader. The first counts the cases
 * and gathers the value lists of symbolic attributes and the ranges of the others; the second
 * reads the source again and writes the records, coding symbols by those lists and checking
 * numbers against those ranges. The passes are tied together by the case count and by a stamp of
 * the source, and the second refuses a source that no longer matches.
 */
#include "import/KVTextConversion.h"

#include <cstring>
#include <vector>

#include "data/KVAttributeArray.h"
#include "data/KVBinStream.h"
#include "data/KVError.h"
#include "import/KVTextImport.h"
#include "import/KVValueIndex.h"
#include "util/KVText.h"

namespace {

// The field without surrounding white space, as [first, last).
inline void trimmed(const char* field, const char*& first, const char*& last) {
    // Both passes trim through here, so a text is looked up in the same form in which it was
    // gathered. The result points into the field; nothing is copied.
    first = field;
    last = field + std::strlen(field);
    KVTrimSpan(first, last);
}

} // namespace

KVTextConversion::KVTextConversion(KVTextImport* imp, KVProgressCallback callback, void* user,
                                   KVError* error)
    : KVDBConversion(imp, callback, user, error), textImport(imp),
      reader(imp->getTextImportDatabase()) {}

KVTextConversion::~KVTextConversion() = default;

int KVTextConversion::CompleteAttributeArray() {
    return RunFirstPass([this] { return firstPass(); });
}

int KVTextConversion::ImportData(const char* path) {
    return RunSecondPass([this, path] { return secondPass(path); });
}

int KVTextConversion::firstPass() {
    InitCases();
    // Stays false if the pass ends early, so that secondPass does not compare with the stamp of an
    // incomplete pass.
    counted = false;
    KVAttributeArray& a = *attributeArray;
    const int32_t n = a.names.getCount();
    if (int r = CheckAttributeTypes()) return r;
    if (int r = textImport->Reopen()) return r;
    const int64_t total = reader->GetTotalSize();
    stamp = reader->GetStamp();
    T_KVList<int32_t> handles;
    if (int r = reader->GetHandles(a.names, &handles)) return r;
    InitEmptyAttArray(n);

    std::vector<KVValueIndex> values(static_cast<size_t>(n));
    std::vector<bool> ordered(static_cast<size_t>(n), false);
    // Where ReplaceOrderedSymbolic returns 0, the attribute is marked, and the loop below gathers
    // no values for it.
    for (int32_t i = 0; i < n; ++i)
        if (a.types[i] == 1) ordered[static_cast<size_t>(i)] = ReplaceOrderedSymbolic(i) == 0;

    // Progress is reported about every fiftieth of the source: every 100 units for a size of 5000.
    // The minimum of 1 serves sources smaller than 50.
    const int64_t step = total / 50 > 0 ? total / 50 : 1;
    int64_t last = 0;
    for (;;) {
        int r = reader->ReadCaseRecord();
        if (r == KVTextDatabase::kEnd) break;
        if (r) return r;
        AddOneCase();
        const int64_t position = reader->GetReadSize();
        // The test for 0 guards the division below. The percentage is capped because the position
        // read may pass the total.
        if (last + step < position && total != 0) {
            last = position;
            int64_t percent = position * 100 / total;
            if (Progress(static_cast<int>(percent > 100 ? 100 : percent))) return kAborted;
        }
        for (int32_t i = 0; i < n; ++i) {
            const int32_t type = a.types[i];
            const int32_t h = handles[i];
            double v;
            bool have = false;
            switch (type) {
            case 2: {
                int32_t iv;
                // A field that does not yield a value leaves have false and so does not touch the
                // range.
                if (reader->GetValue(h, &iv) == 0) v = iv, have = true;
                break;
            }
            case 3:
                have = reader->GetValue(h, &v) == 0;
                break;
            case 4:
            case 5:
            case 6:
                have = reader->GetValueDate(h, &v, type) == 0;
                break;
            default: {
                if (type == 1 && ordered[static_cast<size_t>(i)]) break;
                const char* field = reader->GetField(h);
                if (!field) break;
                const char *first, *end;
                trimmed(field, first, end);
                KVGatherValue(values[static_cast<size_t>(i)], first,
                              static_cast<size_t>(end - first), *a.valueNames[i], a.valueLabels[i]);
                break;
            }
            }
            if (have) {
                T_KVList<double>& range = *a.ranges[i];
                // Two separate tests, not an else, since a single value may have to move both
                // bounds.
                if (v < range[0]) range[0] = v;
                if (v > range[1]) range[1] = v;
            }
        }
    }
    if (caseCount == 0) {
        // A file of names only would make a data base without records.
        if (m_error) m_error->error(reader->getErrorMessage(KVTextDatabase::kNoData));
        return KVTextDatabase::kNoData;
    }
    // From here on the stamp and the case count describe a complete pass, and secondPass may hold
    // the source to them.
    counted = true;
    return 0;
}

int KVTextConversion::secondPass(const char* path) {
    KVAttributeArray& a = *attributeArray;
    const int32_t n = a.names.getCount();
    if (int r = CheckAttributeTypes()) return r;
    if (int r = OpenDataFile(path)) return r;
    if (int r = textImport->Reopen()) return r;
    // Checked after the reopening and before the header is written, so a changed source is refused
    // before any record is.
    if (counted && !(reader->GetStamp() == stamp)) return report(kSourceChanged);
    T_KVList<int32_t> handles;
    if (int r = reader->GetHandles(a.names, &handles)) return r;
    // -1 means no weighting; the records then get the weight 1.
    int32_t weightHandle = -1;
    if (frequencyIndex != -1) {
        if (int r = reader->GetHandle(frequencyName, &weightHandle)) return r;
    }
    KVBinStream& out = *dataStream();
    if (int r = WriteHeader(out, caseCount)) return r;

    std::vector<KVValueIndex> values(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        // Types outside 2 to 6 are symbolic. Their values go in by list order, and what find
        // returns for a text later is written as its code.
        if (a.types[i] < 2 || a.types[i] > 6) {
            const KVStrList& list = *a.valueNames[i];
            for (int32_t k = 0; k < list.getCount(); ++k)
                values[static_cast<size_t>(i)].insert(list[k], std::strlen(list[k]));
        }
    }

    const int32_t step = caseCount / 50 > 0 ? caseCount / 50 : 1;
    for (int32_t record = 0; record < caseCount; ++record) {
        int r = reader->ReadCaseRecord();
        // The header already holds the first pass's count: a shorter file is refused.
        if (r == KVTextDatabase::kEnd) return report(kSourceChanged);
        if (r) return r;
        // Widened to 64 bits because record * 100 passes the int32_t range from about 21 million
        // records on. With 1000 cases the step is 20, and record 40 reports 4 percent.
        if (record % step == 0 && Progress(static_cast<int>(int64_t{record} * 100 / caseCount)))
            return kAborted;
        double weight = 1.0;
        if (weightHandle >= 0) {
            double w;
            // A weight that cannot be read leaves the record at 1.
            if (reader->GetValue(weightHandle, &w) == 0) weight = w;
        }
        BeginRecord(weight);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t type = a.types[i];
            const int32_t h = handles[i];
            switch (type) {
            case 2: {
                int32_t v;
                const T_KVList<double>& range = *a.ranges[i];
                // Both bounds belong to the range. A value outside it is written as unknown, like
                // one that cannot be read.
                if (reader->GetValue(h, &v) == 0 && !(v < range[0] || v > range[1]))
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
                // Dates and times go through GetValueDate with their type, as in the first pass,
                // so that they are on the same scale as the range.
                int got = type == 3 ? reader->GetValue(h, &v) : reader->GetValueDate(h, &v, type);
                const T_KVList<double>& range = *a.ranges[i];
                if (got == 0 && !(v < range[0] || v > range[1]))
                    PutReal(i, v);
                else
                    PutUnknown(i);
                break;
            }
            default: {
                const char* field = reader->GetField(h);
                // Remains the code for a missing field, one that is empty after trimming, and a
                // text that is not in the list.
                int32_t code = KVDBConversion::kUnknownInteger;
                if (field) {
                    const char *first, *end;
                    trimmed(field, first, end);
                    if (first != end) {
                        int32_t found = values[static_cast<size_t>(i)].find(
                            first, static_cast<size_t>(end - first));
                        if (found >= 0) code = found;
                    }
                }
                PutCode(i, code);
                break;
            }
            }
        }
        if (int w = EndRecord()) return w;
    }
    // One more read must meet the end. A further case means the source has grown, and the header's
    // count would be too small.
    int r = reader->ReadCaseRecord();
    if (r == 0) return report(kSourceChanged);
    if (r != KVTextDatabase::kEnd) return r;
    return CloseDataFile();
}
