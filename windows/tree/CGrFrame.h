#pragma once
// A tree window: the frame split into the tree drawing above and the text pane below. The
// frame answers every tree command for both panes, so they work whichever has the focus.
#include "platform/CView.h"

class CGrTextView;
class CGrapherView;
class CProjectDocument;
class KVIndTree;
class QMdiArea;
class QSplitter;

class CGrFrame : public CMDIChildFrame {
    Q_OBJECT
public:
    CGrFrame(CProjectDocument* document, KVIndTree* tree);

    CGrapherView* TreeView() const { return m_view; }
    CGrTextView* TextPane() const { return m_text; }
    QSplitter* Splitter() const { return m_splitter; }
    void UpdateTitle();
    void OnUpdateFrameTitle(const QString& documentTitle) override;

    // Makes the window of a tree in the work area, attached to its document and drawn.
    static CGrFrame* Open(CProjectDocument& document, KVIndTree* tree, QMdiArea* area);
    // Registers Open as the document's way to make tree windows.
    static void Register(QMdiArea* area);

private:
    CProjectDocument* m_doc;
    QSplitter* m_splitter;
    CGrapherView* m_view;
    CGrTextView* m_text;
};
