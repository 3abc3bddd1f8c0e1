/*
 * Keeps the drawn nodes of a tree linked as first child and next sibling, and works out their
 * drawing order, packing and positions. Joining runs from the leaves up: it merges the children's
 * outlines into the parent's and leaves in each later child its offset from the sibling before it.
 * fixPosition then goes from the top down and turns these offsets into positions, so it must
 * follow the joins. Joining empties the first child's outline, which has to be rebuilt before the
 * next layout.
 */
#include "graph/KVTreeNode.h"

#include <utility>
#include <vector>

#include "graph/KVGrDevice.h"

// Twice the border, as setBorder stores it: 8 stands for a border of 4.
int KVTreeNode::sBorder2 = 8;

KVTreeNode::KVTreeNode(void* userLabelData, _KVNode* host, KVTreeNode* parent)
    : KVNode(userLabelData, host), m_parent(parent) {}

void KVTreeNode::collapse() {
    if (m_firstChild) hideChildren();
}

void KVTreeNode::expand() {
    showChildren();
}

long KVTreeNode::nChildren() const {
    long n = 0;
    for (const KVTreeNode* c = m_firstChild; c; c = c->m_sibling)
        ++n;
    return n;
}

KVNode* KVTreeNode::getChild(long i) const {
    KVTreeNode* c = m_firstChild;
    for (; c && i > 0; --i)
        c = c->m_sibling;
    return i < 0 ? nullptr : c;
}

bool KVTreeNode::isParentOf(const KVNode* n) const {
    for (const KVTreeNode* c = m_firstChild; c; c = c->m_sibling)
        if (c == n) return true;
    return false;
}

// Walks the links rather than the nodes, so the first child needs no case of its own. The child is
// unlinked but not deleted; a node that is no child here changes nothing.
void KVTreeNode::removeChild(KVNode* n) {
    KVTreeNode** link = &m_firstChild;
    while (*link && *link != n)
        link = &(*link)->m_sibling;
    if (!*link) return;
    KVTreeNode* child = *link;
    *link = child->m_sibling;
    child->m_sibling = nullptr;
    child->m_parent = nullptr;
}

// Puts the child in front, so children added one by one end up in reverse order.
void KVTreeNode::addChild(KVNode* n) {
    auto* child = dynamic_cast<KVTreeNode*>(n);
    if (!child) return;
    child->m_sibling = m_firstChild;
    child->m_parent = this;
    m_firstChild = child;
}

// last must really be the last child, since its sibling link is overwritten; a null last replaces
// the whole list.
void KVTreeNode::appendChild(KVTreeNode* child, KVTreeNode* last) {
    child->m_parent = this;
    child->m_sibling = nullptr;
    if (last)
        last->m_sibling = child;
    else
        m_firstChild = child;
}

KVTreeNode* KVTreeNode::getPrevSibling() const {
    if (!m_parent) return nullptr;
    KVTreeNode* prev = nullptr;
    for (KVTreeNode* c = m_parent->m_firstChild; c && c != this; c = c->m_sibling)
        prev = c;
    return prev;
}

// A root with children A and C, and B below A, gives B, A, C, root and a count of 4; with A
// collapsed it gives A, C, root and 3.
KVTreeNode* KVTreeNode::setUpRecursion(long* count) {
    // Post-order over the visible nodes with an explicit stack: deep trees must not overflow.
    long n = 0;
    KVTreeNode* first = nullptr;
    KVTreeNode* last = nullptr;
    std::vector<std::pair<KVTreeNode*, KVTreeNode*>> stack; // node, next child to visit
    stack.emplace_back(this, isCollapsed() ? nullptr : m_firstChild);
    while (!stack.empty()) {
        auto& top = stack.back();
        if (KVTreeNode* c = top.second) {
            // Must come before emplace_back, which may move the stack's elements and leave top
            // dangling.
            top.second = c->m_sibling;
            stack.emplace_back(c, c->isCollapsed() ? nullptr : c->m_firstChild);
            continue;
        }
        KVTreeNode* node = top.first;
        stack.pop_back();
        if (last)
            last->m_next = node;
        else
            first = node;
        last = node;
        ++n;
    }
    m_next = nullptr;
    if (count) *count = n;
    return first;
}

int KVTreeNode::joinAlong(bool vertical) {
    KVTreeNode* c = m_firstChild;
    if (!c) return 0;
    m_contour = std::move(c->m_contour);
    c->m_contour.clear();
    int a = 0;
    KVTreeNode* lastChild = c;
    for (c = c->m_sibling; c; c = c->m_sibling) {
        const int d = m_contour.merge(c->m_contour);
        // merge measures from the first child, the offset from the previous one: results of 30 and
        // 70 become offsets 30 and 40.
        c->m_offset = vertical ? KVPoint(d - a, 0) : KVPoint(0, d - a);
        a = d;
        lastChild = c;
    }
    return a + (vertical ? lastChild->getWidth() : lastChild->getHeight()) + sBorder2;
}

int KVTreeNode::join() {
    return joinAlong(false);
}

int KVTreeNode::joinVertical() {
    return joinAlong(true);
}

void KVTreeNode::fixPosition(const KVPoint& ref) {
    setPosition(ref + m_offset);
    std::vector<KVTreeNode*> stack{this};
    while (!stack.empty()) {
        KVTreeNode* node = stack.back();
        stack.pop_back();
        KVPoint r = node->getPosition();
        // r moves along the siblings, because each offset counts from the sibling before; only the
        // first child's counts from the parent.
        for (KVTreeNode* c = node->m_firstChild; c; c = c->m_sibling) {
            c->setPosition(r + c->m_offset);
            r = c->getPosition();
            if (c->m_firstChild) stack.push_back(c);
        }
    }
}

void KVTreeNode::deleteSubTree() {
    std::vector<KVTreeNode*> stack{this};
    while (!stack.empty()) {
        KVTreeNode* node = stack.back();
        stack.pop_back();
        // The links are read before the node holding them is deleted. Collapsed children go too.
        for (KVTreeNode* c = node->m_firstChild; c; c = c->m_sibling)
            stack.push_back(c);
        delete node;
    }
}

KVEndLevelTreeNode::KVEndLevelTreeNode(KVTreeNode* parent) : KVTreeNode(nullptr, nullptr, parent) {}

void KVEndLevelTreeNode::calcSize(KVGrDevice*) {
    setSize(KVPoint(kSize, kSize));
}

void KVEndLevelTreeNode::draw(KVGrDevice* dev) {
    const KVPoint o = dev->getOffset();
    dev->circle(KVPoint(getX() + o.x, getY() + o.y), getSize());
}
