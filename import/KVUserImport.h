#pragma once

#include "import/KVDBImport.h"

// Placeholder for a source defined by a user: reads nothing.
class KVUserImport : public KVDBImport {
public:
    explicit KVUserImport(KVError* error) : KVDBImport(error) {}
    int readAttributes() override { return 0; }
    int openFile(const char*) override { return 0; }
    int closeDB() override { return 0; }
};
