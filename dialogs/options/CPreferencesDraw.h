#pragma once
#include <string>
#include <vector>

#include "dialogs/options/CDisplayOptionsPage.h"
#include "dialogs/options/DisplayOptions.h"

class KVDataBase;
class QCheckBox;
class QListWidget;

// "Nodes": what a node box of the tree shows.
class CPreferencesDraw : public CDisplayOptionsPage {
    Q_OBJECT
public:
    CPreferencesDraw(KVDataBase* data, GPreferences* record, DisplayApplyCallback apply,
                     void* userData, KVIndTree* tree);
    ~CPreferencesDraw() override;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnKillActive() override;
    void OnDefault();
    void OnSumOrProportion(bool sum);
    // The chosen objects become the selected items of the list, top to bottom.
    void TakeListSelection();
    const NodesOptions& Options() const { return m_options; }
    QListWidget* List() const { return m_list; }

protected:
    bool WriteKeys(GPreferences& record) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SelectChosen();
    NodesOptions m_options;
    std::vector<std::string> m_names; // displayed name of each object, by id
    QListWidget* m_list;
    QCheckBox* m_proportion;
    QCheckBox* m_sum;
    QCheckBox* m_concept;
    QCheckBox* m_records;
    QCheckBox* m_leaves;
    QCheckBox* m_frequencies;
    QCheckBox* m_condition;
    QCheckBox* m_other;
    QCheckBox* m_identifier;
};
