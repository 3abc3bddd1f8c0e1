/*
 * Runs the dialogs behind the tree window's node commands and carries their results back. A result
 * is copied to the caller only when Run answers 1; otherwise the caller's variables stay untouched
 * and the answer is false. Segment only shows a text, so it has no answer. Part holds the one
 * object of the class and Install passes it to CTreeDialogs.
 */
#include "dialogs/tree/TreeDialogs.h"

#include "dialogs/tree/CExpandWithDlg.h"
#include "dialogs/tree/CNodeLabelDlg.h"
#include "dialogs/tree/CSegmentDlg.h"
#include "dialogs/tree/CTreeNameDlg.h"
#include "platform/CProjectDocument.h"
#include "platform/CView.h"
#include "platform/CommandIds.h"

namespace {
// The project of the tree window the dialog is asked from.
KVProject* projectOf(QWidget* parent) {
    // The search starts at the widget itself and goes on past a view whose document is not a
    // CProjectDocument. A null parent, or none that fits, gives a null project.
    for (QWidget* w = parent; w; w = w->parentWidget())
        if (auto* view = qobject_cast<CView*>(w))
            if (auto* doc = qobject_cast<CProjectDocument*>(view->GetDocument()))
                return doc->GetProject();
    return nullptr;
}
} // namespace

bool CTreeDialogsPart::Offers(int commandId) const {
    return commandId == Cmd::ExpandSelectionWith || commandId == Cmd::RenameNode ||
           commandId == Cmd::RenameTree || commandId == Cmd::Segment;
}

bool CTreeDialogsPart::ExpandWith(QWidget* parent, KVIndNode* node,
                                  const T_KVList<int32_t>& objects, const T_KVList<double>& powers,
                                  int32_t* chosen, T_KVList<double>* thresholds) {
    CExpandWithDlg dialog(node, objects, powers, parent);
    if (dialog.Run() != 1) return false;
    *chosen = dialog.ChosenObject();
    // Emptied first, so that thresholds from an earlier call do not stay in front of the new ones.
    thresholds->clear();
    const T_KVList<double>& out = dialog.Thresholds();
    for (int32_t i = 0; i < out.getCount(); ++i)
        thresholds->push(out[i]);
    return true;
}

bool CTreeDialogsPart::NodeLabel(QWidget* parent, std::string* name) {
    CNodeLabelDlg dialog(parent);
    dialog.m_label = *name;
    if (dialog.Run() != 1) return false;
    *name = dialog.m_label;
    return true;
}

bool CTreeDialogsPart::TreeName(QWidget* parent, KVIndTree* tree, std::string* name) {
    CTreeNameDlg dialog(projectOf(parent), tree, parent);
    if (dialog.Run() != 1) return false;
    *name = dialog.EditedName();
    return true;
}

void CTreeDialogsPart::Segment(const std::string& text) {
    CSegmentDlg dialog(nullptr);
    dialog.m_text = text;
    dialog.Run();
}

namespace TreeDialogs {
CTreeDialogsPart* Part() {
    // Made on first use and kept until the program ends, so callers may hold the pointer but must
    // not delete it.
    static CTreeDialogsPart part;
    return &part;
}

void Install() {
    CTreeDialogs::Install(Part());
}
} // namespace TreeDialogs
