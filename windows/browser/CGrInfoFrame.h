#pragma once
// The caption window of a tree window: the legend of the tree's colours in a small floating
// window.
#include "windows/browser/CGrMiniFrame.h"

class CGrInfoView;

class CGrInfoFrame : public CGrMiniFrame {
    Q_OBJECT
public:
    // Opens the caption of the tree view, placed as its record says; null when it cannot.
    static CGrInfoFrame* Open(CGrapherView* treeView);

    CGrInfoView* View() const { return m_view; }

private:
    explicit CGrInfoFrame(QWidget* owner);
    CGrInfoView* m_view = nullptr;
};
