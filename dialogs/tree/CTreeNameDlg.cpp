/*
 * Edits a tree's name and lets the dialog end with OK only if the project reports the name as
 * free. The constructor finds the current name, the exchange moves text between the edit and
 * m_name, and a refusal puts the opening name back.
 */
#include "dialogs/tree/CTreeNameDlg.h"

#include <QVBoxLayout>

#include "dialogs/tree/TreeDialogIds.h"
#include "engine/KVIndTree.h"
#include "platform/CPrompt.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "project/KVProject.h"

using namespace TreeDialogIds;

CTreeNameDlg::CTreeNameDlg(KVProject* project, KVIndTree* tree, QWidget* parent)
    : CTreeDialogBase(TreeNameTemplate, parent), m_project(project), m_tree(tree) {
    // The name the project lists for the tree.
    if (project && tree)
        for (int32_t i = 0; i < project->GetTreeCount(); ++i)
            if (project->GetTree(i) == tree && i < project->GetTreeNames().getCount())
                m_opening = project->GetTreeNames()[i];
    m_name = m_opening;
    m_text = DataToQString(m_name);
    auto* layout = new QVBoxLayout(this);
    AddNameEdit(AddPictureRow(layout), TreeNameEdit, "&Enter tree name:");
}

bool CTreeNameDlg::OnInitDialog() {
    CTreeDialogBase::OnInitDialog();
    FocusEdit(TreeNameEdit);
    return false;
}

void CTreeNameDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, TreeNameEdit, m_text);
    std::string bytes;
    CheckStorable(dx, TreeNameEdit, m_text, &bytes);
    if (dx->m_bSaveAndValidate) m_name = bytes;
}

void CTreeNameDlg::OnOK() {
    // A failed exchange leaves the dialog open with the typed text still in the edit.
    if (!UpdateData(true)) return;
    if (m_project && m_project->IsTreeNameFree(m_tree, m_name.c_str())) {
        EndDialog(1);
        return;
    }
    Prompt::MessageBoxId(NameExists);
    // The exchange has already overwritten m_name, so both it and m_text are reset before
    // UpdateData(false) writes m_text to the edit. Without a project, OK always ends here.
    m_name = m_opening;
    m_text = DataToQString(m_name);
    UpdateData(false);
    FocusEdit(TreeNameEdit);
}
