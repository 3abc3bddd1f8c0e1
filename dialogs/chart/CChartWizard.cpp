#include "dialogs/chart/CChartWizard.h"

#include "dialogs/chart/CChartAttPage.h"
#include "dialogs/chart/CChartTypePage.h"

CChartWizard::CChartWizard(KVProject* project, QWidget* parent, int firstPage)
    : CWizard(QStringLiteral("Chart Wizard"), parent, firstPage), m_project(project) {
    SetWizardMode();
}

void CChartWizard::AddPages(CChartTypePage* type, CChartAttPage* objects) {
    m_typePage = type;
    m_attPage = objects;
    if (type) {
        type->SetWizard(this);
        AddPage(type);
    }
    if (objects) {
        objects->SetWizard(this);
        AddPage(objects);
    }
}

std::function<int(CChartWizard&)>& CChartWizard::RunHook() {
    static std::function<int(CChartWizard&)> hook;
    return hook;
}

int CChartWizard::Run() {
    if (RunHook()) {
        Prepare();
        return RunHook()(*this);
    }
    return DoModal();
}
