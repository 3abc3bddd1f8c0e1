#include "dialogs/import/CConvertFLParameters.h"

#include "dialogs/import/ImportIds.h"
#include "import/KVDBImport.h"

CConvertFLParameters::CConvertFLParameters() : CConvertPage(ImportIds::FixedPage) {
    setWindowTitle(tr("Data Access Wizard"));
}

bool CConvertFLParameters::OnSetActive() {
    if (!TakeImporter() || m_importer->getDBType() != kImportFixedText) return false;
    SetButtons(ImportPage::Fixed);
    return CConvertPage::OnSetActive();
}
