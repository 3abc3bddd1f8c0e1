/*
 * Gives the tree dialogs their common parts: registered texts, picture row, buttons, name edit and
 * the check that a text can be stored. The constructors of derived dialogs call the Add functions
 * to build their layout, and Run then shows the dialog or hands it to the installed runner.
 * Control ids tie the widgets to their texts and to the data exchange, with 1 for OK and 2 for
 * Cancel.
 */
#include "dialogs/tree/CTreeDialogBase.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/tree/TreeDialogIds.h"
#include "platform/CPrompt.h"
#include "platform/CommandIds.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "platform/DialogHelpers.h"
#include "platform/VorelResources.h"

namespace {
// Called within the argument list of the base class constructor, so that the texts are registered
// before that constructor receives the template id.
int registered(int templateId) {
    RegisterTreeDialogTexts();
    return templateId;
}
} // namespace

CTreeDialogBase::CTreeDialogBase(int templateId, QWidget* parent)
    : CPictureDialog(registered(templateId), parent, TreeDialogIds::PictureBitmap) {}

void CTreeDialogBase::Prepare() {
    if (m_initialised) return;
    // Set before the call, so that a nested or later Prepare does not initialise the dialog twice.
    m_initialised = true;
    OnInitDialog();
}

CTreeDialogBase::Runner& CTreeDialogBase::ModalRunner() {
    // One runner is shared by all these dialogs. It starts empty, and an empty std::function tests
    // false, so Run then goes to DoModal.
    static Runner runner;
    return runner;
}

int CTreeDialogBase::Run() {
    if (const Runner& runner = ModalRunner()) {
        Prepare();
        return runner(*this);
    }
    return DoModal();
}

QBoxLayout* CTreeDialogBase::AddPictureRow(QBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    AddPicturePlaceholder(this, row, 48);
    layout->addLayout(row);
    return row;
}

QPushButton* CTreeDialogBase::AddButton(QBoxLayout* row, int id, const char* fallback) {
    auto* button = new QPushButton(VorelRes::DialogText(TemplateId(), id, fallback), this);
    // Qt makes a focused auto-default button the one that Enter presses; switching this off leaves
    // that role to the button set as default.
    button->setAutoDefault(false);
    SetControlId(button, id);
    row->addWidget(button);
    return button;
}

void CTreeDialogBase::CheckStorable(CDataExchange* dx, int controlId, const QString& text,
                                    std::string* bytes) {
    // When loading, bytes is left untouched, so callers may copy it to their result only when
    // saving.
    if (!dx->m_bSaveAndValidate) return;
    dx->PrepareCtrl(controlId);
    if (!QStringToData(text, bytes)) FailWithMessage(dx, TreeDialogIds::NameNotStorable, {text});
}

QLineEdit* CTreeDialogBase::AddNameEdit(QBoxLayout* top, int editId, const char* caption) {
    // The click handlers go through the virtual OnOK and OnCancel, so a dialog's own OnOK, such as
    // the name check of CTreeNameDlg, takes effect without further connections.
    CDialog* dialog = this;
    auto* column = new QVBoxLayout;
    auto* label = new QLabel(VorelRes::DialogText(dialog->TemplateId(), editId, caption), dialog);
    auto* edit = new QLineEdit(dialog);
    edit->setMinimumWidth(240);
    SetControlId(edit, editId);
    label->setBuddy(edit);
    column->addWidget(label);
    column->addWidget(edit);
    column->addStretch(1);
    top->addLayout(column, 1);
    auto* buttons = new QDialogButtonBox(Qt::Vertical, dialog);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    SetControlId(ok, 1);
    SetControlId(cancel, 2);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->OnOK(); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->OnCancel(); });
    top->addWidget(buttons, 0, Qt::AlignTop);
    return edit;
}

void CTreeDialogBase::FocusEdit(int editId) {
    if (QWidget* edit = FindControl(this, editId)) {
        edit->setFocus();
        // Only a line edit has its text selected; another kind of control just gets the focus, and
        // an unknown id does nothing.
        if (auto* line = qobject_cast<QLineEdit*>(edit)) line->selectAll();
    }
}
