#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "data/KVDataFile.h"
#include "data/KVFailer.h"
#include "data/KVProgressCallback.h"
#include "util/cstr.h"

class KVAttributeArray;
class KVBinStream;
class KVDBImport;
class KVNewFile;

// Turns a configured source into the project's data file in two passes: CompleteAttributeArray
// completes the dictionary (value lists, ranges, record count), ImportData writes the header
// and the records. The data file is written under a temporary name and takes its name only
// when complete; a stop or a failure leaves none.
// The base runs both passes over a source that yields records (ScanRecords, WriteRecords):
// the subclass opens and counts the source, steps through its records and reads each
// object's value by kind. A source may also let the first pass keep what it read, so that
// the second writes from there while the source stays as it was. Symbolic values are looked
// up through a KVValueIndex, never by scanning.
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
        kNotInOrder = 8,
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
    // 8 with a message naming the record (from 1), the object and the value: a value the
    // user's order of an ordered object lacks is refused, never written as unknown.
    int RefuseUnordered(int32_t record, int32_t object, const char* text, size_t length);
    // Calls the callback; 1 when it asks to stop (never with no callback), else 0.
    int Progress(int percent);
    // Between two reports: calls the callback again with the last percentage when a quarter
    // of a second has passed since the last call, so a stop is seen within a second however
    // slowly the reports come (wide records, one long reading). Cheap to call often.
    int ProgressDue();
    // The same at once, for a caller that reports records in batches.
    int ProgressDueNow();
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
    // Before anything is written to it: a file this process made unnamed on the data file's
    // file system, open at fd, becomes the data file in place of the one OpenDataFile began
    // (KVNewFile::adopt); false, the data file as it was, when it cannot.
    bool AdoptDataFile(int fd);

    enum Pass { kFirstPass, kSecondPass };
    // What a value reader answers: a value, none (unknown), or one the reader refuses, which
    // the passes report as an error of the import.
    enum ValueState { kValue = 0, kNoValue, kBadValue };
    // From NextRecord after the source's last record.
    static constexpr int kNoMoreRecords = -1;

    // The passes over a source of records, for a subclass that supplies what follows; each
    // answers 0, 1 when stopped, or a code with its message. Subclasses call them with
    // themselves inside RunFirstPass and RunSecondPass; they are defined in
    // import/KVConversionPasses.h and made friends, so their hooks can stay private.
    template <class Source> int ScanRecords(Source& source);
    template <class Source> int WriteRecords(Source& source, const char* path);
    // What a source supplies, found on its own class so every call is direct:
    //   int OpenSource(Pass): opens the source again for a pass and finds the column of every
    //     object (and, for the second pass, of the frequency weight);
    //   int CountRecords(Pass, int32_t& count): the records the pass reads, -1 when only
    //     reading them to the end tells;
    //   int NextRecord(): makes the next record current; 0, kNoMoreRecords or a code;
    //   int EndOfRecords(Pass): after the last record, 0 when the source really ends there;
    //   int RecordProgress(Pass, int32_t index, int32_t count): reports record index (from 0),
    //     1 asks to stop;
    //   ValueState ReadInteger(int32_t object, int32_t&), ReadReal(int32_t object, int32_t
    //     type, double&) for a real or a date, ReadText(int32_t object, const char*&, size_t&)
    //     as the passes compare it, ReadWeight(double&): values of the current record;
    //   void CompleteLabels(): labels of the source's own, once every object has its name;
    //   bool CanKeepRecords(): whether the first pass may keep what it reads, asked once the
    //     records are counted; bool SourceUnchanged() const: whether the source is still as the
    //     first pass saw it.
    // Codes come with their messages. The ones below are what a source need not supply.
    int OpenSource(Pass) { return 0; }
    int EndOfRecords(Pass) { return 0; }
    // Every progressStep-th record, as a share of the records.
    int RecordProgress(Pass, int32_t index, int32_t count) {
        if (index % progressStep) return ProgressDue();
        return Progress(static_cast<int>(int64_t{index} * 100 / count));
    }
    void CompleteLabels() {}
    bool CanKeepRecords() { return false; }
    bool SourceUnchanged() const { return false; }

    // One record at a time, at the offsets WriteHeader laid out.
    void BeginRecord(double weight) { writer->setWeight(weight); }
    void PutCode(int32_t object, int32_t value) { writer->setLong(object, value); }
    void PutReal(int32_t object, double value) { writer->setDouble(object, value); }
    void PutUnknown(int32_t object) { writer->setUnknown(object); }
    // 0, or 3 with a message when the record could not be written.
    int EndRecord();
    // Records built apart with writers of the dictionary, written one after the other.
    int EndRecords(const unsigned char* records, int32_t count);
    // Or placed by the caller's threads at their offsets in the data file: PlaceRecords writes
    // bytes at offset (from any thread; 0 or errno), then RecordsPlaced moves the file past
    // them (0, or 3 with a message when error or the move failed). The first record goes at
    // RecordsOffset, -1 when the header could not be written.
    int64_t RecordsOffset();
    int PlaceRecords(int64_t offset, const unsigned char* records, size_t bytes) const;
    int RecordsPlaced(int64_t bytes, int error);
    // One window's records, each part's at its offset, back to back in the file's order,
    // written by a thread of their own while the caller reads the next window. PlaceWindow
    // first waits for the window before and moves the file past it, then takes the rows,
    // leaving each part the emptied rows of an earlier window to fill again; the last window
    // is waited for when the file is closed or discarded. 0, or 3 with a message.
    struct PlacedRows {
        int64_t offset;
        std::vector<unsigned char>* rows;
    };
    int PlaceWindow(const std::vector<PlacedRows>& parts);
    // Reports records first to first + count - 1 of total, as if reported at each record.
    int RecordsProgress(int32_t first, int32_t count, int32_t total);

    struct ValueCodes;
    // The codes of each symbolic object's values, for the second pass.
    std::vector<ValueCodes> valueCodes() const;

    KVDBImport* importer;
    KVAttributeArray* attributeArray;
    int32_t frequencyIndex = -1;
    cstr frequencyName;
    KVProgressCallback progress = nullptr;
    void* userData = nullptr;
    // count / 50, at least 1, for the pass being run.
    int32_t progressStep = 1;

    struct Kept;
    template <class Source> int writeKept(Source& source);
    // A store for what the first pass reads; null when none can be had.
    std::unique_ptr<Kept> startKeeping();
    // Whether the objects, their types and the weight are as when the records were kept.
    bool keptMatches() const;
    std::unique_ptr<Kept> kept;

private:
    int lastPercent = 0;
    int64_t lastCall = 0; // steady clock, in nanoseconds; 0 before the first
    uint32_t sinceCheck = 0;
    std::unique_ptr<KVNewFile> dataFile;
    std::unique_ptr<KVBinStream> stream;
    std::unique_ptr<KVDataFileWriter> writer;
    // After dataFile, so that it goes first: its thread writes into the file.
    struct Placing;
    std::unique_ptr<Placing> placing;
    // Waits for the window being written and moves the file past it: 0, or 3 with a message.
    int windowPlaced();
    int dataDescriptor() const; // of the data file being written, -1 for none
};
