/*
 * Moves objects between a list of available ones and an ordered priority list. The lists on screen
 * are only a view: each button passes the selected rows to m_options, which changes its own lists
 * and returns the rows to select, and Show then refills both widgets. Leaving the page writes
 * m_options into the working copy held by m_edit, and OnOK commits it from there. Without an
 * m_edit the lists stay empty and nothing is written.
 */
#include "dialogs/options/CPreferencesSortedAttr.h"

#include <algorithm>

#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/KVIndPreferences.h"
#include "dialogs/options/BuildingOptionsEdit.h"
#include "dialogs/options/CPreferencesControl.h"
#include "dialogs/options/OptionIds.h"
#include "platform/DataExchange.h"
#include "platform/VorelResources.h"

using namespace OptionIds;

namespace {
// Runs before the base class is constructed, so the texts are registered before the button
// captions are looked up.
int Registered(int templateId) {
    RegisterOptionTexts();
    return templateId;
}
QString Text(int id) {
    return VorelRes::DialogText(PriorityTemplate, id, "");
}
} // namespace

// Uses the edit passed in, so that pages given the same one work on one copy, or makes its own
// from the project. m_options takes a pointer from m_edit and so relies on m_edit being
// initialized first.
CPreferencesSortedAttr::CPreferencesSortedAttr(KVProject* project,
                                               std::shared_ptr<BuildingOptionsEdit> edit)
    : CKVPropertyPage(Registered(PriorityTemplate)),
      m_edit(edit ? std::move(edit) : MakeBuildingOptionsEdit(project)), m_options(m_edit.get()) {
    if (m_edit) m_options.Read(*m_edit->Copy());
    m_available = new QListWidget(this);
    m_priority = new QListWidget(this);
    SetControlId(m_available, OptionIds::AvailableList);
    SetControlId(m_priority, OptionIds::PriorityList);
    for (auto* l : {m_available, m_priority}) {
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->setUniformItemSizes(true); // keeps 20,000 items quick to lay out
        connect(l, &QListWidget::itemSelectionChanged, this, [this] { EnableButtons(); });
    }
    // The item that was double-clicked is ignored: OnAdd and OnRemove act on the whole selection
    // of their list.
    connect(m_available, &QListWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    connect(m_priority, &QListWidget::itemDoubleClicked, this, [this] { OnRemove(); });
    // The handler is a pointer to a member function, copied into the connection, so one lambda can
    // wire all seven buttons.
    auto button = [this](int id, void (CPreferencesSortedAttr::*handler)()) {
        auto* b = new QPushButton(Text(id), this);
        SetControlId(b, id);
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        return b;
    };
    m_add = button(AddButton, &CPreferencesSortedAttr::OnAdd);
    m_remove = button(RemoveButton, &CPreferencesSortedAttr::OnRemove);
    m_default = button(PriorityDefault, &CPreferencesSortedAttr::OnDefault);
    m_top = button(TopButton, &CPreferencesSortedAttr::OnTop);
    m_up = button(UpButton, &CPreferencesSortedAttr::OnUp);
    m_down = button(DownButton, &CPreferencesSortedAttr::OnDown);
    m_bottom = button(BottomButton, &CPreferencesSortedAttr::OnBottom);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(Text(1), this), 0, 0);
    grid->addWidget(new QLabel(Text(2), this), 0, 2);
    grid->addWidget(m_available, 1, 0);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(m_add);
    middle->addWidget(m_remove);
    middle->addSpacing(12);
    middle->addWidget(m_default);
    middle->addStretch(1);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_priority, 1, 2);
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    for (auto* b : {m_top, m_up, m_down, m_bottom})
        moves->addWidget(b);
    moves->addStretch(1);
    grid->addLayout(moves, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
}

CPreferencesSortedAttr::~CPreferencesSortedAttr() = default;

bool CPreferencesSortedAttr::OnInitDialog() {
    CKVPropertyPage::OnInitDialog();
    Show({}, {});
    return true;
}

bool CPreferencesSortedAttr::OnSetActive() {
    // The object to analyze may have been changed on the "Objects" page of the same sheet.
    int32_t analyzed = -1;
    // A result of 0 from get means the value was read. The lists are refilled only when
    // SetAnalyzed returns true, since refilling drops the user's selection.
    if (m_edit && m_edit->Copy()->get(KVIndPreferences::kConcept, &analyzed) == 0 &&
        m_options.SetAnalyzed(analyzed))
        Show({}, {});
    return CKVPropertyPage::OnSetActive();
}

// Rebuilds one list from object ids and selects the given rows. Each id is used as an index into
// Objects() and must be valid there. Needs a non-null m_edit, which Show checks.
void CPreferencesSortedAttr::Fill(QListWidget* list, const std::vector<int32_t>& ids,
                                  const std::vector<int32_t>& selection) {
    // Stops the selection signal from running EnableButtons on a half-filled list; Show calls it
    // once at the end. The model and the selection model are separate objects and still notify the
    // view.
    const QSignalBlocker block(list);
    list->setUpdatesEnabled(false);
    list->clear();
    QStringList names;
    names.reserve(qsizetype(ids.size()));
    for (int32_t id : ids)
        names << L1(m_edit->Objects()[size_t(id)].name);
    list->addItems(names);
    // The object's id is stored with the item, because a row says only where the object stands in
    // the list.
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setData(Qt::UserRole, ids[size_t(i)]);
    // One selection of contiguous runs: item by item is quadratic in the list's size.
    std::vector<int32_t> rows(selection);
    std::sort(rows.begin(), rows.end());
    QItemSelection ranges;
    QAbstractItemModel* model = list->model();
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        // Extends the run while the rows are consecutive. Rows 2, 3, 4 and 7 give two ranges, 2 to
        // 4 and 7 to 7.
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        // The rows are sorted, so testing the two ends covers the run. A run that reaches past the
        // end of the list is left out whole, not shortened.
        if (rows[i] >= 0 && rows[j] < list->count())
            ranges.select(model->index(rows[i], 0), model->index(rows[j], 0));
        i = j + 1;
    }
    if (!ranges.isEmpty()) list->selectionModel()->select(ranges, QItemSelectionModel::Select);
    list->setUpdatesEnabled(true);
}

void CPreferencesSortedAttr::Show(const std::vector<int32_t>& availableSelection,
                                  const std::vector<int32_t>& prioritySelection) {
    if (!m_edit) return;
    Fill(m_available, m_options.Available(), availableSelection);
    Fill(m_priority, m_options.Priority(), prioritySelection);
    EnableButtons();
}

// Qt returns the selected indexes in no promised order, so they are sorted into list order:
// clicking row 5 and then row 2 gives 2, 5.
std::vector<int32_t> CPreferencesSortedAttr::Selection(const QListWidget* list) {
    std::vector<int32_t> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// There are no values to exchange, since every move is made in m_options at once; only the buttons
// are brought up to date.
void CPreferencesSortedAttr::DoDataExchange(CDataExchange*) {
    EnableButtons();
}

void CPreferencesSortedAttr::EnableButtons() {
    const bool availableSelected = m_available->selectionModel()->hasSelection();
    const bool prioritySelected = m_priority->selectionModel()->hasSelection();
    m_add->setEnabled(availableSelected);
    // Depends on the priority list having items, not on a selection as the other buttons do.
    m_default->setEnabled(m_priority->count() > 0);
    for (auto* b : {m_remove, m_top, m_up, m_bottom, m_down})
        b->setEnabled(prioritySelected);
}

// The rows returned by Add belong to the priority list, so the objects just added are selected
// there and can be moved straight away.
void CPreferencesSortedAttr::OnAdd() {
    const auto selection = m_options.Add(Selection(m_available));
    Show({}, selection);
}

// The mirror of OnAdd: the returned rows are those of the available list, hence the first
// argument.
void CPreferencesSortedAttr::OnRemove() {
    const auto selection = m_options.Remove(Selection(m_priority));
    Show(selection, {});
}

void CPreferencesSortedAttr::OnTop() {
    Show({}, m_options.Top(Selection(m_priority)));
}

void CPreferencesSortedAttr::OnBottom() {
    Show({}, m_options.Bottom(Selection(m_priority)));
}

// The moved objects stay selected at their new rows, so repeated clicks keep moving the same ones.
void CPreferencesSortedAttr::OnUp() {
    Show({}, m_options.Up(Selection(m_priority)));
}

void CPreferencesSortedAttr::OnDown() {
    Show({}, m_options.Down(Selection(m_priority)));
}

void CPreferencesSortedAttr::OnDefault() {
    m_options.SetDefaults();
    Show({}, {});
}

// Writes to the working copy, where pages sharing the edit can read the new order. A failed write
// keeps the page active.
bool CPreferencesSortedAttr::OnKillActive() {
    if (m_edit && !m_options.Write(*m_edit->Copy())) return false;
    return CKVPropertyPage::OnKillActive();
}

void CPreferencesSortedAttr::OnOK() {
    // Names just the key this page edits. The copy was filled by OnKillActive, so that has to come
    // first.
    if (m_edit) m_edit->Commit({KVIndPreferences::kSortedAttributes});
}
