#pragma once
// A scrolled drawing surface: scroll sizes in logical pixels, a scroll position, and a draw
// hook whose painter already carries the scroll offset. A view that draws more than its
// window shows keeps one as its client area.
#include <QAbstractScrollArea>
#include <functional>

class QPainter;

class CScrollView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CScrollView(QWidget* parent = nullptr);

    void SetScrollSizes(int width, int height);
    QSize GetScrollSizes() const { return m_sizes; }
    QPoint GetScrollPosition() const;
    void ScrollToPosition(const QPoint& position);
    // One page up or down (the vertical page scroll).
    void ScrollPage(int direction);
    // The client rectangle: the visible part of the surface, at (0, 0).
    QRect ClientRect() const { return viewport()->rect(); }
    // The painter's translation for the current scroll position.
    void PrepareScroll(QPainter& painter) const;

    std::function<void(QPainter&, const QRect& exposed)> onDraw;
    // After a size change or a scroll that really moved.
    std::function<void()> onViewChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateBars();
    QSize m_sizes{1, 1};
};
