/*
 * Opens the floating overview window of a tree view and ties the two together, giving up with null
 * before anything is created if the tree, grapher or manager is absent.
 */
#include "windows/browser/CGrReducedFrame.h"

#include "platform/CProjectDocument.h"
#include "windows/browser/CGrReducedView.h"
#include "windows/tree/CGrapherView.h"
#include "windows/tree/TreeIds.h"

CGrReducedFrame::CGrReducedFrame(QWidget* owner)
    : CGrMiniFrame(WindowKind::Browser, QRect(10, 80, 200, 200), owner) {}

CGrReducedFrame* CGrReducedFrame::Open(CGrapherView* treeView) {
    if (!treeView || !treeView->GetTree() || !treeView->Grapher() || !treeView->Manager())
        return nullptr;
    TreeIds::RegisterTexts();
    auto* frame = new CGrReducedFrame(treeView->window());
    auto* doc = qobject_cast<CProjectDocument*>(treeView->GetDocument());
    frame->m_view = new CGrReducedView(doc, frame);
    frame->Bind(TreeIds::BrowserTitle, treeView, frame->m_view);
    // Attach follows Bind because it passes the view's size to the grapher, and Bind may have
    // placed the frame.
    frame->m_view->Attach(treeView->Grapher(), treeView->Manager());
    treeView->SetBrowserFrame(frame);
    frame->show();
    return frame;
}
