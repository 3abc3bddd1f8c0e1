#pragma once

#include <sys/types.h>

#include <ctime>

#include "import/KVDBConversion.h"
#include "util/T_KVList.h"

class KVSpssDatabase;
class KVSpssImport;

// Converts an SPSS system file: the first pass gathers value lists and ranges, the second
// writes the records. The first reads the file through the importer's reader, which reports
// into this conversion's collector while it runs, and keeps what it read; the second writes
// from there while the source, the objects and their types are as the first pass saw them,
// and reads the file again otherwise.
class KVSpssConversion : public KVDBConversion {
public:
    KVSpssConversion(KVSpssImport* importer, KVProgressCallback progress, void* user,
                     KVError* error);
    ~KVSpssConversion() override;

    int CompleteAttributeArray() override;
    int ImportData(const char* path) override;

private:
    // The passes call the record and value readers below, inlined where they are defined.
    friend class KVDBConversion;

    inline int OpenSource(Pass pass);
    inline int CountRecords(Pass pass, int32_t& count);
    inline int NextRecord();
    inline int EndOfRecords(Pass pass);
    inline ValueState ReadInteger(int32_t object, int32_t& value);
    inline ValueState ReadReal(int32_t object, int32_t type, double& value);
    inline ValueState ReadText(int32_t object, const char*& text, size_t& length);
    inline ValueState ReadWeight(double& weight);
    inline bool CanKeepRecords();
    inline bool SourceUnchanged() const;

    // A failure to read a case, reported with the reader's message.
    int caseFailure(int code);

    // Which file the source path names and whether it was written since.
    struct SourceId {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        struct timespec modified = {0, 0};
        bool operator==(const SourceId& o) const;
    };
    bool sourceId(SourceId* id) const;

    KVSpssImport* spssImport;
    KVSpssDatabase* reader;
    T_KVList<double> handles;
    double weightHandle = 0;
    SourceId keptSource;
};
