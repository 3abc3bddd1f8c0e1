/*
 * Edits two number limits, each with its own checkbox and spin, and one separate checkbox. The
 * values come from the working copy held by a BuildingOptionsEdit and are kept in m_options;
 * DoDataExchange moves them between there and the controls. OnKillActive writes them back to the
 * copy and OnOK commits this page's keys, so OnKillActive has to run first for new values to be
 * committed. While m_options.live is not set, the page leaves the data alone.
 */
#include "dialogs/options/CPreferencesControl.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/options/BuildingOptionsEdit.h"
#include "dialogs/options/OptionIds.h"
#include "engine/KVIndMotor.h"
#include "platform/CommandIds.h"
#include "platform/DataExchange.h"
#include "platform/KVSpinCtrl.h"
#include "platform/VorelResources.h"
#include "project/KVProject.h"

using namespace OptionIds;

// Returns null when the project, its engine or the engine's preferences are missing, so callers
// must test the result.
std::shared_ptr<BuildingOptionsEdit> MakeBuildingOptionsEdit(KVProject* project) {
    KVIndMotor* motor = project ? project->GetMotor() : nullptr;
    if (!motor || !motor->getPreferences()) return nullptr;
    return std::make_shared<BuildingOptionsEdit>(
        motor->getPreferences(), BuildingOptionsEdit::ObjectsOf(project->GetDataBase()));
}

namespace {
// Called in the base class initialiser, so that the texts are registered before CKVPropertyPage
// receives the template id; the constructor body would be too late.
int Registered(int templateId) {
    RegisterOptionTexts();
    return templateId;
}
QString Text(int id) {
    return VorelRes::DialogText(ControlTemplate, id, "");
}
} // namespace

CPreferencesControl::CPreferencesControl(KVProject* project,
                                         std::shared_ptr<BuildingOptionsEdit> edit)
    : CKVPropertyPage(Registered(ControlTemplate)),
      m_edit(edit ? std::move(edit) : MakeBuildingOptionsEdit(project)) {
    if (m_edit) m_options.Read(*m_edit->Copy());

    auto* group = new QGroupBox(Text(1), this);
    auto* grid = new QGridLayout(group);
    m_depthCheck = new QCheckBox(Text(DepthLimitCheck), group);
    m_recordsCheck = new QCheckBox(Text(RecordsLimitCheck), group);
    m_groupCheck = new QCheckBox(Text(GroupSymbolicCheck), this);
    m_depthEdit = new QLineEdit(group);
    m_recordsEdit = new QLineEdit(group);
    m_depthSpin = new KVSpinCtrl(group);
    m_recordsSpin = new KVSpinCtrl(group);
    // DoDataExchange addresses the boxes and edits only by these ids, so the two places must
    // agree.
    SetControlId(m_depthCheck, DepthLimitCheck);
    SetControlId(m_recordsCheck, RecordsLimitCheck);
    SetControlId(m_groupCheck, GroupSymbolicCheck);
    SetControlId(m_depthEdit, MaxDepthEdit);
    SetControlId(m_recordsEdit, MinRecordsEdit);
    SetControlId(m_depthSpin, MaxDepthSpin);
    SetControlId(m_recordsSpin, MinRecordsSpin);
    for (auto* e : {m_depthEdit, m_recordsEdit})
        e->setFixedWidth(70);
    grid->addWidget(m_depthCheck, 0, 0);
    grid->addWidget(m_depthEdit, 0, 1);
    grid->addWidget(m_depthSpin, 0, 2);
    grid->addWidget(m_recordsCheck, 1, 0);
    grid->addWidget(m_recordsEdit, 1, 1);
    grid->addWidget(m_recordsSpin, 1, 2);
    grid->setColumnStretch(3, 1);

    auto* picture = new QWidget(this);
    SetControlId(picture, Res::PicturePlaceholder);
    picture->setFixedSize(64, 64);
    auto* defaults = new QPushButton(Text(ControlDefault), this);
    SetControlId(defaults, ControlDefault);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(group, 1);
    layout->addLayout(top);
    layout->addWidget(m_groupCheck);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(defaults);
    layout->addLayout(bottom);
    layout->addStretch(1);

    // clicked comes from the user, not from setChecked, so boxes set by a fill do not start a
    // read.
    for (auto* c : {m_depthCheck, m_recordsCheck, m_groupCheck})
        connect(c, &QCheckBox::clicked, this, [this] { ReRead(); });
    for (auto* e : {m_depthEdit, m_recordsEdit})
        connect(e, &QLineEdit::editingFinished, this, [this] { ReRead(); });
    connect(defaults, &QPushButton::clicked, this, [this] { OnDefault(); });
}

CPreferencesControl::~CPreferencesControl() = default;

bool CPreferencesControl::OnInitDialog() {
    CKVPropertyPage::OnInitDialog();
    // The spins reach as far as the edits accept.
    m_depthSpin->SetRange(0, ControlOptions::kMaxValue, 1);
    m_depthSpin->SetBuddy(m_depthEdit);
    m_recordsSpin->SetRange(0, ControlOptions::kMaxValue, 1);
    m_recordsSpin->SetBuddy(m_recordsEdit);
    return true;
}

void CPreferencesControl::DoDataExchange(CDataExchange* dx) {
    if (!m_options.live) return;
    // The locals start from the members because the same calls serve both directions: a fill shows
    // them, a save overwrites them.
    int depthLimit = m_options.depthLimit, recordsLimit = m_options.recordsLimit;
    int group = m_options.groupSymbolic, depth = m_options.maxDepth, records = m_options.minRecords;
    DDX_Check(dx, DepthLimitCheck, depthLimit);
    DDX_Text(dx, MaxDepthEdit, depth);
    DDV_MinMaxLong(dx, depth, 0, ControlOptions::kMaxValue);
    DDX_Check(dx, RecordsLimitCheck, recordsLimit);
    DDX_Check(dx, GroupSymbolicCheck, group);
    DDX_Text(dx, MinRecordsEdit, records);
    DDV_MinMaxLong(dx, records, 0, ControlOptions::kMaxValue);
    // Members change only once every check passed.
    m_options.depthLimit = depthLimit;
    m_options.maxDepth = depth;
    m_options.recordsLimit = recordsLimit;
    m_options.groupSymbolic = group;
    m_options.minRecords = records;
    // Follows the assignments because both tests are made on m_options. It runs on saves too, so a
    // click on a box updates the usable fields at once.
    m_recordsEdit->setEnabled(m_options.RecordsEnabled());
    m_recordsSpin->setEnabled(m_options.RecordsEnabled());
    m_depthEdit->setEnabled(m_options.DepthEnabled());
    m_depthSpin->setEnabled(m_options.DepthEnabled());
}

// A failed check leaves the members as they were; OnKillActive checks the same fields again and
// acts on the result.
void CPreferencesControl::ReRead() {
    if (m_options.live) UpdateData(true);
}

// A bad value or a failed write returns false before the base call. m_edit is used untested here,
// so live may be set only when an edit exists.
bool CPreferencesControl::OnKillActive() {
    if (m_options.live) {
        if (!UpdateData(true)) return false;
        if (!m_options.Write(*m_edit->Copy())) return false;
    }
    return CKVPropertyPage::OnKillActive();
}

// Names only this page's keys, because other pages can share the edit.
void CPreferencesControl::OnOK() {
    if (m_options.live && m_edit) m_edit->Commit(ControlOptions::kKeys);
}

// Changes m_options and the controls only; the defaults reach the working copy in OnKillActive, as
// typed values do.
void CPreferencesControl::OnDefault() {
    if (!m_options.live) return;
    m_options.SetDefaults();
    UpdateData(false);
}
