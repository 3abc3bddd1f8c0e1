// A user's whole path on a generated CSV: text conversion, data base open, engine start,
// a full build at the default depth, then layout and drawing of the tree.
//   bench_pipeline [--rows N] [--depth D] [--keep]
// Without --depth the tree grows to the default depth.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "bench/BenchHelpers.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndTree.h"
#include "graph/KVGrManager.h"
#include "graph/KVTreeGrapher.h"
#include "import/KVDBConversion.h"
#include "import/KVImportFactory.h"
#include "import/text/KVTextDatabase.h"
#include "import/text/KVTextImport.h"

namespace {

using bench::peakMB;
using bench::seconds;

// Indexed by the row's mark, with marks above 2 counted as 2.
const char* const kClasses[] = {"low", "mid", "high"};

// Twenty columns: six integers, five reals, two dates, six texts and the class, which follows
// two numbers and a text, plus noise of its own.
void generate(const char* path, long rows) {
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::perror(path);
        std::exit(2);
    }
    std::fprintf(f, "%s,class\n", bench::kCsvColumns);
    // A fixed seed gives the same rows, and so the same tree to build, on each run with the same
    // --rows.
    bench::Random random{0x9E3779B97F4A7C15ull};
    char line[512];
    for (long r = 0; r < rows; ++r) {
        const uint64_t a = random.next(), b = random.next(), c = random.next();
        // Taken from the same a and b that csvColumns receives below, which ties the class to the
        // values of the row. The ranges are 0 to 89, 0 to 99 and 0 to 3.
        const int age = int(a % 90), score = int(b % 100);
        const int region = int(a % 4);
        // Each condition that holds adds 1; the last is noise, true for about one row in ten, so
        // the class cannot be predicted perfectly. With a = 60, b = 70 and no noise, age and score
        // count but region 0 does not: the mark is 2 and the class "high".
        const int mark = (age > 50) + (score > 60) + (region == 2) + (random.next() % 10 == 0);
        const char* cls = kClasses[mark == 0 ? 0 : mark == 1 ? 1 : 2];
        int n = bench::csvColumns(line, sizeof line, a, b, c);
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), ",%s\n", cls);
        std::fwrite(line, 1, static_cast<size_t>(n), f);
    }
    std::fclose(f);
}

// Counts the node itself and everything below it, so a root with two leaves gives 3. The recursion
// goes as deep as the tree, and n must not be null.
long countNodes(const KVIndNode* n) {
    long c = 1;
    for (long i = 0; i < n->getTrueChildrenCount(); ++i)
        c += countNodes(n->getTrueChild(i));
    return c;
}

// Being noreturn, it lets callers go on without an else branch. The list of messages may be empty,
// so its first entry is read only when there is one.
[[noreturn]] void fail(const char* what, int code, KVError& error) {
    std::fprintf(stderr, "%s failed: %d %s\n", what, code,
                 error.getMessages().getCount() ? error.getMessages()[0] : "");
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    long rows = 1000000;
    bool keep = false;
    int depth = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rows") && i + 1 < argc)
            rows = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--depth") && i + 1 < argc)
            depth = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep"))
            keep = true;
        else {
            std::fprintf(stderr, "usage: %s [--rows N] [--depth D] [--keep]\n", argv[0]);
            return 2;
        }
    }
    // Needed before the application object, which in turn must exist before text is measured or
    // drawn with Qt.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const char* tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    // The CSV, the data file and the image share this stem; the process id keeps parallel runs
    // apart.
    const std::string stem = std::string(tmp) + "/bench_pipeline_" + std::to_string(getpid());
    const std::string csv = stem + ".csv", vrd = stem + ".vrd";
    auto t = std::chrono::steady_clock::now();
    generate(csv.c_str(), rows);
    std::printf("generate: %.3f s (%ld rows x 20 columns)\n", seconds(t), rows);

    // Shared by the import, the data base and the tree, so it is declared before them and outlives
    // them.
    KVError error;
    CImportSettings settings{kImportText, 0, "", CImportSettings::kNoTable};
    std::unique_ptr<KVTextImport> importer(
        static_cast<KVTextImport*>(KVCreateDBImport(settings, &error)));
    KVImportParameters p{",", '"', '.', 16, 1, 1, 0};
    importer->getTextImportDatabase()->setImportParameters(p);
    importer->setOldDatabasePath(csv.c_str());
    t = std::chrono::steady_clock::now();
    int r = importer->openFile(csv.c_str());
    if (r == 0) r = importer->readAttributes();
    if (r) fail("reading the objects", r, error);
    // Taken here so that setting the date types and creating the conversion count in neither this
    // time nor the passes.
    const double objects = seconds(t);
    // The dates become dates, as a user would set them on the objects page.
    T_KVList<int32_t> dates;
    int32_t classObject = -1;
    for (int32_t i = 0; i < importer->getAttCount(); ++i) {
        if (!std::strcmp(importer->getAttName(i), "start") ||
            !std::strcmp(importer->getAttName(i), "end"))
            dates.push(i);
    }
    importer->setType(dates, 4);
    // The conversion uses the importer without owning it. It is declared later, so it is destroyed
    // first. No thread count is set, which leaves the conversion at its default.
    std::unique_ptr<KVDBConversion> conversion(
        KVCreateDBConversion(importer.get(), bench::keepGoing, nullptr, &error));
    const bench::PassTimes passes = bench::timePasses(*conversion, vrd.c_str());
    if (passes.result) fail(passes.failed, passes.result, error);
    const double first = passes.first, second = passes.second;
    std::printf(
        "objects read: %.3f s\nconversion first pass: %.3f s\nconversion second pass: %.3f s\n",
        objects, first, second);

    // A reference, not a copy: the dictionary belongs to the importer, which therefore has to stay
    // alive while the data base and the options are set up from it.
    const KVAttributeArray& dict = *importer->getAttributeArray();
    for (int32_t j = 0; j < dict.getCount(); ++j)
        if (!std::strcmp(dict.names[j], "class")) classObject = j;
    // The index is still -1 if no name matched. The code passed on is this program's own, so there
    // may be no message with it.
    if (classObject < 0) fail("finding the class", -1, error);

    t = std::chrono::steady_clock::now();
    KVDataBase data(&error);
    if ((r = data.create(dict, vrd.c_str()))) fail("opening the data base", r, error);
    const double open = seconds(t);
    // Lists each object's index, 0 to count - 1, so that the options cover the class and all the
    // other columns.
    T_KVList<int32_t> all(16, 16);
    for (int32_t j = 0; j < dict.getCount(); ++j)
        all.push(j);
    KVIndPreferences options(&all);
    options.set(18, classObject);
    // Without --depth, or with 0 or less, the option is left alone and the default depth holds.
    if (depth > 0) options.set(2, int32_t(depth));
    // The motor gets the addresses of the data and the options, so both are declared before it,
    // and the options are set before initMotor runs.
    KVIndMotor motor(&data, &options);
    t = std::chrono::steady_clock::now();
    if ((r = motor.initMotor(nullptr, nullptr))) fail("engine initialisation", r, error);
    const double init = seconds(t);
    std::printf("data base open: %.3f s\nengine initialisation: %.3f s\n", open, init);

    KVIndTree tree(&data, &motor, &error, nullptr);
    T_KVList<int32_t> sorted(16, 16);
    // Asked for after initMotor has succeeded and before the clock restarts, so it is not part of
    // the build time.
    motor.getSortedList(sorted);
    t = std::chrono::steady_clock::now();
    // The tree object is itself the root that the build fills, which is why countNodes can start
    // from it. Counting happens after build is taken and does not add to it.
    if ((r = motor.start(&sorted, &tree, nullptr, nullptr))) fail("build", r, error);
    const double build = seconds(t);
    std::printf("build (depth %s): %.3f s, %ld nodes\n",
                depth > 0 ? std::to_string(depth).c_str() : "default", build, countNodes(&tree));

    {
        // The manager precedes the grapher, which needs its address. The inner block ends both
        // before the tree they draw is destroyed.
        KVGrManager manager;
        KVTreeGrapher grapher(&manager, &tree, "", nullptr);
        manager.attachGlobalView(&grapher, nullptr);
        t = std::chrono::steady_clock::now();
        // The order matters: node sizes are measured between prepareDrawing and closeDrawing, and
        // layout places the nodes by those sizes.
        manager.prepareDrawing(nullptr, nullptr);
        grapher.calcNodesSize();
        grapher.layout();
        manager.closeDrawing();
        const double layout = seconds(t);
        const KVRect b = grapher.getGraphBounds();
        // The whole drawing, clipped to an image of at most 8192 x 8192 px.
        QImage img(std::min(b.right + 4, 8192), std::min(b.bottom + 4, 8192), QImage::Format_RGB32);
        img.fill(Qt::white);
        t = std::chrono::steady_clock::now();
        QPainter painter(&img);
        // The rectangle is the whole drawing, not the image, so nodes outside the image are still
        // submitted and the painter clips them.
        grapher.setGlobalWRect(b);
        manager.drawGlobal(&painter);
        // Ending the painter completes the drawing before the time is taken and before the image
        // may be saved.
        painter.end();
        const double draw = seconds(t);
        std::printf("layout: %.3f s (%ld drawn nodes, %d x %d px)\ndrawing: %.3f s\n", layout,
                    grapher.getNumNodes(), b.right, b.bottom, draw);
        if (keep) img.save(QString::fromStdString(stem + ".png"));
    }
    std::printf("peak memory: %ld MB\n", peakMB());
    if (keep) {
        std::printf("kept: %s.{csv,vrd,png}\n", stem.c_str());
    } else {
        // The image is written only with --keep, so there are just these two files to remove.
        std::remove(csv.c_str());
        std::remove(vrd.c_str());
    }
    return 0;
}
