/*
 * Builds the records window of a project: a read-only grid in a child frame, fed by a CRecordModel
 * over the project's data base. OpenRecordsWindow makes the view and frame, attaches them to the
 * document and only then calls OnInitialUpdate, which sets the font and creates the model. Later
 * font and name changes arrive through OnUpdate.
 */
#include "windows/records/CExamplesView.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHeaderView>
#include <QMdiArea>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/CDocTemplate.h"
#include "platform/CLongOperation.h"
#include "platform/CProjectDocument.h"
#include "platform/CVorelUpdateHint.h"
#include "platform/CommandIds.h"
#include "platform/ErrorReport.h"
#include "platform/MakeOleFont.h"
#include "platform/VorelFlags.h"
#include "platform/VorelResources.h"
#include "project/KVProject.h"
#include "windows/project/ProjectTexts.h"
#include "windows/records/CRecordModel.h"

namespace {
constexpr int kRecordsFont = 2; // of the project's six window fonts
}

CExamplesView::CExamplesView(CProjectDocument* document) : CProjectWindowView(document) {
    setObjectName(QStringLiteral("RecordsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("RecordsGrid"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // All lines get one fixed height, the font's plus 4 pixels, so the grid need not measure
    // records to lay itself out.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 4);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->hide(); // the ID column numbers the lines
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    layout->addWidget(m_grid);
    // Close closes this window only; the records are not printed, so neither is there a setup.
    OnCommand(Cmd::FileClose, [this] { DestroyFrame(); });
    OnUpdateCommand(Cmd::FilePrintSetup, [](CCmdUI& ui) { ui.Enable(false); });
}

CExamplesView::~CExamplesView() = default;

void CExamplesView::OnInitialUpdate() {
    auto* doc = qobject_cast<CProjectDocument*>(GetDocument());
    KVProject* project = doc ? doc->GetProject() : nullptr;
    if (!project) return;
    SetGridFont();
    // The view is the model's parent and so deletes it. A model whose cursor did not open is kept
    // but not given to the grid, which then stays empty; the errors are reported in either case.
    m_model = new CRecordModel(project->GetDataBase(), project->GetError(), this);
    ReportErrorList(project->GetError());
    if (m_model->IsOpen()) m_grid->setModel(m_model);
}

// Only a change sent without a hint object renews the font, while a names change renews the
// captions with or without one. The model is null until OnInitialUpdate has found a project.
void CExamplesView::OnUpdate(CView* sender, int hint, CObject* hintObject) {
    if ((hint == UpdateCode::FontsChanged || hint == UpdateCode::NamesChanged) && !hintObject)
        SetGridFont();
    if (hint == UpdateCode::NamesChanged && m_model) m_model->RenewCaptions();
    CView::OnUpdate(sender, hint, hintObject);
}

void CExamplesView::SetGridFont() {
    auto* doc = qobject_cast<CProjectDocument*>(GetDocument());
    KVProject* project = doc ? doc->GetProject() : nullptr;
    if (!project) return;
    QFont font;
    const KVLogFont shown = project->GetShownFont(kRecordsFont);
    MakeOleFont(&font, &shown);
    m_grid->setFont(font);
    // The line height does not follow the font by itself, so it is set again with each new font.
    m_grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
}

CExamplesFrame::CExamplesFrame(CDocument* document, CView* view) : CMDIChildFrame(document, view) {
    // The texts must be registered before the title below asks for " - Records".
    RegisterProjectTexts();
    resize(480, 320);
    if (document) OnUpdateFrameTitle(document->GetTitle());
}

void CExamplesFrame::OnUpdateFrameTitle(const QString& documentTitle) {
    if (gProjectClosing) return;
    setWindowTitle(documentTitle + VorelRes::String(ProjectIds::RecordsTitle));
}

void CExamplesFrame::closeEvent(QCloseEvent* event) {
    // Closing the records window leaves the project open.
    if (CLongOperation::Running()) {
        event->ignore();
        return;
    }
    // This calls the Qt class directly, so any close handling in CMDIChildFrame is passed over.
    QMdiSubWindow::closeEvent(event);
}

CProjectWindow* OpenRecordsWindow(CProjectDocument& document) {
    auto* view = new CExamplesView(&document);
    auto* frame = new CExamplesFrame(&document, view);
    // Without a template or work area the frame is still shown, only not inside an MDI area.
    if (CDocTemplate* t = document.GetDocTemplate(); t && t->WorkArea())
        t->WorkArea()->addSubWindow(frame);
    document.AttachSingleWindow(WindowKind::Records, view);
    frame->show();
    view->OnInitialUpdate();
    return view;
}
