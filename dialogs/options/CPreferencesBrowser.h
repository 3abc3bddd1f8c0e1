/*
 * Declares the page that edits the tree browser's charts and alerters. It holds the settings in a
 * BrowserOptions member between exchanges with its buttons, while the base class takes the record
 * and the apply callback.
 */
#pragma once
#include "dialogs/options/CDisplayOptionsPage.h"
#include "dialogs/options/DisplayOptions.h"

class KVDataBase;
class QRadioButton;

// "Browser": the charts and alerters of the tree browser.
class CPreferencesBrowser : public CDisplayOptionsPage {
    Q_OBJECT
public:
    CPreferencesBrowser(KVDataBase* data, GPreferences* record, DisplayApplyCallback apply,
                        void* userData, KVIndTree* tree);
    ~CPreferencesBrowser() override;

    void DoDataExchange(CDataExchange* dx) override;
    bool OnKillActive() override;
    void OnCharts();
    void OnChartKind(bool bar);
    const BrowserOptions& Options() const { return m_options; }

protected:
    bool WriteKeys(GPreferences& record) override;

private:
    KVDataBase* m_data;
    BrowserOptions m_options;
    // Kept as members because each exchange enables or disables them.
    QRadioButton* m_bar;
    QRadioButton* m_stacked;
};
