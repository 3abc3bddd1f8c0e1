#pragma once

#include <memory>

#include "graph/KVGrapher.h"
#include "graph/KVTreeNode.h"

// The grapher of a tree: one drawn node per host node, a post-order chain of the visible nodes,
// a contour layout that packs sibling subtrees as closely as their outlines allow, drawing,
// printing, the overview, folding and trimming.
class KVTreeGrapher : public KVGrapher {
public:
    KVTreeGrapher(KVGrManager* manager, _KVNode* root, const char* name, void* userLabelData);
    // A sub-tree grapher: an empty root box above the given host node, cut after some levels.
    KVTreeGrapher(KVGrManager* manager, const KVTreeGrapher& from, _KVNode* host, long levels,
                  const char* name);
    ~KVTreeGrapher() override;

    void remake(_KVNode* root) override;
    bool isTreeGrapher() const override { return true; }
    long getNumNodes() const override { return m_chainCount; }
    void calcNodesSize() override;
    void updateNodes() override;
    void layout() override;
    void calcBounds() override;
    void draw() override;
    void drawReduced() override;
    void doPrint() override;
    KVNode* findNode(const _KVNode* host) override;
    KVNode* findNode(const KVPoint& p) override;
    using KVGrapher::findNode;
    void killNode(KVNode* node) override;
    void createNode(_KVNode*, int) override {}
    void joinNodes(KVNode*, KVNode*) override {}
    void splitNodes(KVNode*, KVNode*) override {}
    void collapse(KVNode* node) override;
    void getCollapsedNodes(std::vector<_KVNode*>&) override {}
    void updateSelection(KVRect& r, int inside) override;
    bool isSubTree() const override { return m_rootGrapher != this; }
    KVNode* construct(KVNode* parent, _KVNode* host) override;
    KVNode* newNode(KVNode* parent, _KVNode* host) override;
    void forEachNode(void (*fn)(KVNode*, long), long user) override;
    virtual KVTreeNode* newEndLevelTreeNode(KVTreeNode* parent);

    using KVGrapher::createSubTree;
    KVTreeGrapher* createSubTree(KVGrManager* manager, const char* name, KVNode* node, long levels);

    KVTreeNode* getFirst() const { return m_first; }
    KVTreeNode* getTreeRoot() const { return m_treeRoot; }
    KVTreeGrapher* getRootGrapher() const { return m_rootGrapher; }
    void expand(KVNode* node);
    void restoreCollapsedNodes(const std::vector<_KVNode*>&, KVTreeNode*) {}
    KVNode* constructLevel(KVNode* parent, _KVNode* host, long levels);

private:
    void rebuildChain();
    void deleteAllNodes();
    void layoutNode(KVTreeNode* n, bool vertical);
    void fold(KVNode* node, bool folded);
    template <class Fn> void drawEdges(KVTreeNode* n, Fn&& line);
    template <class Fn> void forEachPrintedBox(KVTreeNode* n, Fn&& box);
    struct PrintIndex;
    void buildPrintIndex(const KVRect& page);
    void dropPrintIndex();

    KVTreeNode* m_treeRoot = nullptr;
    KVTreeNode* m_first = nullptr;
    long m_chainCount = 0;
    KVTreeGrapher* m_rootGrapher;
    std::unique_ptr<PrintIndex> m_printIndex; // of the print job under way
};
