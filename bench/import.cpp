// Converts a generated CSV of numbers, dates and short texts into a data file, two passes.
//   bench_import [--rows N] [--csv PATH] [--keep]
// Without --csv the file is generated in the temporary folder (and removed unless --keep).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/KVError.h"
#include "import/KVDBConversion.h"
#include "import/KVImportFactory.h"
#include "import/KVTextDatabase.h"
#include "import/KVTextImport.h"

namespace {

const char* const kWords[] = {"north", "south", "east",  "west",  "red", "green", "blue",  "gold",
                              "alpha", "beta",  "gamma", "delta", "yes", "no",    "maybe", "none"};

// Twenty columns: seven integers, five reals, two dates, six texts.
void generate(const char* path, long rows) {
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::perror(path);
        std::exit(2);
    }
    std::fputs("id,age,count,year,score,rank,code,price,rate,weight,height,ratio,start,end,"
               "region,colour,letter,answer,city,tag\n",
               f);
    uint64_t s = 88172645463325252ull;
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    };
    char line[512];
    for (long r = 0; r < rows; ++r) {
        uint64_t a = next(), b = next(), c = next();
        int n = std::snprintf(
            line, sizeof line,
            "%ld,%d,%d,%d,%d,%d,%d,%d.%02d,%d.%d,%d.%d,%d.%d,0.%03d,%04d-%02d-%02d,%04d-%02d-%02d,"
            "%s,%s,%c,%s,c%d,t%d\n",
            r, int(a % 90), int((a >> 20) % 1000), 1950 + int((a >> 30) % 70), int(b % 100),
            int((b >> 10) % 50), int((b >> 40) % 9999), int(c % 500), int((c >> 8) % 100),
            int((c >> 16) % 20), int((c >> 24) % 10), 40 + int((c >> 30) % 60), int((c >> 36) % 10),
            150 + int((a >> 40) % 50), int((a >> 46) % 10), int((b >> 50) % 1000),
            1990 + int(a % 30), 1 + int(b % 12), 1 + int(c % 28), 2000 + int(b % 20),
            1 + int((a >> 5) % 12), 1 + int((b >> 5) % 28), kWords[a % 4], kWords[4 + b % 4],
            'A' + int(c % 26), kWords[12 + (a >> 3) % 4], int((b >> 7) % 300),
            int((c >> 9) % 2000));
        std::fwrite(line, 1, static_cast<size_t>(n), f);
    }
    std::fclose(f);
}

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int keepGoing(int, void*) {
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    long rows = 1000000;
    std::string csv;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rows") && i + 1 < argc)
            rows = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--csv") && i + 1 < argc)
            csv = argv[++i];
        else if (!std::strcmp(argv[i], "--keep"))
            keep = true;
        else {
            std::fprintf(stderr, "usage: %s [--rows N] [--csv PATH] [--keep]\n", argv[0]);
            return 2;
        }
    }
    const char* tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    bool generated = false;
    if (csv.empty()) {
        csv = std::string(tmp) + "/bench_import_" + std::to_string(getpid()) + ".csv";
        auto t0 = std::chrono::steady_clock::now();
        generate(csv.c_str(), rows);
        std::printf("generate: %.3f s (%ld rows)\n", seconds(t0), rows);
        generated = true;
    }
    std::string out = std::string(tmp) + "/bench_import_" + std::to_string(getpid()) + ".vrd";

    KVError error;
    CImportSettings settings{kImportText, 0, "", CImportSettings::kNoTable};
    KVDBImport* importer = KVCreateDBImport(settings, &error);
    auto* text = static_cast<KVTextImport*>(importer);
    KVImportParameters p{",", '"', '.', 16, 1, 1, 0};
    text->getTextImportDatabase()->setImportParameters(p);
    importer->setOldDatabasePath(csv.c_str());
    auto t0 = std::chrono::steady_clock::now();
    int r = importer->openFile(csv.c_str());
    if (r == 0) r = importer->readAttributes();
    if (r) {
        std::fprintf(stderr, "reading the objects failed: %d\n", r);
        return 1;
    }
    // The dates become dates, as a user would set them on the objects page.
    T_KVList<int32_t> dates;
    for (int32_t i = 0; i < importer->getAttCount(); ++i)
        if (!std::strcmp(importer->getAttName(i), "start") ||
            !std::strcmp(importer->getAttName(i), "end"))
            dates.push(i);
    importer->setType(dates, 4);
    KVDBConversion* conversion = KVCreateDBConversion(importer, keepGoing, nullptr, &error);
    auto t1 = std::chrono::steady_clock::now();
    r = conversion->CompleteAttributeArray();
    double first = seconds(t1);
    auto t2 = std::chrono::steady_clock::now();
    if (r == 0) r = conversion->CreateDataFile(out.c_str());
    double second = seconds(t2);
    double total = seconds(t0);
    if (r) {
        std::fprintf(stderr, "conversion failed: %d %s\n", r,
                     error.getMessages().getCount() ? error.getMessages()[0] : "");
        return 1;
    }
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    std::printf("first pass: %.3f s\nsecond pass: %.3f s\nimport: %.3f s\npeak memory: %ld MB\n",
                first, second, total, ru.ru_maxrss / 1024);
    delete conversion;
    delete importer;
    std::remove(out.c_str());
    if (generated && !keep)
        std::remove(csv.c_str());
    else
        std::printf("csv: %s\n", csv.c_str());
    return 0;
}
