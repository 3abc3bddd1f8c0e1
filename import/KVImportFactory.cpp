#include "import/KVImportFactory.h"

#include <new>

#include "data/KVError.h"
#include "import/KVTextConversion.h"
#include "import/KVTextImport.h"
#include "import/KVUserConversion.h"
#include "import/KVUserImport.h"

namespace {

void refuse(KVError* error) {
    if (error)
        error->error(KVFindErrorMessage(KVDBImport::_sArrayError, KVDBImport::kBadSourceType));
}

} // namespace

KVDBImport* KVCreateDBImport(CImportSettings& settings, KVError* error) {
    if (!KVValidImportType(settings.type)) {
        refuse(error);
        return nullptr;
    }
    switch (settings.type) {
    case kImportText:
        return new (std::nothrow) KVTextImport(settings, error);
    default:
        // The readers of the other kinds are not part of this build yet.
        refuse(error);
        return nullptr;
    }
}

KVDBConversion* KVCreateDBConversion(KVDBImport* importer, KVProgressCallback progress, void* user,
                                     KVError* error) {
    if (importer) {
        switch (importer->getDBType()) {
        case kImportText:
            if (auto* text = dynamic_cast<KVTextImport*>(importer))
                return new (std::nothrow) KVTextConversion(text, progress, user, error);
            break;
        default:
            break;
        }
    }
    refuse(error);
    return nullptr;
}

KVDBImport* KVCreateUserImport(KVError* error) {
    return new (std::nothrow) KVUserImport(error);
}

KVDBConversion* KVCreateUserConversion(KVDBImport* importer, KVError* error) {
    return importer ? new (std::nothrow) KVUserConversion(importer, error) : nullptr;
}
