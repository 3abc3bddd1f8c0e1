#include "dialogs/tree/CNodeLabelDlg.h"

#include <QVBoxLayout>

#include "dialogs/tree/TreeDialogIds.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"

using namespace TreeDialogIds;

CNodeLabelDlg::CNodeLabelDlg(QWidget* parent) : CTreeDialogBase(NodeLabelTemplate, parent) {
    auto* layout = new QVBoxLayout(this);
    AddNameEdit(AddPictureRow(layout), NodeLabelEdit, "&Enter node label:");
}

bool CNodeLabelDlg::OnInitDialog() {
    m_text = DataToQString(m_label);
    CTreeDialogBase::OnInitDialog();
    FocusEdit(NodeLabelEdit);
    return false; // the focus is set
}

void CNodeLabelDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, NodeLabelEdit, m_text);
    // Any text is a label, the empty one too, but it must be storable.
    std::string bytes;
    CheckStorable(dx, NodeLabelEdit, m_text, &bytes);
    if (dx->m_bSaveAndValidate) m_label = bytes;
}
