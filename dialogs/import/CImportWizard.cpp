/*
 * The sheet owns the one importer that its pages share and replaces it whenever a kind of source
 * is chosen.
 */
#include "dialogs/import/CImportWizard.h"

#include "data/KVError.h"
#include "dialogs/import/ImportIds.h"
#include "dialogs/import/ImportSources.h"
#include "import/KVDBImport.h"
#include "import/KVImportFactory.h"
#include "platform/CPrompt.h"
#include "platform/ErrorReport.h"

// The comma expression registers the import texts before the base class is constructed, then
// passes captionId on.
CImportWizard::CImportWizard(unsigned captionId, KVError* errors)
    : CWizard((RegisterImportTexts(), captionId), nullptr, 0), m_errors(errors) {
    SetWizardMode();
}

CImportWizard::~CImportWizard() = default;

bool CImportWizard::SelectSourceType(EImportType type) {
    // The old importer goes first, so after a failure there is none at all rather than one of the
    // wrong kind.
    m_importer.reset();
    for (int i = 0; i < kImportSourceCount; ++i) {
        if (kImportSources[i].type != type) continue;
        CImportSettings entry = kImportSources[i];
        m_importer.reset(KVCreateDBImport(entry, m_errors));
        break;
    }
    if (m_importer) return true;
    // The factory's own message when it gave one, else ours: never a page without importer.
    if (m_errors && m_errors->hasError())
        ReportErrorList(m_errors);
    else
        Prompt::MessageBoxId(ImportIds::NoImporter, Prompt::OK, Prompt::Exclamation);
    return false;
}

// Answers 0 for an index outside the table as well as for a kind missing from kOfferedSources.
int CImportWizard::IsOfferedType(int index) {
    if (index < 0 || index >= kImportSourceCount) return 0;
    for (EImportType kind : kOfferedSources)
        if (kImportSources[index].type == kind) return 1;
    return 0;
}
