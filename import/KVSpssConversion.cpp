#include "import/KVSpssConversion.h"

#include <cstring>
#include <vector>

#include "data/KVAttributeArray.h"
#include "data/KVBinStream.h"
#include "data/KVError.h"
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
    ReportInto(KVSpssDatabase* r, KVError* error) : reader(r), saved(r->getError()) {
        reader->setError(error);
    }
    ~ReportInto() { reader->setError(saved); }
};

} // namespace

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

int KVSpssConversion::caseCount(int32_t* count) {
    if (KVSpssGetNumberofCases(reader->GetFileHandle(), count) != kSpssOk) return report(kError);
    if (*count < 1) {
        if (m_error) m_error->error(reader->getErrorMessage(KVSpssDatabase::kVersion));
        return KVSpssDatabase::kVersion;
    }
    return 0;
}

int KVSpssConversion::firstPass() {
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
    std::vector<bool> ordered(static_cast<size_t>(n), false);
    for (int32_t i = 0; i < n; ++i)
        if (a.types[i] == 1) ordered[static_cast<size_t>(i)] = ReplaceOrderedSymbolic(i) == 0;

    const int32_t step = count / 50 > 0 ? count / 50 : 1;
    for (int32_t c = 0; c < count; ++c) {
        if (reader->ReadCase() != 0) return report(kError);
        if (c % step == 0 && Progress(static_cast<int>(int64_t{c} * 100 / count)))
            return kAborted;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t type = a.types[i];
            const double h = handles[i];
            double v = 0;
            bool have = false;
            if (type == 2) {
                int32_t iv = 0;
                int r = reader->GetValue(h, &iv);
                if (r == KVSpssDatabase::kInvalid) return report(kError);
                if (r == 0) v = iv, have = true;
            } else if (type >= 3 && type <= 6) {
                int r = reader->GetValue(h, &v);
                if (r == KVSpssDatabase::kInvalid) return report(kError);
                if (r == 0) {
                    if (reader->ConvertToFormat(type, &v)) return report(kError);
                    have = true;
                }
            } else if (!(type == 1 && ordered[static_cast<size_t>(i)])) {
                const char* text = nullptr;
                size_t length = 0;
                if (reader->GetText(h, &text, &length)) return report(kError);
                const char* first = text;
                const char* end = text + length;
                KVTrimSpan(first, end);
                KVGatherValue(values[static_cast<size_t>(i)], first,
                              static_cast<size_t>(end - first), *a.valueNames[i],
                              a.valueLabels[i]);
            }
            if (have) {
                T_KVList<double>& range = *a.ranges[i];
                if (v < range[0]) range[0] = v;
                if (v > range[1]) range[1] = v;
            }
        }
    }
    return 0;
}

int KVSpssConversion::secondPass(const char* path) {
    KVAttributeArray& a = *attributeArray;
    const int32_t n = a.names.getCount();
    if (int r = CheckAttributeTypes()) return r;
    if (int r = OpenDataFile(path)) return r;
    if (int r = spssImport->Reopen()) return r;
    T_KVList<double> handles;
    if (int r = reader->GetHandles(a.names, handles)) return r;
    const int file = reader->GetFileHandle();
    double weightHandle = 0;
    if (frequencyIndex != -1 &&
        KVSpssGetVarHandle(file, frequencyName, &weightHandle) != kSpssOk)
        return report(kError);
    int32_t count = 0;
    if (int r = caseCount(&count)) return r;
    if (int r = WriteHeader(*dataStream(), count)) return r;

    std::vector<KVValueIndex> values(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        if (a.types[i] < 2 || a.types[i] > 6) {
            const KVStrList& list = *a.valueNames[i];
            for (int32_t k = 0; k < list.getCount(); ++k)
                values[static_cast<size_t>(i)].insert(list[k], std::strlen(list[k]));
        }
    }

    const int32_t step = count / 50 > 0 ? count / 50 : 1;
    for (int32_t c = 0; c < count; ++c) {
        if (reader->ReadCase() != 0) return report(kError);
        if (c % step == 0 && Progress(static_cast<int>(int64_t{c} * 100 / count)))
            return kAborted;
        double weight = 1.0;
        if (frequencyIndex != -1) {
            double w = 0;
            int r = reader->GetValue(weightHandle, &w);
            if (r == KVSpssDatabase::kInvalid) return report(kError);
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
                int32_t code = kUnknownInteger;
                if (first != end) {
                    int32_t found =
                        values[static_cast<size_t>(i)].find(first, static_cast<size_t>(end - first));
                    if (found >= 0) code = found;
                }
                PutCode(i, code);
            }
        }
        if (int w = EndRecord()) return w;
    }
    return CloseDataFile();
}
