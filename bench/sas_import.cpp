// Converts a generated SAS transport file of numbers, dates and short texts into a data
// file, two passes.
//   bench_sas_import [--rows N] [--keep]
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/BenchHelpers.h"
#include "data/KVError.h"
#include "import/KVDBConversion.h"
#include "import/KVDBImport.h"
#include "import/KVImportFactory.h"

namespace {

using bench::seconds;

// The first four words fill REGION and the last four COLOUR. Each must fit the 8 characters of its
// field, since padded() cuts what is longer.
const char* const kWords[] = {"north", "south", "east", "west", "red", "green", "blue", "gold"};

// The 8-byte IBM hexadecimal form of a double.
void ibm(double v, unsigned char* out) {
    std::memset(out, 0, 8);
    // Zero has no logarithm, and its form is the eight zero bytes already set.
    if (v == 0) return;
    const bool negative = v < 0;
    v = std::fabs(v);
    // The exponent is the power of 16 that brings the fraction into 1/16 up to 1. For 100 the
    // logarithm is about 1.66, so e is 2 and f is 100 / 256 = 0.390625.
    int e = static_cast<int>(std::floor(std::log(v) / std::log(16.0))) + 1;
    double f = v / std::pow(16.0, e);
    // Rounding in the logarithm can put e one off beside a power of 16. Were 4096 given e = 3, f
    // would be 1, and this step makes it 1/16 with e = 4.
    if (f >= 1) f /= 16, ++e;
    if (f < 1.0 / 16) f *= 16, --e;
    // The fraction takes 56 bits, enough for the 53 of a double, so nothing is lost in the cast.
    uint64_t m = static_cast<uint64_t>(std::ldexp(f, 56));
    // The first byte holds the sign bit and the exponent plus 64; the fraction follows, highest
    // byte first. So 100 becomes 42 64 and six zero bytes in hexadecimal, and -100 starts with C2
    // instead.
    out[0] = static_cast<unsigned char>((negative ? 0x80 : 0) | (e + 64));
    for (int i = 7; i >= 1; --i, m >>= 8)
        out[i] = static_cast<unsigned char>(m);
}

// Gives exactly n characters: shorter text is filled with spaces and longer text is cut. The
// header's layout rests on this, as its parts are found by position.
std::string padded(const char* s, size_t n) {
    std::string t(s);
    t.resize(n, ' ');
    return t;
}

// Writes over two bytes that must already be in b, the high one first; b does not grow.
void putBE16(std::string& b, size_t at, int v) {
    b[at] = static_cast<char>(v >> 8);
    b[at + 1] = static_cast<char>(v);
}

// Ten variables: six numbers, two dates, two texts of 8 characters.
void generate(const char* path, long rows) {
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::perror(path);
        std::exit(2);
    }
    const char* hdr = "HEADER RECORD*******";
    std::string h;
    h += padded(
        (std::string(hdr) + "LIBRARY HEADER RECORD!!!!!!!000000000000000000000000000000").c_str(),
        80);
    // 64 characters and the 16 of the time stamp make one record of 80.
    h += padded("SAS     SAS     SASLIB  6.06    bench", 64) + "01JAN00:00:00:00";
    h += padded("01JAN00:00:00:00", 80);
    // The digits end in 140, the length of each variable's description built below; the two must
    // change together.
    h += padded(
        (std::string(hdr) + "MEMBER  HEADER RECORD!!!!!!!000000000000000001600000000140").c_str(),
        80);
    h += padded(
        (std::string(hdr) + "DSCRPTR HEADER RECORD!!!!!!!000000000000000000000000000000").c_str(),
        80);
    h += padded("SAS     BENCH   SASDATA 6.06    bench", 64) + "01JAN00:00:00:00";
    h += padded("01JAN00:00:00:00", 80);
    // The digits open with 0000000010, the number of variables. It must agree with the entries of
    // vars and with the loop over them.
    h += padded(
        (std::string(hdr) + "NAMESTR HEADER RECORD!!!!!!!000000001000000000000000000000").c_str(),
        80);
    // Kind 1 is a number and kind 2 a text. The order here is the order of the fields in a row.
    struct Var {
        const char* name;
        int kind;
        const char* format;
    } vars[] = {{"ID", 1, ""},     {"AGE", 1, ""},   {"SCORE", 1, ""},     {"PRICE", 1, ""},
                {"RATE", 1, ""},   {"RATIO", 1, ""}, {"START", 1, "DATE"}, {"FINISH", 1, "DATE"},
                {"REGION", 2, ""}, {"COLOUR", 2, ""}};
    int pos = 0;
    for (int i = 0; i < 10; ++i) {
        // Fields not set below stay zero bytes. Every replace puts in as many characters as it
        // takes out, so the description keeps its 140 bytes.
        std::string d(140, '\0');
        putBE16(d, 0, vars[i].kind);
        putBE16(d, 4, 8);
        putBE16(d, 6, i + 1);
        d.replace(8, 8, padded(vars[i].name, 8));
        d.replace(16, 40, padded("", 40));
        d.replace(56, 8, padded(vars[i].format, 8));
        // The field's offset in the row, highest byte first. Each field takes 8 bytes, so ID is at
        // 0, REGION at 64 and COLOUR at 72, which is where the row loop writes them.
        d[84] = static_cast<char>(pos >> 24);
        d[85] = static_cast<char>(pos >> 16);
        d[86] = static_cast<char>(pos >> 8);
        d[87] = static_cast<char>(pos);
        pos += 8;
        h += d;
    }
    // The next header must start on a multiple of 80. The eight records before and the ten
    // descriptions make 640 + 1400 = 2040 bytes, filled up here to 2080.
    h.resize((h.size() + 79) / 80 * 80, ' ');
    h += padded(
        (std::string(hdr) + "OBS     HEADER RECORD!!!!!!!000000000000000000000000000000").c_str(),
        80);
    std::fwrite(h.data(), 1, h.size(), f);
    bench::Random random{88172645463325252ull};
    unsigned char row[80];
    for (long r = 0; r < rows; ++r) {
        uint64_t a = random.next(), b = random.next();
        // The remainders are cast to int before they become dates, so that the subtraction can go
        // below zero instead of wrapping. START runs from -5000 to 14999 days counted from 1
        // January 1960, so some dates lie before that day.
        const double values[8] = {double(r),
                                  double(a % 90),
                                  double(b % 100),
                                  double(a % 50000) / 100,
                                  double(b % 1000) / 10,
                                  double(a % 1000) / 1000,
                                  double(int(b % 20000) - 5000),
                                  double(int(a % 20000))};
        for (int i = 0; i < 8; ++i)
            ibm(values[i], row + 8 * i);
        // A missing number is a point followed by zero bytes, not an IBM number. AGE, at offset 8,
        // gets it whenever a is a multiple of 17.
        if (a % 17 == 0) {
            std::memset(row + 8, 0, 8);
            row[8] = '.';
        }
        std::memcpy(row + 64, padded(kWords[a % 4], 8).data(), 8);
        std::memcpy(row + 72, padded(kWords[4 + b % 4], 8).data(), 8);
        // A row is exactly 80 bytes, so the last one ends on a record boundary and the file needs
        // no filling at its end.
        std::fwrite(row, 1, 80, f);
    }
    std::fclose(f);
}

} // namespace

int main(int argc, char** argv) {
    long rows = 1000000;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        // A --rows with no number after it falls through to the usage message.
        if (!std::strcmp(argv[i], "--rows") && i + 1 < argc)
            rows = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep"))
            keep = true;
        else {
            std::fprintf(stderr, "usage: %s [--rows N] [--keep]\n", argv[0]);
            return 2;
        }
    }
    const char* tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string source = std::string(tmp) + "/bench_sas_" + std::to_string(getpid()) + ".xpt";
    const std::string out = std::string(tmp) + "/bench_sas_" + std::to_string(getpid()) + ".vrd";
    auto t0 = std::chrono::steady_clock::now();
    generate(source.c_str(), rows);
    std::printf("generate: %.3f s (%ld rows)\n", seconds(t0), rows);

    KVError error;
    CImportSettings settings{kImportSASTransport, 0, "", CImportSettings::kNoTable};
    KVDBImport* importer = KVCreateDBImport(settings, &error);
    importer->setOldDatabasePath(source.c_str());
    // The clock starts again, so the import's time takes in opening, reading the objects and both
    // passes, but not generating the source.
    t0 = std::chrono::steady_clock::now();
    int r = importer->openFile(source.c_str());
    if (r == 0) r = importer->readAttributes();
    if (r) {
        std::fprintf(stderr, "reading the objects failed: %d\n", r);
        return 1;
    }
    KVDBConversion* conversion = KVCreateDBConversion(importer, bench::keepGoing, nullptr, &error);
    const bench::PassTimes passes = bench::timePasses(*conversion, out.c_str());
    double total = seconds(t0);
    if (passes.result) {
        // The list of messages may be empty, so its first entry is read only when there is one.
        std::fprintf(stderr, "conversion failed: %d %s\n", passes.result,
                     error.getMessages().getCount() ? error.getMessages()[0] : "");
        return 1;
    }
    std::printf("first pass: %.3f s\nsecond pass: %.3f s\nimport: %.3f s\npeak memory: %ld MB\n",
                passes.first, passes.second, total, bench::peakMB());
    // The conversion was made over the importer, so it is deleted first.
    delete conversion;
    delete importer;
    bench::dropOutput(out.c_str(), "sas.vrd");
    if (keep)
        std::printf("source: %s\n", source.c_str());
    else
        std::remove(source.c_str());
    return 0;
}
