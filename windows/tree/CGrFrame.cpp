#include "windows/tree/CGrFrame.h"

#include <QMdiArea>
#include <QResizeEvent>
#include <QSplitter>
#include <algorithm>
#include <functional>

#include "engine/KVIndTree.h"
#include "platform/CProjectDocument.h"
#include "platform/CommandIds.h"
#include "platform/DataText.h"
#include "windows/tree/CGrTextView.h"
#include "windows/tree/CGrapherView.h"
#include "windows/tree/TreeCommands.h"

namespace {
// The two rows of a tree window: the tree takes every change of the window's height, the text
// pane keeps its own until the window is lower than it, the tree row then being 0.
class CGrSplitterWnd : public QSplitter {
public:
    explicit CGrSplitterWnd(std::function<int()> wanted)
        : QSplitter(Qt::Vertical), m_wanted(std::move(wanted)) {
        setChildrenCollapsible(true);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        const QList<int> before = sizes();
        QSplitter::resizeEvent(event);
        if (count() < 2 || height() <= 0) return;
        const QList<int> now = sizes();
        const int total = now.value(0) + now.value(1);
        if (!m_sized) {
            // The first sizing gives the text pane the height it is to have.
            m_sized = true;
            const int pane = std::clamp(m_wanted(), 0, total);
            setSizes({total - pane, pane});
            return;
        }
        const int change = total - (before.value(0) + before.value(1));
        const int tree = std::max(0, before.value(0) + change);
        setSizes({tree, total - tree});
    }

private:
    std::function<int()> m_wanted;
    bool m_sized = false;
};
} // namespace

CGrFrame::CGrFrame(CProjectDocument* document, KVIndTree* tree)
    : CMDIChildFrame(document, nullptr), m_doc(document),
      m_splitter(new CGrSplitterWnd([this] { return int(m_view->WantedTextPaneHeight()); })),
      m_view(new CGrapherView(document)), m_text(new CGrTextView(document)) {
    m_splitter->addWidget(m_view);
    m_splitter->addWidget(m_text);
    // A pane one pixel high, as a new window's used to be, stays that high.
    m_text->setMinimumHeight(1);
    // The tree takes every change of the window's height; the text pane keeps its own.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    SetContent(m_view, m_splitter, {m_view, m_text});
    m_view->SetSplitter(m_splitter);
    m_view->SetTree(tree);
    m_view->SetTextPane(m_text);
    for (const TreeCmd::Command& c : TreeCmd::Table())
        OnCommand(
            c.id, [this, id = c.id] { m_view->RunCommand(id); },
            [this, id = c.id](CCmdUI& ui) { ui.Enable(m_view->CommandEnabled(id)); });
    // Printing and its preview always show the tree, whichever pane has the focus.
    for (int id : {int(Cmd::FilePrint), int(Cmd::FilePrintPreview)})
        OnCommand(
            id, [this, id] { m_view->OnCmdMsg(id, nullptr); },
            [this, id](CCmdUI& ui) { m_view->OnCmdMsg(id, &ui); });
    AddAccelerator(QKeySequence(Qt::CTRL | Qt::Key_1), Cmd::ExpandSelectionOneLevel);
    AddAccelerator(QKeySequence(Qt::Key_F3), Cmd::ExpandSelectionWithNext);
    UpdateTitle();
}

void CGrFrame::UpdateTitle() {
    if (!m_doc || !m_view || !m_view->GetTree() || m_doc->IsClosing()) return;
    setWindowTitle(m_doc->GetTitle() + QStringLiteral(" - ") +
                   DataToQString(m_view->GetTree()->getName()));
}

void CGrFrame::OnUpdateFrameTitle(const QString&) {
    UpdateTitle();
}

CGrFrame* CGrFrame::Open(CProjectDocument& document, KVIndTree* tree, QMdiArea* area) {
    if (!tree || !area) return nullptr;
    auto* frame = new CGrFrame(&document, tree);
    area->addSubWindow(frame);
    frame->resize(std::max(320, area->width() * 2 / 3), std::max(240, area->height() * 2 / 3));
    document.AttachWindowLayout(WindowKind::Tree, frame->TreeView(), tree->getName());
    frame->show();
    frame->TreeView()->OnInitialUpdate();
    frame->TreeView()->setFocus();
    return frame;
}

void CGrFrame::Register(QMdiArea* area) {
    CWindowFactories::Registered().tree = [area](CProjectDocument& doc,
                                                 KVIndTree* tree) -> CProjectWindow* {
        CGrFrame* frame = Open(doc, tree, area);
        return frame ? frame->TreeView() : nullptr;
    };
}
