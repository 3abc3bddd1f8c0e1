#pragma once

#include "import/KVDBConversion.h"
#include "import/text/KVTextDatabase.h"

class KVTextImport;

// Converts a delimited text file: the first pass gathers value lists and ranges and counts
// the records, the second writes them. Both read the file through the importer's reader.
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

private:
    // The passes call the record and value readers below, inlined where they are defined.
    friend class KVDBConversion;

    inline int OpenSource(Pass pass);
    inline int CountRecords(Pass pass, int32_t& count);
    inline int NextRecord();
    inline int EndOfRecords(Pass pass);
    inline int RecordProgress(Pass pass, int32_t index, int32_t count);
    inline ValueState ReadInteger(int32_t object, int32_t& value);
    inline ValueState ReadReal(int32_t object, int32_t type, double& value);
    inline ValueState ReadText(int32_t object, const char*& text, size_t& length);
    inline ValueState ReadWeight(double& weight);

    KVTextImport* textImport;
    KVTextDatabase* reader;
    int32_t caseCount = 0;
    Pass pass = kFirstPass;
    T_KVList<int32_t> handles;
    int32_t weightHandle = -1;
    // The file's size and the bytes read when progress was last reported, in the first pass.
    int64_t total = 0;
    int64_t reported = 0;
    // The source as the first pass saw it; the second pass refuses a changed file.
    KVTextDatabase::FileStamp stamp;
    bool counted = false;
};
