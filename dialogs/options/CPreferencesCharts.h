#pragma once
#include <vector>

#include <QListWidget>

#include "dialogs/options/CDisplayOptionsPage.h"
#include "dialogs/options/ChartsOptions.h"

class CPreferencesCharts;
class KVDataBase;
class KVIndMotor;
class KVIndTree;
class KVProject;
class KVTreePreferences;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

// The colour list of the "Charts" page: one 16-pixel item per colour, drawn from the page's
// colours and the charted object's values.
class CColorListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CColorListBox(CPreferencesCharts* page, QWidget* parent = nullptr);
    CPreferencesCharts* Page() const { return m_page; }

private:
    CPreferencesCharts* m_page;
};

// "Charts": the symbolic object charted in the nodes, the chart kind and the value colours.
class CPreferencesCharts : public CDisplayOptionsPage {
    Q_OBJECT
public:
    CPreferencesCharts(KVProject* project, GPreferences* record, DisplayApplyCallback apply,
                       void* user, KVIndTree* tree = nullptr);
    ~CPreferencesCharts() override;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnKillActive() override;

    void OnSelectObject(int position);
    void OnNodeCharts();
    void OnToggle();
    void OnToggleAll();
    void OnPickColor(int item);
    void RefreshColourList();

    const ChartsOptions& Options() const { return m_options; }
    // The text of item i: the value's displayed name, or "<Unknown Value>" after the values.
    QString ItemText(int item) const;
    int32_t ValueCount() const;

protected:
    bool WriteKeys(GPreferences& record) override;

private:
    void Redraw();
    QComboBox* m_objects;
    CColorListBox* m_colors;
    QCheckBox* m_next;
    QCheckBox* m_nodeCharts;
    QRadioButton* m_bar;
    QRadioButton* m_stacked;
    QPushButton* m_toggle;
    QPushButton* m_toggleAll;
    ChartsOptions m_options;
    KVDataBase* m_data;
    KVIndMotor* m_motor;
    std::vector<ChartObject> m_objectIds; // by combo position
};
