#pragma once

#include "import/KVDBImport.h"

class KVTextDatabase;

// A delimited text file as a source: its columns become objects with a guessed type.
class KVTextImport : public KVDBImport {
public:
    KVTextImport(const CImportSettings& settings, KVError* error);
    ~KVTextImport() override;
    KVTextImport(const KVTextImport&) = delete;
    KVTextImport& operator=(const KVTextImport&) = delete;

    int readAttributes() override;
    int openFile(const char* path) override;
    int closeDB() override;
    int UpdateSymbolicValues(cstr name) override;

    KVTextDatabase* getTextImportDatabase() const { return reader; }
    // Closes and opens the source again at its first record (the names line passed).
    int Reopen();

private:
    KVTextDatabase* reader;
};
