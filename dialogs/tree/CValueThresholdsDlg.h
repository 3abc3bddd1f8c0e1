#pragma once
// "Set Thresholds for %s" of an ordered symbolic object: thresholds chosen among the values
// present at the node; the thresholds are value codes.
#include <QStringList>

#include "dialogs/tree/CThresholdsDlg.h"

class QComboBox;

class CValueThresholdsDlg : public CThresholdsDlg {
    Q_OBJECT
public:
    CValueThresholdsDlg(int32_t object, KVIndNode* node, QWidget* parent = nullptr);

    // The first value code present at the node and the last known one (see ExpandWith).
    int32_t FirstValueIndex() const { return m_first; }
    int32_t LastValueIndex() const { return m_last; }

    bool OnInitDialog() override;
    void OnAdd();
    QComboBox* ValueBox() const { return m_values; }

private:
    int32_t m_first = 0;
    int32_t m_last = -1;
    QStringList m_offered;
    QComboBox* m_values;
};
