#pragma once
// What the two threshold dialogs share: the explanation beside the picture, the list of chosen
// thresholds with Remove and Clear, and OK (enabled once the list holds one) and Cancel. Each
// dialog puts its own way of adding on the left.
#include <QString>

#include "dialogs/tree/CTreeDialogBase.h"
#include "dialogs/tree/ThresholdList.h"

class KVIndNode;
class QBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;

class CThresholdsDlg : public CTreeDialogBase {
    Q_OBJECT
public:
    void OnOK() override;
    void OnRemove();
    void OnClear();
    virtual void UpdateControls();

    // After OK: the numbers in ascending order.
    const T_KVList<double>& Thresholds() const { return m_thresholds; }
    const ThresholdList& List() const { return m_list; }
    QListWidget* ListBox() const { return m_listBox; }

protected:
    struct Ids {
        int list, remove, clear;
    };
    CThresholdsDlg(int templateId, const Ids& ids, int32_t object, KVIndNode* node,
                   QWidget* parent);
    // The object's name as the data base's label flag says.
    QString ObjectName() const;
    // Shows the explanation: the template's text with each "%s" replaced in turn.
    void Explain(std::initializer_list<QString> pieces);
    // Shows the list again after a change.
    void FillListBox();

    KVIndNode* m_node;
    int32_t m_object;
    ThresholdList m_list;
    T_KVList<double> m_thresholds{16, 16};
    QBoxLayout* m_left; // the dialog's own controls
    QListWidget* m_listBox;
    QPushButton* m_remove;
    QPushButton* m_clear;
    QPushButton* m_ok;

private:
    QLabel* m_explanation;
};
