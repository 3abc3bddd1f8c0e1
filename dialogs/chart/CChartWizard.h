#pragma once
// The Visualize wizard: the chart type, then the objects of the axes, the object the series
// are split by and the smoothing of density curves. The document reads its settings after
// Finish.
#include <functional>

#include "platform/CWizard.h"
#include "project/ChartSettings.h"

class CChartAttPage;
class CChartTypePage;
class KVProject;
class QLabel;
class QVBoxLayout;
class QWidget;

// A text of the wizard's pages: a leading '*' marks a title, which keeps room for two lines.
QLabel* ChartPageText(const QString& text, QWidget* parent);
// A page's bitmap static (where the wizard page draws its picture) on the left; answers the
// column to its right that holds the page's controls.
QVBoxLayout* ChartPageColumn(QWidget* page);

class CChartWizard : public CWizard {
    Q_OBJECT
public:
    CChartWizard(KVProject* project, QWidget* parent = nullptr, int firstPage = 0);

    KVProject* Project() const { return m_project; }
    ChartSettings& Settings() { return m_settings; }
    const ChartSettings& Settings() const { return m_settings; }

    // The wizard's two pages in order, each bound to it; the sheet owns them.
    void AddPages(CChartTypePage* type, CChartAttPage* objects);
    CChartTypePage* TypePage() const { return m_typePage; }
    CChartAttPage* AttPage() const { return m_attPage; }

    // Runs the wizard modally: 1 when it finished. Tests answer it through RunHook.
    int Run();
    static std::function<int(CChartWizard&)>& RunHook();

private:
    KVProject* m_project;
    ChartSettings m_settings;
    CChartTypePage* m_typePage = nullptr;
    CChartAttPage* m_attPage = nullptr;
};
