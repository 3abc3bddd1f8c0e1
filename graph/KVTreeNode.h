#pragma once

#include "graph/KVContour.h"
#include "graph/KVNode.h"

// A drawn node of a tree: its links as a tree and in the grapher's post-order chain of visible
// nodes, its offset from its previous sibling (or parent) and the outline of its subtree.
class KVTreeNode : public KVNode {
public:
    KVTreeNode(void* userLabelData, _KVNode* host, KVTreeNode* parent);
    ~KVTreeNode() override = default;

    void calcSize(KVGrDevice* dev) override { simpleCalcSize(dev); }
    void collapse() override;
    void expand() override;
    void draw(KVGrDevice* dev) override { simpleDraw(dev); }
    void print(KVGrDevice* dev) override { simplePrint(dev); }
    long nParents() const override { return m_parent ? 1 : 0; }
    long nChildren() const override;
    KVNode* getParent(long i) const override { return i == 0 ? m_parent : nullptr; }
    KVNode* getChild(long i) const override;
    bool isParentOf(const KVNode* n) const override;
    bool isChildOf(const KVNode* n) const override { return n && n == m_parent; }
    void removeChild(KVNode* n) override;
    void removeParent(KVNode*) override {}
    void addChild(KVNode* n) override;
    void addParent(KVNode*) override {}

    KVContour& getContour() { return m_contour; }
    KVTreeNode* getParentNode() const { return m_parent; }
    KVTreeNode* getFirstChild() const { return m_firstChild; }
    KVTreeNode* getSibling() const { return m_sibling; }
    KVTreeNode* getNext() const { return m_next; }
    KVTreeNode* getPrevSibling() const;
    const KVPoint& getOffset() const { return m_offset; }
    void setOffset(const KVPoint& p) { m_offset = p; }

    // Links the visible nodes below this root in post-order; returns the first and the count.
    KVTreeNode* setUpRecursion(long* count = nullptr);
    // Packs the children's outlines into this node's; returns the extent of the children's stack.
    int join();
    int joinVertical();
    // Places every node below this one from its offsets, this node's corner going to ref + offset.
    void fixPosition(const KVPoint& ref);
    // Deletes the subtrees of its children, then itself.
    void deleteSubTree();
    static void setBorder(int border) { sBorder2 = 2 * border; }

    static int sBorder2;

    // Appends a child after the given last child (or as the first one when last is null).
    void appendChild(KVTreeNode* child, KVTreeNode* last);

private:
    int joinAlong(bool vertical);

    KVTreeNode* m_parent = nullptr;
    KVTreeNode* m_firstChild = nullptr;
    KVTreeNode* m_sibling = nullptr;
    KVTreeNode* m_next = nullptr;
    KVPoint m_offset;
    KVContour m_contour;
};

// Marks, in a sub-tree grapher, the cut-off children of a node on the last level shown.
class KVEndLevelTreeNode : public KVTreeNode {
public:
    static constexpr int kSize = 14;

    explicit KVEndLevelTreeNode(KVTreeNode* parent);
    ~KVEndLevelTreeNode() override = default;

    void calcSize(KVGrDevice*) override;
    void draw(KVGrDevice* dev) override;
    bool isEndLevelNode() const override { return true; }
};
