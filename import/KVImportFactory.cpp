#include "import/KVImportFactory.h"

#include <new>

#include "data/KVError.h"
#include "import/KVDaoConversion.h"
#include "import/KVDaoImport.h"
#include "import/KVSasConversion.h"
#include "import/KVSasTransImport.h"
#include "import/KVSasWinImport.h"
#include "import/KVSpssConversion.h"
#include "import/KVSpssImport.h"
#include "import/KVTextConversion.h"
#include "import/KVTextImport.h"
#include "import/KVUserConversion.h"
#include "import/KVUserImport.h"

namespace {

void refuse(KVError* error) {
    if (error)
        error->error(KVFindErrorMessage(KVDBImport::_sArrayError, KVDBImport::kBadSourceType));
}

// A kind with no reader on this system is refused by name.
KVDBImport* refuseSource(EImportType type, KVError* error) {
    if (error) {
        cstr text;
        text << KVFindErrorMessage(KVDBImport::_sArrayError, KVDBImport::kBadSourceType) << "\n"
             << KVDaoImport::SourceName(type) << " sources cannot be read on this system.";
        error->error(text);
    }
    return nullptr;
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
    case kImportSASWin:
        return new (std::nothrow) KVSasWinImport(settings, error);
    case kImportSASTransport:
        return new (std::nothrow) KVSasTransImport(settings, error);
    case kImportSPSS:
        return new (std::nothrow) KVSpssImport(settings, error);
    default:
        if (!KVDaoDatabase::CanRead(settings.type)) return refuseSource(settings.type, error);
        return new (std::nothrow) KVDaoImport(settings, error);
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
        case kImportSASWin:
        case kImportSASTransport:
            if (auto* sas = dynamic_cast<KVSasImport*>(importer))
                return new (std::nothrow) KVSasConversion(sas, progress, user, error);
            break;
        case kImportSPSS:
            if (auto* spss = dynamic_cast<KVSpssImport*>(importer))
                return new (std::nothrow) KVSpssConversion(spss, progress, user, error);
            break;
        default:
            if (auto* dao = dynamic_cast<KVDaoImport*>(importer))
                return new (std::nothrow) KVDaoConversion(dao, progress, user, error);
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
