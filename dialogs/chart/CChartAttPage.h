#pragma once
// The chart wizard's second page: the X, Y and "Differentiate with respect to" objects the chart
// type asks for, and the smoothing of density curves.
#include <cstdint>

#include "platform/CWizardPage.h"

class CChartWizard;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QRadioButton;

class CChartAttPage : public CWizardPage {
    Q_OBJECT
public:
    CChartAttPage();

    void SetWizard(CChartWizard* wizard) { m_wizard = wizard; }
    // The object to preselect as X.
    void SetXObject(int32_t object);

    void DoDataExchange(CDataExchange* dx) override;
    bool OnSetActive() override;
    bool OnWizardFinish() override;

    QComboBox* XList() const { return m_x; }
    QComboBox* YList() const { return m_y; }
    QComboBox* ZList() const { return m_z; }
    QGroupBox* SmoothingGroup() const { return m_group; }
    QRadioButton* SmoothingButton(int smoothing) const { return m_smoothing[smoothing]; }
    int Smoothing() const { return m_smoothingValue; }

private:
    // While the page becomes active it is not yet the sheet's active page.
    void UpdateFinish(bool activating = false);
    bool Complete() const;

    QComboBox* m_x;
    QComboBox* m_y;
    QComboBox* m_z;
    QGroupBox* m_group;
    QRadioButton* m_smoothing[3];
    int m_smoothingValue = 1;
    CChartWizard* m_wizard = nullptr;
    int32_t m_xObject = -1;
};
