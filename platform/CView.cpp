/*
 * Ties views to their document and frames to both. A view registers with its document when
 * constructed and unregisters when destroyed, unless DetachDocument cleared the pointer before. A
 * frame shows one view or several panes, follows the document's title, and on closing decides
 * whether only the window goes or the document with it.
 */
#include "platform/CView.h"

#include <QCloseEvent>
#include <QShortcut>

#include "platform/CDocument.h"
#include "platform/CLongOperation.h"
#include "platform/CShellServices.h"

CView::CView(CDocument* document, QWidget* parent) : QWidget(parent), m_document(document) {
    if (m_document) m_document->AddView(this);
}

CView::~CView() {
    if (m_document) m_document->RemoveView(this);
}

void CView::OnUpdate(CView*, int, CObject*) {
    update();
}

void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}

CMDIChildFrame::CMDIChildFrame(CDocument* document, CView* view)
    : m_document(document), m_view(view) {
    setAttribute(Qt::WA_DeleteOnClose);
    if (view) setWidget(view);
    if (document) {
        // Inside the constructor a call of OnUpdateFrameTitle would not reach an override in a
        // derived frame; later title changes do reach it, through the lambda.
        setWindowTitle(document->GetTitle());
        connect(document, &CDocument::titleChanged, this,
                [this](const QString& title) { OnUpdateFrameTitle(title); });
    }
}

void CMDIChildFrame::OnUpdateFrameTitle(const QString& documentTitle) {
    setWindowTitle(documentTitle);
}

void CMDIChildFrame::SetContent(CView* view, QWidget* content, std::vector<CView*> panes) {
    m_view = view;
    m_panes = std::move(panes);
    if (content) setWidget(content);
}

CView* CMDIChildFrame::GetActiveView() const {
    // The frame's focus child: the pane that has, or last had, the focus inside this frame.
    if (QWidget* focus = focusWidget())
        for (CView* pane : m_panes)
            if (pane == focus || pane->isAncestorOf(focus)) return pane;
    // No focus child, or one outside the panes: the main view answers.
    return m_view;
}

void CMDIChildFrame::AddAccelerator(const QKeySequence& key, int commandId) {
    auto* shortcut = new QShortcut(key, this);
    // Limits the key to this frame, so two open frames can bind the same key without ambiguity.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [commandId] { Shell::RouteCommand(commandId); });
}

void CMDIChildFrame::closeEvent(QCloseEvent* event) {
    if (CLongOperation::Running()) {
        event->ignore();
        return;
    }
    // Closing the last frame of a document closes the document.
    CDocument* doc = m_view ? m_view->GetDocument() : nullptr;
    // Stays true only when every view of the document lies inside this frame. Without a main view
    // it is false and just the window closes.
    bool lastFrame = doc != nullptr;
    if (doc)
        for (CView* v : doc->Views())
            if (!isAncestorOf(v)) lastFrame = false;
    if (lastFrame) {
        if (!doc->SaveModified()) {
            event->ignore();
            return;
        }
        event->ignore(); // the document closes its frames itself
        doc->OnCloseDocument();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}
