/*
 * Runs the modal dialogs that show one dictionary object and let its label, and a symbolic
 * object's value labels, be changed. EditObject has CreateObjectDialog choose the dialog by object
 * type; the dialog works on the copy inside m_definition, and the caller's dictionary is replaced
 * only when the run returns 1. Texts pass between widgets and members through UpdateData, so a
 * handler calls it before using a member and after changing one. A field is checked when the focus
 * leaves it, refusals are counted in m_refusals, and OnOK closes only with that count at zero and
 * the texts stored.
 */
#include "dialogs/objects/CObjectDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/objects/ObjectIds.h"
#include "platform/CPrompt.h"
#include "platform/CReportListCtrl.h"
#include "platform/CShellServices.h"
#include "platform/CommandIds.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "platform/DialogHelpers.h"
#include "platform/VorelResources.h"
#include "util/KVStrList.h"
#include "windows/objects/CAttributesView.h"

using namespace ObjectIds;

namespace {
// Called inside the base-class initializer, so the built-in texts are registered before
// CPictureDialog gets the template id.
int registered(int templateId) {
    RegisterObjectTexts();
    return templateId;
}
} // namespace

// Dereferences the dictionary and reads the object's code and label at once, so it needs a
// non-null pointer and a valid index; CreateObjectDialog checks both. Subclasses put their own
// group into m_body, between the identifiers and the buttons.
CObjectDlg::CObjectDlg(int templateId, long objectIndex, KVAttributeArray* dictionary,
                       QWidget* parent)
    : CPictureDialog(registered(templateId), parent, PictureBitmap),
      m_definition(objectIndex, *dictionary) {
    m_code = m_definition.Code();
    m_label = m_definition.Label();

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    AddPicturePlaceholder(this, top, 48);
    auto* intro = new QLabel(VorelRes::DialogText(templateId, IntroText, ""), this);
    intro->setWordWrap(true);
    top->addWidget(intro, 1);
    layout->addLayout(top);

    auto* identifiers =
        new QGroupBox(VorelRes::DialogText(templateId, IdentifiersGroup, "Identifiers"), this);
    auto* grid = new QGridLayout(identifiers);
    AddEdit(grid, 0, Code, "Code:", false)->setEnabled(false);
    QLineEdit* label = AddEdit(grid, 1, Label, "&Label:", true);
    WatchFocus(label);
    layout->addWidget(identifiers);

    m_body = new QGridLayout;
    layout->addLayout(m_body, 1);

    AddOkCancelHelp(this, layout, templateId);
}

// The control id links the edit to the rest: DDX_Text and LeaveField go by it, and the caption is
// looked up under the same id.
QLineEdit* CObjectDlg::AddEdit(QGridLayout* grid, int row, int id, const char* fallback,
                               bool editable) {
    auto* caption = new QLabel(VorelRes::DialogText(TemplateId(), id, fallback), this);
    auto* edit = new QLineEdit(this);
    edit->setReadOnly(!editable);
    SetControlId(edit, id);
    caption->setBuddy(edit);
    grid->addWidget(caption, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

void CObjectDlg::WatchFocus(QWidget* field) {
    field->installEventFilter(this);
}

// Sees only widgets given to WatchFocus. The event is passed on after the check, so the field
// still handles losing the focus itself.
bool CObjectDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && !m_closing)
        if (auto* field = qobject_cast<QWidget*>(watched)) LeaveField(field);
    return CPictureDialog::eventFilter(watched, event);
}

void CObjectDlg::LeaveField(QWidget* field) {
    if (ControlId(field) == Label) OnKillFocusLabel();
}

void CObjectDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, Code, m_code);
    DDX_Text(dx, Label, m_label);
}

// The same number is the string's id and the message's id, and the text replaces %1. The count
// outlasts the message; a later accepted check sets it back to zero.
void CObjectDlg::Refuse(CObjectDefinition::Check check, const QString& text) {
    const unsigned id = check == CObjectDefinition::NotStorable ? NotStorable : InUse;
    Prompt::MessageBox(FormatMessage(VorelRes::String(id), {text}), Prompt::OK, Prompt::Exclamation,
                       id);
    ++m_refusals;
}

// A refused label is replaced by the one in the dictionary copy, which is still the label the
// dialog opened with, because Store runs only on OK.
void CObjectDlg::OnKillFocusLabel() {
    UpdateData(true);
    const CObjectDefinition::Check check = m_definition.CheckLabel(m_label);
    if (check == CObjectDefinition::Accepted) {
        m_refusals = 0;
        return;
    }
    Refuse(check, m_label);
    m_label = m_definition.Label();
    UpdateData(false);
}

// With a label that another object uses and the focus in its field, the first OK shows the
// message, restores the label and leaves m_refusals at 1, so the dialog stays open. The second OK
// finds the restored label accepted, the count drops to 0, the rows are stored and the dialog ends
// with 1.
void CObjectDlg::OnOK() {
    // The focus goes to OK: the field it leaves is checked first, here rather than by the
    // focus change, which a window that is not active never sees.
    QWidget* had = focusWidget();
    // Mutes eventFilter during setFocus. Whether or not a FocusOut arrives, the LeaveField call
    // below then runs the check exactly once.
    m_closing = true;
    if (QWidget* ok = FindControl(this, 1)) ok->setFocus();
    m_closing = false;
    if (had) LeaveField(had);
    if (!UpdateData(true)) return;
    // LeaveField checks only the field that had the focus, so the label is tested here once more
    // for text that cannot be stored.
    if (m_definition.CheckLabel(m_label) == CObjectDefinition::NotStorable) {
        Refuse(CObjectDefinition::NotStorable, m_label);
        m_label = m_definition.Label();
        UpdateData(false);
    }
    // Written only when closing, so a refused label still goes back to the one it had.
    if (m_refusals != 0 || !StoreRows()) {
        // The focus returns to the field it came from, so the next OK hands that field to
        // LeaveField again.
        if (had) had->setFocus();
        return;
    }
    EndDialog(1);
}

// The bounds come from m_definition, which the base constructor has already filled. They are read
// once, as nothing in the dialog changes them.
CRangeObjectDlg::CRangeObjectDlg(int templateId, long objectIndex, KVAttributeArray* dictionary,
                                 QWidget* parent)
    : CObjectDlg(templateId, objectIndex, dictionary, parent),
      m_minimum(m_definition.MinimumText()), m_maximum(m_definition.MaximumText()) {
    auto* range = new QGroupBox(VorelRes::DialogText(templateId, RangeGroup, "Range"), this);
    auto* grid = new QGridLayout(range);
    AddEdit(grid, 0, Minimum, "Minimum:", false);
    AddEdit(grid, 1, Maximum, "Maximum:", false);
    m_body->addWidget(range, 0, 0);
}

void CRangeObjectDlg::DoDataExchange(CDataExchange* dx) {
    CObjectDlg::DoDataExchange(dx);
    // Read-only: shown, never read back.
    if (!dx->m_bSaveAndValidate) {
        DDX_Text(dx, Minimum, m_minimum);
        DDX_Text(dx, Maximum, m_maximum);
    }
}

// This class and the two below differ from their base only in the template, which selects the
// title and captions.
CRealObjectDlg::CRealObjectDlg(long objectIndex, KVAttributeArray* dictionary, QWidget* parent)
    : CRangeObjectDlg(RealTemplate, objectIndex, dictionary, parent) {}

CIntegerObjectDlg::CIntegerObjectDlg(long objectIndex, KVAttributeArray* dictionary,
                                     QWidget* parent)
    : CRangeObjectDlg(IntegerTemplate, objectIndex, dictionary, parent) {}

CDateTimeObjectDlg::CDateTimeObjectDlg(long objectIndex, KVAttributeArray* dictionary,
                                       QWidget* parent)
    : CRangeObjectDlg(DateTimeTemplate, objectIndex, dictionary, parent) {}

CSymbolicObjectDlg::CSymbolicObjectDlg(long objectIndex, KVAttributeArray* dictionary,
                                       QWidget* parent)
    : CObjectDlg(SymbolicTemplate, objectIndex, dictionary, parent) {
    auto* group =
        new QGroupBox(VorelRes::DialogText(SymbolicTemplate, ValuesGroup, "Values"), this);
    auto* grid = new QGridLayout(group);
    m_values = new CReportListCtrl(group);
    m_values->setSelectionMode(QAbstractItemView::SingleSelection);
    // Row numbers serve as value numbers in CheckValueLabel and StoreRows, so the rows must keep
    // the order of the dictionary.
    m_values->header()->setSectionsClickable(false);
    SetControlId(m_values, Values);
    grid->addWidget(m_values, 0, 0, 1, 2);
    auto* code = new QLineEdit(group);
    code->setEnabled(false);
    SetControlId(code, ValueCode);
    auto* label = new QLineEdit(group);
    SetControlId(label, ValueLabel);
    WatchFocus(label);
    grid->addWidget(code, 1, 0);
    grid->addWidget(label, 1, 1);
    m_body->addWidget(group, 0, 0);
    connect(m_values->header(), &QHeaderView::sectionResized, this, [this] {
        // Recorded once the drag has ended, as a posted message would be.
        QMetaObject::invokeMethod(
            this, [this] { m_values->StoreColumnWidths(true); }, Qt::QueuedConnection);
    });
}

// The list is filled before the selection signal is connected, so adding rows cannot call
// OnSelectionChanged and m_selectedRow is still -1 when the dialog opens.
bool CSymbolicObjectDlg::OnInitDialog() {
    CObjectDlg::OnInitDialog();
    KVStrList titles;
    for (const QString& t : VorelRes::String(ValueColumns).split(QLatin1Char(','))) {
        std::string text;
        QStringToData(t, &text);
        titles.add(text.c_str());
    }
    const int widths[] = {130, 130, 130, 130};
    // The array holds four widths, so it is passed only when there are at most four titles.
    m_values->SetColumns(&titles, titles.getCount() <= 4 ? widths : nullptr);
    const QStringList codes = m_definition.ValueCodes();
    const QStringList labels = m_definition.ValueLabels();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        // A value without a label gets an empty cell, so each row has two. The row is deleted here
        // only when AddRow refuses it with a negative result; otherwise the list keeps it, and
        // cell reads it back through GetRowData.
        auto* row = new QStringList{codes[i], i < labels.size() ? labels[i] : QString()};
        if (m_values->AddRow(row) < 0) delete row;
    }
    connect(m_values->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnSelectionChanged(); });
    return true;
}

void CSymbolicObjectDlg::DoDataExchange(CDataExchange* dx) {
    CObjectDlg::DoDataExchange(dx);
    DDX_Text(dx, ValueCode, m_valueCode);
    DDX_Text(dx, ValueLabel, m_valueLabel);
}

void CSymbolicObjectDlg::LeaveField(QWidget* field) {
    if (ControlId(field) == ValueLabel)
        OnKillFocusValueLabel();
    else
        CObjectDlg::LeaveField(field);
}

namespace {
// Gives an empty text for a row without data or a missing column, so callers need no checks of
// their own.
QString cell(CReportListCtrl* list, int row, int column) {
    const QStringList* texts = list->GetRowData(row);
    return texts && column < texts->size() ? texts->at(column) : QString();
}
} // namespace

// The edit still holds the text typed for the row being left, so it is read and checked before
// m_selectedRow moves on. Going from row 2 to row 5 with a changed label writes row 2, then loads
// row 5. With no row or several rows selected, the old row stays current. m_inSelection blocks a
// second entry while this one is still running.
void CSymbolicObjectDlg::OnSelectionChanged() {
    if (m_inSelection) return;
    m_inSelection = true;
    UpdateData(true);
    T_KVList<int32_t> rows;
    m_values->GetSelectedRows(&rows);
    // Compared exactly: a label changed only in letter case is kept.
    if (m_selectedRow != -1 && m_valueLabel != cell(m_values, m_selectedRow, 1)) CheckValueLabel();
    if (rows.getCount() == 1) {
        m_selectedRow = rows[0];
        m_valueCode = cell(m_values, m_selectedRow, 0);
        m_valueLabel = cell(m_values, m_selectedRow, 1);
        UpdateData(false);
    }
    m_inSelection = false;
}

// At -1 no row has been chosen and the edit belongs to none. Unchanged text is skipped and leaves
// the refusal count as it is.
void CSymbolicObjectDlg::OnKillFocusValueLabel() {
    UpdateData(true);
    if (m_selectedRow != -1 && m_valueLabel != cell(m_values, m_selectedRow, 1)) CheckValueLabel();
}

// Needs a chosen row. The labels are gathered as the list now shows them, so one given up by an
// earlier edit can be used again.
void CSymbolicObjectDlg::CheckValueLabel() {
    QStringList labels;
    for (int i = 0; i < m_values->GetItemCount(); ++i)
        labels << cell(m_values, i, 1);
    const CObjectDefinition::Check check =
        CObjectDefinition::CheckValueLabel(labels, m_selectedRow, m_valueLabel);
    if (check != CObjectDefinition::Accepted) {
        Refuse(check, m_valueLabel);
        const QStringList stored = m_definition.ValueLabels();
        m_valueLabel = m_selectedRow < stored.size() ? stored[m_selectedRow] : QString();
        UpdateData(false);
        return;
    }
    // The cell holds the edit until StoreRows collects it; the dictionary copy is not touched yet.
    m_values->SetCellText(m_selectedRow, 1, m_valueLabel);
    m_refusals = 0;
}

// Overrides the base version so that the values go into the copy in the same Store call as the
// code and label, which succeeds or fails as a whole.
bool CSymbolicObjectDlg::StoreRows() {
    QStringList codes, labels;
    for (int i = 0; i < m_values->GetItemCount(); ++i) {
        codes << cell(m_values, i, 0);
        labels << cell(m_values, i, 1);
    }
    return m_definition.Store(m_code, m_label, codes, labels);
}

std::unique_ptr<CObjectDlg> CreateObjectDialog(long objectIndex, KVAttributeArray* dictionary,
                                               QWidget* parent) {
    if (!dictionary || !CObjectDefinition::IsValidObject(objectIndex, *dictionary)) return nullptr;
    switch (CObjectDefinition::KindOf(dictionary->getType(int32_t(objectIndex)))) {
    case CObjectDefinition::Kind::Symbolic:
        return std::make_unique<CSymbolicObjectDlg>(objectIndex, dictionary, parent);
    case CObjectDefinition::Kind::Integer:
        return std::make_unique<CIntegerObjectDlg>(objectIndex, dictionary, parent);
    case CObjectDefinition::Kind::Real:
        return std::make_unique<CRealObjectDlg>(objectIndex, dictionary, parent);
    case CObjectDefinition::Kind::DateTime:
        return std::make_unique<CDateTimeObjectDlg>(objectIndex, dictionary, parent);
    default:
        return nullptr;
    }
}

// The whole dictionary is assigned back, not just the edited object, so a change made to the
// original while the dialog is open would be overwritten.
bool EditObject(long objectIndex, KVAttributeArray* dictionary, QWidget* parent,
                const std::function<int(CObjectDlg&)>& run) {
    std::unique_ptr<CObjectDlg> dialog = CreateObjectDialog(objectIndex, dictionary, parent);
    if (!dialog || run(*dialog) != 1) return false;
    *dictionary = dialog->Dictionary();
    return true;
}

// The active window is looked up at each call, so the dialog gets the parent that is current at
// that moment.
void InstallObjectDialogs() {
    CAttributesView::ObjectDialogHook() = [](KVAttributeArray* dictionary, int object) {
        return EditObject(object, dictionary, QApplication::activeWindow(),
                          [](CObjectDlg& dialog) { return dialog.DoModal(); });
    };
}
