/*
 * Handles a single tree-window command by opening the document's display options for the window's
 * tree, and does nothing if the view has no project document or no tree.
 */
#include "dialogs/options/TreeOptionsPart.h"

#include "engine/KVIndTree.h"
#include "platform/CProjectDocument.h"
#include "platform/CommandIds.h"
#include "windows/tree/CGrapherView.h"

bool TreeOptionsPart::Offers(int commandId) const {
    return commandId == Cmd::ModifyDisplayOptions;
}

void TreeOptionsPart::Run(int commandId, CGrapherView& view) {
    if (commandId != Cmd::ModifyDisplayOptions) return;
    auto* doc = qobject_cast<CProjectDocument*>(view.GetDocument());
    KVIndTree* tree = view.GetTree();
    if (doc && tree) doc->ModifyDisplayOptions(tree->getTreePreferences(), tree);
}

void TreeOptionsPart::Install() {
    // Static, because the installed pointer is used after this function returns.
    static TreeOptionsPart part;
    CTreeDialogs::Install(&part);
}
