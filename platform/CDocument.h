#pragma once
// Document/view skeleton: a document knows its views and keeps them in step through update
// hints; the document template makes documents, their frames and views.
#include <QObject>
#include <QString>
#include <vector>

#include "platform/CCmdTarget.h"

class CDocTemplate;
class CView;
class CMDIChildFrame;

// Base of the objects an update hint may carry.
class CObject {
public:
    virtual ~CObject() = default;
};

class CDocument : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    CDocument();
    ~CDocument() override;

    // Steps of a document's life; the program's document overrides them.
    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const QString& path);
    virtual bool OnSaveDocument(const QString& path);
    // Closes every frame of the document, then the document goes.
    virtual void OnCloseDocument();
    // Answers whether the document may close; the default asks nothing.
    virtual bool SaveModified();

    void UpdateAllViews(CView* sender, int hint = 0, CObject* hintObject = nullptr);
    const std::vector<CView*>& Views() const { return m_views; }
    void AddView(CView* view);
    void RemoveView(CView* view);

    const QString& GetPathName() const { return m_path; }
    // Records the path; with addToRecent the recent-file list gets it too.
    virtual void SetPathName(const QString& path, bool addToRecent = true);
    const QString& GetTitle() const { return m_title; }
    virtual void SetTitle(const QString& title);
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }

    CDocTemplate* GetDocTemplate() const { return m_template; }
    void SetDocTemplate(CDocTemplate* t) { m_template = t; }
    // A document may not be deleted while its first frame is being made.
    bool m_bAutoDelete = true;

signals:
    void titleChanged(const QString& title);

private:
    std::vector<CView*> m_views;
    QString m_path;
    QString m_title;
    bool m_modified = true;
    CDocTemplate* m_template = nullptr;
    bool m_closing = false;
};
