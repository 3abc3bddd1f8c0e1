// Converts a generated SPSS file of numbers, dates and short texts into a data file and
// compares the time with libreadstat's own parse of the same file.
//   bench_spss [--rows N] [--compress none|byte|zsav] [--sav PATH] [--keep] [--runs N]
// Without --sav the file is generated in the temporary folder (and removed unless --keep).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchHelpers.h"
#include "data/KVError.h"
#include "import/KVDBConversion.h"
#include "import/KVDBImport.h"
#include "import/KVImportFactory.h"
#include "import/spss/KVSpssIO.h"

#ifdef KV_HAVE_READSTAT
#include <readstat.h>

namespace {

// The row loop in generate indexes this table with s % 16, so the table and that modulus must
// change together. The longest word has 5 characters and fits the width of 8 given to the text
// variables.
const char* const kWords[] = {"north", "south", "east",  "west",  "red", "green", "blue",  "gold",
                              "alpha", "beta",  "gamma", "delta", "yes", "no",    "maybe", "none"};

// Data writer callback of libreadstat. ctx is the pointer handed to readstat_begin_writing_sav,
// here the address of the open descriptor, and the result of write goes back to the library
// unchanged.
ssize_t writeBytes(const void* data, size_t n, void* ctx) {
    return ::write(*static_cast<int*>(ctx), data, n);
}

// Twenty variables: seven integers, five reals, two dates, six texts.
bool generate(const char* path, long rows, readstat_compress_t compress) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    readstat_writer_t* w = readstat_writer_init();
    readstat_set_data_writer(w, writeBytes);
    readstat_writer_set_compression(w, compress);
    readstat_variable_t* v[20];
    for (int i = 0; i < 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "v%02d", i);
        // The bounds 7, 12 and 14 split the columns into integers, reals, dates and texts. The row
        // loop below tests 14, 7 and 12 again, and a value inserted with the wrong type for its
        // column is an error.
        if (i >= 14) {
            v[i] = readstat_add_variable(w, name, READSTAT_TYPE_STRING, 8);
            readstat_variable_set_format(v[i], "A8");
        } else {
            // Integers, reals and dates are all stored as doubles; only the format tells a reader
            // which is which.
            v[i] = readstat_add_variable(w, name, READSTAT_TYPE_DOUBLE, 0);
            readstat_variable_set_format(v[i], i < 7 ? "F8.0" : i < 12 ? "F8.2" : "DATE11");
        }
    }
    // The number of rows is declared before any is written, so the loop has to deliver exactly
    // that many.
    bool ok = readstat_begin_writing_sav(w, &fd, rows) == READSTAT_OK;
    bench::Random rng{88172645463325252ull};
    for (long r = 0; ok && r < rows; ++r) {
        readstat_begin_row(w);
        for (int i = 0; i < 20; ++i) {
            // One draw serves one cell, whatever its type. For s = 123456 a text column gets word
            // 0 (north), an integer column 456 and a real column 23456 / 100 = 234.56.
            const uint64_t s = rng.next();
            if (i >= 14)
                readstat_insert_string_value(w, v[i], kWords[s % 16]);
            else if (i < 7)
                readstat_insert_double_value(w, v[i], static_cast<double>(s % 1000));
            else if (i < 12)
                readstat_insert_double_value(w, v[i], static_cast<double>(s % 100000) / 100);
            else // 1990-01-01 onwards
                readstat_insert_double_value(w, v[i], 12850848000.0 + 86400.0 * (s % 10000));
        }
        // A failed row ends the loop through ok, and the closing step is then skipped while the
        // writer is still freed.
        ok = readstat_end_row(w) == READSTAT_OK;
    }
    ok = ok && readstat_end_writing(w) == READSTAT_OK;
    readstat_writer_free(w);
    // close stands first in the condition so that the descriptor is released even after a failure.
    // Its own error counts too, since a write may be reported only then.
    return ::close(fd) == 0 && ok;
}

// Totals that make onValue fetch each value; parseAlone never reads them back.
struct Sink {
    double sum = 0;
    long bytes = 0;
};

// Returning OK keeps the variable; the skip code would drop its values from the parse and shorten
// the time measured.
int onVariable(int, readstat_variable_t*, const char*, void*) {
    return READSTAT_HANDLER_OK;
}

int onValue(int, readstat_variable_t*, readstat_value_t value, void* ctx) {
    auto* sink = static_cast<Sink*>(ctx);
    // The type must be tested first, because the two accessors read different members of the
    // value. A missing number may turn the sum into NaN, which nothing reads.
    if (readstat_value_type(value) == READSTAT_TYPE_STRING)
        sink->bytes += static_cast<long>(std::strlen(readstat_string_value(value)));
    else
        sink->sum += readstat_double_value(value);
    return READSTAT_HANDLER_OK;
}

// libreadstat alone: every value delivered and touched, nothing kept.
double parseAlone(const char* path) {
    Sink sink;
    // The clock covers creating and freeing the parser as well as the parse.
    auto t0 = std::chrono::steady_clock::now();
    readstat_parser_t* p = readstat_parser_init();
    readstat_set_variable_handler(p, onVariable);
    readstat_set_value_handler(p, onValue);
    readstat_error_t e = readstat_parse_sav(p, path, &sink);
    readstat_parser_free(p);
    double t = bench::seconds(t0);
    if (e != READSTAT_OK) {
        std::fprintf(stderr, "libreadstat failed: %s\n", readstat_error_message(e));
        std::exit(1);
    }
    return t;
}

// The whole import as the wizard runs it: open, objects, both passes.
double convert(const char* path, const char* out) {
    KVError error;
    CImportSettings settings{kImportSPSS, 0, "", CImportSettings::kNoTable};
    auto t0 = std::chrono::steady_clock::now();
    KVDBImport* importer = KVCreateDBImport(settings, &error);
    importer->setOldDatabasePath(path);
    // Zero means success; each later step runs only while r is still 0, so the first failing code
    // is the one reported.
    int r = importer->openFile(path);
    if (r == 0) r = importer->readAttributes();
    const double opened = bench::seconds(t0);
    double first = 0;
    KVDBConversion* conversion = nullptr;
    if (r == 0) {
        // Creating the conversion falls outside t1, so its time ends up in the second pass figure,
        // which is what remains of the total after open and first pass.
        conversion = KVCreateDBConversion(importer, bench::keepGoing, nullptr, &error);
        auto t1 = std::chrono::steady_clock::now();
        r = conversion->CompleteAttributeArray();
        first = bench::seconds(t1);
        if (r == 0) r = conversion->CreateDataFile(out);
    }
    double t = bench::seconds(t0);
    std::printf("  open %.3f s, first pass %.3f s, second pass %.3f s\n", opened, first,
                t - opened - first);
    if (r) {
        std::fprintf(stderr, "conversion failed: %d %s\n", r,
                     error.getMessages().getCount() ? error.getMessages()[0] : "");
        std::exit(1);
    }
    // The conversion was built on the importer, so it goes first. Both deletions come after t was
    // taken and are not timed.
    delete conversion;
    delete importer;
    return t;
}

} // namespace

int main(int argc, char** argv) {
    long rows = 1000000;
    int runs = 5;
    std::string sav, compressName = "byte";
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value but comes last fails its test and falls through to the
        // usage message. Runs are raised to at least 1, so the lists of times below are never
        // empty.
        if (!std::strcmp(argv[i], "--rows") && i + 1 < argc)
            rows = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--compress") && i + 1 < argc)
            compressName = argv[++i];
        else if (!std::strcmp(argv[i], "--sav") && i + 1 < argc)
            sav = argv[++i];
        else if (!std::strcmp(argv[i], "--keep"))
            keep = true;
        else {
            std::fprintf(stderr,
                         "usage: %s [--rows N] [--compress none|byte|zsav] [--sav PATH] [--keep] "
                         "[--runs N]\n",
                         argv[0]);
            return 2;
        }
    }
    // Any name other than none and zsav selects row compression, the default.
    readstat_compress_t compress = compressName == "none"   ? READSTAT_COMPRESS_NONE
                                   : compressName == "zsav" ? READSTAT_COMPRESS_BINARY
                                                            : READSTAT_COMPRESS_ROWS;
    const char* tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    // The process id keeps the files of benchmarks running at the same time apart.
    const std::string base = std::string(tmp) + "/bench_spss_" + std::to_string(getpid());
    bool generated = false;
    if (sav.empty()) {
        sav = base + (compress == READSTAT_COMPRESS_BINARY ? ".zsav" : ".sav");
        auto t0 = std::chrono::steady_clock::now();
        if (!generate(sav.c_str(), rows, compress)) {
            std::perror(sav.c_str());
            return 1;
        }
        std::printf("generate: %.3f s (%ld cases x 20 variables, %s)\n", bench::seconds(t0), rows,
                    compressName.c_str());
        generated = true;
    }
    const std::string out = base + ".vrd";
    // Alternate runs, so that a machine busy for a while weighs on both sides alike.
    std::vector<double> alone, whole;
    for (int k = 0; k < runs; ++k) {
        alone.push_back(parseAlone(sav.c_str()));
        std::printf("  libreadstat parse %.3f s\n", alone.back());
        whole.push_back(convert(sav.c_str(), out.c_str()));
    }
    // Takes its list by value, so sorting leaves the caller's order alone. Times 3, 1, 2 give 2;
    // times 4, 1, 2, 3 give (2 + 3) / 2 = 2.5.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    const double bestAlone = *std::min_element(alone.begin(), alone.end());
    const double bestWhole = *std::min_element(whole.begin(), whole.end());
    std::printf("libreadstat parse: best %.3f s, median %.3f s\n", bestAlone, median(alone));
    std::printf("conversion: best %.3f s, median %.3f s\n", bestWhole, median(whole));
    // The second ratio divides the two medians; it is not the median of the ratios per run. Peak
    // memory is read once, after both sides have run.
    std::printf("ratio: best %.2f, median %.2f\npeak memory: %ld MB\n", bestWhole / bestAlone,
                median(whole) / median(alone), bench::peakMB());
    bench::dropOutput(out.c_str(), "spss.vrd");
    // A file given with --sav is never removed, with or without --keep.
    if (generated && !keep)
        std::remove(sav.c_str());
    else
        std::printf("sav: %s\n", sav.c_str());
    return 0;
}

#else

// Keeps the program buildable without the library; it exits with 1, so a script does not take it
// for a completed run.
int main() {
    std::fprintf(stderr, "built without libreadstat\n");
    return 1;
}

#endif
