#pragma once
#include <QPoint>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "data/KVNodeColors.h"
#include "dialogs/options/CDisplayOptionsPage.h"
#include "dialogs/options/NodeColorRules.h"

class CProjectDocument;
class KVDataBase;
class KVIndMotor;
class KVProject;
class QComboBox;
class QLabel;
class QLineEdit;

// "Alerters": the node colouring of a tree or of the project's default display options.
class CPageNodeColors : public CDisplayOptionsPage {
    Q_OBJECT
public:
    // projectDefault: the page edits the project's default options (the sheet passes 1 exactly
    // when there is no tree).
    CPageNodeColors(KVProject* project, GPreferences* record, DisplayApplyCallback apply,
                    void* userData, KVIndTree* tree, CProjectDocument* doc, int projectDefault);
    ~CPageNodeColors() override;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnKillActive() override;
    void OnCancel() override;

    void SelectAlertObject(int32_t object, int32_t value);
    void UpdateRanges();
    void OnObjectChosen(int index);
    void OnValueChosen(int index);
    void OnEditLeft(int row);
    void OnClear();
    void OnDefault();
    // A double click at a point of the page: on a colour sample it opens the colour dialog.
    void OnPageDoubleClick(const QPoint& pagePoint);

    int32_t CurrentObject() const { return m_object; }
    const NodeColorRules::Thresholds& Thresholds() const { return m_thresholds; }
    const NodeColorRules::Colors& Colors() const { return m_colors; }
    QWidget* Sample(int row) const { return m_samples[size_t(row)]; }

protected:
    bool WriteKeys(GPreferences& record) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void EnableRows();
    // Whether the page shows the stored colouring unchanged (only its first rows, when it has
    // more thresholds than rows).
    bool ShowsStoredColouring(const KVNodeColors& coloring) const;

    NodeColorRules::Colors m_colors{};
    QComboBox* m_values;
    QComboBox* m_objects;
    NodeColorRules::Thresholds m_thresholds{};
    KVNodeColors m_coloring; // as stored when the page was built
    KVNodeColors m_edited;   // what leaving the page chose
    bool m_hasEdited = false;
    bool m_overfull = false;
    KVDataBase* m_data;
    KVIndMotor* m_motor;
    KVProject* m_project;
    std::vector<int32_t> m_symbolic; // object id of each item of the object combo
    int32_t m_object = -1;
    CProjectDocument* m_doc;
    int m_projectDefault;
    bool m_cancelled = false;
    bool m_reading = false;
    std::array<QLineEdit*, NodeColorRules::kRows> m_edits{};
    std::array<QLabel*, NodeColorRules::kRows> m_percents{};
    std::array<QLabel*, NodeColorRules::kRows> m_tos{};
    std::array<QWidget*, NodeColorRules::kRows> m_samples{};
    QWidget* m_default;
};
