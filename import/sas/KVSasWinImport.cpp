/*
 * Binds the shared SAS import to the Windows reader, both reporting into one collector.
 */
#include "import/sas/KVSasWinImport.h"

#include "import/sas/KVSasWinDatabase.h"

KVSasWinImport::KVSasWinImport(const CImportSettings& settings, KVError* error)
    : KVSasImport(settings, error, new KVSasWinDatabase(error)) {}

KVSasWinImport::~KVSasWinImport() = default;
