#pragma once
// The tree window's Modify Display Options command: the document's display-options sheet on
// the window's tree.
#include "windows/tree/CTreeDialogs.h"

class TreeOptionsPart : public CTreeDialogs {
public:
    bool Offers(int commandId) const override;
    void Run(int commandId, CGrapherView& view) override;
    // Installs the program's one part (at start-up).
    static void Install();
};
