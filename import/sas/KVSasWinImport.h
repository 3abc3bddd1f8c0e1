#pragma once

#include "import/sas/KVSasImport.h"

// A SAS for Windows data set as a source.
class KVSasWinImport : public KVSasImport {
public:
    KVSasWinImport(const CImportSettings& settings, KVError* error);
    ~KVSasWinImport() override;
};
