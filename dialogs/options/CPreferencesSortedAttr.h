/*
 * Declares a page whose lists are drawn from m_options, while m_edit holds the working copy that
 * the options are read from and written to. The handlers are public and need no arguments, since
 * each takes its rows from the current selection.
 */
#pragma once
#include <memory>
#include <vector>

#include "dialogs/options/PriorityOptions.h"
#include "platform/CKVPropertyPage.h"

class BuildingOptionsEdit;
class KVProject;
class QListWidget;
class QPushButton;

// "Priority": the objects tried first when a tree grows, in their order.
class CPreferencesSortedAttr : public CKVPropertyPage {
    Q_OBJECT
public:
    explicit CPreferencesSortedAttr(KVProject* project,
                                    std::shared_ptr<BuildingOptionsEdit> edit = nullptr);
    ~CPreferencesSortedAttr() override;

    bool OnInitDialog() override;
    bool OnSetActive() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnKillActive() override;
    void OnOK() override;

    void OnAdd();
    void OnRemove();
    void OnTop();
    void OnBottom();
    void OnUp();
    void OnDown();
    void OnDefault();
    const PriorityOptions& Options() const { return m_options; }
    QListWidget* AvailableList() const { return m_available; }
    QListWidget* PriorityList() const { return m_priority; }

private:
    // The selected rows in ascending order, as the moves in m_options receive them.
    static std::vector<int32_t> Selection(const QListWidget* list);
    // Refills both lists from the options and selects the given rows.
    void Show(const std::vector<int32_t>& availableSelection,
              const std::vector<int32_t>& prioritySelection);
    // Refills one list without letting it signal, so the caller has to run EnableButtons
    // afterwards.
    void Fill(QListWidget* list, const std::vector<int32_t>& ids,
              const std::vector<int32_t>& selection);
    void EnableButtons();

    // Must stay declared before m_options, whose constructor is given this pointer; members are
    // initialized in the order of declaration. Can be null.
    std::shared_ptr<BuildingOptionsEdit> m_edit;
    PriorityOptions m_options;
    QListWidget* m_available;
    QListWidget* m_priority;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_default;
    QPushButton* m_top;
    QPushButton* m_up;
    QPushButton* m_bottom;
    QPushButton* m_down;
};
