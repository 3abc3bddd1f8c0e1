/*
 * Shows the project's attribute dictionary as a list, and lets the user edit a definition or print
 * them all. Rows are added in dictionary order but can be sorted later, so the code text in column
 * 0, not the row number, ties a row to its object. An edit works on a copy of the dictionary,
 * which replaces the database's own only when the dialog returns true; the document is then told
 * and the one row is rewritten. OpenObjectsWindow builds view and frame and calls OnInitialUpdate
 * last, which sets the font, the columns and the rows in that order.
 */
#include "windows/objects/CAttributesView.h"

#include <QHeaderView>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QVBoxLayout>
#include <memory>

#include "data/KVAttributeArray.h"
#include "data/KVDataBase.h"
#include "platform/CDocTemplate.h"
#include "platform/CLongOperation.h"
#include "platform/CPrintJob.h"
#include "platform/CProjectDocument.h"
#include "platform/CReportListCtrl.h"
#include "platform/CVorelUpdateHint.h"
#include "platform/CommandIds.h"
#include "platform/DataText.h"
#include "platform/MakeOleFont.h"
#include "platform/VorelFlags.h"
#include "platform/VorelResources.h"
#include "project/KVProject.h"
#include "util/KVStrList.h"
#include "util/winpcostream.h"
#include "windows/project/CAttributeRows.h"
#include "windows/project/CProjectPrintout.h"
#include "windows/project/ProjectTexts.h"

namespace {
constexpr int kObjectsFont = 1; // of the project's six window fonts
constexpr int kColumnWidths[] = {125, 125, 125, 400};

// Null when the view's document is not a CProjectDocument, so each caller tests the result before
// using it.
KVProject* projectOf(const CView* view) {
    auto* doc = qobject_cast<CProjectDocument*>(view->GetDocument());
    return doc ? doc->GetProject() : nullptr;
}

// The objects' definitions under their heading, one job for every window that prints them.
class ObjectsPrint : public CPrintClient {
public:
    explicit ObjectsPrint(KVProject* project) : m_project(project) {}
    void OnBeginPrinting(CPrintInfo& info) override {
        // The job exists from here to OnEndPrinting. OnPrepareDC and OnPrint use it without a
        // test, so they may run only between the two.
        m_job = std::make_unique<CPrintoutStreams>(info, "Arial", 12);
    }
    void OnPrepareDC(CPrintInfo& info) override { m_job->PrepareDC(info); }
    void OnPrint(CPrintInfo& info) override {
        m_job->BeginPage(info, m_project);
        // When ReplayPage returns true the page is finished without running the printout again.
        // EndPage is called on both paths.
        if (m_job->ReplayPage()) {
            m_job->EndPage();
            return;
        }
        CProjectPrintout printout(m_project);
        printout.PrintHeading(1, CProjectPrintout::Titles(), m_job->Out(), true);
        m_job->Out() << FO_TAB;
        printout.PrintObjects(m_job->Out());
        m_job->Out() << FO_ENDTAB;
        m_job->EndPage();
    }
    void OnEndPrinting(CPrintInfo&) override { m_job.reset(); }

private:
    KVProject* m_project;
    std::unique_ptr<CPrintoutStreams> m_job;
};
} // namespace

CAttributesView::ObjectDialog& CAttributesView::ObjectDialogHook() {
    // The hook starts empty and is returned by reference, so the provider of the dialogs assigns
    // to it. While it is empty, EditSelectedObject opens nothing.
    static ObjectDialog hook;
    return hook;
}

CAttributesView::CAttributesView(CProjectDocument* document) : CProjectWindowView(document) {
    RegisterProjectTexts();
    setObjectName(QStringLiteral("ObjectsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new CReportListCtrl(this);
    m_list->setObjectName(QStringLiteral("ObjectsList"));
    // Key presses go to the focused list rather than to this view; the filter lets eventFilter see
    // Enter first.
    m_list->installEventFilter(this);
    layout->addWidget(m_list);
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { EditSelectedObject(); });
    // The titles are not buttons; a column click the list does report sorts by that column.
    m_list->header()->setSectionsClickable(false);
    m_list->SetHeaderSorting(true);
    connect(m_list, &CReportListCtrl::ColumnDragEnded, this,
            [this] { m_list->StoreColumnWidths(true); });
    OnCommand(Cmd::FilePrint, [this] { Print(false); });
    OnCommand(Cmd::FilePrintPreview, [this] { Print(true); });
    // Close closes this window only, not the project.
    OnCommand(Cmd::FileClose, [this] { DestroyFrame(); });
}

CAttributesView::~CAttributesView() = default;

void CAttributesView::OnInitialUpdate() {
    SetListFont();
    KVStrList titles;
    // The resource holds all titles in one string separated by commas, so a title cannot contain a
    // comma itself. Their order must match kColumnWidths and the texts from RowTexts.
    for (const QString& t : VorelRes::String(ProjectIds::ObjectColumns).split(QLatin1Char(','))) {
        std::string title;
        QStringToData(t, &title);
        titles.add(title.c_str());
    }
    m_list->SetColumns(&titles, kColumnWidths);
    FillList();
}

void CAttributesView::OnUpdate(CView* sender, int hint, CObject* hintObject) {
    // The font is read again only for a hint that comes without an object. The hint goes on to
    // CView in either case.
    if (hint == UpdateCode::FontsChanged && !hintObject) SetListFont();
    CView::OnUpdate(sender, hint, hintObject);
}

void CAttributesView::SetListFont() {
    KVProject* project = projectOf(this);
    if (!project) return;
    QFont font;
    const KVLogFont shown = project->GetShownFont(kObjectsFont);
    MakeOleFont(&font, &shown);
    m_list->setFont(font);
    setFont(font);
}

void CAttributesView::FillList() {
    m_list->DeleteAllRows();
    KVProject* project = projectOf(this);
    if (!project || !project->GetDataBase()) return;
    const KVAttributeArray& dictionary = project->GetDataBase()->getAttributeArray();
    m_list->setUpdatesEnabled(false);
    for (int32_t i = 0; i < dictionary.getCount(); ++i) {
        // The list owns the row once AddRow returns 0; on any other result it is still ours and is
        // deleted here.
        auto* row = new QStringList(CAttributeRows::RowTexts(dictionary, i));
        if (m_list->AddRow(row) != 0) delete row;
    }
    m_list->setUpdatesEnabled(true);
}

void CAttributesView::RefreshRow(int object) {
    KVProject* project = projectOf(this);
    if (!project || !project->GetDataBase()) return;
    const KVAttributeArray& dictionary = project->GetDataBase()->getAttributeArray();
    if (object < 0 || object >= dictionary.getCount()) return;
    // The row showing the object: after a sort it is found by its code.
    const QString code = DataToQString(dictionary.getName(object));
    // Starts from the object's dictionary index and keeps it when no row shows the code.
    int row = object;
    for (int r = 0; r < m_list->GetItemCount(); ++r)
        if (m_list->GetRowData(r)->value(0) == code) {
            row = r;
            break;
        }
    KVStrList texts;
    for (const QString& t : CAttributeRows::RowTexts(dictionary, object)) {
        std::string bytes;
        QStringToData(t, &bytes);
        texts.add(bytes.c_str());
    }
    m_list->SetRowTexts(row, &texts);
}

void CAttributesView::EditSelectedObject() {
    T_KVList<int32_t> selected;
    KVProject* project = projectOf(this);
    // With nothing selected the method leaves here, which is what makes selected[0] below valid.
    if (m_list->GetSelectedRows(&selected) == 0 || !project || !project->GetDataBase()) {
        m_list->setFocus();
        return;
    }
    KVDataBase* base = project->GetDataBase();
    // After a sort the row number is not the dictionary index, so the object is looked up by the
    // code its row shows.
    const QString code = m_list->GetRowData(selected[0])->value(0);
    int object = -1;
    const KVAttributeArray& dictionary = base->getAttributeArray();
    for (int32_t i = 0; i < dictionary.getCount(); ++i)
        if (DataToQString(dictionary.getName(i)) == code) object = i;
    auto& dialog = ObjectDialogHook();
    // An object that was not found gets type -1. Only types 0 to 6, the ones TypeName looks up
    // directly, open the dialog.
    const int32_t type = object >= 0 ? dictionary.getType(object) : -1;
    if (object >= 0 && type >= 0 && type <= 6 && dialog) {
        KVAttributeArray edited(dictionary);
        if (dialog(&edited, object)) {
            base->setAttributeArray(edited);
            auto* doc = qobject_cast<CProjectDocument*>(GetDocument());
            if (!gProjectClosing && doc) doc->OnNamesChanged(this);
            // Has to follow setAttributeArray, because RefreshRow reads the texts from the
            // database's dictionary again.
            RefreshRow(object);
        }
    }
    m_list->setFocus();
}

void CAttributesView::Print(bool preview) {
    KVProject* project = projectOf(this);
    if (!project) return;
    ObjectsPrint job(project);
    if (preview)
        PrintJob::Preview(job, this);
    else
        PrintJob::Print(job, this);
}

bool CAttributesView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditSelectedObject();
            // Returning true consumes the key, so the list does not handle Enter as well.
            return true;
        }
    }
    return CProjectWindowView::eventFilter(watched, event);
}

CAttributesFrame::CAttributesFrame(CDocument* document, CView* view)
    : CMDIChildFrame(document, view) {
    RegisterProjectTexts();
    resize(560, 300);
    // Sets the first title; a frame made without a document has none until OnUpdateFrameTitle is
    // called.
    if (document) OnUpdateFrameTitle(document->GetTitle());
}

void CAttributesFrame::OnUpdateFrameTitle(const QString& documentTitle) {
    if (gProjectClosing) return;
    setWindowTitle(documentTitle + VorelRes::String(ProjectIds::ObjectsTitle));
}

void CAttributesFrame::closeEvent(QCloseEvent* event) {
    // Closing the objects window leaves the project open.
    if (CLongOperation::Running()) {
        // An ignored close event keeps the window open while a long operation runs.
        event->ignore();
        return;
    }
    // Calls QMdiSubWindow directly, past CMDIChildFrame, so that whatever the direct base class
    // does on closing is not run for this window.
    QMdiSubWindow::closeEvent(event);
}

CProjectWindow* OpenObjectsWindow(CProjectDocument& document) {
    auto* view = new CAttributesView(&document);
    auto* frame = new CAttributesFrame(&document, view);
    // Without a template or a work area the frame is simply shown as a window of its own.
    if (CDocTemplate* t = document.GetDocTemplate(); t && t->WorkArea())
        t->WorkArea()->addSubWindow(frame);
    document.AttachSingleWindow(WindowKind::Objects, view);
    frame->show();
    view->OnInitialUpdate();
    return view;
}
