#pragma once
// The browser window of a tree window: the tree drawn reduced in a small floating window.
#include "windows/browser/CGrMiniFrame.h"

class CGrReducedView;

class CGrReducedFrame : public CGrMiniFrame {
    Q_OBJECT
public:
    // Opens the browser of the tree view, placed as its record says; null when it cannot.
    static CGrReducedFrame* Open(CGrapherView* treeView);

    CGrReducedView* View() const { return m_view; }

private:
    explicit CGrReducedFrame(QWidget* owner);
    CGrReducedView* m_view = nullptr;
};
