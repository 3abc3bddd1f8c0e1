#include "dialogs/tree/CValueThresholdsDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/platform/DataText.h"
#include "app/platform/VorelResources.h"
#include "data/KVDataBase.h"
#include "dialogs/tree/ExpandWithRules.h"
#include "dialogs/tree/TreeDialogIds.h"
#include "engine/KVIndNode.h"
#include "util/KVStrList.h"
#include "util/cstr.h"

using namespace TreeDialogIds;

CValueThresholdsDlg::CValueThresholdsDlg(int32_t object, KVIndNode* node, QWidget* parent)
    : CTreeDialogBase(ValueThresholdsTemplate, parent), m_node(node), m_object(object) {
    ExpandWith::ValueRange(node, object, &m_first, &m_last);
    KVDataBase* base = node ? node->getData() : nullptr;
    if (base && base->validAttribute(object)) {
        KVStrList names;
        base->getDomain(object, names, 1);
        for (int32_t code = m_first; code < m_last && code < names.getCount(); ++code)
            m_offered << DataToQString(names[code]);
    }

    auto* layout = new QVBoxLayout(this);
    QBoxLayout* top = AddPictureRow(layout);
    m_explanation = new QLabel(this);
    m_explanation->setWordWrap(true);
    SetControlId(m_explanation, Explanation);
    top->addWidget(m_explanation, 1);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_values = new QComboBox(this);
    SetControlId(m_values, TreeDialogIds::ValueBox);
    left->addWidget(m_values);
    QPushButton* add = AddButton(left, ValueAdd, ">> &Add >>");
    left->addStretch(1);
    body->addLayout(left);
    m_listBox = new QListWidget(this);
    m_listBox->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listBox->setMinimumSize(160, 140);
    SetControlId(m_listBox, ValueList);
    body->addWidget(m_listBox, 1);
    auto* side = new QVBoxLayout;
    m_remove = AddButton(side, ValueRemove, "&Remove");
    m_clear = AddButton(side, ValueClear, "&Clear");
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
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { OnClear(); });
    connect(m_listBox, &QListWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
}

bool CValueThresholdsDlg::OnInitDialog() {
    CTreeDialogBase::OnInitDialog();
    m_values->addItems(m_offered);
    if (m_values->count() > 0) m_values->setCurrentIndex(0);
    cstr name;
    if (KVDataBase* base = m_node ? m_node->getData() : nullptr)
        if (base->validAttribute(m_object)) base->attributeName(m_object, name, 0);
    const QString objectName = DataToQString(name.c());
    FormatCaption(objectName);
    QString explanation = VorelRes::DialogText(ValueThresholdsTemplate, Explanation, "");
    if (const qsizetype at = explanation.indexOf(QLatin1String("%s")); at >= 0)
        explanation.replace(at, 2, objectName);
    m_explanation->setText(explanation);
    UpdateControls();
    return true;
}

void CValueThresholdsDlg::UpdateControls() {
    m_remove->setEnabled(m_listBox->currentRow() >= 0 && !m_listBox->selectedItems().isEmpty());
    m_clear->setEnabled(m_listBox->count() > 0);
}

void CValueThresholdsDlg::FillListBox() {
    m_listBox->clear();
    m_listBox->addItems(m_list.Texts());
    m_ok->setEnabled(!m_list.IsEmpty());
    UpdateControls();
}

void CValueThresholdsDlg::OnAdd() {
    const int index = m_values->currentIndex();
    if (index < 0 || m_values->currentText().isEmpty()) return;
    // Kept in the order of the values, each code beside its name.
    if (m_list.Insert(double(m_first + index), m_values->currentText()) >= 0) FillListBox();
}

void CValueThresholdsDlg::OnRemove() {
    const int row = m_listBox->currentRow();
    if (row < 0 || m_listBox->selectedItems().isEmpty()) return;
    m_list.Remove(row);
    FillListBox();
}

void CValueThresholdsDlg::OnClear() {
    m_list.Clear();
    FillListBox();
}

void CValueThresholdsDlg::OnOK() {
    m_thresholds.clear();
    m_list.Values(&m_thresholds);
    EndDialog(1);
}
