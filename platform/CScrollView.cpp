/*
 * Shows a window onto a drawing of a given size, with the painting left to the onDraw callback.
 * The scroll bars themselves hold the position in pixels, and their ranges are recomputed when the
 * drawing's size or the view's changes.
 */
#include "platform/CScrollView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

CScrollView::CScrollView(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

void CScrollView::SetScrollSizes(int width, int height) {
    m_sizes = QSize(std::max(width, 1), std::max(height, 1));
    UpdateBars();
}

QPoint CScrollView::GetScrollPosition() const {
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// The bars limit the values to their ranges, so a point outside ends at the nearest edge.
void CScrollView::ScrollToPosition(const QPoint& p) {
    horizontalScrollBar()->setValue(p.x());
    verticalScrollBar()->setValue(p.y());
}

void CScrollView::ScrollPage(int direction) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + direction * bar->pageStep());
}

void CScrollView::PrepareScroll(QPainter& painter) const {
    const QPoint s = GetScrollPosition();
    painter.translate(-s.x(), -s.y());
}

void CScrollView::UpdateBars() {
    const QSize view = viewport()->size();
    // A drawing 1000 wide in a view of 300 scrolls from 0 to 700; one that fits gets the range 0
    // to 0, and its bar is hidden.
    horizontalScrollBar()->setRange(0, std::max(0, m_sizes.width() - view.width()));
    horizontalScrollBar()->setPageStep(std::max(1, view.width()));
    horizontalScrollBar()->setSingleStep(std::max(1, view.width() / 10));
    verticalScrollBar()->setRange(0, std::max(0, m_sizes.height() - view.height()));
    verticalScrollBar()->setPageStep(std::max(1, view.height()));
    verticalScrollBar()->setSingleStep(std::max(1, view.height() / 10));
}

void CScrollView::paintEvent(QPaintEvent* event) {
    if (!onDraw) return;
    QPainter painter(viewport());
    PrepareScroll(painter);
    // The painter is already shifted, so the exposed rectangle must be too: at scroll position
    // 200, viewport row 50 is row 250 of the drawing.
    onDraw(painter, event->rect().translated(GetScrollPosition()));
}

void CScrollView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateBars();
    if (onViewChanged) onViewChanged();
}

void CScrollView::scrollContentsBy(int dx, int dy) {
    viewport()->update();
    if ((dx || dy) && onViewChanged) onViewChanged();
}
