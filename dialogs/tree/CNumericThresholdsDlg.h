#pragma once
// "Set Thresholds for %s" of an integer, real, date, time or date-and-time object: thresholds
// typed between the object's minimum and maximum at the node (dates as OLE Automation dates).
#include <QString>

#include "dialogs/tree/CThresholdsDlg.h"

class KVSpinCtrl;
class QLineEdit;

class CNumericThresholdsDlg : public CThresholdsDlg {
    Q_OBJECT
public:
    // dateFlag: 1 for date, time and date-and-time objects (the object's type decides).
    CNumericThresholdsDlg(int32_t object, KVIndNode* node, int dateFlag, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnAdd();
    void UpdateControls() override;

    double Minimum() const { return m_minimum; }
    double Maximum() const { return m_maximum; }
    QLineEdit* Edit() const { return m_edit; }
    KVSpinCtrl* Spin() const { return m_spin; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString BoundText(double value) const;

    int32_t m_type;
    double m_minimum;
    double m_maximum;
    QString m_typed;
    NumericThresholdReader m_reader;
    bool m_exchanged = false;
    QLineEdit* m_edit;
    KVSpinCtrl* m_spin;
    QPushButton* m_add;
};
