#pragma once

#include "data/KVProgressCallback.h"
#include "import/CImportSettings.h"

class KVDBConversion;
class KVDBImport;
class KVError;

// The importer for the settings' source kind; the caller owns it. Null, with a message,
// for a kind outside 0 to 24 or one that cannot be read here.
KVDBImport* KVCreateDBImport(CImportSettings& settings, KVError* error);
// The conversion matching the importer's kind; the caller owns it and deletes it before the
// importer. Null, with a message, when the importer is not of the class its kind names.
KVDBConversion* KVCreateDBConversion(KVDBImport* importer, KVProgressCallback progress, void* user,
                                     KVError* error);
// Placeholders for a source defined by a user; nothing in the system calls them.
KVDBImport* KVCreateUserImport(KVError* error);
KVDBConversion* KVCreateUserConversion(KVDBImport* importer, KVError* error);
