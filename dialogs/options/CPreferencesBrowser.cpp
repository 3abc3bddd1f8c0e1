/*
 * Shows the chart and alerter settings of the tree browser and keeps them in m_options. The
 * constructor reads them from the record, and DoDataExchange moves them between m_options and the
 * buttons. A click on the charts box or a chart kind reads the buttons, lets m_options adjust
 * itself and shows the result; the other boxes wait for the next exchange. WriteKeys stores the
 * settings in a record.
 */
#include "dialogs/options/CPreferencesBrowser.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogs/options/DisplayOptionIds.h"
#include "platform/DataExchange.h"
#include "platform/VorelResources.h"

using namespace DisplayIds;

namespace {
QString Text(int id) {
    return VorelRes::DialogText(BrowserTemplate, id, "");
}
} // namespace

CPreferencesBrowser::CPreferencesBrowser(KVDataBase* data, GPreferences* record,
                                         DisplayApplyCallback apply, void* userData,
                                         KVIndTree* tree)
    : CDisplayOptionsPage(BrowserTemplate, record, apply, userData, tree), m_data(data) {
    // Without a record the options keep the values they were constructed with.
    if (record) m_options.Read(*record);
    auto* layout = new QVBoxLayout(this);
    auto add = [this, layout](QWidget* w, int id, int indent) {
        SetControlId(w, id);
        auto* row = new QHBoxLayout;
        row->addSpacing(indent);
        row->addWidget(w);
        row->addStretch(1);
        layout->addLayout(row);
    };
    auto* charts = new QCheckBox(Text(ChartsCheck), this);
    add(charts, ChartsCheck, 0);
    // Two buttons of their own: the page sets both, as their group has no automatic rule.
    m_bar = new QRadioButton(Text(BarRadio), this);
    m_stacked = new QRadioButton(Text(StackedRadio), this);
    m_bar->setAutoExclusive(false);
    m_stacked->setAutoExclusive(false);
    add(m_bar, BarRadio, 20);
    add(m_stacked, StackedRadio, 20);
    auto* next = new QCheckBox(Text(NextCheck), this);
    add(next, NextCheck, 0);
    auto* alerters = new QCheckBox(Text(AlertersCheck), this);
    add(alerters, AlertersCheck, 0);
    layout->addStretch(1);

    // The next and alerters boxes need no handler, since no other control depends on them.
    // OnKillActive reads them at the latest.
    connect(charts, &QCheckBox::clicked, this, [this] { OnCharts(); });
    connect(m_bar, &QRadioButton::clicked, this, [this] { OnChartKind(true); });
    connect(m_stacked, &QRadioButton::clicked, this, [this] { OnChartKind(false); });
}

CPreferencesBrowser::~CPreferencesBrowser() = default;

// Serves both directions. The locals start from the options, so when the page is only being shown
// the copy back changes nothing. The chart kind buttons are usable only while charts are on.
void CPreferencesBrowser::DoDataExchange(CDataExchange* dx) {
    BrowserOptions& o = m_options;
    int charts = o.charts, next = o.next, alerters = o.alerters, bar = o.bar, stacked = o.stacked;
    DDX_Check(dx, ChartsCheck, charts);
    DDX_Check(dx, NextCheck, next);
    DDX_Check(dx, AlertersCheck, alerters);
    DDX_Check(dx, BarRadio, bar);
    DDX_Check(dx, StackedRadio, stacked);
    o.charts = charts;
    o.next = next;
    o.alerters = alerters;
    o.bar = bar;
    o.stacked = stacked;
    m_bar->setEnabled(o.charts != 0);
    m_stacked->setEnabled(o.charts != 0);
    MarkModified();
}

// The new state must be read before ChartsClicked can react to it, and shown afterwards because
// that call may change other members.
void CPreferencesBrowser::OnCharts() {
    UpdateData(true);
    m_options.ChartsClicked();
    UpdateData(false);
}

// A radio button that is not exclusive switches off when clicked a second time. The value just
// read for it is therefore not relied on: ChooseBar is told which button was clicked.
void CPreferencesBrowser::OnChartKind(bool bar) {
    // Read first: showing the members must not undo a check box just clicked.
    UpdateData(true);
    m_options.ChooseBar(bar);
    UpdateData(false);
}

// Picks up boxes clicked since the last exchange. If the exchange fails, the page stays active.
bool CPreferencesBrowser::OnKillActive() {
    if (!UpdateData(true)) return false;
    return CDisplayOptionsPage::OnKillActive();
}

bool CPreferencesBrowser::WriteKeys(GPreferences& record) {
    return m_options.Write(record);
}
