/*
 * Opens the caption window for a tree view: builds the frame and its inner view, binds both to the
 * tree, and hands the frame to the tree view before showing it. Without a tree view or a tree,
 * Open returns null and creates nothing.
 */
#include "windows/browser/CGrInfoFrame.h"

#include "platform/CProjectDocument.h"
#include "windows/browser/CGrInfoView.h"
#include "windows/tree/CGrapherView.h"
#include "windows/tree/TreeIds.h"

CGrInfoFrame::CGrInfoFrame(QWidget* owner)
    : CGrMiniFrame(WindowKind::Caption, QRect(20, 100, 200, 300), owner) {}

CGrInfoFrame* CGrInfoFrame::Open(CGrapherView* treeView) {
    if (!treeView || !treeView->GetTree()) return nullptr;
    TreeIds::RegisterTexts();
    auto* frame = new CGrInfoFrame(treeView->window());
    // The cast gives null when the document is of another class.
    auto* doc = qobject_cast<CProjectDocument*>(treeView->GetDocument());
    frame->m_view = new CGrInfoView(doc, frame);
    const int created = frame->Bind(TreeIds::CaptionTitle, treeView, frame->m_view);
    frame->m_view->Bind(treeView->GetTree(), treeView->Grapher(), frame);
    if (!created) frame->m_view->KeepPlacement();
    frame->m_view->OnInitialUpdate();
    treeView->SetCaptionFrame(frame);
    frame->show();
    return frame;
}
