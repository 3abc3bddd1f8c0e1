#pragma once
#include "dialogs/import/ImportPageRules.h"
#include "platform/CWizardPage.h"

class CImportWizard;
class KVDBImport;
class QLabel;
class QGridLayout;

// Base of the import wizard's pages: remembers the direction of travel on the sheet and opens
// the chosen source through the importer.
class CConvertPage : public CWizardPage {
    Q_OBJECT
public:
    explicit CConvertPage(int templateId = 0);

    void SetSheet(CImportWizard* sheet) { m_sheet = sheet; }
    CImportWizard* Sheet() const { return m_sheet; }

    int OnWizardBack() override;
    int OnWizardNext() override;

    // 1 when the source the importer just opened is ready for the objects or table page.
    int OpenSource();
    // 1 when the importer read the source's object names and types.
    int ReadAttributes();

protected:
    KVDBImport* TakeImporter(); // the sheet's current importer
    bool Forward() const;
    ImportPageState State() const;
    // Sets the buttons the page rule gives (none when the rule keeps the earlier page's).
    void SetButtons(ImportPage page, bool rowSelected = true);
    bool IsFirstPage() const;
    // Layout helpers: a styled static ('*' title, '+' bullet, '=' text) and a control with id.
    QLabel* AddText(const QString& text);
    void AddControl(QWidget* control, int id);
    QGridLayout* Grid() const { return m_grid; }

    CImportWizard* m_sheet = nullptr;
    KVDBImport* m_importer = nullptr;

private:
    QGridLayout* m_grid;
    int m_row = 0;
};
