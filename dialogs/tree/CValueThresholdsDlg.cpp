/*
 * Offers the names of a run of value codes in a combo box and adds the chosen ones to the
 * threshold list. The constructor collects the names, OnInitDialog fills the box, and OnAdd turns
 * the box index back into a code.
 */
#include "dialogs/tree/CValueThresholdsDlg.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QPushButton>

#include "data/KVDataBase.h"
#include "dialogs/tree/ExpandWithRules.h"
#include "dialogs/tree/TreeDialogIds.h"
#include "engine/KVIndNode.h"
#include "platform/DataText.h"
#include "util/KVStrList.h"

using namespace TreeDialogIds;

CValueThresholdsDlg::CValueThresholdsDlg(int32_t object, KVIndNode* node, QWidget* parent)
    : CThresholdsDlg(ValueThresholdsTemplate, {ValueList, ValueRemove, ValueClear}, object, node,
                     parent) {
    ExpandWith::ValueRange(node, object, &m_first, &m_last);
    KVDataBase* base = node ? node->getData() : nullptr;
    if (base && base->validAttribute(object)) {
        KVStrList names;
        base->getDomain(object, names, 1);
        // The last code is left out: with m_first 2 and m_last 5 the codes 2, 3 and 4 are offered.
        // Codes in between that do not occur at the node stay in, because OnAdd needs an unbroken
        // run. With m_last -1 nothing is offered.
        for (int32_t code = m_first; code < m_last && code < names.getCount(); ++code)
            m_offered << DataToQString(names[code]);
    }
    m_values = new QComboBox(this);
    SetControlId(m_values, TreeDialogIds::ValueBox);
    m_left->addWidget(m_values);
    QPushButton* add = AddButton(m_left, ValueAdd, ">> &Add >>");
    m_left->addStretch(1);
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
}

bool CValueThresholdsDlg::OnInitDialog() {
    CThresholdsDlg::OnInitDialog();
    m_values->addItems(m_offered);
    if (m_values->count() > 0) m_values->setCurrentIndex(0);
    const QString name = ObjectName();
    FormatCaption(name);
    Explain({name});
    UpdateControls();
    return true;
}

void CValueThresholdsDlg::OnAdd() {
    const int index = m_values->currentIndex();
    if (index < 0 || m_values->currentText().isEmpty()) return;
    // Kept in the order of the values, each code beside its name.
    if (m_list.Insert(double(m_first + index), m_values->currentText()) >= 0) FillListBox();
}
