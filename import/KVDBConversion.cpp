/*
 * Carries out the steps of a two-pass conversion that do not depend on the source being read. The
 * first pass uses it to check types, set up empty ranges and value lists and start a store of kept
 * rows. The second opens the data file, writes the header, then records through the stream or by
 * positioned writes, and commits. The file, its stream, the record writer and a background write
 * are shared state: the header must precede the records, and a window still being written must end
 * before the file is committed or destroyed. Failures come back as nonzero codes, and progress
 * calls can abort a pass.
 */
#include "import/KVDBConversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <cstring>
#include <exception>
#include <future>
#include <new>
#include <string>

#include "data/KVAttributeArray.h"
#include "data/KVBinStream.h"
#include "data/KVError.h"
#include "data/KVFileError.h"
#include "data/KVMessageTables.h"
#include "import/KVCaseStore.h"
#include "import/KVConversionPasses.h"
#include "import/KVDBImport.h"
#include "import/KVImportFailure.h"
#include "import/KVNewFile.h"
#include "import/KVValueIndex.h"

namespace {

const _KVErrMsg s_conversionErrors[] = {
    {1, "Data import has been aborted."},
    {2, "An error occured during data import."},
    {3, "An error occured while writing the new project."},
    {4, "The source changed while it was being imported.\nNo data file was written."},
    {5, "The data file would be larger than 2 GB.\nNo data file was written."},
    {6, "The data file cannot replace the source it is made from."},
    {7, "An object to import has no valid type."},
    {8, "Record %s, object %s: this value is not among the values whose order was given:"},
    {-1, nullptr},
};

bool isValidType(int32_t type) {
    return type >= kKVSymbolic && type <= kKVDateTime;
}

} // namespace

const _KVErrMsg* KVDBConversion::_sArrayError = s_conversionErrors;
static KVMessageTableRegistrar s_registerConversion("KVDBConversion",
                                                    &KVDBConversion::_sArrayError);

// An index outside the importer's objects becomes -1, and both passes then give each record weight
// 1. The name is kept beside the index because keptMatches() compares both.
KVDBConversion::KVDBConversion(KVDBImport* imp, KVProgressCallback callback, void* user,
                               KVError* error)
    : KVFailer(error), importer(imp), attributeArray(imp->getAttributeArray()),
      frequencyIndex(imp->getFrequency()), progress(callback), userData(user) {
    if (frequencyIndex != -1) {
        if (frequencyIndex >= 0 && frequencyIndex < importer->getAttCount())
            frequencyName = importer->getAttName(frequencyIndex);
        else
            frequencyIndex = -1; // an index past the objects names no column
        importer->setInclude(frequencyIndex, 0);
    }
    importer->removeExclude();
}

// One window of records in flight. The thread reads these buffers by reference, so the struct
// stays on the heap. The future is declared last and so destroyed first: its destructor waits for
// the thread before the buffers are freed.
struct KVDBConversion::Placing {
    std::vector<std::vector<unsigned char>> rows; // the window being written, part by part
    int64_t bytes = 0;
    std::future<int> written; // errno, 0 once every part is written
};

KVDBConversion::KVDBConversion(KVDBImport* imp, KVError* error)
    : KVFailer(error), importer(imp), attributeArray(imp->getAttributeArray()) {}

// Defined here because destroying the unique_ptr members needs the complete types Kept and
// Placing.
KVDBConversion::~KVDBConversion() = default;

namespace {
int64_t steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

// The callback returns 0 to stop, which becomes 1 here, so callers can treat nonzero as an abort.
// The percentage and time are stored for the late reports of ProgressDueNow().
int KVDBConversion::Progress(int percent) {
    if (!progress) return 0;
    lastPercent = percent;
    lastCall = steadyNow();
    return progress(percent, userData) == 0 ? 1 : 0;
}

int KVDBConversion::ProgressDue() {
    // The clock is read every eighth call: a call per record costs next to nothing then,
    // and eight of the widest records still take well under a second.
    if (!progress || ++sinceCheck < 8) return 0;
    return ProgressDueNow();
}

// Repeats the last percentage once 250 ms have passed without a call, so that a slow stretch can
// still be aborted. The first check only starts the interval when no report was made before it.
int KVDBConversion::ProgressDueNow() {
    if (!progress) return 0;
    sinceCheck = 0;
    const int64_t now = steadyNow();
    if (lastCall == 0) lastCall = now;
    if (now - lastCall < 250000000) return 0;
    return Progress(lastPercent);
}

int KVDBConversion::CreateDataFile(const char* path) {
    if (Progress(0)) return kAborted;
    int r;
    try {
        r = ImportData(path);
    } catch (const std::exception& e) {
        KVReportFailure(m_error, getErrorMessage(kError), e);
        r = kError;
    }
    // A file still open after success is committed here. An import that already closed it leaves
    // dataFile null and is not closed twice.
    if (r != 0)
        DiscardDataFile();
    else if (dataFile)
        r = CloseDataFile();
    return r;
}

void KVDBConversion::InitEmptyAttArray(int32_t n) {
    KVAttributeArray& a = *attributeArray;
    for (int32_t i = 0; i < n; ++i) {
        a.labels.add(a.names[i]);
        const int32_t type = a.types[i];
        // Skipping an object adds no lists for it, so the lists of later objects would no longer
        // sit at their object's index. ScanRecords() therefore checks the types before it calls
        // this.
        if (!isValidType(type)) continue;
        auto* range = new T_KVList<double>;
        if (KVIsSymbolicType(type)) {
            a.ranges.add(range);
            a.valueNames.add(new KVStrList);
            a.valueLabels.add(new KVStrList);
            continue;
        }
        a.valueNames.add(new KVStrList);
        a.valueLabels.add(new KVStrList);
        double lowest, highest;
        // With 5 and then 9 read, an integer range goes from {2147483647, -2147483648} to {5, 5}
        // and then {5, 9}. For reals the lower extreme is -DBL_MAX, since DBL_MIN is the smallest
        // positive normal number.
        switch (type) {
        case kKVInteger:
            lowest = 2147483647.0, highest = -2147483648.0;
            break;
        case kKVReal:
            lowest = DBL_MAX, highest = -DBL_MAX;
            break;
        case kKVTime:
            lowest = 86399.0 / 86400, highest = 0.0; // 23:59:59 and 00:00:00
            break;
        default:                                     // kKVDate, kKVDateTime
            lowest = 2958465.0, highest = -657434.0; // 9999-12-31 and 0100-01-01
            break;
        }
        // Reversed on purpose: the first value seen sets both bounds.
        range->push(lowest);
        range->push(highest);
        a.ranges.add(range);
    }
}

int KVDBConversion::CheckAttributeTypes() {
    for (int32_t i = 0; i < attributeArray->types.getCount(); ++i)
        if (!isValidType(attributeArray->types[i])) return report(kBadType);
    return 0;
}

// The record number counts from 1. The text comes with a length and need not end in a null, hence
// the copy into a string. The code is returned even when there is no error object to show the
// message.
int KVDBConversion::RefuseUnordered(int32_t record, int32_t object, const char* text,
                                    size_t length) {
    if (m_error) {
        cstr message;
        const std::string number = std::to_string(record);
        KVFillMessage(message, getErrorMessage(kNotInOrder), number.c_str(),
                      attributeArray->names[object]);
        message << "\n" << std::string(text, length).c_str();
        m_error->error(message.c());
    }
    return kNotInOrder;
}

// Creates the writer that EndRecord() and EndRecords() use, so it must run before them. A refused
// record count gets the same message as a file that is too large.
int KVDBConversion::WriteHeader(KVBinStream& out, int32_t records) {
    if (int r = CheckAttributeTypes()) return r;
    writer = std::make_unique<KVDataFileWriter>(*attributeArray);
    switch (writer->begin(out, records)) {
    case KVDataFileWriter::kOk:
        return 0;
    case KVDataFileWriter::kBadType:
        return report(kBadType);
    case KVDataFileWriter::kTooLarge:
    case KVDataFileWriter::kBadCount:
        return report(kTooLarge);
    default:
        return report(kWriteError);
    }
}

// Relies on the order of the type constants: symbolic types and whole numbers take four bytes,
// reals and dates eight. A type outside both ranges writes nothing and returns 0.
int KVDBConversion::WriteUnknown(KVBinStream& out, int32_t type) {
    int r = 0;
    if (type >= kKVSymbolic && type <= kKVInteger)
        r = out.write(KVDataFile::kUnknownInteger);
    else if (type >= kKVReal && type <= kKVDateTime)
        r = out.writeBuf(KVDataFile::kUnknownReal, 8);
    return r ? report(kWriteError) : 0;
}

// Returns 1 when the values must be gathered from the records and 0 when the user's order stands.
// The order is copied, as names and as labels, only into a list that is still empty, so values
// already there are kept.
int KVDBConversion::ReplaceOrderedSymbolic(int i) {
    KVAttributeArray& a = *attributeArray;
    if (i < 0 || i >= a.types.getCount() || a.types[i] != kKVOrderedSymbolic) return 1;
    KVStrList* order = importer->getOrderValues(a.names[i]);
    if (!order) return 1;
    if (i < a.valueNames.getCount() && a.valueNames[i]->getCount() == 0) {
        *a.valueNames[i] = *order;
        *a.valueLabels[i] = *order;
    }
    return 0;
}

// Device and inode are compared because two different paths or links can lead to one file. The
// test comes before create(), so that the source is not touched. A target that does not exist yet
// fails stat() and passes.
int KVDBConversion::OpenDataFile(const char* path) {
    DiscardDataFile();
    struct stat target, source;
    const char* sourcePath = importer->getOldDatabasePath();
    if (path && ::stat(path, &target) == 0 && sourcePath && ::stat(sourcePath, &source) == 0 &&
        target.st_dev == source.st_dev && target.st_ino == source.st_ino)
        return report(kSameAsSource);
    auto file = std::make_unique<KVNewFile>();
    if (!path || file->create(path) != 0) return report(kWriteError);
    dataFile = std::move(file);
    stream = std::make_unique<KVBinStream>(dataFile->stream());
    return 0;
}

// False is not reported as an error: writeKept() then copies or rebuilds the rows instead.
bool KVDBConversion::AdoptDataFile(int fd) {
    return dataFile && stream && dataFile->adopt(fd) == 0;
}

// Waits for the last window first, because its write error is known only then and must prevent the
// commit. The members are released whether or not the commit succeeds, the stream before the file
// it was built on.
int KVDBConversion::CloseDataFile() {
    if (!dataFile) return report(kWriteError);
    if (int r = windowPlaced()) {
        DiscardDataFile();
        return r;
    }
    placing.reset();
    int e = dataFile->commit();
    writer.reset();
    stream.reset();
    dataFile.reset();
    return e ? report(kWriteError) : 0;
}

// The thread writes to the descriptor of dataFile, so it must have ended before dataFile goes.
void KVDBConversion::DiscardDataFile() {
    placing.reset(); // waits for its thread
    writer.reset();
    stream.reset();
    dataFile.reset();
}

int KVDBConversion::EndRecord() {
    if (!stream || writer->writeRecord(*stream) != KVDataFileWriter::kOk)
        return report(kWriteError);
    return 0;
}

int KVDBConversion::EndRecords(const unsigned char* records, int32_t count) {
    if (!stream || !writer ||
        writer->writeRecords(*stream, records, count) != KVDataFileWriter::kOk)
        return report(kWriteError);
    return 0;
}

int KVDBConversion::dataDescriptor() const {
    return dataFile ? dataFile->fd() : -1;
}

// The result -1 means that no file is open; writeKept() turns it into a write error.
int64_t KVDBConversion::RecordsOffset() {
    return dataFile && stream ? dataFile->flushedEnd() : -1;
}

// Returns an errno value and reports nothing, so the background thread can call it without
// touching the error object. A short write continues where it stopped, an interrupted one is
// retried, and one that writes 0 bytes gives EIO rather than looping forever.
int KVDBConversion::PlaceRecords(int64_t offset, const unsigned char* records, size_t bytes) const {
    const int fd = dataFile ? dataFile->fd() : -1;
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n =
            ::pwrite(fd, records + done, bytes - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 && errno ? errno : EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Positioned writes do not move the file position, so the file is told to skip the bytes already
// placed. Errno values become a reported error here, on the calling thread.
int KVDBConversion::RecordsPlaced(int64_t bytes, int error) {
    if (error || !dataFile || !dataFile->skip(bytes)) return report(kWriteError);
    return 0;
}

// Blocks until the thread ends. get() leaves the future invalid, so a second call returns 0 and a
// window is counted once.
int KVDBConversion::windowPlaced() {
    if (!placing || !placing->written.valid()) return 0;
    const int error = placing->written.get();
    return RecordsPlaced(placing->bytes, error);
}

// Returns while its window is still being written: an error shows at the next call or in
// CloseDataFile(). Waiting for the previous window first keeps a single one in flight. With no
// parts it only waits.
int KVDBConversion::PlaceWindow(const std::vector<PlacedRows>& parts) {
    if (!placing) placing = std::make_unique<Placing>();
    if (int r = windowPlaced()) return r;
    if (parts.empty()) return 0;
    Placing& p = *placing;
    if (p.rows.size() < parts.size()) p.rows.resize(parts.size());
    for (size_t k = 0; k < parts.size(); ++k) {
        p.rows[k].clear();
        // The caller gets back the emptied buffer of an earlier window, so its memory can be used
        // again.
        p.rows[k].swap(*parts[k].rows);
    }
    const size_t count = parts.size();
    const int64_t first = parts[0].offset;
    // The parts must follow each other without gaps, since the thread uses only the first offset.
    // Parts of 400 bytes at 1000 and 200 bytes at 1400 give 1400 + 200 - 1000 = 600.
    p.bytes = parts.back().offset + static_cast<int64_t>(p.rows[count - 1].size()) - first;
    const int fd = dataFile ? dataFile->fd() : -1;
    p.written = std::async(std::launch::async, [this, &p, count, first, fd] {
        int64_t at = first;
        int64_t started = first; // the disk is handed each 8 MB as soon as they are written
        for (size_t k = 0; k < count; ++k) {
            if (const int e = PlaceRecords(at, p.rows[k].data(), p.rows[k].size())) return e;
            at += static_cast<int64_t>(p.rows[k].size());
            // The size is tested only between parts: with four parts of 3 MB, the disk is handed 9
            // MB after the third and the remaining 3 MB after the last.
            if (at - started >= int64_t{8} << 20 || k + 1 == count) {
                // Only a hint, as for the records written through the stream.
                ::sync_file_range(fd, started, at - started, SYNC_FILE_RANGE_WRITE);
                started = at;
            }
        }
        return 0;
    });
    return 0;
}

// With step 20 and total 1000, records 30 to 59 report 4 percent at record 40. Record 60 is left
// to the next block, so it is not reported twice. progressStep must be at least 1, as the passes
// set it.
int KVDBConversion::RecordsProgress(int32_t first, int32_t count, int32_t total) {
    // Every progressStep-th record, a late report in between.
    const int64_t end = int64_t{first} + count;
    for (int64_t record = first; record < end;) {
        const int64_t due = (record + progressStep - 1) / progressStep * progressStep;
        if (due > record && ProgressDueNow()) return 1;
        if (due >= end) break;
        if (Progress(static_cast<int>(due * 100 / (total > 0 ? total : 1)))) return 1;
        record = due + 1;
    }
    return 0;
}

int KVDBConversion::RunFirstPass(const std::function<int()>& pass) {
    try {
        return pass();
    } catch (const std::exception& e) {
        KVReportFailure(m_error, getErrorMessage(kError), e);
        return kError;
    }
}

// Unlike the first pass, a failure or exception here also discards the data file. On success the
// pass must have closed the file itself, as WriteRecords() does.
int KVDBConversion::RunSecondPass(const std::function<int()>& pass) {
    try {
        int r = pass();
        if (r) DiscardDataFile();
        return r;
    } catch (const std::exception& e) {
        DiscardDataFile();
        KVReportFailure(m_error, getErrorMessage(kError), e);
        return kError;
    }
}

// Lays out a row as the weight and then the objects without gaps: an integer, a real and a
// symbolic object start at 8, 12 and 20, in a row of 24 bytes. Returns null when the store cannot
// be opened, and the second pass then reads the source again.
std::unique_ptr<KVDBConversion::Kept> KVDBConversion::startKeeping() {
    const KVAttributeArray& a = *attributeArray;
    auto keep = std::make_unique<Kept>();
    Kept& k = *keep;
    k.frequencyIndex = frequencyIndex;
    k.frequencyName = static_cast<const char*>(frequencyName);
    k.weighted = frequencyIndex != -1;
    size_t size = 8; // the weight, as in a record
    for (int32_t i = 0; i < a.names.getCount(); ++i) {
        k.types.push_back(a.types[i]);
        k.names.emplace_back(a.names[i]);
        k.offsets.push_back(size);
        size += Kept::valueSize(a.types[i]);
    }
    k.texts.resize(static_cast<size_t>(a.names.getCount()));
    // Room for the header in front: the file itself may become the data file.
    const int64_t header = KVDataFileWriter(a).headerSize();
    k.store = std::make_unique<KVCaseStore>(size, header > 0 ? header : 0);
    // Beside the data file to be when the importer names it, so that the rows' own file can
    // become it wherever the temporary folder is.
    if (!k.store->open(importer ? importer->getNewDataFilePath() : nullptr)) keep.reset();
    return keep;
}

// Needs kept to be set. Changed value lists or ranges do not count as a mismatch, because
// writeKept() applies the present ones to the rows.
bool KVDBConversion::keptMatches() const {
    const KVAttributeArray& a = *attributeArray;
    const int32_t n = a.names.getCount();
    if (static_cast<size_t>(n) != kept->types.size() || frequencyIndex != kept->frequencyIndex ||
        kept->frequencyName != static_cast<const char*>(frequencyName))
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (a.types[i] != kept->types[static_cast<size_t>(i)] ||
            kept->names[static_cast<size_t>(i)] != a.names[i])
            return false;
    return true;
}

// Objects that are not symbolic keep an empty entry, so that indexes agree with the array. For the
// list Red, RED, Blue the index holds two texts with positions 0 and 2: "red" gets code 0 and
// "blue" code 2.
std::vector<KVDBConversion::ValueCodes> KVDBConversion::valueCodes() const {
    const KVAttributeArray& a = *attributeArray;
    std::vector<ValueCodes> values(static_cast<size_t>(a.names.getCount()));
    for (int32_t i = 0; i < a.names.getCount(); ++i) {
        if (!KVIsSymbolicType(a.types[i])) continue;
        ValueCodes& codes = values[static_cast<size_t>(i)];
        const KVStrList& list = *a.valueNames[i];
        for (int32_t k = 0; k < list.getCount(); ++k) {
            bool added = false;
            codes.index.insert(list[k], std::strlen(list[k]), &added);
            if (added) codes.positions.push_back(k);
        }
    }
    return values;
}
