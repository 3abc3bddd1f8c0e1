/*
 * Drives a KVTreeGrapher, its manager and a test view through selection, dragging, event handling,
 * paint and print brackets, scrolling, the overview and a font change. Each test builds a small
 * host tree and a Scene over it, acts through the grapher or manager, then reads back node flags,
 * view counters or image pixels. Selection shows up in two places that must agree: the grapher's
 * list and the KVNodeSelected flag on the host. A drag runs from installing it through drag() to
 * release(), after which getMouseDrag() is null.
 */
#include <gtest/gtest.h>

#include "GraphTestHost.h"
#include "graph/KVFontStyle.h"

namespace {

// A root with three leaves, laid out in a 400 x 300 view.
struct Three {
    Three() : r(t.add(nullptr)), a(t.add(r)), b(t.add(r)), c(t.add(r)), s(r) {}
    // The point lies inside the node's box, so selecting at it hits that node. The host must have
    // a node on show, since the result of node() is used unchecked.
    KVPoint centre(TestHost* h) const {
        const KVRect& box = s.node(h)->getBounds();
        return KVPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    }
    // Members are built in the order declared here: the hosts need the tree, and the scene needs
    // all the hosts added. On destruction the scene goes first, while its tree still exists.
    TestTree t;
    TestHost *r, *a, *b, *c;
    Scene s;
};

} // namespace

TEST(Selection, PointSelectionFollowsItsTable) {
    Three f;
    KVTreeGrapher& g = *f.s.grapher;
    g.select(f.centre(f.a));
    g.addSelect(f.centre(f.b));
    EXPECT_EQ(g.getSelectionCount(), 2);
    EXPECT_TRUE(f.a->m_flags & KVNodeSelected);
    // The node at this point is already selected, so the toggle takes it out and leaves only b.
    g.toggleAddSelect(f.centre(f.a));
    EXPECT_FALSE(f.a->m_flags & KVNodeSelected);
    ASSERT_EQ(g.getSelectionCount(), 1);
    g.addSelect(KVPoint(-50, -50)); // nothing there: nothing changes
    EXPECT_EQ(g.getSelectionCount(), 1);
    g.select(KVPoint(-50, -50)); // nothing there: the selection is cleared
    EXPECT_EQ(g.getSelectionCount(), 0);
    EXPECT_FALSE(f.b->m_flags & KVNodeSelected);

    // In single mode a second select() replaces the first node and must also clear the flag on its
    // host.
    g.setSelectionMode(KVSelectSingle);
    g.select(static_cast<KVNode*>(f.s.node(f.a)));
    g.select(static_cast<KVNode*>(f.s.node(f.b)));
    ASSERT_EQ(g.getSelectionCount(), 1);
    EXPECT_EQ(g.getSelectedNode(0), f.s.node(f.b));
    EXPECT_FALSE(f.a->m_flags & KVNodeSelected);
}

TEST(Selection, SelectOneOnTheOnlySelectedNodeRepaintsNothing) {
    Three f;
    KVTreeGrapher& g = *f.s.grapher;
    g.selectOne(f.s.node(f.a));
    // The counter is read after the first selectOne(), which may repaint, so that only the
    // repeated call is measured.
    const int before = f.s.view.invalidations;
    g.selectOne(f.s.node(f.a));
    EXPECT_EQ(f.s.view.invalidations, before);
    KVNode* n = f.s.node(f.a);
    n->hilite(g.getWindow(), 1, 1); // already lit: no repaint
    EXPECT_EQ(f.s.view.invalidations, before);
}

TEST(Selection, RubberBandAddsToTheSavedSelection) {
    Three f;
    KVTreeGrapher& g = *f.s.grapher;
    g.selectOne(f.s.node(f.c));
    // Saving has to come before the drag: at every move the band selects the saved nodes plus
    // those it touches, so c stays in while a and b come and go.
    g.saveSelection();
    const KVRect& ra = f.s.node(f.a)->getBounds();
    const KVRect& rb = f.s.node(f.b)->getBounds();
    // The anchor lies two pixels outside the corner of a. The leaves stand one below the other, so
    // moving the far corner just inside b covers a and touches b.
    g.installDragRect(&KVGrapher::standardDragRect, &KVGrapher::standardDragRectEnd,
                      KVPoint(ra.left - 2, ra.top - 2));
    ASSERT_NE(g.getMouseDrag(), nullptr);
    g.getMouseDrag()->drag(KVPoint(rb.left + 1, rb.top + 1)); // touches a and b
    EXPECT_EQ(g.getSelectionCount(), 3);
    g.getMouseDrag()->drag(KVPoint(ra.left + 1, ra.top + 1)); // leaves b again
    EXPECT_EQ(g.getSelectionCount(), 2);
    EXPECT_FALSE(f.b->m_flags & KVNodeSelected);
    EXPECT_TRUE(f.c->m_flags & KVNodeSelected); // saved, kept
    g.getMouseDrag()->release(KVPoint(ra.left + 1, ra.top + 1));
    EXPECT_EQ(g.getMouseDrag(), nullptr);
    EXPECT_EQ(g.getSelectionCount(), 2);
}

TEST(Selection, StandardHandlerSelectsAndStartsABand) {
    Three f;
    KVTreeGrapher& g = *f.s.grapher;
    // The handler captures nothing; it finds the counter and the grapher through the user pointer
    // handed over at installation.
    struct Seen {
        int calls = 0;
        KVGrapher* g = nullptr;
    } seen;
    seen.g = &g;
    g.installEvtHandler(
        [](const KVEvent& ev, void* u) {
            auto* s = static_cast<Seen*>(u);
            ++s->calls;
            s->g->standardSelect(ev, nullptr);
        },
        KVEvtPointerDown, &seen);
    KVEvent ev;
    ev.type = KVEvtPointerDown;
    ev.point = f.centre(f.b);
    ev.action = 1;
    // Dispatching fills in part and node on the event itself, which is why both can be read from
    // ev afterwards.
    g.dispatchEvent(ev);
    EXPECT_EQ(ev.part, 3);
    EXPECT_EQ(ev.node, f.s.node(f.b));
    EXPECT_EQ(g.getSelectedNode(0), f.s.node(f.b));
    // A press on empty ground clears the selection and leaves a drag installed, which has to be
    // released before the test goes on.
    KVEvent off;
    off.type = KVEvtPointerDown;
    off.point = KVPoint(-20, -20);
    off.action = 1;
    g.dispatchEvent(off);
    EXPECT_EQ(g.getSelectionCount(), 0);
    ASSERT_NE(g.getMouseDrag(), nullptr);
    g.getMouseDrag()->release(KVPoint(-10, -10));
    EXPECT_EQ(seen.calls, 2);
    // The lambda has no name to pass here, so its function is read back from the handler list;
    // event type and user pointer are the same as at installation.
    g.removeEvtHandler(g.getEvtHandlers()[0].fn, KVEvtPointerDown, &seen);
    EXPECT_TRUE(g.getEvtHandlers().empty());
}

TEST(Manager, NestedBracketsOpenTheDeviceOnce) {
    Three f;
    KVGrManager& m = *f.s.manager;
    QImage img(50, 50, QImage::Format_RGB32);
    QPainter p(&img);
    m.prepareDrawing(&p, nullptr);
    // The inner bracket brings no painter and must leave the outer one in place. Two
    // prepareDrawing() calls need two closeDrawing() calls before the device closes.
    m.prepareDrawing(nullptr, nullptr);
    EXPECT_EQ(m.getGlobalDevice().getPainter(), &p);
    m.closeDrawing();
    EXPECT_TRUE(m.getGlobalDevice().isOpen());
    m.closeDrawing();
    EXPECT_FALSE(m.getGlobalDevice().isOpen());
    m.closeDrawing(); // not open: nothing happens
    EXPECT_EQ(m.getDrawingCount(), 0);

    // Even with the grapher locked, drawGlobal() has to leave the count at 0 and the device
    // closed.
    f.s.grapher->lock();
    m.drawGlobal(&p);
    EXPECT_EQ(m.getDrawingCount(), 0);
    EXPECT_FALSE(m.getGlobalDevice().isOpen());
}

TEST(Manager, PaintDuringPrintingOpensItsOwnDevice) {
    Three f;
    KVGrManager& m = *f.s.manager;
    QImage page(400, 400, QImage::Format_RGB32);
    QImage screen(400, 300, QImage::Format_RGB32);
    QPainter pp(&page);
    QPainter sp(&screen);
    // Printing and painting use separate devices with separate counts, so a paint that comes in
    // between may neither close the printer device nor change its painter.
    m.openPrinting(&pp, nullptr, 1.0, 1.0);
    m.drawGlobal(&sp); // a paint arriving in the middle of a print job
    EXPECT_FALSE(m.getGlobalDevice().isOpen());
    EXPECT_TRUE(m.getPrinterDevice().isOpen());
    EXPECT_EQ(m.getPrinterDevice().getPainter(), &pp);
    // Now the other way round: printing inside an open paint bracket must leave the global device
    // open.
    m.prepareDrawing(&sp, nullptr);
    m.printGlobal(&pp, nullptr, 1.0, 1.0);
    EXPECT_TRUE(m.getGlobalDevice().isOpen());
    m.closeDrawing();
    // printGlobal() leaves the print count as it found it, so this single call, matching
    // openPrinting(), brings it to 0.
    m.closePrinting();
    EXPECT_FALSE(m.getPrinterDevice().isOpen());
    EXPECT_EQ(m.getPrintingCount(), 0);
}

TEST(Scrolling, SmallGraphStaysAtItsCorner) {
    Three f;
    KVTreeGrapher& g = *f.s.grapher;
    // The graph is 88 x 114 and fits the 400 x 300 view, so a wish to scroll either way is pulled
    // back to 0.
    KVPoint p(-100, 50);
    g.closestScroll(p);
    EXPECT_EQ(p, KVPoint(0, 0));
    g.focusOn(f.s.node(f.b));
    EXPECT_EQ(f.s.view.scroll, KVPoint(0, 0));
}

TEST(Scrolling, MinimalScrollKeepsFourPixels) {
    TestTree t;
    TestHost* n = t.add(nullptr);
    for (int i = 0; i < 20; ++i)
        n = t.add(n);
    Scene s(t.root());
    KVTreeGrapher& g = *s.grapher;
    g.selectOne(s.node(t.root()));
    const int before = s.view.scrolls;
    g.minimizeScrollSelection(); // fully visible: no scroll
    EXPECT_EQ(s.view.scrolls, before);
    KVNode* far = s.node(n);
    g.selectOne(far);
    g.minimizeScrollSelection();
    // The last of 21 nodes starts at 4 + 20 * 50 = 1004 and ends at 1034, so the view moves by
    // 1034 - 400 + 4 = 638 and no further.
    EXPECT_EQ(s.view.scroll.x, far->getBounds().right - 400 + 4);
}

TEST(Overview, ScalesAndDragStayInside) {
    TestTree t;
    TestHost* n = t.add(nullptr);
    for (int i = 0; i < 79; ++i)
        n = t.add(n); // 80 levels of 50 px: 3,998 px wide
    Scene s(t.root());
    KVTreeGrapher& g = *s.grapher;
    TestView overview;
    overview.client = KVRect(0, 0, 200, 200);
    s.manager->attachReducedView(&overview);
    g.updateReduction();
    const KVRect b = g.getGraphBounds();
    // The scale is the overview's client width over the graph's width, each axis on its own.
    EXPECT_FLOAT_EQ(g.getReducedXScale(), 200.0f / float(b.right));
    EXPECT_FLOAT_EQ(g.getReducedYScale(), 1.0f); // smaller than the overview: 1.0
    EXPECT_GT(overview.invalidations, 0);

    g.setMouseDrag(new KVDragContext(KVPoint(0, 0), &KVGrapher::dragScroll, nullptr, nullptr, &g));
    // The pointer is far outside the 200 x 200 overview, so the scroll rectangle has to be held
    // within the reduced graph.
    g.getMouseDrag()->drag(KVPoint(5000, 5000));
    const KVRect r = g.getReducedScrollRect();
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, int(b.right * g.getReducedXScale()));
    g.getMouseDrag()->release(KVPoint(5000, 5000));
    EXPECT_EQ(g.getMouseDrag(), nullptr);
    EXPECT_LE(-s.grapher->getScrollPoint().x, b.right);
    EXPECT_GT(s.view.scrolls, 0);

    QImage img(200, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    s.manager->drawReduced(&p);
    p.end();
    int ink = 0;
    // The mask drops the top byte, so only the colour is compared with white.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ink += (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_GT(ink, 0);
}

TEST(Overview, ExactScalesOfALargeGraph) {
    TestTree t;
    t.add(nullptr);
    Scene s(t.root());
    TestView overview;
    overview.client = KVRect(0, 0, 200, 200);
    s.manager->attachReducedView(&overview);
    // With a border of 4 on each side, 3992 x 1992 makes a graph of 4000 x 2000. The scales are
    // then 200 / 4000 = 0.05 and 200 / 2000 = 0.1.
    s.node(t.root())->setSize(KVPoint(3992, 1992));
    s.relayout();
    ASSERT_EQ(s.grapher->getGraphBounds(), KVRect(0, 0, 4000, 2000));
    s.grapher->updateReduction();
    EXPECT_FLOAT_EQ(s.grapher->getReducedXScale(), 0.05f);
    EXPECT_FLOAT_EQ(s.grapher->getReducedYScale(), 0.1f);
}

TEST(Overview, ZeroWidthOverviewDoesNotDivideByZero) {
    Three f;
    KVTreeGrapher& g = *f.s.grapher;
    TestView overview;
    overview.client = KVRect(0, 0, 0, 150);
    f.s.manager->attachReducedView(&overview);
    g.updateReduction();
    // A scale of 0 cannot be turned back into a graph position, so the drag below must leave the
    // scroll point alone.
    EXPECT_EQ(g.getReducedXScale(), 0.0f);
    const KVPoint scroll = g.getScrollPoint();
    g.setMouseDrag(new KVDragContext(KVPoint(3, 3), &KVGrapher::dragScroll, nullptr, nullptr, &g));
    g.getMouseDrag()->release(KVPoint(7, 9));
    EXPECT_EQ(g.getMouseDrag(), nullptr);
    EXPECT_EQ(g.getScrollPoint(), scroll);
    QImage img(10, 150, QImage::Format_RGB32);
    QPainter p(&img);
    // Nothing is checked in the picture; the call only has to return with a scale of 0.
    f.s.manager->drawReduced(&p);
}

TEST(Ghosts, RubberBandShowsInTheNextPaintOnly) {
    TestTree t;
    t.add(nullptr);
    Scene s(t.root());
    KVTreeGrapher& g = *s.grapher;
    // Paints the scene on a fresh white image and counts the marked pixels on row 200 from x 200
    // to 300, where the band's top edge runs. The only node sits in the top left corner and adds
    // nothing there.
    auto paint = [&] {
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        s.manager->drawGlobal(&p);
        p.end();
        int ink = 0;
        for (int x = 200; x <= 300; ++x)
            ink += (img.pixel(x, 200) & 0xFFFFFF) != 0xFFFFFF;
        return ink;
    };
    g.installDragRect(nullptr, nullptr, KVPoint(200, 200));
    const int asked = s.view.invalidations;
    g.getMouseDrag()->drag(KVPoint(300, 260));
    EXPECT_GT(s.view.invalidations, asked); // no painter outside a paint: a repaint is asked for
    // 101 pixels are looked at and more than 20 are enough, so an edge drawn with gaps passes too.
    EXPECT_GT(paint(), 20);
    g.getMouseDrag()->release(KVPoint(300, 260));
    EXPECT_EQ(paint(), 0);
}

TEST(Fonts, NewLabelFontResizesTheNodes) {
    TestTree t;
    TestHost* r = t.add(nullptr, "a label of some length");
    Scene s(r);
    const KVPoint before = s.node(r)->getSize();
    s.grapher->setLabelFont(KVFontStyle("DejaVu Sans", 20, KVFontStyle::Bold));
    EXPECT_GT(s.node(r)->getWidth(), before.x);
    EXPECT_GT(s.node(r)->getHeight(), before.y);
    // The nodes have their new sizes at once, but the graph stays marked dirty because they have
    // not been laid out again.
    EXPECT_EQ(s.grapher->getDirty(), 1);
}
