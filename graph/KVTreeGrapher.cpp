/*
 * Builds a tree of drawn nodes from a tree of hosts, lays it out and shows it in the window, on
 * the printer and in the reduced view. The work runs along a chain, m_first and getNext, which
 * rebuildChain derives from the tree, so it has to be rebuilt after a change of shape or folding.
 * Sizes come first, then layout, then drawing; m_dirty marks a layout that is out of date. Layout
 * joins the contours of subtrees from the leaves up and turns the resulting offsets into
 * positions. Printing keeps a grid index of raw node pointers, dropped whenever nodes move or go.
 */
#include "graph/KVTreeGrapher.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_set>
#include <vector>

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include "graph/KVGrDevice.h"
#include "graph/KVGrManager.h"
#include "graph/_KVNode.h"

namespace {

// Rounds toward zero: 2.7 gives 2 and -2.7 gives -2, where floor would give -3.
int truncInt(double v) {
    return int(std::trunc(v));
}

// The part of the graph the printer device's painter can show, in graph units, with a margin for
// pens and glyphs that reach past a box; nothing when it cannot tell.
std::optional<KVRect> printedArea(const KVGrDevice& dev) {
    // The scales are divisors further down, so zero or less ends here too. The caller takes an
    // empty result as a reason to print the whole tree.
    const QPainter* painter = dev.getPainter();
    if (!painter || !painter->device() || dev.getXScale() <= 0 || dev.getYScale() <= 0)
        return std::nullopt;
    const QPaintDevice* device = painter->device();
    QRectF shown(0, 0, device->width(), device->height());
    if (const auto* paged = dynamic_cast<const QPagedPaintDevice*>(device)) {
        // The margins are paper too: what the layout puts there is printed.
        const QPageLayout layout = paged->pageLayout();
        const int dpi = std::max(1, device->logicalDpiX());
        const QRect full = layout.fullRectPixels(dpi);
        const QRect paint = layout.paintRectPixels(dpi);
        // The painter's origin is the corner of the paint rectangle, so the full sheet is shifted
        // to start at negative coordinates: with margins of 100 and 50 pixels it starts at (-100,
        // -50).
        if (!full.isEmpty()) shown = QRectF(full.translated(-paint.topLeft()));
    }
    bool invertible = false;
    // The painter maps logical to device coordinates; the inverse brings the sheet back. Under a
    // rotation mapRect returns the enclosing rectangle, which may be larger than the sheet but
    // misses nothing.
    const QTransform toLogical = painter->combinedTransform().inverted(&invertible);
    if (!invertible) return std::nullopt;
    QRectF logical = toLogical.mapRect(shown);
    // The clip bounds are in logical coordinates, so they can be applied only after the mapping.
    if (painter->hasClipping()) logical &= painter->clipBoundingRect();
    constexpr double kSlack = 8.0;
    // The margin is added before the division by the scale, so at a scale of 0.5 these 8 units
    // become 16 graph units.
    logical.adjust(-kSlack, -kSlack, kSlack, kSlack);
    const double sx = dev.getXScale(), sy = dev.getYScale();
    // Converting a double beyond the int range is undefined. Half the range also leaves room for
    // right minus left, which buildPrintIndex computes in int.
    const auto clamp = [](double v) {
        return int(std::clamp(v, double(std::numeric_limits<int>::min() / 2),
                              double(std::numeric_limits<int>::max() / 2)));
    };
    // Rounds outward, so 10.2 to 99.1 becomes 10 to 100 and no partly covered unit is lost.
    return KVRect(clamp(std::floor(logical.left() / sx)), clamp(std::floor(logical.top() / sy)),
                  clamp(std::ceil(logical.right() / sx)), clamp(std::ceil(logical.bottom() / sy)));
}

// A negative count from the host is taken as no children.
long childCount(const _KVNode* host) {
    return std::max<long>(0, long(host->_getChildrenCount()));
}

} // namespace

namespace {

// Rounds down for a positive b. Plain division would turn -1 / 100 into 0 and put a rectangle left
// of the grid into its first cell; here it gives -1, and -101 gives -2.
int floorDiv(long long a, long long b) {
    return int(a >= 0 ? a / b : -((-a + b - 1) / b));
}

} // namespace

// Where the drawn nodes lie for a print job: a grid of cells the size of a page, each listing in
// chain order the nodes whose box or edges meet it, so a page looks at its own nodes only.
struct KVTreeGrapher::PrintIndex {
    int left = 0, top = 0, cellWidth = 1, cellHeight = 1, columns = 0, rows = 0;
    // Borrowed pointers in chain order; the cells hold positions in this vector, so sorting those
    // numbers restores the chain order.
    std::vector<KVTreeNode*> nodes;
    std::vector<std::vector<uint32_t>> cells;

    // The cells a rectangle meets, clamped to the grid; false when it meets none.
    bool span(const KVRect& r, int& c0, int& c1, int& r0, int& r1) const {
        // With left 0, cells 100 wide and 3 columns, 250 to 420 gives column 2 alone. 350 to 420
        // gives c0 = 3 and c1 = 2, and -50 to -10 gives c0 = 0 and c1 = -1: both are misses. The
        // outputs are written even then, so the result must be checked.
        c0 = std::max(0, floorDiv((long long)r.left - left, cellWidth));
        c1 = std::min(columns - 1, floorDiv((long long)r.right - left, cellWidth));
        r0 = std::max(0, floorDiv((long long)r.top - top, cellHeight));
        r1 = std::min(rows - 1, floorDiv((long long)r.bottom - top, cellHeight));
        return c0 <= c1 && r0 <= r1;
    }
};

KVTreeGrapher::KVTreeGrapher(KVGrManager* manager, _KVNode* root, const char*, void* userLabelData)
    : KVGrapher(manager, userLabelData), m_rootGrapher(this) {
    m_killMode = 2;
    m_treeRoot = root ? static_cast<KVTreeNode*>(construct(nullptr, root)) : nullptr;
    m_root = m_treeRoot;
    rebuildChain();
    m_dirty = 1;
}

// Makes a separate grapher for the part of the tree below one host, with the settings of the
// source grapher but nodes of its own.
KVTreeGrapher::KVTreeGrapher(KVGrManager* manager, const KVTreeGrapher& from, _KVNode* host,
                             long levels, const char* name)
    : KVGrapher(manager, nullptr), m_rootGrapher(from.m_rootGrapher) {
    m_orientation = from.m_orientation;
    m_selectionMode = from.m_selectionMode;
    for (const KVEvtHandlerRecord& r : from.getEvtHandlers())
        installEvtHandler(r.fn, r.type, r.user);
    m_labelFont = from.m_labelFont;
    m_edgeStyle = from.m_edgeStyle;
    m_lineStyle = from.m_lineStyle;
    m_border = from.m_border;
    m_separation = from.m_separation;
    m_insideBorder = from.m_insideBorder;
    m_userData = from.m_userData;
    m_autoLayout = from.m_autoLayout;
    m_killMode = from.m_killMode;
    // Must be set before the nodes are built, because newNode hands it to them.
    m_userLabelData = from.m_userLabelData;

    // The root shows no host, and the host's node becomes its child. Since killNode refuses the
    // root, the host's node can still be removed here.
    m_treeRoot = new KVTreeNode(nullptr, nullptr, nullptr);
    if (host)
        m_treeRoot->appendChild(static_cast<KVTreeNode*>(constructLevel(m_treeRoot, host, levels)),
                                nullptr);
    m_root = m_treeRoot;
    rebuildChain();
    setName(name);
    m_dirty = 1;
}

KVTreeGrapher::~KVTreeGrapher() {
    deleteAllNodes();
}

// Leaves the selection lists alone, so a caller that goes on using the grapher has to clear them,
// as remake does.
void KVTreeGrapher::deleteAllNodes() {
    dropPrintIndex();
    if (m_treeRoot) m_treeRoot->deleteSubTree();
    m_treeRoot = nullptr;
    m_root = nullptr;
    m_first = nullptr;
    m_chainCount = 0;
}

// The count is reset first because setUpRecursion receives it by address. The print index goes as
// well, since it lists the old chain.
void KVTreeGrapher::rebuildChain() {
    dropPrintIndex();
    m_chainCount = 0;
    m_first = m_treeRoot ? m_treeRoot->setUpRecursion(&m_chainCount) : nullptr;
}

// Creates the node with its parent but does not enter it among the parent's children; the caller
// does that with appendChild.
KVNode* KVTreeGrapher::newNode(KVNode* parent, _KVNode* host) {
    return new KVTreeNode(m_userLabelData, host, static_cast<KVTreeNode*>(parent));
}

KVTreeNode* KVTreeGrapher::newEndLevelTreeNode(KVTreeNode* parent) {
    return new KVEndLevelTreeNode(parent);
}

KVNode* KVTreeGrapher::construct(KVNode* parent, _KVNode* host) {
    return constructLevel(parent, host, std::numeric_limits<long>::max()); // every level
}

// levels counts the generations built below the host. With 1, the children are built, and a child
// that has children of its own gets an end-level node in their place; with 0 the top node gets it.
// A host without children gets none.
KVNode* KVTreeGrapher::constructLevel(KVNode* parent, _KVNode* host, long levels) {
    if (!host) return nullptr;
    struct Frame {
        KVTreeNode* node;
        _KVNode* host;
        long next;
        long count;
        KVTreeNode* last;
        long levels;
    };
    auto* top = static_cast<KVTreeNode*>(newNode(parent, host));
    // An explicit stack: a tree of many levels must not overflow the call stack.
    std::vector<Frame> stack;
    auto open = [&](KVTreeNode* n, _KVNode* h, long lv) {
        const long count = childCount(h);
        if (count > 0 && lv > 0)
            stack.push_back({n, h, 0, count, nullptr, lv});
        else if (count > 0)
            n->appendChild(newEndLevelTreeNode(n), nullptr);
    };
    open(top, host, levels);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.count) {
            stack.pop_back();
            continue;
        }
        // The index advances before the null check, so a missing child is skipped instead of being
        // asked for again.
        _KVNode* child = f.host->_getChild(f.next++);
        if (!child) continue;
        auto* n = static_cast<KVTreeNode*>(newNode(f.node, child));
        // Passing the last sibling spares a walk along the list, and f.last keeps the host's
        // order.
        f.node->appendChild(n, f.last);
        f.last = n;
        // f refers into the vector, and open may push and move its storage. What is needed from f
        // has to be read before that call.
        const long lv = f.levels - 1;
        open(n, child, lv);
    }
    return top;
}

KVTreeGrapher* KVTreeGrapher::createSubTree(KVGrManager* manager, const char* name, KVNode* node,
                                            long levels) {
    // An end-level or other node without a host has nothing to build from. The host's own node
    // takes one level, hence levels - 1: a request for 2 shows the host and its children.
    if (!node || !node->getRelatedNode()) return nullptr;
    auto* g = new KVTreeGrapher(manager, *this, node->getRelatedNode(), levels - 1, name);
    g->setDirty();
    return g;
}

void KVTreeGrapher::remake(_KVNode* root) {
    // The old hosts may be gone already: the selection is dropped without unhighlighting.
    m_selection.clear();
    m_savedSelection.clear();
    deleteAllNodes();
    m_treeRoot = root ? static_cast<KVTreeNode*>(construct(nullptr, root)) : nullptr;
    m_root = m_treeRoot;
    {
        DrawingBracket b(m_manager);
        rebuildChain();
        calcNodesSize();
    }
    m_dirty = 1;
}

// Measuring needs the window's device; without a window the sizes stay as they were.
void KVTreeGrapher::calcNodesSize() {
    KVGrDevice* dev = getWindow();
    if (!dev) return;
    DrawingBracket b(m_manager);
    for (KVTreeNode* n = m_first; n; n = n->getNext())
        n->calcSize(dev);
}

void KVTreeGrapher::updateNodes() {
    KVGrDevice* dev = getWindow();
    if (!dev) return;
    DrawingBracket b(m_manager);
    for (KVTreeNode* n = m_first; n; n = n->getNext())
        n->update(dev, m_userLabelData);
}

// Depth runs from parent to child and breadth across it, so one calculation serves both
// orientations. The children's contours must be ready before the parent's turn, so the chain has
// to reach children first.
void KVTreeGrapher::layoutNode(KVTreeNode* n, bool vertical) {
    const int b = m_border;
    const int s = m_separation;
    const int w = n->getWidth();
    const int h = n->getHeight();
    const int depth = vertical ? h : w;
    const int breadth = vertical ? w : h;
    KVContour& c = n->getContour();
    if (!n->getFirstChild() || n->isCollapsed()) {
        c.setLeaf(depth + 2 * b, breadth + 2 * b);
        return;
    }
    const int stack = vertical ? n->joinVertical() : n->join();
    // What the children's breadth exceeds the parent's by, borders included. For children 200
    // broad, a parent of 60 and a border of 5, f is 130 and the first child starts 65 before the
    // parent. A negative f moves it inward instead. An odd 131 is split into 65 and 66.
    const int f = stack - breadth - 2 * b;
    // The parent's part and the gap add up to the child's distance: with depth 20, border 5 and
    // separation 30, 25 + 25 equals 20 + 30.
    c.addParentStep(depth + b, breadth + 2 * b, s - b, f / 2, (f + 1) / 2, depth + s);
    n->getFirstChild()->setOffset(vertical ? KVPoint(-(f / 2), h + s) : KVPoint(w + s, -(f / 2)));
}

void KVTreeGrapher::layout() {
    if (!m_treeRoot) {
        m_bounds = KVRect();
        endLayout();
        return;
    }
    dropPrintIndex();
    // The border is static, shared by the nodes of other graphers too, so it is set again before
    // each layout.
    KVTreeNode::setBorder(m_border);
    const bool vertical = m_orientation == KVVertical;
    for (KVTreeNode* n = m_first; n; n = n->getNext())
        layoutNode(n, vertical);
    m_treeRoot->setOffset(KVPoint());
    // Until now the nodes hold offsets; this turns them into positions, with the root at the
    // origin.
    m_treeRoot->fixPosition(KVPoint());
    calcBounds();
    // Children broader than the root reach into negative coordinates. Bounds starting at (-70, -5)
    // move the nodes by (70, 5), so that the drawing starts at zero.
    const KVPoint d(-m_bounds.left, -m_bounds.top);
    for (KVTreeNode* n = m_first; n; n = n->getNext())
        n->move(d);
    endLayout();
}

void KVTreeGrapher::calcBounds() {
    if (!m_treeRoot) {
        m_bounds = KVRect();
        return;
    }
    // Relative to where the root stands, so the bounds stay true after the nodes were moved.
    const KVContour& c = m_treeRoot->getContour();
    const int b = m_border;
    const KVPoint r = m_treeRoot->getPosition();
    // The contour includes the border, so it begins b before the root's box: with a border of 5, a
    // contour 30 deep runs from -5 to 25.
    const int depth0 = -b;
    const int depth1 = -b + c.getWidth();
    const int breadth0 = -b + c.minUpperBreadth();
    const int breadth1 = std::max(0, -b + c.maxLowerBreadth());
    if (m_orientation == KVVertical)
        m_bounds = KVRect(r.x + breadth0, r.y + depth0, r.x + breadth1, r.y + depth1);
    else
        m_bounds = KVRect(r.x + depth0, r.y + breadth0, r.x + depth1, r.y + breadth1);
}

// Hands the callback both ends of the edge to each child, in graph units, and a flag that is true
// just for a single child in vertical orientation. A collapsed node yields no edges. Window,
// printer, reduced view and print index share it, so they agree on where edges run.
template <class Fn> void KVTreeGrapher::drawEdges(KVTreeNode* n, Fn&& line) {
    KVTreeNode* first = n->getFirstChild();
    if (!first || n->isCollapsed()) return;
    const KVRect& b = n->getBounds();
    const bool single = first->getSibling() == nullptr;
    if (m_orientation == KVVertical) {
        const KVPoint from(b.left + (b.right - b.left) / 2, b.bottom);
        for (KVTreeNode* c = first; c; c = c->getSibling()) {
            const KVRect& cb = c->getBounds();
            // The edge to a single child is vertical: it ends where it starts across.
            line(from,
                 single ? KVPoint(from.x, cb.top)
                        : KVPoint(cb.left + (cb.right - cb.left) / 2, cb.top),
                 single);
        }
    } else {
        const KVPoint from(b.right, b.top + (b.bottom - b.top) / 2);
        for (KVTreeNode* c = first; c; c = c->getSibling()) {
            const KVRect& cb = c->getBounds();
            line(from,
                 single ? KVPoint(cb.left, from.y)
                        : KVPoint(cb.left, cb.top + (cb.bottom - cb.top) / 2),
                 false);
        }
    }
}

void KVTreeGrapher::draw() {
    KVGrDevice* dev = getWindow();
    if (!dev || !m_treeRoot) return;
    DrawingBracket bracket(m_manager);
    const KVPoint s = m_scroll;
    for (KVTreeNode* n = m_first; n; n = n->getNext()) {
        KVRect box = n->getBounds();
        box.move(s);
        // Boxes and edges are tested apart, because an edge can cross the visible part while both
        // its boxes lie outside.
        if (box.doesIntersect(m_visible)) n->draw(dev);
        // On screen edges leave the box one pixel further on, past the outline. An edge wholly
        // outside the visible part draws nothing there: it is skipped.
        drawEdges(n, [&](const KVPoint& a, const KVPoint& b, bool endShifted) {
            // The start is moved by one pixel, so the end of a vertical edge moves too; otherwise
            // it would slant.
            const int bx = b.x + s.x + (endShifted ? 1 : 0);
            KVRect span(a.x + s.x + 1, a.y + s.y, bx, b.y + s.y);
            // A child left of its parent gives a right edge smaller than the left, which the
            // overlap test cannot be given.
            span.normalize();
            if (span.doesIntersect(m_visible)) dev->line(a.x + s.x + 1, a.y + s.y, bx, b.y + s.y);
        });
    }
}

void KVTreeGrapher::dropPrintIndex() {
    m_printIndex.reset();
}

// Covers the same box and edges that doPrint draws, so a node is listed wherever some part of it
// may print. An edge counts with its whole enclosing rectangle.
template <class Fn> void KVTreeGrapher::forEachPrintedBox(KVTreeNode* n, Fn&& box) {
    box(n->getBounds());
    drawEdges(n, [&](const KVPoint& a, const KVPoint& b, bool) {
        KVRect r(a.x, a.y, b.x, b.y);
        r.normalize();
        box(r);
    });
}

void KVTreeGrapher::buildPrintIndex(const KVRect& page) {
    auto index = std::make_unique<PrintIndex>();
    // With cells as large as the page, a page touches at most two columns and two rows. A later
    // page of another size still works, since span computes its cells anew.
    index->cellWidth = std::max(1, page.right - page.left);
    index->cellHeight = std::max(1, page.bottom - page.top);
    KVRect all;
    bool first = true;
    for (KVTreeNode* n = m_first; n; n = n->getNext()) {
        index->nodes.push_back(n);
        forEachPrintedBox(n, [&](const KVRect& r) {
            // The first rectangle replaces the default one, which would otherwise stretch the area
            // to its own coordinates.
            if (first) all = r;
            all.left = std::min(all.left, r.left);
            all.top = std::min(all.top, r.top);
            all.right = std::max(all.right, r.right);
            all.bottom = std::max(all.bottom, r.bottom);
            first = false;
        });
    }
    index->left = all.left;
    index->top = all.top;
    // The last edge needs a cell of its own: a width of 200 with cells of 100 gives 3 columns, as
    // 200 falls into column 2.
    index->columns = floorDiv((long long)all.right - all.left, index->cellWidth) + 1;
    index->rows = floorDiv((long long)all.bottom - all.top, index->cellHeight) + 1;
    index->cells.resize(std::size_t(index->columns) * std::size_t(index->rows));
    for (uint32_t i = 0; i < index->nodes.size(); ++i)
        forEachPrintedBox(index->nodes[i], [&](const KVRect& r) {
            int c0, c1, r0, r1;
            if (!index->span(r, c0, c1, r0, r1)) return;
            for (int row = r0; row <= r1; ++row)
                for (int column = c0; column <= c1; ++column) {
                    auto& cell = index->cells[std::size_t(row) * index->columns + column];
                    // Nodes come in rising order, so a repeat from the same node can only be the
                    // last entry of the cell.
                    if (cell.empty() || cell.back() != i) cell.push_back(i);
                }
        });
    m_printIndex = std::move(index);
}

void KVTreeGrapher::doPrint() {
    if (!m_manager || !m_treeRoot) return;
    KVGrDevice* dev = &m_manager->getPrinterDevice();
    // A page shows a small part of a large tree: what lies wholly off it is not drawn at all,
    // or every page would carry the whole tree.
    const std::optional<KVRect> page = printedArea(*dev);
    // Takes a copy to normalize, since edges may run leftward. Without a known page everything
    // counts as on it.
    const auto onPage = [&](KVRect r) {
        r.normalize();
        return !page || r.doesIntersect(*page);
    };
    const auto printNode = [&](KVTreeNode* n) {
        if (onPage(n->getBounds())) n->print(dev);
        drawEdges(n, [&](const KVPoint& a, const KVPoint& b, bool) {
            if (onPage(KVRect(a.x, a.y, b.x, b.y))) dev->lineS(a, b);
        });
    };
    // Within a print job the drawing stands still: the pages share one index of the nodes.
    if (!page || !m_manager->isPrinting()) {
        dropPrintIndex();
        for (KVTreeNode* n = m_first; n; n = n->getNext())
            printNode(n);
        return;
    }
    if (!m_printIndex) buildPrintIndex(*page);
    int c0, c1, r0, r1;
    // The page lies beyond the drawing, so there is nothing to print on it.
    if (!m_printIndex->span(*page, c0, c1, r0, r1)) return;
    std::vector<uint32_t> listed;
    for (int row = r0; row <= r1; ++row)
        for (int column = c0; column <= c1; ++column) {
            const auto& cell =
                m_printIndex->cells[std::size_t(row) * m_printIndex->columns + column];
            listed.insert(listed.end(), cell.begin(), cell.end());
        }
    std::sort(listed.begin(), listed.end()); // chain order, as the whole tree is drawn
    // A node spanning several cells was collected from each of them; unique drops only neighbours,
    // so it depends on the sort before it.
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    // Cells reach past the page, so printNode still tests each box and edge.
    for (uint32_t i : listed)
        printNode(m_printIndex->nodes[i]);
}

void KVTreeGrapher::drawReduced() {
    if (!m_manager || !m_treeRoot) return;
    KVGrDevice* dev = &m_manager->getReducedDevice();
    const double sx = m_rsx;
    const double sy = m_rsy;
    dev->setScale(sx, sy);
    // Edges are scaled and shifted by hand: with a left bound of -25 and a scale of 0.1 the offset
    // is 2, and x = 101 lands at 10 + 2 = 12.
    const KVPoint o(truncInt(-m_bounds.left * sx), truncInt(-m_bounds.top * sy));
    dev->setOffset(o);
    for (KVTreeNode* n = m_first; n; n = n->getNext()) {
        n->drawSmall(dev);
        drawEdges(n, [&](const KVPoint& a, const KVPoint& b, bool) {
            dev->line(truncInt(a.x * sx) + o.x, truncInt(a.y * sy) + o.y, truncInt(b.x * sx) + o.x,
                      truncInt(b.y * sy) + o.y);
        });
    }
    // Comes last so that it lies over the nodes and edges.
    drawScrollRect();
}

// Searches the chain and returns the first match, or null if the host has no node there.
KVNode* KVTreeGrapher::findNode(const _KVNode* host) {
    for (KVTreeNode* n = m_first; n; n = n->getNext())
        if (n->isRelatedNode(host)) return n;
    return nullptr;
}

KVNode* KVTreeGrapher::findNode(const KVPoint& p) {
    for (KVTreeNode* n = m_first; n; n = n->getNext())
        if (n->pointInside(p)) return n;
    return nullptr;
}

void KVTreeGrapher::killNode(KVNode* node) {
    auto* victim = dynamic_cast<KVTreeNode*>(node);
    // The cast gives null for a null argument or another kind of node. The root stays, as the
    // other methods start from it.
    if (!victim || victim == m_treeRoot) return;
    // Only a node of this tree: its ancestors lead to our root.
    KVTreeNode* up = victim;
    while (up->getParentNode())
        up = up->getParentNode();
    if (up != m_treeRoot) return;
    // The victim is below our root, so it has a parent. It is unlinked first but keeps its own
    // children for the walk below.
    victim->getParentNode()->removeChild(victim);
    std::unordered_set<KVNode*> gone;
    // Follows the child links instead of the chain, so folded descendants are found as well.
    std::vector<KVTreeNode*> stack{victim};
    while (!stack.empty()) {
        KVTreeNode* n = stack.back();
        stack.pop_back();
        gone.insert(n);
        for (KVTreeNode* c = n->getFirstChild(); c; c = c->getSibling())
            stack.push_back(c);
    }
    // Stored pointers to these nodes must go before the nodes are deleted; the chain is rebuilt
    // afterwards, from what remains.
    forgetNodes(gone);
    victim->deleteSubTree();
    rebuildChain();
    m_dirty = 1;
}

void KVTreeGrapher::fold(KVNode* node, bool folded) {
    if (!node) return;
    if (folded)
        node->collapse();
    else
        node->expand();
    // The order matters: the chain decides which nodes are updated, fresh labels decide the sizes,
    // and the sizes decide the layout. The reduced view follows once the bounds are new.
    rebuildChain();
    m_dirty = 1;
    {
        DrawingBracket b(m_manager);
        updateNodes();
        calcNodesSize();
        layout();
        if (KVGrDevice* g = getWindow(); g && g->getView()) g->getView()->invalidate(true);
    }
    updateReduction();
}

void KVTreeGrapher::collapse(KVNode* node) {
    fold(node, true);
}

void KVTreeGrapher::expand(KVNode* node) {
    fold(node, false);
}

// Starts from the saved selection and adds the nodes that lie within r, or that merely touch it
// when inside is 0. Starting afresh on each call lets nodes drop out again when the rectangle
// shrinks.
void KVTreeGrapher::updateSelection(KVRect& r, int inside) {
    DrawingBracket b(m_manager);
    KVGrDevice* dev = getWindow();
    std::vector<KVNode*> list = m_savedSelection;
    std::unordered_set<KVNode*> in(list.begin(), list.end());
    for (KVTreeNode* n = m_first; n; n = n->getNext()) {
        if (n->isDummy() || in.count(n)) continue;
        if (inside ? n->inRect(r) : n->intersect(r)) {
            list.push_back(n);
            in.insert(n);
        }
    }
    // Compares with the previous selection, so m_selection may be replaced only after this loop.
    for (KVNode* n : m_selection)
        if (!in.count(n)) n->hilite(dev, 0, 1);
    for (KVNode* n : list)
        n->hilite(dev, 1, 1);
    m_selection = std::move(list);
}

// The next node is read after fn returns, so fn must not delete the node or rebuild the chain.
void KVTreeGrapher::forEachNode(void (*fn)(KVNode*, long), long user) {
    for (KVTreeNode* n = m_first; n; n = n->getNext())
        fn(n, user);
}
