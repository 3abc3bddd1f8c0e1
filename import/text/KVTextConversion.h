#pragma once

#include "import/KVDBConversion.h"
#include "import/text/KVTextDatabase.h"

class KVTextImport;

// Converts a delimited text file: the first pass gathers value lists and ranges and counts
// the records, the second writes them. Both reopen the file through the importer's reader,
// then read it in windows of whole records that the threads split a range each; what the
// ranges found is merged, and the records written, in the file's order, so the result is
// the same on any number of threads.
class KVTextConversion : public KVDBConversion {
public:
    KVTextConversion(KVTextImport* importer, KVProgressCallback progress, void* user,
                     KVError* error);
    ~KVTextConversion() override;

    int CompleteAttributeArray() override;
    int ImportData(const char* path) override;

    void InitCases() { caseCount = 0; }
    void AddOneCase() { ++caseCount; }
    int32_t getCaseCount() const { return caseCount; }
    // Threads the passes use; 0 (the default) for the engine's count.
    void setThreadCount(int threads) { threadCount = threads; }
    // Tests only: every record through the splitter, none read straight from its text.
    static inline bool s_splitterOnly = false;

private:
    int OpenSource(Pass pass);
    int scanRanges();
    int writeRanges(const char* path);
    // Reports the records whose ends the first pass met, as the file's share read.
    int firstPassProgress(const std::vector<int64_t>& ends);
    // The reader's message for code, and the code.
    int readerError(int code);
    // A UTF-8 value the data's text cannot hold, said with its record (from 1) and object.
    int refuseText(int code, int32_t record, int32_t object);

    KVTextImport* textImport;
    KVTextDatabase* reader;
    int32_t caseCount = 0;
    int threadCount = 0;
    T_KVList<int32_t> handles;
    int32_t weightHandle = -1;
    // The file's size and the bytes read when progress was last reported, in the first pass.
    int64_t total = 0;
    int64_t reported = 0;
    // The source as the first pass saw it; the second pass refuses a changed file.
    KVTextDatabase::FileStamp stamp;
    bool counted = false;
};
