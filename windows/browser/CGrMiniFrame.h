#pragma once
// The small floating window of a tree window (its browser or its caption): a tool window owned
// by the main window, titled after the tree, with one view. It belongs to the tree view, which
// closes it when it goes; closed by its own close box, it is recorded as closed.
#include <QPointer>
#include <QWidget>

#include "platform/CProjectWindow.h"

class CGrapherView;
class CProjectWindowView;
class CProjectDocument;
class KVGrManager;
class KVTreeGrapher;

class CGrMiniFrame : public QWidget {
    Q_OBJECT
public:
    ~CGrMiniFrame() override;

    // The tree's name followed by the title string up to its first line feed.
    static QString MakeTitle(unsigned titleId, const char* treeName);

    unsigned TitleId() const { return m_titleId; }
    CGrapherView* TreeView() const;
    KVTreeGrapher* Grapher() const { return m_grapher; }
    KVGrManager* Manager() const { return m_manager; }
    CProjectDocument* Document() const;

protected:
    CGrMiniFrame(WindowKind kind, const QRect& first, QWidget* owner);
    // Titles the frame, takes the view as its one pane and binds to the tree view; then
    // attaches the view's window-layout record, which places the frame when it holds a
    // placement. Answers what the attach answered: 1 when the record is new.
    int Bind(unsigned titleId, CGrapherView* treeView, CProjectWindowView* view);

    void closeEvent(QCloseEvent* event) override;

private:
    WindowKind m_kind;
    unsigned m_titleId = 0;
    QPointer<CGrapherView> m_treeView;
    KVTreeGrapher* m_grapher = nullptr;
    KVGrManager* m_manager = nullptr;
    CProjectWindowView* m_view = nullptr;
    bool m_closedByUser = false;
};
