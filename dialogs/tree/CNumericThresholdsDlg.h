#pragma once
// "Set Thresholds for %s" of an integer, real, date, time or date-and-time object: thresholds
// typed between the object's minimum and maximum at the node.
#include <QString>

#include "dialogs/tree/CTreeDialogBase.h"
#include "dialogs/tree/ThresholdList.h"

class KVIndNode;
class KVSpinCtrl;
class QLineEdit;
class QListWidget;
class QPushButton;

class CNumericThresholdsDlg : public CTreeDialogBase {
    Q_OBJECT
public:
    // dateFlag: 1 for date, time and date-and-time objects.
    CNumericThresholdsDlg(int32_t object, KVIndNode* node, int dateFlag, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnAdd();
    void OnRemove();
    void OnClear();
    void UpdateControls();

    // After OK: the numbers in ascending order (dates as OLE Automation dates).
    const T_KVList<double>& Thresholds() const { return m_thresholds; }
    const ThresholdList& List() const { return m_list; }
    double Minimum() const { return m_minimum; }
    double Maximum() const { return m_maximum; }
    QLineEdit* Edit() const { return m_edit; }
    QListWidget* ListBox() const { return m_listBox; }
    KVSpinCtrl* Spin() const { return m_spin; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillListBox(int selectRow);
    QString BoundText(double value) const;

    KVIndNode* m_node;
    int32_t m_object;
    int32_t m_type = 3;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
    int m_dateFlag;
    QString m_typed;
    ThresholdList m_list;
    NumericThresholdReader m_reader;
    T_KVList<double> m_thresholds{16, 16};
    bool m_exchanged = false;
    QLineEdit* m_edit;
    KVSpinCtrl* m_spin;
    QListWidget* m_listBox;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_clear;
    QPushButton* m_ok;
    class QLabel* m_explanation;
};
