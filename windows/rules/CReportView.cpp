/*
 * Shows a result's rich text for editing, stores changes back in the result and prints it.
 * OnInitialUpdate reads the RTF into the text control; KeepEdits writes it back, and saving,
 * closing and destruction all go through it, with the document's modified flag deciding whether
 * there is anything to store. Printing works on a laid-out copy that lives from OnBeginPrinting to
 * OnEndPrinting. SetReport must run before the first load, which CReportFrame::Open sees to.
 */
#include "windows/rules/CReportView.h"

#include <QAbstractTextDocumentLayout>
#include <QCloseEvent>
#include <QMdiArea>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "data/KVBinStream.h"
#include "platform/CDialog.h"
#include "platform/CProjectDocument.h"
#include "platform/CPrompt.h"
#include "platform/CVorelUpdateHint.h"
#include "platform/CommandIds.h"
#include "platform/DataText.h"
#include "platform/KVSysPrintDialog.h"
#include "platform/MakeOleFont.h"
#include "platform/VorelFlags.h"
#include "platform/VorelResources.h"
#include "project/KVProject.h"
#include "project/KVReport.h"
#include "windows/rules/RtfReader.h"
#include "windows/rules/RtfWriter.h"
#include "windows/rules/RulesIds.h"

namespace {
// Document units (pixels at 96 dpi) of a length in twips.
double units(int twips) {
    return twips / RtfText::kTwipsPerUnit;
}

// Border widths in twips, with 0 for no line. Equality decides whether neighbouring paragraphs
// share one box.
struct Borders {
    int top = 0, bottom = 0;
    bool operator==(const Borders&) const = default;
};
Borders bordersOf(const QTextBlock& b) {
    // Before the first and after the last paragraph there is no block, which counts as borderless,
    // so a box at either end of the text is still closed.
    if (!b.isValid()) return {};
    const QTextBlockFormat f = b.blockFormat();
    return {f.intProperty(RtfText::kBorderTop), f.intProperty(RtfText::kBorderBottom)};
}
} // namespace

CReportEdit::CReportEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false); // pasted text comes in plain, in the report's form
    setLineWrapMode(QTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void CReportEdit::DrawBorders(QPainter& painter, QTextDocument& document, const QRectF& clip,
                              double width) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    // The lines reach at least as far as the text: the larger of the caller's width and the
    // document's own is taken.
    width =
        std::max(width, document.textWidth() > 0 ? document.textWidth() : document.size().width());
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        const Borders own = bordersOf(b);
        if (!own.top && !own.bottom) continue;
        const QRectF r = layout->blockBoundingRect(b);
        if (r.bottom() < clip.top() || r.top() > clip.bottom()) continue;
        const double left = r.left() + b.blockFormat().leftMargin();
        const double right = std::max(left, width - document.documentMargin());
        // Three paragraphs in a row with equal borders get one line above the first and one below
        // the third, with none between them.
        if (own.top && !(bordersOf(b.previous()) == own)) {
            // A thin border is drawn at least one unit wide so that it does not fade away.
            painter.setPen(QPen(Qt::black, std::max(1.0, units(own.top))));
            painter.drawLine(QPointF(left, r.top()), QPointF(right, r.top()));
        }
        if (own.bottom && !(bordersOf(b.next()) == own)) {
            painter.setPen(QPen(Qt::black, std::max(1.0, units(own.bottom))));
            painter.drawLine(QPointF(left, r.bottom()), QPointF(right, r.bottom()));
        }
    }
}

void CReportEdit::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    // Blocks are placed in document coordinates, so the painter moves against the scrolling and
    // the clip moves with it: scrolled down by 300, the visible area starts at y = 300 in the
    // document.
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    painter.translate(offset);
    DrawBorders(painter, *document(), QRectF(viewport()->rect()).translated(-offset),
                viewport()->width() + horizontalScrollBar()->value());
}

CReportView::CReportView(CProjectDocument* document, QWidget* parent)
    : CProjectWindowView(document, parent), m_doc(document), m_edit(new CReportEdit(this)) {
    RegisterRulesTexts();
    SetControlId(m_edit, RulesIds::ReportEdit);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    OnCommand(Cmd::EditCopy, [this] { m_edit->copy(); });
    OnCommand(Cmd::EditCut, [this] { m_edit->cut(); });
    OnCommand(Cmd::EditPaste, [this] { m_edit->paste(); });
    OnCommand(Cmd::EditUndo, [this] { m_edit->undo(); });
    OnCommand(Cmd::FileClose, [this] { DestroyFrame(); });
    OnCommand(Cmd::FilePrint, [this] { PrintJob::Print(*this, this); });
    OnCommand(Cmd::FilePrintPreview, [this] { PrintJob::Preview(*this, this); });
}

// The text control is a child widget, and Qt deletes children only in the base destructor, so its
// document can still be read here. After an earlier successful KeepEdits this does nothing.
CReportView::~CReportView() {
    // The project is closing: a refusal was told when it saved.
    KeepEdits(false);
}

void CReportView::SetReport(CProjectDocument* document, KVReport* report) {
    m_doc = document;
    m_report = report;
}

// The result may have been deleted while its window stayed open. Only the pointer is compared with
// the project's results; it must not be followed until this returns true.
bool CReportView::ReportAlive() const {
    KVProject* project = m_doc ? m_doc->GetProject() : nullptr;
    if (!project || !m_report) return false;
    for (int32_t i = 0; i < project->GetResultCount(); ++i)
        if (project->GetResult(i) == m_report) return true;
    return false;
}

void CReportView::OnInitialUpdate() {
    if (!m_report) return;
    const cstr& text = m_report->getText();
    RtfText::Read(QByteArray(text.c(), qsizetype(text.len())), m_edit->document());
    // Loading is not an edit: the flag is cleared so that an untouched report is never rewritten,
    // and the undo history is dropped so that Undo cannot take the loaded text away.
    m_edit->document()->setModified(false);
    m_edit->document()->clearUndoRedoStacks();
    m_edit->moveCursor(QTextCursor::Start);
}

void CReportView::OnUpdate(CView*, int hint, CObject* hintObject) {
    if (hint == UpdateCode::FontsChanged && !hintObject) ApplyResultsFont();
}

void CReportView::ApplyResultsFont() {
    KVProject* project = m_doc ? m_doc->GetProject() : nullptr;
    if (!project) return;
    const KVLogFont font = project->GetShownFont(KVProject::kResultsFont);
    QFont shown;
    MakeOleFont(&shown, &font);
    QTextCharFormat change;
    change.setFontFamilies({shown.family()});
    // The shown font's height is negative: minus tenths of a point.
    change.setFontPointSize(double(-font.lfHeight) / 10.0);
    // Bold, italic and underline stay; the user's selection too.
    const QTextCursor kept = m_edit->textCursor();
    // Merging the font marks the document as modified. The earlier state is put back below, so a
    // font change alone does not cause the report to be stored.
    const bool modified = m_edit->document()->isModified();
    QTextCursor all(m_edit->document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(change);
    m_edit->setTextCursor(kept);
    m_edit->document()->setModified(modified);
}

void CReportView::StoreEdits() {
    KeepEdits(true);
}

// True also means there was nothing to keep, either because the text is unedited or because the
// report is gone. On a refusal the modified flag stays set, so the next save or close tries again.
bool CReportView::KeepEdits(bool tell) {
    if (!m_edit->document()->isModified() || !ReportAlive()) return true;
    const QByteArray rtf = RtfText::Write(*m_edit->document());
    // A text the project file could not read back would make every save fail.
    if (rtf.size() > KVBinStream::kMaxString) {
        if (tell) Prompt::MessageBoxId(RulesIds::EditTooLong, Prompt::OK, Prompt::Exclamation);
        return false;
    }
    m_report->setText(std::string(rtf.constData(), size_t(rtf.size())).c_str());
    // Cleared only after the report has taken the text, so a following call returns early and does
    // not mark the project as changed a second time.
    m_edit->document()->setModified(false);
    if (m_doc) m_doc->SetModifiedFlag(true);
    return true;
}

void CReportView::DestroyFrame() {
    // An edit the project cannot keep stays in its window until it is shortened or undone; a
    // closing project told the refusal when it saved.
    const bool closing = gProjectClosing || (m_doc && m_doc->IsClosing());
    // KeepEdits comes first in the condition so that it runs in both cases; while closing it stays
    // silent and its refusal does not hold the window.
    if (!KeepEdits(!closing) && !closing) return;
    CProjectWindowView::DestroyFrame();
}

bool CReportView::CanClose() {
    return KeepEdits(true);
}

bool CReportView::OnPreparePrinting(CPrintInfo&) {
    return true;
}

// Lays the text out for the paper before any page is drawn. Without a usable printer the paper
// stays 12240 by 15840 twips, which is 8.5 by 11 inches.
void CReportView::OnBeginPrinting(CPrintInfo& info) {
    m_pageStarts.assign(1, 0);
    m_paperWidth = 12240;
    m_paperHeight = 15840;
    if (QPrinter* printer = info.printer) {
        const QRectF paper = printer->paperRect(QPrinter::DevicePixel);
        if (printer->resolution() > 0 && paper.width() > 0 && paper.height() > 0) {
            // Printer dots become twips at 1440 to the inch: 5100 dots at 600 dpi are 8.5 inches,
            // or 12240 twips.
            m_paperWidth = int(paper.width() * 1440 / printer->resolution());
            m_paperHeight = int(paper.height() * 1440 / printer->resolution());
        }
    }
    // A copy is laid out, so the page size and margin set here do not disturb the text in the
    // window.
    m_printed.reset(m_edit->document()->clone());
    // The text takes the paper less the margins; a page never has less than an inch of text.
    const double width = units(std::max(1440, m_paperWidth - kLeftMargin - kRightMargin));
    const double height = units(std::max(1440, m_paperHeight - kTopMargin - kBottomMargin));
    // The paper margins are already taken off above and are added as a shift in OnPrint; a
    // document margin would come on top of them.
    m_printed->setDocumentMargin(0);
    m_printed->setPageSize(QSizeF(width, height));
    // The page count depends on the page size, so it is read only after the size is set.
    m_pageCount = std::max(1, m_printed->pageCount());
    for (int page = 1; page < m_pageCount; ++page)
        m_pageStarts.push_back(int(page * height));
}

void CReportView::OnPrepareDC(CPrintInfo& info) {
    if (int(info.pages.currentPage) > m_pageCount) info.continuePrinting = false;
}

// Draws one page in two coordinate systems: header and footer in twips from the paper's corner,
// then the text in document units from the margin corner. The order of the shifts and scales
// matters, as each works in the units left by the one before.
void CReportView::OnPrint(CPrintInfo& info) {
    QPainter* painter = info.painter;
    QPrinter* printer = info.printer;
    if (!painter || !m_printed) return;
    const int page = int(info.pages.currentPage);
    if (page < 1 || page > m_pageCount) {
        info.continuePrinting = false;
        return;
    }
    painter->save();
    // From twips on the paper to the painter, whose origin is the printable area's corner.
    const double dpi = printer && printer->resolution() > 0 ? printer->resolution() : 96.0;
    const double scale = dpi / 1440.0;
    if (printer) {
        const QRectF paper = printer->paperRect(QPrinter::DevicePixel);
        const QRectF printable = printer->pageRect(QPrinter::DevicePixel);
        // This shift is in printer dots and therefore comes before the scaling to twips.
        painter->translate(paper.topLeft() - printable.topLeft());
    }
    painter->scale(scale, scale);

    const int textWidth = m_paperWidth - kLeftMargin - kRightMargin;
    QFont header;
    // A pixel is one twip under this scale, so 200 means a 10 point font.
    header.setPixelSize(200);
    painter->setFont(header);
    // A pen of width 0 is drawn one dot wide whatever the scale.
    painter->setPen(QPen(painter->pen().color(), 0));
    const QString title = m_doc ? m_doc->GetTitle() : QString();
    const QRectF headerLine(kLeftMargin, 300, textWidth, 200);
    painter->drawText(headerLine, Qt::AlignLeft | Qt::AlignTop,
                      VorelRes::String(RulesIds::ReportHeader));
    painter->drawText(headerLine, Qt::AlignRight | Qt::AlignTop, title);
    painter->drawLine(QPointF(kLeftMargin, 530), QPointF(kLeftMargin + textWidth, 530));
    const double footerTop = m_paperHeight - 500;
    // The box ends at the middle of the text width and the number is aligned right, so it finishes
    // at the centre line.
    painter->drawText(QRectF(kLeftMargin, footerTop, textWidth / 2.0, 200),
                      Qt::AlignRight | Qt::AlignTop, QString::number(page));
    painter->drawLine(QPointF(kLeftMargin, footerTop - 30),
                      QPointF(kLeftMargin + textWidth, footerTop - 30));

    // The page's share of the laid-out text, in document units.
    painter->translate(kLeftMargin, kTopMargin);
    painter->scale(RtfText::kTwipsPerUnit, RtfText::kTwipsPerUnit);
    const QSizeF pageSize = m_printed->pageSize();
    // Pages are equal slices of one tall layout. Page 2 on the default paper shows units 864 to
    // 1728, moved up by 864 so that the slice starts at the top margin.
    const double top = (page - 1) * pageSize.height();
    painter->translate(0, -top);
    const QRectF clip(0, top, pageSize.width(), pageSize.height());
    m_printed->drawContents(painter, clip);
    // drawContents clips only its own drawing, so the clip is set again for the borders; otherwise
    // the lines of a paragraph that crosses the page end could run into the margin.
    painter->setClipRect(clip);
    CReportEdit::DrawBorders(*painter, *m_printed, clip);
    painter->restore();
    // The last page ends the job here, while OnPrepareDC stops a page number beyond the count
    // before it is drawn.
    if (page >= m_pageCount) info.continuePrinting = false;
}

void CReportView::OnEndPrinting(CPrintInfo&) {
    m_printed.reset();
    m_pageStarts.clear();
    m_pageCount = 0;
}

CReportFrame::CReportFrame(CProjectDocument* document, CReportView* view)
    : CMDIChildFrame(document, view), m_doc(document), m_view(view) {}

// The result's name is read through its pointer, so the title is left alone once the document is
// closing.
void CReportFrame::OnUpdateFrameTitle(const QString& documentTitle) {
    if (m_doc && m_doc->IsClosing()) return;
    KVReport* report = m_view ? m_view->GetReport() : nullptr;
    setWindowTitle(report ? documentTitle + QStringLiteral(" - ") + DataToQString(report->getName())
                          : documentTitle);
}

void CReportFrame::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open with its edits when the text is too long to store;
    // the user has then already been told.
    if (m_view && !m_view->CanClose()) {
        event->ignore();
        return;
    }
    CMDIChildFrame::closeEvent(event);
}

// Arguments are checked before anything is created, so a null return leaves no window behind. The
// report is set before the title and the first load, since both read it.
CReportFrame* CReportFrame::Open(CProjectDocument& document, KVReport* report, QMdiArea* area) {
    if (!report || !area) return nullptr;
    auto* view = new CReportView(&document);
    auto* frame = new CReportFrame(&document, view);
    area->addSubWindow(frame);
    // Half the work area, but at least 360 by 260: an area of 1000 by 400 gives a window of 500 by
    // 260.
    frame->resize(std::max(360, area->width() / 2), std::max(260, area->height() / 2));
    view->SetReport(&document, report);
    document.AttachWindowLayout(WindowKind::Result, view, report->getName());
    frame->OnUpdateFrameTitle(document.GetTitle());
    frame->show();
    view->OnInitialUpdate();
    return frame;
}
