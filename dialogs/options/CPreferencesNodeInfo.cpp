/*
 * Edits which facts the information pane shows, through a column of check boxes and two combos
 * that stay hidden. The constructor reads the record into m_options, DoDataExchange moves values
 * between m_options and the controls, and WriteKeys writes m_options to the record it is given.
 * Hidden controls still take part in the exchange, so their stored values make the round trip.
 * Edits must pass through UpdateData(true) before WriteKeys can see them.
 */
#include "dialogs/options/CPreferencesNodeInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/options/DisplayOptionIds.h"
#include "platform/DataExchange.h"
#include "platform/VorelResources.h"

using namespace DisplayIds;

namespace {
QString Text(int id) {
    return VorelRes::DialogText(InfoTemplate, id, "");
}

// A kind the combo cannot show is kept as stored.
void ExchangeKind(CDataExchange* dx, QComboBox* combo, int32_t& kind) {
    // With two entries in the combo, a kind of 1 selects the second. A kind of 5 selects nothing
    // (-1), and on saving the index of -1 leaves the 5 as it is.
    dx->PrepareCtrl(combo);
    if (!dx->m_bSaveAndValidate)
        combo->setCurrentIndex(kind >= 0 && kind < combo->count() ? int(kind) : -1);
    else if (combo->currentIndex() >= 0)
        kind = combo->currentIndex();
}
} // namespace

CPreferencesNodeInfo::CPreferencesNodeInfo(GPreferences* record, DisplayApplyCallback apply,
                                           void* userData, KVIndTree* tree)
    : CDisplayOptionsPage(InfoTemplate, record, apply, userData, tree) {
    // A null record is allowed: m_options then keeps the values it was constructed with.
    if (record) m_options.Read(*record);

    auto* group = new QGroupBox(Text(1), this);
    auto* boxes = new QVBoxLayout(group);
    // Adds a box to the group's column, so the order of the calls below is the order on screen.
    auto check = [group, boxes](int id) {
        auto* box = new QCheckBox(Text(id), group);
        SetControlId(box, id);
        boxes->addWidget(box);
        return box;
    };
    check(InfoConceptCheck);
    check(DepthCheck);
    check(InfoRecordsCheck);
    m_khi2 = check(Khi2Check);
    check(PathCheck);
    m_power = check(PowerCheck);
    check(StatisticsCheck);
    m_khi2Kind = new QComboBox(group);
    m_powerKind = new QComboBox(group);
    SetControlId(m_khi2Kind, Khi2KindCombo);
    SetControlId(m_powerKind, PowerKindCombo);
    // Both combos offer the same two texts, so a kind is simply the row, 0 or 1. They are children
    // of the group but are put in no layout.
    for (auto* combo : {m_khi2Kind, m_powerKind}) {
        combo->addItems({Text(2), Text(3)});
        combo->hide(); // as the template has them
    }
    auto* defaults = new QPushButton(Text(InfoDefault), this);
    SetControlId(defaults, InfoDefault);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(defaults);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->addStretch(1);

    // Reads the controls at once, so that DoDataExchange can enable or disable m_powerKind to
    // match. The other boxes are read when the page is left.
    connect(m_power, &QCheckBox::clicked, this, [this] { UpdateData(true); });
    connect(defaults, &QPushButton::clicked, this, [this] { OnDefault(); });
}

CPreferencesNodeInfo::~CPreferencesNodeInfo() = default;

bool CPreferencesNodeInfo::OnInitDialog() {
    CDisplayOptionsPage::OnInitDialog();
    MarkModified();
    // Hidden but still exchanged, so the stored value is carried along.
    m_khi2->hide();
    return true;
}

void CPreferencesNodeInfo::DoDataExchange(CDataExchange* dx) {
    InfoOptions& o = m_options;
    // Locals carry the values in both directions, and whatever the exchange leaves in them is
    // copied back to the options on a load as well as on a save.
    int analyzed = o.analyzed, depth = o.depth, records = o.records, khi2 = o.khi2, path = o.path;
    int power = o.power, statistics = o.statistics;
    DDX_Check(dx, InfoConceptCheck, analyzed);
    DDX_Check(dx, DepthCheck, depth);
    DDX_Check(dx, InfoRecordsCheck, records);
    DDX_Check(dx, Khi2Check, khi2);
    DDX_Check(dx, PathCheck, path);
    DDX_Check(dx, PowerCheck, power);
    DDX_Check(dx, StatisticsCheck, statistics);
    int32_t khi2Kind = o.khi2Kind, powerKind = o.powerKind;
    ExchangeKind(dx, m_khi2Kind, khi2Kind);
    ExchangeKind(dx, m_powerKind, powerKind);
    o.analyzed = analyzed;
    o.depth = depth;
    o.records = records;
    o.khi2 = khi2;
    o.path = path;
    o.power = power;
    o.statistics = statistics;
    o.khi2Kind = khi2Kind;
    o.powerKind = powerKind;
    // Set after the copying back, so each combo follows the new state of its box and not the one
    // before the exchange.
    m_khi2Kind->setEnabled(o.khi2 != 0);
    m_powerKind->setEnabled(o.power != 0);
    MarkModified();
}

bool CPreferencesNodeInfo::OnKillActive() {
    // Needed before the base class's turn: a click on most boxes does not reach m_options by
    // itself.
    UpdateData(true);
    return CDisplayOptionsPage::OnKillActive();
}

bool CPreferencesNodeInfo::WriteKeys(GPreferences& record) {
    return m_options.Write(record);
}

// Resets m_options and shows it. The record is not written here; the defaults reach it through
// WriteKeys like any other edit.
void CPreferencesNodeInfo::OnDefault() {
    m_options.SetDefaults();
    UpdateData(false);
}
