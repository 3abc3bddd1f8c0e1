#include "dialogs/tree/CNumericThresholdsDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/KVSpinCtrl.h"
#include "app/platform/CPrompt.h"
#include "app/platform/DataExchange.h"
#include "app/platform/DataText.h"
#include "app/platform/VorelResources.h"
#include "data/KVDataBase.h"
#include "data/KVOleDate.h"
#include "dialogs/tree/ExpandWithRules.h"
#include "dialogs/tree/TreeDialogIds.h"
#include "dialogs/tree/UserDateTime.h"
#include "engine/KVIndNode.h"
#include "util/cstr.h"

using namespace TreeDialogIds;

namespace {
int32_t typeOf(KVIndNode* node, int32_t object) {
    KVDataBase* base = node ? node->getData() : nullptr;
    return base && base->validAttribute(object) ? base->attributeType(object) : -1;
}
double bound(KVIndNode* node, int32_t object, bool maximum) {
    double lo = 0.0, hi = 0.0;
    ExpandWith::NumericRange(node, object, &lo, &hi);
    return maximum ? hi : lo;
}
} // namespace

CNumericThresholdsDlg::CNumericThresholdsDlg(int32_t object, KVIndNode* node, int dateFlag,
                                             QWidget* parent)
    : CTreeDialogBase(NumericThresholdsTemplate, parent), m_node(node), m_object(object),
      m_type(typeOf(node, object)), m_minimum(bound(node, object, false)),
      m_maximum(bound(node, object, true)), m_dateFlag(dateFlag),
      m_reader(m_type, m_minimum, m_maximum) {
    auto* layout = new QVBoxLayout(this);
    QBoxLayout* top = AddPictureRow(layout);
    m_explanation = new QLabel(this);
    m_explanation->setWordWrap(true);
    SetControlId(m_explanation, Explanation);
    top->addWidget(m_explanation, 1);

    // The edit and Add on the left, the chosen thresholds beside them, Remove and Clear last.
    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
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
    left->addWidget(caption);
    left->addLayout(editRow);
    m_add = AddButton(left, NumericAdd, ">> &Add >>");
    left->addStretch(1);
    body->addLayout(left);

    m_listBox = new QListWidget(this);
    m_listBox->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listBox->setMinimumSize(160, 140);
    SetControlId(m_listBox, NumericList);
    body->addWidget(m_listBox, 1);
    auto* side = new QVBoxLayout;
    m_remove = AddButton(side, NumericRemove, "&Remove");
    m_clear = AddButton(side, NumericClear, "&Clear");
    side->addStretch(1);
    body->addLayout(side);
    layout->addLayout(body, 1);

    auto* box = new QDialogButtonBox(this);
    m_ok = box->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = box->addButton(QDialogButtonBox::Cancel);
    SetControlId(m_ok, 1);
    SetControlId(cancel, 2);
    m_ok->setEnabled(false);
    layout->addWidget(box);

    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { OnClear(); });
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        if (m_exchanged) UpdateControls();
    });
    m_edit->installEventFilter(this);
    connect(m_listBox, &QListWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
}

QString CNumericThresholdsDlg::BoundText(double value) const {
    if (m_reader.IsDate()) return FormatUserDateTime(value, KVOleDatePartsOf(m_type));
    cstr text;
    text.set(value);
    return DataToQString(text.c());
}

bool CNumericThresholdsDlg::OnInitDialog() {
    CTreeDialogBase::OnInitDialog();
    cstr name;
    if (KVDataBase* base = m_node ? m_node->getData() : nullptr)
        if (base->validAttribute(m_object)) base->attributeName(m_object, name, 0);
    const QString objectName = DataToQString(name.c());
    FormatCaption(objectName);
    QString explanation = VorelRes::DialogText(NumericThresholdsTemplate, Explanation, "");
    for (const QString& piece : {BoundText(m_minimum), BoundText(m_maximum), objectName}) {
        const qsizetype at = explanation.indexOf(QLatin1String("%s"));
        if (at < 0) break;
        explanation.replace(at, 2, piece);
    }
    m_explanation->setText(explanation);
    const bool integer = m_type == 2;
    if (integer) {
        // Digits only, and a minus sign where the values can be negative.
        const QString form =
            m_reader.NegativesAllowed() ? QStringLiteral("-?[0-9]*") : QStringLiteral("[0-9]*");
        m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(form), m_edit));
    }
    m_spin->setVisible(integer);
    m_spin->setEnabled(integer);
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
    m_remove->setEnabled(m_listBox->currentRow() >= 0 && !m_listBox->selectedItems().isEmpty());
    m_clear->setEnabled(m_listBox->count() > 0);
}

void CNumericThresholdsDlg::FillListBox(int selectRow) {
    m_listBox->clear();
    m_listBox->addItems(m_list.Texts());
    if (selectRow >= 0 && selectRow < m_listBox->count()) m_listBox->setCurrentRow(selectRow);
    m_ok->setEnabled(!m_list.IsEmpty());
    UpdateControls();
}

bool CNumericThresholdsDlg::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the edit adds the threshold typed rather than closing the dialog.
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (!m_edit->text().isEmpty()) OnAdd();
            return true;
        }
    }
    return CTreeDialogBase::eventFilter(watched, event);
}

void CNumericThresholdsDlg::OnAdd() {
    if (UpdateData(true)) {
        const NumericThresholdReader::Check check = m_reader.Add(m_typed, &m_list);
        if (check == NumericThresholdReader::Accepted) {
            FillListBox(-1);
        } else {
            Prompt::MessageBox(VorelRes::StringItem(ThresholdMessages, int(check)));
        }
    }
    m_typed.clear();
    m_edit->clear();
    m_edit->setFocus();
    UpdateControls();
}

void CNumericThresholdsDlg::OnRemove() {
    const int row = m_listBox->currentRow();
    if (row < 0 || m_listBox->selectedItems().isEmpty()) return;
    m_list.Remove(row);
    FillListBox(-1);
}

void CNumericThresholdsDlg::OnClear() {
    m_list.Clear();
    FillListBox(-1);
}

void CNumericThresholdsDlg::OnOK() {
    m_thresholds.clear();
    m_list.Values(&m_thresholds);
    EndDialog(1);
}
