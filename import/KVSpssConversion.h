#pragma once

#include "import/KVDBConversion.h"

class KVSpssDatabase;
class KVSpssImport;

// Converts an SPSS system file: the first pass gathers value lists and ranges, the second
// writes the records. Both read the file through the importer's reader, which reports into
// this conversion's collector while they run.
class KVSpssConversion : public KVDBConversion {
public:
    KVSpssConversion(KVSpssImport* importer, KVProgressCallback progress, void* user,
                     KVError* error);
    ~KVSpssConversion() override;

    int CompleteAttributeArray() override;
    int ImportData(const char* path) override;

private:
    int firstPass();
    int secondPass(const char* path);
    // The case count of the reopened file; 0, or a code with its message.
    int caseCount(int32_t* count);

    KVSpssImport* spssImport;
    KVSpssDatabase* reader;
};
