/*
 * Lets the user choose a symbolic object, one of its values and rows of percentage thresholds with
 * a colour each, which together form the colouring stored under kNodeColors. OnInitDialog loads it
 * into m_thresholds and m_colors, and UpdateData(false) and UpdateRanges refresh the widgets from
 * there. Leaving an edit reads the rows back. OnKillActive packs the rows and the choice into
 * m_edited, and WriteKeys puts that into the record the base class hands it, the copy on leaving
 * and the real one on Apply. Once m_cancelled is set, the edits are no longer read.
 */
#include "dialogs/options/CPageNodeColors.h"

#include <algorithm>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/KVDataBase.h"
#include "data/KVTreePreferences.h"
#include "dialogs/options/BuildingOptionsEdit.h"
#include "dialogs/options/NodeColorIds.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndTree.h"
#include "platform/CProjectDocument.h"
#include "platform/CPrompt.h"
#include "platform/CommandIds.h"
#include "platform/DataExchange.h"
#include "platform/VorelResources.h"
#include "project/KVProject.h"
#include "util/KVStrList.h"

using namespace NodeColorIds;
using namespace NodeColorRules;

namespace {
QString Text(int id) {
    return VorelRes::DialogText(Template, id, "");
}
// The low byte is red, then come green and blue: 0xFF8000 gives red 0, green 128 and blue 255.
// ToColorRef packs in the same order, so a colour survives the round trip.
QColor ToQColor(int32_t ref) {
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}
int32_t ToColorRef(const QColor& c) {
    return int32_t(c.red()) | (int32_t(c.green()) << 8) | (int32_t(c.blue()) << 16);
}

// A colour sample: a sunken frame and the row's colour inside it.
class ColorSample : public QWidget {
public:
    // Adding the sample to the grid later moves it into the group box, so the page is kept in
    // m_page and not taken from the parent.
    ColorSample(CPageNodeColors* page, int row) : QWidget(page), m_page(page), m_row(row) {
        setFixedSize(40, 18);
    }

protected:
    // Two one-pixel frames, darker at the top and left than at the bottom and right, leave 36 by
    // 14 of the 40 by 18 pixels for the colour. It is read from the page at each paint, so a
    // change in m_colors needs only an update.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int w = width(), h = height();
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawLine(0, 0, w - 1, 0);
        p.drawLine(0, 0, 0, h - 1);
        p.setPen(Qt::white);
        p.drawLine(0, h - 1, w - 1, h - 1);
        p.drawLine(w - 1, 0, w - 1, h - 1);
        p.setPen(Qt::black);
        p.drawLine(1, 1, w - 2, 1);
        p.drawLine(1, 1, 1, h - 2);
        p.setPen(QColor(0xC0, 0xC0, 0xC0));
        p.drawLine(1, h - 2, w - 2, h - 2);
        p.drawLine(w - 2, 1, w - 2, h - 2);
        p.fillRect(QRect(2, 2, w - 4, h - 4), ToQColor(m_page->Colors()[size_t(m_row)]));
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // OnPageDoubleClick expects page coordinates. The event ends here, so the page's own
        // handler does not get the same double click again.
        m_page->OnPageDoubleClick(mapTo(m_page, event->position().toPoint()));
    }

private:
    CPageNodeColors* m_page;
    int m_row;
};
} // namespace

// Project, record, tree and document may each be null; later code tests them before use.
CPageNodeColors::CPageNodeColors(KVProject* project, GPreferences* record,
                                 DisplayApplyCallback apply, void* userData, KVIndTree* tree,
                                 CProjectDocument* doc, int projectDefault)
    : CDisplayOptionsPage(Template, record, apply, userData, tree),
      m_data(project ? project->GetDataBase() : nullptr),
      m_motor(project ? project->GetMotor() : nullptr), m_project(project), m_doc(doc),
      m_projectDefault(projectDefault) {
    for (int i = 0; i < kRows; ++i)
        m_thresholds[size_t(i)] = kEmptyRow;
    m_colors.fill(kWhite);
    if (record) record->get(KVTreePreferences::kNodeColors, &m_coloring);

    m_objects = new QComboBox(this);
    m_values = new QComboBox(this);
    SetControlId(m_objects, ObjectCombo);
    SetControlId(m_values, ValueCombo);
    auto* picture = new QWidget(this);
    SetControlId(picture, Res::PicturePlaceholder);
    picture->setFixedSize(64, 64);
    auto* about = new QLabel(Text(4), this);
    about->setWordWrap(true);

    auto* group = new QGroupBox(Text(ProportionsGroup), this);
    SetControlId(group, ProportionsGroup);
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < kRows; ++i) {
        const size_t r = size_t(i);
        m_edits[r] = new QLineEdit(group);
        m_edits[r]->setFixedWidth(60);
        m_percents[r] = new QLabel(QStringLiteral("%"), group);
        m_tos[r] = new QLabel(group);
        m_tos[r]->setMinimumWidth(60);
        m_samples[r] = new ColorSample(this, i);
        SetControlId(m_edits[r], FromEdits[r]);
        SetControlId(m_percents[r], PercentLabels[r]);
        SetControlId(m_tos[r], ToTexts[r]);
        SetControlId(m_samples[r], Samples[r]);
        grid->addWidget(new QLabel(Text(1), group), i, 0);
        grid->addWidget(m_edits[r], i, 1);
        grid->addWidget(m_percents[r], i, 2);
        grid->addWidget(new QLabel(Text(2), group), i, 3);
        grid->addWidget(m_tos[r], i, 4);
        grid->addWidget(new QLabel(Text(3), group), i, 5);
        grid->addWidget(m_samples[r], i, 6);
        connect(m_edits[r], &QLineEdit::editingFinished, this, [this, i] { OnEditLeft(i); });
    }
    grid->setColumnStretch(7, 1);

    auto* clear = new QPushButton(Text(Clear), this);
    SetControlId(clear, Clear);
    auto* defaults = new QPushButton(Text(Default), this);
    SetControlId(defaults, Default);
    m_default = defaults;

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(about, 1);
    layout->addLayout(top);
    auto* choice = new QGridLayout;
    auto* objectLabel = new QLabel(Text(ObjectCombo), this);
    auto* valueLabel = new QLabel(Text(ValueCombo), this);
    objectLabel->setBuddy(m_objects);
    valueLabel->setBuddy(m_values);
    choice->addWidget(objectLabel, 0, 0);
    choice->addWidget(m_objects, 0, 1);
    choice->addWidget(valueLabel, 1, 0);
    choice->addWidget(m_values, 1, 1);
    choice->setColumnStretch(1, 1);
    layout->addLayout(choice);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(clear);
    buttons->addWidget(defaults);
    layout->addLayout(buttons);
    layout->addStretch(1);

    // The activated signal comes only from a choice by the user, so the setCurrentIndex calls in
    // OnInitDialog and OnDefault do not run these handlers.
    connect(m_objects, &QComboBox::activated, this, [this](int i) { OnObjectChosen(i); });
    connect(m_values, &QComboBox::activated, this, [this](int i) { OnValueChosen(i); });
    connect(clear, &QPushButton::clicked, this, [this] { OnClear(); });
    connect(defaults, &QPushButton::clicked, this, [this] { OnDefault(); });
}

CPageNodeColors::~CPageNodeColors() = default;

bool CPageNodeColors::OnInitDialog() {
    CDisplayOptionsPage::OnInitDialog();
    // OnDefault needs a tree or the project default and returns at once without either, so its
    // button is off in the same case.
    if (!Tree() && !m_projectDefault) m_default->setEnabled(false);

    // m_symbolic turns a combo row into an object id. With object types 0, 3 and 1 the combo lists
    // objects 0 and 2, and row 1 means object 2.
    m_symbolic.clear();
    QStringList names;
    const std::vector<OptionObject> objects = BuildingOptionsEdit::ObjectsOf(m_data);
    for (size_t i = 0; i < objects.size(); ++i)
        if (BuildingOptionsEdit::Symbolic(objects[i].type)) {
            m_symbolic.push_back(int32_t(i));
            names << L1(objects[i].name);
        }
    {
        const QSignalBlocker block(m_objects);
        m_objects->addItems(names);
        // Adding items to an empty combo selects the first one; -1 undoes that, so the choice
        // below starts from nothing.
        m_objects->setCurrentIndex(-1);
    }

    // Objects are found by id: a stored id that names no symbolic object chooses none here.
    auto position = [this](int32_t id) {
        const auto it = std::find(m_symbolic.begin(), m_symbolic.end(), id);
        return it == m_symbolic.end() ? -1 : int(it - m_symbolic.begin());
    };
    // A stored colouring comes first. An attribute of -1 is taken as none stored: the motor's
    // object is tried, or the first symbolic one when the motor names none. A choice made that way
    // starts at value 0.
    int32_t object = -1, value = 0;
    if (m_coloring.getAttribute() == -1) {
        const int32_t analyzed = m_motor ? m_motor->getConcept() : -1;
        if (analyzed < 0 && !m_symbolic.empty()) {
            m_objects->setCurrentIndex(0);
            object = m_symbolic[0];
        } else if (position(analyzed) >= 0) {
            m_objects->setCurrentIndex(position(analyzed));
            object = analyzed;
        }
    } else if (position(m_coloring.getAttribute()) >= 0) {
        m_objects->setCurrentIndex(position(m_coloring.getAttribute()));
        object = m_coloring.getAttribute();
        value = m_coloring.getValue();
    }
    // Nothing is chosen yet when the wanted object is not in the symbolic list. The first symbolic
    // object then takes its place; with no symbolic objects both combos are switched off.
    if (m_objects->currentIndex() < 0) {
        if (m_symbolic.empty()) {
            m_objects->setEnabled(false);
            m_values->setEnabled(false);
        } else {
            m_objects->setCurrentIndex(0);
            object = m_symbolic[0];
            value = 0;
        }
    }
    SelectAlertObject(object, value);
    if (m_symbolic.empty())
        for (int i = 0; i < kRows; ++i) {
            m_edits[size_t(i)]->setEnabled(false);
            m_tos[size_t(i)]->setEnabled(false);
        }

    // A false result means the colouring has more thresholds than the page has rows. The user is
    // told, and m_overfull later lets OnKillActive keep the stored lists whole.
    m_overfull = !RowsOf(m_coloring, &m_thresholds, &m_colors);
    if (m_overfull)
        Prompt::MessageBox(FormatMessage(VorelRes::String(TooManyThresholds),
                                         {IntText(m_coloring.getThresholds().getCount())}),
                           Prompt::OK, Prompt::Exclamation, TooManyThresholds);
    UpdateData(false);
    UpdateRanges();
    return true;
}

// The value list is rebuilt only when the object differs, and value is used only then. A call with
// the current object merely refreshes the enabled state of the rows, which OnValueChosen relies on
// when it passes -1. After a rebuild, an index outside the domain, such as 5 with three values,
// leaves no value chosen.
void CPageNodeColors::SelectAlertObject(int32_t object, int32_t value) {
    if (object != m_object) {
        const QSignalBlocker block(m_values);
        m_values->clear();
        if (object != -1 && m_data && m_data->validAttribute(object)) {
            KVStrList domain;
            m_data->getDomain(object, domain, 0);
            QStringList names;
            for (int32_t i = 0; i < domain.getCount(); ++i)
                names << L1(domain[i]);
            m_values->addItems(names);
            m_values->setCurrentIndex(value >= 0 && value < m_values->count() ? int(value) : -1);
        }
        m_object = object;
    }
    EnableRows();
}

// Thresholds apply to one value of one object, so the rows stay off until both are chosen.
void CPageNodeColors::EnableRows() {
    const bool on = m_object != -1 && m_values->currentIndex() >= 0;
    for (int i = 0; i < kRows; ++i) {
        m_edits[size_t(i)]->setEnabled(on);
        m_tos[size_t(i)]->setEnabled(on);
    }
}

// Works from m_thresholds and not from the edits, so changed edits must be read by
// UpdateData(true) first.
void CPageNodeColors::UpdateRanges() {
    const auto ranges = Ranges(m_thresholds);
    for (int i = 0; i < kRows; ++i) {
        m_percents[size_t(i)]->setVisible(ranges[size_t(i)].shown);
        m_tos[size_t(i)]->setText(ranges[size_t(i)].to);
    }
}

// The texts are read into a local array, so a refused row leaves m_thresholds as it was. This
// needs FailWithMessage to leave the function. PrepareCtrl comes before it so that the failure is
// tied to the edit of the refused row.
void CPageNodeColors::DoDataExchange(CDataExchange* dx) {
    if (dx->m_bSaveAndValidate) {
        std::array<QString, kRows> texts;
        for (int i = 0; i < kRows; ++i)
            texts[size_t(i)] = m_edits[size_t(i)]->text();
        NodeColorRules::Thresholds read;
        Refusal refusal;
        if (!ReadThresholds(texts, &read, &refusal)) {
            dx->PrepareCtrl(m_edits[size_t(refusal.row)]);
            if (refusal.args.size() == 2)
                FailWithMessage(dx, refusal.messageId, {refusal.args[0], refusal.args[1]});
            FailWithMessage(dx, refusal.messageId);
        }
        m_thresholds = read;
    } else {
        for (int i = 0; i < kRows; ++i)
            m_edits[size_t(i)]->setText(ThresholdText(m_thresholds[size_t(i)]));
    }
    MarkModified();
}

// Reads the whole set of rows, whichever edit was left. After a refusal the shown ranges stay,
// since m_thresholds did not change.
void CPageNodeColors::OnEditLeft(int) {
    // The message of a refused value takes the focus; that must not read the rows again.
    if (m_cancelled || m_reading) return;
    m_reading = true;
    const bool ok = UpdateData(true);
    m_reading = false;
    if (ok) UpdateRanges();
}

// A different object starts at its first value, while choosing the current object again keeps the
// value it has.
void CPageNodeColors::OnObjectChosen(int index) {
    if (index < 0 || size_t(index) >= m_symbolic.size()) return;
    SelectAlertObject(m_symbolic[size_t(index)], 0);
}

void CPageNodeColors::OnValueChosen(int) {
    SelectAlertObject(m_object, -1);
}

// Called by the samples and by the page itself; the row is found by comparing the point with each
// sample's rectangle on the page. The new colour goes only into m_colors and is packed for the
// record in OnKillActive.
void CPageNodeColors::OnPageDoubleClick(const QPoint& pagePoint) {
    for (int i = 0; i < kRows; ++i) {
        QWidget* sample = m_samples[size_t(i)];
        if (!QRect(sample->mapTo(this, QPoint(0, 0)), sample->size()).contains(pagePoint)) continue;
        QColor color = ToQColor(m_colors[size_t(i)]);
        if (Prompt::ChooseColor(&color)) {
            m_colors[size_t(i)] = ToColorRef(color);
            sample->update();
        }
        return;
    }
}

void CPageNodeColors::mouseDoubleClickEvent(QMouseEvent* event) {
    OnPageDoubleClick(event->position().toPoint());
    CDisplayOptionsPage::mouseDoubleClickEvent(event);
}

// Empties the thresholds and whitens the colours but keeps the chosen object and value. For the
// project default it also sets the project's alerter flag, which OnCancel puts back to 0.
void CPageNodeColors::OnClear() {
    m_colors.fill(kWhite);
    for (int i = 0; i < kRows; ++i) {
        m_edits[size_t(i)]->clear();
        m_thresholds[size_t(i)] = 0.0; // shown ranges only: the next reading empties the rows
    }
    UpdateRanges();
    if (m_projectDefault && m_project) m_project->SetAlerterFlag(1);
    repaint();
}

// The object is the tree's concept or, without a tree, the motor's. The lookup fills the
// thresholds and returns the index of the value; -1 leaves the page as it was. The colours are not
// changed.
void CPageNodeColors::OnDefault() {
    if (!Tree() && !m_projectDefault) return;
    const int32_t object =
        Tree() ? int32_t(Tree()->getConcept()) : (m_motor ? m_motor->getConcept() : -1);
    T_KVList<double> thresholds(16, 16);
    KVIndNode* root = Tree();
    const int v =
        m_doc
            ? m_doc->GetDefaultAlerterThresholds(object, root, &thresholds)
            : (m_project ? m_project->GetDefaultAlerterThresholds(object, root, &thresholds) : -1);
    if (v == -1) return;
    // At most three defaults are used: with 10, 20, 30 and 40, rows 0 to 2 get 10, 20 and 30 and
    // the rows after them are emptied.
    for (int i = 0; i < kRows; ++i)
        m_thresholds[size_t(i)] = i < 3 && i < thresholds.getCount() ? thresholds[i] : kEmptyRow;
    const auto it = std::find(m_symbolic.begin(), m_symbolic.end(), object);
    // This must come before the value is set, because it fills the value list. It ignores v when
    // the object was already current, so the index is set again below, and EnableRows has to
    // follow that change.
    SelectAlertObject(object, v);
    if (it != m_symbolic.end()) m_objects->setCurrentIndex(int(it - m_symbolic.begin()));
    if (v < m_values->count()) m_values->setCurrentIndex(v);
    EnableRows();
    UpdateRanges();
    if (!m_cancelled) UpdateData(false);
    if (m_projectDefault && m_project) m_project->SetAlerterFlag(1);
    repaint();
}

// True only when the edited lists repeat the start of the stored ones exactly and fill every row.
// An emptied row makes the list shorter than kRows and so counts as a change, even if the rest
// still matches.
bool CPageNodeColors::ShowsStoredColouring(const KVNodeColors& coloring) const {
    if (coloring.getAttribute() != m_coloring.getAttribute() ||
        coloring.getValue() != m_coloring.getValue())
        return false;
    const T_KVList<double>& t = coloring.getThresholds();
    const T_KVList<int32_t>& c = coloring.getColors();
    const T_KVList<double>& storedT = m_coloring.getThresholds();
    const T_KVList<int32_t>& storedC = m_coloring.getColors();
    for (int32_t i = 0; i < t.getCount(); ++i)
        if (i >= storedT.getCount() || t[i] != storedT[i] || i >= storedC.getCount() ||
            c[i] != storedC[i])
            return false;
    return t.getCount() == kRows;
}

// A refused row keeps the page active. The choice is packed into m_edited before the base class
// call, since that call runs WriteKeys on the copy. Without both an object and a value, m_edited
// keeps what it had.
bool CPageNodeColors::OnKillActive() {
    if (!m_cancelled && !UpdateData(true)) return false;
    T_KVList<double> thresholds(16, 16);
    T_KVList<int32_t> colors(16, 16);
    ListsOf(m_thresholds, m_colors, &thresholds, &colors);
    const int objectIndex = m_objects->currentIndex();
    const int value = m_values->currentIndex();
    if (objectIndex >= 0 && size_t(objectIndex) < m_symbolic.size() && value >= 0) {
        KVNodeColors edited;
        edited.set(m_symbolic[size_t(objectIndex)], value, thresholds, colors);
        // A colouring with more thresholds than rows is not cut down unless the user changed it.
        if (!(m_overfull && ShowsStoredColouring(edited))) {
            m_edited = edited;
            m_hasEdited = true;
        }
    }
    return CDisplayOptionsPage::OnKillActive();
}

// Until a complete choice has been packed the key is left alone, so the colouring already in the
// record stays.
bool CPageNodeColors::WriteKeys(GPreferences& record) {
    if (m_hasEdited) record.set(KVTreePreferences::kNodeColors, m_edited);
    return true;
}

// m_cancelled is set first, so an edit that loses the focus while the sheet closes is neither read
// nor refused.
void CPageNodeColors::OnCancel() {
    m_cancelled = true;
    if (m_projectDefault && m_project) m_project->SetAlerterFlag(0);
    CDisplayOptionsPage::OnCancel();
}
