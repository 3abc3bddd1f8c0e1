/*
 * Lets the user pick one object to expand a node with, and optionally set its thresholds in a
 * second dialog. The constructor builds the controls, OnInitDialog fills the list, and each
 * selection change passes through UpdateControls. m_rowObjects maps list rows to object ids, and
 * SelectedObject reads the choice through it. Both OnOK and OnThresholds store the choice in
 * m_chosen and close with 1; only the second can leave thresholds with it.
 */
#include "dialogs/tree/CExpandWithDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/KVDataBase.h"
#include "dialogs/tree/CNumericThresholdsDlg.h"
#include "dialogs/tree/CValueThresholdsDlg.h"
#include "dialogs/tree/ExpandWithRules.h"
#include "dialogs/tree/TreeDialogIds.h"
#include "engine/KVIndNode.h"
#include "platform/CReportListCtrl.h"
#include "platform/VorelResources.h"
#include "util/KVStrList.h"

using namespace TreeDialogIds;

// A null node leaves m_base null, in which case OnThresholds does nothing.
CExpandWithDlg::CExpandWithDlg(KVIndNode* node, const T_KVList<int32_t>& objects,
                               const T_KVList<double>& powers, QWidget* parent)
    : CTreeDialogBase(ExpandWithTemplate, parent), m_node(node),
      m_base(node ? node->getData() : nullptr), m_objects(objects), m_powers(powers) {
    auto* layout = new QVBoxLayout(this);
    QBoxLayout* top = AddPictureRow(layout);
    m_list = new CReportListCtrl(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumSize(280, 200);
    SetControlId(m_list, ObjectList);
    top->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    auto* box = new QDialogButtonBox(Qt::Vertical, this);
    m_ok = box->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = box->addButton(QDialogButtonBox::Cancel);
    // 1 and 2 are the usual Windows ids of OK and Cancel; 1 is also the result EndDialog gets on
    // success.
    SetControlId(m_ok, 1);
    SetControlId(cancel, 2);
    m_ok->setDefault(true);
    buttons->addWidget(box);
    m_thresholdsButton = AddButton(buttons, ThresholdsButton, "&Thresholds...");
    buttons->addStretch(1);
    top->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_thresholdsButton, &QPushButton::clicked, this, [this] { OnThresholds(); });
    connect(m_list, &QAbstractItemView::clicked, this, [this] { UpdateControls(); });
    // A double click acts as OK, but only with a valid selection.
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] {
        if (SelectedObject() != -1) OnOK();
    });
    connect(m_list->header(), &QHeaderView::sectionResized, this, [this] {
        // Recorded once the drag has ended, as a posted message would be.
        QMetaObject::invokeMethod(
            this, [this] { m_list->StoreColumnWidths(true); }, Qt::QueuedConnection);
    });
}

bool CExpandWithDlg::OnInitDialog() {
    CTreeDialogBase::OnInitDialog();
    KVStrList titles;
    for (const QString& title : VorelRes::String(ObjectColumns).split(QLatin1Char(',')))
        titles.add(title.toLatin1().constData());
    const int widths[] = {130, 120};
    m_list->SetColumns(&titles, widths);
    for (const ExpandWith::Row& row : ExpandWith::Rows(m_node, m_objects, m_powers)) {
        // A negative answer from AddRow leaves the cells with this function, which deletes them.
        // The row is then left out of m_rowObjects too, so that its indexes keep matching the
        // list's rows.
        auto* cells = new QStringList{row.name, row.power};
        if (m_list->AddRow(cells) < 0) {
            delete cells;
            continue;
        }
        m_rowObjects.push_back(row.object);
    }
    // Connected here and not in the constructor: Qt gives a view a new selection model when its
    // model is set, and a connection to the earlier one would miss the changes.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateControls(); });
    m_thresholdsButton->setEnabled(false);
    UpdateControls();
    return true;
}

// Answers -1 unless exactly one row is selected and it has an object; callers take -1 as no
// choice.
int32_t CExpandWithDlg::SelectedObject() const {
    T_KVList<int32_t> rows(16, 16);
    if (m_list->GetSelectedRows(&rows) != 1) return -1;
    const int32_t row = rows[0];
    return row >= 0 && size_t(row) < m_rowObjects.size() ? m_rowObjects[size_t(row)] : -1;
}

// An object that is not listed gives false and leaves the selection alone. The explicit update
// covers the case where the row is already current and no signal comes.
bool CExpandWithDlg::SelectObject(int32_t object) {
    for (size_t row = 0; row < m_rowObjects.size(); ++row)
        if (m_rowObjects[row] == object) {
            m_list->setCurrentIndex(m_list->model()->index(int(row), 0));
            UpdateControls();
            return true;
        }
    return false;
}

// OK needs just a selection, while the thresholds button also needs the rules to allow thresholds
// for that object at this node.
void CExpandWithDlg::UpdateControls() {
    const int32_t object = SelectedObject();
    m_thresholdsButton->setEnabled(object != -1 && ExpandWith::ThresholdsAllowed(m_node, object));
    m_ok->setEnabled(object != -1);
}

void CExpandWithDlg::OnOK() {
    const int32_t object = SelectedObject();
    if (object == -1) return;
    m_chosen = object;
    EndDialog(1);
}

// The object's type picks the second dialog: 1 the value dialog, 2 to 6 the numeric one, with 1 as
// its third argument from type 4 on. Other types close at once without thresholds.
void CExpandWithDlg::OnThresholds() {
    const int32_t object = SelectedObject();
    if (object == -1 || !m_base) return;
    m_chosen = object;
    // Cleared first, so that cancelling the second dialog and then pressing OK gives the object
    // without thresholds.
    m_thresholds.clear();
    const int32_t type = m_base->attributeType(object);
    if (type == 1) {
        // Constructed before the test because it supplies the value indexes: first 3 and last 4
        // leave one cut, so the dialog is never run and the thresholds stay empty.
        CValueThresholdsDlg values(object, m_node, this);
        // A single possible cut needs no choice.
        if (values.LastValueIndex() - values.FirstValueIndex() == 1) {
            EndDialog(1);
            return;
        }
        if (values.Run() != 1) return;
        m_thresholds = values.Thresholds();
        EndDialog(1);
        return;
    }
    if (type >= 2 && type <= 6) {
        CNumericThresholdsDlg numbers(object, m_node, type >= 4 ? 1 : 0, this);
        if (numbers.Run() != 1) return;
        m_thresholds = numbers.Thresholds();
        EndDialog(1);
        return;
    }
    EndDialog(1);
}
