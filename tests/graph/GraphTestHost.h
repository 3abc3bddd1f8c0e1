// A small host tree of the tests' own, offered to the drawing library through _KVNode, and
// views that count what the library asks of them.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "graph/KVBarChart.h"
#include "graph/KVColor.h"
#include "graph/KVGrManager.h"
#include "graph/KVGrView.h"
#include "graph/KVTreeGrapher.h"
#include "graph/_KVNode.h"
#include "util/KVText.h"

inline void ensureGuiApp() {
    static int argc = 1;
    static char name[] = "test_graph";
    static char* argv[] = {name, nullptr};
    if (!qGuiApp) new QGuiApplication(argc, argv);
}

class TestHost : public _KVNode {
public:
    std::vector<TestHost*> kids;
    std::string label;
    bool giveLabel = true;
    KVBarChart* chart = nullptr;
    int32_t bkg = int32_t(kKVNoColor);
    int32_t text = int32_t(kKVNoColor);
    int labelCalls = 0;

    int32_t _getChildrenCount() const override { return int32_t(kids.size()); }
    _KVNode* _getChild(int32_t i) const override { return kids[size_t(i)]; }
    int _calcLabel(void*, char** out) override {
        ++labelCalls;
        if (!giveLabel || label.empty()) return 0;
        *out = KVStrDup(label.c_str());
        return 1;
    }
    KVBarChart* _getBarChart() override { return chart; }
    int32_t _getBkgColor() override { return bkg; }
    int32_t _getTextColor() override { return text; }
};

// Owns every host node in one flat list, so deep trees free without recursion.
class TestTree {
public:
    TestHost* add(TestHost* parent, const std::string& label = "") {
        m_all.push_back(std::make_unique<TestHost>());
        TestHost* n = m_all.back().get();
        n->label = label;
        if (parent) parent->kids.push_back(n);
        return n;
    }
    TestHost* root() const { return m_all.empty() ? nullptr : m_all.front().get(); }
    size_t size() const { return m_all.size(); }

    // Frees a host and everything below it, as an edit of the host tree would.
    void removeSubtree(TestHost* parent, TestHost* node) {
        std::erase(parent->kids, node);
        std::vector<TestHost*> stack{node};
        std::vector<TestHost*> doomed;
        while (!stack.empty()) {
            TestHost* n = stack.back();
            stack.pop_back();
            doomed.push_back(n);
            for (TestHost* c : n->kids)
                stack.push_back(c);
        }
        std::erase_if(m_all, [&](const std::unique_ptr<TestHost>& p) {
            return std::find(doomed.begin(), doomed.end(), p.get()) != doomed.end();
        });
    }

    // A random tree of n nodes, each node's parent drawn from the nodes made before it.
    static std::unique_ptr<TestTree> random(size_t n, unsigned seed, int maxKids = 4) {
        auto t = std::make_unique<TestTree>();
        std::mt19937 rng(seed);
        std::vector<TestHost*> open{t->add(nullptr)};
        while (t->size() < n) {
            std::uniform_int_distribution<size_t> pick(0, open.size() - 1);
            const size_t i = pick(rng);
            TestHost* c = t->add(open[i]);
            if (int(open[i]->kids.size()) >= maxKids) {
                open[i] = open.back();
                open.pop_back();
            }
            open.push_back(c);
        }
        return t;
    }

private:
    std::vector<std::unique_ptr<TestHost>> m_all;
};

class TestView : public KVGrView {
public:
    KVRect client{0, 0, 400, 300};
    KVPoint scroll;
    int invalidations = 0;
    int scrolls = 0;
    QImage* image = nullptr; // when set, drawing outside a paint goes onto it
    std::unique_ptr<QPainter> painter;

    KVRect getClientRect() const override { return client; }
    KVPoint getScrollPosition() const override { return scroll; }
    void scrollToPosition(const KVPoint& p) override {
        scroll = p;
        ++scrolls;
    }
    void invalidate(bool) override { ++invalidations; }
    QPainter* beginPaint() override {
        if (!image) return nullptr;
        painter = std::make_unique<QPainter>(image);
        return painter.get();
    }
    void endPaint(QPainter*) override { painter.reset(); }
    void prepareDC(QPainter& p, const KVPrintInfo*) override { p.translate(-scroll.x, -scroll.y); }
};

// A manager, a tree grapher over a host tree and a view, sized and laid out as the program does.
struct Scene {
    explicit Scene(TestHost* root, bool layoutNow = true) {
        ensureGuiApp();
        manager = std::make_unique<KVGrManager>();
        grapher = std::make_unique<KVTreeGrapher>(manager.get(), root, "unused", nullptr);
        manager->attachGlobalView(grapher.get(), &view);
        if (layoutNow) {
            manager->prepareDrawing(nullptr, nullptr);
            grapher->calcNodesSize();
            grapher->layout();
            manager->closeDrawing();
        }
    }
    ~Scene() {
        manager.reset(); // the program deletes the manager first
        grapher.reset();
    }
    KVTreeNode* node(const TestHost* h) const {
        return static_cast<KVTreeNode*>(grapher->findNode(static_cast<const _KVNode*>(h)));
    }
    void relayout() {
        manager->prepareDrawing(nullptr, nullptr);
        grapher->layout();
        manager->closeDrawing();
    }
    QImage render(int w = 0, int h = 0) {
        const KVRect b = grapher->getGraphBounds();
        QImage img(w ? w : b.right + 4, h ? h : b.bottom + 4, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        manager->drawMetafile(&p);
        p.end();
        return img;
    }

    TestView view;
    std::unique_ptr<KVGrManager> manager;
    std::unique_ptr<KVTreeGrapher> grapher;
};
