#pragma once

#include "import/KVDBImport.h"
#include "import/spss/KVSpssDatabase.h"

// An SPSS system file as a source: its variables become objects, typed by their print
// formats.
class KVSpssImport : public KVDBImport {
public:
    KVSpssImport(const CImportSettings& settings, KVError* error);
    ~KVSpssImport() override;
    KVSpssImport(const KVSpssImport&) = delete;
    KVSpssImport& operator=(const KVSpssImport&) = delete;

    int readAttributes() override;
    int openFile(const char* path) override;
    int closeDB() override;
    int UpdateSymbolicValues(cstr name) override;

    KVSpssDatabase* getSpssImportDatabase() { return &reader; }
    // Closes the file when open and opens it again at its first case.
    int Reopen();

private:
    int readAttributesOf(int file);

    KVSpssDatabase reader;
};
