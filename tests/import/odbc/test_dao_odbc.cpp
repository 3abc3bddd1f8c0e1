/*
 * Runs the ODBC import end to end through the driver manager and the SQLite driver, on data bases
 * made from SQL text with the sqlite3 command. One setup per process writes the driver lists and
 * points the environment at them before any test runs. A test that reads data remakes the data
 * base, opens it through an importer and sets the types; the first pass then fills the attribute
 * array with ranges and value lists, and the second writes the data file, which KVDataBase reads
 * back. The array must come from the same run as the file, since the codes in the file are
 * positions in its value lists. The last test needs no source and covers the two factory
 * functions.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "../ImportTestFiles.h"
#include "../dao/DaoTestSource.h"
#include "data/KVDataBase.h"
#include "import/dao/KVDaoOdbc.h"

// The SQLite driver keeps a little memory per connection that it never frees (suppressed in
// tests/lsan.supp); only full stacks show the driver's frames to the suppression.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

namespace {

const char kDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// A driver list and a source list of the tests' own, in a folder of this process, so tests
// running side by side never share a data base.
struct OdbcSetup {
    std::string dir;
    std::string database;
    OdbcSetup() {
        dir = std::string(KV_TEST_BINARY_DIR) + "/odbc-" + std::to_string(getpid());
        std::string mk = "mkdir -p '" + dir + "'";
        if (std::system(mk.c_str()) != 0) return;
        database = dir + "/test.sqlite";
        // The temporary stream closes at the end of the statement, so the list is complete on disk
        // before the driver manager can look for it.
        std::ofstream(dir + "/odbcinst.ini") << "[SQLite3]\nDriver=" << kDriver << "\n";
        std::ofstream(dir + "/odbc.ini")
            << "[orevane_test]\nDriver=SQLite3\nDatabase=" << database << "\n";
        // ODBCSYSINI names the folder that holds odbcinst.ini, ODBCINI the source list file
        // itself. The last argument overwrites values already set, so the sources of the machine
        // do not mix with these.
        setenv("ODBCSYSINI", dir.c_str(), 1);
        setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
    }
    // Runs when the static object is destroyed at the end of the process, so the folder stays for
    // all the tests run in it.
    ~OdbcSetup() {
        std::string rm = "rm -rf '" + dir + "'";
        [[maybe_unused]] int r = std::system(rm.c_str());
    }
    // Makes the data base afresh from SQL text.
    void make(const std::string& sql) const {
        // The result is ignored because the first call finds no file to remove. Without the
        // removal, CREATE TABLE would fail on tables left by the test before.
        std::remove(database.c_str());
        exec(sql);
    }
    // Runs SQL text on the data base as it stands.
    void exec(const std::string& sql) const {
        std::string file = dir + "/make.sql";
        // The stream must be closed before sqlite3 reads the file; as a temporary it is closed at
        // the end of this statement.
        std::ofstream(file) << sql;
        std::string cmd = "sqlite3 '" + database + "' < '" + file + "'";
        // ASSERT_EQ needs a function that returns void, and a failure leaves only this function:
        // the calling test is marked as failed but carries on.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << sql;
    }
};
// The static inside the function is built at the first call, so its users do not depend on the
// order in which globals are initialized.
OdbcSetup& setup() {
    static OdbcSetup s;
    return s;
}
// Makes that first call happen before main, so the environment is set even if the first test to
// run never calls setup.
[[maybe_unused]] const bool s_setupFirst = (setup(), true);

struct OdbcRun : DaoRun {
    OdbcRun() : DaoRun(kImportODBC, "", 0) {}
};

// The weight of record k of a data file (the first 8 bytes of each record).
double weightOf(const std::string& bytes, int32_t recordStart, int32_t size, int k) {
    double w;
    // Copied rather than read through a double pointer, since a record can start at any byte and
    // need not be aligned for a double.
    std::memcpy(&w, bytes.data() + recordStart + k * size, 8);
    return w;
}

// Column names that are SQL keywords and a table name with spaces and quotes fail in any query
// that leaves a name unquoted. The doubled quotes are SQL's spelling of one, so the table is
// called my "odd" table. Order, Date, score and w each have a NULL in one row, and Paris comes in
// two letter cases.
const char kPeople[] =
    "CREATE TABLE \"my \"\"odd\"\" table\" (\"Order\" INTEGER, \"Date\" TIMESTAMP, "
    "city VARCHAR(20), score DOUBLE, flag BOOLEAN, w DOUBLE, pic BLOB);\n"
    "INSERT INTO \"my \"\"odd\"\" table\" VALUES (3, '2000-01-01 10:00:00', 'Paris', 1.5, 1, 2, "
    "NULL);\n"
    "INSERT INTO \"my \"\"odd\"\" table\" VALUES (1, '2000-01-03 00:00:00', 'PARIS', NULL, 0, "
    "NULL, NULL);\n"
    "INSERT INTO \"my \"\"odd\"\" table\" VALUES (NULL, NULL, 'Lyon', -2.25, 1, 0.5, x'00');\n"
    "CREATE TABLE other (a INTEGER);\n";

TEST(DaoOdbc, NamesSourcesOnlyFromTheDriverManagersList) {
    setup().make(kPeople);
    std::vector<std::string> sources = KVDaoOdbcDatabase::GetDataSources();
    EXPECT_NE(std::find(sources.begin(), sources.end(), "orevane_test"), sources.end());

    // A source has to be a name on the list. A connection string is refused even when it contains
    // a listed name, as the first DSN= case does, and so is the empty name.
    for (const char* bad :
         {"nosuchsource", "DSN=orevane_test;Driver=/tmp/evil.so", "Driver=/tmp/evil.so", ""}) {
        OdbcRun run;
        EXPECT_EQ(run.importer->openFile(bad), 2) << bad;
        // The general text and the reason arrive together as one message.
        ASSERT_EQ(run.error.getMessages().getCount(), 1) << bad;
        EXPECT_NE(run.messages().find("An error has occured while importing data."),
                  std::string::npos);
        EXPECT_NE(run.messages().find("no ODBC data source"), std::string::npos) << bad;
    }
    OdbcRun run;
    // Source names match whatever their letter case, and the path keeps the spelling the caller
    // gave.
    EXPECT_EQ(run.importer->openFile("OREVANE_TEST"), 0) << run.messages();
    EXPECT_STREQ(run.importer->getOldDatabasePath(), "OREVANE_TEST");
    EXPECT_EQ(static_cast<KVDaoOdbcDatabase*>(run.importer->getImportDatabase())->GetQuote(), "\"");
}

TEST(DaoOdbc, ListsTablesAndFields) {
    setup().make(kPeople);
    OdbcRun run;
    ASSERT_EQ(run.importer->openFile("orevane_test"), 0) << run.messages();
    KVStrList tables;
    // getTables replaces what the list held: with two tables in the data base the count below is
    // 2, not 3.
    tables.add("stale");
    ASSERT_EQ(run.importer->getTables(tables), 0);
    ASSERT_EQ(tables.getCount(), 2);
    EXPECT_STREQ(tables[0], "my \"odd\" table");
    EXPECT_STREQ(tables[1], "other");

    // The beginning of a table's name is not enough to open it.
    EXPECT_EQ(run.importer->openTable("my"), 2);
    EXPECT_NE(run.messages().find("no table named"), std::string::npos);
    ASSERT_EQ(run.open("orevane_test", "my \"odd\" table"), 0) << run.messages();
    const char* names[] = {"Order", "Date", "city", "score", "flag", "w", "pic"};
    // Positions follow the columns: integers and the boolean give 2, the timestamp 6, text 0,
    // reals 3, and the blob -1, as it has no object type.
    int32_t types[] = {2, 6, 0, 3, 2, 3, -1};
    ASSERT_EQ(run.importer->getAttCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_STREQ(run.importer->getAttName(i), names[i]);
        EXPECT_EQ(run.importer->getAttType(i), types[i]) << names[i];
    }
    // The engine's distinct values, letter cases as it keeps them.
    cstr city("CITY");
    // Called twice on purpose: the second call must not add a second entry. CITY finds the column
    // city, as the letter case of a field name does not matter.
    ASSERT_EQ(run.importer->UpdateSymbolicValues(city), 0);
    ASSERT_EQ(run.importer->UpdateSymbolicValues(city), 0);
    EXPECT_EQ(run.importer->getOrderNames().getCount(), 1);
    KVStrList* values = run.importer->getOrderValues("city");
    ASSERT_TRUE(values);
    ASSERT_EQ(values->getCount(), 3);
    EXPECT_STREQ((*values)[0], "Paris");
    EXPECT_STREQ((*values)[1], "PARIS");
    EXPECT_STREQ((*values)[2], "Lyon");

    EXPECT_EQ(run.importer->closeDB(), 0);
    EXPECT_EQ(run.importer->readAttributes(), 2);
}

TEST(DaoOdbc, ConvertsReservedNamesAndQuotedTable) {
    setup().make(kPeople);
    ScratchDir dir;
    OdbcRun run;
    ASSERT_EQ(run.open("orevane_test", "my \"odd\" table"), 0) << run.messages();
    // The blob has no object type, so it is left out before converting.
    run.importer->setInclude(6, 0); // the blob
    run.importer->setFrequency(5);
    std::string target = dir.file("out.vrd");
    ASSERT_EQ(run.convert(target), 0) << run.messages();
    EXPECT_EQ(run.error.getMessages().getCount(), 0);

    KVAttributeArray& a = *run.importer->getAttributeArray();
    // Seven columns less the blob and the weight column, which is no attribute. From here on the
    // indexes count attributes: Order, Date, city, score, flag.
    ASSERT_EQ(a.names.getCount(), 5);
    // The NULL takes no part in the range: 3, 1 and NULL give 1 to 3.
    EXPECT_EQ((*a.ranges[0])[0], 1);
    EXPECT_EQ((*a.ranges[0])[1], 3);
    EXPECT_EQ((*a.ranges[1])[0], 36526 + 10 / 24.0);
    EXPECT_EQ((*a.ranges[1])[1], 36528);
    ASSERT_EQ(a.valueNames[2]->getCount(), 3);
    // The position of a value in its list is the code the data file stores for it, so this is what
    // the third record must hold.
    const int32_t lyon = a.valueNames[2]->find("Lyon");
    EXPECT_STREQ((*a.valueNames[2])[0], "Paris");
    EXPECT_EQ((*a.ranges[3])[0], -2.25);
    EXPECT_EQ((*a.ranges[4])[0], 0);
    EXPECT_EQ((*a.ranges[4])[1], 1);

    KVError dbError;
    KVDataBase db(&dbError);
    ASSERT_EQ(db.create(a, target.c_str()), 0);
    ASSERT_EQ(db.getExamplesNumber(0), 3);
    T_KVList<int> codes;
    ASSERT_EQ(db.getValueList(0, 0, codes), 0);
    EXPECT_EQ(codes[0], 3);
    // An empty integer is stored as INT32_MIN, and an empty date or real as the value
    // isUnknownReal recognizes.
    EXPECT_EQ(codes[2], INT32_MIN);
    ASSERT_EQ(db.getValueList(2, 0, codes), 0);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 0); // PARIS matches Paris first
    EXPECT_EQ(codes[2], lyon);
    T_KVList<double> reals;
    ASSERT_EQ(db.getValueList(1, 0, reals), 0);
    EXPECT_TRUE(isUnknownReal(reals[2]));
    ASSERT_EQ(db.getValueList(3, 0, reals), 0);
    EXPECT_TRUE(isUnknownReal(reals[1]));
    // Weights come with their own rows: 2, none (1.0), 0.5.
    std::string bytes = readBytes(target);
    // One record: the weight 8, Order 4, Date 8, city 4, score 8 and flag 4, 36 bytes in all.
    int32_t size = 8 + 4 + 8 + 4 + 8 + 4;
    // The records are the last thing in the file, so the first starts 3 * 36 = 108 bytes before
    // its end, whatever the length of what precedes them.
    int32_t start = static_cast<int32_t>(bytes.size()) - 3 * size;
    EXPECT_EQ(weightOf(bytes, start, size, 0), 2.0);
    EXPECT_EQ(weightOf(bytes, start, size, 1), 1.0);
    EXPECT_EQ(weightOf(bytes, start, size, 2), 0.5);
}

TEST(DaoOdbc, DeclaredTypesOverTextAndEmptyColumns) {
    setup().make("CREATE TABLE t (n VARCHAR(10), m VARCHAR(10), z INTEGER, r DOUBLE, "
                 "d VARCHAR(20));\n"
                 "INSERT INTO t VALUES ('9', 'abc', NULL, 1234567.25, '2001-02-03');\n"
                 "INSERT INTO t VALUES ('10', '12', NULL, 1234567.5, 'later');\n"
                 "INSERT INTO t VALUES ('abc', NULL, NULL, 1234567.25, '2001-01-01');\n");
    ScratchDir dir;
    OdbcRun run;
    ASSERT_EQ(run.open("orevane_test", "t"), 0) << run.messages();
    // The declared type wins over the column's own. Column 2 keeps its integer type to show what a
    // column of NULLs gives.
    run.setType(0, 2); // text declared integer
    run.setType(1, 3); // text declared real
    run.setType(3, 0); // reals as symbols
    run.setType(4, 4); // text declared date
    std::string target = dir.file("out.vrd");
    ASSERT_EQ(run.convert(target), 0) << run.messages();
    KVAttributeArray& a = *run.importer->getAttributeArray();
    // The range of the values, not of their texts ("10" < "9" as text); a word reads as 0.
    EXPECT_EQ((*a.ranges[0])[0], 0);
    EXPECT_EQ((*a.ranges[0])[1], 10);
    EXPECT_EQ((*a.ranges[1])[0], 0);
    EXPECT_EQ((*a.ranges[1])[1], 12);
    // With no value to measure, the range is 0 to 0, yet the record still holds INT32_MIN and not
    // 0, as checked below.
    EXPECT_EQ((*a.ranges[2])[0], 0); // no value at all
    EXPECT_EQ((*a.ranges[2])[1], 0);
    // Three rows but two distinct numbers. Texts of six digits would turn 1234567.25 and 1234567.5
    // into one symbol.
    ASSERT_EQ(a.valueNames[3]->getCount(), 2);
    EXPECT_STREQ((*a.valueNames[3])[0], "1234567.25");
    EXPECT_STREQ((*a.valueNames[3])[1], "1234567.5");
    // 2001-01-01 is 36892 and 2001-02-03 is 36925. The word "later" stays out of the range and is
    // stored as unknown, whereas a word in a number column counts as 0.
    EXPECT_EQ((*a.ranges[4])[0], 36892);
    EXPECT_EQ((*a.ranges[4])[1], 36925);

    KVError dbError;
    KVDataBase db(&dbError);
    ASSERT_EQ(db.create(a, target.c_str()), 0);
    T_KVList<int> codes;
    ASSERT_EQ(db.getValueList(0, 0, codes), 0);
    EXPECT_EQ(codes[0], 9);
    EXPECT_EQ(codes[1], 10);
    EXPECT_EQ(codes[2], 0); // a word has no leading number
    T_KVList<double> reals;
    ASSERT_EQ(db.getValueList(1, 0, reals), 0);
    EXPECT_EQ(reals[0], 0);
    EXPECT_EQ(reals[1], 12);
    ASSERT_EQ(db.getValueList(2, 0, codes), 0);
    EXPECT_EQ(codes[0], INT32_MIN);
    ASSERT_EQ(db.getValueList(3, 0, codes), 0);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 1);
    EXPECT_EQ(codes[2], 0);
    ASSERT_EQ(db.getValueList(4, 0, reals), 0);
    EXPECT_EQ(reals[0], 36925);
    EXPECT_TRUE(isUnknownReal(reals[1]));
}

TEST(DaoOdbc, TimesOfADateColumnSpanEveryTimeOfDay) {
    // The earliest time, 08:00, falls on the middle day. Taking the times of the first and last
    // timestamps would give 10:00 to 12:00 and leave 08:00 outside the range, so the times
    // themselves have to be compared.
    setup().make("CREATE TABLE t (d TIMESTAMP);\n"
                 "INSERT INTO t VALUES ('2000-01-01 10:00:00');\n"
                 "INSERT INTO t VALUES ('2000-01-02 08:00:00');\n"
                 "INSERT INTO t VALUES ('2000-01-03 12:00:00');\n");
    ScratchDir dir;
    OdbcRun run;
    ASSERT_EQ(run.open("orevane_test", "t"), 0) << run.messages();
    run.setType(0, 5);
    std::string target = dir.file("out.vrd");
    ASSERT_EQ(run.convert(target), 0) << run.messages();
    KVAttributeArray& a = *run.importer->getAttributeArray();
    EXPECT_DOUBLE_EQ((*a.ranges[0])[0], 8 / 24.0);
    EXPECT_DOUBLE_EQ((*a.ranges[0])[1], 12 / 24.0);
    KVError e;
    KVDataBase db(&e);
    ASSERT_EQ(db.create(a, target.c_str()), 0);
    T_KVList<double> reals;
    ASSERT_EQ(db.getValueList(0, 0, reals), 0);
    EXPECT_DOUBLE_EQ(reals[0], 10 / 24.0);
    EXPECT_DOUBLE_EQ(reals[1], 8 / 24.0);
}

TEST(DaoOdbc, UserOrderOfAnOrderedObject) {
    setup().make("CREATE TABLE t (grade VARCHAR(5), other VARCHAR(5));\n"
                 "INSERT INTO t VALUES ('mid', 'b');\nINSERT INTO t VALUES ('LOW', 'a');\n"
                 "INSERT INTO t VALUES ('high', 'b');\n");
    ScratchDir dir;
    OdbcRun run;
    ASSERT_EQ(run.open("orevane_test", "t"), 0) << run.messages();
    run.setType(0, 1);
    run.setType(1, 1); // ordered, but with no order of the user's: values in source order
    ASSERT_EQ(run.importer->UpdateSymbolicValues(cstr("grade")), 0);
    KVStrList* order = run.importer->getOrderValues("grade");
    ASSERT_TRUE(order);
    ASSERT_EQ(order->getCount(), 3);
    // The pointer leads to the importer's own list, so changing it in place sets the order the
    // conversion uses. UpdateSymbolicValues has to come first, as it creates the list.
    order->clear();
    for (const char* v : {"low", "mid", "high"})
        order->add(v);
    std::string target = dir.file("out.vrd");
    ASSERT_EQ(run.convert(target), 0) << run.messages();
    KVAttributeArray& a = *run.importer->getAttributeArray();
    EXPECT_STREQ((*a.valueNames[0])[0], "low");
    ASSERT_EQ(a.valueNames[1]->getCount(), 2);
    KVError e;
    KVDataBase db(&e);
    ASSERT_EQ(db.create(a, target.c_str()), 0);
    T_KVList<int> codes;
    ASSERT_EQ(db.getValueList(0, 0, codes), 0);
    // A code is the position in the user's order, low, mid, high, and not in the order of the
    // rows.
    EXPECT_EQ(codes[0], 1);
    EXPECT_EQ(codes[1], 0); // LOW is low
    EXPECT_EQ(codes[2], 2);
}

TEST(DaoOdbc, ProgressAndStops) {
    std::string sql = "CREATE TABLE t (";
    for (int k = 0; k < 10; ++k)
        sql += std::string(k ? ", " : "") + "c" + std::to_string(k) + " INTEGER";
    sql += ");\n";
    for (int r = 0; r < 3; ++r)
        sql += "INSERT INTO t VALUES (1,2,3,4,5,6,7,8,9,10);\n";
    setup().make(sql);
    ScratchDir dir;
    {
        OdbcRun run;
        ASSERT_EQ(run.open("orevane_test", "t"), 0) << run.messages();
        ASSERT_EQ(run.convert(dir.file("a.vrd")), 0) << run.messages();
        // The first pass reports once at its start and once before each of the ten columns: 0,
        // then 0 to 90. The second reports 0 and then after each of the three rows, rounded down:
        // 33, 66, 100.
        std::vector<int> expected = {0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 33, 66, 100};
        EXPECT_EQ(run.answers.seen, expected);
    }
    // A stop in either pass answers 1 with no message and leaves no file.
    for (size_t stopAt : {size_t{3}, size_t{12}, size_t{13}}) {
        OdbcRun run;
        ASSERT_EQ(run.open("orevane_test", "t"), 0);
        // stopAt is the index of the report answered with 0. In the list above, 3 is the 20 of the
        // first pass, and 12 and 13 are the 33 and 66 of the second.
        run.answers.answers.assign(stopAt, 1);
        run.answers.answers.push_back(0);
        EXPECT_EQ(run.convert(dir.file("b.vrd")), 1) << stopAt;
        EXPECT_EQ(run.error.getMessages().getCount(), 0);
    }
    // Only a.vrd from the complete run is there; none of the stopped runs left its b.vrd.
    EXPECT_EQ(dir.files().size(), 1u);
}

TEST(DaoOdbc, FailuresAreReportedAndLeaveNoFile) {
    setup().make("CREATE TABLE t (a INTEGER);\nINSERT INTO t VALUES (1);\n");
    ScratchDir dir;
    {
        // A table dropped after it was opened: the engine's error, not a success.
        OdbcRun run;
        ASSERT_EQ(run.open("orevane_test", "t"), 0);
        // The conversion is made while the table still exists, so the error can only come from the
        // pass that queries it.
        run.makeConversion();
        // exec rather than make, which would delete the data base file under the open connection
        // instead of dropping the table in it.
        setup().exec("DROP TABLE t;\n");
        EXPECT_EQ(run.conversion->CompleteAttributeArray(), 2);
        EXPECT_NE(run.messages().find("An error occured during data import."), std::string::npos);
    }
    // The table was dropped above, so the next block needs it made again.
    setup().make("CREATE TABLE t (a INTEGER);\nINSERT INTO t VALUES (1);\n");
    {
        OdbcRun run;
        ASSERT_EQ(run.open("orevane_test", "t"), 0);
        run.makeConversion();
        ASSERT_EQ(run.conversion->CompleteAttributeArray(), 0);
        // The folder "missing" does not exist, so the target cannot be created: the pass returns 3
        // and adds one message.
        EXPECT_EQ(run.conversion->CreateDataFile(dir.file("missing/out.vrd").c_str()), 3);
        EXPECT_EQ(run.error.getMessages().getCount(), 1);
    }
    EXPECT_EQ(dir.files().size(), 0u);
}

TEST(DaoFactory, UnreadableKindsSayWhyWhenOpened) {
    KVError error;
    // Only the kind and the error object are needed to choose the classes; no source is opened
    // here.
    CImportSettings odbc{kImportODBC, 0, "", 0};
    std::unique_ptr<KVDBImport> imp(KVCreateDBImport(odbc, &error));
    ASSERT_TRUE(dynamic_cast<KVDaoImport*>(imp.get()));
    std::unique_ptr<KVDBConversion> conv(KVCreateDBConversion(imp.get(), nullptr, nullptr, &error));
    EXPECT_TRUE(dynamic_cast<KVDaoConversion*>(conv.get()));
    conv.reset();

    struct Case {
        EImportType type;
        const char* prefix;
        const char* name;
    } refused[] = {{kImportParadox5, "Paradox 5.X;", "Paradox 5"},
                   {kImportBtrieve, "Btrieve;", "Btrieve"},
                   {kImportLotusWK3, "Lotus WK3;", "Lotus WK3"}};
    for (const Case& c : refused) {
        KVError e;
        CImportSettings s{c.type, 0, c.prefix, 5};
        // A kind that cannot be read still gets an importer and no message. The refusal comes from
        // openFile, which returns 2 with one message naming the kind, so a caller must check that
        // result and not just the pointer.
        std::unique_ptr<KVDBImport> none(KVCreateDBImport(s, &e));
        ASSERT_TRUE(dynamic_cast<KVDaoImport*>(none.get()));
        EXPECT_EQ(e.getMessages().getCount(), 0);
        EXPECT_EQ(none->openFile("source"), 2);
        ASSERT_EQ(e.getMessages().getCount(), 1);
        EXPECT_NE(std::string(e.getMessages()[0]).find(std::string("kind ") + c.name + " cannot"),
                  std::string::npos);
    }
}

} // namespace
