// Converts a generated table of 1,000,000 rows (an integer, a real, a date and a short text)
// through the data-access layer: an SQLite data base over its ODBC driver, and the same rows
// as a fixed-width text file with its schema.ini. Both passes, timed apart.
//   bench_dao [--rows N]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/BenchHelpers.h"
#include "data/KVError.h"
#include "import/KVDBConversion.h"
#include "import/KVImportFactory.h"
#include "import/dao/KVDaoImport.h"

namespace {

// Runs one complete conversion and returns its result, 0 for success. A source that cannot be
// opened gives 1 and prints no times.
int run(const char* what, EImportType type, const char* prefix, int32_t flags,
        const std::string& source, const std::string& table, const std::string& target) {
    KVError error;
    CImportSettings s{type, 0, prefix, flags};
    KVDBImport* imp = KVCreateDBImport(s, &error);
    // The steps depend on each other, file, then table, then attributes, and the || chain stops at
    // the first that returns nonzero.
    if (!imp || imp->openFile(source.c_str()) || imp->openTable(table.c_str()) ||
        imp->readAttributes()) {
        std::fprintf(stderr, "%s: cannot open the source\n", what);
        delete imp;
        return 1;
    }
    KVDBConversion* c = KVCreateDBConversion(imp, nullptr, nullptr, &error);
    // When the first pass fails the second is skipped, so its time prints as practically zero and
    // the result is the first pass's.
    const bench::PassTimes passes = bench::timePasses(*c, target.c_str());
    const int r = passes.result;
    std::printf("%-12s first pass %.2f s, second pass %.2f s, result %d\n", what, passes.first,
                passes.second, r);
    // The conversion was built on the import, so it is deleted first.
    delete c;
    delete imp;
    // Both runs write to the same target path. Dropping the file here, under a name taken from
    // what, keeps the outputs of the two apart.
    bench::dropOutput(target.c_str(), (std::string(what) + ".vrd").c_str());
    return r;
}

} // namespace

int main(int argc, char** argv) {
    long rows = 1000000;
    for (int k = 1; k + 1 < argc; ++k)
        if (!std::strcmp(argv[k], "--rows")) rows = std::atol(argv[k + 1]);
    const std::string dir = "/tmp/bench_dao_" + std::to_string(getpid());
    if (std::system(("mkdir -p " + dir).c_str())) return 1;
    const std::string db = dir + "/b.sqlite";
    // The unnamed stream is destroyed at the end of the statement, so the file is complete and
    // closed before the driver manager reads it.
    std::ofstream(dir + "/odbcinst.ini")
        << "[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n";
    std::ofstream(dir + "/odbc.ini") << "[bench]\nDriver=SQLite3\nDatabase=" << db << "\n";
    // unixODBC finds odbcinst.ini through the directory in ODBCSYSINI and the data sources through
    // the file in ODBCINI. Both are set before the first connection, so the machine's own
    // configuration is not needed.
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
    // The recursive query counts i from 1 to rows and makes a row of each. For i = 3001 that is n
    // = 1, r = 1500.5, d = 2000-01-02 and s = v1.
    std::string sql = "CREATE TABLE t (n INTEGER, r DOUBLE, d TIMESTAMP, s VARCHAR(8));"
                      "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " +
                      std::to_string(rows) +
                      ") INSERT INTO t SELECT i % 1000, i * 0.5, date('2000-01-01', '+' || "
                      "(i % 3000) || ' days'), 'v' || (i % 50) FROM c;";
    // The statement is passed to the shell in double quotes, so the SQL itself may use only single
    // ones.
    if (std::system(("sqlite3 " + db + " \"" + sql + "\"").c_str())) return 1;
    int r = run("ODBC", kImportODBC, "", 0, "bench", "t", dir + "/o.vrd");

    {
        // The widths 6, 12, 10 and 4 must agree with the format string below, which writes the
        // columns without separators.
        std::ofstream(dir + "/schema.ini")
            << "[f.txt]\nFormat=FixedLength\nColNameHeader=False\n"
               "Col1=n Integer Width 6\nCol2=r Float Width 12\nCol3=d Date Width 10\n"
               "Col4=s Char Width 4\n";
        // The enclosing block ends the life of this stream, which flushes and closes the file
        // before run opens it.
        std::ofstream f(dir + "/f.txt");
        char line[64];
        for (long i = 1; i <= rows; ++i) {
            // For i = 3001 the fields are 1, 1500.5, 2001-02-06 and v1, padded to 32 characters.
            // The day stays within 1 to 28, so it is valid in every month.
            std::snprintf(line, sizeof line, "%6ld%12.1f%04d-%02ld-%02ld%-4s\n", i % 1000, i * 0.5,
                          2000 + static_cast<int>(i % 20), 1 + i % 12, 1 + i % 28,
                          ("v" + std::to_string(i % 50)).c_str());
            f << line;
        }
    }
    // Runs even when the ODBC conversion failed, and the |= keeps a failure of either in the exit
    // status.
    r |= run("fixed text", kImportFixedText, "Text;", 11, dir + "/f.txt", "f#txt", dir + "/o.vrd");
    [[maybe_unused]] int rm = std::system(("rm -rf " + dir).c_str());
    return r;
}
