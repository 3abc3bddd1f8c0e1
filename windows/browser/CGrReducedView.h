#pragma once
// The browser's view: the whole tree drawn reduced, with the rectangle of the part the tree
// window shows; dragging the rectangle scrolls the tree window (continuously with Ctrl held,
// else at release).
#include "graph/KVGrView.h"
#include "platform/CProjectWindowView.h"

class CGrReducedFrame;
class KVGrManager;
class KVTreeGrapher;

class CGrReducedView : public CProjectWindowView, public KVGrView {
    Q_OBJECT
public:
    explicit CGrReducedView(CProjectDocument* document, QWidget* parent = nullptr);
    ~CGrReducedView() override;

    // Keeps the grapher and the manager of the tree view and becomes the manager's overview.
    void Attach(KVTreeGrapher* grapher, KVGrManager* manager);
    void Detach();
    void OnInitialUpdate() override;
    CGrReducedFrame* GetReducedFrame() const;

    // Mouse of the overview, in view pixels.
    void MousePress(const QPoint& at, Qt::MouseButton button);
    void MouseMove(const QPoint& at, Qt::KeyboardModifiers mods);
    void MouseRelease(const QPoint& at);

    // KVGrView.
    KVRect getClientRect() const override;
    void invalidate(bool erase) override;
    void prepareDC(QPainter& painter, const KVPrintInfo* info) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool Dragging() const;

    KVTreeGrapher* m_grapher = nullptr;
    KVGrManager* m_manager = nullptr;
};
