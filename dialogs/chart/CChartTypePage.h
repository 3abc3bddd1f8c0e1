#pragma once
// The chart wizard's first page: eight owner-drawn buttons, one per chart type, and the 3D
// check, offered only where the type has a 3D variant.
#include <QAbstractButton>
#include <QImage>
#include <vector>

#include "platform/CWizardPage.h"
#include "project/ChartSettings.h"

class CChartTypePage;
class CChartWizard;
class QCheckBox;

class CChartTypeButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CChartTypeButton(QWidget* parent = nullptr);
    void Set(CChartTypePage* page, const QImage* bitmap, int chartType);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CChartTypePage* m_page = nullptr;
    const QImage* m_bitmap = nullptr; // the page's
    int m_type = 0;
};

class CChartTypePage : public CWizardPage {
    Q_OBJECT
public:
    CChartTypePage();

    // Binds the page and starts the wizard on type 0.
    void SetWizard(CChartWizard* wizard);
    // A chart of this object: the default type for it (see ChartRules::DefaultType).
    void SelectDefaultType(int32_t object);

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnSetActive() override;

    // A press on a type's button; a double click also goes on to the next page.
    void ChooseType(int chartType, bool doubleClick = false);
    int ChartType() const { return m_chartType; }
    int ThreeD() const { return m_threeD; }
    CChartTypeButton* Button(int chartType) const { return m_buttons[size_t(chartType)]; }
    QCheckBox* ThreeDCheck() const { return m_check; }

private:
    std::vector<QImage> m_bitmaps;
    std::vector<CChartTypeButton*> m_buttons;
    QCheckBox* m_check;
    int m_threeD = 0;
    int m_chartType = 0;
    CChartWizard* m_wizard = nullptr;
};
