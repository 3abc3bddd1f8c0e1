/*
 * Lets the user set the type of each object in an import source, whether it is mined, and the
 * order of its values. The importer holds the state and the list is a view of it: ApplyType and
 * ApplyMine write to the importer, then set the cells from the result. Rows may be sorted, so
 * ObjectsOf maps them back to object numbers. OnWizardBack keeps the choices, and Fill restores
 * them if the source has the same object names. Going forward or finishing first passes
 * ImportChecks. COrderValuesDialog edits the value order of one object and stores the arrangement
 * on OK.
 */
#include "dialogs/import/CConvertAttributes.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/import/CImportWizard.h"
#include "dialogs/import/ImportChecks.h"
#include "dialogs/import/ImportIds.h"
#include "dialogs/import/ValueOrder.h"
#include "import/KVDBImport.h"
#include "platform/CDialog.h"
#include "platform/CPrompt.h"
#include "platform/CReportListCtrl.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "platform/DialogHelpers.h"
#include "platform/ErrorReport.h"
#include "platform/VorelFlags.h"
#include "platform/VorelResources.h"
#include "util/CHourglass.h"

namespace {
using namespace ImportIds;
// The position is the type code given to the importer, and the type combo has to list its labels
// in the same order: item 1 gives CmdOrdered, which ApplyType turns back into code 1.
constexpr int kTypeCommands[7] = {CmdSymbolic, CmdOrdered, CmdInteger, CmdReal,
                                  CmdDate,     CmdTime,    CmdDateTime};
// DoDataExchange compares this with the type cell of a row, so it has to equal the label shown for
// ordered objects; otherwise the Order button would stay disabled.
const char* const kOrderedLabel = "Ordered Symbolic";

// Cuts a resource string at its commas. Blanks are kept and two commas in a row give an empty
// entry: "a,,b" makes three.
KVStrList splitList(unsigned id) {
    KVStrList list;
    std::string text;
    VorelRes::LoadString(id, text);
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // For the last entry comma is npos, and substr cuts the oversized length at the end of the
        // text.
        list.add(text.substr(start, comma - start).c_str());
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return list;
}
QStringList toQt(const KVStrList& list) {
    QStringList out;
    for (int i = 0; i < list.getCount(); ++i)
        out << DataToQString(list[i]);
    return out;
}
} // namespace

CConvertAttributes::CConvertAttributes() : CConvertPage(ObjectsPage) {
    setWindowTitle(tr("New Project Wizard"));
    QStringList labels = toQt(splitList(TypeLabels));
    // The last label is for objects of unknown type, so it is taken off before the rest go into
    // the combo. What remains is indexed by type code in TypeLabel, so its order matters.
    m_unknownLabel = labels.isEmpty() ? QStringLiteral("???") : labels.takeLast();
    labels.removeAll(QStringLiteral("Frequency"));
    m_typeLabels = labels;

    AddText(QStringLiteral("*Specify the Objects to Mine"));
    AddText(QStringLiteral("+Specify the objects to mine:"));
    m_list = new CReportListCtrl;
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(m_list, &CReportListCtrl::ColumnDragEnded, this, [this] {
        UpdateData(true);
        m_list->StoreColumnWidths(true);
    });
    AddControl(m_list, ObjectList);
    QGridLayout* g = Grid();
    const int row = g->rowCount();
    m_objectsEdit = new QLineEdit(this);
    m_objectsEdit->setEnabled(false);
    SetControlId(m_objectsEdit, ObjectsField);
    m_typeCombo = new QComboBox(this);
    SetControlId(m_typeCombo, ImportIds::TypeCombo);
    m_mineCombo = new QComboBox(this);
    SetControlId(m_mineCombo, ImportIds::MineCombo);
    m_order = new QPushButton(tr("&Order..."), this);
    SetControlId(m_order, ImportIds::OrderButton);
    g->addWidget(new QLabel(QStringLiteral("=Objects:"), this), row, 0);
    g->addWidget(m_objectsEdit, row, 1);
    g->addWidget(new QLabel(QStringLiteral("=Type:"), this), row + 1, 0);
    g->addWidget(m_typeCombo, row + 1, 1);
    g->addWidget(new QLabel(QStringLiteral("=Mine:"), this), row + 2, 0);
    g->addWidget(m_mineCombo, row + 2, 1);
    g->addWidget(m_order, row + 3, 1, Qt::AlignRight);

    // activated fires only when the user picks an item. The index changes made by
    // UpdateSelectionFields therefore do not set a type again.
    connect(m_typeCombo, &QComboBox::activated, this, [this](int index) {
        UpdateData(true);
        if (index >= 0 && index < 7) ApplyType(kTypeCommands[index]);
    });
    connect(m_mineCombo, &QComboBox::activated, this,
            [this](int) { ApplyMine(m_mineCombo->currentText()); });
    connect(m_order, &QPushButton::clicked, this, &CConvertAttributes::OnOrder);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // While Fill rebuilds the columns and combos the selection may change, and the fields must
        // not be worked out from a half-built list.
        if (m_ready) UpdateSelectionFields();
    });
}

// The result has one entry per row in the same order, -1 where no object has the row's name.
// Callers walk both lists with one index and skip the -1 entries.
T_KVList<int32_t> CConvertAttributes::ObjectsOf(const T_KVList<int32_t>& rows) const {
    // Rows may be sorted: each is matched to its object by name, through one table.
    QHash<QString, int32_t> index;
    const int32_t count = m_importer->getAttCount();
    index.reserve(count);
    // Runs backwards because insert replaces an earlier entry: with the names A, B, A the last
    // insert is A with 0, so a repeated name leads to its first object.
    for (int32_t i = count - 1; i >= 0; --i)
        index.insert(DataToQString(m_importer->getAttName(i)), i);
    T_KVList<int32_t> objects;
    for (int32_t i = 0; i < rows.getCount(); ++i)
        objects.push(index.value(m_list->GetRowData(rows[i])->value(0), -1));
    return objects;
}

QString CConvertAttributes::TypeLabel(int32_t type) const {
    return type >= 0 && type < m_typeLabels.size() ? m_typeLabels[type] : m_unknownLabel;
}

void CConvertAttributes::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, m_objectsEdit, m_objects);
    DDX_ComboText(dx, m_mineCombo, m_mine);
    DDX_ComboText(dx, m_typeCombo, m_type);
    T_KVList<int32_t> rows;
    m_list->GetSelectedRows(&rows);
    // The order belongs to one object, so exactly one row of the ordered type has to be selected.
    // The count is tested first, which keeps rows[0] from being read on an empty selection.
    m_order->setEnabled(rows.getCount() == 1 &&
                        m_list->GetRowData(rows[0])->value(1) == QLatin1String(kOrderedLabel));
    // Comes after the exchange, which may have put a text into the combos; a disabled combo is to
    // show nothing.
    if (!m_typeCombo->isEnabled()) m_typeCombo->setCurrentIndex(-1);
    if (!m_mineCombo->isEnabled()) m_mineCombo->setCurrentIndex(-1);
}

bool CConvertAttributes::OnSetActive() {
    const CHourglass wait;
    if (!TakeImporter()) return false;
    SetButtons(ImportPage::Objects);
    // When the page is not reached going forward, the list stays as the user left it.
    if (Forward()) Fill();
    return CConvertPage::OnSetActive();
}

void CConvertAttributes::Fill() {
    const KVStrList columns = splitList(ObjectColumns);
    const int widths[3] = {130, 63, 35};
    m_ready = false;
    m_list->SetColumns(&columns, widths);
    m_typeCombo->clear();
    m_typeCombo->addItems(m_typeLabels);
    m_mineCombo->clear();
    m_mineCombo->addItems(toQt(splitList(YesNo)));
    m_ready = true;
    m_objects.clear();
    m_type.clear();
    m_mine.clear();
    // The fields were emptied just before, so this clears what a former source left in the
    // controls.
    UpdateData(false);
    UpdateSelectionFields();

    const int32_t count = m_importer->getAttCount();
    QStringList names;
    names.reserve(count);
    for (int32_t i = 0; i < count; ++i)
        names << DataToQString(m_importer->getAttName(i));
    // The same objects as last time: the user's types and choices come back.
    if (names == m_kept.names) {
        // Equal name lists also mean equal counts, so i is valid in the kept types and choices. A
        // kept type below 0 stands for an unknown type and is not set.
        for (int32_t i = 0; i < count; ++i) {
            if (m_importer->getAttType(i) != m_kept.types[size_t(i)] &&
                m_kept.types[size_t(i)] >= 0) {
                T_KVList<int32_t> one;
                one.push(i);
                m_importer->setType(one, m_kept.types[size_t(i)]);
            }
        }
    }
    const bool restore = names == m_kept.names;
    // Has to follow the restored types, since its message names only objects of type 1, and to
    // precede the rows, which show the types as they are afterwards.
    CheckValueOrders();
    m_list->setUpdatesEnabled(false);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t type = m_importer->getAttType(i);
        // An object without a type starts excluded, even if it was kept as included. A typed one
        // starts included unless the kept choice says no.
        const bool include = type >= 0 && (!restore || m_kept.include[size_t(i)]);
        m_importer->setInclude(i, include ? 1 : 0);
        // Other methods read these cells by position: 0 the name, 1 the type, 2 whether it is
        // mined.
        auto* row = new QStringList{names[i], TypeLabel(type),
                                    include ? m_mineCombo->itemText(0) : m_mineCombo->itemText(1)};
        m_list->AddRow(row);
    }
    m_list->setUpdatesEnabled(true);
}

// Compares each stored value order with the values the source has now. An order that still covers
// them is kept, the others are removed, and the user is told about those of ordered objects in one
// message at the end.
void CConvertAttributes::CheckValueOrders() {
    const KVStrList ordered = m_importer->getOrderNames();
    QStringList dropped;
    for (int32_t k = 0; k < ordered.getCount(); ++k) {
        const char* name = ordered[k];
        const int32_t object = m_importer->getAttributeArray()->names.find(name);
        KVStrList* order = m_importer->getOrderValues(name);
        if (object < 0 || !order) {
            m_importer->removeOrderValues(name); // no object of the source uses it
            continue;
        }
        // Set aside first, because UpdateSymbolicValues reads the values again into the importer's
        // list for this name.
        const KVStrList given = *order;
        const bool read = m_importer->UpdateSymbolicValues(cstr(name)) == 0;
        // Looked up again instead of using the pointer from before, which the update may have made
        // stale.
        KVStrList* now = m_importer->getOrderValues(name);
        bool holds = read && now;
        // Each value of the source has to occur in the given order, while values gone from the
        // source do no harm. With low, mid, high given, a source with low and high keeps the
        // order; one with low and max loses it.
        for (int32_t v = 0; holds && v < now->getCount(); ++v)
            holds = given.find((*now)[v]) >= 0;
        // The new reading has its own order, so the user's is put back over it.
        if (holds) {
            *now = given;
            continue;
        }
        ReportErrorList(m_sheet->Errors());
        m_importer->removeOrderValues(name);
        if (m_importer->getAttType(object) == 1) dropped << DataToQString(name);
    }
    if (!dropped.isEmpty())
        Prompt::MessageBox(FormatMessage(VorelRes::String(OrdersDropped), {dropped.join(", ")}),
                           Prompt::OK, Prompt::Exclamation);
}

// Shows what the selected rows have in common. With one Integer row and one Real row, both mined,
// the type is blank and the mine field still shows the common answer. The objects field is filled
// only for a single row.
void CConvertAttributes::UpdateSelectionFields() {
    T_KVList<int32_t> rows;
    m_list->GetSelectedRows(&rows);
    // The combos are switched before UpdateData, because DoDataExchange blanks those that are
    // disabled.
    m_typeCombo->setEnabled(rows.getCount() > 0);
    m_mineCombo->setEnabled(rows.getCount() > 0);
    m_objects.clear();
    if (rows.getCount() == 1) {
        const QStringList* row = m_list->GetRowData(rows[0]);
        m_objects = row->value(0);
        m_type = row->value(1);
        m_mine = row->value(2);
    } else if (rows.getCount() > 1) {
        m_type = m_list->GetRowData(rows[0])->value(1);
        m_mine = m_list->GetRowData(rows[0])->value(2);
        for (int32_t i = 1; i < rows.getCount(); ++i) {
            const QStringList* row = m_list->GetRowData(rows[i]);
            // Once cleared, the text stays empty: later rows either differ and clear it again or
            // are empty themselves.
            if (row->value(1) != m_type) m_type.clear();
            if (row->value(2) != m_mine) m_mine.clear();
        }
    }
    UpdateData(false);
    // An empty text need not take away a combo's old selection, so it is removed by index.
    if (rows.getCount() > 1 && m_type.isEmpty()) m_typeCombo->setCurrentIndex(-1);
    if (rows.getCount() > 1 && m_mine.isEmpty()) m_mineCombo->setCurrentIndex(-1);
}

void CConvertAttributes::ApplyType(int commandId) {
    T_KVList<int32_t> rows;
    m_list->GetSelectedRows(&rows);
    if (rows.getCount() == 0 || !TakeImporter()) return;
    // The distance from the start of the table is the type code. An unknown command gives 7, the
    // table's length, and is refused below.
    const int32_t code =
        int32_t(std::find(std::begin(kTypeCommands), std::end(kTypeCommands), commandId) -
                std::begin(kTypeCommands));
    if (code >= 7) return;
    const T_KVList<int32_t> objects = ObjectsOf(rows);
    // A failure does not end the method: the loop below reads the types back from the importer, so
    // the rows show what it holds whether or not the change took effect.
    if (m_importer->setType(objects, code) != 0) {
        ReportErrorList(m_sheet->Errors());
        Prompt::MessageBoxId(TypesNotChanged, Prompt::OK, Prompt::Exclamation);
    }
    for (int32_t i = 0; i < rows.getCount(); ++i) {
        const int32_t object = objects[i];
        if (object < 0) continue;
        m_list->SetCellText(rows[i], 1, TypeLabel(m_importer->getAttType(object)));
        // The type change may also affect whether the object is included, so this cell is read
        // back as well.
        m_list->SetCellText(rows[i], 2,
                            m_mineCombo->itemText(m_importer->isIncluded(object) ? 0 : 1));
    }
    UpdateData(true);
    UpdateSelectionFields();
}

void CConvertAttributes::ApplyMine(const QString& label) {
    T_KVList<int32_t> rows;
    m_list->GetSelectedRows(&rows);
    if (rows.getCount() == 0 || !TakeImporter()) return;
    UpdateData(true);
    // Compares with the combo's own first item, so the test does not depend on the wording of the
    // labels.
    const bool yes = label == m_mineCombo->itemText(0);
    const T_KVList<int32_t> objects = ObjectsOf(rows);
    for (int32_t i = 0; i < rows.getCount(); ++i) {
        const int32_t object = objects[i];
        if (object < 0) continue;
        // An object the source could not type stays out until it is given a type.
        const bool include = yes && m_importer->getAttType(object) >= 0;
        m_importer->setInclude(object, include ? 1 : 0);
        m_list->SetCellText(rows[i], 2, m_mineCombo->itemText(include ? 0 : 1));
    }
    UpdateSelectionFields();
}

void CConvertAttributes::OnOrder() {
    T_KVList<int32_t> rows;
    m_list->GetSelectedRows(&rows);
    if (rows.getCount() == 0 || !TakeImporter()) return;
    // The button is enabled for a single selected row only, so the first row is the one meant.
    COrderValuesDialog dialog(m_importer, m_list->GetRowData(rows[0])->value(0), this);
    dialog.DoModal();
}

bool CConvertAttributes::OnKillActive() {
    if (!TakeImporter()) return false;
    // Going back needs no check, so an unfinished choice does not hold the user on this page.
    if (!Forward()) return CConvertPage::OnKillActive();
    UpdateData(true);
    m_importer->setFrequency(-1);
    // The result is 0 when the page may be left, otherwise the id of the message to show.
    if (const unsigned problem = ImportChecks::ObjectsMayBeLeft(*m_importer)) {
        Prompt::MessageBoxId(problem, Prompt::OK, Prompt::Exclamation);
        return false;
    }
    return CConvertPage::OnKillActive();
}

int CConvertAttributes::OnWizardBack() {
    // The choices are kept for a return with the same objects; the dictionary and the value
    // orders stay in the importer until the source is read again.
    if (TakeImporter()) {
        // Emptied first, since the loop appends and would otherwise add to the choices of an
        // earlier visit.
        m_kept = {};
        for (int32_t i = 0; i < m_importer->getAttCount(); ++i) {
            m_kept.names << DataToQString(m_importer->getAttName(i));
            m_kept.types.push_back(m_importer->getAttType(i));
            m_kept.include.push_back(m_importer->isIncluded(i));
        }
        if (!m_importer->getSetting().NoTable()) m_importer->closeTable();
    }
    return CConvertPage::OnWizardBack();
}

// Repeats the checks of OnKillActive, so finishing from this page meets the same conditions as
// going on to the next.
bool CConvertAttributes::OnWizardFinish() {
    if (!TakeImporter()) return false;
    UpdateData(true);
    m_importer->setFrequency(-1);
    if (const unsigned problem = ImportChecks::ObjectsMayBeLeft(*m_importer)) {
        Prompt::MessageBoxId(problem, Prompt::OK, Prompt::Exclamation);
        return false;
    }
    // An object to analyze chosen earlier on the output page and excluded since is no choice.
    const int32_t target = m_importer->getAttributeArray()->names.find(m_importer->getConcept());
    // The index is held against the include count before isIncluded is asked; a name that is not
    // found is below 0 and leaves the concept alone.
    if (target >= 0 && target < m_importer->getIncludeCount() && !m_importer->isIncluded(target))
        m_importer->setConcept("");
    // The data file is named first. If that fails, the base class is not asked and the wizard
    // stays open.
    return ImportChecks::NameDataFileOnFinish(m_importer) && CConvertPage::OnWizardFinish();
}

COrderValuesDialog::COrderValuesDialog(KVDBImport* importer, const QString& name, QWidget* parent)
    : CPictureDialog(OrderValuesDialog, parent, 243), m_importer(importer), m_name(name) {
    // The %s stays in the title until OnInitDialog fills in the object's name through
    // FormatCaption.
    setWindowTitle(tr("Order Values of %s"));
    auto* layout = new QGridLayout(this);
    m_values = new QListWidget(this);
    m_values->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_values->setUniformItemSizes(true);
    SetControlId(m_values, ValueList);
    layout->addWidget(m_values, 0, 0, 5, 1);
    const std::pair<int, const char*> buttons[] = {
        {MoveTop, "&Top"}, {MoveUp, "&Up"}, {MoveBottom, "&Bottom"}, {MoveDown, "&Down"}};
    int row = 0;
    for (auto [id, text] : buttons) {
        auto* b = new QPushButton(tr(text), this);
        SetControlId(b, id);
        layout->addWidget(b, row++, 1);
        // The init-capture copies the id, because a name from a structured binding cannot be
        // captured directly in C++17.
        connect(b, &QPushButton::clicked, this, [this, id = id] { Move(id); });
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box, 5, 0, 1, 2);
    connect(box, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(box, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
    // DoDataExchange moves no data in this dialog, so this only enables or disables the four move
    // buttons.
    connect(m_values, &QListWidget::itemSelectionChanged, this, [this] { UpdateData(true); });
}

bool COrderValuesDialog::OnInitDialog() {
    CPictureDialog::OnInitDialog();
    FormatCaption(m_name);
    const CHourglass wait;
    std::string name;
    QStringToData(m_name, &name);
    // An order already stored is shown as it stands. Only without one are the values read from the
    // source and sorted for a start.
    KVStrList* stored = m_importer->getOrderValues(name.c_str());
    QStringList values;
    if (!stored) {
        m_importer->UpdateSymbolicValues(cstr(name.c_str()));
        if (KVError* errors = m_importer->getError()) ReportErrorList(errors);
        if (KVStrList* read = m_importer->getOrderValues(name.c_str())) {
            values = toQt(*read);
            // As a sorted list box shows them: letter case aside.
            std::stable_sort(values.begin(), values.end(), [](const QString& a, const QString& b) {
                // Values that differ only in case count as equal, and the stable sort keeps them
                // as read: b, A, a becomes A, a, b.
                return a.compare(b, Qt::CaseInsensitive) < 0;
            });
            m_hasValues = true;
        }
    } else {
        values = toQt(*stored);
        m_hasValues = true;
    }
    m_values->addItems(values);
    UpdateData(false);
    return true;
}

void COrderValuesDialog::DoDataExchange(CDataExchange*) {
    const bool any = !m_values->selectedItems().isEmpty();
    for (int id : {MoveTop, MoveUp, MoveBottom, MoveDown})
        if (QWidget* b = FindControl(this, id)) b->setEnabled(any);
}

// Copies texts and selection flags out of the list, has ValueOrder::Apply rearrange both in step,
// and writes them back into the same items. The selection thus travels with the values, and the
// button can be pressed again to move them further.
void COrderValuesDialog::Move(int buttonId) {
    const int n = m_values->count();
    std::vector<QString> values(static_cast<size_t>(n));
    std::vector<bool> selected(static_cast<size_t>(n), false);
    for (int i = 0; i < n; ++i) {
        values[size_t(i)] = m_values->item(i)->text();
        selected[size_t(i)] = m_values->item(i)->isSelected();
    }
    // Any id other than the first three counts as Down.
    const ValueOrder::Move move = buttonId == MoveTop      ? ValueOrder::Move::Top
                                  : buttonId == MoveBottom ? ValueOrder::Move::Bottom
                                  : buttonId == MoveUp     ? ValueOrder::Move::Up
                                                           : ValueOrder::Move::Down;
    ValueOrder::Apply(move, &values, &selected);
    // Each setSelected could report a selection change and run UpdateData halfway through; the
    // single call at the end replaces those.
    const QSignalBlocker block(m_values);
    for (int i = 0; i < n; ++i) {
        m_values->item(i)->setText(values[size_t(i)]);
        m_values->item(i)->setSelected(selected[size_t(i)]);
    }
    UpdateData(true);
}

void COrderValuesDialog::OnOK() {
    UpdateData(true);
    std::string name;
    QStringToData(m_name, &name);
    // If the values could not be read there is no list under this name, and OK closes the dialog
    // without storing anything.
    if (KVStrList* stored = m_importer->getOrderValues(name.c_str())) {
        // The list is changed in place, so the importer has the new order at once. It is emptied
        // first because add appends.
        stored->clear();
        for (int i = 0; i < m_values->count(); ++i) {
            std::string value;
            QStringToData(m_values->item(i)->text(), &value);
            stored->add(value.c_str());
        }
    }
    CPictureDialog::OnOK();
}
