#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "data/KVDataFile.h"
#include "data/KVFailer.h"
#include "data/KVProgressCallback.h"
#include "util/cstr.h"

class KVAttributeArray;
class KVBinStream;
class KVDBImport;
class KVNewFile;

// Turns a configured source into the project's data file in two passes of the subclass:
// CompleteAttributeArray completes the dictionary (value lists, ranges, record count),
// ImportData writes the header and the records. The data file is written under a
// temporary name and takes its name only when complete; a stop or a failure leaves none.
// A subclass's ImportData: OpenDataFile, WriteHeader(*dataStream(), records), then per
// record BeginRecord, PutCode/PutReal/PutUnknown per object and EndRecord, then
// CloseDataFile. Symbolic values are looked up through a KVValueIndex, never by scanning.
class KVDBConversion : public KVFailer {
public:
    enum {
        kAborted = 1,
        kError = 2,
        kWriteError = 3,
        kSourceChanged = 4,
        kTooLarge = 5,
        kSameAsSource = 6,
        kBadType = 7,
    };
    static constexpr int32_t kUnknownInteger = KVDataFile::kUnknownInteger;
    static double unknownReal() { return KVDataFile::unknownReal(); }

    KVDBConversion(KVDBImport* importer, KVProgressCallback progress, void* user, KVError* error);
    KVDBConversion(KVDBImport* importer, KVError* error);
    ~KVDBConversion() override;
    KVDBConversion(const KVDBConversion&) = delete;
    KVDBConversion& operator=(const KVDBConversion&) = delete;

    const _KVErrMsg* getArrayErrors() const override { return _sArrayError; }
    static void setArrayErrors(const _KVErrMsg* table) { _sArrayError = table; }
    static const _KVErrMsg* _sArrayError;

    virtual int CompleteAttributeArray() = 0;
    virtual int ImportData(const char* path) = 0;
    // Reports 0, then runs the second pass; 1 without a message when the callback stops.
    int CreateDataFile(const char* path);

    void InitEmptyAttArray(int32_t n);
    int WriteHeader(KVBinStream& stream, int32_t records);
    int WriteUnknown(KVBinStream& stream, int32_t type);
    int ReplaceOrderedSymbolic(int i);

    KVDBImport* getImporter() const { return importer; }
    const char* getFrequencyName() const { return frequencyName; }

protected:
    // 0, or 7 with a message when an object's type is not one of 0 to 6: such an object has
    // no encoding in a record.
    int CheckAttributeTypes();
    // Calls the callback; 1 when it asks to stop (never with no callback), else 0.
    int Progress(int percent);
    // Run a subclass's pass: an exception becomes 2 with its message, and a second pass
    // that fails leaves no data file.
    int RunFirstPass(const std::function<int()>& pass);
    int RunSecondPass(const std::function<int()>& pass);

    // Starts the data file at path under a temporary name (message and code on failure:
    // 6 when path is the source itself, 3 when it cannot be created).
    int OpenDataFile(const char* path);
    KVBinStream* dataStream() const { return stream.get(); }
    // Makes the complete file take its name; 0, or 3 with a message when any byte could not
    // be written, flushed or synced.
    int CloseDataFile();
    void DiscardDataFile();

    // One record at a time, at the offsets WriteHeader laid out.
    void BeginRecord(double weight) { writer->setWeight(weight); }
    void PutCode(int32_t object, int32_t value) { writer->setLong(object, value); }
    void PutReal(int32_t object, double value) { writer->setDouble(object, value); }
    void PutUnknown(int32_t object) { writer->setUnknown(object); }
    // 0, or 3 with a message when the record could not be written.
    int EndRecord();

    KVDBImport* importer;
    KVAttributeArray* attributeArray;
    int32_t frequencyIndex = -1;
    cstr frequencyName;
    KVProgressCallback progress = nullptr;
    void* userData = nullptr;

private:
    std::unique_ptr<KVNewFile> dataFile;
    std::unique_ptr<KVBinStream> stream;
    std::unique_ptr<KVDataFileWriter> writer;
};
