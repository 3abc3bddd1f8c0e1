/*
 * Draws one tree on a scrolling canvas and turns mouse, keys and commands into changes of the
 * selection, the drawing or the tree itself. The engine's KVIndNode tree and the grapher's drawn
 * KVTreeNode tree stand side by side, joined by getRelatedNode. Commands that restructure the tree
 * call the engine, show its errors and then use RebuildDrawing to bring the drawing back in line.
 * SetTree has to come before OnInitialUpdate, which makes the manager and the grapher. Printing
 * borrows the same grapher and resizes its nodes between BeginPrinting and EndPrinting.
 */
#include "windows/tree/CGrapherView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "data/KVNodeColors.h"
#include "data/KVTreePreferences.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndNode.h"
#include "engine/KVIndTree.h"
#include "graph/KVFontStyle.h"
#include "graph/KVGrManager.h"
#include "graph/KVTreeGrapher.h"
#include "graph/KVTreeNode.h"
#include "platform/CPrintJob.h"
#include "platform/CProgressDlg.h"
#include "platform/CProjectDocument.h"
#include "platform/CScrollView.h"
#include "platform/CVorelUpdateHint.h"
#include "platform/CWindowLists.h"
#include "platform/CWorkInProgressDlg.h"
#include "platform/CommandIds.h"
#include "platform/DataText.h"
#include "platform/ErrorReport.h"
#include "platform/VorelResources.h"
#include "project/KVProject.h"
#include "util/CHourglass.h"
#include "windows/tree/CGrTextView.h"
#include "windows/tree/CTreeDialogs.h"
#include "windows/tree/TreeIds.h"

namespace {

// An unchecked cast, right just for nodes that come from the tree grapher, as those passed here
// do.
KVTreeNode* treeNode(KVNode* n) {
    return static_cast<KVTreeNode*>(n);
}

// Goes from a drawn node to the engine node it stands for. Null comes back for a null argument and
// for a drawn node with no related node, so callers test the result.
KVIndNode* hostOf(KVNode* n) {
    return n ? static_cast<KVIndNode*>(n->getRelatedNode()) : nullptr;
}

// Depth of a drawn node in the host tree.
unsigned long depthOf(KVNode* n) {
    KVIndNode* h = hostOf(n);
    return h ? h->getDepth() : 0;
}

// Puts a warning in the project's error list, converted to the data encoding first. The user sees
// it when ShowErrors next runs; with no list it is dropped.
void addWarning(KVError* errors, const QString& text) {
    if (!errors) return;
    std::string data;
    QStringToData(text, &data);
    errors->warning(data.c_str());
}

} // namespace

// The tree window's side of the print and preview jobs.
class CTreePrintClient : public CPrintClient {
public:
    explicit CTreePrintClient(CGrapherView* view) : m_view(view) {}
    void OnBeginPrinting(CPrintInfo& info) override {
        // Zero pages, from a missing painter or printer or a view with no drawing yet, makes
        // OnPrepareDC refuse page 1.
        m_pages =
            info.painter && info.printer ? m_view->BeginPrinting(*info.painter, *info.printer) : 0;
    }
    void OnPrepareDC(CPrintInfo& info) override {
        // Pages count from 1: with m_pages at 3, pages 1 to 3 go on and page 4 clears the flag.
        info.continuePrinting = int(info.pages.currentPage) <= m_pages;
    }
    void OnPrint(CPrintInfo& info) override {
        m_view->PrintPage(*info.painter, int(info.pages.currentPage));
    }
    void OnEndPrinting(CPrintInfo&) override { m_view->EndPrinting(); }

private:
    // Not owned; the view owns this client through m_printClient.
    CGrapherView* m_view;
    int m_pages = 0;
};

// No grapher is made here. Commands that arrive before OnInitialUpdate find m_grapher null, so
// CommandEnabled answers false and RunCommand returns.
CGrapherView::CGrapherView(CProjectDocument* document, QWidget* parent)
    : CProjectWindowView(document, parent), m_canvas(new CScrollView(this)), m_doc(document) {
    TreeIds::RegisterTexts();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_canvas);
    setFocusProxy(m_canvas);
    m_canvas->setFocusPolicy(Qt::StrongFocus);
    // Mouse events reach the viewport and keys reach the scroll view around it, so both need the
    // filter; eventFilter tells them apart by the watched object.
    m_canvas->viewport()->installEventFilter(this);
    m_canvas->installEventFilter(this);
    m_canvas->onDraw = [this](QPainter& p, const QRect&) { Paint(p); };
    m_canvas->onViewChanged = [this] { ViewChanged(); };
    // The lambdas keep a copy of the number, because the loop variable is gone by the time a
    // command runs.
    for (const TreeCmd::Command& c : TreeCmd::Table())
        OnCommand(
            c.id, [this, id = c.id] { RunCommand(id); },
            [this, id = c.id](CCmdUI& ui) { ui.Enable(CommandEnabled(id)); });
    OnCommand(Cmd::FileClose, [this] { DestroyFrame(); });
    m_printClient = std::make_unique<CTreePrintClient>(this);
    OnCommand(Cmd::FilePrint, [this] { PrintJob::Print(*m_printClient, this); });
    OnCommand(Cmd::FilePrintPreview, [this] { PrintJob::Preview(*m_printClient, this); });
}

// Closes the companion windows also for a view deleted without DestroyFrame. After DestroyFrame
// m_tree is null, so the document is not told of the closing a second time.
CGrapherView::~CGrapherView() {
    CloseTreeWindows();
    m_manager.reset();
    m_grapher.reset();
}

// CloseTreeWindows still needs the tree's name, so m_tree is cleared after it. With m_tree null,
// commands and update hints that arrive while the frame closes no longer touch the tree.
void CGrapherView::DestroyFrame() {
    CloseTreeWindows();
    m_tree = nullptr;
    m_motor = nullptr;
    CProjectWindowView::DestroyFrame();
}

void CGrapherView::CloseTreeWindows() {
    // The browser and caption of this tree close with it, whatever closed the tree window;
    // they go first, so that their records are then marked closed.
    delete m_browserFrame.data();
    delete m_captionFrame.data();
    if (m_doc && m_tree) m_doc->TreeWindowClosed(m_tree->getName());
}

// The project's motor wins over the tree's own; the latter serves a view without a project or a
// project without a motor. m_motor can end up null, so the commands that develop nodes test it
// first.
void CGrapherView::SetTree(KVIndTree* tree) {
    m_tree = tree;
    m_motor = tree ? tree->getMotor() : nullptr;
    if (m_doc && m_doc->GetProject() && m_doc->GetProject()->GetMotor())
        m_motor = m_doc->GetProject()->GetMotor();
}

// Makes the drawing for the tree given by SetTree. The order counts: the label font is set before
// the nodes are measured, the layout needs the measured sizes, and the scroll range needs the
// bounds the layout gives.
void CGrapherView::OnInitialUpdate() {
    if (!m_tree) return;
    m_canvas->SetScrollSizes(1, 1);
    RecolorNodes();
    m_manager = std::make_unique<KVGrManager>();
    m_grapher = std::make_unique<KVTreeGrapher>(m_manager.get(), m_tree, "", nullptr);
    m_manager->attachGlobalView(m_grapher.get(), this);
    if (m_doc && m_doc->GetProject())
        m_grapher->setLabelFont(
            KVFontStyle(m_doc->GetProject()->GetShownFont(KVProject::kModelsFont)));
    // Nodes are measured between prepareDrawing and closeDrawing. Null arguments stand for the
    // screen; BeginPrinting passes a painter and page information instead.
    m_manager->prepareDrawing(nullptr, nullptr);
    m_grapher->calcNodesSize();
    m_grapher->layout();
    m_manager->closeDrawing();
    UpdateScrollSizes();
    // Remembered and cleared here, so that a later call rebuilds the drawing but does not open the
    // browser again.
    const bool first = m_firstUpdate;
    m_firstUpdate = false;
    ShowSelectionInfo();
    // The browser comes back with its tree window (the document reopens the caption).
    if (first && m_doc) {
        const CWindowLayout* browser =
            m_doc->Windows().FindLayout(WindowKind::Browser, m_tree->getName());
        if (browser && browser->valid && browser->open) RunCommand(Cmd::TreeBrowser);
    }
}

// Fonts take the short path, as they change the size of the labels but not what the nodes say.
// Changed names and this tree's own display options take the longer one, which recolours and
// updates the nodes as well. Whatever the hint, it goes on to the base class and the canvas is
// repainted.
void CGrapherView::OnUpdate(CView* sender, int hint, CObject* hintObject) {
    if (m_grapher && m_tree) {
        const bool fonts = hint == UpdateCode::FontsChanged;
        const auto* h = dynamic_cast<CVorelUpdateHint*>(hintObject);
        // The options are matched by address, so a hint about another tree's preferences leaves
        // this drawing alone. A hint without an object, or with one of another class, makes h null
        // and the test false.
        const bool mine = hint == UpdateCode::DisplayOptionsChanged && h &&
                          h->m_options == m_tree->getTreePreferences();
        if (fonts && m_doc && m_doc->GetProject()) {
            m_grapher->setLabelFont(
                KVFontStyle(m_doc->GetProject()->GetShownFont(KVProject::kModelsFont)));
            m_grapher->refresh();
            m_grapher->layout();
            UpdateScrollSizes();
            m_grapher->updateReduction();
        } else if (mine || hint == UpdateCode::NamesChanged) {
            RecolorNodes();
            m_manager->prepareDrawing(nullptr, nullptr);
            m_grapher->updateNodes();
            m_manager->closeDrawing();
            m_grapher->refresh();
            m_grapher->layout();
            UpdateScrollSizes();
            m_grapher->updateReduction();
            ShowSelectionInfo();
        }
        // The caption shows the label font, the tree's colours and the objects' names.
        if (fonts || mine || hint == UpdateCode::NamesChanged)
            if (CView* caption = m_captionFrame ? m_captionFrame->findChild<CView*>() : nullptr)
                caption->OnUpdate(this, hint, hintObject);
    }
    CProjectWindowView::OnUpdate(sender, hint, hintObject);
    m_canvas->viewport()->update();
}

long CGrapherView::GetSelectionCount() const {
    return m_grapher ? m_grapher->getSelectionCount() : 0;
}

// Appends to the vector without clearing it and returns the vector's size, so callers pass an
// empty one to get a count. Drawn nodes without an engine node are left out, which can make the
// result lower than GetSelectionCount. The grapher's selection order is kept, so nodes[0] is the
// first selected node.
int CGrapherView::GetSelectedNodes(std::vector<KVIndNode*>& nodes) const {
    if (m_grapher)
        for (long i = 0; i < m_grapher->getSelectionCount(); ++i)
            if (KVIndNode* h = hostOf(m_grapher->getSelectedNode(i))) nodes.push_back(h);
    return int(nodes.size());
}

// Stores a colour on each engine node, worked out from the tree's colour rule. The walk takes a
// plain function, so the rule travels through the user pointer to a struct on this stack frame.
void CGrapherView::RecolorNodes() {
    if (!m_tree) return;
    KVNodeColors rule;
    m_tree->getTreePreferences()->get(KVTreePreferences::kNodeColors, &rule);
    struct Visit {
        const KVNodeColors* rule;
        static int color(KVIndNode* node, void* user) {
            const KVNodeColors* r = static_cast<Visit*>(user)->rule;
            // The share is scaled to a percentage: 0.25 asks the rule for the colour of 25.
            const double share = node->getValueDistribution(r->getAttribute(), r->getValue(), 2);
            node->setColor(r->getPackedColor(100.0 * share));
            return 0;
        }
    } visit{&rule};
    m_tree->forEachNodeBefore(&Visit::color, &visit);
}

// Brings the drawing back in line with the engine's tree after a structural change. Drawn nodes
// fetched before remake must not be used after it; callers hold on to the engine node and let
// SelectNode find its drawn one again. Colours live on the engine's nodes, so they are set before
// remake reads the tree.
void CGrapherView::RebuildDrawing(KVIndTree* tree, bool recolor) {
    if (!m_grapher || !tree) return;
    if (recolor) RecolorNodes();
    m_grapher->remake(tree);
    m_grapher->refresh();
    m_grapher->layout();
    UpdateScrollSizes();
    m_grapher->updateReduction();
    m_canvas->viewport()->update();
    ShowSelectionInfo();
}

// Finds the drawn node that stands for an engine node; if the drawing has none, nothing changes.
// With show it becomes the whole selection and is brought into view, otherwise it just gets the
// grapher's focus. The text pane is not refreshed here, so callers that need it call
// ShowSelectionInfo afterwards.
void CGrapherView::SelectNode(KVIndNode* node, bool show) {
    if (!m_grapher || !node) return;
    KVNode* drawn = m_grapher->findNode(static_cast<const _KVNode*>(node));
    if (!drawn) return;
    if (show) {
        m_grapher->selectOne(drawn);
        m_grapher->showSelection(1);
    } else {
        m_grapher->focusOn(drawn);
    }
    m_canvas->viewport()->update();
}

void CGrapherView::ShowSelectionInfo() {
    if (!m_textPane) return;
    // The document formats the text and shows what getInfo reported.
    if (m_doc) {
        m_doc->ShowNodeInfo(m_tree, m_grapher.get(), m_textPane->Edit());
        return;
    }
    // Reached by a view without a document. One selected node shows its information; none or
    // several leave the pane blank.
    std::vector<KVIndNode*> nodes;
    if (GetSelectedNodes(nodes) != 1) {
        m_textPane->SetText(QString());
        return;
    }
    cstr info;
    nodes[0]->getInfo(&info);
    m_textPane->SetText(DataToQString(info.c()));
}

// Folds or unfolds the first selected node and scrolls so that it stays at the same height in the
// window, although the layout around it changes.
void CGrapherView::FoldSelected(bool fold) {
    if (!m_grapher || m_grapher->getSelectionCount() == 0) return;
    CHourglass wait;
    KVNode* node = m_grapher->getSelectedNode(0);
    // The node's offset from the top of the window. At y 500 with the view scrolled to 300 it is
    // 200; if the new layout moves the node to 420, the view scrolls to 220 and the offset is 200
    // again.
    const int distance = node->getY() - m_canvas->GetScrollPosition().y();
    if (fold)
        m_grapher->collapse(node);
    else
        m_grapher->expand(node);
    // The new scroll range has to be in place before ScrollToPosition works within it.
    UpdateScrollSizes();
    const KVRect& b = m_grapher->getGraphBounds();
    // A drawing that fits the window's height goes back to the top. Otherwise the offset is
    // restored, but never by scrolling above 0.
    const int y = m_canvas->ClientRect().height() >= b.bottom - b.top
                      ? 0
                      : std::max(0, node->getY() - distance);
    m_canvas->ScrollToPosition(QPoint(m_canvas->GetScrollPosition().x(), y));
    m_canvas->viewport()->update();
}

// Collects the facts TreeCmd::Enabled decides on and changes nothing. Without a grapher the
// defaults are returned. The fields named first describe the first selected node alone, while
// anyHasChildren looks through the whole selection.
TreeCmd::Selection CGrapherView::SelectionState() const {
    TreeCmd::Selection s;
    if (!m_grapher) return s;
    s.count = int(m_grapher->getSelectionCount());
    if (KVNode* root = m_grapher->getRoot()) s.rootHasChildren = treeNode(root)->nChildren() > 0;
    for (long i = 0; i < s.count; ++i)
        if (treeNode(m_grapher->getSelectedNode(i))->nChildren() > 0) s.anyHasChildren = true;
    if (s.count > 0) {
        KVNode* first = m_grapher->getSelectedNode(0);
        KVIndNode* host = hostOf(first);
        s.firstHasChildren = treeNode(first)->nChildren() > 0;
        s.firstFolded = first->isCollapsed();
        // A drawn node without an engine node is reported as the root.
        s.firstIsRoot = !host || host->isRoot();
        if (host && !host->isRoot() && host->getData()) {
            const long test = host->getSplittingAttribute();
            // -1 means there is no splitting attribute, and it must not reach attributeType. Type
            // 0 is the one counted as symbolic.
            s.firstSymbolicTest = test != -1 && host->getData()->attributeType(int32_t(test)) == 0;
        }
    }
    return s;
}

// A command that needs a dialog is unavailable while no handler is registered for it. The asker is
// passed along because the context menu is told apart from other callers.
bool CGrapherView::CommandEnabled(int id, TreeCmd::Asker asker) const {
    if (!m_grapher) return false;
    const bool available = !TreeCmd::NeedsDialog(id) || CTreeDialogs::For(id);
    return TreeCmd::Enabled(id, SelectionState(), available, asker);
}

// False means an exception ended the call. A result assigned inside it then keeps its starting 0,
// so callers that go on afterwards test this answer as well as the result.
bool CGrapherView::Protected(const std::function<void()>& call) {
    return RunProtected(call);
}

void CGrapherView::ShowErrors() {
    if (m_doc && m_doc->GetProject()) ReportErrorList(m_doc->GetProject()->GetError());
}

// Does not ask CommandEnabled; the callers do that. The handlers therefore check the selection
// themselves and return when it does not suit them.
void CGrapherView::RunCommand(int id) {
    if (!m_grapher || !m_tree) return;
    std::vector<KVIndNode*> nodes;
    GetSelectedNodes(nodes);
    switch (id) {
    case Cmd::Fold:
        if (nodes.size() == 1) FoldSelected(true);
        break;
    case Cmd::Unfold:
        if (nodes.size() == 1) FoldSelected(false);
        break;
    case Cmd::Group:
        Group();
        break;
    case Cmd::CollapseSelection:
        CollapseSelection();
        break;
    case Cmd::ExpandSelection:
        ExpandSelection(false);
        break;
    case Cmd::ExpandSelectionOneLevel:
        ExpandSelection(true);
        break;
    case Cmd::Ungroup:
        Ungroup();
        break;
    case Cmd::ExpandTreeOneLevel:
        ExpandTreeOneLevel(false);
        break;
    case Cmd::CollapseTreeOneLevel:
        ExpandTreeOneLevel(true);
        break;
    case Cmd::ExpandSelectionWith:
        ExpandSelectionWith();
        break;
    case Cmd::ExpandSelectionWithNext:
        ExpandSelectionWithNext();
        break;
    case Cmd::CopyRecords:
        CopyRecords();
        break;
    case Cmd::Segment:
        Segment();
        break;
    case Cmd::RenameNode:
        RenameNode();
        break;
    case Cmd::RenameTree:
        RenameTree();
        break;
    case Cmd::CopyTreePicture:
        break;
    // Other numbers go to the dialog registered for them, and without one nothing happens.
    default:
        if (CTreeDialogs* d = CTreeDialogs::For(id)) d->Run(id, *this);
        break;
    }
}

// Develops the selected nodes one after another, either by one level or as far as the engine goes,
// with a progress dialog open.
void CGrapherView::ExpandSelection(bool oneLevel) {
    std::vector<KVIndNode*> nodes;
    if (GetSelectedNodes(nodes) == 0 || !m_motor) return;
    // Fetched before the engine runs, because nodes[0] is not to be read once nodes may have been
    // deleted.
    KVIndTree* tree = nodes[0]->getRoot() ? nodes[0]->getRoot() : m_tree;
    {
        CWorkInProgressDlg dialog(0);
        dialog.Create(nullptr);
        dialog.SetText(VorelRes::String(TreeIds::Expanding));
        // Points at a dialog on the stack, so it is cleared again before the block ends.
        m_workDialog = &dialog;
        for (KVIndNode* node : nodes) {
            T_KVList<int32_t> forced(node->getForcedAttributes());
            int result = 0;
            // An exception ends the loop as a failure would: the nodes after it are left alone.
            const bool ran = Protected([&] {
                result = oneLevel
                             ? m_motor->developOneLevel(
                                   node, &forced, &CWorkInProgressDlg::ProgressCallback, &dialog)
                             : m_motor->develop(node, &forced,
                                                &CWorkInProgressDlg::ProgressCallback, &dialog, 0);
            });
            // One-level errors are shown after each node; those of a full expansion are shown
            // once, after the dialog has closed.
            if (oneLevel) ShowErrors();
            if (!ran || result != 0) break;
        }
        m_workDialog = nullptr;
        // Closed on every way out, failures included.
        dialog.DestroyWindow();
    }
    if (!oneLevel) ShowErrors();
    // Whatever the engine answered, the drawing must not keep nodes it may have deleted.
    RebuildDrawing(tree, true);
}

// Works on the whole tree whatever is selected. Both directions share the dialog, the error report
// and the rebuild, and differ just in the engine call and the text shown.
void CGrapherView::ExpandTreeOneLevel(bool collapse) {
    if (!m_motor) return;
    {
        CWorkInProgressDlg dialog(0);
        dialog.Create(nullptr);
        dialog.SetText(VorelRes::String(collapse ? TreeIds::Collapsing : TreeIds::Expanding));
        m_workDialog = &dialog;
        Protected([&] {
            if (collapse)
                m_motor->cutOneLevel(m_tree, &CWorkInProgressDlg::ProgressCallback, &dialog);
            else
                m_motor->developLeavesOneLevel(m_tree, &CWorkInProgressDlg::ProgressCallback,
                                               &dialog);
        });
        m_workDialog = nullptr;
        dialog.DestroyWindow();
    }
    ShowErrors();
    RebuildDrawing(m_tree, true);
}

void CGrapherView::CollapseSelection() {
    CHourglass wait;
    std::vector<KVIndNode*> nodes;
    if (GetSelectedNodes(nodes) != 1) return;
    KVIndNode* node = nodes[0];
    int result = 0;
    const bool ran = Protected([&] { result = node->cut(); });
    ShowErrors();
    // No recolouring is asked for: a cut takes nodes away, and those that stay have their colours
    // already.
    RebuildDrawing(m_tree, false);
    if (!ran || result != 0) return;
    // The rebuild replaced the drawn nodes, so the node is found again through its engine node.
    // SelectNode has to come before FoldSelected, which acts on the first selected node.
    SelectNode(node, true);
    FoldSelected(false);
    ShowSelectionInfo();
}

void CGrapherView::Group() {
    std::vector<KVIndNode*> nodes;
    if (GetSelectedNodes(nodes) == 0) return;
    // The engine takes its own kind of pointer list. The merge is asked of the first selected
    // node, with the whole selection, itself included, in the list.
    T_KVPtrList<KVIndNode> list(16, 16);
    for (KVIndNode* n : nodes)
        list.add(n);
    int result = 0;
    const bool ran = Protected([&] { result = nodes[0]->regroupTests(&list); });
    ShowErrors();
    // Rebuilt even on failure: a failed merge may have moved branches already.
    (void)ran;
    (void)result;
    RebuildDrawing(m_tree, true);
}

// Needs exactly one selected node. The result is not looked at, since errors are shown and the
// drawing is rebuilt in either case.
void CGrapherView::Ungroup() {
    CHourglass wait;
    std::vector<KVIndNode*> nodes;
    if (GetSelectedNodes(nodes) != 1) return;
    int result = 0;
    Protected([&] { result = nodes[0]->ungroupTests(); });
    ShowErrors();
    RebuildDrawing(m_tree, true);
}

// Offers the attributes the node could be split by, then replaces the branches below it by a split
// on the chosen one.
void CGrapherView::ExpandSelectionWith() {
    std::vector<KVIndNode*> nodes;
    CTreeDialogs* dialogs = CTreeDialogs::For(Cmd::ExpandSelectionWith);
    if (GetSelectedNodes(nodes) != 1 || !dialogs || !m_motor) return;
    KVIndNode* node = nodes[0];
    T_KVList<int32_t> objects(16, 16);
    T_KVList<double> powers(16, 16);
    {
        CHourglass wait;
        node->getPossibleAttributesList(&objects, &powers);
    }
    int32_t chosen = -1;
    T_KVList<double> thresholds(16, 16);
    // There are two ways out without an expansion: a dialog that answers false still gets the
    // drawing rebuilt, while one that answers true with chosen left at -1 returns at once.
    if (!dialogs->ExpandWith(this, node, objects, powers, &chosen, &thresholds)) {
        RebuildDrawing(m_tree, true);
        return;
    }
    if (chosen == -1) return;
    CHourglass wait;
    T_KVList<int32_t> forced(16, 16);
    forced.push(chosen);
    int result = 0;
    // Both steps sit in one protected call, so an exception in the cut also skips the development.
    // Given thresholds go to developWith; without them chosen is passed as the one forced
    // attribute.
    Protected([&] {
        node->cut();
        result = thresholds.getCount() > 0
                     ? m_motor->developWith(node, chosen, thresholds, nullptr, nullptr)
                     : m_motor->developOneLevel(node, &forced, nullptr, nullptr);
    });
    ShowErrors();
    // The cut happened whatever followed it: the old drawn children are gone.
    RebuildDrawing(m_tree, true);
}

// Replaces the split below the selected node by one on the next candidate attribute. A node
// without children has no current split to move on from, so it is left alone.
void CGrapherView::ExpandSelectionWithNext() {
    std::vector<KVIndNode*> nodes;
    if (GetSelectedNodes(nodes) != 1 || !m_motor) return;
    if (treeNode(m_grapher->getSelectedNode(0))->nChildren() == 0) return;
    KVIndNode* node = nodes[0];
    KVError* errors = m_doc && m_doc->GetProject() ? m_doc->GetProject()->GetError() : nullptr;
    CHourglass wait;
    T_KVList<int32_t> objectList(16, 16);
    T_KVList<double> powerList(16, 16);
    node->getPossibleAttributesList(&objectList, &powerList);
    std::vector<int32_t> objects(objectList.getList(),
                                 objectList.getList() + objectList.getCount());
    std::vector<double> powers(powerList.getList(), powerList.getList() + powerList.getCount());
    const int32_t current = int32_t(node->getNextSplittingAttribute());
    std::vector<int32_t> skipped;
    // The answer is an index into objects and powers, which run in parallel; a negative one means
    // no further candidate. Attributes passed over on the way land in skipped, and each gets a
    // warning.
    const int i = TreeCmd::NextSplittingIndex(objects, powers, current, int32_t(node->getConcept()),
                                              &skipped);
    KVDataBase* base = node->getData();
    for (int32_t object : skipped) {
        cstr name;
        if (base) base->attributeName(object, name, 0);
        addWarning(errors, VorelRes::String(TreeIds::CannotExpandWith)
                               .replace(QStringLiteral("%s"), DataToQString(name.c())));
    }
    // The cut comes later, so the node still has its old branches here; just the warnings are
    // shown.
    if (i < 0) {
        ShowErrors();
        return;
    }
    T_KVList<int32_t> forced(16, 16);
    forced.push(objects[size_t(i)]);
    // Father and position are noted before the engine runs, because another node may stand in this
    // place afterwards. The root has no father and keeps position -1.
    KVIndNode* father = node->getFather();
    int position = -1;
    if (father)
        for (int32_t j = 0; j < father->_getChildrenCount(); ++j)
            if (father->_getChild(j) == node) position = j;
    int result = 0;
    const bool ran = Protected([&] {
        node->cut();
        result = m_motor->developOneLevel(node, &forced, nullptr, nullptr);
    });
    ShowErrors();
    RebuildDrawing(m_tree, true);
    if (!ran || result != 0) return;
    if (father && position >= 0) {
        // Looks at who stands in the old place now. If the node was third of three, position is 2;
        // with two children left, now is null, which gives the warning but no selection. A
        // different node there gives the warning and is selected. The old node is compared by
        // address and not read.
        _KVNode* now =
            position < father->_getChildrenCount() ? father->_getChild(position) : nullptr;
        if (now != node) addWarning(errors, VorelRes::String(TreeIds::ConditionChanged));
        if (now) SelectNode(static_cast<KVIndNode*>(now), true);
    } else {
        SelectNode(node, true);
    }
    ShowSelectionInfo();
    // Needed a second time, as the warning about the condition was added after the first report.
    ShowErrors();
}

void CGrapherView::CopyRecords() {
    std::vector<KVIndNode*> nodes;
    if (GetSelectedNodes(nodes) != 1) return;
    // The progress dialog appears once there is more than one block to make; Cancel leaves
    // the clipboard as it was.
    std::unique_ptr<CProgressDlg> dialog;
    // Called by CopyRecordsBlocks with the percentage done; false makes it stop. A copy whose
    // first report is already 100 never opens the dialog, and without a dialog there is nothing to
    // cancel, so the answer is true.
    auto progress = [&](int percent) {
        if (!dialog && percent < 100) {
            dialog = std::make_unique<CProgressDlg>(0);
            dialog->Create(nullptr, 103);
            dialog->SetText(VorelRes::String(TreeIds::CopyingRecords));
        }
        m_progressDialog = dialog.get();
        return !dialog || CProgressDlg::ProgressCallback(percent, dialog.get()) != 0;
    };
    std::vector<std::string> blocks;
    const bool made = TreeCmd::CopyRecordsBlocks(nodes[0], blocks, progress);
    m_progressDialog = nullptr;
    if (dialog) dialog->DestroyWindow();
    if (!made) return;
    const QString text = DataBlocksToQString(blocks);
    // Frees the byte blocks before the clipboard takes the text, so that a large copy is not held
    // in both forms during setText.
    blocks.clear();
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

// Hands the dialog the chain of tests that leads to the selected node. With no selection or
// several nodes it opens without text; for the root, which has no test, it does not open.
void CGrapherView::Segment() {
    CTreeDialogs* dialogs = CTreeDialogs::For(Cmd::Segment);
    if (!dialogs) return;
    std::vector<KVIndNode*> nodes;
    if (GetSelectedNodes(nodes) != 1) {
        dialogs->Segment(std::string());
        return;
    }
    if (nodes[0]->isRoot()) return;
    std::vector<std::string> lines;
    // Climbs from the node to just below the root and puts each test in front of the earlier ones,
    // so the lines read downwards. For a node two levels below the root, its parent's test comes
    // first and its own second, with a line break between them and none at the end.
    for (KVIndNode* n = nodes[0]; n && !n->isRoot(); n = n->getFather()) {
        cstr test;
        n->getTestString(&test);
        lines.insert(lines.begin(), test.c());
    }
    std::string text;
    for (size_t k = 0; k < lines.size(); ++k)
        text += (k ? "\r\n" : "") + lines[k];
    dialogs->Segment(text);
}

void CGrapherView::RenameNode() {
    CTreeDialogs* dialogs = CTreeDialogs::For(Cmd::RenameNode);
    std::vector<KVIndNode*> nodes;
    if (!dialogs || GetSelectedNodes(nodes) != 1) return;
    std::string name = nodes[0]->GetName().c();
    if (!dialogs->NodeLabel(this, &name)) return;
    m_tree->getTreePreferences()->set(0, int32_t(1));
    nodes[0]->SetName(cstr(name.c_str()));
    // The hint carries this tree's own preferences, so OnUpdate treats it as meant for this window
    // and updates, measures and lays out the nodes with the new label.
    CVorelUpdateHint hint(m_tree->getTreePreferences());
    OnUpdate(nullptr, UpdateCode::DisplayOptionsChanged, &hint);
}

void CGrapherView::RenameTree() {
    CTreeDialogs* dialogs = CTreeDialogs::For(Cmd::RenameTree);
    if (!dialogs || !m_doc || !m_doc->GetProject()) return;
    std::string name = m_tree->getName();
    if (!dialogs->TreeName(this, m_tree, &name)) return;
    // The saved window layout is known by the old name, so that name is copied and the layout
    // renamed before the project renames the tree. The titles below read the name back from the
    // tree and so show what was stored.
    const std::string old = m_tree->getName();
    m_doc->RenameWindowLayout(WindowKind::Tree, old.c_str(), name.c_str());
    m_doc->GetProject()->RenameTree(m_tree, name.c_str());
    if (QWidget* f = Frame())
        f->setWindowTitle(m_doc->GetTitle() + QStringLiteral(" - ") +
                          DataToQString(m_tree->getName()));
    m_doc->UpdateAllViews(this, UpdateCode::TreeRenamed, nullptr);
    // The browser and the caption are windows of their own and carry the tree's name, so those
    // that are open are retitled here.
    if (m_browserFrame)
        m_browserFrame->setWindowTitle(
            TreeIds::CompanionTitle(TreeIds::BrowserTitle, m_tree->getName()));
    if (m_captionFrame)
        m_captionFrame->setWindowTitle(
            TreeIds::CompanionTitle(TreeIds::CaptionTitle, m_tree->getName()));
}

// ---- drawing, scrolling and printing

KVRect CGrapherView::getClientRect() const {
    // Gives the size alone, with its corner at 0, 0; ViewChanged adds the scroll offset.
    const QRect r = m_canvas->ClientRect();
    return KVRect(0, 0, r.width(), r.height());
}

KVPoint CGrapherView::getScrollPosition() const {
    const QPoint p = m_canvas->GetScrollPosition();
    return KVPoint(p.x(), p.y());
}

void CGrapherView::scrollToPosition(const KVPoint& p) {
    m_canvas->ScrollToPosition(QPoint(p.x, p.y));
}

void CGrapherView::invalidate(bool) {
    m_canvas->viewport()->update();
}

void CGrapherView::prepareDC(QPainter& painter, const KVPrintInfo* info) {
    painter.setBackgroundMode(Qt::TransparentMode);
    // Page mapping applies while m_pages is set, that is between BeginPrinting and EndPrinting.
    // Otherwise the painter follows the canvas's scroll position.
    if (info && m_pages) {
        // Pages run across first and then down. With 3 pages across, page 5 has index 4 and so
        // column 1 and row 1, the middle of the second row. A page number below 1 is taken as page
        // 1.
        const int page = std::max(info->currentPage, 1) - 1;
        const int column = page % m_pages->across;
        const int row = page / m_pages->across;
        // The window is measured in drawing units and the viewport in device pixels; QPainter
        // scales one to the other.
        painter.setWindow(column * m_pages->pageWidth, row * m_pages->pageHeight,
                          m_pages->pageWidth, m_pages->pageHeight);
        painter.setViewport(0, 0, m_pages->viewportWidth, m_pages->viewportHeight);
        return;
    }
    m_canvas->PrepareScroll(painter);
}

void CGrapherView::Paint(QPainter& painter) {
    // During a print job the nodes are sized for the printer, so the screen is left unpainted
    // until EndPrinting.
    if (!m_manager || !m_grapher || m_manager->isPrinting()) return;
    // A copy, not a reference as elsewhere: drawing may change the bounds, and the comparison
    // below needs the old ones.
    const KVRect before = m_grapher->getGraphBounds();
    painter.setBackgroundMode(Qt::TransparentMode);
    m_grapher->scrollGlobalView(KVPoint());
    m_manager->drawGlobal(&painter);
    const KVRect after = m_grapher->getGraphBounds();
    if (!(before == after)) UpdateScrollSizes();
}

// The range reaches from 0 to the right and bottom edges of the drawing, so this must follow each
// new layout.
void CGrapherView::UpdateScrollSizes() {
    if (!m_grapher) return;
    const KVRect& b = m_grapher->getGraphBounds();
    m_canvas->SetScrollSizes(b.right, b.bottom);
}

// Tells the grapher which part of the drawing is visible. A window of 400 by 300 scrolled to 100,
// 50 covers 100, 50 to 500, 350.
void CGrapherView::ViewChanged() {
    if (!m_grapher) return;
    KVRect r = getClientRect();
    r.move(getScrollPosition());
    m_grapher->setGlobalWRect(r);
    m_grapher->updateScrollRect();
}

// Switches the shared drawing over to the printer and returns the number of pages, or 0 without a
// drawing. EndPrinting must follow, since the nodes keep their printed sizes until then.
int CGrapherView::BeginPrinting(QPainter& painter, const QPaintDevice& device) {
    if (!m_manager || !m_grapher) return 0;
    m_manager->setPrinting(1);
    m_printerWidth = device.width();
    m_printerHeight = device.height();
    // The nodes are measured in points under the first page's mapping, as they are printed;
    // measured in printer pixels they would come out the printer's dots per point too large.
    m_pageLayout = TreeCmd::LayoutPages(m_printerWidth, m_printerHeight, device.logicalDpiX(),
                                        device.logicalDpiY(), 0, 0);
    // prepareDC uses the page mapping just when this is set, so it comes before the measuring. It
    // points at the member, so the final layout assigned below is seen through it too.
    m_pages = &m_pageLayout;
    KVPrintInfo info;
    info.currentPage = 1;
    painter.save();
    prepareDC(painter, &info);
    m_manager->prepareDrawing(&painter, &info);
    m_grapher->calcNodesSize();
    m_grapher->layout();
    m_manager->closeDrawing();
    painter.restore();
    const KVRect& b = m_grapher->getGraphBounds();
    // The first layout was made for a drawing of 0 by 0 and served the mapping alone; this one
    // knows the real bounds and gives the page count.
    m_pageLayout = TreeCmd::LayoutPages(m_printerWidth, m_printerHeight, device.logicalDpiX(),
                                        device.logicalDpiY(), b.right, b.bottom);
    return m_pageLayout.count();
}

// Draws one page, counted from 1, and does nothing outside a print job. Saving and restoring the
// painter keeps this page's window and viewport from carrying over to the next.
void CGrapherView::PrintPage(QPainter& painter, int page) {
    if (!m_pages || !m_manager) return;
    KVPrintInfo info;
    info.currentPage = page;
    info.pageCount = m_pages->count();
    painter.save();
    prepareDC(painter, &info);
    m_manager->printGlobal(&painter, &info, 1.0, 1.0);
    painter.restore();
}

// Measures and lays out the nodes for the screen again, undoing what BeginPrinting did. It may run
// twice or after a job that never began: with the printing flag clear it just drops m_pages.
void CGrapherView::EndPrinting() {
    m_pages = nullptr;
    if (!m_manager || !m_grapher || !m_manager->isPrinting()) return;
    m_manager->setPrinting(0);
    m_manager->prepareDrawing(nullptr, nullptr);
    m_grapher->calcNodesSize();
    m_grapher->layout();
    m_manager->closeDrawing();
    UpdateScrollSizes();
    m_grapher->redraw();
}

// Prints straight to a paged device without the print job classes. The answer is the number of
// pages drawn: 0 if there is no drawing or the painter cannot start, and fewer than planned if a
// new page is refused.
int CGrapherView::PrintTree(QPagedPaintDevice& device) {
    if (!m_manager || !m_grapher) return 0;
    QPainter painter;
    if (!painter.begin(&device)) return 0;
    int printed = 0;
    // The flag is cleared however the job ends, or the view would never paint again.
    struct End {
        CGrapherView* view;
        ~End() { view->EndPrinting(); }
    } end{this};
    const int pages = BeginPrinting(painter, device);
    for (int p = 1; p <= pages; ++p) {
        // The device starts with its first page open, so a new one is asked for from page 2 on.
        if (p > 1 && !device.newPage()) break;
        PrintPage(painter, p);
        ++printed;
    }
    painter.end();
    return printed;
}

// ---- mouse, keys and the context menu

KVPoint CGrapherView::DeviceToLogical(const QPoint& p) const {
    // On the screen one pixel is one drawing unit, so adding the scroll offset is enough: 10, 20
    // in a view scrolled to 100, 50 is 110, 70.
    const QPoint s = m_canvas->GetScrollPosition();
    return KVPoint(p.x() + s.x(), p.y() + s.y());
}

void CGrapherView::MousePress(const QPoint& at, Qt::MouseButton button,
                              Qt::KeyboardModifiers mods) {
    if (!m_grapher) return;
    const KVPoint p = DeviceToLogical(at);
    const bool adding = mods & (Qt::ShiftModifier | Qt::ControlModifier);
    KVNode* under = m_grapher->findNode(p);
    if (button == Qt::RightButton) {
        // A plain right click on a node that is already selected keeps the whole selection, so the
        // context menu can act on several nodes. Elsewhere it selects anew, and with Shift or Ctrl
        // it adds.
        if (adding)
            m_grapher->addSelect(p);
        else if (!under || !m_grapher->isSelected(under))
            m_grapher->select(p);
        // The pane follows the selection a right click made.
        ShowSelectionInfo();
        m_canvas->viewport()->update();
        return;
    }
    if (button != Qt::LeftButton) return;
    if (under) {
        if (adding)
            m_grapher->toggleAddSelect(p);
        else
            m_grapher->select(p);
    } else {
        // A left press on empty ground starts a selection rectangle. The selection is saved after
        // the clearing, so without Shift or Ctrl the rectangle starts from an empty one.
        if (!adding) m_grapher->clearSelection();
        m_grapher->saveSelection();
        m_grapher->installDragRect(&KVGrapher::standardDragRect, &KVGrapher::standardDragRectEnd,
                                   p);
    }
    ShowSelectionInfo();
    m_canvas->viewport()->update();
}

// Moves matter just while a drag installed by MousePress is active.
void CGrapherView::MouseMove(const QPoint& at) {
    if (m_grapher && m_grapher->getMouseDrag()) {
        m_grapher->getMouseDrag()->drag(DeviceToLogical(at));
        m_canvas->viewport()->update();
    }
}

void CGrapherView::MouseRelease(const QPoint& at) {
    if (m_grapher && m_grapher->getMouseDrag()) {
        m_grapher->getMouseDrag()->release(DeviceToLogical(at));
        m_canvas->viewport()->update();
    }
}

// The common end of the arrow keys. Null means there is nowhere to go and leaves the selection as
// it was.
void CGrapherView::SelectAfterKey(KVNode* node) {
    if (!node) return;
    m_grapher->selectOne(node);
    m_grapher->minimizeScrollSelection();
    ShowSelectionInfo();
    m_canvas->viewport()->update();
}

// Returns true for keys it answers to, even if nothing could move or the command was disabled;
// false lets eventFilter pass the key on.
bool CGrapherView::KeyPress(int key, const QString& text) {
    if (!m_grapher) return false;
    const long count = m_grapher->getSelectionCount();
    // Arrow keys start from the last selected node, whereas the commands work from the first.
    KVTreeNode* current = count ? treeNode(m_grapher->getSelectedNode(count - 1)) : nullptr;
    auto open = [](KVTreeNode* n) { return n && !n->isCollapsed() && n->nChildren() > 0; };
    // Finds the nearest node of the same depth in the grapher's order. With after it is the first
    // match past current; without, found is overwritten until current is reached and so ends as
    // the last match before it. If the order is root, A, A1, B, B1, going back from B1 gives A1,
    // and going on from A1 gives B1.
    auto sameDepth = [&](bool after) -> KVTreeNode* {
        KVTreeNode* found = nullptr;
        bool past = false;
        for (KVTreeNode* n = m_grapher->getFirst(); n; n = n->getNext()) {
            if (n == current) {
                if (!after) return found;
                past = true;
                continue;
            }
            if (depthOf(n) != depthOf(current)) continue;
            if (after && past) return n;
            if (!after) found = n;
        }
        return after ? nullptr : found;
    };
    switch (key) {
    case Qt::Key_PageUp:
        m_canvas->ScrollPage(-1);
        return true;
    case Qt::Key_PageDown:
        m_canvas->ScrollPage(1);
        return true;
    case Qt::Key_Home:
        if (KVNode* root = m_grapher->getRoot()) {
            m_grapher->selectOne(root);
            m_grapher->showSelection(1);
            ShowSelectionInfo();
            m_canvas->viewport()->update();
        }
        return true;
    case Qt::Key_Left:
        if (current && current->getParentNode()) SelectAfterKey(current->getParentNode());
        return true;
    case Qt::Key_Right:
        if (open(current)) SelectAfterKey(current->getFirstChild());
        return true;
    case Qt::Key_Up:
        if (current) {
            // Tries the previous sibling, then the nearest earlier node of the same depth under
            // another parent, and last the node's own first child.
            KVTreeNode* to = current->getPrevSibling();
            if (!to) to = sameDepth(false);
            if (!to && open(current)) to = current->getFirstChild();
            SelectAfterKey(to);
        }
        return true;
    case Qt::Key_Down:
        if (current) {
            // The next node of the same depth may be a sibling or belong to another parent. If
            // there is none, an unfolded node leads to its last child.
            KVTreeNode* to = sameDepth(true);
            if (!to && open(current)) to = treeNode(current->getChild(current->nChildren() - 1));
            SelectAfterKey(to);
        }
        return true;
    case Qt::Key_Delete:
        if (CommandEnabled(Cmd::CollapseSelection)) RunCommand(Cmd::CollapseSelection);
        return true;
    default:
        break;
    }
    // Matched by the text typed, not the key code, so it works wherever the keyboard has the sign.
    if (text == QLatin1String("+") && count == 1) {
        if (CommandEnabled(Cmd::Unfold)) RunCommand(Cmd::Unfold);
        return true;
    }
    if (text == QLatin1String("-") && count == 1) {
        if (CommandEnabled(Cmd::Fold)) RunCommand(Cmd::Fold);
        return true;
    }
    return false;
}

// The menu is built once and kept, but its items are enabled or greyed at every call, because the
// selection may have changed since.
QMenu* CGrapherView::ContextMenu() {
    if (!m_menu) {
        m_menu = new QMenu(this);
        for (const VorelRes::MenuEntry& popup : VorelRes::Menu(TreeIds::ContextMenuId))
            for (const VorelRes::MenuEntry& item : popup.items) {
                if (item.separator || item.command == 0) {
                    m_menu->addSeparator();
                    continue;
                }
                QAction* a = m_menu->addAction(item.text);
                const int id = item.command;
                a->setData(id);
                // Commands of the document (building options) go through the routing.
                connect(a, &QAction::triggered, this, [this, id] {
                    // The state is asked again when the item is chosen, not taken from when the
                    // menu was opened.
                    if (TreeCmd::Find(id)) {
                        if (CommandEnabled(id, TreeCmd::Asker::ContextMenu)) RunCommand(id);
                    } else if (GetDocument()) {
                        // Given a CCmdUI, OnCmdMsg just reports the command's state; the second
                        // call, with null, runs it.
                        CCmdUI ui(id);
                        if (GetDocument()->OnCmdMsg(id, &ui) && ui.Enabled())
                            GetDocument()->OnCmdMsg(id, nullptr);
                    }
                });
            }
    }
    // Items without a rule of their own keep the state the routing gives them.
    for (QAction* a : m_menu->actions()) {
        if (a->isSeparator()) continue;
        const int id = a->data().toInt();
        if (TreeCmd::Find(id)) {
            a->setEnabled(CommandEnabled(id, TreeCmd::Asker::ContextMenu));
        } else {
            CCmdUI ui(id);
            // Greyed without a document, or when nothing in the routing answers for the command.
            a->setEnabled(GetDocument() && GetDocument()->OnCmdMsg(id, &ui) && ui.Enabled());
        }
    }
    return m_menu;
}

// Mouse presses, moves and releases on the viewport end here. Keys end here just when KeyPress
// used them; everything else goes to the base class.
bool CGrapherView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_canvas->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            m_canvas->setFocus();
            MousePress(e->position().toPoint(), e->button(), e->modifiers());
            // MousePress has already settled the selection, so the menu's items match it. popup
            // returns at once instead of waiting for a choice.
            if (e->button() == Qt::RightButton)
                ContextMenu()->popup(
                    m_canvas->viewport()->mapToGlobal(e->position().toPoint() + QPoint(1, 1)));
            return true;
        }
        case QEvent::MouseMove:
            MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            MouseRelease(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        default:
            break;
        }
    } else if (watched == m_canvas && event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        if (KeyPress(e->key(), e->text())) return true;
    }
    return CProjectWindowView::eventFilter(watched, event);
}

// Before the view sits in a splitter of two panes, the height last asked for is the answer.
int32_t CGrapherView::TextPaneHeight() const {
    if (!m_splitter || m_splitter->count() < 2) return m_wantedTextPane;
    return m_splitter->sizes().value(1);
}

void CGrapherView::SetTextPaneHeight(int32_t height) {
    // A pane dragged shut (0) or never opened (1) stays so; the default is for new windows.
    m_wantedTextPane = std::max(height, 0);
    // A splitter without a height cannot be divided yet, so the value just waits in
    // m_wantedTextPane. Otherwise the pane is limited to the whole height: 150 in a splitter of
    // 600 leaves the tree 450, while in one of 100 the pane gets 100 and the tree 0.
    if (m_splitter && m_splitter->count() >= 2 && m_splitter->height() > 0) {
        const int total = m_splitter->height();
        const int pane = std::min(int(m_wantedTextPane), total);
        m_splitter->setSizes({total - pane, pane});
    }
}
