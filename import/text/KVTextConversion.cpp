#include "import/text/KVTextConversion.h"

#include <cstring>

#include "data/KVAttributeArray.h"
#include "data/KVError.h"
#include "import/KVConversionPasses.h"
#include "import/text/KVTextImport.h"
#include "util/KVText.h"

KVTextConversion::KVTextConversion(KVTextImport* imp, KVProgressCallback callback, void* user,
                                   KVError* error)
    : KVDBConversion(imp, callback, user, error), textImport(imp),
      reader(imp->getTextImportDatabase()) {}

KVTextConversion::~KVTextConversion() = default;

int KVTextConversion::CompleteAttributeArray() {
    return RunFirstPass([this] { return ScanRecords(*this); });
}

int KVTextConversion::ImportData(const char* path) {
    return RunSecondPass([this, path] { return WriteRecords(*this, path); });
}

int KVTextConversion::OpenSource(Pass which) {
    pass = which;
    if (pass == kFirstPass) {
        InitCases();
        counted = false;
    }
    if (int r = textImport->Reopen()) return r;
    if (pass == kFirstPass) {
        total = reader->GetTotalSize();
        reported = 0;
        stamp = reader->GetStamp();
    } else if (counted && !(reader->GetStamp() == stamp)) {
        return report(kSourceChanged);
    }
    handles.clear();
    if (int r = reader->GetHandles(attributeArray->names, &handles)) return r;
    weightHandle = -1;
    if (pass == kSecondPass && frequencyIndex != -1)
        return reader->GetHandle(frequencyName, &weightHandle);
    return 0;
}

int KVTextConversion::CountRecords(Pass which, int32_t& count) {
    // The first pass counts the records as it reads them.
    count = which == kFirstPass ? -1 : caseCount;
    return 0;
}

int KVTextConversion::NextRecord() {
    int r = reader->ReadCaseRecord();
    if (r == KVTextDatabase::kEnd) return kNoMoreRecords;
    if (r == 0 && pass == kFirstPass) AddOneCase();
    return r;
}

int KVTextConversion::EndOfRecords(Pass which) {
    if (which == kFirstPass) {
        if (caseCount == 0) {
            // A file of names only would make a data base without records.
            if (m_error) m_error->error(reader->getErrorMessage(KVTextDatabase::kNoData));
            return KVTextDatabase::kNoData;
        }
        counted = true;
        return 0;
    }
    // The header holds the first pass's count: a longer file is refused.
    int r = reader->ReadCaseRecord();
    if (r == 0) return report(kSourceChanged);
    return r == KVTextDatabase::kEnd ? 0 : r;
}

int KVTextConversion::RecordProgress(Pass which, int32_t index, int32_t count) {
    if (which == kSecondPass) return KVDBConversion::RecordProgress(which, index, count);
    // The first pass knows the size of the file, not its records.
    const int64_t step = total / 50 > 0 ? total / 50 : 1;
    const int64_t position = reader->GetReadSize();
    if (reported + step >= position || total == 0) return ProgressDue();
    reported = position;
    const int64_t percent = position * 100 / total;
    return Progress(static_cast<int>(percent > 100 ? 100 : percent));
}

KVDBConversion::ValueState KVTextConversion::ReadInteger(int32_t object, int32_t& value) {
    return reader->GetValue(handles[object], &value) == 0 ? kValue : kNoValue;
}

KVDBConversion::ValueState KVTextConversion::ReadReal(int32_t object, int32_t type, double& value) {
    const int32_t h = handles[object];
    const int r =
        type == kKVReal ? reader->GetValue(h, &value) : reader->GetValueDate(h, &value, type);
    return r == 0 ? kValue : kNoValue;
}

KVDBConversion::ValueState KVTextConversion::ReadText(int32_t object, const char*& text,
                                                      size_t& length) {
    const char* field = reader->GetField(handles[object]);
    if (!field) return kNoValue;
    const char* last = field + std::strlen(field);
    KVTrimSpan(field, last);
    text = field;
    length = static_cast<size_t>(last - field);
    return kValue;
}

KVDBConversion::ValueState KVTextConversion::ReadWeight(double& weight) {
    return reader->GetValue(weightHandle, &weight) == 0 ? kValue : kNoValue;
}
