#pragma once
// "Expand Selection With": the node's objects with their discriminating power; the user picks
// the one the node is split on next and, through Thresholds, where it is cut.
#include <vector>

#include "dialogs/tree/CTreeDialogBase.h"
#include "util/T_KVList.h"

class CReportListCtrl;
class KVDataBase;
class KVIndNode;
class QPushButton;

class CExpandWithDlg : public CTreeDialogBase {
    Q_OBJECT
public:
    CExpandWithDlg(KVIndNode* node, const T_KVList<int32_t>& objects,
                   const T_KVList<double>& powers, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnThresholds();
    // After every click and selection change.
    void UpdateControls();

    // After OK: the object chosen (-1 before) and its thresholds (empty when none were set).
    int32_t ChosenObject() const { return m_chosen; }
    const T_KVList<double>& Thresholds() const { return m_thresholds; }

    CReportListCtrl* List() const { return m_list; }
    const std::vector<int32_t>& RowObjects() const { return m_rowObjects; }
    // Selects the row of the object; false when it has none.
    bool SelectObject(int32_t object);

private:
    // The object of the one selected row, or -1.
    int32_t SelectedObject() const;

    KVIndNode* m_node;
    KVDataBase* m_base;
    T_KVList<int32_t> m_objects;
    T_KVList<double> m_powers;
    std::vector<int32_t> m_rowObjects;
    int32_t m_chosen = -1;
    T_KVList<double> m_thresholds{16, 16};
    CReportListCtrl* m_list;
    QPushButton* m_thresholdsButton;
    QPushButton* m_ok;
};
