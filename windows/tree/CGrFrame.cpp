#include "windows/tree/CGrFrame.h"

#include <QEvent>
#include <QMdiArea>
#include <QSplitter>
#include <algorithm>

#include "engine/KVIndTree.h"
#include "platform/CProjectDocument.h"
#include "platform/CommandIds.h"
#include "platform/DataText.h"
#include "windows/tree/CGrTextView.h"
#include "windows/tree/CGrapherView.h"
#include "windows/tree/TreeCommands.h"

namespace {
QSplitter* makeSplitter() {
    auto* s = new QSplitter(Qt::Vertical);
    s->setChildrenCollapsible(true);
    return s;
}
} // namespace

CGrFrame::CGrFrame(CProjectDocument* document, KVIndTree* tree)
    : CMDIChildFrame(document, nullptr), m_doc(document), m_splitter(makeSplitter()),
      m_view(new CGrapherView(document)), m_text(new CGrTextView(document)) {
    m_splitter->addWidget(m_view);
    m_splitter->addWidget(m_text);
    // The tree takes every change of the window's height; the text pane keeps its own.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->installEventFilter(this);
    SetContent(m_view, m_splitter, {m_view, m_text});
    m_view->SetSplitter(m_splitter);
    m_view->SetTree(tree);
    m_view->SetTextPane(m_text);
    for (const TreeCmd::Command& c : TreeCmd::Table())
        OnCommand(
            c.id, [this, id = c.id] { m_view->RunCommand(id); },
            [this, id = c.id](CCmdUI& ui) { ui.Enable(m_view->CommandEnabled(id)); });
    OnCommand(
        Cmd::FilePrint, [this] { m_view->OnCmdMsg(Cmd::FilePrint, nullptr); },
        [this](CCmdUI& ui) { m_view->OnCmdMsg(Cmd::FilePrint, &ui); });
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

bool CGrFrame::eventFilter(QObject* watched, QEvent* event) {
    // At the first sizing the text pane takes the height it is to have.
    if (watched == m_splitter && event->type() == QEvent::Resize && !m_sized &&
        m_splitter->height() > 0) {
        m_sized = true;
        const int wanted = std::clamp(m_view->WantedTextPaneHeight(), 0, m_splitter->height());
        m_splitter->setSizes({m_splitter->height() - wanted, wanted});
    }
    return CMDIChildFrame::eventFilter(watched, event);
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
