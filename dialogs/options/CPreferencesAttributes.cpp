/*
 * Edits, for each object of a project, whether it is mined and whether it reassigns its unknown
 * values, and picks the object to analyze. The constructor builds the controls, and OnInitDialog
 * reads the settings into m_options, from which the list and the fields below it are filled. A
 * choice in a field goes to m_options first, then ShowRow and RefreshFields show the result.
 * Leaving the page writes the analyzed object to the working copy; OnOK adds the two lists and
 * commits. Nothing is written unless the first read succeeded.
 */
#include "dialogs/options/CPreferencesAttributes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/options/BuildingOptionsEdit.h"
#include "dialogs/options/CPreferencesControl.h"
#include "dialogs/options/OptionIds.h"
#include "platform/CReportListCtrl.h"
#include "platform/DataExchange.h"
#include "platform/VorelResources.h"
#include "util/KVStrList.h"

using namespace OptionIds;

namespace {
// Called from the base class initializer, so the texts are registered before the base page is
// built from the template and before Text() looks up a caption.
int Registered(int templateId) {
    RegisterOptionTexts();
    return templateId;
}
QString Text(int id) {
    return VorelRes::DialogText(ObjectsTemplate, id, "");
}
// Column 3, never shown, holds the row of the options: lines are matched to objects by it.
constexpr int kRowColumn = 3;
} // namespace

// A caller may hand in an edit to share with others; without one the page makes its own. m_edit is
// declared before m_options and so is already set when m_options receives its raw pointer. Keep
// that order of the members.
CPreferencesAttributes::CPreferencesAttributes(KVProject* project,
                                               std::shared_ptr<BuildingOptionsEdit> edit)
    : CKVPropertyPage(Registered(ObjectsTemplate)),
      m_edit(edit ? std::move(edit) : MakeBuildingOptionsEdit(project)), m_options(m_edit.get()) {
    m_weight = new QComboBox(this);
    m_mine = new QComboBox(this);
    m_reassign = new QComboBox(this);
    m_list = new CReportListCtrl(this);
    m_output = new QComboBox(this);
    m_mineCaption = new QLabel(this);
    m_objectField = new QLineEdit(this);
    m_objectField->setReadOnly(true);
    SetControlId(m_weight, WeightCombo);
    SetControlId(m_mine, MineCombo);
    SetControlId(m_reassign, ReassignCombo);
    SetControlId(m_list, ObjectsList);
    SetControlId(m_output, OutputCombo);
    SetControlId(m_mineCaption, MineCaption);
    SetControlId(m_objectField, ObjectField);
    // Several lines can be selected at once, and one choice in a combo box then applies to all of
    // them.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->SetHeaderSorting(true);
    connect(m_list, &CReportListCtrl::ColumnDragEnded, this,
            [this] { m_list->StoreColumnWidths(true); });
    auto* defaults = new QPushButton(Text(ObjectsDefault), this);
    SetControlId(defaults, ObjectsDefault);

    auto* layout = new QVBoxLayout(this);
    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(new QLabel(Text(1), this));
    outputRow->addWidget(m_output, 1);
    layout->addLayout(outputRow);
    layout->addWidget(m_list, 1);
    auto* fields = new QGridLayout;
    fields->addWidget(m_objectField, 0, 0, 1, 4);
    fields->addWidget(m_mineCaption, 1, 0);
    fields->addWidget(m_mine, 1, 1);
    // Shares the grid cell of m_mine, so only one of the two may be visible. OnInitDialog shows
    // m_mine and hides this one.
    fields->addWidget(m_weight, 1, 1);
    fields->addWidget(new QLabel(Text(2), this), 1, 2);
    fields->addWidget(m_reassign, 1, 3);
    layout->addLayout(fields);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(defaults);
    layout->addLayout(bottom);

    connect(defaults, &QPushButton::clicked, this, [this] { OnDefault(); });
    connect(m_mine, &QComboBox::activated, this, [this](int i) { OnMineChosen(i); });
    connect(m_reassign, &QComboBox::activated, this, [this](int i) { OnReassignChosen(i); });
    connect(m_output, &QComboBox::activated, this, [this](int i) { OnOutputChosen(i); });
    // The selection can change while the list is still being filled. Until OnInitDialog sets
    // m_ready, such changes are ignored, and it calls RefreshFields itself at the end.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_ready) RefreshFields();
    });
}

CPreferencesAttributes::~CPreferencesAttributes() = default;

// Returns false when there is no edit, when the options cannot be read or when the list refuses a
// line. m_readOk is set right after the read, and OnKillActive and OnOK test it so that options
// never read do not overwrite the stored ones.
bool CPreferencesAttributes::OnInitDialog() {
    CKVPropertyPage::OnInitDialog();
    KVStrList titles;
    titles.add(VorelRes::StringItem(ObjectColumns, 0).toLatin1().constData());
    titles.add(VorelRes::StringItem(ObjectColumns, 1).toLatin1().constData());
    titles.add(VorelRes::StringItem(ObjectColumns, 2).toLatin1().constData());
    const int widths[] = {170, 50, 120};
    m_list->SetColumns(&titles, widths);
    m_mineCaption->setText(VorelRes::String(MineText));
    m_mineCaption->setBuddy(m_mine);
    m_mine->show();
    m_weight->hide();
    for (auto* c : {m_mine, m_weight, m_reassign})
        c->setEnabled(false);
    if (!m_edit || !m_options.Read(*m_edit->Copy())) return false;
    m_readOk = true;

    const auto& rows = m_options.Rows();
    m_output->setUpdatesEnabled(false);
    m_list->setUpdatesEnabled(false);
    for (int32_t r = 0; r < int32_t(rows.size()); ++r) {
        const QString name = L1(m_options.Name(r));
        auto* line =
            new QStringList{name, L1(ObjectsOptions::Text(m_options.MineOf(r))),
                            L1(ObjectsOptions::Text(m_options.ReassignOf(r))), QString::number(r)};
        // Zero means the list has taken over the line. On any other result it still belongs to
        // this function and must be deleted here.
        if (m_list->AddRow(line) != 0) {
            delete line;
            return false;
        }
        // The object id travels as item data, so the current object can be found by id below and
        // OnOutputChosen can read it back without knowing the rows.
        m_output->insertItem(r, name, rows[size_t(r)].id);
    }
    m_list->setUpdatesEnabled(true);
    m_output->setUpdatesEnabled(true);
    // The positions 0 and 1 are cast straight to ObjectsOptions::Choice when the user picks one,
    // so the order of these texts must match that enum.
    for (int i = 0; i < 2; ++i) {
        const QString yesNo = VorelRes::StringItem(YesNo, i);
        m_mine->addItem(yesNo);
        m_reassign->addItem(yesNo);
    }
    for (int i = 0; i < 6; ++i)
        m_weight->addItem(VorelRes::StringItem(WeightChoices, i));
    // findData gives -1 for an id that is not among the rows, which leaves the combo box without a
    // selection.
    m_output->setCurrentIndex(m_output->findData(m_options.Analyzed()));
    RefreshFields();
    m_ready = true;
    return true;
}

// Translates a position in the list, which sorting changes, into a row of m_options, which stays
// fixed. Gives -1 when the line has no data or lacks the hidden column.
int32_t CPreferencesAttributes::RowOfLine(int line) const {
    const QStringList* texts = m_list->GetRowData(line);
    return texts && texts->size() > kRowColumn ? (*texts)[kRowColumn].toInt() : -1;
}

// Use this for calls into m_options and the raw line numbers for calls into m_list; the two differ
// as soon as the list is sorted.
std::vector<int32_t> CPreferencesAttributes::SelectedRows() const {
    T_KVList<int32_t> lines(16, 16);
    m_list->GetSelectedRows(&lines);
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < lines.getCount(); ++i)
        rows.push_back(RowOfLine(lines[i]));
    return rows;
}

// Rewrites only the two choice columns from m_options. The name and the hidden row number do not
// change after the list is filled.
void CPreferencesAttributes::ShowRow(int line) {
    const int32_t r = RowOfLine(line);
    if (r < 0) return;
    m_list->SetCellText(line, 1, L1(ObjectsOptions::Text(m_options.MineOf(r))));
    m_list->SetCellText(line, 2, L1(ObjectsOptions::Text(m_options.ReassignOf(r))));
}

void CPreferencesAttributes::DoDataExchange(CDataExchange* dx) {
    // The rows live in the options; the list shows them, so only the fields are exchanged.
    if (!dx->m_bSaveAndValidate) RefreshFields();
}

// Derives the fields from the whole selection. kNone becomes index -1, an empty combo box. Setting
// an index from code does not emit activated, so this cannot run back into OnMineChosen or
// OnReassignChosen.
void CPreferencesAttributes::RefreshFields() {
    const ObjectsOptions::Fields f = m_options.FieldsFor(SelectedRows());
    m_mine->setEnabled(f.enabled);
    m_weight->setEnabled(f.enabled);
    m_reassign->setEnabled(f.reassignEnabled);
    m_objectField->setText(f.nameRow >= 0 ? L1(m_options.Name(f.nameRow)) : QString());
    m_mine->setCurrentIndex(f.mine == ObjectsOptions::kNone ? -1 : int(f.mine));
    m_reassign->setCurrentIndex(f.reassign == ObjectsOptions::kNone ? -1 : int(f.reassign));
}

// The options are changed first and the lines are then redrawn from them, so the list shows what
// m_options holds and not merely what was clicked. The selection is fetched twice because
// m_options needs rows while ShowRow needs lines.
void CPreferencesAttributes::OnMineChosen(int index) {
    if (index < 0) return;
    m_options.SetMine(SelectedRows(), ObjectsOptions::Choice(index));
    T_KVList<int32_t> lines(16, 16);
    m_list->GetSelectedRows(&lines);
    for (int32_t i = 0; i < lines.getCount(); ++i)
        ShowRow(lines[i]);
    RefreshFields();
}

// Works like OnMineChosen. ShowRow refreshes both choice columns of each selected line, and
// RefreshFields then updates which fields are enabled.
void CPreferencesAttributes::OnReassignChosen(int index) {
    if (index < 0) return;
    m_options.SetReassign(SelectedRows(), ObjectsOptions::Choice(index));
    T_KVList<int32_t> lines(16, 16);
    m_list->GetSelectedRows(&lines);
    for (int32_t i = 0; i < lines.getCount(); ++i)
        ShowRow(lines[i]);
    RefreshFields();
}

void CPreferencesAttributes::OnOutputChosen(int index) {
    if (index < 0) return;
    m_options.SetAnalyzed(m_output->itemData(index).toInt());
}

// The defaults apply to every object, so all lines are redrawn and not just the selected ones.
void CPreferencesAttributes::OnDefault() {
    m_options.SetDefaults();
    for (int line = 0; line < m_list->GetItemCount(); ++line)
        ShowRow(line);
    RefreshFields();
}

// The analyzed object goes into the working copy each time the page is left, and a failed write
// returns false before the base class is asked. The lists wait for OnOK.
bool CPreferencesAttributes::OnKillActive() {
    if (m_readOk && !m_options.WriteAnalyzed(*m_edit->Copy())) return false;
    return CKVPropertyPage::OnKillActive();
}

// The lists must be in the working copy before Commit is called, or their changes would miss it.
void CPreferencesAttributes::OnOK() {
    if (!m_readOk) return;
    m_options.WriteLists(*m_edit->Copy());
    m_edit->Commit({18, 21, 22});
}
