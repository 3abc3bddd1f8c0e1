// Imports wide sources of every kind, at doubling column counts, to show that the time grows
// with the size of the source only: delimited and fixed-width text and SPSS up to 10,000
// columns, dBase up to 2,000 fields (its header holds at most 2,046), Lotus and Excel up to
// their 256 columns. Then, at the widest, how long each pass takes to stop once asked.
//   bench_wide [--rows N] [--kind csv|fixed|dbf|lotus|xls|spss] [--no-stop]
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchHelpers.h"
#include "data/KVError.h"
#include "import/KVDBConversion.h"
#include "import/KVDBImport.h"
#include "import/KVImportFactory.h"
#include "import/text/KVTextDatabase.h"
#include "import/text/KVTextImport.h"

#ifdef KV_HAVE_READSTAT
#include <fcntl.h>
#include <readstat.h>
#endif

namespace {

// The working directory of the run. The makers build their paths from it, so main sets it before
// calling any of them.
std::string g_dir;
// Rows in each source made. The makers read it when called, which is how main changes the size for
// the stop test.
long g_rows = 50;

// An older file of that name is emptied first, since the makers reuse one name for all column
// counts. The stream is a temporary, closed at the end of the statement, so the file is complete
// when the importer opens it.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Appends the low 16 bits, low byte first: 300 (0x012C) becomes 2C 01. Higher bits are lost, so
// callers must stay below 65536.
void le16(std::string& b, int v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}
// The same byte order for 32 bits, whatever the byte order of the machine.
void le32(std::string& b, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b += static_cast<char>((v >> (8 * k)) & 0xFF);
}

// A value of row r, column c: small integers, every fourth column a word.
std::string cell(long r, int c) {
    // Words have at most five letters and numbers at most three digits, so a cell fits the
    // six-character fields of the fixed-width and dBase sources. Row 2, column 3 gives (2 + 3) % 4
    // = 1, "south"; row 2, column 4 gives 14 + 52 = 66.
    static const char* const kWords[] = {"north", "south", "east", "west"};
    if (c % 4 == 3) return kWords[(r + c) % 4];
    return std::to_string((r * 7 + c * 13) % 1000);
}

// The source of one kind with the given columns; the path the importer opens.
using Maker = std::function<std::string(int columns)>;

// The first line holds the column names. The comma goes before every column but the first, so no
// line ends with an empty field.
std::string makeCsv(int columns) {
    std::string text;
    for (int c = 0; c < columns; ++c)
        text += (c ? "," : "") + ("c" + std::to_string(c));
    text += '\n';
    for (long r = 0; r < g_rows; ++r) {
        for (int c = 0; c < columns; ++c)
            text += (c ? "," : "") + cell(r, c);
        text += '\n';
    }
    const std::string path = g_dir + "/wide.csv";
    writeFile(path, text);
    return path;
}

std::string makeFixed(int columns) {
    std::string schema = "[wide.txt]\nFormat=FixedLength\nColNameHeader=False\n";
    // The schema numbers its columns from 1 while their names count from c0. The width of 6 must
    // match the padding of the rows below, or the fields would be cut in the wrong places.
    for (int c = 0; c < columns; ++c)
        schema += "Col" + std::to_string(c + 1) + "=c" + std::to_string(c) +
                  (c % 4 == 3 ? " Char" : " Integer") + " Width 6\n";
    writeFile(g_dir + "/schema.ini", schema);
    std::string text;
    for (long r = 0; r < g_rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            std::string v = cell(r, c);
            // The count of blanks is unsigned, so a cell longer than six characters would wrap
            // round to a huge number. The words and numbers of cell() stay below that.
            text += v + std::string(6 - v.size(), ' ');
        }
        text += "\r\n";
    }
    const std::string path = g_dir + "/wide.txt";
    writeFile(path, text);
    return path;
}

std::string makeDbf(int columns) {
    std::string b;
    // One byte for the mark in front of the record and six for each field: 2,000 columns give
    // 12,001.
    const int recordLength = 1 + 6 * columns;
    b += '\x03';
    b += std::string("\x7B\x01\x01", 3);
    le32(b, static_cast<uint32_t>(g_rows));
    // The header length: 32 bytes of fixed part, 32 for each field and one closing byte. At 2,000
    // columns this is 64,033, which still fits in 16 bits.
    le16(b, 32 + 32 * columns + 1);
    le16(b, recordLength);
    b += std::string(20, '\0');
    for (int c = 0; c < columns; ++c) {
        std::string name = "C" + std::to_string(c);
        // The name takes exactly 11 bytes, filled up with zeros. With the 21 bytes after it the
        // field's entry has the 32 bytes that the header length counts on.
        name.resize(11, '\0');
        b += name;
        b += c % 4 == 3 ? 'C' : 'N';
        b += std::string(4, '\0');
        b += '\x06';
        b += '\0';
        b += std::string(14, '\0');
    }
    b += '\x0D';
    for (long r = 0; r < g_rows; ++r) {
        // A blank marks the record as not deleted; it is the extra byte in the record length.
        b += ' ';
        for (int c = 0; c < columns; ++c) {
            std::string v = cell(r, c);
            // Words are filled up on the right and numbers on the left, the usual alignment of
            // character and numeric fields.
            b += c % 4 == 3 ? v + std::string(6 - v.size(), ' ')
                            : std::string(6 - v.size(), ' ') + v;
        }
    }
    b += '\x1A';
    const std::string path = g_dir + "/wide.dbf";
    writeFile(path, b);
    return path;
}

std::string makeLotus(int columns) {
    std::string b;
    // A record is its type, the length of its body and the body. The length is taken from the
    // body, so the two cannot disagree.
    auto record = [&](int type, const std::string& body) {
        le16(b, type);
        le16(b, static_cast<int>(body.size()));
        b += body;
    };
    // The start of a cell's body: one byte, then column and row in 16 bits each, five bytes in
    // all.
    auto place = [](int c, int r) {
        std::string p(1, '\xFF');
        le16(p, c);
        le16(p, r);
        return p;
    };
    record(0x00, std::string("\x06\x04", 2));
    // Row 0 holds the names, so the data rows below go to r + 1. The '\0' is added as a single
    // character because a zero at the end of a literal would not reach the string.
    for (int c = 0; c < columns; ++c)
        record(0x0F, place(c, 0) + "'c" + std::to_string(c) + '\0');
    for (long r = 0; r < g_rows; ++r)
        for (int c = 0; c < columns; ++c) {
            std::string v = cell(r, c);
            if (c % 4 == 3) {
                record(0x0F, place(c, static_cast<int>(r + 1)) + "'" + v + '\0');
            } else {
                std::string n = place(c, static_cast<int>(r + 1));
                // Numbers are at most 999, so they fit the 16-bit integer cell.
                le16(n, std::atoi(v.c_str()));
                record(0x0D, n);
            }
        }
    // The closing record has an empty body: just its type and a length of 0.
    record(0x01, "");
    const std::string path = g_dir + "/wide.wk1";
    writeFile(path, b);
    return path;
}

// The file is written by a Python script using xlwt, which must be installed. The script repeats
// the formula of cell(), so a change there has to be made here too for the sources to stay alike.
std::string makeXls(int columns) {
    const std::string path = g_dir + "/wide.xls";
    const std::string script = g_dir + "/xls.py";
    writeFile(script, "import sys, xlwt\n"
                      "cols, rows = int(sys.argv[2]), int(sys.argv[3])\n"
                      "words = ['north', 'south', 'east', 'west']\n"
                      "b = xlwt.Workbook(); s = b.add_sheet('wide')\n"
                      "for c in range(cols): s.write(0, c, 'c%d' % c)\n"
                      "for r in range(rows):\n"
                      "    for c in range(cols):\n"
                      "        s.write(r + 1, c, words[(r + c) % 4] if c % 4 == 3 else "
                      "(r * 7 + c * 13) % 1000)\n"
                      "b.save(sys.argv[1])\n");
    const std::string cmd = "/usr/bin/python3 '" + script + "' '" + path + "' " +
                            std::to_string(columns) + " " + std::to_string(g_rows);
    // An empty path tells the caller that the script failed; main counts this as a failure of the
    // kind and goes on.
    return std::system(cmd.c_str()) == 0 ? path : std::string();
}

#ifdef KV_HAVE_READSTAT
// The context is the address of the file descriptor handed over when writing begins, so that
// variable must live until the writer is done. The result of write() goes back to the library as
// it is.
ssize_t writeBytes(const void* data, size_t n, void* ctx) {
    return ::write(*static_cast<int*>(ctx), data, n);
}

std::string makeSav(int columns) {
    const std::string path = g_dir + "/wide.sav";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return {};
    readstat_writer_t* w = readstat_writer_init();
    readstat_set_data_writer(w, writeBytes);
    std::vector<readstat_variable_t*> v(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        const std::string name = "c" + std::to_string(c);
        const bool text = c % 4 == 3;
        // All variables are declared before writing begins. A width of 8 is enough for the words;
        // numbers have no width of their own.
        v[size_t(c)] = readstat_add_variable(
            w, name.c_str(), text ? READSTAT_TYPE_STRING : READSTAT_TYPE_DOUBLE, text ? 8 : 0);
        readstat_variable_set_format(v[size_t(c)], text ? "A8" : "F8.0");
    }
    // From here ok carries the first failure along: the loop ends and the closing call is skipped.
    bool ok = readstat_begin_writing_sav(w, &fd, g_rows) == READSTAT_OK;
    for (long r = 0; ok && r < g_rows; ++r) {
        readstat_begin_row(w);
        for (int c = 0; c < columns; ++c) {
            const std::string x = cell(r, c);
            if (c % 4 == 3)
                readstat_insert_string_value(w, v[size_t(c)], x.c_str());
            else
                readstat_insert_double_value(w, v[size_t(c)], std::atof(x.c_str()));
        }
        ok = readstat_end_row(w) == READSTAT_OK;
    }
    ok = ok && readstat_end_writing(w) == READSTAT_OK;
    readstat_writer_free(w);
    // close() stands first so that it runs even after a failed write. The path is returned only if
    // both went well.
    return ::close(fd) == 0 && ok ? path : std::string();
}
#endif

// One sort of source: the settings its importer is created with, its maker and its largest column
// count. widest should be a multiple of 8, as main starts at an eighth of it and doubles.
struct Kind {
    const char* name;
    EImportType type;
    const char* prefix;
    int32_t flags;
    Maker make;
    int widest;
};

// Answers "stop" once asked to.
struct Stopper {
    // Atomic because the asking thread sets it while the pass reads it on another thread.
    std::atomic<bool> stop{false};
    bool stopped = false;
    // Returns 1 to go on and 0 to stop. stopped records that the pass really called after the
    // request, which stopDelay needs to know.
    static int call(int, void* user) {
        auto* s = static_cast<Stopper*>(user);
        if (!s->stop) return 1;
        s->stopped = true;
        return 0;
    }
};

// One source opened for import. It owns the importer and the conversion, and serves for one
// open(), since a second would lose the first pair of pointers.
struct Run {
    KVError error;
    KVDBImport* importer = nullptr;
    KVDBConversion* conversion = nullptr;
    Stopper stopper;
    ~Run() {
        // The conversion was built on the importer, so it goes first. The error and the stopper
        // are members and outlive both.
        delete conversion;
        delete importer;
    }
    // Opens the source and its first table and reads its objects; the time it took.
    bool open(const Kind& k, const std::string& path, double& seconds) {
        auto t = std::chrono::steady_clock::now();
        CImportSettings settings{k.type, 0, k.prefix, k.flags};
        importer = KVCreateDBImport(settings, &error);
        if (!importer) return false;
        // The delimited kind alone takes its separators here. The cast relies on the importer
        // matching the type in the settings.
        if (k.type == kImportText) {
            KVImportParameters p{",", '"', '.', 16, 1, 1, 0};
            static_cast<KVTextImport*>(importer)->getTextImportDatabase()->setImportParameters(p);
        }
        importer->setOldDatabasePath(path.c_str());
        if (importer->openFile(path.c_str())) return false;
        KVStrList tables;
        // Only the first table is opened. A source that lists none is not an error here, and its
        // objects are read directly.
        if (importer->getTables(tables) == 0 && tables.getCount() > 0 &&
            importer->openTable(tables[0]))
            return false;
        if (importer->readAttributes()) return false;
        conversion = KVCreateDBConversion(importer, Stopper::call, &stopper, &error);
        // Set only when everything before it succeeded; after an early return the caller's value
        // is unchanged.
        seconds = bench::seconds(t);
        return conversion != nullptr;
    }
};

// Seconds from asking to stop, about 50 ms into the pass, to the pass's return.
double stopDelay(Run& run, bool secondPass, const std::string& out) {
    // Both flags are cleared before the thread starts, so an earlier request cannot end this pass.
    run.stopper.stop = false;
    run.stopper.stopped = false;
    // A plain variable is enough: the thread writes it before it ends, and it is read after
    // join().
    std::chrono::steady_clock::time_point asked;
    std::thread asker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        asked = std::chrono::steady_clock::now();
        run.stopper.stop = true;
    });
    int r = secondPass ? run.conversion->CreateDataFile(out.c_str())
                       : run.conversion->CompleteAttributeArray();
    // Taken before join(), so that waiting for the thread does not count when the pass was the
    // first to finish.
    const auto end = std::chrono::steady_clock::now();
    asker.join();
    // Both signs are required: the pass says it was aborted and the callback did answer "stop".
    if (r != KVDBConversion::kAborted || !run.stopper.stopped) return -1; // done before asked
    return std::chrono::duration<double>(end - asked).count();
}

} // namespace

int main(int argc, char** argv) {
    std::string only;
    bool stops = true;
    for (int k = 1; k < argc; ++k) {
        if (!std::strcmp(argv[k], "--rows") && k + 1 < argc) g_rows = std::atol(argv[++k]);
        if (!std::strcmp(argv[k], "--kind") && k + 1 < argc) only = argv[++k];
        if (!std::strcmp(argv[k], "--no-stop")) stops = false;
    }
    g_dir = "/tmp/bench_wide_" + std::to_string(getpid());
    if (std::system(("mkdir -p " + g_dir).c_str())) return 1;
    std::vector<Kind> kinds = {
        {"csv", kImportText, "", CImportSettings::kNoTable, makeCsv, 10000},
        {"fixed", kImportFixedText, "Text;", 11, makeFixed, 10000},
        {"dbf", kImportDBase3, "DBase III;", 5, makeDbf, 2000},
        {"lotus", kImportLotusWK1, "Lotus WK1;", 5, makeLotus, 256},
        {"xls", kImportExcel5, "Excel 5.0;", 0, makeXls, 256},
#ifdef KV_HAVE_READSTAT
        {"spss", kImportSPSS, "", CImportSettings::kNoTable, makeSav, 10000},
#endif
    };
    // A name that matches no kind leaves the list empty; both loops then do nothing and the
    // program returns 0.
    if (!only.empty()) std::erase_if(kinds, [&](const Kind& k) { return only != k.name; });
    const std::string out = g_dir + "/out.vrd";
    int failures = 0;
    std::printf("%-6s %8s %10s %10s %10s %10s %12s\n", "kind", "columns", "open s", "first s",
                "second s", "total s", "us/column");
    for (const Kind& k : kinds) {
        // Four sizes for each kind: 10,000 gives 1,250, 2,500, 5,000 and 10,000; 256 gives 32, 64,
        // 128 and 256.
        for (int columns = k.widest / 8; columns <= k.widest; columns *= 2) {
            const std::string path = k.make(columns);
            Run run;
            double opened = 0;
            if (path.empty() || !run.open(k, path, opened)) {
                std::printf("%-6s %8d cannot open: %s\n", k.name, columns,
                            run.error.getMessages().getCount() ? run.error.getMessages()[0] : "");
                ++failures;
                // The wider sources of this kind are skipped; the next kind still runs.
                break;
            }
            const bench::PassTimes p = bench::timePasses(*run.conversion, out.c_str());
            if (p.result) {
                std::printf("%-6s %8d %s failed (%d)\n", k.name, columns, p.failed, p.result);
                ++failures;
                break;
            }
            const double total = opened + p.first + p.second;
            // The last figure shows the growth: 0.5 s at 10,000 columns is 50 us a column, and a
            // figure that stays level while the columns double means time in proportion to the
            // size.
            std::printf("%-6s %8d %10.3f %10.3f %10.3f %10.3f %12.1f\n", k.name, columns, opened,
                        p.first, p.second, total, total * 1e6 / columns);
            std::remove(out.c_str());
        }
    }
    // Stopping: a source of 4,000 rows at the widest, asked to stop while each pass runs.
    if (!stops) kinds.clear();
    const long rows = g_rows;
    // Set before the makers run, as they take their row count from here.
    g_rows = 4000;
    std::printf("\nstop asked 50 ms into a pass (%ld rows at the widest), seconds to return:\n",
                g_rows);
    for (const Kind& k : kinds) {
        const std::string path = k.make(k.widest);
        // Two separate runs, because the first is aborted in its first pass while the second must
        // complete that pass before its second can start.
        Run first, second;
        double opened;
        if (!first.open(k, path, opened) || !second.open(k, path, opened)) continue;
        const double a = stopDelay(first, false, out);
        if (second.conversion->CompleteAttributeArray()) continue;
        const double b = stopDelay(second, true, out);
        std::printf("%-6s first pass %s, second pass %s\n", k.name,
                    a < 0 ? "ended before the stop" : std::to_string(a).c_str(),
                    b < 0 ? "ended before the stop" : std::to_string(b).c_str());
    }
    g_rows = rows;
    std::system(("rm -rf " + g_dir).c_str());
    // Only failures of the timed imports count; a kind passed over in the stop test does not
    // change the result.
    return failures ? 1 : 0;
}
