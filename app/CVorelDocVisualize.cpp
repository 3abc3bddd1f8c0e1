// The document's Visualize: the chart wizard, the picture computed from its settings, and the
// picture window.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

#include "app/CVorelDoc.h"
#include "data/KVDataBase.h"
#include "dialogs/chart/CChartAttPage.h"
#include "dialogs/chart/CChartTypePage.h"
#include "dialogs/chart/CChartWizard.h"
#include "engine/KVIndNode.h"
#include "platform/CShellServices.h"
#include "platform/CommandIds.h"
#include "platform/ErrorReport.h"
#include "project/KVChartData.h"
#include "project/KVProject.h"
#include "util/CHourglass.h"
#include "windows/tree/CGrapherView.h"

// Charts the node's records, or those of the database when node is null, and opens the picture's
// window. Returns null without a project or database, when the wizard ends with anything but 1, or
// when the computation fails. Up to release() the unique_ptr frees the chart on an early return.
KVChartData* CVorelDoc::Visualize(KVIndNode* node) {
    KVProject* project = m_project.get();
    if (!project || !project->GetDataBase()) return nullptr;
    CChartWizard wizard(project, Shell::OwnerWindow());
    auto* typePage = new CChartTypePage;
    auto* objectsPage = new CChartAttPage;
    wizard.AddPages(typePage, objectsPage);
    if (node) {
        // -1 means there is no attribute to split on, and the pages keep their own starting
        // choices. Otherwise the attribute picks the default chart type and becomes the X object.
        const long next = node->getNextSplittingAttribute();
        if (next != -1) {
            typePage->SelectDefaultType(int32_t(next));
            objectsPage->SetXObject(int32_t(next));
        }
    }
    if (wizard.Run() != 1) return nullptr;

    CHourglass wait;
    auto chart = std::make_unique<KVChartData>(project->GetError(), project);
    T_KVList<int32_t> records(16, 16);
    if (node)
        node->getExampleList(&records);
    else
        project->GetDataBase()->getExamples(0, records);
    chart->setParameters(project->GetDataBase(), records, wizard.Settings());
    const int result = chart->compute(node);
    // Errors are reported before the result is tested, so a failed computation still shows its
    // messages.
    ReportErrorList(project->GetError());
    if (result != 0) return nullptr;
    KVChartData* picture = chart.release();
    OpenChartWindow(picture);
    return picture;
}

void CVorelDoc::OnMineVisualize() {
    // The tree window answers the command itself while it is active; this is for the others.
    for (CProjectWindow* window : m_windows.OpenWindows(WindowKind::Tree)) {
        // Hands the command to the tree window whose frame is the active subwindow. If none is,
        // the chart covers the database, as no node is passed.
        auto* view = dynamic_cast<CGrapherView*>(window);
        auto* frame = view ? qobject_cast<QMdiSubWindow*>(view->Frame()) : nullptr;
        if (frame && frame->mdiArea() && frame->mdiArea()->activeSubWindow() == frame) {
            view->RunCommand(Cmd::Visualize);
            return;
        }
    }
    Visualize(nullptr);
}
