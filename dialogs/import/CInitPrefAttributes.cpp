/*
 * Lets the user set, for each object of an opened project, whether it is mined and whether its
 * unknowns are reassigned, and pick the output object. OnInitDialog loads ids, names, weights and
 * flags into parallel lists and shows them as rows of Yes/No labels. From then on the labels lead:
 * the combo boxes and the Default button change cells, and UpdateData(true) turns the cells back
 * into weights and flags. OnWizardFinish stores the output object, OnOK the weights and flags.
 */
#include "dialogs/import/CInitPrefAttributes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "data/KVDataBase.h"
#include "data/KVIndPreferences.h"
#include "dialogs/import/ImportIds.h"
#include "dialogs/import/ImportSources.h"
#include "platform/CDialog.h"
#include "platform/CPrompt.h"
#include "platform/CReportListCtrl.h"
#include "platform/CWizard.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "platform/VorelResources.h"
#include "util/KVStrList.h"
#include "util/cstr.h"

namespace {
using namespace ImportIds;
// Cells and combo boxes are compared as text, so both must take their labels from here. A cell
// that differs from this text counts as No when the weights are read back.
QString yes() {
    return VorelRes::StringItem(YesNo, 0);
}
QString no() {
    return VorelRes::StringItem(YesNo, 1);
}
} // namespace

CInitPrefAttributes::CInitPrefAttributes(KVDataBase* data, KVIndPreferences* setup)
    : CWizardPage(ObjectsToMinePage, 0), m_data(data), m_setup(setup) {
    RegisterImportTexts();
    setWindowTitle(tr("New Project Wizard"));
    // Without a setup, or when it has no value to give, the -1 in m_concept stands for no output
    // object yet.
    if (m_setup) m_setup->get(KVIndPreferences::kConcept, &m_concept);
    auto* g = new QGridLayout(this);
    auto* title = new QLabel(QStringLiteral("*Specify the Objects to Mine"), this);
    title->setMinimumHeight(34);
    g->addWidget(title, 0, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("+Specify the objects to mine:"), this), 1, 0, 1, 3);
    m_list = new CReportListCtrl(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows are matched to their objects by name, so the list may be sorted by any column.
    m_list->SetHeaderSorting(true);
    connect(m_list, &CReportListCtrl::ColumnDragEnded, this,
            [this] { m_list->StoreColumnWidths(true); });
    SetControlId(m_list, MineList);
    g->addWidget(m_list, 2, 0, 1, 3);
    m_objects = new QLineEdit(this);
    m_objects->setEnabled(false);
    SetControlId(m_objects, ObjectsField);
    m_mine = new QComboBox(this);
    SetControlId(m_mine, MineMine);
    m_reassign = new QComboBox(this);
    SetControlId(m_reassign, MineReassign);
    auto* defaults = new QPushButton(tr("&Default"), this);
    SetControlId(defaults, MineDefault);
    g->addWidget(new QLabel(QStringLiteral("=Objects:"), this), 3, 0);
    g->addWidget(m_objects, 3, 1);
    g->addWidget(defaults, 3, 2);
    g->addWidget(new QLabel(QStringLiteral("=Mine:"), this), 4, 0);
    g->addWidget(m_mine, 4, 1);
    g->addWidget(new QLabel(QStringLiteral("=Reassign unknowns:"), this), 5, 0);
    g->addWidget(m_reassign, 5, 1);
    g->addWidget(new QLabel(QStringLiteral("+Specify the output object to analyze:"), this), 6, 0,
                 1, 3);
    m_output = new QComboBox(this);
    SetControlId(m_output, MineOutput);
    g->addWidget(m_output, 7, 0, 1, 3);
    m_buildBox = new QCheckBox(tr("B&uild a data mining model automatically"), this);
    SetControlId(m_buildBox, MineBuild);
    g->addWidget(m_buildBox, 8, 0, 1, 3);

    // Qt emits activated for a choice made by the user and not for setCurrentIndex, so
    // UpdateSelectionFields can refresh both boxes without writing back into the cells.
    connect(m_mine, &QComboBox::activated, this, [this] { SetMine(m_mine->currentText()); });
    connect(m_reassign, &QComboBox::activated, this,
            [this] { SetReassign(m_reassign->currentText()); });
    connect(defaults, &QPushButton::clicked, this, &CInitPrefAttributes::OnDefault);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Selection changes that arrive while OnInitDialog is still filling the rows and boxes are
        // ignored.
        if (m_ready) UpdateSelectionFields();
    });
}

// Takes an index into m_ids, not an attribute id, and does not check its range. Only these objects
// have a Yes/No answer for unknowns; the others show an empty third cell.
bool CInitPrefAttributes::IsSymbolic(int object) const {
    const int32_t type = m_data->attributeType(m_ids[object]);
    return type == 0 || type == 1;
}

// Sorting moves rows away from their load order, so a row number must never index m_weights or
// m_flags directly. The name in the first cell leads back to the index, or to -1 when no object
// has it.
int CInitPrefAttributes::ObjectOfRow(int row) const {
    const QString name = m_list->GetRowData(row)->value(0);
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool CInitPrefAttributes::OnInitDialog() {
    CWizardPage::OnInitDialog();
    KVStrList columns;
    for (int i = 0; i < 3; ++i) {
        std::string t;
        QStringToData(VorelRes::StringItem(MineColumns, i), &t);
        columns.add(t.c_str());
    }
    const int widths[3] = {132, 35, 108};
    m_list->SetColumns(&columns, widths);
    m_mine->setEnabled(false);
    m_reassign->setEnabled(false);
    // A missing database or setup, or a failed read, leaves the list empty and m_ready false, yet
    // the dialog still opens.
    if (!m_data || !m_setup || m_setup->get(KVIndPreferences::kAttributes, &m_ids) != 0)
        return true;
    for (int32_t i = 0; i < m_ids.getCount(); ++i) {
        cstr name;
        m_data->attributeName(m_ids[i], name);
        m_names << DataToQString(name.c());
    }
    if (m_setup->get(KVIndPreferences::kAttributesWeight, &m_weights) != 0 ||
        m_setup->get(KVIndPreferences::kAttrUnknownIsValue, &m_flags) != 0)
        return true;
    // Stops at the shortest of the three lists, so a setup with fewer weights or flags than
    // objects shows fewer rows instead of reading past an end.
    for (int i = 0; i < m_names.size() && i < m_weights.getCount() && i < m_flags.getCount(); ++i) {
        // The flag is the reverse of the label: a flag of 1 keeps unknown as a value of its own
        // and shows No, a flag of 0 shows Yes.
        const QString reassign = IsSymbolic(i) ? (m_flags[i] ? no() : yes()) : QString();
        m_list->AddRow(new QStringList{m_names[i], m_weights[i] != 0 ? yes() : no(), reassign});
        m_output->addItem(m_names[i], i);
    }
    for (QComboBox* box : {m_mine, m_reassign}) {
        box->addItem(yes());
        box->addItem(no());
    }
    // A combo box selects its first item when it is filled, which would make the first object the
    // output without anyone choosing it.
    m_output->setCurrentIndex(-1);
    if (m_concept != -1) {
        cstr name;
        m_data->attributeName(m_concept, name);
        // findText gives -1 for a name that is not in the list, which leaves the box blank.
        m_output->setCurrentIndex(m_output->findText(DataToQString(name.c())));
    }
    m_ready = true;
    return true;
}

// The rows are read whatever the direction of the exchange, so a changed cell takes effect in the
// lists at the next UpdateData. For example, a weight of 2.5 stays 2.5 under Yes and becomes 0
// under No; going back to Yes then gives 1.0, as the old value is gone.
void CInitPrefAttributes::DoDataExchange(CDataExchange* dx) {
    DDX_Check(dx, m_buildBox, m_build);
    // The labels decide the weights and flags; a weight kept on "Yes" stays as it was.
    for (int row = 0; row < m_list->GetItemCount(); ++row) {
        const int i = ObjectOfRow(row);
        if (i < 0 || i >= m_weights.getCount() || i >= m_flags.getCount()) continue;
        const QStringList* cells = m_list->GetRowData(row);
        if (cells->value(1) != yes())
            m_weights[i] = 0.0;
        else if (m_weights[i] == 0)
            m_weights[i] = 1.0;
        m_flags[i] = cells->value(2) == yes() ? 0 : 1;
    }
}

bool CInitPrefAttributes::OnSetActive() {
    if (m_sheet) m_sheet->SetWizardButtons(CPropertySheet::Finish);
    return CWizardPage::OnSetActive();
}

// Shows in the two boxes what the selected rows have in common, and leaves a box blank where they
// differ. The object's name appears only for a single row.
void CInitPrefAttributes::UpdateSelectionFields() {
    T_KVList<int32_t> rows;
    m_list->GetSelectedRows(&rows);
    m_objects->clear();
    m_mine->setEnabled(rows.getCount() > 0);
    m_reassign->setEnabled(rows.getCount() > 0);
    QString mine, reassign;
    bool numeric = false;
    for (int32_t k = 0; k < rows.getCount(); ++k) {
        const QStringList* cells = m_list->GetRowData(rows[k]);
        const int i = ObjectOfRow(rows[k]);
        // One numeric object in the selection is enough to disable the reassign box for the whole
        // selection.
        numeric = numeric || (i >= 0 && !IsSymbolic(i));
        if (k == 0) {
            mine = cells->value(1);
            reassign = cells->value(2);
        } else {
            // Once cleared, the text cannot come back: for Yes, No, Yes the second row clears it,
            // and the third differs from the empty text and clears it again.
            if (cells->value(1) != mine) mine.clear();
            if (cells->value(2) != reassign) reassign.clear();
        }
    }
    if (rows.getCount() == 1) m_objects->setText(m_list->GetRowData(rows[0])->value(0));
    if (numeric) {
        reassign.clear();
        m_reassign->setEnabled(false);
    }
    m_mine->setCurrentIndex(mine.isEmpty() ? -1 : m_mine->findText(mine));
    m_reassign->setCurrentIndex(reassign.isEmpty() ? -1 : m_reassign->findText(reassign));
}

// Writes the label into the selected rows, then lets DoDataExchange derive the weights from all
// rows.
void CInitPrefAttributes::SetMine(const QString& label) {
    T_KVList<int32_t> rows;
    m_list->GetSelectedRows(&rows);
    for (int32_t k = 0; k < rows.getCount(); ++k)
        m_list->SetCellText(rows[k], 1, label);
    UpdateData(true);
}

void CInitPrefAttributes::SetReassign(const QString& label) {
    T_KVList<int32_t> rows;
    m_list->GetSelectedRows(&rows);
    for (int32_t k = 0; k < rows.getCount(); ++k) {
        const int i = ObjectOfRow(rows[k]);
        // Numeric objects are skipped so that their third cell stays empty, as OnInitDialog left
        // it.
        if (i >= 0 && IsSymbolic(i)) m_list->SetCellText(rows[k], 2, label);
    }
    UpdateData(true);
}

// Acts on all rows, selected or not. Weights that are already nonzero keep their value, since
// their label stays Yes.
void CInitPrefAttributes::OnDefault() {
    for (int row = 0; row < m_list->GetItemCount(); ++row) {
        const int i = ObjectOfRow(row);
        m_list->SetCellText(row, 1, yes());
        m_list->SetCellText(row, 2, i >= 0 && IsSymbolic(i) ? yes() : QString());
    }
    UpdateData(true);
    // Changing cells does not change the selection, so the boxes would go on showing the old
    // labels without this call.
    UpdateSelectionFields();
}

// Refuses to finish when the output object is itself excluded from mining, or when the setup does
// not accept it. With no output chosen, the setup keeps the one it had.
bool CInitPrefAttributes::OnWizardFinish() {
    UpdateData(true);
    const QString output = m_output->currentText();
    if (!output.isEmpty()) {
        const int row = m_list->FindRow(output);
        if (row >= 0 && m_list->GetRowData(row)->value(1) == no()) {
            Prompt::MessageBoxId(OutputExcluded, Prompt::OK, Prompt::Exclamation);
            return false;
        }
        // A name in the box implies that OnInitDialog got past its null checks, so the database
        // and the setup can be used here.
        std::string name;
        QStringToData(output, &name);
        if (m_setup->set(KVIndPreferences::kConcept, m_data->attributeIdent(name.c_str())) != 0)
            return false;
    }
    return CWizardPage::OnWizardFinish();
}

void CInitPrefAttributes::OnOK() {
    // Brings the lists up to date with the cells before they are handed to the setup.
    UpdateData(true);
    m_setup->set(KVIndPreferences::kAttributesWeight, m_weights);
    m_setup->set(KVIndPreferences::kAttrUnknownIsValue, m_flags);
    CWizardPage::OnOK();
}
