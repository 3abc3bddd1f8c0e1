#pragma once
#include <memory>
#include <vector>

#include "dialogs/options/ObjectsOptions.h"
#include "platform/CKVPropertyPage.h"

class BuildingOptionsEdit;
class CReportListCtrl;
class KVProject;
class QComboBox;
class QLabel;
class QLineEdit;

// "Objects": which objects are mined, which reassign their unknown values, and the object to
// analyze.
class CPreferencesAttributes : public CKVPropertyPage {
    Q_OBJECT
public:
    explicit CPreferencesAttributes(KVProject* project,
                                    std::shared_ptr<BuildingOptionsEdit> edit = nullptr);
    ~CPreferencesAttributes() override;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnKillActive() override;
    void OnOK() override;

    void OnDefault();
    void OnMineChosen(int index);
    void OnReassignChosen(int index);
    void OnOutputChosen(int index);
    const ObjectsOptions& Options() const { return m_options; }
    CReportListCtrl* List() const { return m_list; }

private:
    // The rows of the options shown at the selected lines of the list.
    std::vector<int32_t> SelectedRows() const;
    int32_t RowOfLine(int line) const;
    void RefreshFields();
    void ShowRow(int line);

    std::shared_ptr<BuildingOptionsEdit> m_edit;
    ObjectsOptions m_options;
    bool m_ready = false;
    bool m_readOk = false;
    QComboBox* m_weight;
    QComboBox* m_mine;
    QComboBox* m_reassign;
    CReportListCtrl* m_list;
    QComboBox* m_output;
    QLabel* m_mineCaption;
    QLineEdit* m_objectField;
};
