// A user's whole path on a generated CSV: text conversion, data base open, engine start,
// a full build at the default depth, then layout and drawing of the tree.
//   bench_pipeline [--rows N] [--depth D] [--keep]
// Without --depth the tree grows to the default depth.
#include <sys/resource.h>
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

#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndTree.h"
#include "graph/KVGrManager.h"
#include "graph/KVTreeGrapher.h"
#include "import/KVDBConversion.h"
#include "import/KVImportFactory.h"
#include "import/KVTextDatabase.h"
#include "import/KVTextImport.h"

namespace {

const char* const kWords[] = {"north", "south", "east",  "west",  "red", "green", "blue",  "gold",
                              "alpha", "beta",  "gamma", "delta", "yes", "no",    "maybe", "none"};
const char* const kClasses[] = {"low", "mid", "high"};

// Twenty columns: six integers, five reals, two dates, six texts and the class, which follows
// two numbers and a text, plus noise of its own.
void generate(const char* path, long rows) {
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::perror(path);
        std::exit(2);
    }
    std::fputs("age,count,year,score,rank,code,price,rate,weight,height,ratio,start,end,"
               "region,colour,letter,answer,city,tag,class\n",
               f);
    uint64_t s = 0x9E3779B97F4A7C15ull;
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    };
    char line[512];
    for (long r = 0; r < rows; ++r) {
        const uint64_t a = next(), b = next(), c = next();
        const int age = int(a % 90), score = int(b % 100);
        const int region = int(a % 4);
        const int mark = (age > 50) + (score > 60) + (region == 2) + (next() % 10 == 0);
        const char* cls = kClasses[mark == 0 ? 0 : mark == 1 ? 1 : 2];
        int n = std::snprintf(
            line, sizeof line,
            "%d,%d,%d,%d,%d,%d,%d.%02d,%d.%d,%d.%d,%d.%d,0.%03d,%04d-%02d-%02d,%04d-%02d-%02d,"
            "%s,%s,%c,%s,c%d,t%d,%s\n",
            age, int((a >> 20) % 1000), 1950 + int((a >> 30) % 70), score, int((b >> 10) % 50),
            int((b >> 40) % 9999), int(c % 500), int((c >> 8) % 100), int((c >> 16) % 20),
            int((c >> 24) % 10), 40 + int((c >> 30) % 60), int((c >> 36) % 10),
            150 + int((a >> 40) % 50), int((a >> 46) % 10), int((b >> 50) % 1000),
            1990 + int(a % 30), 1 + int(b % 12), 1 + int(c % 28), 2000 + int(b % 20),
            1 + int((a >> 5) % 12), 1 + int((b >> 5) % 28), kWords[region], kWords[4 + b % 4],
            'A' + int(c % 26), kWords[12 + (a >> 3) % 4], int((b >> 7) % 300), int((c >> 9) % 2000),
            cls);
        std::fwrite(line, 1, static_cast<size_t>(n), f);
    }
    std::fclose(f);
}

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

long peakMB() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024;
}

int keepGoing(int, void*) {
    return 1;
}

long countNodes(const KVIndNode* n) {
    long c = 1;
    for (long i = 0; i < n->getTrueChildrenCount(); ++i)
        c += countNodes(n->getTrueChild(i));
    return c;
}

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const char* tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string stem = std::string(tmp) + "/bench_pipeline_" + std::to_string(getpid());
    const std::string csv = stem + ".csv", vrd = stem + ".vrd";
    auto t = std::chrono::steady_clock::now();
    generate(csv.c_str(), rows);
    std::printf("generate: %.3f s (%ld rows x 20 columns)\n", seconds(t), rows);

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
    std::unique_ptr<KVDBConversion> conversion(
        KVCreateDBConversion(importer.get(), keepGoing, nullptr, &error));
    t = std::chrono::steady_clock::now();
    r = conversion->CompleteAttributeArray();
    const double first = seconds(t);
    if (r) fail("first pass", r, error);
    t = std::chrono::steady_clock::now();
    r = conversion->CreateDataFile(vrd.c_str());
    const double second = seconds(t);
    if (r) fail("second pass", r, error);
    std::printf(
        "objects read: %.3f s\nconversion first pass: %.3f s\nconversion second pass: %.3f s\n",
        objects, first, second);

    const KVAttributeArray& dict = *importer->getAttributeArray();
    for (int32_t j = 0; j < dict.getCount(); ++j)
        if (!std::strcmp(dict.names[j], "class")) classObject = j;
    if (classObject < 0) fail("finding the class", -1, error);

    t = std::chrono::steady_clock::now();
    KVDataBase data(&error);
    if ((r = data.create(dict, vrd.c_str()))) fail("opening the data base", r, error);
    const double open = seconds(t);
    T_KVList<int32_t> all(16, 16);
    for (int32_t j = 0; j < dict.getCount(); ++j)
        all.push(j);
    KVIndPreferences options(&all);
    options.set(18, classObject);
    if (depth > 0) options.set(2, int32_t(depth));
    KVIndMotor motor(&data, &options);
    t = std::chrono::steady_clock::now();
    if ((r = motor.initMotor(nullptr, nullptr))) fail("engine initialisation", r, error);
    const double init = seconds(t);
    std::printf("data base open: %.3f s\nengine initialisation: %.3f s\n", open, init);

    KVIndTree tree(&data, &motor, &error, nullptr);
    T_KVList<int32_t> sorted(16, 16);
    motor.getSortedList(sorted);
    t = std::chrono::steady_clock::now();
    if ((r = motor.start(&sorted, &tree, nullptr, nullptr))) fail("build", r, error);
    const double build = seconds(t);
    std::printf("build (depth %s): %.3f s, %ld nodes\n",
                depth > 0 ? std::to_string(depth).c_str() : "default", build, countNodes(&tree));

    {
        KVGrManager manager;
        KVTreeGrapher grapher(&manager, &tree, "", nullptr);
        manager.attachGlobalView(&grapher, nullptr);
        t = std::chrono::steady_clock::now();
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
        grapher.setGlobalWRect(b);
        manager.drawGlobal(&painter);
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
        std::remove(csv.c_str());
        std::remove(vrd.c_str());
    }
    return 0;
}
