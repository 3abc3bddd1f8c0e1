/*
 * Shows the reduced tree and turns mouse drags on it into scrolling of the tree window. Attach
 * registers the view with the manager, which does the drawing; the grapher gets the view's size
 * and holds the one current drag context. The mouse handlers start, feed and finish that context,
 * and Detach must run while grapher and manager still exist, at the latest from the destructor.
 */
#include "windows/browser/CGrReducedView.h"

#include <QMouseEvent>
#include <QPainter>

#include "graph/KVDragContext.h"
#include "graph/KVGrManager.h"
#include "graph/KVTreeGrapher.h"
#include "windows/browser/CGrReducedFrame.h"

CGrReducedView::CGrReducedView(CProjectDocument* document, QWidget* parent)
    : CProjectWindowView(document, parent) {
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setMinimumSize(1, 1);
}

CGrReducedView::~CGrReducedView() {
    Detach();
}

void CGrReducedView::Attach(KVTreeGrapher* grapher, KVGrManager* manager) {
    m_grapher = grapher;
    m_manager = manager;
    if (m_manager) m_manager->attachReducedView(this);
    OnInitialUpdate();
}

// May be called twice: the first call clears m_manager, so the one from the destructor then
// returns at once.
void CGrReducedView::Detach() {
    if (!m_manager) return;
    // A drag of the overview still in progress ends with it.
    if (Dragging()) {
        // This has to come before m_grapher is cleared, since the context is reached through it.
        delete m_grapher->getMouseDrag();
        m_grapher->setMouseDrag(nullptr);
    }
    // Another view may have become the manager's overview meanwhile; only this view's own
    // registration is undone.
    if (m_manager->getReducedDevice().getView() == this) m_manager->detachReducedView();
    m_manager = nullptr;
    m_grapher = nullptr;
}

void CGrReducedView::OnInitialUpdate() {
    if (m_grapher) m_grapher->updateReduction(getClientRect());
}

CGrReducedFrame* CGrReducedView::GetReducedFrame() const {
    return qobject_cast<CGrReducedFrame*>(window());
}

KVRect CGrReducedView::getClientRect() const {
    return KVRect(0, 0, width(), height());
}

void CGrReducedView::invalidate(bool) {
    update();
}

void CGrReducedView::prepareDC(QPainter& painter, const KVPrintInfo*) {
    // Window and viewport are the same rectangle, so drawing units equal view pixels, the units of
    // getClientRect and the mouse points.
    painter.setWindow(rect());
    painter.setViewport(rect());
    painter.setBackgroundMode(Qt::TransparentMode);
}

void CGrReducedView::paintEvent(QPaintEvent*) {
    if (!m_manager) return;
    QPainter painter(this);
    prepareDC(painter, nullptr);
    m_manager->drawReduced(&painter);
}

void CGrReducedView::resizeEvent(QResizeEvent* event) {
    CProjectWindowView::resizeEvent(event);
    if (m_grapher) m_grapher->updateReduction(getClientRect());
}

bool CGrReducedView::Dragging() const {
    // Only a drag of the overview: the tree window's rubber band is not ours to move.
    const KVDragContext* drag = m_grapher ? m_grapher->getMouseDrag() : nullptr;
    return drag && drag->getFunction() == &KVGrapher::dragScroll;
}

void CGrReducedView::MousePress(const QPoint& at, Qt::MouseButton button) {
    // The grapher has room for one drag, so a press is ignored while any drag is in progress,
    // including one begun in the tree window.
    if (button != Qt::LeftButton || !m_grapher || m_grapher->getMouseDrag()) return;
    // The constructor runs the first phase of the drag.
    auto* drag = new KVDragContext(KVPoint(at.x(), at.y()), &KVGrapher::dragScroll, nullptr,
                                   nullptr, m_grapher);
    m_grapher->setMouseDrag(drag);
    setCursor(Qt::CrossCursor);
    // With the mouse grabbed, moves and the release still arrive here when the pointer leaves the
    // small window.
    grabMouse();
}

void CGrReducedView::MouseMove(const QPoint& at, Qt::KeyboardModifiers mods) {
    if (!Dragging()) return;
    // Ctrl is read again at each move, so pressing or letting go of it takes effect during the
    // drag.
    m_grapher->setDrawWhileScrolling((mods & Qt::ControlModifier) ? 1 : 0);
    m_grapher->getMouseDrag()->drag(KVPoint(at.x(), at.y()));
}

void CGrReducedView::MouseRelease(const QPoint& at) {
    if (!Dragging()) return;
    setCursor(Qt::ArrowCursor);
    // The grab is given up first; after the release below the context must not be touched again.
    releaseMouse();
    // The drag function deletes the context at its last phase.
    m_grapher->getMouseDrag()->release(KVPoint(at.x(), at.y()));
}

void CGrReducedView::mousePressEvent(QMouseEvent* event) {
    MousePress(event->position().toPoint(), event->button());
}

void CGrReducedView::mouseMoveEvent(QMouseEvent* event) {
    MouseMove(event->position().toPoint(), event->modifiers());
}

void CGrReducedView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) MouseRelease(event->position().toPoint());
}
