/*
 * Lets the user choose which object the node charts show, the colour of each of its values and the
 * kind of chart. m_options holds the settings; the controls are a view of it. Handlers first read
 * the controls with UpdateData(true), then change m_options, then show it again. DoDataExchange
 * also fits the colour list to the chosen object, so each exchange keeps the two in step. The list
 * items carry no text: a delegate paints them from the page's options.
 */
#include "dialogs/options/CPreferencesCharts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "data/KVDataBase.h"
#include "data/KVTreePreferences.h"
#include "dialogs/options/ChartsIds.h"
#include "engine/KVIndMotor.h"
#include "platform/CPrompt.h"
#include "platform/CommandIds.h"
#include "platform/DataExchange.h"
#include "platform/VorelResources.h"
#include "project/KVProject.h"
#include "util/cstr.h"

using namespace ChartsIds;

namespace {
#define STR(id, text)                                                                              \
    { kResString, 0, int32_t(id), text }
#define DLG(id, text)                                                                              \
    { kResDialogText, Template, id, text }
// Built-in texts of the page, looked up later by id. The kResEnd entry closes the table, so new
// texts go above it.
const VorelResource kChartsTexts[] = {
    STR(UnknownValue, "<Unknown Value>"),
    DLG(0, "Charts"),
    DLG(ObjectLabel, "&Object to Visualize:"),
    DLG(ColorListLabel, "&Colors to Display:"),
    DLG(NextDistribution, "&Next distribution"),
    DLG(NodeCharts, "No&de charts"),
    DLG(BarChart, "&Bar chart"),
    DLG(StackedBar, "S&tacked bar"),
    DLG(Toggle, "&Select/Unselect"),
    DLG(ToggleAll, "S&elect/Unselect All"),
    DLG(KindGroup, "Type of Chart to Display"),
    {kResEnd, 0, 0, nullptr},
};
#undef STR
#undef DLG

// The static local makes the registration run once, however many pages are built. The call sits in
// the base class initializer, so the texts exist before the base page or Text() asks for them.
int Registered() {
    static const bool done = [] {
        VorelRes::RegisterBuiltin(kChartsTexts);
        return true;
    }();
    (void)done;
    return Template;
}

QString Text(int id) {
    return VorelRes::DialogText(Template, id, "");
}

// Red is in the lowest byte, then green, then blue. If Shown gives 0x00FF8000, the result is red
// 0, green 128, blue 255. Shown is applied first because a stored value can also mark a colour as
// hidden.
QColor FromColorRef(int32_t c) {
    const uint32_t v = uint32_t(ChartsOptions::Shown(c));
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// The reverse packing, with the top byte left at zero: red 255, green 128, blue 0 gives
// 0x000080FF. Transparency is dropped.
int32_t ToColorRef(const QColor& c) {
    return int32_t(uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16));
}

// Draws each item as a framed colour sample and the value's name.
class ColorItemDelegate : public QStyledItemDelegate {
public:
    // The list is the Qt parent, so it destroys the delegate along with itself and m_list stays
    // valid for the delegate's use.
    explicit ColorItemDelegate(CColorListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    // The height of 16 leaves room for the sample box drawn below, which ends at pixel row 13.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(m_list->viewport()->width(), 16);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const CPreferencesCharts* page = m_list->Page();
        const int item = index.row();
        // The list and the colours are resized at different moments, so a row without a colour is
        // skipped and not read past the end.
        if (!page || item < 0 || size_t(item) >= page->Options().colors.size()) return;
        const QRect r = option.rect;
        p->save();
        p->fillRect(r, Qt::white);
        p->setPen(Qt::white);
        p->drawRect(r.adjusted(0, 0, -1, -1));
        // The sunken sample box, 5 to 50 across and 2 to 14 down.
        const QRect box(r.left() + 5, r.top() + 2, 45, 12);
        p->setPen(QColor(0x80, 0x80, 0x80));
        p->drawLine(box.left(), box.top(), box.right(), box.top());
        p->drawLine(box.left(), box.top(), box.left(), box.bottom());
        p->setPen(Qt::black);
        p->drawLine(box.left() + 1, box.top() + 1, box.right() - 1, box.top() + 1);
        p->drawLine(box.left() + 1, box.top() + 1, box.left() + 1, box.bottom() - 1);
        p->setPen(QColor(0xC0, 0xC0, 0xC0));
        p->drawLine(box.left(), box.bottom(), box.right(), box.bottom());
        p->drawLine(box.right(), box.top(), box.right(), box.bottom());
        const int32_t color = page->Options().colors[size_t(item)];
        // A hidden colour leaves the box white. The fill stays inside the frame lines: for an item
        // at 0,0 the box covers 5 to 49 across and 2 to 13 down, and the fill 7 to 48 and 4 to 12.
        if (!ChartsOptions::Hidden(color))
            p->fillRect(QRect(QPoint(box.left() + 2, box.top() + 2),
                              QPoint(box.right() - 1, box.bottom() - 1)),
                        FromColorRef(color));
        p->setPen(Qt::black);
        p->drawText(QRect(r.left() + 57, r.top(), r.width() - 57, r.height()),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, page->ItemText(item));
        // Selection is only a black frame. A filled highlight would cover the colour sample the
        // user is judging.
        if (option.state & QStyle::State_Selected) {
            p->setPen(Qt::black);
            p->setBrush(Qt::NoBrush);
            p->drawRect(r.adjusted(0, 0, -1, -1));
        }
        p->restore();
    }

private:
    CColorListBox* m_list;
};
} // namespace

CColorListBox::CColorListBox(CPreferencesCharts* page, QWidget* parent)
    : QListWidget(parent), m_page(page) {
    setItemDelegate(new ColorItemDelegate(this));
    // Allows Qt to measure one item for all, which holds because sizeHint ignores the index.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

CPreferencesCharts::CPreferencesCharts(KVProject* project, GPreferences* record,
                                       DisplayApplyCallback apply, void* user, KVIndTree* tree)
    : CDisplayOptionsPage(Registered(), record, apply, user, tree),
      m_data(project ? project->GetDataBase() : nullptr),
      m_motor(project ? project->GetMotor() : nullptr) {
    // Comes after the initializer list because Read needs m_data and m_motor. Without a record the
    // options keep their initial values.
    if (record) m_options.Read(*record, m_data, m_motor);

    auto* objectLabel = new QLabel(Text(ObjectLabel), this);
    SetControlId(objectLabel, ObjectLabel);
    m_objects = new QComboBox(this);
    SetControlId(m_objects, ObjectCombo);
    objectLabel->setBuddy(m_objects);
    auto* listLabel = new QLabel(Text(ColorListLabel), this);
    m_colors = new CColorListBox(this, this);
    SetControlId(m_colors, ColorList);
    listLabel->setBuddy(m_colors);
    m_next = new QCheckBox(Text(NextDistribution), this);
    SetControlId(m_next, NextDistribution);
    m_nodeCharts = new QCheckBox(Text(NodeCharts), this);
    SetControlId(m_nodeCharts, NodeCharts);
    auto* group = new QGroupBox(Text(KindGroup), this);
    m_bar = new QRadioButton(Text(BarChart), group);
    m_stacked = new QRadioButton(Text(StackedBar), group);
    SetControlId(m_bar, BarChart);
    SetControlId(m_stacked, StackedBar);
    m_toggle = new QPushButton(Text(Toggle), this);
    m_toggleAll = new QPushButton(Text(ToggleAll), this);
    SetControlId(m_toggle, Toggle);
    SetControlId(m_toggleAll, ToggleAll);
    auto* picture = new QWidget(this);
    SetControlId(picture, Res::PicturePlaceholder);
    picture->setFixedSize(64, 64);

    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_nodeCharts);
    groupLayout->addWidget(m_bar);
    groupLayout->addWidget(m_stacked);
    groupLayout->addWidget(m_next);
    groupLayout->addStretch(1);

    auto* layout = new QGridLayout(this);
    layout->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(objectLabel, 0, 1);
    layout->addWidget(m_objects, 1, 1);
    layout->addWidget(listLabel, 2, 1);
    layout->addWidget(m_colors, 3, 1, 3, 1);
    layout->addWidget(group, 3, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_toggle);
    buttons->addWidget(m_toggleAll);
    buttons->addStretch(1);
    layout->addLayout(buttons, 4, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(5, 1);

    connect(m_objects, &QComboBox::activated, this, [this](int i) { OnSelectObject(i); });
    connect(m_nodeCharts, &QCheckBox::clicked, this, [this] { OnNodeCharts(); });
    // Toggle acts on the current row, so the button is usable only while there is one.
    connect(m_colors, &QListWidget::currentRowChanged, this,
            [this](int row) { m_toggle->setEnabled(row >= 0); });
    connect(m_colors, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OnPickColor(m_colors->row(item)); });
    connect(m_toggle, &QPushButton::clicked, this, [this] { OnToggle(); });
    connect(m_toggleAll, &QPushButton::clicked, this, [this] { OnToggleAll(); });
    // These buttons affect no other control, so reading them into m_options is enough. The node
    // charts box has its own handler because it does.
    for (QRadioButton* r : {m_bar, m_stacked})
        connect(r, &QRadioButton::clicked, this, [this] { UpdateData(true); });
    connect(m_next, &QCheckBox::clicked, this, [this] { UpdateData(true); });
}

CPreferencesCharts::~CPreferencesCharts() = default;

// Number of values of the chosen object, or -1 when that object is not in m_objectIds, as is the
// case until OnInitDialog fills it. Callers must test for the negative result.
int32_t CPreferencesCharts::ValueCount() const {
    for (const ChartObject& o : m_objectIds)
        if (o.id == m_options.chosen) return m_data->domainSize(o.id);
    return -1;
}

// Items 0 to n-1 are the object's values and item n stands for the unknown value. With three
// values, items 0, 1 and 2 are named by the database, item 3 is the unknown value and item 4 gives
// an empty string. The test for n comes first so that the database is not asked for a value
// outside its domain.
QString CPreferencesCharts::ItemText(int item) const {
    const int32_t n = ValueCount();
    if (n < 0 || item < 0 || item > n) return QString();
    if (item == n) return VorelRes::String(UnknownValue);
    cstr name;
    m_data->valueName(m_options.chosen, item, name, 0);
    return L1(static_cast<const char*>(name));
}

bool CPreferencesCharts::OnInitDialog() {
    CKVPropertyPage::OnInitDialog();
    m_objectIds = SymbolicObjects(m_data);
    int position = -1;
    {
        // Filling the combo box changes its current item; the blocker keeps those changes from
        // reaching any slot.
        const QSignalBlocker block(m_objects);
        m_objects->clear();
        for (size_t i = 0; i < m_objectIds.size(); ++i) {
            m_objects->addItem(L1(m_objectIds[i].name));
            if (m_objectIds[i].id == m_options.chosen) position = int(i);
        }
        if (m_objectIds.empty()) {
            for (QWidget* w : {static_cast<QWidget*>(m_toggle), static_cast<QWidget*>(m_toggleAll),
                               static_cast<QWidget*>(m_objects), static_cast<QWidget*>(m_colors)})
                w->setEnabled(false);
        } else {
            // The stored object may no longer be among the symbolic ones. The first one then takes
            // its place, and chosen is updated as well, or ValueCount would give -1 and the colour
            // list could not be fitted.
            if (position < 0) position = 0;
            m_objects->setCurrentIndex(position);
            m_options.chosen = m_objectIds[size_t(position)].id;
        }
    }
    m_colors->clear();
    // Placeholders only, as the delegate gets both name and colour from the page.
    // RefreshColourList then corrects their number.
    for (size_t i = 0; i < m_options.colors.size(); ++i)
        m_colors->addItem(QString());
    RefreshColourList();
    UpdateData(false);
    return true;
}

// Brings colours and items to one per value plus one for the unknown value. With three values and
// six items, items 5 and 4 are removed and four remain. Does nothing when no listed object is
// chosen.
void CPreferencesCharts::RefreshColourList() {
    const int32_t n = ValueCount();
    if (n < 0) return;
    m_options.Complete(n);
    while (m_colors->count() < n + 1)
        m_colors->addItem(QString());
    // takeItem hands the item over to the caller, so it must be deleted here.
    while (m_colors->count() > n + 1)
        delete m_colors->takeItem(m_colors->count() - 1);
    for (int i = 0; i < m_colors->count(); ++i)
        m_colors->item(i)->setData(Qt::UserRole, i);
}

// Runs in both directions; the locals start from the options, so showing them changes none of the
// three. The chart kind can be chosen only while node charts are on.
void CPreferencesCharts::DoDataExchange(CDataExchange* dx) {
    int next = m_options.nextDistribution, charts = m_options.nodeCharts;
    int kind = m_options.chartKind;
    DDX_Check(dx, NextDistribution, next);
    DDX_Check(dx, NodeCharts, charts);
    DDX_Radio(dx, BarChart, kind);
    m_options.nextDistribution = next;
    m_options.nodeCharts = charts;
    m_options.chartKind = kind;
    m_bar->setEnabled(m_options.nodeCharts != 0);
    m_stacked->setEnabled(m_options.nodeCharts != 0);
    m_toggle->setEnabled(!m_objectIds.empty() && m_colors->currentRow() >= 0);
    // This call makes the list follow a newly chosen object: OnSelectObject only sets the id, and
    // the exchange started by Redraw does the rest.
    RefreshColourList();
    MarkModified();
}

// A new colour or object does not alter the items themselves, so Qt would see no reason to
// repaint. update() only schedules the painting, which therefore happens after UpdateData has
// fitted the list.
void CPreferencesCharts::Redraw() {
    m_colors->viewport()->update();
    UpdateData(false);
}

// The controls are read while the old object is still chosen, because the exchange also refits the
// colour list. A position outside m_objectIds keeps the old object.
void CPreferencesCharts::OnSelectObject(int position) {
    if (!UpdateData(true)) return;
    if (position >= 0 && size_t(position) < m_objectIds.size())
        m_options.chosen = m_objectIds[size_t(position)].id;
    Redraw();
}

// Switching charts on or off can leave a chart kind that needs correcting, so MendKind runs
// between reading the controls and showing them.
void CPreferencesCharts::OnNodeCharts() {
    if (!UpdateData(true)) return;
    m_options.MendKind();
    UpdateData(false);
}

void CPreferencesCharts::OnToggle() {
    if (!UpdateData(true)) return;
    m_options.Toggle(m_colors->currentRow());
    Redraw();
}

void CPreferencesCharts::OnToggleAll() {
    if (!UpdateData(true)) return;
    m_options.ToggleAll();
    Redraw();
}

// Reached by a double click on an item. The dialog starts from the shown form of the colour, so a
// hidden item also offers a real one. If ChooseColor returns false the stored value is untouched,
// and a hidden item stays hidden.
void CPreferencesCharts::OnPickColor(int item) {
    if (!UpdateData(true)) return;
    if (item < 0 || size_t(item) >= m_options.colors.size()) return;
    QColor color = FromColorRef(m_options.colors[size_t(item)]);
    if (Prompt::ChooseColor(&color)) m_options.SetColor(item, ToColorRef(color));
    Redraw();
}

// A failed exchange keeps the page active, and the base class is not called.
bool CPreferencesCharts::OnKillActive() {
    if (!UpdateData(true)) return false;
    return CDisplayOptionsPage::OnKillActive();
}

bool CPreferencesCharts::WriteKeys(GPreferences& record) {
    return m_options.Write(record);
}
