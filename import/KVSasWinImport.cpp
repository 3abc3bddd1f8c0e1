/*
 * Sets up the shared SAS importer with a reader for Windows data sets.
 */
#include "import/KVSasWinImport.h"

#include "import/KVSasWinDatabase.h"

KVSasWinImport::KVSasWinImport(const CImportSettings& settings, KVError* error)
    : KVSasImport(settings, error, new KVSasWinDatabase(error)) {}

KVSasWinImport::~KVSasWinImport() = default;
