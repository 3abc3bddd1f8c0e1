/*
 * Runs the modal dialog that asks for one field value after another and shows the outcome
 * predicted for the case. CWhatIfSession holds the answers and the current question; the handlers
 * pass the user's input to it, and Refresh then redraws the lists and the entry controls from it.
 * While the code itself changes the controls, m_filling is set so that their signals are not taken
 * for user input. The session must be opened before the panes get their columns, which DoModal
 * sees to by running OnInitDialog before the dialog is shown. The tree window reaches the dialog
 * through the part that InstallWhatIf registers.
 */
#include "windows/whatif/CWhatIfDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "data/KVDataBase.h"
#include "data/KVOleDate.h"
#include "engine/KVIndTree.h"
#include "platform/CProjectDocument.h"
#include "platform/CPrompt.h"
#include "platform/CReportListCtrl.h"
#include "platform/CShellServices.h"
#include "platform/CommandIds.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "platform/KVSpinCtrl.h"
#include "platform/UserDateTime.h"
#include "platform/VorelResources.h"
#include "project/KVProject.h"
#include "util/KVStrList.h"
#include "util/cstr.h"
#include "windows/tree/CGrapherView.h"
#include "windows/tree/CTreeDialogs.h"

namespace {

// A row's string list is name, answer, id, so the id is entry 2, read back by RowObject.
constexpr int kIdColumn = 2; // the object's id, kept past the shown columns
constexpr int kDefaultWidth = 150;

#define DLG(id, text)                                                                              \
    { kResDialogText, WhatIfCtl::Template, int32_t(id), text }
const VorelResource kDialogTexts[] = {
    DLG(0, "What If?"),
    DLG(WhatIfCtl::QuestionText, "Enter a value for field ???"),
    DLG(WhatIfCtl::Unknown, "&Unknown value"),
    DLG(WhatIfCtl::Set, "&Set"),
    DLG(WhatIfCtl::Clear, "&Clear"),
    DLG(WhatIfCtl::Close, "C&lose"),
    DLG(WhatIfCtl::Help, "&Help"),
    DLG(WhatIfCtl::SplitterPlace, "Place of splitter"),
    DLG(WhatIfCtl::QuestionGroup, "Question"),
    DLG(WhatIfCtl::Explanation,
        "Use this box to predict the value of the output object for a new case. Enter each value "
        "that Orevane requests, then click Set. The result and its probability appear in the "
        "right side of the box."),
    {kResEnd, 0, 0, nullptr},
};
#undef DLG

// The comma expression registers the table and then yields true; being a static's initialiser, it
// runs for the first dialog and not for later ones.
void registerDialogTexts() {
    static const bool once = (VorelRes::RegisterBuiltin(kDialogTexts), true);
    (void)once;
}

QString text(int id, const char* fallback) {
    return VorelRes::DialogText(WhatIfCtl::Template, id, fallback);
}

template <class T> T* withId(T* control, int id) {
    SetControlId(control, id);
    return control;
}

// Placement and minimum size of the dialog, kept until the program ends.
QByteArray& lastPlacement() {
    static QByteArray placement;
    return placement;
}
// Empty until a dialog has first been sized; OnInitDialog takes that as the sign to work out the
// default size.
QSize& minimumSizeKept() {
    static QSize size;
    return size;
}

// Cuts a resource string at its commas into column titles: "Field,Value" gives two. A title
// therefore cannot contain a comma itself.
KVStrList titles(unsigned id) {
    KVStrList list;
    const QString all = VorelRes::String(id);
    for (const QString& t : all.split(QLatin1Char(','))) {
        std::string bytes;
        QStringToData(t, &bytes);
        list.add(bytes.c_str());
    }
    return list;
}

// With header sorting on, a row's position need not match the session's order, which is why
// answers are matched by object id and not by row number.
CReportListCtrl* makeList(QWidget* pane, int id) {
    auto* list = new CReportListCtrl(pane);
    SetControlId(list, id);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFrameShape(QFrame::Box);
    list->SetHeaderSorting(true);
    list->header()->setSortIndicatorShown(false);
    return list;
}

// The list's widths become the pane class's after the user drags a divider.
void keepWidths(QWidget* pane, CReportListCtrl* list, T_KVList<int>& widths) {
    // The zero timer puts off reading the widths until control is back in the event loop, after
    // the header has finished resizing. The lambdas hold widths by reference, so it must outlive
    // the pane; the callers pass function statics. With the pane as context, a pending timer is
    // dropped when the pane is destroyed. Call this once per list, as a second call would add a
    // second connection.
    QObject::connect(list->header(), &QHeaderView::sectionResized, pane, [pane, list, &widths] {
        QTimer::singleShot(0, pane, [list, &widths] {
            list->StoreColumnWidths(true);
            widths = list->ColumnWidths();
        });
    });
}

// Makes the list one pixel larger than the pane on every side, so that its box frame is clipped: a
// pane of 200 by 100 gets a list of 202 by 102 at (-1, -1).
void fitList(QWidget* pane, CReportListCtrl* list) {
    list->setGeometry(pane->rect().adjusted(-1, -1, 1, 1));
}

} // namespace

CPathView::CPathView(QWidget* parent)
    : QWidget(parent), m_list(makeList(this, WhatIfCtl::Answers)) {}

// One list for the whole run, so widths dragged in one dialog are used again by the next.
T_KVList<int>& CPathView::Widths() {
    static T_KVList<int> widths(16, 16);
    return widths;
}

void CPathView::Init(CWhatIfDlg*) {
    fitList(this, m_list);
    const KVStrList t = titles(WhatIfIds::AnswerColumns);
    T_KVList<int>& widths = Widths();
    if (widths.getCount() == 0) {
        widths.push(kDefaultWidth);
        widths.push(kDefaultWidth);
    }
    // SetColumns gets a bare pointer to the widths, so there must be at least one for each title:
    // with two widths kept and three titles, a third of 150 is added.
    while (widths.getCount() < t.getCount())
        widths.push(kDefaultWidth);
    m_list->SetColumns(&t, &widths[0]);
    keepWidths(this, m_list, widths);
}

void CPathView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitList(this, m_list);
}

// Answers -1 when the row has no data or its string list is too short to hold an id.
int32_t CPathView::RowObject(int row) const {
    const QStringList* data = m_list->GetRowData(row);
    return data && data->size() > kIdColumn ? data->at(kIdColumn).toInt() : -1;
}

int CPathView::FindObjectRow(int32_t object) const {
    for (int i = 0; i < m_list->GetItemCount(); ++i)
        if (RowObject(i) == object) return i;
    return -1;
}

int CPathView::GetSelectedRow() const {
    T_KVList<int32_t> rows;
    return m_list->GetSelectedRows(&rows) > 0 ? rows[0] : -1;
}

// A negative row clears the selection. Either way the list may signal a selection change just as
// for a click, so the dialog sets m_filling around its calls.
void CPathView::SelectRow(int row) {
    QItemSelectionModel* selection = m_list->selectionModel();
    if (row < 0) {
        selection->clearSelection();
        return;
    }
    const QModelIndex index = m_list->model()->index(row, 0);
    selection->setCurrentIndex(index,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(index);
}

// Brings the list up to date in place instead of rebuilding it. With objects 4, 7, 9 on screen and
// rows for 4, 7, 8, the row of 9 is deleted, those of 4 and 7 get new texts and 8 is added.
void CPathView::Fill(const std::vector<CWhatIfSession::Row>& rows, int selected) {
    // Runs from the last row up, so that a deletion does not shift the rows still to be looked at.
    for (int i = m_list->GetItemCount() - 1; i >= 0; --i) {
        const int32_t object = RowObject(i);
        const bool kept = std::any_of(rows.begin(), rows.end(),
                                      [object](const auto& r) { return r.object == object; });
        if (!kept) m_list->DeleteRow(i);
    }
    for (const CWhatIfSession::Row& r : rows) {
        const int at = FindObjectRow(r.object);
        if (at >= 0) {
            m_list->SetCellText(at, 0, r.name);
            m_list->SetCellText(at, 1, r.text);
            continue;
        }
        auto* row = new QStringList{r.name, r.text, QString::number(r.object)};
        // A negative answer means the list did not take the row, so it is freed here; otherwise it
        // must not be deleted.
        if (m_list->AddRow(row) < 0) delete row;
    }
    // selected counts in the session's rows, so it is turned into an object id and then into the
    // row on screen. An index out of range clears the selection.
    SelectRow(selected >= 0 && selected < int(rows.size())
                  ? FindObjectRow(rows[size_t(selected)].object)
                  : -1);
}

CResultView::CResultView(QWidget* parent)
    : QWidget(parent), m_list(makeList(this, WhatIfCtl::Results)) {}

T_KVList<int>& CResultView::Widths() {
    static T_KVList<int> widths(16, 16);
    return widths;
}

// The column titles depend on whether the results are symbolic, so the session has to be open by
// now. The list has two value columns; a stored width list of any other length is replaced by two
// defaults.
void CResultView::Init(CWhatIfDlg*, bool symbolic) {
    fitList(this, m_list);
    const KVStrList t = titles(symbolic ? WhatIfIds::ResultColumns : WhatIfIds::NumericColumns);
    T_KVList<int>& widths = Widths();
    if (widths.getCount() != 2) {
        widths.clear();
        widths.push(kDefaultWidth);
        widths.push(kDefaultWidth);
    }
    m_list->SetColumns(&t, &widths[0]);
    keepWidths(this, m_list, widths);
}

void CResultView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitList(this, m_list);
}

// Rebuilt from nothing each time, since result rows carry no id by which an old row could be
// matched.
void CResultView::Fill(const std::vector<CWhatIfSession::ResultRow>& rows) {
    m_list->DeleteAllRows();
    for (const CWhatIfSession::ResultRow& r : rows) {
        auto* row = new QStringList{r.first, r.second};
        if (m_list->AddRow(row) < 0) delete row;
    }
}

// Dragging the divider records the upper pane's part of the height in m_share, which later resizes
// apply. A height of 0 gives a share of 0 instead of a division by zero.
CWhatIfSplitter::CWhatIfSplitter(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
    setChildrenCollapsible(true);
    connect(this, &QSplitter::splitterMoved, this, [this] {
        const QList<int> s = sizes();
        const int total = height();
        if (s.size() == 2 && s[0] != m_lastHeight) {
            m_share = total > 0 ? double(s[0]) / total : 0.0;
            m_lastHeight = s[0];
        }
    });
}

// Keeps the panes in proportion: with a share of 0.25, a height of 600 and a handle of 4, the
// upper pane gets 150 and the lower 446. Nothing is done until both panes are in. The clamp to 0
// matters when the upper pane takes the whole height, as the handle would make the rest negative.
void CWhatIfSplitter::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    if (count() != 2) return;
    const int total = height();
    const int upper = int(total * m_share);
    setSizes({upper, std::max(0, total - upper - handleWidth())});
    m_lastHeight = sizes().value(0);
    m_firstLayout = false;
}

// Builds and connects the controls; the lists get their columns and contents later, in
// OnInitDialog. The project's database is preferred, then the tree's, and with neither m_data is
// null. m_session is built from m_data, so the class has to declare m_data before it.
CWhatIfDlg::CWhatIfDlg(QWidget* parent, KVIndTree* tree, KVIndMotor* engine,
                       CProjectDocument* document)
    : CPictureDialog(WhatIfCtl::Template, parent, WhatIfCtl::Picture), m_tree(tree),
      m_engine(engine), m_doc(document),
      m_data(document && document->GetProject() ? document->GetProject()->GetDataBase()
             : tree                             ? tree->getDataBase()
                                                : nullptr),
      m_session(tree, engine, m_data) {
    // Must come before the first text() call, because the labels below are looked up as the
    // controls are made.
    registerDialogTexts();
    RegisterWhatIfTexts();
    setWindowTitle(text(0, "What If?"));
    setWindowIcon(QIcon(QStringLiteral(":/vorel/icons/32846.svg")));
    setSizeGripEnabled(true);

    auto* grid = new QGridLayout(this);
    auto* group = new QGroupBox(text(WhatIfCtl::QuestionGroup, "Question"), this);
    auto* inside = new QVBoxLayout(group);
    auto* top = new QHBoxLayout;
    auto* picture = withId(new QWidget(group), Res::PicturePlaceholder);
    picture->setFixedSize(48, 48);
    top->addWidget(picture, 0, Qt::AlignTop);
    auto* intro = new QLabel(text(WhatIfCtl::Explanation, ""), group);
    intro->setWordWrap(true);
    top->addWidget(intro, 1);
    inside->addLayout(top);
    m_question =
        withId(new QLabel(text(WhatIfCtl::QuestionText, "Enter a value for field ???"), group),
               WhatIfCtl::QuestionText);
    m_question->setWordWrap(true);
    m_question->setMinimumHeight(m_question->fontMetrics().lineSpacing() * 2);
    inside->addWidget(m_question);
    m_values = withId(new QListWidget(group), WhatIfCtl::Values);
    m_values->setSelectionMode(QAbstractItemView::SingleSelection);
    // The value list, the edit and the spin control start hidden; ShowValueControls shows those
    // that suit the question.
    m_values->hide();
    inside->addWidget(m_values, 1);
    auto* entry = new QHBoxLayout;
    m_value = withId(new QLineEdit(group), WhatIfCtl::Value);
    // Digits only for an integer, with a sign so that negative bounds can be typed.
    m_digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-+]?[0-9]*")), m_value);
    m_value->hide();
    entry->addWidget(m_value, 1);
    m_spin = withId(new KVSpinCtrl(group), WhatIfCtl::Spin);
    m_spin->SetBuddy(m_value);
    m_spin->hide();
    entry->addWidget(m_spin);
    inside->addLayout(entry);
    m_unknown = withId(new QCheckBox(text(WhatIfCtl::Unknown, "&Unknown value"), group),
                       WhatIfCtl::Unknown);
    inside->addWidget(m_unknown);
    inside->addStretch(0);
    auto* setRow = new QHBoxLayout;
    setRow->addStretch(1);
    m_set = withId(new QPushButton(text(WhatIfCtl::Set, "&Set"), group), WhatIfCtl::Set);
    m_set->setDefault(true);
    m_set->setAutoDefault(true);
    setRow->addWidget(m_set);
    inside->addLayout(setRow);
    grid->addWidget(group, 0, 0);

    // The splitter takes the place of the hidden static.
    auto* place = withId(new QLabel(text(WhatIfCtl::SplitterPlace, "Place of splitter"), this),
                         WhatIfCtl::SplitterPlace);
    place->hide();
    m_splitter = new CWhatIfSplitter(this);
    m_path = new CPathView(m_splitter);
    SetControlId(m_path, WhatIfCtl::FirstPane);
    m_result = new CResultView(m_splitter);
    SetControlId(m_result, WhatIfCtl::FirstPane + 16); // the second row's pane
    // The order counts: the answers become pane 0, the upper one, whose height the splitter's
    // share measures.
    m_splitter->addWidget(m_path);
    m_splitter->addWidget(m_result);
    m_path->setMinimumHeight(0);
    m_result->setMinimumHeight(0);
    m_splitter->setMinimumWidth(2 * kDefaultWidth + 4);
    grid->addWidget(m_splitter, 0, 1);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* clear = withId(new QPushButton(text(WhatIfCtl::Clear, "&Clear"), this), WhatIfCtl::Clear);
    auto* close = withId(new QPushButton(text(WhatIfCtl::Close, "C&lose"), this), WhatIfCtl::Close);
    auto* help = withId(new QPushButton(text(WhatIfCtl::Help, "&Help"), this), WhatIfCtl::Help);
    for (QPushButton* b : {clear, close, help}) {
        // Without this, a button that has the focus would become the default one, and Enter would
        // press it instead of Set.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 1, 0, 1, 2);

    connect(m_set, &QPushButton::clicked, this, [this] { OnSet(); });
    connect(clear, &QPushButton::clicked, this, [this] { OnClear(); });
    connect(close, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(help, &QPushButton::clicked, this, [] { Shell::ShowHelp(WhatIfCtl::Template); });
    connect(m_unknown, &QCheckBox::clicked, this, [this] { OnUnknown(); });
    // textChanged also fires when the code fills or clears the edit; the guard keeps such text
    // from being stored as typed.
    connect(m_value, &QLineEdit::textChanged, this, [this](const QString& typed) {
        if (!m_filling) m_session.SetTyped(typed);
    });
    // The selection, not the current row: the list takes a current row when it gets the focus.
    connect(m_values, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_filling) return;
        m_session.Choose(ChosenValue());
        m_set->setEnabled(m_session.CanSet());
    });
    connect(m_values, &QListWidget::itemDoubleClicked, this, [this] { OnSet(); });
    connect(m_path->List()->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_filling) return;
        const int row = m_path->GetSelectedRow();
        if (row >= 0) OnAnswerSelected(row);
    });
}

CWhatIfDlg::~CWhatIfDlg() = default;

// When a function is set here, DoModal calls it with the initialised dialog instead of entering
// the event loop, and returns its result.
CWhatIfDlg::ModalRun& CWhatIfDlg::ModalHook() {
    static ModalRun hook;
    return hook;
}

// Initialises the dialog on the first call. If the session cannot be opened, the answer is 1 and
// the dialog is not run, on this call or a later one.
int CWhatIfDlg::DoModal() {
    if (!m_initialised) {
        m_initialised = true;
        if (!OnInitDialog()) return 1;
    }
    if (m_empty) return 1;
    if (ModalHook()) return ModalHook()(*this);
    return exec();
}

bool CWhatIfDlg::OnInitDialog() {
    if (!m_session.Open()) {
        m_empty = true;
        Prompt::MessageBoxId(WhatIfIds::EmptyTree, Prompt::OK, Prompt::Exclamation);
        EndDialog(1);
        return false;
    }
    // Comes after Open, because the result titles depend on what the session finds out about the
    // output.
    m_path->Init(this);
    m_result->Init(this, m_session.SymbolicResults());
    CPictureDialog::OnInitDialog();
    // The first dialog of the run takes its natural size, but at least 620 by 380, and that
    // becomes the minimum for the later ones: a natural size of 540 by 410 gives 620 by 410. Later
    // dialogs return to the last placement.
    if (minimumSizeKept().isEmpty()) {
        adjustSize();
        resize(std::max(width(), 620), std::max(height(), 380));
        minimumSizeKept() = size();
    } else if (!lastPlacement().isEmpty()) {
        restoreGeometry(lastPlacement());
    }
    setMinimumSize(minimumSizeKept());
    Refresh();
    return true;
}

// QDialog's accept and reject both end here, so the placement is kept however the user leaves the
// dialog.
void CWhatIfDlg::done(int result) {
    lastPlacement() = saveGeometry();
    CPictureDialog::done(result);
}

// Handles only the way from the controls to the session; the other way is Refresh's work. Without
// a current question there is nothing to read. Numbers need no step of their own, since the edit's
// text went to the session as it was typed and ReadDate lets them pass.
void CWhatIfDlg::DoDataExchange(CDataExchange* dx) {
    if (!dx->m_bSaveAndValidate || m_session.CurrentObject() < 0) return;
    if (m_session.IsSymbolic()) {
        m_session.Choose(ChosenValue());
        return;
    }
    QString message;
    if (!ReadDate(&message)) {
        dx->PrepareCtrl(m_value);
        Refuse(message);
        dx->Fail();
    }
}

// Answers false, with a message, just for a date that cannot be read. Questions that are not dates
// and those marked unknown pass untouched.
bool CWhatIfDlg::ReadDate(QString* message) {
    if (!m_session.IsDate() || m_session.UnknownChecked()) return true;
    const QString typed = m_value->text().trimmed();
    if (typed.isEmpty()) {
        // An empty answer is an unknown one.
        m_session.SetUnknownChecked(true);
        return true;
    }
    if (typed == m_dateShown.trimmed()) return true; // the stored answer keeps its value
    // Read as the threshold dialogs read dates: year first, or in the desktop's order as the
    // question shows them.
    double value = 0.0;
    if (!ParseUserDateTime(typed, KVOleDatePartsOf(m_session.CurrentType()), &value)) {
        *message = VorelRes::String(DxIds::ParseDateTime);
        return false;
    }
    m_session.SetDateValue(value);
    return true;
}

// The list is filled in the order of the session's choices, so the row number is also the index
// that Choose expects; -1 means nothing is selected.
int CWhatIfDlg::ChosenValue() const {
    const QList<QListWidgetItem*> selected = m_values->selectedItems();
    return selected.isEmpty() ? -1 : m_values->row(selected.first());
}

// The focus is set after the message is closed, with the whole text selected so that the next key
// replaces the refused entry. A symbolic question has no edit to return to.
void CWhatIfDlg::Refuse(const QString& message) {
    Prompt::MessageBox(message, Prompt::OK, Prompt::Exclamation);
    if (!m_session.IsSymbolic() && m_value->isVisible()) {
        m_value->setFocus();
        m_value->selectAll();
    }
}

// Input is read into the session first, then stored by Set. A refusal with a message leaves the
// question and the typed text on screen; a failure without one still redraws from the session.
void CWhatIfDlg::OnSet() {
    if (!m_session.IsReady() || !m_session.CanSet()) return;
    if (!UpdateData(true)) return;
    QString message;
    if (!m_session.Set(&message) && !message.isEmpty()) {
        Refuse(message);
        return;
    }
    Refresh();
}

void CWhatIfDlg::OnClear() {
    m_session.Start();
    m_shownObject = -1;
    Refresh();
}

// Connected to clicked, which setChecked does not emit, so redrawing the box does not lead here.
// The edit is cleared under m_filling so that the empty text does not reach SetTyped.
void CWhatIfDlg::OnUnknown() {
    if (m_session.IsSymbolic()) return;
    const bool checked = m_unknown->isChecked();
    m_session.SetUnknownChecked(checked);
    m_filling = true;
    if (checked) m_value->clear();
    m_filling = false;
    m_value->setEnabled(!checked);
    m_spin->setEnabled(!checked);
    if (!checked) m_value->setFocus();
}

// Goes from screen row to object id to the session's index: if sorting has put object 7 in row 0
// while it is the session's third answer, index becomes 2. Picking the question already shown
// changes nothing, so an unfinished entry stays.
void CWhatIfDlg::OnAnswerSelected(int row) {
    if (!m_session.IsReady()) return;
    const int32_t object = m_path->RowObject(row);
    int index = -1;
    const auto& rows = m_session.Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].object == object) index = int(i);
    if (index < 0 || object == m_session.CurrentObject()) return;
    QString message;
    bool taken = true;
    // Unsaved edits on the current question are read and stored first.
    if (m_session.Modified()) {
        if (m_session.IsSymbolic())
            m_session.Choose(ChosenValue());
        else
            taken = ReadDate(&message);
    }
    // The session may refuse as well; its refusal and an unreadable date take the same way back
    // below.
    if (taken) taken = m_session.SelectRow(index, &message);
    if (!taken) {
        // Back to the question on screen; the message after the list shows it again.
        m_filling = true;
        m_path->SelectRow(m_path->FindObjectRow(m_session.CurrentObject()));
        m_filling = false;
        if (!message.isEmpty()) Refuse(message);
        return;
    }
    Refresh();
}

// Redraws everything from the session, so call it after each change made there. m_filling is a
// plain flag and is cleared at the end: calling this inside another guarded stretch would lift
// that guard too early.
void CWhatIfDlg::Refresh() {
    m_filling = true;
    m_path->Fill(m_session.Rows(), m_session.SelectedRow());
    m_result->Fill(m_session.Results());
    m_question->setText(m_session.Question());
    ShowValueControls();
    m_shownObject = m_session.CurrentObject();
    m_filling = false;
}

// Expects m_filling to be set, since it fills controls whose signals would otherwise change the
// session. With no current question the controls stay as they are.
void CWhatIfDlg::ShowValueControls() {
    const int32_t object = m_session.CurrentObject();
    if (object < 0) return;
    const auto& answers = m_session.Answers();
    const bool given = answers[object].given != 0;
    if (m_session.IsSymbolic()) {
        m_value->hide();
        m_spin->hide();
        m_spin->setEnabled(false);
        m_unknown->hide();
        m_values->show();
        m_values->clear();
        for (const CWhatIfSession::Choice& c : m_session.Choices())
            m_values->addItem(c.text);
        if (m_session.Chosen() >= 0)
            m_values->setCurrentRow(m_session.Chosen());
        else
            m_values->clearSelection();
        m_set->setEnabled(m_session.CanSet());
        m_values->setFocus();
        return;
    }
    m_values->hide();
    m_values->clear();
    m_value->show();
    m_unknown->show();
    const int type = m_session.CurrentType();
    // Type 2 is the integer case; for other types null takes off the validator left by an earlier
    // question.
    m_value->setValidator(type == 2 ? m_digits : nullptr);
    QString shown = m_session.Typed();
    m_dateShown.clear();
    // A date answered earlier, with no typed text kept, is shown from its stored value.
    // m_dateShown remembers that text so that ReadDate can tell an untouched date from an edited
    // one.
    if (m_session.IsDate() && shown.isEmpty() && given && !answers[object].unknown) {
        cstr t;
        m_data->valueName(object, m_session.DateValue(), t, 0, 0);
        m_dateShown = DataToQString(t.c());
        shown = m_dateShown;
    } else if (m_session.IsDate()) {
        m_dateShown = shown;
    }
    // The edit is emptied and disabled when the question has been answered as unknown. A checked
    // box on a question not yet answered leaves it open for typing.
    const bool unknownGiven = m_session.UnknownChecked() && given;
    m_value->setText(unknownGiven ? QString() : shown);
    m_value->setEnabled(!unknownGiven);
    const bool spin = type == 2 && m_session.RangeKnown();
    if (spin) m_spin->SetRange(m_session.Minimum(), m_session.Maximum(), 1.0);
    m_spin->setVisible(spin);
    m_spin->setEnabled(spin && !unknownGiven);
    m_unknown->setChecked(m_session.UnknownChecked());
    m_set->setEnabled(m_session.CanSet());
    // A disabled edit cannot take the focus, so the check box gets it.
    if (unknownGiven)
        m_unknown->setFocus();
    else
        m_value->setFocus();
}

// Returns once the dialog is closed. Without a tree or a project it does nothing, so GetMotor is
// not called on a null project.
void RunWhatIf(CProjectDocument& document, KVIndTree* tree) {
    if (!tree || !document.GetProject()) return;
    CWhatIfDlg dialog(nullptr, tree, document.GetProject()->GetMotor(), &document);
    dialog.DoModal();
}

namespace {
// Links the tree window's command to the dialog. Other ids are ignored, and so is a view whose
// document is not a CProjectDocument, for which the cast gives null.
struct WhatIfPart : CTreeDialogs {
    bool Offers(int id) const override { return id == Cmd::WhatIf; }
    void Run(int id, CGrapherView& view) override {
        if (id != Cmd::WhatIf) return;
        if (auto* doc = qobject_cast<CProjectDocument*>(view.GetDocument()))
            RunWhatIf(*doc, view.GetTree());
    }
};
} // namespace

// The part is static, so the pointer given to Install and to the caller stays valid until the
// program ends; a second call installs the same object.
CTreeDialogs* InstallWhatIf() {
    static WhatIfPart part;
    CTreeDialogs::Install(&part);
    return &part;
}
