#pragma once

#include "import/KVDBImport.h"

class KVSasDatabase;

// A SAS file as a source, read through the SAS reader it owns: each variable becomes an
// object, numbers as reals, texts as symbolic, dates and times by their format.
class KVSasImport : public KVDBImport {
public:
    ~KVSasImport() override;
    KVSasImport(const KVSasImport&) = delete;
    KVSasImport& operator=(const KVSasImport&) = delete;

    int readAttributes() override;
    int openFile(const char* path) override;
    int closeDB() override;
    int UpdateSymbolicValues(cstr name) override;

    KVSasDatabase* getSasImportDatabase() const { return reader; }
    // Closes and opens the source again, at its first observation.
    int Reopen();
    // The object type proposed for a variable of this SAS kind.
    static int32_t typeOfKind(int32_t kind);

protected:
    KVSasImport(const CImportSettings& settings, KVError* error, KVSasDatabase* reader);

    KVSasDatabase* reader;
};
