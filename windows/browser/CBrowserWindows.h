#pragma once
// The tree window's Tree Browser and Tree Caption: each opens its window, or brings it to the
// top when it is open already.
#include "windows/tree/CTreeDialogs.h"

class CBrowserWindows : public CTreeDialogs {
public:
    bool Offers(int commandId) const override;
    void Run(int commandId, CGrapherView& view) override;
};

// Installs the browser and caption windows in the tree windows (once, at start-up).
void InstallBrowserWindows();
