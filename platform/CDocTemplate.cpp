/*
 * Opens documents by running the factories in a fixed order: document, view, frame, then the new
 * or open step, then the first view update. OpenDocumentFile drives that path and undoes what was
 * made when a step fails. The list of open documents holds plain pointers that the template does
 * not delete. Document and template point at each other, so whichever goes first clears the link
 * in the other.
 */
#include "platform/CDocTemplate.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <algorithm>

#include "platform/CDocument.h"
#include "platform/CPrompt.h"
#include "platform/CView.h"
#include "platform/CommandIds.h"
#include "platform/VorelResources.h"

CDocTemplate::CDocTemplate(unsigned resourceId, DocumentFactory document, ViewFactory view,
                           FrameFactory frame)
    : m_resourceId(resourceId), m_makeDocument(std::move(document)), m_makeView(std::move(view)),
      m_makeFrame(std::move(frame)) {}

CDocTemplate::~CDocTemplate() {
    // Documents may outlive the template; without this their destructor would call RemoveDocument
    // on a template that is gone.
    for (CDocument* d : m_documents)
        d->SetDocTemplate(nullptr);
}

void CDocTemplate::SetFactories(DocumentFactory document, ViewFactory view, FrameFactory frame) {
    m_makeDocument = std::move(document);
    m_makeView = std::move(view);
    m_makeFrame = std::move(frame);
}

QString CDocTemplate::GetDocString(int index) const {
    const QStringList fields = VorelRes::String(m_resourceId).split(QLatin1Char('\n'));
    // A string "A\nB\nC" answers "C" for index 2 and an empty string for index 3, so a short
    // template string does no harm.
    return index >= 0 && index < fields.size() ? fields[index] : QString();
}

void CDocTemplate::AddDocument(CDocument* d) {
    if (std::find(m_documents.begin(), m_documents.end(), d) == m_documents.end())
        m_documents.push_back(d);
    d->SetDocTemplate(this);
}

void CDocTemplate::RemoveDocument(CDocument* d) {
    m_documents.erase(std::remove(m_documents.begin(), m_documents.end(), d), m_documents.end());
}

void CDocTemplate::CloseAllDocuments() {
    // Works on a copy, because OnCloseDocument takes the document out of m_documents during the
    // loop.
    const std::vector<CDocument*> docs = m_documents;
    for (CDocument* d : docs)
        d->OnCloseDocument();
}

CDocument* CDocTemplate::CreateNewDocument() {
    if (!m_makeDocument) return nullptr;
    CDocument* d = m_makeDocument();
    if (d) AddDocument(d);
    return d;
}

CMDIChildFrame* CDocTemplate::CreateNewFrame(CDocument* document) {
    CView* view = m_makeView ? m_makeView(document) : new CView(document);
    if (!view) return nullptr;
    CMDIChildFrame* frame =
        m_makeFrame ? m_makeFrame(document, view) : new CMDIChildFrame(document, view);
    // No frame has taken the view over, so it is deleted here; the document is left to the caller.
    if (!frame) {
        delete view;
        return nullptr;
    }
    if (m_area) m_area->addSubWindow(frame);
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CMDIChildFrame* frame, CDocument*, bool makeVisible) {
    // The views get their content before the frame is shown, so the first paint already has it.
    if (CView* v = frame->GetActiveView()) v->OnInitialUpdate();
    if (makeVisible) {
        frame->show();
        if (m_area) m_area->setActiveSubWindow(frame);
    }
}

CDocument* CDocTemplate::OpenDocumentFile(const QString& path, bool makeVisible) {
    if (!path.isEmpty()) {
        // An open document is returned as it is, without reading the file again. From each view
        // the search climbs to the nearest frame; the break ends only that climb, so with several
        // frames the one of the last view ends up active.
        if (CDocument* d = FindDocument(path)) {
            for (CView* v : d->Views())
                for (QWidget* w = v; w; w = w->parentWidget())
                    if (auto* f = qobject_cast<CMDIChildFrame*>(w)) {
                        if (m_area) m_area->setActiveSubWindow(f);
                        break;
                    }
            return d;
        }
    }
    CDocument* doc = CreateNewDocument();
    if (!doc) {
        Prompt::MessageBoxId(Ids::FailedEmptyDocument);
        return nullptr;
    }
    const bool autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = false; // the document must outlive a failed frame creation
    CMDIChildFrame* frame = CreateNewFrame(doc);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        Prompt::MessageBoxId(Ids::FailedEmptyDocument);
        // The document's destructor also takes it off the template's list.
        delete doc;
        return nullptr;
    }
    bool ok;
    if (path.isEmpty()) {
        // The title is set before OnNewDocument, so an override can still replace it.
        doc->SetTitle(GetDocString(2));
        ok = doc->OnNewDocument();
    } else {
        // Override cursors stack in Qt, so each one set needs its restore before any return.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ok = doc->OnOpenDocument(path);
        QGuiApplication::restoreOverrideCursor();
        // A document that named itself (a file converted into a new project) keeps its name:
        // the file opened is not the document's file.
        if (ok && doc->GetPathName().isEmpty()) doc->SetPathName(path, true);
    }
    if (!ok) {
        // The frame exists by now; OnCloseDocument hides the frames of the document's views and
        // deletes them later, with the document itself if m_bAutoDelete is set.
        doc->OnCloseDocument();
        return nullptr;
    }
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

// Lets different spellings compare equal. If /b is a link to /c and new.txt does not exist yet,
// "/b/new.txt" becomes "/c/new.txt". If the folder is missing too, "." and ".." are only removed
// from the text and links stay unresolved.
QString CDocTemplate::CanonicalPath(const QString& path) {
    if (path.isEmpty()) return path;
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty()) return canonical;
    // A file not made yet: its folder resolved, its own name as given.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                            : QDir(folder).filePath(info.fileName());
}

// Documents without a path are skipped, so a new unsaved one is not matched.
CDocument* CDocTemplate::FindDocument(const QString& path) const {
    const QString wanted = CanonicalPath(path);
    for (CDocument* d : m_documents)
        if (!d->GetPathName().isEmpty() && CanonicalPath(d->GetPathName()) == wanted) return d;
    return nullptr;
}
