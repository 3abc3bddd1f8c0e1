#pragma once

#include <memory>

#include "import/KVDBConversion.h"

class KVSpssDatabase;
class KVSpssImport;

// Converts an SPSS system file: the first pass gathers value lists and ranges, the second
// writes the records. The first reads the file through the importer's reader, which reports
// into this conversion's collector while it runs, and keeps what it read in a temporary
// store; the second writes from that store while the source, the objects and their types are
// as the first pass saw them, and reads the file again otherwise.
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
    // A failure to read a case, reported with the reader's message.
    int caseFailure(int code);
    bool keptStillHolds() const;
    int writeKept();

    struct Kept;
    KVSpssImport* spssImport;
    KVSpssDatabase* reader;
    std::unique_ptr<Kept> kept;
};
