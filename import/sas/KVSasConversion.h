#pragma once

#include "import/KVDBConversion.h"
#include "util/T_KVList.h"
#include "util/cstr.h"

class KVSasDatabase;
class KVSasImport;

// Converts a SAS for Windows data set or a SAS transport file: the first pass gathers
// labels, value lists and ranges, the second writes the records. Both reopen the source
// through the importer's reader.
class KVSasConversion : public KVDBConversion {
public:
    KVSasConversion(KVSasImport* importer, KVProgressCallback progress, void* user, KVError* error);
    ~KVSasConversion() override;

    int CompleteAttributeArray() override;
    int ImportData(const char* path) override;

private:
    // The passes call the record and value readers below, inlined where they are defined.
    friend class KVDBConversion;

    inline int OpenSource(Pass pass);
    inline int CountRecords(Pass pass, int32_t& count);
    inline int NextRecord();
    inline void CompleteLabels();
    inline ValueState ReadInteger(int32_t object, int32_t& value);
    inline ValueState ReadReal(int32_t object, int32_t type, double& value);
    inline ValueState ReadText(int32_t object, const char*& text, size_t& length);
    inline ValueState ReadWeight(double& weight);

    KVSasImport* sasImport;
    KVSasDatabase* reader;
    T_KVList<int32_t> handles;
    int32_t weightHandle = -1;
    cstr scratch; // a number's text form
};
