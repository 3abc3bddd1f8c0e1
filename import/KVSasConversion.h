#pragma once

#include "import/KVDBConversion.h"
#include "util/T_KVList.h"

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
    int firstPass();
    int secondPass(const char* path);
    // Opens the source again and finds the handle of every object.
    int begin(T_KVList<int32_t>& handles);

    KVSasImport* sasImport;
    KVSasDatabase* reader;
};
