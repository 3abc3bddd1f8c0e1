#pragma once
#include <QString>
#include <functional>
#include <vector>

class CDocument;
class CView;
class CMDIChildFrame;
class QMdiArea;

// Makes the documents of one type with their frames and views, and keeps the open ones.
class CDocTemplate {
public:
    using DocumentFactory = std::function<CDocument*()>;
    using ViewFactory = std::function<CView*(CDocument*)>;
    using FrameFactory = std::function<CMDIChildFrame*(CDocument*, CView*)>;

    // The template strings: seven fields separated by line breaks.
    CDocTemplate(unsigned resourceId, DocumentFactory document, ViewFactory view,
                 FrameFactory frame = {});
    ~CDocTemplate();

    unsigned ResourceId() const { return m_resourceId; }
    // Field of the template string: 0 window title, 1 document name, 2 new-file name,
    // 3 filter name, 4 filter extension, 5 type id, 6 type name.
    QString GetDocString(int index) const;
    bool HasDocumentClass() const { return bool(m_makeDocument); }
    void SetFactories(DocumentFactory document, ViewFactory view, FrameFactory frame = {});

    void SetWorkArea(QMdiArea* area) { m_area = area; }
    QMdiArea* WorkArea() const { return m_area; }

    // The standard opening: activates a document already open on the path, else makes a
    // document, frame and view and runs the new or open step. Empty path: a new document.
    CDocument* OpenDocumentFile(const QString& path, bool makeVisible = true);
    CDocument* CreateNewDocument();
    CMDIChildFrame* CreateNewFrame(CDocument* document);
    void InitialUpdateFrame(CMDIChildFrame* frame, CDocument* document, bool makeVisible = true);

    const std::vector<CDocument*>& Documents() const { return m_documents; }
    // The document open on the file path names (by any spelling of it), or null.
    CDocument* FindDocument(const QString& path) const;
    // The path with links, "." and ".." resolved (as far as the file exists); letter case
    // counts, as it does on the disk.
    static QString CanonicalPath(const QString& path);
    void AddDocument(CDocument* document);
    void RemoveDocument(CDocument* document);
    void CloseAllDocuments();

    // Where a document's path goes when it is recorded (the recent-file list).
    std::function<void(const QString&)> onPathRecorded;

private:
    unsigned m_resourceId;
    DocumentFactory m_makeDocument;
    ViewFactory m_makeView;
    FrameFactory m_makeFrame;
    QMdiArea* m_area = nullptr;
    std::vector<CDocument*> m_documents;
};
