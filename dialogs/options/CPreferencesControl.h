#pragma once
#include <memory>

#include "dialogs/options/ControlOptions.h"
#include "platform/CKVPropertyPage.h"

class BuildingOptionsEdit;
class KVProject;
class KVSpinCtrl;
class QCheckBox;
class QLineEdit;

// "Control": depth and record limits of the nodes' development.
class CPreferencesControl : public CKVPropertyPage {
    Q_OBJECT
public:
    // edit: shared by the pages of one sheet; null edits the engine's current options alone.
    explicit CPreferencesControl(KVProject* project,
                                 std::shared_ptr<BuildingOptionsEdit> edit = nullptr);
    ~CPreferencesControl() override;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnKillActive() override;
    void OnOK() override;
    void OnDefault();
    const ControlOptions& Options() const { return m_options; }

private:
    void ReRead();
    std::shared_ptr<BuildingOptionsEdit> m_edit;
    ControlOptions m_options;
    QLineEdit* m_depthEdit;
    QLineEdit* m_recordsEdit;
    KVSpinCtrl* m_depthSpin;
    KVSpinCtrl* m_recordsSpin;
    QCheckBox* m_depthCheck;
    QCheckBox* m_recordsCheck;
    QCheckBox* m_groupCheck;
};

// The edit of the engine's current options of the project.
std::shared_ptr<BuildingOptionsEdit> MakeBuildingOptionsEdit(KVProject* project);
