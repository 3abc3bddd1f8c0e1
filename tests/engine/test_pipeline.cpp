// The pieces together: delimited text -> data file -> data base -> engine -> tree -> drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "../graph/GraphTestHost.h"
#include "../import/ImportTestFiles.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndExampleSet.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndNode.h"
#include "engine/KVIndTree.h"
#include "graph/KVGrManager.h"
#include "graph/KVTreeGrapher.h"
#include "graph/KVTreeNode.h"
#include "import/KVDBConversion.h"
#include "import/KVImportFactory.h"
#include "import/text/KVTextDatabase.h"
#include "import/text/KVTextImport.h"

namespace {

constexpr int kRows = 400;
const char* const kCities[] = {"Paris", "Lyon", "Nantes", "Lille"};
const char* const kPlans[] = {"basic", "plus", "gold"};

std::string date(int y, int m, int d) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m, d);
    return b;
}

// age, income, joined (a date), city, plan, class; the class follows age and plan, with noise.
// About one cell in twenty of the explanatory columns is left empty, and classGaps in a hundred
// of the class cells. With digits the class is 0 or 1, which the importer reads as a number.
std::string makeCsv(int classGaps = 0, bool digits = false) {
    std::mt19937 rng(4242);
    std::uniform_int_distribution<int> age(18, 80), city(0, 3), plan(0, 2), day(1, 28),
        month(1, 12), year(1990, 2020), pct(0, 99);
    std::string csv = "age,income,joined,city,plan,class\n";
    char line[200];
    for (int r = 0; r < kRows; ++r) {
        const int a = age(rng), p = plan(rng);
        const double income = 900.0 + a * 31.5 + pct(rng) * 7.25;
        int score = (a > 45 ? 1 : 0) + (p == 2 ? 1 : 0) + (pct(rng) < 10 ? 1 : 0);
        const char* cls = digits       ? (score == 0 ? "0" : "1")
                          : score == 0 ? "lo"
                          : score == 1 ? "mid"
                                       : "hi";
        auto cell = [&](const std::string& s) { return pct(rng) < 5 ? std::string() : s; };
        std::snprintf(
            line, sizeof line, "%s,%s,%s,%s,%s,%s\n", cell(std::to_string(a)).c_str(),
            cell(std::to_string(int(income)) + "." + std::to_string(pct(rng) % 10)).c_str(),
            cell(date(year(rng), month(rng), day(rng))).c_str(), cell(kCities[city(rng)]).c_str(),
            cell(kPlans[p]).c_str(), pct(rng) < classGaps ? "" : cls);
        csv += line;
    }
    return csv;
}

int keepGoing(int, void*) {
    return 1;
}

// Imports a CSV as the wizard does (dates set to dates), converts it and opens the data base.
struct ImportedBase {
    KVError error;
    std::unique_ptr<KVTextImport> importer;
    std::unique_ptr<KVDBConversion> conversion;
    std::unique_ptr<KVDataBase> data;
    int32_t classObject = -1;

    ImportedBase(const std::string& source, const std::string& target) { open(source, target); }

    void open(const std::string& source, const std::string& target) {
        CImportSettings s{kImportText, 0, "", CImportSettings::kNoTable};
        importer.reset(static_cast<KVTextImport*>(KVCreateDBImport(s, &error)));
        KVImportParameters p{",", '"', '.', 16, 1, 1, 0};
        importer->getTextImportDatabase()->setImportParameters(p);
        importer->setOldDatabasePath(source.c_str());
        ASSERT_EQ(importer->openFile(source.c_str()), 0);
        ASSERT_EQ(importer->readAttributes(), 0);
        ASSERT_EQ(importer->getAttCount(), 6);
        T_KVList<int32_t> dates;
        dates.push(2);
        importer->setType(dates, 4);
        conversion.reset(KVCreateDBConversion(importer.get(), keepGoing, nullptr, &error));
        ASSERT_TRUE(conversion);
        ASSERT_EQ(conversion->CompleteAttributeArray(), 0);
        std::remove(target.c_str());
        ASSERT_EQ(conversion->CreateDataFile(target.c_str()), 0)
            << (error.getMessages().getCount() ? error.getMessages()[0] : "");
        const KVAttributeArray& dict = *importer->getAttributeArray();
        for (int32_t j = 0; j < dict.getCount(); ++j)
            if (std::string(dict.names[j]) == "class") classObject = j;
        ASSERT_GE(classObject, 0);
        data = std::make_unique<KVDataBase>(&error);
        ASSERT_EQ(data->create(dict, target.c_str()), 0);
    }
};

// An engine over every object with the class as object to analyze, and an empty tree.
struct Grower {
    std::unique_ptr<KVIndPreferences> options;
    std::unique_ptr<KVIndMotor> motor;
    std::unique_ptr<KVIndTree> tree;

    Grower(ImportedBase& base) {
        T_KVList<int32_t> objects(16, 16);
        for (int32_t j = 0; j < base.data->getAttributeArray().getCount(); ++j)
            objects.push(j);
        options = std::make_unique<KVIndPreferences>(&objects);
        options->set(18, base.classObject);
        motor = std::make_unique<KVIndMotor>(base.data.get(), options.get());
        EXPECT_EQ(motor->initMotor(nullptr, nullptr), 0);
        tree = std::make_unique<KVIndTree>(base.data.get(), motor.get(), &base.error, nullptr);
    }
    int build(KVNodeCountCallback cb = nullptr, void* user = nullptr) {
        T_KVList<int32_t> sorted(16, 16);
        motor->getSortedList(sorted);
        return motor->start(&sorted, tree.get(), cb, user);
    }
};

// Nodes the drawing shows: children left without weight are hidden.
long countShown(_KVNode* n) {
    long c = 1;
    for (int32_t i = 0; i < n->_getChildrenCount(); ++i)
        c += countShown(n->_getChild(i));
    return c;
}

long countNodes(const KVIndNode* n) {
    long c = 1;
    for (long i = 0; i < n->getTrueChildrenCount(); ++i)
        c += countNodes(n->getTrueChild(i));
    return c;
}

std::map<int32_t, double> recordWeights(const KVIndNode* n) {
    std::map<int32_t, double> out;
    const KVIndExampleSet& set = *n->getExampleSet();
    for (long i = 0; i < set.getCount(); ++i)
        out[set.getRecords()[i]] += set.weightAt(i);
    return out;
}

// Every developed node's children share out exactly its records: each record's weight in the
// children adds up to its weight in the parent (a record unknown on the test is spread over
// the branches), and no child holds a record its parent lacks.
void checkPartition(const KVIndNode* n) {
    if (n->isLeaf()) return;
    double weight = 0.0;
    std::map<int32_t, double> below;
    for (long i = 0; i < n->getTrueChildrenCount(); ++i) {
        const KVIndNode* c = n->getTrueChild(i);
        weight += c->getNumberOfExamples(1);
        for (auto& [record, w] : recordWeights(c))
            below[record] += w;
    }
    EXPECT_NEAR(weight, n->getNumberOfExamples(1), 1e-9) << "at depth " << n->getDepth();
    const std::map<int32_t, double> mine = recordWeights(n);
    ASSERT_EQ(below.size(), mine.size()) << "at depth " << n->getDepth();
    for (auto& [record, w] : mine) {
        ASSERT_TRUE(below.count(record))
            << "record " << record << " lost at depth " << n->getDepth();
        EXPECT_NEAR(below[record], w, 1e-9) << "record " << record << " at depth " << n->getDepth();
    }
    for (long i = 0; i < n->getTrueChildrenCount(); ++i)
        checkPartition(n->getTrueChild(i));
}

// The tree laid out by the tree grapher and drawn onto an image, as a tree window shows it.
struct Drawing {
    TestView view;
    std::unique_ptr<KVGrManager> manager;
    std::unique_ptr<KVTreeGrapher> grapher;
    QImage image;

    explicit Drawing(KVIndTree* tree) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        ensureGuiApp();
        manager = std::make_unique<KVGrManager>();
        grapher = std::make_unique<KVTreeGrapher>(manager.get(), tree, "", nullptr);
        manager->attachGlobalView(grapher.get(), &view);
        manager->prepareDrawing(nullptr, nullptr);
        grapher->calcNodesSize();
        grapher->layout();
        manager->closeDrawing();
        const KVRect b = grapher->getGraphBounds();
        image = QImage(b.right + 4, b.bottom + 4, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        manager->drawMetafile(&p);
    }
    ~Drawing() {
        manager.reset(); // the program deletes the manager first
        grapher.reset();
    }
    std::vector<KVTreeNode*> nodes() const {
        std::vector<KVTreeNode*> out;
        for (KVTreeNode* n = grapher->getFirst(); n; n = n->getNext())
            out.push_back(n);
        return out;
    }
    long inkedPixels() const {
        long n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255)) ++n;
        return n;
    }
};

void checkNoOverlap(const std::vector<KVTreeNode*>& nodes) {
    for (size_t i = 0; i < nodes.size(); ++i)
        for (size_t j = i + 1; j < nodes.size(); ++j)
            ASSERT_FALSE(nodes[i]->getBounds().doesIntersect(nodes[j]->getBounds()))
                << "boxes " << i << " and " << j << " overlap";
}

// Counts the node-count callbacks; answers 1 (stop) on call number at.
struct StopAt {
    int calls = 0;
    int at = -1;
    static int call(void* user, long) {
        auto* s = static_cast<StopAt*>(user);
        return ++s->calls == s->at ? 1 : 0;
    }
};

} // namespace

TEST(Pipeline, TextToDrawnTree) {
    ScratchDir dir;
    const std::string source = dir.write("people.csv", makeCsv());
    ImportedBase base(source, dir.file("people.vrd"));
    ASSERT_TRUE(base.data);
    EXPECT_EQ(base.data->getExamplesNumber(0), kRows);
    EXPECT_EQ(base.data->getAttributeArray().types[2], 4); // the date stays a date

    Grower g(base);
    ASSERT_EQ(g.build(), 0);
    const long nodes = countNodes(g.tree.get());
    ASSERT_GT(nodes, 3) << "the class follows age and plan: the tree must split";
    EXPECT_EQ(g.tree->getNumberOfExamples(0), kRows);
    checkPartition(g.tree.get());

    Drawing d(g.tree.get());
    EXPECT_EQ(d.grapher->getNumNodes(), countShown(g.tree.get()));
    EXPECT_GT(d.image.width(), 100);
    EXPECT_GT(d.image.height(), 100);
    EXPECT_GT(d.inkedPixels(), d.image.width() * d.image.height() / 50);
    checkNoOverlap(d.nodes());
    for (KVTreeNode* n : d.nodes()) {
        EXPECT_GT(n->getBounds().right - n->getBounds().left, 20) << "a box without its label";
        EXPECT_LE(n->getBounds().right, d.grapher->getGraphBounds().right);
        EXPECT_LE(n->getBounds().bottom, d.grapher->getGraphBounds().bottom);
    }
    EXPECT_TRUE(d.image.save(
        QString::fromStdString(std::string(KV_TEST_BINARY_DIR) + "/pipeline_tree.png")));
}

// Records without a class stay in the tree: they are neither lost nor counted twice, for a
// text class and for a numeric one (grown as a regression tree).
TEST(Pipeline, UnknownClassCellsKeepTheirRecords) {
    for (bool digits : {false, true}) {
        SCOPED_TRACE(digits ? "numeric class" : "text class");
        ScratchDir dir;
        const std::string source = dir.write("gaps.csv", makeCsv(10, digits));
        ImportedBase base(source, dir.file("gaps.vrd"));
        ASSERT_TRUE(base.data);
        EXPECT_EQ(base.data->getAttributeArray().types[base.classObject], digits ? 2 : 0);
        Grower g(base);
        ASSERT_EQ(g.build(), 0);
        EXPECT_GT(countNodes(g.tree.get()), 3);
        EXPECT_EQ(g.tree->getNumberOfExamples(0), kRows);
        checkPartition(g.tree.get());
        Drawing d(g.tree.get());
        EXPECT_EQ(d.grapher->getNumNodes(), countShown(g.tree.get()));
        EXPECT_GT(d.inkedPixels(), 0);
        checkNoOverlap(d.nodes());
        EXPECT_TRUE(
            d.image.save(QString::fromStdString(std::string(KV_TEST_BINARY_DIR) + "/pipeline_gaps" +
                                                (digits ? "_numeric" : "") + ".png")));
    }
}

TEST(Pipeline, StoppedBuildKeepsAPartialTree) {
    ScratchDir dir;
    const std::string source = dir.write("people.csv", makeCsv());
    ImportedBase base(source, dir.file("people.vrd"));
    ASSERT_TRUE(base.data);

    Grower full(base);
    StopAt counted;
    ASSERT_EQ(full.build(StopAt::call, &counted), 0);
    const long fullNodes = countNodes(full.tree.get());
    ASSERT_GT(counted.calls, 2);

    Grower g(base);
    StopAt stop{0, counted.calls / 2};
    ASSERT_EQ(g.build(StopAt::call, &stop), 0);
    EXPECT_EQ(stop.calls, stop.at) << "no callback after the stop";
    const long partial = countNodes(g.tree.get());
    EXPECT_GT(partial, 1);
    EXPECT_LT(partial, fullNodes);
    EXPECT_EQ(g.tree->getNumberOfExamples(0), kRows);
    checkPartition(g.tree.get());

    // What was grown stays usable: it lays out and draws.
    Drawing d(g.tree.get());
    EXPECT_EQ(d.grapher->getNumNodes(), countShown(g.tree.get()));
    EXPECT_GT(d.inkedPixels(), 0);
    checkNoOverlap(d.nodes());
}
