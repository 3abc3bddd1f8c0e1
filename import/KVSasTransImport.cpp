/*
 * Sets up the shared SAS importer with a newly made reader for transport files.
 */
#include "import/KVSasTransImport.h"

#include "import/KVSasTransDatabase.h"

KVSasTransImport::KVSasTransImport(const CImportSettings& settings, KVError* error)
    : KVSasImport(settings, error, new KVSasTransDatabase(error)) {}

KVSasTransImport::~KVSasTransImport() = default;
