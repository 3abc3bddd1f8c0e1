#include "windows/browser/CGrMiniFrame.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "engine/KVIndTree.h"
#include "platform/CProjectDocument.h"
#include "platform/CProjectWindowView.h"
#include "platform/CWindowLists.h"
#include "windows/tree/CGrapherView.h"
#include "windows/tree/TreeIds.h"

CGrMiniFrame::CGrMiniFrame(WindowKind kind, const QRect& first, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      m_kind(kind) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Its first place is counted from the top left of the main window's work area.
    const QRect area = OwnerWorkArea(this);
    setGeometry(area.isEmpty() ? first : first.translated(area.topLeft()));
    KeepInsideWorkArea(this);
}

CGrMiniFrame::~CGrMiniFrame() {
    CProjectDocument* doc = Document();
    const std::string name =
        m_treeView && m_treeView->GetTree() ? m_treeView->GetTree()->getName() : std::string();
    // The view goes first: it stores the frame's placement in its record as it leaves.
    delete m_view;
    m_view = nullptr;
    // The tree view forgets the window; a browser's view has left the manager already.
    if (m_treeView) {
        if (m_kind == WindowKind::Browser && m_treeView->BrowserFrame() == this)
            m_treeView->SetBrowserFrame(nullptr);
        if (m_kind == WindowKind::Caption && m_treeView->CaptionFrame() == this)
            m_treeView->SetCaptionFrame(nullptr);
    }
    // Closed by its close box while its tree window stays: not to be reopened with it.
    if (m_closedByUser && doc && !doc->IsClosing())
        if (CWindowLayout* layout = doc->Windows().FindLayout(m_kind, name.c_str()))
            layout->open = 0;
}

QString CGrMiniFrame::MakeTitle(unsigned titleId, const char* treeName) {
    return TreeIds::CompanionTitle(titleId, treeName);
}

CGrapherView* CGrMiniFrame::TreeView() const {
    return m_treeView;
}

CProjectDocument* CGrMiniFrame::Document() const {
    return m_treeView ? qobject_cast<CProjectDocument*>(m_treeView->GetDocument()) : nullptr;
}

int CGrMiniFrame::Bind(unsigned titleId, CGrapherView* treeView, CProjectWindowView* view) {
    m_titleId = titleId;
    m_treeView = treeView;
    m_grapher = treeView ? treeView->Grapher() : nullptr;
    m_manager = treeView ? treeView->Manager() : nullptr;
    m_view = view;
    const char* name = treeView && treeView->GetTree() ? treeView->GetTree()->getName() : "";
    setWindowTitle(MakeTitle(titleId, name));
    layout()->addWidget(view);
    view->show();
    CProjectDocument* doc = Document();
    return doc ? doc->AttachWindowLayout(m_kind, view, name) : 1;
}

void CGrMiniFrame::closeEvent(QCloseEvent* event) {
    m_closedByUser = true;
    QWidget::closeEvent(event);
}
