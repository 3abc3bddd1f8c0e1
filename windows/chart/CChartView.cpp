/*
 * Shows one picture of the project in an MDI window and carries the user's actions to it.
 * OpenChartWindow makes the view and its frame, and the view's first update makes the control,
 * which ChartFiller fills from the picture. After that a font change touches only the fonts,
 * printing goes to the control, and an edited title comes back through a callback that renames the
 * picture and its window layout. The picture has to be set before the first update, because later
 * updates do not fill the control again.
 */
#include "windows/chart/CChartView.h"

#include <QMdiArea>
#include <QPrinter>
#include <QVBoxLayout>

#include "platform/CDocTemplate.h"
#include "platform/CPrintJob.h"
#include "platform/CProjectDocument.h"
#include "platform/CPrompt.h"
#include "platform/CVorelUpdateHint.h"
#include "platform/CommandIds.h"
#include "platform/DataText.h"
#include "platform/ErrorReport.h"
#include "platform/VorelFlags.h"
#include "project/KVChartData.h"
#include "project/KVProject.h"
#include "windows/chart/ChartFiller.h"
#include "windows/chart/QtChartControl.h"
#include "windows/project/ProjectTexts.h"

namespace {
constexpr int kControlId = 2101;
constexpr int kPicturesFont = 5; // of the project's six window fonts
} // namespace

CChartView::CChartView(CProjectDocument* document) : CProjectWindowView(document), m_doc(document) {
    OnCommand(Cmd::FileClose, [this] { DestroyFrame(); });
    OnCommand(Cmd::FilePrint, [this] { Print(); });
    OnCommand(Cmd::FilePrintSetup, [this] { PrintSetup(); });
}

// Defined here because QPrinter is a complete type in this file; the header only declares it, and
// the unique_ptr needs the whole class to delete it.
CChartView::~CChartView() = default;

void CChartView::SetChartData(CProjectDocument* document, KVChartData* chart) {
    m_doc = document;
    m_chart = chart;
}

void CChartView::OnInitialUpdate() {
    // The control is made and filled once; a repeated call only refreshes the frame's title.
    if (!m_control) {
        m_control = new QtChartControl(this);
        m_control->setObjectName(QStringLiteral("Chart"));
        m_control->setProperty("controlId", kControlId);
        m_control->setGeometry(rect().adjusted(-1, -1, 1, 1));
        m_control->onTitleEdited = [this] { TitleEdited(); };
        m_control->show();
        Fill();
    }
    UpdateFrameTitle();
}

void CChartView::resizeEvent(QResizeEvent* event) {
    CProjectWindowView::resizeEvent(event);
    // A resize can arrive before the first update has made the control.
    if (m_control) m_control->setGeometry(rect());
}

int CChartView::Fill() {
    // With no control or no picture nothing is done, and the 0 returned is the same as for
    // success.
    if (!m_control || !m_chart) return 0;
    KVProject* project = m_doc ? m_doc->GetProject() : nullptr;
    const KVLogFont font =
        project ? project->GetShownFont(kPicturesFont) : KVProject::DefaultFont(kPicturesFont);
    const int result = ChartFiller::fill(*m_control, *m_chart, ChartEnvironment::fromDesktop(font));
    if (project) ReportErrorList(project->GetError());
    return result;
}

void CChartView::ApplyFonts() {
    if (!m_control || !m_chart) return;
    KVProject* project = m_doc ? m_doc->GetProject() : nullptr;
    const KVLogFont font =
        project ? project->GetShownFont(kPicturesFont) : KVProject::DefaultFont(kPicturesFont);
    ChartFiller::applyFonts(*m_control, *m_chart, font);
}

void CChartView::OnUpdate(CView* sender, int hint, CObject* hintObject) {
    if (hint == UpdateCode::FontsChanged && !hintObject) ApplyFonts();
    CView::OnUpdate(sender, hint, hintObject);
}

bool CChartView::Print() {
    if (!m_control) return false;
    if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // m_printer lives as long as the window, so the dialog starts from what an earlier Print or
    // Print Setup left in it. A false answer ends the call with nothing drawn.
    if (!PrintJob::AskPrinter(*m_printer, false, this)) return false;
    m_control->print(*m_printer);
    return true;
}

bool CChartView::PrintSetup() {
    if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return PrintJob::AskPrinter(*m_printer, true, this);
}

void CChartView::TitleEdited() {
    if (!m_control || !m_chart) return;
    KVProject* project = m_doc ? m_doc->GetProject() : nullptr;
    // Copied before the call below can rename the picture; the window layout is still filed under
    // the old name and needs both.
    const std::string oldName = m_chart->getName();
    switch (ChartFiller::takeEditedTitle(*m_control, *m_chart, project)) {
    case ChartFiller::kRenamed:
        if (m_doc) {
            m_doc->RenameWindowLayout(WindowKind::Picture, oldName.c_str(), m_chart->getName());
            if (CProjectOutline* outline = m_doc->ProjectView()) outline->ItemsChanged();
        }
        break;
    case ChartFiller::kNotLatin1:
        RegisterProjectTexts();
        Prompt::MessageBoxId(ProjectIds::NameNotLatin, Prompt::OK, Prompt::Exclamation);
        break;
    case ChartFiller::kNameTaken:
        // No message and no rename here: takeEditedTitle has already put the name in force back
        // into the control.
        break;
    }
    UpdateFrameTitle();
}

void CChartView::UpdateFrameTitle() {
    if (auto* frame = qobject_cast<CChartFrame*>(Frame()))
        frame->OnUpdateFrameTitle(m_doc ? m_doc->GetTitle() : QString());
}

CChartFrame::CChartFrame(CProjectDocument* document, CChartView* view)
    : CMDIChildFrame(document, view), m_doc(document), m_view(view) {
    resize(560, 400);
}

void CChartFrame::OnUpdateFrameTitle(const QString& documentTitle) {
    if (gProjectClosing || !m_view || !m_view->GetChartData()) return;
    setWindowTitle(documentTitle + QStringLiteral(" - ") +
                   DataToQString(m_view->GetChartData()->getName()));
}

CProjectWindow* OpenChartWindow(CProjectDocument& document, KVChartData* chart) {
    if (!chart) return nullptr;
    auto* view = new CChartView(&document);
    // The order counts: the picture is set first because OnInitialUpdate fills from it, and the
    // frame is made before that call so that UpdateFrameTitle has one to write to.
    view->SetChartData(&document, chart);
    auto* frame = new CChartFrame(&document, view);
    if (CDocTemplate* t = document.GetDocTemplate(); t && t->WorkArea())
        t->WorkArea()->addSubWindow(frame);
    document.AttachWindowLayout(WindowKind::Picture, view, chart->getName());
    frame->show();
    view->OnInitialUpdate();
    return view;
}
