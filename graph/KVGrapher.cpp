/*
 * Keeps the interactive state of a graph on screen: what is selected, what is being dragged, how
 * far the view is scrolled and whether a new layout is due. Setters mark the graph dirty and ask
 * the views to repaint; the manager's drawGlobal then lays out a dirty graph and draws it. Mouse
 * input goes through standardSelect, which changes the selection or creates a drag context in
 * m_mouseDrag, whose function is then run with phase 0 to start, 1 to move and 2 to end. m_scroll
 * holds the scroll position negated, while the device's getScrollPoint returns it positive, so
 * code passing between the two flips the sign.
 */
#include "graph/KVGrapher.h"

#include <algorithm>
#include <cmath>

#include "graph/KVGrDevice.h"
#include "graph/KVGrManager.h"
#include "graph/KVNode.h"

namespace {

// Rounds toward zero, so 2.7 gives 2 and -2.7 gives -2.
int truncInt(double v) {
    return int(std::trunc(v));
}

// The overview device opened for one operation.
class ReducedOpen {
public:
    // The constructor dereferences the manager, so callers check hasReducedView first.
    explicit ReducedOpen(KVGrManager* m) : m_dev(&m->getReducedDevice()) { m_dev->open(); }
    ~ReducedOpen() { m_dev->closeg(); }

private:
    KVGrDevice* m_dev;
};

} // namespace

// Holds the global device open for the lifetime of the object. Brackets may nest, since the
// manager counts them, and with no manager the bracket does nothing and device() returns null.
KVGrapher::DrawingBracket::DrawingBracket(KVGrManager* m) : m_manager(m) {
    if (m_manager) m_manager->prepareDrawing(nullptr, nullptr);
}

KVGrapher::DrawingBracket::~DrawingBracket() {
    if (m_manager) m_manager->closeDrawing();
}

KVGrDevice* KVGrapher::DrawingBracket::device() const {
    return m_manager ? &m_manager->getGlobalDevice() : nullptr;
}

KVGrapher::KVGrapher(KVGrManager* manager, void* userLabelData)
    : m_labelFont("Times New Roman", 9, 0), m_manager(manager), m_userLabelData(userLabelData) {}

KVGrapher::~KVGrapher() {
    // The mouse-drag pointer owns a drag still in progress.
    delete m_mouseDrag;
    closeGraphic();
}

KVGrDevice* KVGrapher::getWindow() const {
    return m_manager ? &m_manager->getGlobalDevice() : nullptr;
}

bool KVGrapher::isRealized() const {
    return m_manager && m_manager->getGlobalDevice().exists();
}

bool KVGrapher::hasReducedView() const {
    return m_manager && m_manager->hasReducedView();
}

void KVGrapher::setLabelFont(const KVFontStyle& font) {
    if (font == m_labelFont) return;
    m_labelFont = font;
    // Node sizes depend on the font, so they are measured again inside a bracket, which selects
    // the new m_labelFont on the device. This is why the member is assigned first.
    if (isRealized() && m_autoRefresh) {
        DrawingBracket b(m_manager);
        calcNodesSize();
        updateDrawing();
    }
}

void KVGrapher::setEdgeStyle(const KVDrawingStyle& style) {
    if (style == m_edgeStyle) return;
    m_edgeStyle = style;
    updateDrawing();
}

void KVGrapher::setBorder(int border) {
    m_border = border;
    updateDrawing();
}

void KVGrapher::setSeparationSpace(int s) {
    m_separation = s;
    updateDrawing();
}

void KVGrapher::setOrientation(KVOrientation o) {
    if (o == m_orientation) return;
    m_orientation = o;
    updateDrawing();
}

void KVGrapher::refresh() {
    if (!m_dirty) return;
    if (KVGrDevice* g = getWindow(); g && g->getView()) g->getView()->invalidate(true);
    if (hasReducedView()) {
        m_manager->getReducedDevice().getView()->invalidate(true);
        m_manager->freePixmap();
    }
    // With automatic layout the flag stays set, so the coming paint finds the graph dirty and runs
    // the layout. Without it the flag is cleared here and the paint draws the nodes where they
    // are.
    if (!m_autoLayout) m_dirty = 0;
}

// Repaints without touching m_dirty, for changes that need no new layout, such as moved nodes or a
// new scroll position.
void KVGrapher::redraw() {
    if (KVGrDevice* g = getWindow(); g && g->getView()) g->getView()->invalidate(true);
}

void KVGrapher::redrawReduced() {
    if (hasReducedView()) m_manager->getReducedDevice().getView()->invalidate(true);
}

// Without automatic refresh the change is only noted in m_dirty, and the views are not asked to
// repaint until refresh() is called.
void KVGrapher::updateDrawing() {
    m_dirty = 1;
    if (m_autoRefresh) refresh();
}

void KVGrapher::endLayout() {
    calcBounds();
    m_scroll = KVPoint();
    // Clearing the flag keeps the next drawGlobal from running the layout again.
    m_dirty = 0;
}

void KVGrapher::updateNode(_KVNode* host) {
    if (!host) return;
    KVNode* node = findNode(host);
    if (!node) return;
    {
        // The inner scope closes the device before the repaint is requested below.
        DrawingBracket b(m_manager);
        if (KVGrDevice* dev = b.device()) node->update(dev, m_userLabelData);
    }
    m_dirty = 1;
    if (m_autoRefresh) refresh();
}

void KVGrapher::centerNode(_KVNode* host) {
    KVNode* node = host ? findNode(host) : nullptr;
    if (!node) return;
    node->setPosition(KVPoint((m_visible.left + m_visible.right) / 2 - m_scroll.x,
                              (m_visible.top + m_visible.bottom) / 2 - m_scroll.y));
}

KVNode* KVGrapher::getSelectedNode(long i) const {
    // The sign is tested before the cast to size_t, which would turn a negative index into a huge
    // one.
    return i >= 0 && i < long(m_selection.size()) ? m_selection[size_t(i)] : nullptr;
}

bool KVGrapher::isSelected(const KVNode* n) const {
    return std::find(m_selection.begin(), m_selection.end(), n) != m_selection.end();
}

// Changes only the node's highlight; the caller must add the node to m_selection or remove it, so
// that the list and the picture agree.
void KVGrapher::reselect(KVNode* n, bool on) {
    DrawingBracket b(m_manager);
    n->hilite(b.device(), on ? 1 : 0, m_autoSelect);
}

// On a miss *node is left as it was, so callers start with a null pointer.
int KVGrapher::getPointerPart(const KVPoint& p, KVNode** node) {
    if (KVNode* n = findNode(p)) {
        if (node) *node = n;
        return KVPartNode;
    }
    return KVPartNone;
}

static bool onNode(int part) {
    return part >= 3 && part <= 5;
}

// A click on a node makes it the sole selection, and a click elsewhere empties the selection.
// addSelect and removeSelect differ in leaving the selection alone on a miss.
void KVGrapher::select(const KVPoint& p) {
    KVNode* n = nullptr;
    if (onNode(getPointerPart(p, &n)))
        selectOne(n);
    else
        clearSelection();
}

void KVGrapher::addSelect(const KVPoint& p) {
    KVNode* n = nullptr;
    if (onNode(getPointerPart(p, &n))) select(n);
}

void KVGrapher::unSelect(const KVPoint& p) {
    KVNode* n = nullptr;
    if (onNode(getPointerPart(p, &n)))
        unSelect(n);
    else
        clearSelection();
}

void KVGrapher::removeSelect(const KVPoint& p) {
    KVNode* n = nullptr;
    if (onNode(getPointerPart(p, &n))) unSelect(n);
}

// Clicking a selected node drops the whole selection, not just that node; toggleAddSelect is the
// variant that touches only the node hit.
void KVGrapher::toggleSelect(const KVPoint& p) {
    KVNode* n = nullptr;
    if (onNode(getPointerPart(p, &n)) && isSelected(n))
        clearSelection();
    else
        select(p);
}

void KVGrapher::toggleAddSelect(const KVPoint& p) {
    KVNode* n = nullptr;
    if (onNode(getPointerPart(p, &n)) && isSelected(n))
        removeSelect(p);
    else
        addSelect(p);
}

// In single mode the node replaces the selection, in multiple mode it is appended unless already
// there, and in another mode nothing happens. The isSelected test keeps m_selection free of
// duplicates, which unSelect relies on, as it erases one entry.
void KVGrapher::select(KVNode* n) {
    if (!n || n->isDummy()) return;
    if (m_selectionMode == KVSelectSingle) {
        selectOne(n);
    } else if (m_selectionMode == KVSelectMultiple && !isSelected(n)) {
        reselect(n, true);
        m_selection.push_back(n);
    }
}

void KVGrapher::selectOne(KVNode* n) {
    // A node that is already the sole selection is left alone, which avoids a needless highlight
    // off and on.
    if (!n || (m_selection.size() == 1 && m_selection[0] == n)) return;
    // Clearing comes first: with a and b selected, selectOne(b) turns both highlights off, then
    // turns b on again and leaves just b in the list.
    clearSelection();
    reselect(n, true);
    m_selection.push_back(n);
}

void KVGrapher::unSelect(KVNode* n) {
    auto it = std::find(m_selection.begin(), m_selection.end(), n);
    if (it == m_selection.end()) return;
    m_selection.erase(it);
    reselect(n, false);
}

void KVGrapher::clearSelection() {
    if (m_selection.empty()) return;
    // One outer bracket keeps the device open for the whole loop instead of opening it for each
    // node.
    DrawingBracket b(m_manager);
    for (KVNode* n : m_selection)
        n->hilite(b.device(), 0, m_autoSelect);
    m_selection.clear();
}

void KVGrapher::killSelection() {
    // Works on a copy, because killing a node can take entries out of m_selection through
    // forgetNodes. A victim that has already left the list is merely compared by address in
    // isSelected and never dereferenced. The root is not killed, only deselected at the end.
    const std::vector<KVNode*> victims = m_selection;
    for (KVNode* n : victims)
        if (isSelected(n) && n != m_root) killNode(n);
    clearSelection();
}

// Both lists hold plain pointers, so a node that goes away must leave both. The nodes are only
// compared by address; their highlight is not changed.
void KVGrapher::forgetNodes(const std::unordered_set<KVNode*>& gone) {
    auto drop = [&gone](std::vector<KVNode*>& list) {
        std::erase_if(list, [&gone](KVNode* n) { return gone.count(n) != 0; });
    };
    drop(m_selection);
    drop(m_savedSelection);
}

void KVGrapher::selectDescendants(KVNode* n) {
    if (!n || n == m_root) return;
    std::vector<KVNode*> stack{n};
    while (!stack.empty()) {
        KVNode* node = stack.back();
        stack.pop_back();
        select(node);
        // Children are pushed last to first so that the first child is popped first: a node n with
        // children a and b is selected in the order n, a, b. n itself is included.
        for (long i = node->nChildren() - 1; i >= 0; --i)
            if (KVNode* c = node->getChild(i)) stack.push_back(c);
    }
}

// Follows the first parent only and starts with n itself. The walk ends at the root, which is not
// selected.
void KVGrapher::selectAncestors(KVNode* n) {
    for (KVNode* node = n; node && node != m_root;
         node = node->nParents() ? node->getParent(0) : nullptr)
        select(node);
}

// d is a displacement added to each node's position, so calling this repeatedly adds up.
void KVGrapher::moveSelection(KVPoint d, int redrawNow) {
    for (KVNode* n : m_selection)
        n->move(d);
    calcBounds();
    if (redrawNow) redraw();
}

KVPointerPart KVGrapher::findNodePart(KVNode* n, const KVPoint& p) {
    if (!n || !m_manager) return KVPartNone;
    KVGrDevice& dev = m_manager->getGlobalDevice();
    dev.open();
    const KVPointerPart part = n->findPart(&dev, p);
    dev.closeg();
    return part;
}

// Installing the same handler, type and user data twice makes it run twice per event, and
// removeEvtHandler takes out one entry at a time.
void KVGrapher::installEvtHandler(KVEvtHandler fn, KVEventType type, void* user) {
    m_handlers.push_back({type, fn, user});
}

void KVGrapher::removeEvtHandler(KVEvtHandler fn, KVEventType type, void* user) {
    const KVEvtHandlerRecord r{type, fn, user};
    auto it = std::find(m_handlers.begin(), m_handlers.end(), r);
    if (it != m_handlers.end()) m_handlers.erase(it);
}

void KVGrapher::dispatchEvent(KVEvent& ev) {
    // A part of -1 means the sender has not looked up what lies under the pointer, so it is done
    // here and ev.node is filled in as well.
    if ((ev.type == KVEvtPointerDown || ev.type == KVEvtPointerUp) && ev.part == -1)
        ev.part = getPointerPart(ev.point, &ev.node);
    // A handler may install or remove handlers.
    const std::vector<KVEvtHandlerRecord> handlers = m_handlers;
    // Because of the copy, a handler removed during this loop can still be called for the current
    // event, and one installed now runs from the next event on.
    for (const KVEvtHandlerRecord& r : handlers)
        if (r.type == ev.type && r.fn) r.fn(ev, r.user);
}

void KVGrapher::callCloseHandler() {
    if (m_closeHandler) m_closeHandler(this, m_closeData);
}

void KVGrapher::standardSelect(const KVEvent& ev, KVDragCallback end) {
    if (onNode(ev.part) && ev.node) {
        if (ev.action == 1) {
            if (ev.modifiers & KVEvtAdditive) {
                // With the additive modifier the node is toggled. Without it a node that is
                // already selected changes nothing, so a selection of several nodes survives the
                // press and can then be dragged as a whole.
                if (isSelected(ev.node))
                    unSelect(ev.node);
                else
                    select(ev.node);
            } else if (!isSelected(ev.node)) {
                selectOne(ev.node);
            }
        } else if (ev.action == 4) {
            if (!isSelected(ev.node)) selectOne(ev.node);
            // There is no move callback, so only the ghost follows the pointer and the nodes
            // themselves move once, when the drag ends.
            installDragSel(nullptr, &KVGrapher::standardDragSel, ev.point);
        }
    } else if (ev.action == 1) {
        if (!(ev.modifiers & KVEvtAdditive)) clearSelection();
        // Runs after the clear, so it finds the earlier selection only when the additive modifier
        // was down.
        saveSelection();
        installDragRect(&KVGrapher::standardDragRect, &KVGrapher::standardDragRectEnd, ev.point);
        // The drag context already has standardDragRectEnd as its end callback, so the caller's
        // own one waits here until that function runs it.
        m_pendingEnd = end;
    }
}

// The context belongs to m_mouseDrag, and the drag function deletes it in the phase that ends the
// drag.
void KVGrapher::installDragSel(KVDragCallback move, KVDragCallback end, const KVPoint& start) {
    m_mouseDrag = new KVDragContext(start, &KVGrapher::dragSelection, move, end, this);
}

void KVGrapher::installDragRect(KVDragCallback move, KVDragCallback end, const KVPoint& start) {
    m_mouseDrag = new KVDragContext(start, &KVGrapher::dragRect, move, end, this);
}

void KVGrapher::installDragLine(KVDragCallback move, KVDragCallback end, const KVPoint& start) {
    m_mouseDrag = new KVDragContext(start, &KVGrapher::dragLine, move, end, this);
}

static KVPoint minus(const KVPoint& a, const KVPoint& b) {
    return KVPoint(a.x - b.x, a.y - b.y);
}

void KVGrapher::dragSelection(int phase, KVDragCallback cb, const KVPoint& current,
                              const KVPoint& previous, const KVPoint& start) {
    if (phase == 0) {
        drawSelectionGhost(KVPoint());
        return;
    }
    // Drawing the ghost again at its old place erases it. This must precede the callback, which
    // may move the nodes the ghost is drawn from. With start (10,10), previous (15,12) and current
    // (20,18), the ghost is erased at offset (5,2) and drawn at (10,8).
    drawSelectionGhost(minus(previous, start));
    if (cb) cb(this, current, previous, start);
    if (phase == 1) {
        drawSelectionGhost(minus(current, start));
        return;
    }
    // In the last phase no new ghost is drawn, and the context is freed only after the callback
    // has run.
    delete m_mouseDrag;
    m_mouseDrag = nullptr;
}

void KVGrapher::dragRect(int phase, KVDragCallback cb, const KVPoint& current,
                         const KVPoint& previous, const KVPoint& start) {
    dragGhost(phase, cb, current, previous, start, &KVGrapher::drawRectGhost);
}

void KVGrapher::dragLine(int phase, KVDragCallback cb, const KVPoint& current,
                         const KVPoint& previous, const KVPoint& start) {
    dragGhost(phase, cb, current, previous, start, &KVGrapher::drawLineGhost);
}

// The ghost is drawn by xor: drawing it again over the previous place erases it.
void KVGrapher::dragGhost(int phase, KVDragCallback cb, const KVPoint& current,
                          const KVPoint& previous, const KVPoint& start, GhostFn ghost) {
    // Follows the same phases as dragSelection, but the ghost spans from the start to the pointer,
    // so the two points are passed instead of an offset.
    if (phase == 0) {
        (this->*ghost)(start, current);
        return;
    }
    (this->*ghost)(start, previous);
    if (cb) cb(this, current, previous, start);
    if (phase == 1) {
        (this->*ghost)(start, current);
        return;
    }
    delete m_mouseDrag;
    m_mouseDrag = nullptr;
}

void KVGrapher::standardDragSel(KVGrapher* g, const KVPoint& current, const KVPoint&,
                                const KVPoint& start) {
    // Applies the whole way from the start in one step, so it suits only the end of a drag. Run on
    // each move, steps to 5 and then 8 would shift the nodes by 13.
    g->moveSelection(minus(current, start), 1);
    g->redraw();
}

void KVGrapher::standardDragRect(KVGrapher* g, const KVPoint& current, const KVPoint&,
                                 const KVPoint& start) {
    KVRect r(start, current);
    // The pointer may be above or left of the start, which would leave the rectangle's edges
    // swapped.
    r.normalize();
    g->updateSelection(r, 0);
}

void KVGrapher::standardDragRectEnd(KVGrapher* g, const KVPoint& current, const KVPoint& previous,
                                    const KVPoint& start) {
    standardDragRect(g, current, previous, start);
    if (KVDragCallback end = g->m_pendingEnd) {
        // Cleared before the call, so the callback may start another drag with an end callback of
        // its own.
        g->m_pendingEnd = nullptr;
        end(g, current, previous, start);
    }
}

void KVGrapher::drawSelectionGhost(const KVPoint& offset) {
    if (!m_manager) return;
    KVGrDevice& dev = m_manager->getGlobalDevice();
    // The global device may be in the middle of a paint, as when drawGlobal calls drawDragGhost,
    // so its offset and scale are saved here and put back at the end.
    const KVPoint oldOffset = dev.getOffset();
    const double sx = dev.getXScale();
    const double sy = dev.getYScale();
    dev.open();
    dev.setScale(1.0, 1.0);
    dev.setOffset(offset);
    for (KVNode* n : m_selection)
        n->drawGhost(&dev);
    dev.closeg();
    dev.setOffset(oldOffset);
    dev.setScale(sx, sy);
}

void KVGrapher::drawRectGhost(const KVPoint& a, const KVPoint& b) {
    if (!m_manager) return;
    KVRect r(a, b);
    r.normalize();
    KVGrDevice& dev = m_manager->getGlobalDevice();
    dev.open();
    dev.trackRect(r);
    dev.closeg();
}

void KVGrapher::drawLineGhost(const KVPoint& a, const KVPoint& b) {
    if (!m_manager) return;
    KVGrDevice& dev = m_manager->getGlobalDevice();
    dev.open();
    dev.trackLine(a.x, a.y, b.x, b.y);
    dev.closeg();
}

// Uses the previous pointer position because that is where the next drag step will erase the
// ghost. A dragScroll in progress matches no branch, as its rectangle lives on the overview.
void KVGrapher::drawDragGhost() {
    if (!m_mouseDrag || m_mouseDrag->getGrapher() != this) return;
    const KVDragFunction fn = m_mouseDrag->getFunction();
    const KVPoint start = m_mouseDrag->getStart();
    const KVPoint prev = m_mouseDrag->getPrevious();
    if (fn == &KVGrapher::dragSelection)
        drawSelectionGhost(minus(prev, start));
    else if (fn == &KVGrapher::dragRect)
        drawRectGhost(start, prev);
    else if (fn == &KVGrapher::dragLine)
        drawLineGhost(start, prev);
}

// The caller must have the overview device open. As with the ghosts, a second call with the same
// m_reducedScroll erases the rectangle.
void KVGrapher::drawScrollRectDrag() {
    if (hasReducedView()) m_manager->getReducedDevice().trackRect(m_reducedScroll);
}

void KVGrapher::drawScrollRect() {
    if (hasReducedView()) m_manager->getReducedDevice().trackRect(m_reducedScroll);
}

// Limits a negated scroll position so that the view stays on the graph. With a graph from 0 to
// 1000 and a view 400 high, p.y may run from -600 to 0, so -700 becomes -600 and 50 becomes 0. A
// graph smaller than the view is aligned to its top or left edge; that test also keeps the lower
// limit from exceeding the upper one, which std::clamp requires.
void KVGrapher::closestScroll(KVPoint& p) const {
    const KVRect& g = m_bounds;
    const KVRect& v = m_visible;
    if (g.bottom - g.top < v.bottom - v.top)
        p.y = -g.top;
    else
        p.y = std::clamp(p.y, v.bottom - v.top - g.bottom, -g.top);
    if (g.right - g.left < v.right - v.left)
        p.x = -g.left;
    else
        p.x = std::clamp(p.x, v.right - v.left - g.right, -g.left);
}

void KVGrapher::focusOn(KVNode* n) {
    if (!n || !isRealized()) return;
    const KVRect& b = n->getBounds();
    const int vw = m_visible.right - m_visible.left;
    const int vh = m_visible.bottom - m_visible.top;
    // Half the view minus the node's centre. For a view 400 wide and a node from 300 to 340 this
    // gives 200 - 20 - 300 = -120: the view starts at 120 and the node's centre, 320, falls in its
    // middle.
    KVPoint p(vw / 2 + (b.left - b.right) / 2 - b.left, vh / 2 + (b.top - b.bottom) / 2 - b.top);
    closestScroll(p);
    m_manager->getGlobalDevice().scrollTo(p);
}

void KVGrapher::showSelection(int scroll) {
    if (m_selection.empty() || !isRealized()) return;
    if (scroll) {
        focusOn(m_selection[0]);
        return;
    }
    const KVRect& b = m_selection[0]->getBounds();
    const int vw = m_visible.right - m_visible.left;
    const int vh = m_visible.bottom - m_visible.top;
    KVPoint p(vw / 2 + (b.left - b.right) / 2 - b.left, vh / 2 + (b.top - b.bottom) / 2 - b.top);
    closestScroll(p);
    // Only the stored position changes here; the view is not scrolled, unlike in focusOn.
    m_scroll = p;
}

void KVGrapher::minimizeScrollSelection() {
    if (m_selection.empty() || !isRealized()) return;
    KVGrDevice& dev = m_manager->getGlobalDevice();
    const KVPoint s = dev.getScrollPoint();
    const int vw = m_visible.right - m_visible.left;
    const int vh = m_visible.bottom - m_visible.top;
    const KVRect& b = m_selection[0]->getBounds();
    KVPoint c = s;
    // Scrolls just far enough to show the node with a margin of 4. A view 400 wide at 0 and a node
    // from 390 to 430 give 430 - 400 + 4 = 34. The left and top tests come second, so they win
    // when the node sticks out on both sides.
    if (b.right > s.x + vw) c.x = b.right - vw + 4;
    if (b.left < s.x) c.x = b.left - 4;
    if (b.bottom > s.y + vh) c.y = b.bottom - vh + 4;
    if (b.top < s.y) c.y = b.top - 4;
    if (c == s) return;
    // Back to the negated form that closestScroll and scrollTo expect. The clamp can use up the
    // margin at the edge of the graph.
    KVPoint p(-c.x, -c.y);
    closestScroll(p);
    dev.scrollTo(p);
}

// Maps the visible area to overview pixels; s is the positive scroll position. With a ratio of
// 0.25, bounds starting at 0, s.x = 200 and a view 400 wide, the rectangle runs from 50 to 150.
// Its width is truncated separately from x, so it keeps its size wherever it stands.
void KVGrapher::placeScrollRect(const KVPoint& s) {
    const int vw = m_visible.right - m_visible.left;
    const int vh = m_visible.bottom - m_visible.top;
    const int x = truncInt((s.x - m_bounds.left) * double(m_rsx));
    const int y = truncInt((s.y - m_bounds.top) * double(m_rsy));
    m_reducedScroll =
        KVRect(x, y, x + truncInt(vw * double(m_rsx)), y + truncInt(vh * double(m_rsy)));
}

void KVGrapher::updateReduction(const KVRect& r) {
    if (!hasReducedView()) return;
    const int gw = m_bounds.right - m_bounds.left;
    const int gh = m_bounds.bottom - m_bounds.top;
    const int rw = std::max(0, r.right - r.left);
    const int rh = std::max(0, r.bottom - r.top);
    // Each axis has its own ratio: an overview 200 wide for a graph 1000 wide gives 0.2. An empty
    // graph gets 1, which avoids dividing by zero, and the cap below keeps a small graph from
    // being enlarged.
    if (gw > 0 && gh > 0) {
        m_rsx = float(rw) / float(gw);
        m_rsy = float(rh) / float(gh);
    } else {
        m_rsx = m_rsy = 1.0f;
    }
    m_rsx = std::min(m_rsx, 1.0f);
    m_rsy = std::min(m_rsy, 1.0f);
    const KVPoint s = m_manager->getGlobalDevice().getScrollPoint();
    m_scroll = KVPoint(-s.x, -s.y);
    placeScrollRect(s);
    m_manager->getReducedDevice().getView()->invalidate(true);
    m_manager->freePixmap();
}

void KVGrapher::updateReduction() {
    if (hasReducedView()) updateReduction(m_manager->getReducedDevice().getClientRect());
}

void KVGrapher::updateScrollRect() {
    if (!hasReducedView()) return;
    ReducedOpen open(m_manager);
    // Erases the rectangle at its old place, so this must come before placeScrollRect overwrites
    // m_reducedScroll.
    drawScrollRect();
    const KVPoint s = m_manager->getGlobalDevice().getScrollPoint();
    m_scroll = KVPoint(-s.x, -s.y);
    placeScrollRect(s);
    drawScrollRect();
}

void KVGrapher::dragScroll(int phase, KVDragCallback, const KVPoint& current, const KVPoint&,
                           const KVPoint&) {
    if (!hasReducedView()) {
        // The overview may have been detached during the drag, and the context must still be freed
        // when the drag ends.
        if (phase == 2) {
            delete m_mouseDrag;
            m_mouseDrag = nullptr;
        }
        return;
    }
    {
        ReducedOpen open(m_manager);
        const int rw = m_reducedScroll.right - m_reducedScroll.left;
        const int rh = m_reducedScroll.bottom - m_reducedScroll.top;
        const int gw = m_bounds.right - m_bounds.left;
        const int gh = m_bounds.bottom - m_bounds.top;
        const int vw = m_visible.right - m_visible.left;
        const int vh = m_visible.bottom - m_visible.top;
        // Largest corner position that keeps the rectangle inside the reduced graph: for a graph
        // 1000 wide at ratio 0.25 and a rectangle 100 wide, 250 - 100 - 1 = 149. Where the view
        // covers the whole graph the limit is 0, as there is nothing to scroll.
        int mx = truncInt(gw * double(m_rsx) + m_reducedScroll.left - m_reducedScroll.right - 1);
        int my = truncInt(gh * double(m_rsy) + m_reducedScroll.top - m_reducedScroll.bottom - 1);
        if (vw >= gw) mx = 0;
        if (vh >= gh) my = 0;
        // Half the rectangle's size is subtracted so that it is centred on the pointer.
        const KVPoint corner =
            KVPinPoint(KVPoint(current.x - rw / 2, current.y - rh / 2), KVRect(0, 0, mx, my));

        // Erases the rectangle before m_reducedScroll changes; the same drawing after the change
        // shows it at the new place.
        if (phase == 0)
            drawScrollRect();
        else
            drawScrollRectDrag();
        m_reducedScroll = KVRect(corner.x, corner.y, corner.x + rw, corner.y + rh);
        if (phase == 2)
            drawScrollRect();
        else
            drawScrollRectDrag();

        // An overview without extent has no scale to map back through.
        if ((phase == 2 || m_drawWhileScrolling) && m_rsx > 0.0f && m_rsy > 0.0f) {
            // The inverse of placeScrollRect, negated: corner.x = 50 at ratio 0.25 with bounds
            // starting at 0 gives -200. It is set before scrollToPosition, which asks the grapher
            // for its scroll point.
            m_scroll = KVPoint(-truncInt(corner.x / double(m_rsx)) - m_bounds.left,
                               -truncInt(corner.y / double(m_rsy)) - m_bounds.top);
            redraw();
            m_manager->scrollToPosition();
        }
    }
    if (phase == 2) {
        delete m_mouseDrag;
        m_mouseDrag = nullptr;
    }
}
