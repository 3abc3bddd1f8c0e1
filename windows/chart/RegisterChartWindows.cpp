/*
 * Connects the chart windows to the rest of the program through two hooks. A tree window's
 * Visualize command ends in the document's Visualize call for the selected node, and the
 * document's picture factory opens a chart window for a picture record. Neither hook is in place
 * until RegisterChartWindows has run.
 */
#include "windows/chart/RegisterChartWindows.h"

#include <vector>

#include "platform/CProjectDocument.h"
#include "platform/CProjectWindow.h"
#include "platform/CommandIds.h"
#include "project/KVChartData.h"
#include "windows/chart/CChartView.h"
#include "windows/tree/CGrapherView.h"
#include "windows/tree/CTreeDialogs.h"

namespace {

// Visualize in a tree window: a chart of the one selected node's records.
class ChartTreeDialogs : public CTreeDialogs {
public:
    bool Offers(int commandId) const override { return commandId == Cmd::Visualize; }
    void Run(int commandId, CGrapherView& view) override {
        if (commandId != Cmd::Visualize) return;
        std::vector<KVIndNode*> nodes;
        auto* doc = qobject_cast<CProjectDocument*>(view.GetDocument());
        if (doc && view.GetSelectedNodes(nodes) == 1) doc->Visualize(nodes[0]);
    }
};

} // namespace

void RegisterChartWindows() {
    // Static because Install is given its address, so the object has to outlive this call.
    static ChartTreeDialogs treePart;
    CTreeDialogs::Install(&treePart);
    CWindowFactories::Registered().picture = [](CProjectDocument& doc,
                                                KVPictureRecord* picture) -> CProjectWindow* {
        return OpenChartWindow(doc, dynamic_cast<KVChartData*>(picture));
    };
}
