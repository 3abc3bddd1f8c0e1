/*
 * Supplies the record and value readers that the two passes of the base conversion call. Each pass
 * reopens the source through OpenSource, which fetches one handle per object, and the value
 * readers then index those handles by object number. Reader codes become value states here: a
 * usable value, none, or a bad one. The identity of the source file, noted when records can be
 * kept, later tells whether they still match the file.
 */
#include "import/spss/KVSpssConversion.h"

#include <sys/stat.h>

#include "data/KVAttributeArray.h"
#include "data/KVError.h"
#include "import/KVConversionPasses.h"
#include "import/spss/KVSpssDatabase.h"
#include "import/spss/KVSpssIO.h"
#include "import/spss/KVSpssImport.h"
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
    // Restoring in the destructor covers each way out of a pass, so the reader is not left
    // pointing at the conversion's collector.
    ~ReportInto() { reader->setError(saved); }
};

} // namespace

// Nanoseconds count as well as seconds, so a rewrite of equal size within the same second still
// differs where the file system records it.
bool KVSpssConversion::SourceId::operator==(const SourceId& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
}

KVSpssConversion::KVSpssConversion(KVSpssImport* imp, KVProgressCallback callback, void* user,
                                   KVError* error)
    : KVDBConversion(imp, callback, user, error), spssImport(imp),
      reader(imp->getSpssImportDatabase()) {}

KVSpssConversion::~KVSpssConversion() = default;

int KVSpssConversion::CompleteAttributeArray() {
    ReportInto into(reader, m_error);
    return RunFirstPass([this] { return ScanRecords(*this); });
}

int KVSpssConversion::ImportData(const char* path) {
    ReportInto into(reader, m_error);
    return RunSecondPass([this, path] { return WriteRecords(*this, path); });
}

// Leaves *id untouched and returns false when there is no path or the file cannot be examined.
bool KVSpssConversion::sourceId(SourceId* id) const {
    struct stat st;
    const char* path = spssImport->getOldDatabasePath();
    if (!path || ::stat(path, &st) != 0) return false;
    *id = SourceId{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    return true;
}

int KVSpssConversion::OpenSource(Pass pass) {
    if (int r = spssImport->Reopen()) return r;
    // GetHandles appends, so handles of the previous pass must go first or handles[object] would
    // still find the old ones.
    handles.clear();
    if (int r = reader->GetHandles(attributeArray->names, handles)) return r;
    // The weight is looked up here for the second pass only; in the first pass CanKeepRecords does
    // it.
    if (pass == kSecondPass && frequencyIndex != -1 &&
        KVSpssGetVarHandle(reader->GetFileHandle(), frequencyName, &weightHandle) != kSpssOk)
        return report(kError);
    return 0;
}

int KVSpssConversion::CountRecords(Pass, int32_t& count) {
    if (KVSpssGetNumberofCases(reader->GetFileHandle(), &count) != kSpssOk) return report(kError);
    if (count < 1) {
        if (m_error) m_error->error(reader->getErrorMessage(KVSpssDatabase::kVersion));
        return KVSpssDatabase::kVersion;
    }
    return 0;
}

// The precise cause goes into the reader's message, while the pass itself sees just kError.
int KVSpssConversion::caseFailure(int code) {
    reader->ReportCaseFailure(code);
    return kError;
}

int KVSpssConversion::NextRecord() {
    if (int r = reader->ReadCase()) return caseFailure(r);
    return 0;
}

// One more read must answer kSpssNoMoreCases. A surplus case makes ReadCase return 0, which is not
// that code and so is reported as a read error.
int KVSpssConversion::EndOfRecords(Pass) {
    // A file holding more than its header says, or failing after its last case, is refused
    // here as when read whole.
    if (int r = reader->ReadCase(); r != kSpssNoMoreCases) return caseFailure(r);
    return 0;
}

// A weight variable that cannot be found does not fail the first pass; the records are merely not
// kept, and the error surfaces when the second pass opens the source.
bool KVSpssConversion::CanKeepRecords() {
    if (!sourceId(&keptSource)) return false;
    return frequencyIndex == -1 ||
           KVSpssGetVarHandle(reader->GetFileHandle(), frequencyName, &weightHandle) == kSpssOk;
}

// A source that can no longer be examined counts as changed.
bool KVSpssConversion::SourceUnchanged() const {
    SourceId now;
    return sourceId(&now) && now == keptSource;
}

KVDBConversion::ValueState KVSpssConversion::ReadInteger(int32_t object, int32_t& value) {
    const int r = reader->GetValue(handles[object], &value);
    if (r == KVSpssDatabase::kInvalid) return kBadValue;
    return r == 0 ? kValue : kNoValue;
}

KVDBConversion::ValueState KVSpssConversion::ReadReal(int32_t object, int32_t type, double& value) {
    const int r = reader->GetValue(handles[object], &value);
    if (r == KVSpssDatabase::kInvalid) return kBadValue;
    if (r != 0) return kNoValue;
    // The value is converted in place, and one that fits no date or time is bad rather than
    // absent.
    return reader->ConvertToFormat(type, &value) ? kBadValue : kValue;
}

// The result points into the reader's own storage and is trimmed by moving its ends, so it must be
// used before the next read and by its length, not up to a NUL. A missing number arrives as an
// empty text, not as kNoValue.
KVDBConversion::ValueState KVSpssConversion::ReadText(int32_t object, const char*& text,
                                                      size_t& length) {
    const char* first = nullptr;
    size_t stored = 0;
    if (reader->GetText(handles[object], &first, &stored)) return kBadValue;
    const char* last = first + stored;
    KVTrimSpan(first, last);
    text = first;
    length = static_cast<size_t>(last - first);
    return kValue;
}

KVDBConversion::ValueState KVSpssConversion::ReadWeight(double& weight) {
    const int r = reader->GetValue(weightHandle, &weight);
    if (r == KVSpssDatabase::kInvalid) return kBadValue;
    return r == 0 ? kValue : kNoValue;
}
