/*
 * Edits a set of display flags and a multiple choice of objects, both kept in m_options. The flags
 * travel through DoDataExchange, while the list has its own pair: SelectChosen shows the chosen
 * rows and TakeListSelection reads them back. A list row is also the object's id, so the list must
 * stay in the order of m_names. WriteKeys stores m_options and reads no control, so both paths
 * must have run before it.
 */
#include "dialogs/options/CPreferencesDraw.h"

#include <algorithm>

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/KVDataBase.h"
#include "dialogs/options/BuildingOptionsEdit.h"
#include "dialogs/options/DisplayOptionIds.h"
#include "platform/DataExchange.h"
#include "platform/VorelResources.h"

using namespace DisplayIds;

namespace {
QString Text(int id) {
    return VorelRes::DialogText(NodesTemplate, id, "");
}
} // namespace

CPreferencesDraw::CPreferencesDraw(KVDataBase* data, GPreferences* record,
                                   DisplayApplyCallback apply, void* userData, KVIndTree* tree)
    : CDisplayOptionsPage(NodesTemplate, record, apply, userData, tree) {
    // The names are collected before the options are read, since Read is given their number. With
    // a null record m_options keeps its initial state.
    for (const OptionObject& object : BuildingOptionsEdit::ObjectsOf(data))
        m_names.push_back(object.name);
    if (record) m_options.Read(*record, int32_t(m_names.size()));

    auto check = [this](int id) {
        auto* box = new QCheckBox(Text(id), this);
        SetControlId(box, id);
        return box;
    };
    auto* group = new QGroupBox(Text(1), this);
    m_sum = check(SumCheck);
    m_proportion = check(ProportionCheck);
    m_sum->setParent(group);
    m_proportion->setParent(group);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_sum);
    groupLayout->addWidget(m_proportion);
    m_condition = check(ConditionCheck);
    m_records = check(NodesRecordsCheck);
    m_concept = check(NodesConceptCheck);
    m_other = check(OtherObjectsCheck);
    m_leaves = check(LeavesOnlyCheck);
    m_frequencies = check(FrequenciesCheck);
    m_identifier = check(IdentifierCheck);
    // Hidden and disabled as the template has it.
    m_identifier->hide();
    m_identifier->setEnabled(false);
    m_list = new QListWidget(this);
    SetControlId(m_list, OtherObjectsList);
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    m_list->setUniformItemSizes(true);
    m_list->installEventFilter(this);
    auto* defaults = new QPushButton(Text(NodesDefault), this);
    SetControlId(defaults, NodesDefault);

    auto* left = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_condition, m_records, m_concept, m_other,
                                                      m_leaves, m_frequencies, m_identifier})
        left->addWidget(w);
    left->addWidget(group);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(defaults);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    connect(m_sum, &QCheckBox::clicked, this, [this] { OnSumOrProportion(true); });
    connect(m_proportion, &QCheckBox::clicked, this, [this] { OnSumOrProportion(false); });
    // These boxes are exchanged at once, which also recomputes the enabled states. The boxes
    // without a connection, such as m_records, are read at the next exchange, at the latest in
    // OnKillActive.
    for (auto* c : {m_other, m_concept, m_identifier})
        connect(c, &QCheckBox::clicked, this, [this] { UpdateData(true); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { TakeListSelection(); });
    connect(defaults, &QPushButton::clicked, this, [this] { OnDefault(); });
}

CPreferencesDraw::~CPreferencesDraw() = default;

bool CPreferencesDraw::OnInitDialog() {
    CDisplayOptionsPage::OnInitDialog();
    // Hidden, yet still part of DoDataExchange, so its flag keeps travelling with the others.
    m_frequencies->hide();
    QStringList names;
    names.reserve(qsizetype(m_names.size()));
    for (const std::string& name : m_names)
        names << L1(name);
    const QSignalBlocker block(m_list);
    m_list->addItems(names);
    SelectChosen();
    return true;
}

void CPreferencesDraw::SelectChosen() {
    // Items are objects by id: two names equal ignoring case still select their own object.
    const QSignalBlocker block(m_list);
    QItemSelection selection;
    QAbstractItemModel* model = m_list->model();
    // Contiguous runs: one range per item is slow with many thousand objects.
    std::vector<int32_t> rows(m_options.chosen);
    std::sort(rows.begin(), rows.end());
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        // Using <= lets duplicates join a run. Chosen rows 7, 3, 4, 4, 9 sort to 3, 4, 4, 7, 9 and
        // give the ranges 3-4, 7-7 and 9-9.
        while (j + 1 < rows.size() && rows[j + 1] <= rows[j] + 1)
            ++j;
        selection.select(model->index(rows[i], 0), model->index(rows[j], 0));
        i = j + 1;
    }
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Replaces the whole choice, so an empty selection empties it. The sort is needed because
// selectedIndexes promises no order.
void CPreferencesDraw::TakeListSelection() {
    std::vector<int32_t> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    m_options.chosen = rows;
}

// Only looks on: the selection is taken once more when the list loses focus, and the event still
// goes to the base class.
bool CPreferencesDraw::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::FocusOut) TakeListSelection();
    return CDisplayOptionsPage::eventFilter(watched, event);
}

// Copies the flags to ints and back in both directions. The list's selection is not exchanged
// here, only its enabled state, which is set after the flags because ListEnabled and
// DistributionEnabled are asked of the updated options.
void CPreferencesDraw::DoDataExchange(CDataExchange* dx) {
    NodesOptions& o = m_options;
    int proportion = o.proportion, sum = o.sum, analyzed = o.analyzed, records = o.records;
    int leaves = o.leavesOnly, frequencies = o.useFrequencies, condition = o.condition;
    int other = o.otherObjects, identifier = o.identifier;
    DDX_Check(dx, ProportionCheck, proportion);
    DDX_Check(dx, SumCheck, sum);
    DDX_Check(dx, NodesConceptCheck, analyzed);
    DDX_Check(dx, NodesRecordsCheck, records);
    DDX_Check(dx, LeavesOnlyCheck, leaves);
    DDX_Check(dx, FrequenciesCheck, frequencies);
    DDX_Check(dx, ConditionCheck, condition);
    DDX_Check(dx, OtherObjectsCheck, other);
    DDX_Check(dx, IdentifierCheck, identifier);
    o.proportion = proportion;
    o.sum = sum;
    o.analyzed = analyzed;
    o.records = records;
    o.leavesOnly = leaves;
    o.useFrequencies = frequencies;
    o.condition = condition;
    o.otherObjects = other;
    o.identifier = identifier;
    m_list->setEnabled(o.ListEnabled());
    m_leaves->setEnabled(true);
    for (auto* c : {m_frequencies, m_sum, m_proportion})
        c->setEnabled(o.DistributionEnabled());
    MarkModified();
}

// Keeps the two boxes from both being off. If sum is the only one on and the user clears it, the
// read finds both off, KeepOneOn(true) settles which one returns, and the fill shows it. The
// argument tells which box was clicked.
void CPreferencesDraw::OnSumOrProportion(bool sum) {
    UpdateData(true);
    if (m_options.sum || m_options.proportion) return;
    m_options.KeepOneOn(sum);
    UpdateData(false);
}

// The controls are read before the base call, so that a WriteKeys made from there finds current
// values.
bool CPreferencesDraw::OnKillActive() {
    UpdateData(true);
    return CDisplayOptionsPage::OnKillActive();
}

bool CPreferencesDraw::WriteKeys(GPreferences& record) {
    return m_options.Write(record);
}

// SelectChosen is needed besides the fill because DoDataExchange does not set the list's
// selection.
void CPreferencesDraw::OnDefault() {
    m_options.SetDefaults();
    SelectChosen();
    UpdateData(false);
}
