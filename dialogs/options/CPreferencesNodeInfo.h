/*
 * Declares a page that holds its settings in an InfoOptions of its own, so the controls and the
 * defaults button work on that copy and the record changes through WriteKeys.
 */
#pragma once
#include "dialogs/options/CDisplayOptionsPage.h"
#include "dialogs/options/DisplayOptions.h"

class QCheckBox;
class QComboBox;

// "Information": what the information pane tells of the selected node.
class CPreferencesNodeInfo : public CDisplayOptionsPage {
    Q_OBJECT
public:
    CPreferencesNodeInfo(GPreferences* record, DisplayApplyCallback apply, void* userData,
                         KVIndTree* tree);
    ~CPreferencesNodeInfo() override;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnKillActive() override;
    void OnDefault();
    const InfoOptions& Options() const { return m_options; }

protected:
    bool WriteKeys(GPreferences& record) override;

private:
    InfoOptions m_options;
    // Kept so that OnInitDialog can hide it.
    QCheckBox* m_khi2;
    // Kept for its click handler, which runs an exchange at once.
    QCheckBox* m_power;
    QComboBox* m_khi2Kind;
    QComboBox* m_powerKind;
};
