#pragma once

#include "import/KVDBConversion.h"
#include "import/KVTextDatabase.h"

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
    int firstPass();
    int secondPass(const char* path);

    KVTextImport* textImport;
    KVTextDatabase* reader;
    int32_t caseCount = 0;
    // The source as the first pass saw it; the second pass refuses a changed file.
    KVTextDatabase::FileStamp stamp;
    bool counted = false;
};
