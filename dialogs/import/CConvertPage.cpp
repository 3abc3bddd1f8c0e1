/*
 * The import pages share this ground: a grid that grows row by row, the direction of travel, the
 * state for the page rules and the opening of a source. OnWizardBack and OnWizardNext record the
 * direction on the sheet, and Forward reads it when pages are left or entered. OpenSource and
 * ReadAttributes work on the sheet's importer and pass its errors to the user.
 */
#include "dialogs/import/CConvertPage.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

#include "data/KVError.h"
#include "dialogs/import/CImportWizard.h"
#include "import/KVDBImport.h"
#include "platform/CDialog.h"
#include "platform/DataText.h"
#include "platform/ErrorReport.h"
#include "util/cstr.h"

#include "platform/VorelFlags.h"

CConvertPage::CConvertPage(int templateId) : CWizardPage(templateId, 0) {
    m_grid = new QGridLayout(this);
    m_grid->setColumnStretch(1, 1);
}

// SelectSourceType destroys the old importer when a kind is chosen, so a pointer kept from an
// earlier visit may dangle. Call this before using m_importer, and expect null when there is no
// sheet or no importer.
KVDBImport* CConvertPage::TakeImporter() {
    m_importer = m_sheet ? m_sheet->Importer() : nullptr;
    return m_importer;
}

// A page without a sheet counts as moving forward.
bool CConvertPage::Forward() const {
    return !m_sheet || m_sheet->m_bForward != 0;
}

ImportPageState CConvertPage::State() const {
    ImportPageState s;
    s.ds = gSwitchDS != 0;
    s.firstPage = IsFirstPage();
    // Without an importer, kind and flags keep the defaults of ImportPageState.
    if (KVDBImport* importer = m_sheet ? m_sheet->Importer() : nullptr) {
        s.kind = importer->getDBType();
        s.flags = importer->getSetting().flags;
    }
    return s;
}

bool CConvertPage::IsFirstPage() const {
    return m_sheet && m_sheet->GetPageIndex(this) == 0;
}

void CConvertPage::SetButtons(ImportPage page, bool rowSelected) {
    ImportPageState s = State();
    s.rowSelected = rowSelected;
    const int buttons = ImportPageButtons(page, s);
    if (buttons >= 0 && m_sheet) m_sheet->SetWizardButtons(buttons);
}

int CConvertPage::OnWizardBack() {
    if (m_sheet) m_sheet->m_bForward = 0;
    return CWizardPage::OnWizardBack();
}

int CConvertPage::OnWizardNext() {
    if (m_sheet) m_sheet->m_bForward = 1;
    return CWizardPage::OnWizardNext();
}

int CConvertPage::OpenSource() {
    if (!TakeImporter()) return 0;
    const CImportSettings& entry = m_importer->getSetting();
    // Text sources are done here: neither attributes nor table names are read at this point.
    if (entry.type == kImportText || entry.type == kImportFixedText) return 1;
    if (entry.NoTable()) return ReadAttributes();
    if (entry.ReplaceDot() || entry.RemoveExt()) {
        // The table is named after the file: the name's own bytes.
        const QByteArray path(m_importer->getOldDatabasePath());
        // For /data/sales.dbf this gives sales.dbf, which becomes sales#dbf with ReplaceDot and
        // sales with RemoveExt. Without a slash lastIndexOf gives -1, so mid(0) keeps the whole
        // name.
        QByteArray table = path.mid(path.lastIndexOf('/') + 1);
        const qsizetype dot = table.lastIndexOf('.');
        if (dot >= 0) {
            if (entry.ReplaceDot())
                table[dot] = '#';
            else
                table.truncate(dot);
        }
        // Opened only to prove that the table can be read under this name, then closed again; the
        // table page opens it for use.
        const int failed = m_importer->openTable(table.constData());
        m_importer->closeTable();
        ReportErrorList(m_sheet->Errors());
        if (failed) return 0;
    }
    // The list belongs to the sheet and outlives a source, so names from an earlier one are
    // dropped first.
    m_sheet->TableNames().clear();
    const int failed = m_importer->getTables(m_sheet->TableNames());
    ReportErrorList(m_sheet->Errors());
    return failed ? 0 : 1;
}

int CConvertPage::ReadAttributes() {
    if (!TakeImporter()) return 0;
    // The importer answers 0 for success, while this method answers 1.
    const int failed = m_importer->readAttributes();
    ReportErrorList(m_sheet->Errors());
    return failed == 0 ? 1 : 0;
}

QLabel* CConvertPage::AddText(const QString& text) {
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    // Titles are drawn larger than the label's own font once the page is initialised.
    if (text.startsWith(QLatin1Char('*'))) label->setMinimumHeight(34);
    m_grid->addWidget(label, m_row++, 0, 1, 2);
    return label;
}

// Shares m_row with AddText, so the order of calls is the order from top to bottom.
void CConvertPage::AddControl(QWidget* control, int id) {
    control->setParent(this);
    SetControlId(control, id);
    m_grid->addWidget(control, m_row++, 0, 1, 2);
}
