/*
 * Ties views and their frames to a document. A view registers itself when built and removes itself
 * when destroyed, so the document's view list follows the living views. A frame shows the
 * document's title and, when closed, uses that list to decide whether the document closes too.
 */
#include "app/platform/CView.h"

#include <QCloseEvent>

#include "app/platform/CDocument.h"
#include "app/platform/CLongOperation.h"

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
    // The frame becomes the view's ancestor, which the test in closeEvent relies on.
    if (view) setWidget(view);
    if (document) {
        setWindowTitle(document->GetTitle());
        connect(document, &CDocument::titleChanged, this,
                [this](const QString& title) { OnUpdateFrameTitle(title); });
    }
}

void CMDIChildFrame::OnUpdateFrameTitle(const QString& documentTitle) {
    setWindowTitle(documentTitle);
}

void CMDIChildFrame::closeEvent(QCloseEvent* event) {
    // No frame closes while a long operation runs.
    if (CLongOperation::Running()) {
        event->ignore();
        return;
    }
    // Closing the last frame of a document closes the document.
    CDocument* doc = m_view ? m_view->GetDocument() : nullptr;
    bool lastFrame = doc != nullptr;
    // One view outside this frame keeps the document open; several views inside the same frame do
    // not.
    if (doc)
        for (CView* v : doc->Views())
            if (!isAncestorOf(v)) lastFrame = false;
    if (lastFrame) {
        // A false answer calls the closing off, and the frame stays.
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
