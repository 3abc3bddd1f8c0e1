#pragma once
#include <QKeySequence>
#include <QMdiSubWindow>
#include <QWidget>
#include <vector>

#include "platform/CCmdTarget.h"

class CDocument;
class CObject;

class CView : public QWidget, public CCmdTarget {
    Q_OBJECT
public:
    explicit CView(CDocument* document, QWidget* parent = nullptr);
    ~CView() override;

    CDocument* GetDocument() const { return m_document; }
    void DetachDocument() { m_document = nullptr; }

    // Called by the document's update; the default repaints.
    virtual void OnUpdate(CView* sender, int hint, CObject* hintObject);
    // Once, when the frame is first shown.
    virtual void OnInitialUpdate();

private:
    CDocument* m_document;
};

// A project window: the frame around one view inside the main window's work area.
class CMDIChildFrame : public QMdiSubWindow, public CCmdTarget {
    Q_OBJECT
public:
    CMDIChildFrame(CDocument* document, CView* view);
    // A frame of several panes: content holds them; view is the main one. The pane that has
    // the focus is the active view; such a frame answers commands before the document.
    void SetContent(CView* view, QWidget* content, std::vector<CView*> panes);
    CView* GetActiveView() const;
    CView* GetMainView() const { return m_view; }
    bool HasPanes() const { return !m_panes.empty(); }
    CDocument* GetActiveDocument() const { return m_document; }
    // The document's title changed: the default shows it as is; a frame with a title of its
    // own (" - Objects") overrides it.
    virtual void OnUpdateFrameTitle(const QString& documentTitle);
    // A key that runs a command through the routing while the focus is inside the frame.
    void AddAccelerator(const QKeySequence& key, int commandId);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CDocument* m_document;
    CView* m_view;
    std::vector<CView*> m_panes;
};
