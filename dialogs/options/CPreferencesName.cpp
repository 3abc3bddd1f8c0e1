/*
 * Edits two independent choices, code or label, one for objects and one for values. Each choice is
 * held as a pair of int fields, one per radio button, of which exactly one is 1. OnInitDialog
 * loads the pairs from the data base's flags, Pick and OnDefault change them and refresh the
 * buttons, and OnApply turns the label half of each pair back into a flag. Without a data base the
 * page still works on its initial fields, and applying does nothing.
 */
#include "dialogs/options/CPreferencesName.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/KVDataBase.h"
#include "dialogs/options/FontsIds.h"
#include "platform/CommandIds.h"
#include "platform/DataExchange.h"
#include "platform/DialogHelpers.h"
#include "platform/VorelResources.h"

using namespace FontsIds;

namespace {
// Runs before the base class is constructed, so the texts are registered by the time the
// constructor's body asks for captions.
int Registered() {
    RegisterFontsTexts();
    return LabelsTemplate;
}
QString Text(int id) {
    return VorelRes::DialogText(LabelsTemplate, id, "");
}
} // namespace

CPreferencesName::CPreferencesName(KVDataBase* data, PrefApplyCallback apply, void* user)
    : CKVPropertyPage(Registered()), m_user(user), m_data(data), m_apply(apply) {
    // Builds one group box with its two buttons. The click handlers copy the pointers to the
    // fields, so they stay usable after this lambda is gone; the fields live as long as the page.
    const auto group = [this](int title, int code, int label, int* codeOn, int* labelOn) {
        auto* box = new QGroupBox(Text(title), this);
        auto* byCode = new QRadioButton(Text(code), box);
        auto* byLabel = new QRadioButton(Text(label), box);
        // Each button turns its partner off itself: no automatic exclusivity.
        byCode->setAutoExclusive(false);
        byLabel->setAutoExclusive(false);
        SetControlId(byCode, code);
        SetControlId(byLabel, label);
        auto* l = new QVBoxLayout(box);
        l->addWidget(byCode);
        l->addWidget(byLabel);
        // The two handlers pass the same fields in opposite order: the clicked button's field
        // comes first and is the one set to 1.
        connect(byCode, &QRadioButton::clicked, this,
                [this, codeOn, labelOn] { Pick(codeOn, labelOn); });
        connect(byLabel, &QRadioButton::clicked, this,
                [this, codeOn, labelOn] { Pick(labelOn, codeOn); });
        return box;
    };
    auto* objects =
        group(ObjectsGroup, ObjectsByCode, ObjectsByLabel, &m_objectsByCode, &m_objectsByLabel);
    auto* values =
        group(ValuesGroup, ValuesByCode, ValuesByLabel, &m_valuesByCode, &m_valuesByLabel);
    auto* defaults = new QPushButton(Text(LabelsDefault), this);
    SetControlId(defaults, LabelsDefault);
    auto* layout = new QHBoxLayout(this);
    AddPicturePlaceholder(this, layout, 64);
    auto* column = new QVBoxLayout;
    column->addWidget(objects);
    column->addWidget(values);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(defaults);
    column->addLayout(row);
    column->addStretch(1);
    layout->addLayout(column, 1);
    connect(defaults, &QPushButton::clicked, this, [this] { OnDefault(); });
}

bool CPreferencesName::OnInitDialog() {
    // A flag of 1 gives label 1 and code 0; a flag of 2 gives label 0 and code 1.
    const auto split = [](int flag, int* code, int* label) {
        // A flag other than 0 or 1 shows codes.
        *label = flag == 1 ? 1 : 0;
        *code = *label ? 0 : 1;
    };
    // The fields are filled before the base class's turn, so any loading of the controls it does
    // sees the stored flags.
    if (m_data) {
        split(m_data->getLabelFlag(), &m_objectsByCode, &m_objectsByLabel);
        split(m_data->getLabelValFlag(), &m_valuesByCode, &m_valuesByLabel);
    }
    return CKVPropertyPage::OnInitDialog();
}

// Writes the fields back to the buttons instead of reading them. Without automatic exclusivity Qt
// turns a lit button off when it is clicked again; the refresh lights it again and puts out its
// partner.
void CPreferencesName::Pick(int* on, int* off) {
    *on = 1;
    *off = 0;
    UpdateData(false);
}

// Chooses labels in both groups. The data base is not touched until OnApply.
void CPreferencesName::OnDefault() {
    m_objectsByLabel = m_valuesByLabel = 1;
    m_objectsByCode = m_valuesByCode = 0;
    UpdateData(false);
}

// Serves both directions: fields to buttons for UpdateData(false), buttons to fields for
// UpdateData(true).
void CPreferencesName::DoDataExchange(CDataExchange* dx) {
    DDX_Check(dx, ObjectsByCode, m_objectsByCode);
    DDX_Check(dx, ObjectsByLabel, m_objectsByLabel);
    DDX_Check(dx, ValuesByCode, m_valuesByCode);
    DDX_Check(dx, ValuesByLabel, m_valuesByLabel);
}

bool CPreferencesName::OnKillActive() {
    if (!UpdateData(true)) return false;
    return CKVPropertyPage::OnKillActive();
}

bool CPreferencesName::OnApply() {
    if (!m_data) return true;
    const int objects = m_objectsByLabel == 1 ? 1 : 0, values = m_valuesByLabel == 1 ? 1 : 0;
    // Compared before the setters below overwrite the old flags. m_changed is not reset here, so
    // one apply that changes something keeps it true through later ones that do not. A stored 2
    // left showing codes is written as 0 and counts as a change.
    if (objects != m_data->getLabelFlag() || values != m_data->getLabelValFlag()) m_changed = true;
    m_data->setToLabel(objects);
    m_data->setToLabelVal(values);
    return true;
}
