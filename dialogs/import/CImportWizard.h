#pragma once
#include <memory>

#include "import/CImportSettings.h"
#include "platform/CWizard.h"
#include "util/KVStrList.h"

class KVDBImport;
class KVError;

// The import wizard's sheet: owns the importer of the chosen kind of source.
class CImportWizard : public CWizard {
    Q_OBJECT
public:
    CImportWizard(unsigned captionId, KVError* errors);
    ~CImportWizard() override;

    // A new importer for the kind (the old one is deleted); false, with a message, when the
    // factory cannot make one.
    bool SelectSourceType(EImportType type);
    static int IsOfferedType(int index);

    KVDBImport* Importer() const { return m_importer.get(); }
    KVError* Errors() const { return m_errors; }
    KVStrList& TableNames() { return m_tableNames; }

    int m_bForward = 1;

private:
    std::unique_ptr<KVDBImport> m_importer;
    KVError* m_errors;
    KVStrList m_tableNames;
};
