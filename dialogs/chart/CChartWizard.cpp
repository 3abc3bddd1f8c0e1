/*
 * Puts the chart wizard together, runs it and lays out the parts its pages share. AddPages gives
 * each page its wizard before adding it, so the page can reach the project and the settings from
 * its first activation. Run opens the dialog, or hands the prepared wizard to the hook if one is
 * set.
 */
#include "dialogs/chart/CChartWizard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "dialogs/chart/CChartAttPage.h"
#include "dialogs/chart/CChartTypePage.h"
#include "dialogs/chart/ChartIds.h"
#include "platform/VorelResources.h"

CChartWizard::CChartWizard(KVProject* project, QWidget* parent, int firstPage)
    : CWizard((RegisterChartWizardTexts(), VorelRes::String(ChartIds::WizardCaption)), parent,
              firstPage),
      m_project(project) {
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
    // One hook for all wizards, made on first use. Callers assign through the reference, and an
    // empty function means the dialog runs normally.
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

QLabel* ChartPageText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (text.startsWith(QLatin1Char('*'))) label->setMinimumHeight(34);
    return label;
}

QVBoxLayout* ChartPageColumn(QWidget* page) {
    auto* row = new QHBoxLayout(page);
    auto* picture = new QLabel(page);
    QPixmap placeholder(1, 1);
    placeholder.fill(Qt::transparent);
    picture->setPixmap(placeholder);
    row->addWidget(picture, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    row->addLayout(column, 1);
    return column;
}
