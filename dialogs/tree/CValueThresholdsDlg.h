#pragma once
// "Set Thresholds for %s" of an ordered symbolic object: thresholds chosen among the values
// present at the node.
#include "dialogs/tree/CTreeDialogBase.h"
#include "dialogs/tree/ThresholdList.h"

class KVIndNode;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

class CValueThresholdsDlg : public CTreeDialogBase {
    Q_OBJECT
public:
    CValueThresholdsDlg(int32_t object, KVIndNode* node, QWidget* parent = nullptr);

    // The first value code present at the node and the last known one (see ExpandWith).
    int32_t FirstValueIndex() const { return m_first; }
    int32_t LastValueIndex() const { return m_last; }

    bool OnInitDialog() override;
    void OnOK() override;
    void OnAdd();
    void OnRemove();
    void OnClear();
    void UpdateControls();

    // After OK: value codes in ascending order.
    const T_KVList<double>& Thresholds() const { return m_thresholds; }
    const ThresholdList& List() const { return m_list; }
    QComboBox* ValueBox() const { return m_values; }
    QListWidget* ListBox() const { return m_listBox; }

private:
    void FillListBox();

    KVIndNode* m_node;
    int32_t m_object;
    int32_t m_first = 0;
    int32_t m_last = -1;
    QStringList m_offered;
    ThresholdList m_list;
    T_KVList<double> m_thresholds{16, 16};
    QComboBox* m_values;
    QListWidget* m_listBox;
    QLabel* m_explanation;
    QPushButton* m_remove;
    QPushButton* m_clear;
    QPushButton* m_ok;
};
