/*
 * Keeps the list of a document's views, passes update hints to them and takes the document down in
 * order. OnCloseDocument finds the frames through the views, cuts the links to views and template,
 * then leaves the deleting to the event loop. The base new, open and save steps touch no file;
 * they clear the modified flag and answer true.
 */
#include "platform/CDocument.h"

#include <QFileInfo>
#include <algorithm>

#include "platform/CDocTemplate.h"
#include "platform/CView.h"

CDocument::CDocument() = default;

CDocument::~CDocument() {
    for (CView* v : m_views)
        v->DetachDocument();
    if (m_template) m_template->RemoveDocument(this);
}

bool CDocument::OnNewDocument() {
    m_path.clear();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const QString&) {
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const QString&) {
    SetModifiedFlag(false);
    return true;
}

bool CDocument::SaveModified() {
    return true;
}

void CDocument::OnCloseDocument() {
    // A second call while closing does nothing, so frames and document are scheduled for deletion
    // once.
    if (m_closing) return;
    m_closing = true;
    // Frames go first; each view leaves the document as it is destroyed.
    std::vector<QWidget*> frames;
    // The frames must be collected before m_views is cleared, as they are reached only through the
    // views. Two views in one frame list it once.
    for (CView* v : m_views) {
        QWidget* w = v;
        while (w && !qobject_cast<CMDIChildFrame*>(w))
            w = w->parentWidget();
        if (w && std::find(frames.begin(), frames.end(), w) == frames.end()) frames.push_back(w);
    }
    for (CView* v : m_views)
        v->DetachDocument();
    m_views.clear();
    for (QWidget* f : frames) {
        f->hide();
        // Deleted later, since the close may have been started from an event of this very frame.
        f->deleteLater();
    }
    if (m_template) m_template->RemoveDocument(this);
    m_template = nullptr;
    // With m_bAutoDelete off the object stays alive, detached, and its owner must delete it.
    if (m_bAutoDelete) deleteLater();
}

void CDocument::UpdateAllViews(CView* sender, int hint, CObject* hintObject) {
    const std::vector<CView*> views = m_views; // a view may close while it updates
    // The pointer from the copy is looked up in the live list before use, so a view removed by an
    // earlier update is not called.
    for (CView* v : views)
        if (v != sender && std::find(m_views.begin(), m_views.end(), v) != m_views.end())
            v->OnUpdate(sender, hint, hintObject);
}

void CDocument::AddView(CView* view) {
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CDocument::RemoveView(CView* view) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CDocument::SetPathName(const QString& path, bool addToRecent) {
    m_path = path;
    // The title follows the path: "/work/plan.dat" gives "plan.dat".
    SetTitle(QFileInfo(path).fileName());
    if (addToRecent && m_template && m_template->onPathRecorded) m_template->onPathRecorded(path);
}

void CDocument::SetTitle(const QString& title) {
    m_title = title;
    emit titleChanged(title);
}
