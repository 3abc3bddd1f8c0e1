// Trees printed to PDF as a person would see them on paper: a box as wide for its text as on
// screen, the same scale across and down, a small tree on one page, a large one on as many
// pages as its drawing needs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPageLayout>
#include <QPdfWriter>
#include <cmath>
#include <optional>
#include <string>

#include "engine/KVIndMotor.h"
#include "engine/KVIndNode.h"
#include "engine/KVIndTree.h"
#include "graph/KVTreeGrapher.h"
#include "platform/CScrollView.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/EngineProject.h"
#include "windows/tree/CGrapherView.h"

namespace {

long shownNodes(const _KVNode* n) {
    long count = 1;
    for (int32_t i = 0; i < n->_getChildrenCount(); ++i)
        count += shownNodes(n->_getChild(i));
    return count;
}

// Records of the generated base whose object to analyze comes third, as the cells' does.
std::vector<kvtest::Column> generated(int records) {
    std::vector<double> weights;
    std::vector<kvtest::Column> c = kvtest::generated(records, &weights, false);
    return {c[0], c[2], c[3]};
}

// Records on a grid of cells, each cell of a class of its own choosing: the tree splits down
// towards the cells, so that the more records, the more nodes it grows.
std::vector<kvtest::Column> cells(int records) {
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    constexpr int kCells = 70;
    kvtest::Column x = kvtest::real("x", {}), y = kvtest::real("y", {});
    kvtest::Column cls = kvtest::symbolic("class", {"a", "b", "c"}, {});
    for (int r = 0; r < records; ++r) {
        const double xv = u(rng) * kCells, yv = u(rng) * kCells;
        const unsigned cell = unsigned(xv) * 131u + unsigned(yv) * 7919u;
        x.values.push_back(xv);
        y.values.push_back(yv);
        cls.values.push_back(double((cell * 2654435761u >> 16) % 3));
    }
    return {x, y, cls};
}

// A tree of such records, developed a level at a time until it shows at least the given number
// of nodes.
struct GrownTree {
    kvtest::Project project;
    GrownTree(int records, long nodes)
        : project("printed", records < 10000 ? generated(records) : cells(records), 2) {
        EXPECT_EQ(project.initResult, 0);
        // Small leaves and deep trees allowed, so that the large trees exist.
        project.options->set(4, int32_t(2));
        project.options->set(2, int32_t(40));
        T_KVList<int32_t> sorted(16, 16);
        project.motor->getSortedList(sorted);
        EXPECT_EQ(project.motor->newRoot(&sorted, project.tree.get()), 0);
        for (int level = 0; level < 60 && shownNodes(project.tree.get()) < nodes; ++level) {
            const long before = shownNodes(project.tree.get());
            project.motor->developLeavesOneLevel(project.tree.get(), nullptr, nullptr);
            if (shownNodes(project.tree.get()) == before) break;
        }
    }
    KVIndTree* tree() { return project.tree.get(); }
};

struct View {
    CGrapherView view{nullptr};
    explicit View(KVIndTree* tree) {
        view.SetTree(tree);
        view.resize(900, 600);
        view.show();
        view.OnInitialUpdate();
        QApplication::processEvents();
    }
};

int pdfPages(const std::string& pdf) {
    const std::string info = commandOutput("pdfinfo '" + pdf + "'");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

QImage renderedPage(const std::string& pdf, int page, int dpi) {
    const std::string stem = pdf + "-page";
    commandOutput("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                  std::to_string(page) + " -singlefile -gray -png '" + pdf + "' '" + stem + "'");
    return QImage(QString::fromStdString(stem + ".png"));
}

// The box of the one node drawn and the extent of the ink of its text, in pixels: the box is
// the extent of everything dark, the text what is dark inside it away from its edges.
struct BoxAndText {
    int boxWidth = 0;
    int textWidth = 0;
    double ratio() const { return textWidth > 0 ? double(boxWidth) / textWidth : 0.0; }
};

std::optional<BoxAndText> measure(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_Grayscale8);
    const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 100; };
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (dark(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right - left < 10 || bottom - top < 10) return std::nullopt;
    // The frame's own columns are dark nearly all the way down; the text's are not.
    const int height = bottom - top + 1;
    int textLeft = right, textRight = left;
    for (int x = left; x <= right; ++x) {
        int count = 0;
        for (int y = top; y <= bottom; ++y)
            count += dark(x, y) ? 1 : 0;
        if (count == 0 || count > height * 8 / 10) continue;
        bool inside = false;
        for (int y = top + 2; y <= bottom - 2 && !inside; ++y)
            inside = dark(x, y);
        if (!inside) continue;
        textLeft = std::min(textLeft, x);
        textRight = std::max(textRight, x);
    }
    if (textRight <= textLeft) return std::nullopt;
    return BoxAndText{right - left + 1, textRight - textLeft + 1};
}

std::string pdfPath(const std::string& name) {
    return kvtest::tempPath(name) + ".pdf";
}

// Prints on A4 portrait at the PDF writer's resolution; answers the pages the view printed.
int printA4(CGrapherView& view, const std::string& file) {
    QPdfWriter pdf(QString::fromStdString(file));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Portrait);
    return view.PrintTree(pdf);
}

TEST(TreePrinting, AOneNodeTreeFitsOnePageWithTheScreensProportions) {
    GrownTree grown(200, 1);
    ASSERT_EQ(shownNodes(grown.tree()), 1);
    View v(grown.tree());
    const std::string file = pdfPath("one-node");
    EXPECT_EQ(printA4(v.view, file), 1);
    EXPECT_EQ(pdfPages(file), 1);

    // On screen: the view's drawing as grabbed.
    const KVRect b = v.view.Grapher()->getGraphBounds();
    const QImage screen =
        v.view.Canvas()->viewport()->grab(QRect(0, 0, b.right, b.bottom)).toImage();
    screen.save(QString::fromStdString(kvtest::tempPath("one-node-screen") + ".png"));
    const std::optional<BoxAndText> shown = measure(screen);
    ASSERT_TRUE(shown);
    // On paper: the page as a person sees it at the screen's resolution.
    const QImage page = renderedPage(file, 1, 96);
    ASSERT_FALSE(page.isNull());
    const std::optional<BoxAndText> printed = measure(page);
    ASSERT_TRUE(printed);
    EXPECT_NEAR(printed->ratio() / shown->ratio(), 1.0, 0.05)
        << "screen box " << shown->boxWidth << " text " << shown->textWidth << ", paper box "
        << printed->boxWidth << " text " << printed->textWidth;
    // A box of normal text: a few centimetres, not pages, wide (96 px = 1 inch here).
    EXPECT_LT(printed->boxWidth, page.width() / 2);
    EXPECT_GT(printed->textWidth, shown->textWidth / 2);
    EXPECT_LT(printed->textWidth, shown->textWidth * 2);
}

// Pages across times pages down for a drawing of the given size in points on pages of the
// printable size, from the screen drawing's size (96 px to the inch on these tests' screen).
int expectedPages(double screenWidth, double screenHeight, double scale, const QSizeF& page) {
    const double w = screenWidth * scale, h = screenHeight * scale;
    return std::max(1, int(std::ceil(w / page.width()))) *
           std::max(1, int(std::ceil(h / (page.height() - 22))));
}

TEST(TreePrinting, LargerTreesTakeThePagesTheirDrawingNeeds) {
    struct Case {
        int records;
        long nodes;
    } cases[] = {{2000, 50}, {100000, 5000}};
    for (const Case& c : cases) {
        GrownTree grown(c.records, c.nodes);
        const long nodes = shownNodes(grown.tree());
        ASSERT_GE(nodes, c.nodes * 9 / 10) << c.nodes;
        ASSERT_LT(nodes, c.nodes * 2) << c.nodes;
        View v(grown.tree());
        const KVRect b = v.view.Grapher()->getGraphBounds();
        const std::string file = pdfPath("nodes-" + std::to_string(c.nodes));
        const int printed = printA4(v.view, file);
        EXPECT_EQ(pdfPages(file), printed) << c.nodes;
        // The printed drawing is measured in points: its texts take 72 to the screen's 96
        // pixels, its gaps and margins as many points as the screen's pixels.
        QPdfWriter probe(QStringLiteral("/dev/null"));
        probe.setPageSize(QPageSize(QPageSize::A4));
        const QSizeF pagePoints = probe.pageLayout().paintRect(QPageLayout::Point).size();
        const int low = expectedPages(b.right, b.bottom, 0.75 * 0.98, pagePoints);
        const int high = expectedPages(b.right, b.bottom, 1.05, pagePoints);
        EXPECT_GE(printed, low) << nodes << " nodes, screen " << b.right << "x" << b.bottom;
        EXPECT_LE(printed, high) << nodes << " nodes, screen " << b.right << "x" << b.bottom;
    }
}

} // namespace
