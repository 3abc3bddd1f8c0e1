/*
 * Renders small host trees into images, a PDF and an SVG, and checks single pixels, node links and
 * file contents. Sample supplies the usual tree, while Scene builds the manager, grapher and view
 * over it and lays the tree out, after which a test reads node bounds and looks at pixels placed
 * relative to them. A change of orientation or a new grapher needs another layout before its
 * bounds mean anything. Several tests also leave their output in KV_TEST_BINARY_DIR for a person
 * to look at.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <QPdfWriter>
#include <QSvgGenerator>

#include "GraphTestHost.h"

namespace {

// Drops the alpha byte and leaves 0xRRGGBB. Host colours are packed the other way round, so a
// host's 0x0080C0FF appears here as 0xFFC080.
QRgb rgb(const QImage& img, int x, int y) {
    return img.pixel(x, y) & 0xFFFFFF;
}

// The sample a person looks at: labels with tables, bar charts, colours, a selection, a fold.
struct Sample {
    Sample() {
        colours.push(int32_t(0x000000FF)); // red
        colours.push(int32_t(0x0000C000)); // green
        root = t.add(nullptr, "Customers\n1000 records\nyes\t600\t60%\nno\t400\t40%\n");
        root->bkg = int32_t(0x00FFE0C0); // light blue
        root->chart = chart(600, 400);
        left = t.add(root, "age <= 40\nyes\t500\nno\t100");
        left->bkg = int32_t(0x00C0FFC0);
        left->chart = chart(500, 100);
        right = t.add(root, "age > 40\nyes\t100\nno\t300");
        right->chart = chart(100, 300);
        plain = t.add(left);
        coloured = t.add(left);
        coloured->bkg = int32_t(0x00FFFFFF);
        folded = t.add(right, "income > 3000");
        t.add(folded, "hidden below the fold");
        // Set before a Scene is built from the tree, so the child below gets no node and the
        // drawing has six nodes for seven hosts.
        folded->m_flags |= KVNodeCollapsed;
    }
    // Charts are held by pointer, so the addresses given to the hosts stay valid when the vector
    // grows.
    KVBarChart* chart(double yes, double no) {
        charts.push_back(std::make_unique<KVBarChart>(KVBarChart::Visible | KVBarChart::Bars));
        KVBarChart* c = charts.back().get();
        c->AddValue(yes);
        c->AddValue(no);
        c->SetColorsBarChart(&colours);
        return c;
    }
    // The order of these members matters: they are destroyed in reverse, so the hosts go first,
    // then the charts they point at, then the colour list the charts point at.
    T_KVList<int32_t> colours;
    std::vector<std::unique_ptr<KVBarChart>> charts;
    TestTree t;
    TestHost *root, *left, *right, *plain, *coloured, *folded;
};

int differingPixels(const QImage& a, const QImage& b) {
    // Images of different size give one more than the number of pixels in a, a count that no
    // comparison of equal sizes can reach.
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += rgb(a, x, y) != rgb(b, x, y);
    return count;
}

// A file that cannot be opened gives an empty string, which then fails the callers' checks on size
// or content.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

TEST(Drawing, SampleTreeLooksRight) {
    Sample f;
    Scene s(f.root);
    s.grapher->selectOne(s.node(f.plain));
    QImage img = s.render();
    ASSERT_TRUE(img.save(QString(KV_TEST_BINARY_DIR) + "/sample_tree.png"));
    EXPECT_EQ(s.grapher->getNumNodes(), 6);

    // A coloured box without label or chart: filled with its colour, outlined in its shade.
    const KVRect w = s.node(f.coloured)->getBounds();
    EXPECT_EQ(rgb(img, w.left + 8, w.top + 8), 0xFFFFFFu);
    EXPECT_EQ(rgb(img, w.left, w.top + 10), 0x7F7F7Fu); // white at half lightness
    const KVRect g = s.node(f.left)->getBounds();
    // This green reads the same in both byte orders, so it needs no swapping.
    EXPECT_EQ(rgb(img, g.left + 1, g.top + 1), 0xC0FFC0u);

    // The selection mark: three black rectangles inside the edge; an unselected box has its band.
    const KVRect sel = s.node(f.plain)->getBounds();
    const int midY = (sel.top + sel.bottom) / 2;
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ(rgb(img, sel.left + d, midY), 0u) << d;
    const KVRect un = s.node(f.right)->getBounds();
    EXPECT_EQ(rgb(img, un.left + 1, (un.top + un.bottom) / 2), 0xFFFFFFu);

    // The shadow, and an edge from the parent's side to a child.
    EXPECT_EQ(rgb(img, sel.right + 1, midY), 0u);
    const KVRect r = s.node(f.root)->getBounds();
    const KVRect c = s.node(f.right)->getBounds();
    // Counts black pixels between the two boxes, starting 3 px out to pass the parent's shadow.
    // The low limit of 10 proves that an edge is there without fixing its slope.
    int ink = 0;
    for (int x = r.right + 3; x < c.left; ++x)
        for (int y = std::min(r.top, c.top); y <= std::max(r.bottom, c.bottom); ++y)
            ink += rgb(img, x, y) == 0u;
    EXPECT_GT(ink, 10);
}

TEST(Drawing, EdgeToASingleChildIsStraightInBothOrientations) {
    for (KVOrientation orientation : {KVVertical, KVHorizontal}) {
        TestTree t;
        TestHost* r = t.add(nullptr);
        TestHost* a = t.add(r);
        Scene s(r);
        s.grapher->setOrientation(orientation);
        // Scene has already laid the tree out in its first orientation, so the boxes must be
        // placed again before their bounds are read.
        s.relayout();
        const QImage img = s.render();
        const KVRect pb = s.node(r)->getBounds();
        const KVRect cb = s.node(a)->getBounds();
        // Past the parent's shadow and short of the child's box (whose fill covers the last
        // pixel): one straight line of ink, starting
        // one pixel past the middle of the parent's side.
        if (orientation == KVVertical) {
            // For a side from 0 to 30 this is column 16. The horizontal case below uses the middle
            // row itself, without the extra pixel. White neighbours on both sides show that the
            // line is one pixel wide.
            const int x = pb.left + (pb.right - pb.left) / 2 + 1;
            for (int y = pb.bottom + 3; y < cb.top - 1; ++y) {
                EXPECT_EQ(rgb(img, x, y), 0u) << y;
                EXPECT_EQ(rgb(img, x - 1, y), 0xFFFFFFu) << y;
                EXPECT_EQ(rgb(img, x + 1, y), 0xFFFFFFu) << y;
            }
        } else {
            const int y = pb.top + (pb.bottom - pb.top) / 2;
            for (int x = pb.right + 3; x < cb.left - 1; ++x) {
                EXPECT_EQ(rgb(img, x, y), 0u) << x;
                EXPECT_EQ(rgb(img, x, y - 1), 0xFFFFFFu) << x;
                EXPECT_EQ(rgb(img, x, y + 1), 0xFFFFFFu) << x;
            }
        }
    }
}

TEST(Drawing, UnselectingRepaintsTheBand) {
    Sample f;
    Scene s(f.root);
    QImage img(s.grapher->getGraphBounds().right + 4, s.grapher->getGraphBounds().bottom + 4,
               QImage::Format_RGB32);
    img.fill(Qt::white);
    s.view.image = &img; // drawing outside a paint goes straight onto the image
    // The client area matches the image, so the box is in view wherever the layout has put it.
    s.view.client = KVRect(0, 0, img.width(), img.height());
    {
        // This painter has to end before selectOne, because the view then opens its own on the
        // same image and Qt allows one active painter per device.
        QPainter p(&img);
        s.manager->drawGlobal(&p);
    }
    const KVRect box = s.node(f.plain)->getBounds();
    const int y = (box.top + box.bottom) / 2;
    s.grapher->selectOne(s.node(f.plain));
    EXPECT_EQ(rgb(img, box.left + 2, y), 0u);
    s.grapher->clearSelection();
    EXPECT_EQ(rgb(img, box.left + 2, y), 0xFFFFFFu);
    // The box's own outline must survive; only the inner rectangles of the selection mark are
    // painted over.
    EXPECT_EQ(rgb(img, box.left, y), 0u);
}

TEST(Drawing, HostsFreedBeforeTheRebuildAreNotRead) {
    Sample f;
    Scene s(f.root);
    Scene second(f.root); // a second drawing of the same hosts
    KVTreeNode* leftNode = s.node(f.left);
    s.grapher->selectOne(leftNode);
    // From here on f.left, f.plain and f.coloured dangle, since the whole subtree is freed. The
    // drawing nodes live on, and their link to the host has been cleared.
    f.t.removeSubtree(f.root, f.left); // the host tree is edited; the drawing is not yet rebuilt
    EXPECT_EQ(leftNode->getRelatedNode(), nullptr);
    QImage img = s.render(); // a paint before the rebuild
    // The selected node is the one whose host is gone, so this must work without reading the host.
    s.grapher->clearSelection();
    second.grapher->remake(f.root);
    // The order counts: s is rebuilt last, so the host's m_node points into s rather than second.
    s.grapher->remake(f.root);
    EXPECT_EQ(s.grapher->getNumNodes(), 3); // root, right and the folded node
    EXPECT_EQ(f.right->m_node, s.node(f.right));
    s.grapher.reset();
    EXPECT_EQ(f.right->m_node, second.node(f.right)); // falls back to the drawing still alive
    second.grapher.reset();
    EXPECT_EQ(f.right->m_node, nullptr);
}

TEST(Drawing, HostReadInOrder) {
    TestTree t;
    TestHost* r = t.add(nullptr, "owned\n");
    TestHost* none = t.add(r, "not handed over");
    none->giveLabel = false;
    none->bkg = int32_t(0xFF000000);
    r->bkg = int32_t(0x00FFFFFF);
    // Stale flags that reading the host must replace. The collapsed bit is left out so that the
    // child still gets a node.
    r->m_flags = 0xFFFF & ~uint32_t(KVNodeCollapsed);
    Scene s(r);
    EXPECT_EQ(r->m_flags, uint32_t(KVNodeHasLabel | KVNodeLabelOwned | KVNodeHasBkgColor));
    // Its label was refused and 0xFF000000 counts as no colour, so neither flag is set. The root's
    // white, 0x00FFFFFF, does count as a colour.
    EXPECT_EQ(none->m_flags, 0u);
    EXPECT_EQ(s.node(none)->getSize(), KVPoint(30, 30));
    EXPECT_EQ(s.node(r)->getLabelLength(), 5); // the trailing line feed is not measured
    s.grapher->updateNode(r);
    // One call came from building the scene, where sizing and layout added none, and one from
    // updateNode.
    EXPECT_EQ(r->labelCalls, 2);
}

TEST(Drawing, SubTreeCutsLevelsWithMarkers) {
    Sample f;
    Scene s(f.root);
    // Unfolds the host after the scene was built, so the subtree finds a child below it that the
    // level limit has to cut off.
    f.folded->m_flags &= ~uint32_t(KVNodeCollapsed);
    std::unique_ptr<KVTreeGrapher> sub(
        s.grapher->createSubTree(s.manager.get(), "sub", s.node(f.right), 2));
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->isSubTree());
    EXPECT_EQ(sub->getName(), std::string("sub"));
    KVTreeNode* top = sub->getTreeRoot();
    // The subtree's root is an extra node without a host. The two levels asked for, right and
    // folded, hang below it, and a marker stands in for what lies deeper.
    EXPECT_EQ(top->getRelatedNode(), nullptr);
    KVTreeNode* right = top->getFirstChild();
    ASSERT_TRUE(right);
    EXPECT_EQ(right->getRelatedNode(), f.right);
    KVTreeNode* cut = right->getFirstChild();
    ASSERT_TRUE(cut && cut->getFirstChild());
    EXPECT_TRUE(cut->getFirstChild()->isEndLevelNode());
    // Scene lays out only its own grapher, so the subtree is measured and placed by hand, between
    // the same prepare and close calls.
    s.manager->prepareDrawing(nullptr, nullptr);
    sub->calcNodesSize();
    sub->layout();
    s.manager->closeDrawing();
    EXPECT_EQ(cut->getFirstChild()->getSize(), KVPoint(14, 14));
    EXPECT_EQ(top->getSize(), KVPoint(30, 30));
}

TEST(Drawing, PrintsToPdfAndCopiesToSvg) {
    Sample f;
    Scene s(f.root);
    const std::string pdf = std::string(KV_TEST_BINARY_DIR) + "/sample_tree.pdf";
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        writer.setResolution(300);
        QPainter p(&writer);
        p.scale(300.0 / 72.0, 300.0 / 72.0); // the view's page mapping: points
        s.manager->setPrinting(1);
        // Passing the PDF painter makes this the device that labels are measured for, so sizes and
        // layout are worked out again before printing.
        s.manager->prepareDrawing(&p, nullptr);
        s.grapher->calcNodesSize();
        s.grapher->layout();
        s.manager->closeDrawing();
        KVPrintInfo info;
        s.manager->printGlobal(&p, &info, 1.0, 1.0);
        s.manager->setPrinting(0);
    }
    const std::string bytes = slurp(pdf);
    ASSERT_GT(bytes.size(), 500u);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    // The text search runs only where pdftotext is installed; elsewhere the size and the header
    // are all that is checked.
    if (std::system("command -v pdftotext > /dev/null 2>&1") == 0) {
        const std::string txt = pdf + ".txt";
        ASSERT_EQ(std::system(("pdftotext '" + pdf + "' '" + txt + "'").c_str()), 0);
        EXPECT_NE(slurp(txt).find("Customers"), std::string::npos);
    }

    const std::string svg = std::string(KV_TEST_BINARY_DIR) + "/sample_tree.svg";
    {
        QSvgGenerator gen;
        gen.setFileName(QString::fromStdString(svg));
        QPainter p(&gen);
        s.manager->drawMetafile(&p);
    }
    const std::string text = slurp(svg);
    EXPECT_NE(text.find("<svg"), std::string::npos);
    // Finding the word shows that labels are written to the SVG as text and not as outlines.
    EXPECT_NE(text.find("Customers"), std::string::npos);
}

TEST(Drawing, ColouredBoxKeepsAWhiteBandForItsChart) {
    T_KVList<int32_t> colours;
    colours.push(int32_t(0x000000FF));
    KVBarChart strip(KVBarChart::Visible); // a colour strip, 10 px high
    strip.AddValue(3);
    strip.SetColorsBarChart(&colours);
    TestTree t;
    TestHost* r = t.add(nullptr, "coloured");
    r->bkg = int32_t(0x0080C0FF);
    r->chart = &strip;
    Scene s(r);
    const QImage img = s.render();
    const KVRect b = s.node(r)->getBounds();
    ASSERT_EQ(strip.GetHeight(), 10);
    const QRgb shade =
        QColor(KVShadeColor(KVRGBColor(r->bkg)).red, KVShadeColor(KVRGBColor(r->bkg)).green,
               KVShadeColor(KVRGBColor(r->bkg)).blue)
            .rgb() &
        0xFFFFFF;
    // The band is the strip's 10 px and 4 more, so it begins 14 px above the bottom. The separator
    // is the row above it, and the node's colour starts one row higher.
    EXPECT_EQ(rgb(img, b.left + 2, b.bottom - 14), 0xFFFFFFu);
    EXPECT_EQ(rgb(img, b.left + 2, b.bottom - 15), shade); // the separator
    EXPECT_EQ(rgb(img, b.left + 2, b.bottom - 16), 0xFFC080u);
    EXPECT_EQ(rgb(img, b.left + 8, b.bottom - 8), 0xFF0000u); // the strip itself
}

// On screen this box is green with a shadow; printGlobal must leave out both.
TEST(Drawing, PrintedColouredNodeIsWhiteWithABlackOutline) {
    Sample f;
    Scene s(f.root);
    const KVRect b = s.grapher->getGraphBounds();
    QImage page(b.right + 4, b.bottom + 4, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        s.manager->printGlobal(&p, nullptr, 1.0, 1.0);
    }
    const KVRect box = s.node(f.left)->getBounds();
    EXPECT_EQ(rgb(page, box.left + 1, box.top + 1), 0xFFFFFFu);
    EXPECT_EQ(rgb(page, box.left, box.top + 5), 0u);
    EXPECT_EQ(rgb(page, box.right + 1, box.top + 5), 0xFFFFFFu); // no shadow on paper
}

// A page draws only what meets it, yet looks like its part of the whole printed tree, boxes and
// edges cut by the page's borders included. A slanting edge cut by the page's border may step a
// pixel differently; a missing box or edge would differ in many.
TEST(Drawing, EachPrintedPageIsItsPartOfTheWholeTree) {
    struct Case {
        KVOrientation orientation;
        int across, down;
        double scale;
    } cases[] = {{KVVertical, 3, 2, 1.0}, {KVHorizontal, 2, 3, 1.0}, {KVVertical, 4, 3, 2.0}};
    for (const Case& c : cases)
        for (bool inJob : {false, true}) {
            Sample f;
            Scene s(f.root);
            s.grapher->setOrientation(c.orientation);
            s.relayout();
            const KVRect b = s.grapher->getGraphBounds();
            // The added pixel rounds the page size up so that the pages cover the whole tree: a
            // width of 200 over 3 pages gives 66 + 1 = 67, and 3 * 67 = 201.
            const int pw = int(b.right * c.scale) / c.across + 1;
            const int ph = int(b.bottom * c.scale) / c.down + 1;
            const auto print = [&](QImage& img, const QRect& window) {
                img.fill(Qt::white);
                QPainter p(&img);
                // The window picks the page's part of the sheet and the viewport maps it to the
                // image at one to one, so the second column shows the sheet from x = pw onwards.
                p.setWindow(window);
                p.setViewport(0, 0, window.width(), window.height());
                s.manager->printGlobal(&p, nullptr, c.scale, c.scale);
            };
            // In a job the pages come first and the whole sheet last, as one more page.
            s.manager->setPrinting(inJob);
            std::vector<QImage> pages;
            for (int row = 0; row < c.down; ++row)
                for (int column = 0; column < c.across; ++column) {
                    pages.emplace_back(pw, ph, QImage::Format_RGB32);
                    print(pages.back(), QRect(column * pw, row * ph, pw, ph));
                }
            // Made of whole pages rather than the tree's exact size, so that every piece copied
            // from it has a page's dimensions.
            QImage whole(pw * c.across, ph * c.down, QImage::Format_RGB32);
            print(whole, whole.rect());
            s.manager->setPrinting(0);
            const KVRect root = s.node(f.root)->getBounds();
            // Without this check, pages and sheet that were all blank would match and the test
            // would pass.
            ASSERT_EQ(
                rgb(whole, int(root.left * c.scale), int((root.top + root.bottom) / 2 * c.scale)),
                0u); // the root's outline
            for (int row = 0; row < c.down; ++row)
                for (int column = 0; column < c.across; ++column)
                    EXPECT_LE(differingPixels(pages[std::size_t(row * c.across + column)],
                                              whole.copy(column * pw, row * ph, pw, ph)),
                              8)
                        << c.orientation << inJob << " page " << row << column;
        }
}

TEST(Drawing, VerticalStripAndOverviewForms) {
    T_KVList<int32_t> colours;
    colours.push(int32_t(0x000000FF));
    colours.push(int32_t(0x00FF0000));
    KVBarChart chart(KVBarChart::Visible | KVBarChart::Bars | KVBarChart::Vertical |
                     KVBarChart::ReducedShown | KVBarChart::ReducedBars |
                     KVBarChart::ReducedFilled | KVBarChart::ReducedVertical);
    chart.AddValue(2);
    chart.AddValue(1);
    chart.AddValueVert(1);
    chart.AddValueVert(3);
    chart.SetColorsBarChart(&colours);
    TestTree t;
    TestHost* r = t.add(nullptr);
    r->bkg = int32_t(0x0000FFFF); // yellow
    r->chart = &chart;
    Scene s(r);
    // 24 px of empty label widened to the chart's 35, then 10 for the strip, plus the borders.
    EXPECT_EQ(s.node(r)->getSize(), KVPoint(35 + 10 + 6, 24 + 24 + 6));
    const QImage img = s.render();
    img.save(QString(KV_TEST_BINARY_DIR) + "/strip_node.png");
    const KVRect b = s.node(r)->getBounds();
    EXPECT_EQ(rgb(img, b.right - 5, b.top + 3), 0xFFFF00u); // the strip's column keeps the colour
    EXPECT_EQ(chart.GetStyle() & KVBarChart::Vertical,
              KVBarChart::Vertical); // restored after drawing

    TestView overview;
    overview.client = KVRect(0, 0, 300, 300);
    s.manager->attachReducedView(&overview);
    // The overview's scale is worked out here, after the view is attached and before anything is
    // drawn in it.
    s.grapher->updateReduction();
    QImage small(300, 300, QImage::Format_RGB32);
    small.fill(Qt::white);
    {
        QPainter p(&small);
        s.manager->drawReduced(&p);
    }
    EXPECT_EQ(rgb(small, b.left + 1, b.top + 1), 0xFFFF00u); // filled with the node's colour
    EXPECT_EQ(chart.GetWidth(), 35);                         // the chart's own geometry is back
    EXPECT_EQ(chart.GetWidthVert(), 10);
}
