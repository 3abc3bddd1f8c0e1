#pragma once
// The base of a project window's view: it keeps its frame's placement as the frame moves and
// leaves the document's window lists with it when it goes. A window family derives its view
// from it, attaches it (CProjectDocument::AttachWindowLayout) once its frame exists, and overrides
// the text-pane height when it has one.
#include <QPointer>

#include "platform/CProjectWindow.h"
#include "platform/CView.h"

class CProjectDocument;

// The platform's placement record of a frame inside the work area, and back. A floating
// window (a tree's browser or caption) is placed relative to its owner's work area too.
bool TakeFramePlacement(const QWidget* frame, KVWindowPlacement* placement);
void ApplyFramePlacement(QWidget* frame, const KVWindowPlacement& placement);
// Whether a stored placement was given to the frame.
bool HasGivenPlacement(const QWidget* frame);
// The screen rectangle of the work area of a floating window's owner; null when it has none.
QRect OwnerWorkArea(const QWidget* frame);
// Moves a floating window, and shrinks it when larger, to lie wholly inside that work area.
void KeepInsideWorkArea(QWidget* frame);

class CProjectWindowView : public CView, public CProjectWindow {
    Q_OBJECT
public:
    explicit CProjectWindowView(CProjectDocument* document, QWidget* parent = nullptr);
    ~CProjectWindowView() override;

    // The frame around the view: its nearest parent that is a window of the work area.
    QWidget* Frame() const;
    bool GetPlacement(KVWindowPlacement* placement) const override;
    void SetPlacement(const KVWindowPlacement& placement) override;
    void Activate() override;
    void DestroyFrame() override;
    CView* View() override { return this; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Remember();
    void Leave();
    QPointer<CProjectDocument> m_doc;
    QPointer<QWidget> m_frame;
    KVWindowPlacement m_last;
    bool m_hasLast = false;
    int32_t m_lastExtra = 0;
    bool m_left = false;
};
