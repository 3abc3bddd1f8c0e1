#pragma once

#include "import/KVDBConversion.h"

// Placeholder conversion for a source defined by a user: writes nothing, so CreateDataFile
// makes no file.
class KVUserConversion : public KVDBConversion {
public:
    KVUserConversion(KVDBImport* importer, KVError* error) : KVDBConversion(importer, error) {}
    int CompleteAttributeArray() override { return 0; }
    int ImportData(const char*) override { return 0; }
};
