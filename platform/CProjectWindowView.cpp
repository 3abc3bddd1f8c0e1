/*
 * Moves frame placements between widgets and the document's records. Showing the view puts an
 * event filter on its frame, and each move, resize, state change or close of that frame refreshes
 * a cached placement. The cache lets the view report a placement even after the frame is gone.
 * Leaving calls WindowClosed once, whether through DestroyFrame or the destructor.
 */
#include "platform/CProjectWindowView.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "platform/CProjectDocument.h"

namespace {
// The platform's show commands.
constexpr int32_t kShowNormal = 1;
constexpr int32_t kShowMinimized = 2;
constexpr int32_t kShowMaximized = 3;
} // namespace

QRect OwnerWorkArea(const QWidget* frame) {
    // An MDI child is not a window in Qt's sense, so it gets the null rectangle here, as does a
    // floating window without a parent.
    if (!frame || !frame->isWindow() || !frame->parentWidget()) return QRect();
    const auto* area = frame->parentWidget()->window()->findChild<QMdiArea*>();
    if (!area) return QRect();
    const QWidget* port = area->viewport();
    return QRect(port->mapToGlobal(QPoint(0, 0)), port->size());
}

void KeepInsideWorkArea(QWidget* frame) {
    const QRect area = OwnerWorkArea(frame);
    if (!frame || area.isEmpty()) return;
    const QRect g = frame->geometry();
    // Capping the size first keeps the upper bounds below from falling under the lower ones, as
    // std::clamp requires. An area 800 wide starting at 100 and a frame 300 wide allow a left edge
    // from 100 to 600.
    const int width = std::min(g.width(), area.width());
    const int height = std::min(g.height(), area.height());
    const int left = std::clamp(g.left(), area.left(), area.left() + area.width() - width);
    const int top = std::clamp(g.top(), area.top(), area.top() + area.height() - height);
    if (QRect(left, top, width, height) != g) frame->setGeometry(left, top, width, height);
}

namespace {
// Where the placement's coordinates start: the owner's work area for a floating window.
QPoint placementOrigin(const QWidget* frame) {
    // A null rectangle has its top left at (0, 0), so other frames are not shifted.
    return OwnerWorkArea(frame).topLeft();
}
} // namespace

bool TakeFramePlacement(const QWidget* frame, KVWindowPlacement* p) {
    if (!frame || !p) return false;
    const QRect r =
        (frame->normalGeometry().isValid() ? frame->normalGeometry() : frame->geometry())
            .translated(-placementOrigin(frame));
    *p = KVWindowPlacement{};
    p->length = KVWindowPlacement::kSize;
    p->showCmd = frame->isMinimized()   ? kShowMinimized
                 : frame->isMaximized() ? kShowMaximized
                                        : kShowNormal;
    p->minX = p->minY = p->maxX = p->maxY = -1;
    p->left = r.left();
    p->top = r.top();
    // Right and bottom are exclusive, unlike QRect::right(): left 10 and width 200 give 210, and
    // ApplyFramePlacement gets the width back by subtraction.
    p->right = r.left() + r.width();
    p->bottom = r.top() + r.height();
    return true;
}

namespace {
constexpr const char* kGivenPlacement = "vorelGivenPlacement";
}

bool HasGivenPlacement(const QWidget* frame) {
    return frame && frame->property(kGivenPlacement).toBool();
}

void ApplyFramePlacement(QWidget* frame, const KVWindowPlacement& p) {
    if (!frame || !p.isUsable()) return;
    frame->setProperty(kGivenPlacement, true);
    frame->setGeometry(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top)
                           .translated(placementOrigin(frame)));
    // The state changes after the geometry is set, so the frame has its normal size to return to.
    if (p.showCmd == kShowMaximized)
        frame->showMaximized();
    else if (p.showCmd == kShowMinimized)
        frame->showMinimized();
}

CProjectWindowView::CProjectWindowView(CProjectDocument* document, QWidget* parent)
    : CView(document, parent), m_doc(document) {}

CProjectWindowView::~CProjectWindowView() {
    // Uses the last cached placement and does not ask the frame, which may itself be going away.
    Leave();
}

QWidget* CProjectWindowView::Frame() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<QMdiSubWindow*>(w)) return w;
    // Outside an MDI area the top-level window is the frame; a view that is itself top-level has
    // none.
    return window() != this ? window() : nullptr;
}

bool CProjectWindowView::GetPlacement(KVWindowPlacement* placement) const {
    if (QWidget* f = Frame()) return TakeFramePlacement(f, placement);
    if (m_hasLast && placement) *placement = m_last;
    return m_hasLast;
}

void CProjectWindowView::SetPlacement(const KVWindowPlacement& placement) {
    ApplyFramePlacement(Frame(), placement);
    Remember();
}

void CProjectWindowView::Activate() {
    QWidget* f = Frame();
    if (!f) return;
    if (f->isMinimized() || f->isMaximized()) f->showNormal();
    f->show();
    f->raise();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(f))
        if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
}

void CProjectWindowView::DestroyFrame() {
    // The placement must be taken before Leave reports it. Deletion waits for the event loop, and
    // the destructor's own Leave then does nothing.
    Remember();
    Leave();
    if (QWidget* f = Frame()) {
        f->hide();
        f->deleteLater();
    }
}

void CProjectWindowView::Remember() {
    if (QWidget* f = Frame()) {
        m_hasLast = TakeFramePlacement(f, &m_last);
        m_lastExtra = TextPaneHeight();
    }
}

void CProjectWindowView::Leave() {
    if (m_left) return;
    // Set before the call, so that a nested Leave cannot report the window twice.
    m_left = true;
    if (m_doc) m_doc->WindowClosed(this, m_hasLast ? &m_last : nullptr, m_lastExtra);
}

void CProjectWindowView::showEvent(QShowEvent* event) {
    CView::showEvent(event);
    QWidget* f = Frame();
    // The view can be put in another frame between two showings, so the filter moves along with
    // it.
    if (f != m_frame) {
        if (m_frame) m_frame->removeEventFilter(this);
        m_frame = f;
        if (f) f->installEventFilter(this);
    }
    Remember();
}

bool CProjectWindowView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_frame) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::Close:
            Remember();
            break;
        default:
            break;
        }
    }
    return CView::eventFilter(watched, event);
}
