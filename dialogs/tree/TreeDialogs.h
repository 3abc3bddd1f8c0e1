#pragma once
// The tree window's node dialogs as the part it calls: Expand Selection With, Rename Node,
// Rename Tree and Segment.
#include "windows/tree/CTreeDialogs.h"

class CTreeDialogsPart : public CTreeDialogs {
public:
    bool Offers(int commandId) const override;
    bool ExpandWith(QWidget* parent, KVIndNode* node, const T_KVList<int32_t>& objects,
                    const T_KVList<double>& powers, int32_t* chosen,
                    T_KVList<double>* thresholds) override;
    bool NodeLabel(QWidget* parent, std::string* name) override;
    bool TreeName(QWidget* parent, KVIndTree* tree, std::string* name) override;
    void Segment(const std::string& text) override;
};

namespace TreeDialogs {
// Installs the part once, at start-up.
void Install();
CTreeDialogsPart* Part();
} // namespace TreeDialogs
