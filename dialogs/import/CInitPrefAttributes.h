/*
 * Declares a wizard page that keeps its own copies of the setup's weights and flags while the user
 * edits the rows, and gives them back when the page is confirmed.
 */
#pragma once
#include <QStringList>
#include <vector>

#include "platform/CWizardPage.h"
#include "util/T_KVList.h"

class CReportListCtrl;
class CWizard;
class KVDataBase;
class KVIndPreferences;
class QCheckBox;
class QComboBox;
class QLineEdit;

// The objects of an opened project that are mined, whose unknowns are reassigned, and the
// object to analyze: edits the engine's building setup.
class CInitPrefAttributes : public CWizardPage {
    Q_OBJECT
public:
    CInitPrefAttributes(KVDataBase* data, KVIndPreferences* setup);
    void SetSheet(CWizard* sheet) { m_sheet = sheet; }
    void DoDataExchange(CDataExchange* dx) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnWizardFinish() override;
    void OnOK() override;

    void UpdateSelectionFields();
    void SetMine(const QString& label);
    void SetReassign(const QString& label);
    void OnDefault();

    CReportListCtrl* List() const { return m_list; }
    QComboBox* Output() const { return m_output; }
    // Weights and flags match the rows as of the last UpdateData.
    const T_KVList<double>& Weights() const { return m_weights; }
    const T_KVList<int32_t>& Flags() const { return m_flags; }
    int m_build = 0;

private:
    bool IsSymbolic(int object) const;
    int ObjectOfRow(int row) const;

    CWizard* m_sheet = nullptr;
    // The database and the setup belong to the caller and must outlive the page.
    KVDataBase* m_data;
    KVIndPreferences* m_setup;
    // Names, ids, weights and flags share one index, the object number that ObjectOfRow returns;
    // reordering one list alone would mix up objects.
    QStringList m_names;
    T_KVList<int32_t> m_ids;
    T_KVList<double> m_weights;
    T_KVList<int32_t> m_flags;
    int32_t m_concept = -1;
    // Set at the end of a complete OnInitDialog; until then selection changes are ignored.
    bool m_ready = false;
    CReportListCtrl* m_list;
    QLineEdit* m_objects;
    QComboBox *m_mine, *m_reassign, *m_output;
    QCheckBox* m_buildBox;
};
