/*
 * Builds and runs a dialog that picks a symbolic attribute, one of its values, a sort order and a
 * threshold. SetProject supplies the database and motor and has to come before DoModal, because
 * OnInitDialog fills the lists from them. FillValues reloads the value list for the current
 * object, EnableOK follows both lists, and DoDataExchange ties the controls to the members. OnOK
 * copies accepted choices to the static Kept record, from which the next dialog starts.
 */
#include "windows/rules/CRulesDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/KVAttributeArray.h"
#include "data/KVDataBase.h"
#include "engine/KVIndMotor.h"
#include "platform/CShellServices.h"
#include "platform/CommandIds.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "platform/DialogHelpers.h"
#include "platform/KVSpinCtrl.h"
#include "platform/VorelResources.h"
#include "project/KVProject.h"
#include "util/KVStrList.h"
#include "util/cstr.h"
#include "windows/rules/RulesIds.h"

namespace {
using namespace RulesIds;

// The choices of the last OK, until the program ends.
struct Kept {
    QString object;
    QString value;
    double threshold = 70.0;
    int sort = 1;
    int breakLine = 0;
};
Kept& kept() {
    static Kept k;
    return k;
}

// Called from the base class initialiser, so that the texts are registered before CPictureDialog
// is constructed with the template id.
int registered() {
    RegisterRulesTexts();
    return Template;
}

QString text(int control) {
    return VorelRes::DialogText(Template, control, "");
}

// Compares whole labels, case included, and gives the first row that matches. The -1 for no match
// can go straight to setCurrentIndex, which then selects nothing.
int findExact(const QComboBox* box, const QString& text) {
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i) == text) return i;
    return -1;
}
} // namespace

CRulesDialog::CRulesDialog(QWidget* parent)
    : CPictureDialog(registered(), parent, Picture), m_threshold(kept().threshold),
      m_sort(kept().sort), m_breakLine(kept().breakLine & 1) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    AddPicturePlaceholder(this, top, 48);
    auto* intro = new QLabel(text(Explanation), this);
    intro->setWordWrap(true);
    intro->setMinimumWidth(300);
    top->addWidget(intro, 1);
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    m_objects = new QComboBox(this);
    SetControlId(m_objects, ObjectList);
    m_values = new QComboBox(this);
    SetControlId(m_values, ValueList);
    auto* objectCaption = new QLabel(text(ObjectCaption), this);
    objectCaption->setBuddy(m_objects);
    auto* valueCaption = new QLabel(text(ValueCaption), this);
    valueCaption->setBuddy(m_values);
    grid->addWidget(objectCaption, 0, 0);
    grid->addWidget(m_objects, 0, 1, 1, 3);
    grid->addWidget(valueCaption, 1, 0);
    grid->addWidget(m_values, 1, 1, 1, 3);

    auto* sort = new QGroupBox(text(SortGroup), this);
    auto* sortLayout = new QVBoxLayout(sort);
    auto* group = new QButtonGroup(this);
    for (int id : {Ascending, Descending}) {
        auto* radio = new QRadioButton(text(id), sort);
        SetControlId(radio, id);
        group->addButton(radio);
        sortLayout->addWidget(radio);
    }
    grid->addWidget(sort, 2, 0, 1, 4);

    auto* thresholdCaption = new QLabel(text(ThresholdCaption), this);
    auto* threshold = new QLineEdit(this);
    SetControlId(threshold, Threshold);
    threshold->setMaximumWidth(80);
    thresholdCaption->setBuddy(threshold);
    auto* spin = new KVSpinCtrl(this);
    SetControlId(spin, Spin);
    auto* row = new QHBoxLayout;
    row->addWidget(threshold);
    row->addWidget(spin);
    row->addWidget(new QLabel(text(PercentSign), this));
    row->addStretch(1);
    grid->addWidget(thresholdCaption, 3, 0);
    grid->addLayout(row, 3, 1, 1, 3);
    // Reports are always written one test a line: the check box stays hidden.
    auto* breakLine = new QCheckBox(text(BreakLine), this);
    SetControlId(breakLine, BreakLine);
    breakLine->hide();
    layout->addLayout(grid);

    m_ok = AddOkCancelHelp(this, layout, Template);

    // activated fires for a user's choice, not for setCurrentIndex, so OnInitDialog can select an
    // object without running OnSelchangeObject. currentIndexChanged fires for both, so the OK
    // button also follows selections made in code.
    connect(m_objects, &QComboBox::activated, this, [this] { OnSelchangeObject(); });
    connect(m_values, &QComboBox::currentIndexChanged, this, [this] { EnableOK(); });
}

// A null project leaves both pointers null: the object list then stays empty and OK stays
// disabled.
void CRulesDialog::SetProject(KVProject* project) {
    m_data = project ? project->GetDataBase() : nullptr;
    m_motor = project ? project->GetMotor() : nullptr;
}

std::function<int(CRulesDialog&)>& CRulesDialog::ModalHook() {
    static std::function<int(CRulesDialog&)> hook;
    return hook;
}

int CRulesDialog::DoModal() {
    if (!ModalHook()) return CPictureDialog::DoModal();
    // The flag keeps a repeated call with a hook from running OnInitDialog again, which would
    // replace the choices already made.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    return ModalHook()(*this);
}

bool CRulesDialog::OnInitDialog() {
    CPictureDialog::OnInitDialog();
    if (auto* spin = qobject_cast<KVSpinCtrl*>(FindControl(this, Spin))) {
        // The same limits as the check in DoDataExchange; change both together.
        spin->SetRange(0, 100, 1.0);
        spin->SetBuddy(qobject_cast<QLineEdit*>(FindControl(this, Threshold)));
    }
    m_objects->clear();
    if (m_data)
        for (int32_t a = 0; a < m_data->getAttCount(); ++a) {
            // Row numbers and attribute indexes part once a non-symbolic attribute is skipped, so
            // the index travels as item data. With attribute 0 numeric and 1 and 2 symbolic, row 0
            // holds 1 and row 1 holds 2.
            if (!KVIsSymbolicType(m_data->attributeType(a))) continue;
            cstr name;
            m_data->attributeName(a, name, 0);
            m_objects->addItem(DataToQString(name.c()), int(a));
        }
    // The kept object wins if the list still has it, then the motor's concept, then the first row.
    // A concept that is not symbolic is missing from the list and so also gives way to the first
    // row.
    QString chosen = kept().object;
    if ((chosen.isEmpty() || findExact(m_objects, chosen) < 0) && m_motor &&
        m_motor->getConcept() != -1) {
        cstr conceptName;
        m_motor->getConcept(conceptName, 0);
        chosen = DataToQString(conceptName.c());
    }
    if (findExact(m_objects, chosen) < 0 && m_objects->count() > 0) chosen = m_objects->itemText(0);
    m_objectText = chosen;
    m_objects->setCurrentIndex(findExact(m_objects, chosen));
    m_values->clear();
    if (!m_objectText.isEmpty() && m_objects->currentIndex() >= 0) {
        FillValues();
        // The first value is the default; the kept value replaces it when this object has a label
        // exactly equal to it.
        m_values->setCurrentIndex(m_values->count() > 0 ? 0 : -1);
        if (const int at = findExact(m_values, kept().value); at >= 0) {
            m_valueText = kept().value;
            m_values->setCurrentIndex(at);
        }
    }
    EnableOK();
    return true;
}

void CRulesDialog::FillValues() {
    m_values->clear();
    // With no current object the item data is invalid, so object becomes -1 and the value list is
    // left empty.
    const int object = m_objects->currentData().isValid() ? m_objects->currentData().toInt() : -1;
    if (!m_data || object < 0) return;
    KVStrList names;
    m_data->getDomain(object, names, 0);
    for (int32_t v = 0; v < names.getCount(); ++v)
        m_values->addItem(DataToQString(names[v]), int(v));
}

void CRulesDialog::OnSelchangeObject() {
    m_objectText = m_objects->currentText();
    FillValues();
    // The text survives if the new object has the same label, and that value is selected again
    // below; otherwise the first value is taken.
    if (findExact(m_values, m_valueText) < 0) m_valueText.clear();
    m_values->setCurrentIndex(m_values->count() > 0 ? 0 : -1);
    // The very value, not the first whose name begins with its text ("Lower" for "Low").
    if (const int at = findExact(m_values, m_valueText); at >= 0) m_values->setCurrentIndex(at);
    EnableOK();
}

void CRulesDialog::EnableOK() {
    m_ok->setEnabled(m_objects->currentIndex() >= 0 && m_values->currentIndex() >= 0);
}

void CRulesDialog::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, Threshold, m_threshold);
    DDV_MinMaxDouble(dx, m_threshold, 0, 100);
    DDX_Radio(dx, Ascending, m_sort);
    DDX_Check(dx, BreakLine, m_breakLine);
    DDX_ComboText(dx, m_values, m_valueText);
    DDX_ComboText(dx, m_objects, m_objectText);
    if (dx->m_bSaveAndValidate) {
        // The ids come from the selected rows' item data. An empty selection gives -1, which OnOK
        // refuses.
        m_objectId = m_objects->currentIndex() >= 0 ? m_objects->currentData().toInt() : -1;
        m_valueCode = m_values->currentIndex() >= 0 ? m_values->currentData().toInt() : -1;
    }
}

void CRulesDialog::OnOK() {
    // UpdateData runs DoDataExchange, so the ids tested next are current. Either early return
    // skips EndDialog and leaves the kept choices untouched.
    if (!UpdateData(true)) return;
    // A report needs a value: without one it would list nothing for a value "?".
    if (m_objectId < 0 || m_valueCode < 0) return;
    EndDialog(1);
    Kept& k = kept();
    k.object = m_objectText;
    k.value = m_valueText;
    k.threshold = m_threshold;
    k.sort = m_sort;
    // Stored as 1 whatever the hidden box holds, so KeptBreakLine gives 0 before the first OK and
    // 1 afterwards, until ResetKept.
    k.breakLine = 1;
}

int CRulesDialog::KeptBreakLine() {
    return kept().breakLine;
}

void CRulesDialog::ResetKept() {
    kept() = Kept{};
}
