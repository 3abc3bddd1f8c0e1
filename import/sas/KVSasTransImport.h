#pragma once

#include "import/sas/KVSasImport.h"

// A SAS transport file as a source.
class KVSasTransImport : public KVSasImport {
public:
    KVSasTransImport(const CImportSettings& settings, KVError* error);
    ~KVSasTransImport() override;
};
