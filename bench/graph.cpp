// Building, laying out and drawing random trees, as a tree window does after every edit.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "graph/KVBarChart.h"
#include "graph/KVGrManager.h"
#include "graph/KVTreeGrapher.h"
#include "graph/_KVNode.h"
#include "util/KVText.h"

namespace {

// A host node with a label of a free line and a two-row table, and a bar chart, as tree nodes have.
class Host : public _KVNode {
public:
    std::vector<Host*> kids;
    std::string label;
    KVBarChart chart{KVBarChart::Visible | KVBarChart::Bars};

    int32_t _getChildrenCount() const override { return int32_t(kids.size()); }
    _KVNode* _getChild(int32_t i) const override { return kids[size_t(i)]; }
    int _calcLabel(void*, char** out) override {
        *out = KVStrDup(label.c_str());
        return 1;
    }
    KVBarChart* _getBarChart() override { return &chart; }
    int32_t _getBkgColor() override { return int32_t(0x00F0E0D0); }
};

struct Tree {
    std::vector<std::unique_ptr<Host>> nodes;
    T_KVList<int32_t> colours;

    explicit Tree(size_t n) {
        colours.push(int32_t(0x000000FF));
        colours.push(int32_t(0x0000C000));
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> count(1, 900);
        std::vector<Host*> open; // nodes with fewer than four children
        nodes.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            nodes.push_back(std::make_unique<Host>());
            Host* h = nodes.back().get();
            const int yes = count(rng), no = count(rng);
            h->label = "node " + std::to_string(i) + "\nyes\t" + std::to_string(yes) + "\nno\t" +
                       std::to_string(no) + "\n";
            h->chart.AddValue(yes);
            h->chart.AddValue(no);
            h->chart.SetColorsBarChart(&colours);
            if (i > 0) {
                // A parent drawn from the earlier nodes that have room: two to four branches
                // per split, as decision trees have.
                std::uniform_int_distribution<size_t> pick(0, open.size() - 1);
                const size_t k = pick(rng);
                open[k]->kids.push_back(h);
                if (open[k]->kids.size() >= 4) {
                    open[k] = open.back();
                    open.pop_back();
                }
            }
            open.push_back(h);
        }
    }
    Host* root() const { return nodes.front().get(); }
};

// A random tree shown in a window.
struct Scene {
    Tree tree;
    KVGrManager manager;
    KVTreeGrapher grapher;
    explicit Scene(size_t n) : tree(n), grapher(&manager, tree.root(), "", nullptr) {
        manager.attachGlobalView(&grapher, nullptr);
    }
    void relayout() {
        grapher.remake(tree.root()); // drawn nodes made and measured
        manager.prepareDrawing(nullptr, nullptr);
        grapher.layout();
        manager.closeDrawing();
    }
};

// Rebuild, measure, lay out, then draw every node onto an image (clipped to its 2048 x 2048 px).
void LayoutAndDraw(benchmark::State& state) {
    Scene s(size_t(state.range(0)));
    QImage img(2048, 2048, QImage::Format_RGB32);
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        s.relayout();
        s.grapher.setGlobalWRect(s.grapher.getGraphBounds());
        s.manager.drawGlobal(&p);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["width"] = s.grapher.getGraphBounds().right;
    state.counters["height"] = s.grapher.getGraphBounds().bottom;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

// What an edit costs before the window repaints: rebuild, measure and lay out.
void Relayout(benchmark::State& state) {
    Scene s(size_t(state.range(0)));
    for (auto _ : state)
        s.relayout();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

// One paint of a 1600 x 1000 window over a laid-out tree: what scrolling and selection cost.
void PaintWindow(benchmark::State& state) {
    Scene s(size_t(state.range(0)));
    s.manager.prepareDrawing(nullptr, nullptr);
    s.grapher.calcNodesSize();
    s.grapher.layout();
    s.manager.closeDrawing();
    QImage img(1600, 1000, QImage::Format_RGB32);
    s.grapher.setGlobalWRect(KVRect(0, 0, 1600, 1000));
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        s.manager.drawGlobal(&p);
        p.end();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(LayoutAndDraw)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(Relayout)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(PaintWindow)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
