/*
 * Turns text typed in an edit into thresholds in the list it inherits from the base dialog. The
 * constructor reads the object's type and its range at the node and hands both to the reader,
 * which judges the later entries. Add, or Enter in the edit, exchanges the text into m_typed and
 * passes it with m_list to the reader; the answer either refills the list box or selects a
 * message. An integer object also gets a digit filter and a spin control.
 */
#include "dialogs/tree/CNumericThresholdsDlg.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "data/KVDataBase.h"
#include "data/KVOleDate.h"
#include "dialogs/tree/ExpandWithRules.h"
#include "dialogs/tree/TreeDialogIds.h"
#include "engine/KVIndNode.h"
#include "platform/CPrompt.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "platform/KVSpinCtrl.h"
#include "platform/UserDateTime.h"
#include "platform/VorelResources.h"
#include "util/cstr.h"

using namespace TreeDialogIds;

namespace {
// The result is -1 without a node, a data base or a valid object, which keeps it apart from type
// 2, the integer case tested below.
int32_t typeOf(KVIndNode* node, int32_t object) {
    KVDataBase* base = node ? node->getData() : nullptr;
    return base && base->validAttribute(object) ? base->attributeType(object) : -1;
}
// NumericRange leaves its outputs alone when it fails, so the zeros set here are the bounds of an
// object without statistics.
double bound(KVIndNode* node, int32_t object, bool maximum) {
    double lo = 0.0, hi = 0.0;
    ExpandWith::NumericRange(node, object, &lo, &hi);
    return maximum ? hi : lo;
}
} // namespace

// m_reader is built from m_type, m_minimum and m_maximum, so these must stay declared before it in
// the class: members are initialised in declaration order. The unnamed int is ignored, as the type
// comes from the data base.
CNumericThresholdsDlg::CNumericThresholdsDlg(int32_t object, KVIndNode* node, int, QWidget* parent)
    : CThresholdsDlg(NumericThresholdsTemplate, {NumericList, NumericRemove, NumericClear}, object,
                     node, parent),
      m_type(typeOf(node, object)), m_minimum(bound(node, object, false)),
      m_maximum(bound(node, object, true)), m_reader(m_type, m_minimum, m_maximum) {
    auto* caption = new QLabel(
        VorelRes::DialogText(NumericThresholdsTemplate, NewThreshold, "&New threshold:"), this);
    m_edit = new QLineEdit(this);
    SetControlId(m_edit, NewThreshold);
    caption->setBuddy(m_edit);
    m_spin = new KVSpinCtrl(this);
    SetControlId(m_spin, ThresholdSpin);
    m_spin->SetBuddy(m_edit);
    auto* editRow = new QHBoxLayout;
    editRow->setSpacing(0);
    editRow->addWidget(m_edit, 1);
    editRow->addWidget(m_spin);
    m_left->addWidget(caption);
    m_left->addLayout(editRow);
    m_add = AddButton(m_left, NumericAdd, ">> &Add >>");
    m_left->addStretch(1);

    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    // Text changes made while the dialog is still being initialised are ignored; OnInitDialog
    // updates the controls itself and then sets m_exchanged.
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        if (m_exchanged) UpdateControls();
    });
    m_edit->installEventFilter(this);
}

QString CNumericThresholdsDlg::BoundText(double value) const {
    if (m_reader.IsDate()) return FormatUserDateTime(value, KVOleDatePartsOf(m_type));
    cstr text;
    text.set(value);
    return DataToQString(text.c());
}

bool CNumericThresholdsDlg::OnInitDialog() {
    CThresholdsDlg::OnInitDialog();
    const QString name = ObjectName();
    FormatCaption(name);
    Explain({BoundText(m_minimum), BoundText(m_maximum), name});
    const bool integer = m_type == 2;
    if (integer) {
        // Digits only, and a minus sign where the values can be negative.
        const QString form =
            m_reader.NegativesAllowed() ? QStringLiteral("-?[0-9]*") : QStringLiteral("[0-9]*");
        m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(form), m_edit));
    }
    m_spin->setVisible(integer);
    m_spin->setEnabled(integer);
    // The top of the range is one below the maximum: with values from 3 to 10 the spin control
    // runs from 3 to 9 in steps of 1. For other types the range is set too, but the control is
    // hidden and disabled.
    m_spin->SetRange(m_minimum, m_maximum - 1.0, 1.0);
    UpdateControls();
    m_exchanged = true;
    return true;
}

void CNumericThresholdsDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, NewThreshold, m_typed);
    DDV_MaxChars(dx, m_typed, 30);
}

void CNumericThresholdsDlg::UpdateControls() {
    m_add->setEnabled(!m_edit->text().isEmpty());
    CThresholdsDlg::UpdateControls();
}

bool CNumericThresholdsDlg::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the edit adds the threshold typed rather than closing the dialog.
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // An empty edit adds nothing, yet the key is still consumed, so Enter here does not
            // reach the dialog's default button.
            if (!m_edit->text().isEmpty()) OnAdd();
            return true;
        }
    }
    return CThresholdsDlg::eventFilter(watched, event);
}

void CNumericThresholdsDlg::OnAdd() {
    if (UpdateData(true)) {
        // The reader puts an accepted threshold straight into m_list. Any other result doubles as
        // the index of its text within ThresholdMessages, so the enumeration and those strings
        // must keep the same order.
        const NumericThresholdReader::Check check = m_reader.Add(m_typed, &m_list);
        if (check == NumericThresholdReader::Accepted)
            FillListBox();
        else
            Prompt::MessageBox(VorelRes::StringItem(ThresholdMessages, int(check)));
    }
    // The edit is emptied after a refused entry as well as an accepted one, ready for the next
    // threshold.
    m_typed.clear();
    m_edit->clear();
    m_edit->setFocus();
    UpdateControls();
}
