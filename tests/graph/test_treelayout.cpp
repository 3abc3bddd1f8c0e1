/*
 * Checks where the tree layout puts nodes, and what folding and deleting do to the set of visible
 * ones. The expected numbers rest on a border of 4, a gap of 8 between neighbours, 20 between
 * levels, and 30 x 30 boxes for empty labels. A Scene is laid out when built; new sizes or a new
 * orientation take effect on positions after relayout(), while collapse(), expand() and killNode()
 * change the node count at once. checkTidy() holds the rules that any finished layout must meet.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "GraphTestHost.h"

namespace {

// Gives every visible drawn node the size the table says (30 x 30 otherwise), then lays out.
void layoutWithSizes(Scene& s, const std::vector<std::pair<TestHost*, KVPoint>>& sizes) {
    // node() gives null for a host that is folded away, so every host in the list must be visible.
    for (auto& [h, size] : sizes)
        s.node(h)->setSize(size);
    s.relayout();
}

// Follows the grapher's own links, which run through the visible nodes with children before their
// parent.
std::vector<KVTreeNode*> chain(const KVTreeGrapher& g) {
    std::vector<KVTreeNode*> out;
    for (KVTreeNode* n = g.getFirst(); n; n = n->getNext())
        out.push_back(n);
    return out;
}

// Boxes never overlap, shadows included, and every child stands the separation to the right of
// its parent (below it when vertical), its edge joining the parent's side.
void checkTidy(const KVTreeGrapher& g, bool vertical) {
    std::vector<KVTreeNode*> nodes = chain(g);
    std::sort(nodes.begin(), nodes.end(),
              [](KVTreeNode* a, KVTreeNode* b) { return a->getX() < b->getX(); });
    for (size_t i = 0; i < nodes.size(); ++i) {
        const KVRect a = nodes[i]->getBounds();
        // The nodes are sorted by x, so the search can stop at the first box that starts beyond
        // the shadow of a: with a right edge of 34, nothing starting after 36 can overlap it.
        for (size_t j = i + 1; j < nodes.size() && nodes[j]->getX() <= a.right + 2; ++j) {
            const KVRect b = nodes[j]->getBounds();
            // Shadows reach two pixels past the right and bottom edges.
            const KVRect ga(a.left, a.top, a.right + 2, a.bottom + 2);
            const KVRect gb(b.left, b.top, b.right + 2, b.bottom + 2);
            // A failed ASSERT leaves checkTidy() only; the calling test carries on.
            ASSERT_FALSE(ga.doesIntersect(gb)) << "boxes overlap";
        }
    }
    const KVRect bounds = g.getGraphBounds();
    for (KVTreeNode* n : nodes) {
        EXPECT_GE(n->getX(), bounds.left);
        EXPECT_GE(n->getY(), bounds.top);
        EXPECT_LE(n->getBounds().right, bounds.right);
        EXPECT_LE(n->getBounds().bottom, bounds.bottom);
        // Children of a folded node are left out, since they have no place in the current layout.
        for (KVTreeNode* c = n->getFirstChild(); c && !n->isCollapsed(); c = c->getSibling()) {
            if (vertical)
                ASSERT_EQ(c->getY(), n->getBounds().bottom + g.getSeparationSpace());
            else
                ASSERT_EQ(c->getX(), n->getBounds().right + g.getSeparationSpace());
        }
    }
}

} // namespace

TEST(TreeLayout, SingleRootSitsOneBorderIn) {
    TestTree t;
    t.add(nullptr);
    Scene s(t.root());
    ASSERT_EQ(s.grapher->getNumNodes(), 1);
    const KVTreeNode* r = s.node(t.root());
    EXPECT_EQ(r->getSize(), KVPoint(30, 30)); // empty label: 24 x 24 plus the inside border
    EXPECT_EQ(r->getPosition(), KVPoint(4, 4));
    // Border, box and border again: 4 + 30 + 4 = 38.
    EXPECT_EQ(s.grapher->getGraphBounds(), KVRect(0, 0, 38, 38));
    EXPECT_EQ(s.grapher->getDirty(), 0);
}

TEST(TreeLayout, ParentCentredOnTwoLeaves) {
    TestTree t;
    TestHost* r = t.add(nullptr);
    TestHost* a = t.add(r);
    TestHost* b = t.add(r);
    Scene s(r);
    const int h = 30;
    const KVTreeNode* pr = s.node(r);
    const KVTreeNode* pa = s.node(a);
    const KVTreeNode* pb = s.node(b);
    EXPECT_EQ(pb->getY() - pa->getY(), h + 8);
    // The leaves start 38 apart, so the parent's top is 19 below the first one, which puts its
    // middle halfway between them.
    EXPECT_EQ(pr->getY() - pa->getY(), (h + 8) / 2);
    EXPECT_EQ(pa->getX(), pr->getBounds().right + 20);
    EXPECT_EQ(pb->getX(), pa->getX());
    // Post-order: children first, the root last.
    EXPECT_EQ(chain(*s.grapher), (std::vector<KVTreeNode*>{s.node(a), s.node(b), s.node(r)}));
    EXPECT_TRUE(pr->isParentOf(pa));
    EXPECT_TRUE(pr->isParentOf(pb));
    EXPECT_TRUE(pr->isAncestorOf(pb));
    EXPECT_TRUE(pb->isDescendantOf(pr));
    EXPECT_EQ(pb->getPrevSibling(), pa);
}

TEST(TreeLayout, NarrowLowerSubtreeRisesAboveUpperSubtreesDepths) {
    // A wide box A with a tall stack of children, then a narrow leaf B: B only has to clear A's
    // own box, not the stack that hangs below A further to the right.
    TestTree t;
    TestHost* r = t.add(nullptr);
    TestHost* a = t.add(r);
    std::vector<TestHost*> stack;
    for (int i = 0; i < 6; ++i)
        stack.push_back(t.add(a));
    TestHost* b = t.add(r);
    Scene s(r);
    // Six children of 30 with gaps of 8 make a stack 220 high, centred on a, so it reaches 95 px
    // below a's bottom edge. It begins 20 px to the right of a, while b is only 30 wide and stays
    // under a's 120.
    layoutWithSizes(s, {{a, KVPoint(120, 30)}, {b, KVPoint(30, 30)}});
    const KVTreeNode* pa = s.node(a);
    const KVTreeNode* pb = s.node(b);
    const KVTreeNode* lowest = s.node(stack.back());
    EXPECT_EQ(pb->getY(), pa->getBounds().bottom + 8);
    EXPECT_LT(pb->getY(), lowest->getBounds().bottom);
    checkTidy(*s.grapher, false);
}

TEST(TreeLayout, RandomTreesNeverOverlap) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        auto t = TestTree::random(300, seed, 1 + int(seed % 5));
        Scene s(t->root());
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> w(10, 140), h(10, 70);
        // Both sizes come from one generator, and C++ does not fix which argument is drawn first.
        // Boxes for a seed may therefore differ between compilers; the checks hold for any sizes.
        for (KVTreeNode* n = s.grapher->getFirst(); n; n = n->getNext())
            n->setSize(KVPoint(w(rng), h(rng)));
        if (seed % 2) s.grapher->setOrientation(KVVertical);
        s.relayout();
        // Puts the seed in the failure message, so that the failing tree can be built again.
        SCOPED_TRACE(seed);
        checkTidy(*s.grapher, seed % 2);
    }
}

TEST(TreeLayout, VerticalPutsChildrenSideBySideBelow) {
    TestTree t;
    TestHost* r = t.add(nullptr);
    TestHost* a = t.add(r);
    TestHost* b = t.add(r);
    Scene s(r);
    s.grapher->setOrientation(KVVertical);
    s.relayout();
    const KVTreeNode* pr = s.node(r);
    EXPECT_EQ(s.node(a)->getY(), pr->getBounds().bottom + 20);
    // The axes have swapped roles: the gap of 8 now lies between boxes along x, and the 20 between
    // levels along y.
    EXPECT_EQ(s.node(b)->getX() - s.node(a)->getX(), 30 + 8);
    EXPECT_EQ(pr->getX() - s.node(a)->getX(), (30 + 8) / 2);
    EXPECT_EQ(pr->getY(), 4);
}

TEST(TreeLayout, FoldingHidesDescendantsAndSurvivesRebuild) {
    TestTree t;
    TestHost* r = t.add(nullptr);
    TestHost* a = t.add(r);
    TestHost* a1 = t.add(a);
    t.add(a1);
    t.add(r);
    Scene s(r);
    ASSERT_EQ(s.grapher->getNumNodes(), 5);
    // Taken before folding, because node(a1) is null afterwards.
    const KVPoint hidden = s.node(a1)->getBounds().lefTop();
    s.grapher->collapse(s.node(a));
    // Left are r, a and the second child of r; a1 and its child are gone from the chain.
    EXPECT_EQ(s.grapher->getNumNodes(), 3);
    EXPECT_EQ(s.node(a1), nullptr);
    EXPECT_EQ(s.grapher->findNode(hidden), nullptr);
    // The fold is recorded on the host, which outlives the grapher. That is how the second scene
    // below comes up folded.
    EXPECT_TRUE(a->m_flags & KVNodeCollapsed);
    EXPECT_EQ(s.node(a)->getSize(), KVPoint(39, 30)); // room for the folding marker

    // A new grapher over the same host tree shows the node folded again.
    Scene again(r);
    EXPECT_EQ(again.grapher->getNumNodes(), 3);
    EXPECT_TRUE(again.node(a)->isCollapsed());
    again.grapher->expand(again.node(a));
    EXPECT_EQ(again.grapher->getNumNodes(), 5);
    checkTidy(*again.grapher, false);

    // Folding a leaf changes nothing.
    TestHost* leaf = r->kids.back();
    again.grapher->collapse(again.node(leaf));
    EXPECT_FALSE(leaf->m_flags & KVNodeCollapsed);
    EXPECT_EQ(again.grapher->getNumNodes(), 5);
}

TEST(TreeLayout, DeepAndWideTreesDoNotOverflowTheStack) {
    TestTree deep;
    TestHost* n = deep.add(nullptr);
    for (int i = 1; i < 10000; ++i)
        n = deep.add(n);
    {
        // The block ends this scene inside the test, so tearing down 10,000 nested levels is
        // exercised as well, while the tree still exists.
        Scene s(deep.root());
        ASSERT_EQ(s.grapher->getNumNodes(), 10000);
        const KVTreeNode* last = s.node(n);
        // Each level adds 30 + 20 = 50 px, so the last node starts at 499,954.
        EXPECT_EQ(last->getX(), 4 + 9999 * (30 + 20));
        EXPECT_EQ(s.grapher->getGraphBounds().right, 9999 * 50 + 38);
        QImage img(300, 200, QImage::Format_RGB32);
        QPainter p(&img);
        s.manager->drawGlobal(&p);
        s.grapher->remake(deep.root());
        EXPECT_EQ(s.grapher->getNumNodes(), 10000);
        s.grapher->collapse(s.node(deep.root()->kids[0]));
        // Folding the root's only child leaves the root and that child.
        EXPECT_EQ(s.grapher->getNumNodes(), 2);
    }

    TestTree wide;
    TestHost* r = wide.add(nullptr);
    for (int i = 0; i < 10000; ++i)
        wide.add(r);
    Scene s(r);
    ASSERT_EQ(s.grapher->getNumNodes(), 10001);
    EXPECT_EQ(s.node(r->kids.back())->getY() - s.node(r->kids.front())->getY(), 9999 * 38);
    // All the leaves share one x, so the early stop in checkTidy() does not help here and some 50
    // million pairs are compared.
    checkTidy(*s.grapher, false);
}

TEST(TreeLayout, KillNodeLeavesNoDeletedNodeSelected) {
    TestTree t;
    TestHost* r = t.add(nullptr);
    TestHost* a = t.add(r);
    TestHost* a1 = t.add(a);
    TestHost* b = t.add(r);
    Scene s(r);
    s.grapher->select(static_cast<KVNode*>(s.node(a1)));
    s.grapher->select(static_cast<KVNode*>(s.node(b)));
    s.grapher->saveSelection();
    // a1 goes together with its parent a, so it must vanish from the current and from the saved
    // selection; b stays in both.
    s.grapher->killNode(s.node(a));
    EXPECT_EQ(s.grapher->getNumNodes(), 2);
    ASSERT_EQ(s.grapher->getSelectionCount(), 1);
    EXPECT_EQ(s.grapher->getSelectedNode(0), s.node(b));
    EXPECT_EQ(s.grapher->getSavedSelection().size(), 1u);
    EXPECT_EQ(r->kids.size(), 2u); // the host tree is not touched
    // The root cannot be killed: the call leaves both nodes in place.
    s.grapher->killNode(s.grapher->getRoot());
    EXPECT_EQ(s.grapher->getNumNodes(), 2);
}
