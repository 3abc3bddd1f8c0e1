/*
 * The user picks the kind of source here, and leaving the page creates the importer for it. The
 * list rows and m_types are filled side by side, so the selected row leads straight to a type.
 * Each change of selection refreshes m_nSelection and the wizard buttons.
 */
#include "dialogs/import/CConvertType.h"

#include <QListWidget>

#include "dialogs/import/CImportWizard.h"
#include "dialogs/import/ImportIds.h"
#include "dialogs/import/ImportSources.h"
#include "platform/CDialog.h"
#include "platform/VorelResources.h"

CConvertType::CConvertType() : CConvertPage(ImportIds::TypePage) {
    setWindowTitle(tr("New Project Wizard"));
    AddText(QStringLiteral("*Welcome"));
    AddText(QStringLiteral("+Select the type of external file:"));
    m_list = new QListWidget;
    AddControl(m_list, ImportIds::TypeList);
    // The selection, not the current row: a mouse click moves the current row first.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        UpdateData(true);
        SetButtons(ImportPage::Type, m_nSelection >= 0);
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_sheet) m_sheet->PressButton(CPropertySheet::ButtonNext);
    });
}

void CConvertType::DoDataExchange(CDataExchange* dx) {
    // Saving gives -1 when nothing is selected, which OnKillActive refuses.
    if (dx->m_bSaveAndValidate) {
        const QList<QListWidgetItem*> selected = m_list->selectedItems();
        m_nSelection = selected.isEmpty() ? -1 : m_list->row(selected.first());
    } else
        m_list->setCurrentRow(m_nSelection);
}

bool CConvertType::OnInitDialog() {
    CConvertPage::OnInitDialog();
    for (int i = 0; i < kImportSourceCount; ++i) {
        // Kinds not offered are skipped in both lists, so a row is not an index into
        // kImportSources. If kinds 0 and 2 are offered and 1 is not, row 1 stands for kind 2.
        if (!CImportWizard::IsOfferedType(i)) continue;
        m_types.push(kImportSources[i].type);
        m_list->addItem(VorelRes::StringItem(ImportIds::SourceNames, i));
    }
    if (m_list->count() > 0) {
        m_list->setCurrentRow(0);
        m_nSelection = 0;
    }
    return true;
}

bool CConvertType::OnSetActive() {
    UpdateData(true);
    SetButtons(ImportPage::Type, m_nSelection >= 0);
    return CConvertPage::OnSetActive();
}

bool CConvertType::OnKillActive() {
    UpdateData(true);
    if (m_nSelection < 0 || m_nSelection >= m_types.getCount()) return false;
    // Builds a new importer each time the page is left with a valid selection, even if the kind is
    // unchanged. On failure the page stays active.
    if (!m_sheet || !m_sheet->SelectSourceType(EImportType(m_types[m_nSelection]))) return false;
    return CConvertPage::OnKillActive();
}
