#include "import/KVImportFactory.h"

#include <new>

#include "import/KVUserConversion.h"
#include "import/KVUserImport.h"
#include "import/dao/KVDaoConversion.h"
#include "import/dao/KVDaoImport.h"
#include "import/dao/KVFixedTextConversion.h"
#include "import/sas/KVSasConversion.h"
#include "import/sas/KVSasTransImport.h"
#include "import/sas/KVSasWinImport.h"
#include "import/spss/KVSpssConversion.h"
#include "import/spss/KVSpssImport.h"
#include "import/text/KVTextConversion.h"
#include "import/text/KVTextImport.h"

// The factories report nothing: a kind with no reader on this system, or a value outside the
// kinds, is a DAO source whose operations say why it cannot be read.
KVDBImport* KVCreateDBImport(CImportSettings& settings, KVError* error) {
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
        return new (std::nothrow) KVDaoImport(settings, error);
    }
}

// An importer whose kind names another class than the one made for it gets no conversion
// (null) rather than a conversion over the wrong reader.
KVDBConversion* KVCreateDBConversion(KVDBImport* importer, KVProgressCallback progress, void* user,
                                     KVError* error) {
    if (!importer) return nullptr;
    switch (importer->getDBType()) {
    case kImportText:
        if (auto* text = dynamic_cast<KVTextImport*>(importer))
            return new (std::nothrow) KVTextConversion(text, progress, user, error);
        return nullptr;
    case kImportSASWin:
    case kImportSASTransport:
        if (auto* sas = dynamic_cast<KVSasImport*>(importer))
            return new (std::nothrow) KVSasConversion(sas, progress, user, error);
        return nullptr;
    case kImportSPSS:
        if (auto* spss = dynamic_cast<KVSpssImport*>(importer))
            return new (std::nothrow) KVSpssConversion(spss, progress, user, error);
        return nullptr;
    case kImportFixedText:
        if (auto* dao = dynamic_cast<KVDaoImport*>(importer))
            return new (std::nothrow) KVFixedTextConversion(dao, progress, user, error);
        return nullptr;
    default:
        if (auto* dao = dynamic_cast<KVDaoImport*>(importer))
            return new (std::nothrow) KVDaoConversion(dao, progress, user, error);
        return nullptr;
    }
}

KVDBImport* KVCreateUserImport(KVError* error) {
    return new (std::nothrow) KVUserImport(error);
}

KVDBConversion* KVCreateUserConversion(KVDBImport* importer, KVError* error) {
    return importer ? new (std::nothrow) KVUserConversion(importer, error) : nullptr;
}
