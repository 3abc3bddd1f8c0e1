// Converts a generated CSV of numbers, dates, short texts and blanks into a data file, two
// passes, on the engine's threads or on --threads of them; --utf8 reads it as UTF-8, whose
// fields are converted to the data's text where they are read. --fixed converts the same
// rows as a fixed-width file (data.txt and its schema.ini in a folder of their own);
// --serial then through the data-access passes, one thread, as before they were split.
//   bench_import [--rows N] [--csv PATH] [--keep] [--threads N] [--utf8]
//   bench_import --fixed [--rows N] [--folder DIR] [--keep] [--threads N] [--serial]
// Without --csv or --folder the file is generated in the temporary folder (and removed
// unless --keep).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/BenchHelpers.h"
#include "data/KVError.h"
#include "import/KVDBConversion.h"
#include "import/KVImportFactory.h"
#include "import/dao/KVDaoConversion.h"
#include "import/dao/KVDaoImport.h"
#include "import/dao/KVFixedTextConversion.h"
#include "import/text/KVTextCharset.h"
#include "import/text/KVTextConversion.h"
#include "import/text/KVTextDatabase.h"
#include "import/text/KVTextImport.h"

namespace {

using bench::seconds;

// Twenty columns: seven integers, five reals, two dates, six texts.
void generate(const char* path, long rows) {
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::perror(path);
        std::exit(2);
    }
    std::fprintf(f, "id,%s\n", bench::kCsvColumns);
    // The seed is fixed, so runs with the same --rows convert the same bytes and their times can
    // be compared.
    bench::Random random{88172645463325252ull};
    char line[512];
    for (long r = 0; r < rows; ++r) {
        // The draws of a row come in a fixed order: a, b and c for the values, then one more for
        // the blanks. Adding or moving a draw changes the data from there on.
        uint64_t a = random.next(), b = random.next(), c = random.next();
        // n is first the length of the id with its comma, then grows by what csvColumns appends
        // behind it; row 42 starts with n = 3.
        int n = std::snprintf(line, sizeof line, "%ld,", r);
        n += bench::csvColumns(line + n, sizeof line - static_cast<size_t>(n), a, b, c);
        // About one field in thirty is left blank (never the id).
        uint64_t blanks = random.next();
        // The row is squeezed in place: out counts the characters kept and cannot pass i, so no
        // character is overwritten before it has been read.
        int field = 0, out = 0;
        for (int i = 0; i < n; ++i) {
            // Each field tests five bits of blanks, starting at bit 3 * field, and is blank when
            // they are all 0, a chance of 1 in 32. Field 19, the last, uses bits 57 to 61, so the
            // shift stays within 64 bits. Neighbouring fields share two bits. The test comes
            // before ++field, so a comma still belongs to the field it ends, and it is kept:
            // "5,12,ab" with field 1 blank becomes "5,,ab".
            const bool blank = field > 0 && (blanks >> (3 * (field % 21)) & 31) == 0;
            if (line[i] == ',') ++field;
            if (!blank || line[i] == ',') line[out++] = line[i];
        }
        line[out++] = '\n';
        std::fwrite(line, 1, static_cast<size_t>(out), f);
    }
    std::fclose(f);
}

// The same rows in columns of fixed widths, with the schema.ini that describes them.
void generateFixed(const std::string& folder, long rows) {
    // One width for each CSV column, in order, as the loop below indexes this array without a
    // bound. The padding does not cut, so a width must hold the longest value of its column: 8 for
    // the id allows rows up to 99999999.
    static const int kWidths[] = {8, 4, 6, 5, 6, 5, 5, 7, 5, 7, 7, 6, 11, 11, 7, 7, 7, 7, 5, 6};
    const std::string csv = folder + "/rows.csv";
    generate(csv.c_str(), rows);
    FILE* in = std::fopen(csv.c_str(), "rb");
    FILE* out = std::fopen((folder + "/data.txt").c_str(), "wb");
    FILE* ini = std::fopen((folder + "/schema.ini").c_str(), "wb");
    if (!in || !out || !ini) {
        std::perror(folder.c_str());
        std::exit(2);
    }
    // The section name must be the name of the data file beside it. ColNameHeader is True because
    // the line of names is copied to data.txt too.
    std::fprintf(ini, "[data.txt]\nColNameHeader=True\nFormat=FixedLength\n");
    char line[512];
    bool names = true;
    while (std::fgets(line, sizeof line, in)) {
        int column = 0;
        char* field = line;
        // Splits the line in place. The separator is kept in end before it is overwritten with the
        // terminator, as it decides whether another field follows. A terminating zero also ends
        // the line, so a last line without a newline would still be closed properly.
        for (char* p = line;; ++p) {
            if (*p != ',' && *p != '\n' && *p) continue;
            const char end = *p;
            *p = '\0';
            // Only the first line, the names, feeds schema.ini. The type follows from the
            // position, so the limits 7, 12 and 14 must match the order of the generated columns:
            // column 12 gives a Col13 entry of type Date with Width 11.
            if (names) {
                const char* type = column < 7    ? "Integer"
                                   : column < 12 ? "Float"
                                   : column < 14 ? "Date"
                                                 : "Char";
                std::fprintf(ini, "Col%d=%s %s Width %d\n", column + 1, field, type,
                             kWidths[column]);
            }
            // Pads on the right to the column's width: id 42 is followed by six spaces, and a
            // blank field becomes spaces only, which keeps the later columns in place.
            std::fprintf(out, "%-*s", kWidths[column], field);
            ++column;
            field = p + 1;
            if (end != ',') break;
        }
        std::fputc('\n', out);
        names = false;
    }
    // Closing flushes both output files, which the importer later opens by path.
    std::fclose(in);
    std::fclose(out);
    std::fclose(ini);
    std::remove(csv.c_str());
}

// Converts data.txt of the folder; 0 with the times, else 1 with a message.
int convertFixed(const std::string& folder, int threads, bool serial, const char* out) {
    // Declared first because the importer and the conversion are given its address; locals are
    // destroyed in reverse order, so it outlives both.
    KVError error;
    CImportSettings settings{kImportFixedText, 0, "Text;", 11};
    std::unique_ptr<KVDBImport> importer(KVCreateDBImport(settings, &error));
    const std::string data = folder + "/data.txt";
    importer->setOldDatabasePath(data.c_str());
    auto t0 = std::chrono::steady_clock::now();
    // A nonzero result skips the remaining steps and is reported below. The table name is the file
    // name with # in place of the dot.
    int r = importer->openFile(data.c_str());
    if (r == 0) r = importer->openTable("data#txt");
    if (r == 0) r = importer->readAttributes();
    if (r) {
        std::fprintf(stderr, "reading the objects failed: %d %s\n", r,
                     error.getMessages().getCount() ? error.getMessages()[0] : "");
        return 1;
    }
    // The cast is unchecked: it relies on the fixed-text settings above making the factory return
    // a KVDaoImport.
    auto* dao = static_cast<KVDaoImport*>(importer.get());
    std::unique_ptr<KVDBConversion> conversion;
    // The serial conversion takes no thread count, so --threads has no effect together with
    // --serial.
    if (serial) {
        conversion = std::make_unique<KVDaoConversion>(dao, bench::keepGoing, nullptr, &error);
    } else {
        auto* fixed = new KVFixedTextConversion(dao, bench::keepGoing, nullptr, &error);
        fixed->setThreadCount(threads);
        conversion.reset(fixed);
    }
    const bench::PassTimes passes = bench::timePasses(*conversion, out);
    // Counted from before openFile, so the import time also covers reading the objects and is more
    // than the two passes together.
    const double total = seconds(t0);
    if (passes.result) {
        std::fprintf(stderr, "conversion failed: %d %s\n", passes.result,
                     error.getMessages().getCount() ? error.getMessages()[0] : "");
        return 1;
    }
    std::printf("first pass: %.3f s\nsecond pass: %.3f s\nimport: %.3f s\npeak memory: %ld MB\n",
                passes.first, passes.second, total, bench::peakMB());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    long rows = 1000000;
    std::string csv;
    bool keep = false;
    int threads = 0;
    bool utf8 = false;
    bool fixed = false, serial = false;
    std::string folder;
    // An option that needs a value matches only if another argument follows, so a trailing
    // "--rows" ends in the usage text and exit code 2.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rows") && i + 1 < argc)
            rows = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--csv") && i + 1 < argc)
            csv = argv[++i];
        else if (!std::strcmp(argv[i], "--keep"))
            keep = true;
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
            threads = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--utf8"))
            utf8 = true;
        else if (!std::strcmp(argv[i], "--fixed"))
            fixed = true;
        else if (!std::strcmp(argv[i], "--serial"))
            serial = true;
        else if (!std::strcmp(argv[i], "--folder") && i + 1 < argc)
            folder = argv[++i];
        else {
            std::fprintf(stderr,
                         "usage: %s [--rows N] [--csv PATH] [--keep] [--threads N] [--utf8]\n"
                         "       %s --fixed [--rows N] [--folder DIR] [--keep] [--threads N] "
                         "[--serial]\n",
                         argv[0], argv[0]);
            return 2;
        }
    }
    const char* tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    if (fixed) {
        bool made = false;
        // Only a folder made here is filled and later removed. One given with --folder must
        // already hold data.txt and schema.ini, and --rows is then ignored. The process id keeps
        // parallel runs apart.
        if (folder.empty()) {
            folder = std::string(tmp) + "/bench_fixed_" + std::to_string(getpid());
            ::mkdir(folder.c_str(), 0700);
            auto t0 = std::chrono::steady_clock::now();
            generateFixed(folder, rows);
            std::printf("generate: %.3f s (%ld rows)\n", seconds(t0), rows);
            made = true;
        }
        const std::string out =
            std::string(tmp) + "/bench_fixed_" + std::to_string(getpid()) + ".vrd";
        const int r = convertFixed(folder, threads, serial, out.c_str());
        bench::dropOutput(out.c_str(), serial ? "fixed-serial.vrd" : "fixed.vrd");
        if (made && !keep) {
            // rmdir works only on an empty folder, so both files go first; generateFixed has
            // already removed its rows.csv.
            std::remove((folder + "/data.txt").c_str());
            std::remove((folder + "/schema.ini").c_str());
            ::rmdir(folder.c_str());
        } else {
            std::printf("folder: %s\n", folder.c_str());
        }
        return r;
    }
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
    // No table is chosen for delimited text, so there is no openTable step below as there is in
    // convertFixed.
    CImportSettings settings{kImportText, 0, "", CImportSettings::kNoTable};
    KVDBImport* importer = KVCreateDBImport(settings, &error);
    auto* text = static_cast<KVTextImport*>(importer);
    KVImportParameters p{",", '"', '.', 16, 1, utf8 ? kKVUtf8Charset : 1, 0};
    // The parameters are set before openFile, so that the separator, the quote and the character
    // set are known when the file is read.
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
    // The names can be asked for only after readAttributes. Matches are collected first, so that
    // setType is called once for the whole list; a CSV without these names gives an empty list.
    for (int32_t i = 0; i < importer->getAttCount(); ++i)
        if (!std::strcmp(importer->getAttName(i), "start") ||
            !std::strcmp(importer->getAttName(i), "end"))
            dates.push(i);
    importer->setType(dates, 4);
    KVDBConversion* conversion = KVCreateDBConversion(importer, bench::keepGoing, nullptr, &error);
    static_cast<KVTextConversion*>(conversion)->setThreadCount(threads);
    const bench::PassTimes passes = bench::timePasses(*conversion, out.c_str());
    double total = seconds(t0);
    if (passes.result) {
        std::fprintf(stderr, "conversion failed: %d %s\n", passes.result,
                     error.getMessages().getCount() ? error.getMessages()[0] : "");
        return 1;
    }
    std::printf("first pass: %.3f s\nsecond pass: %.3f s\nimport: %.3f s\npeak memory: %ld MB\n",
                passes.first, passes.second, total, bench::peakMB());
    // The conversion was made from the importer, so it is deleted first.
    delete conversion;
    delete importer;
    bench::dropOutput(out.c_str(), "text.vrd");
    if (generated && !keep)
        std::remove(csv.c_str());
    else
        std::printf("csv: %s\n", csv.c_str());
    return 0;
}
