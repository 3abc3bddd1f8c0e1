/*
 * Binds the shared SAS import to the transport reader, both reporting into one collector.
 */
#include "import/sas/KVSasTransImport.h"

#include "import/sas/KVSasTransDatabase.h"

KVSasTransImport::KVSasTransImport(const CImportSettings& settings, KVError* error)
    : KVSasImport(settings, error, new KVSasTransDatabase(error)) {}

KVSasTransImport::~KVSasTransImport() = default;
