/*
 * Holds the list of thresholds and the controls around it for the dialogs derived from it. m_list
 * is the master copy and the list box only mirrors it: a change goes to m_list first, then
 * FillListBox rebuilds the box and sets the buttons. Derived dialogs place their input controls in
 * m_left, insert into m_list and call FillListBox. OK copies the numbers to m_thresholds, where
 * the caller reads them after the run.
 */
#include "dialogs/tree/CThresholdsDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/KVDataBase.h"
#include "dialogs/tree/TreeDialogIds.h"
#include "engine/KVIndNode.h"
#include "platform/DataText.h"
#include "platform/VorelResources.h"
#include "util/cstr.h"

CThresholdsDlg::CThresholdsDlg(int templateId, const Ids& ids, int32_t object, KVIndNode* node,
                               QWidget* parent)
    : CTreeDialogBase(templateId, parent), m_node(node), m_object(object) {
    auto* layout = new QVBoxLayout(this);
    QBoxLayout* top = AddPictureRow(layout);
    m_explanation = new QLabel(this);
    m_explanation->setWordWrap(true);
    SetControlId(m_explanation, TreeDialogIds::Explanation);
    top->addWidget(m_explanation, 1);

    // The dialog's own controls on the left, the chosen thresholds beside them, then Remove and
    // Clear.
    auto* body = new QHBoxLayout;
    m_left = new QVBoxLayout;
    body->addLayout(m_left);
    m_listBox = new QListWidget(this);
    m_listBox->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listBox->setMinimumSize(160, 140);
    SetControlId(m_listBox, ids.list);
    body->addWidget(m_listBox, 1);
    auto* side = new QVBoxLayout;
    m_remove = AddButton(side, ids.remove, "&Remove");
    m_clear = AddButton(side, ids.clear, "&Clear");
    side->addStretch(1);
    body->addLayout(side);
    layout->addLayout(body, 1);

    auto* box = new QDialogButtonBox(this);
    m_ok = box->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = box->addButton(QDialogButtonBox::Cancel);
    SetControlId(m_ok, 1);
    SetControlId(cancel, 2);
    // The list starts empty; from here on only FillListBox changes the state of OK.
    m_ok->setEnabled(false);
    layout->addWidget(box);

    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { OnClear(); });
    // UpdateControls is virtual, so a selection change also runs the version of the derived
    // dialog.
    connect(m_listBox, &QListWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
}

QString CThresholdsDlg::ObjectName() const {
    cstr name;
    if (KVDataBase* base = m_node ? m_node->getData() : nullptr)
        if (base->validAttribute(m_object)) base->attributeName(m_object, name, 0);
    return DataToQString(name.c());
}

// The search resumes behind each inserted piece. With "%s to %s" and the pieces "a%s" and "9" the
// result is "a%s to 9". Pieces beyond the last placeholder are dropped, and placeholders without a
// piece stay in the text.
void CThresholdsDlg::Explain(std::initializer_list<QString> pieces) {
    QString text = VorelRes::DialogText(TemplateId(), TreeDialogIds::Explanation, "");
    qsizetype from = 0;
    for (const QString& piece : pieces) {
        const qsizetype at = text.indexOf(QLatin1String("%s"), from);
        if (at < 0) break;
        text.replace(at, 2, piece);
        from = at + piece.size(); // a name holding "%s" is not formatted again
    }
    m_explanation->setText(text);
}

void CThresholdsDlg::UpdateControls() {
    // A list widget can keep a current row while nothing is selected, so both are tested, here and
    // in OnRemove.
    m_remove->setEnabled(m_listBox->currentRow() >= 0 && !m_listBox->selectedItems().isEmpty());
    m_clear->setEnabled(m_listBox->count() > 0);
}

// To be called after each change of m_list: it keeps the rows in step with the list's positions,
// which OnRemove relies on, and OK in step with whether there is anything to return.
void CThresholdsDlg::FillListBox() {
    m_listBox->clear();
    m_listBox->addItems(m_list.Texts());
    m_ok->setEnabled(!m_list.IsEmpty());
    UpdateControls();
}

void CThresholdsDlg::OnRemove() {
    const int row = m_listBox->currentRow();
    if (row < 0 || m_listBox->selectedItems().isEmpty()) return;
    // The row number serves as the position in m_list, since the box was filled from it in the
    // same order.
    m_list.Remove(row);
    FillListBox();
}

void CThresholdsDlg::OnClear() {
    m_list.Clear();
    FillListBox();
}

// Only thresholds already in the list are returned; an entry still waiting in the derived dialog's
// input control is not added.
void CThresholdsDlg::OnOK() {
    m_thresholds.clear();
    m_list.Values(&m_thresholds);
    EndDialog(1);
}
