/*
 * Checks the SPSS import in three layers: the case reader alone, the importer that lists variables
 * and their values, and the conversion that writes a data file. CaseReader opens a fixture,
 * resolves names to handles and steps to one case, so a test only fetches values. SpssRun builds
 * and opens an importer; a test then calls readAttributes before it sets types or converts. A
 * conversion passes over the cases twice, in CompleteAttributeArray and then in CreateDataFile,
 * and the first pass completes the attribute array that is needed to read the written file back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ConversionRun.h"
#include "ImportTestFiles.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "import/KVImportFactory.h"
#include "import/spss/KVSpssConversion.h"
#include "import/spss/KVSpssDatabase.h"
#include "import/spss/KVSpssIO.h"
#include "import/spss/KVSpssImport.h"

namespace {

std::string fixture(const char* name) {
    return std::string(KV_TEST_DATA_DIR) + "/spss/" + name;
}

// Gives "" for an empty collector, so a check can compare or print the result without indexing an
// empty list.
const char* firstMessage(const KVError& e) {
    return e.getMessages().getCount() ? e.getMessages()[0] : "";
}

// One import of an SPSS file as the wizard drives it, with separate collectors for the
// importer and the conversion.
struct SpssRun : ConversionRun<KVSpssImport> {
    // A second name for the base's collector, which the constructor hands to the importer.
    KVError& importError = error;
    KVError conversionError;
    // Result of openFile, 0 on success. It is kept and not asserted here, because the damaged
    // files are expected to be refused.
    int opened;

    explicit SpssRun(const std::string& source) {
        CImportSettings s{kImportSPSS, 0, "", CImportSettings::kNoTable};
        // The cast down to KVSpssImport rests on kImportSPSS in the settings, so the two must
        // change together.
        importer.reset(static_cast<KVSpssImport*>(KVCreateDBImport(s, &importError)));
        importer->setOldDatabasePath(source.c_str());
        opened = importer->openFile(source.c_str());
    }
    // Exact, case-sensitive search by position; -1 when no variable has the name. Callers use the
    // result unchecked, so they must pass names that exist.
    int32_t index(const char* name) const {
        for (int32_t i = 0; i < importer->getAttCount(); ++i)
            if (!std::strcmp(importer->getAttName(i), name)) return i;
        return -1;
    }
    // The importer takes a list of indexes, so the single one is wrapped in a list.
    void setType(const char* name, int32_t type) {
        T_KVList<int32_t> list;
        list.push(index(name));
        importer->setType(list, type);
    }
    void keepOnly(std::initializer_list<const char*> names) {
        for (int32_t i = 0; i < importer->getAttCount(); ++i) {
            bool keep = false;
            for (const char* n : names)
                keep = keep || !std::strcmp(importer->getAttName(i), n);
            importer->setInclude(i, keep);
        }
    }
    // Replaces the base's way of making the conversion so that its messages go to conversionError.
    // A test can then tell which of the two stages reported a failure. The conversion works on the
    // importer held here, so run both from the same SpssRun.
    void makeConversion() override {
        conversion.reset(
            KVCreateDBConversion(importer.get(), Answers::call, &answers, &conversionError));
    }
};

// A reader over one fixture, positioned on case `at` (0-based).
struct CaseReader {
    // Declared before the reader, which is given its address: it is built first and destroyed
    // last.
    KVError error;
    KVSpssDatabase reader{&error};
    T_KVList<double> handles;
    KVStrList names;

    // Reads at + 1 cases, since an open reader stands before the first one. The checks are EXPECT
    // because gtest's ASSERT returns from the function, which a constructor does not allow.
    CaseReader(const std::string& path, int at) {
        EXPECT_EQ(reader.Open(path.c_str()), 0);
        for (const char* n : {"id", "amount", "word", "qty", "born", "span", "stamp", "note"})
            names.add(n);
        EXPECT_EQ(reader.GetHandles(names, handles), 0);
        for (int i = 0; i <= at; ++i)
            EXPECT_EQ(reader.ReadCase(), 0);
    }
    ~CaseReader() { reader.Close(); }
    // Handles run parallel to names, so a name's position is also its handle's. The name must be
    // one of the eight listed in the constructor.
    double h(const char* name) const { return handles[names.find(name)]; }
};

// Expected values come from this separate calculation and not from the reader's own conversion.
// For 2020-01-02 the day counts are 737731 and 693899 (for 1899-12-30), which gives 43832.
double ole(int y, int m, int d) {
    // Days from 1899-12-30 by the proleptic Gregorian calendar.
    auto days = [](int64_t yy, int mm, int dd) {
        // January and February count as the end of the year before, which puts the leap day last
        // in its year. The month formula then needs no leap-year case.
        yy -= mm <= 2;
        int64_t era = (yy >= 0 ? yy : yy - 399) / 400, yoe = yy - era * 400;
        int64_t doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
    };
    return static_cast<double>(days(y, m, d) - days(1899, 12, 30));
}

// Three files with the same cases stored differently. The tests that loop over them expect equal
// values from each, and the conversion test equal output bytes.
const char* const kCompressions[] = {"cases.sav", "cases_byte.sav", "cases.zsav"};

} // namespace

// Each block opens the file anew, because CaseReader counts its cases from the start. GetValue is
// overloaded on the target, so one variable can be asked for as an integer, a real or a text.
TEST(SpssReader, ValuesOfEveryCompressionAreTheSame) {
    for (const char* file : kCompressions) {
        SCOPED_TRACE(file);
        {
            CaseReader c(fixture(file), 0);
            int32_t l = 0;
            double d = 0;
            cstr s;
            EXPECT_EQ(c.reader.GetValue(c.h("id"), &l), 0);
            EXPECT_EQ(l, 1);
            EXPECT_EQ(c.reader.GetValue(c.h("amount"), &d), 0);
            EXPECT_EQ(d, 1.5);
            EXPECT_EQ(c.reader.GetValue(c.h("word"), &s), 0);
            EXPECT_STREQ(s, "a");
            // A text read as a number: 12.7 gives 12 and 12.7.
            EXPECT_EQ(c.reader.GetValue(c.h("qty"), &l), 0);
            EXPECT_EQ(l, 12);
            EXPECT_EQ(c.reader.GetValue(c.h("qty"), &d), 0);
            EXPECT_EQ(d, 12.7);
            // Texts past 256 bytes are kept whole.
            EXPECT_EQ(c.reader.GetValue(c.h("note"), &s), 0);
            EXPECT_EQ(s.len(), 300);
        }
        {
            CaseReader c(fixture(file), 1);
            int32_t l = 0;
            double d = 0;
            // Starts as "x" so that the empty text expected below must have been written by
            // GetValue.
            cstr s = "x";
            // System-missing: unknown as a number, the empty text as a text.
            EXPECT_EQ(c.reader.GetValue(c.h("amount"), &l), KVSpssDatabase::kUnknown);
            EXPECT_EQ(c.reader.GetValue(c.h("amount"), &d), KVSpssDatabase::kUnknown);
            EXPECT_EQ(c.reader.GetValue(c.h("amount"), &s), 0);
            EXPECT_STREQ(s, "");
            EXPECT_EQ(c.reader.GetValue(c.h("word"), &s), 0);
            EXPECT_STREQ(s, " A"); // texts come untrimmed
            EXPECT_EQ(c.reader.GetValue(c.h("qty"), &l), KVSpssDatabase::kUnknown); // "12 kg"
            EXPECT_EQ(c.reader.GetValue(c.h("qty"), &d), KVSpssDatabase::kUnknown);
        }
        {
            // An empty text read as a number is unknown and not 0, just like the text with a unit
            // in the case before.
            CaseReader c(fixture(file), 2);
            int32_t l = 0;
            double d = 0;
            EXPECT_EQ(c.reader.GetValue(c.h("qty"), &l), KVSpssDatabase::kUnknown); // ""
            EXPECT_EQ(c.reader.GetValue(c.h("qty"), &d), KVSpssDatabase::kUnknown);
        }
        CaseReader c(fixture(file), 3);
        cstr s;
        EXPECT_EQ(c.reader.GetValue(c.h("note"), &s), 0);
        // One byte for each letter, 5 bytes in all, where UTF-8 would take 8. The spaces also end
        // the hex escapes.
        EXPECT_STREQ(s, "\xE9 \xE0 \xFC"); // Latin-1
    }
}

TEST(SpssReader, DatesAndTimesBecomeOleDates) {
    // The type picks what ConvertToFormat makes of the seconds: 4 a whole day, 5 a fraction of a
    // day, 6 both together. The expected 0 for a date is 1899-12-30, a real day and not a missing
    // value.
    struct Case {
        int at;
        const char* name;
        int type;
        double expected;
    } cases[] = {
        {0, "born", 4, ole(2020, 1, 2)},
        {1, "born", 4, 0},
        {3, "born", 4, ole(1582, 10, 15)},
        // A time of day: the day and the fraction of a second go.
        {0, "span", 5, (3600 + 1800 + 10) / 86400.0}, // 1 day 01:30:10.9
        {1, "span", 5, 3600 / 86400.0},
        {0, "stamp", 6, ole(2020, 1, 2) + (10 * 3600 + 30 * 60 + 15) / 86400.0},
        {3, "stamp", 6, ole(2000, 2, 29) + 86399 / 86400.0},
        // Before 1899-12-30 the time counts away from zero.
        {4, "stamp", 6, ole(1900, 1, 1) + 0.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name + std::to_string(k.at));
        // GetValue yields the stored seconds unconverted; ConvertToFormat then changes v in place.
        CaseReader c(fixture("cases.sav"), k.at);
        double v = 0;
        ASSERT_EQ(c.reader.GetValue(c.h(k.name), &v), 0);
        EXPECT_EQ(c.reader.ConvertToFormat(k.type, &v), 0);
        // The tolerance of 1e-9 day is about 0.09 milliseconds. A kept fraction such as the 0.9
        // second of the first span, about 1e-5 day, would therefore fail.
        EXPECT_NEAR(v, k.expected, 1e-9);
    }
    KVError e;
    // ConvertToFormat needs no open file, so a bare reader is enough for the limits below.
    KVSpssDatabase r(&e);
    double v = 12.5;
    // Type 3 is a plain real, which passes through unchanged.
    EXPECT_EQ(r.ConvertToFormat(3, &v), 0);
    EXPECT_EQ(v, 12.5);
    v = -86400; // before the SPSS calendar
    EXPECT_EQ(r.ConvertToFormat(4, &v), KVSpssDatabase::kInvalid);
    // A date keeps only its day; the last day of year 9999 is the last date.
    struct Edge {
        double seconds;
        int result;
        double expected;
    } edges[] = {
        {0, 0, ole(1582, 10, 14)},
        {86400 * 1.75, 0, ole(1582, 10, 15)},
        {(ole(9999, 12, 31) - ole(1582, 10, 14)) * 86400 + 86399, 0, ole(9999, 12, 31)},
        {(ole(9999, 12, 31) - ole(1582, 10, 14) + 1) * 86400, KVSpssDatabase::kInvalid, 0},
        {std::numeric_limits<double>::infinity(), KVSpssDatabase::kInvalid, 0},
        {std::numeric_limits<double>::quiet_NaN(), KVSpssDatabase::kInvalid, 0},
    };
    for (const Edge& k : edges) {
        SCOPED_TRACE(k.seconds);
        v = k.seconds;
        EXPECT_EQ(r.ConvertToFormat(4, &v), k.result);
        if (k.result == 0) {
            // Exact comparison works here because whole days have no rounding in a double.
            EXPECT_EQ(v, k.expected);
        }
    }
}

TEST(SpssReader, HandlesOfNames) {
    CaseReader c(fixture("cases.sav"), 0);
    T_KVList<double> handles;
    handles.push(42);
    // GetHandles appends: with no names it succeeds and leaves the 42 already in the list.
    EXPECT_EQ(c.reader.GetHandles(KVStrList(), handles), 0);
    EXPECT_EQ(handles.getCount(), 1);
    KVStrList names;
    // The variable is called "id", so finding it as "ID" shows that the lookup ignores case.
    names.add("ID");
    names.add("nothing");
    // The list then holds the 42 and the handle for "ID", and the unknown name adds one message.
    EXPECT_EQ(c.reader.GetHandles(names, handles), KVSpssDatabase::kReadError);
    EXPECT_EQ(handles.getCount(), 2); // the one found before the refusal stays
    EXPECT_EQ(c.error.getMessages().getCount(), 1);
}

TEST(SpssReader, BadFilesAreRefusedWithTheirMessage) {
    ScratchDir dir;
    const std::string good = readBytes(fixture("cases.sav"));
    std::string magic = good;
    // Changes one byte of the signature at the start, leaving the rest of the file intact.
    magic[1] = 'X';
    std::string badName = good;
    badName.replace(200, 8, 8, '\xFF'); // the first variable's name
    // A fault in the dictionary refuses the open; a fault in the cases ends the reading.
    struct Case {
        std::string path;
        int open;
        int read;
    } cases[] = {
        {dir.file("missing.sav"), KVSpssDatabase::kOpen, 0},
        {dir.write("text.sav", "name,value\na,1\n"), KVSpssDatabase::kFormat, 0},
        {dir.write("empty.sav", ""), KVSpssDatabase::kFormat, 0},
        {dir.write("magic.sav", magic), KVSpssDatabase::kFormat, 0},
        {dir.write("header.sav", good.substr(0, 300)), -1, 0},
        {dir.write("name.sav", badName), -1, 0},
        {dir.write("cut.sav", good.substr(0, good.size() - 100)), 0, kSpssReadError},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        KVError e;
        KVSpssDatabase r(&e);
        int got = r.Open(k.path.c_str());
        if (k.open > 0) {
            EXPECT_EQ(got, k.open);
        } else if (k.open < 0) {
            EXPECT_NE(got, 0);
        }
        // A refused open leaves exactly one message, and it is the text that getErrorMessage gives
        // for the returned code.
        if (k.open) {
            EXPECT_EQ(e.getMessages().getCount(), 1);
            EXPECT_STREQ(firstMessage(e), r.getErrorMessage(got));
            continue;
        }
        ASSERT_EQ(got, 0);
        int read = 0;
        // Cases before the cut still read well, so the loop runs until the first nonzero result.
        while ((read = r.ReadCase()) == 0) {
        }
        EXPECT_EQ(read, k.read);
        // Turns the low-level result of ReadCase into kReadError, the code that goes with the
        // message checked next.
        EXPECT_EQ(r.ReportCaseFailure(read), KVSpssDatabase::kReadError);
        EXPECT_STREQ(firstMessage(e),
                     "An error has occured while reading the file.\nData import aborted.");
        // A failed read leaves the file open, and closing it must still succeed.
        EXPECT_EQ(r.Close(), 0);
    }
}

// Damages one byte per round, in steps of 7 to limit the number of full imports. Several outcomes
// are accepted, including a successful conversion, since a flipped byte may just be another value.
// A failed open or conversion must leave a message.
TEST(SpssReader, FlippedBytesNeverCrash) {
    ScratchDir dir;
    const std::string good = readBytes(fixture("cases_byte.sav"));
    for (size_t at = 0; at < good.size(); at += 7) {
        std::string bad = good;
        // XOR with a nonzero mask changes the byte whatever it was, so no round tests the good
        // file by accident.
        bad[at] = static_cast<char>(bad[at] ^ 0x5A);
        std::string path = dir.write("flip.sav", bad);
        SpssRun run(path);
        if (run.opened) {
            EXPECT_GE(run.importError.getMessages().getCount(), 1);
            continue;
        }
        if (run.importer->readAttributes()) continue;
        run.importer->closeDB();
        int r = run.convert(dir.file("out.vrd"));
        if (r) {
            EXPECT_GE(run.conversionError.getMessages().getCount(), 1) << at;
        }
        // The same output name serves each round, so a file left by one must not be there for the
        // next.
        std::remove(dir.file("out.vrd").c_str());
    }
}

TEST(SpssImport, VariablesGetTheirTypesFromPrintFormats) {
    SpssRun run(fixture("cases.zsav"));
    ASSERT_EQ(run.opened, 0);
    ASSERT_EQ(run.importer->readAttributes(), 0);
    const char* names[] = {"id",   "amount", "word",  "qty",  "born",   "usdate",
                           "span", "stamp",  "close", "note", "weight", "answer"};
    // Type codes, in the order of the names: 0 symbolic, 2 integer, 3 real, 4 date, 5 time, 6 date
    // with time.
    const int32_t types[] = {2, 3, 0, 0, 4, 4, 5, 6, 3, 0, 3, 2};
    // Stops here on a wrong count, because the loop indexes both tables up to 12.
    ASSERT_EQ(run.importer->getAttCount(), 12);
    for (int32_t i = 0; i < 12; ++i) {
        EXPECT_STREQ(run.importer->getAttName(i), names[i]);
        EXPECT_EQ(run.importer->getAttType(i), types[i]) << names[i];
        EXPECT_EQ(run.importer->isIncluded(i), 1);
    }
    // A second read appends its flags after the first read's.
    run.importer->setInclude(1, 0);
    ASSERT_EQ(run.importer->readAttributes(), 0);
    EXPECT_EQ(run.importer->getAttCount(), 12);
    // Twelve flags from each read. Index 1 still finds the flag cleared before the second read, as
    // the next check but one shows.
    EXPECT_EQ(run.importer->getIncludeCount(), 24);
    EXPECT_EQ(run.importer->isIncluded(1), 0);
}

TEST(SpssImport, SymbolicValuesInFirstSeenOrder) {
    SpssRun run(fixture("cases.sav"));
    ASSERT_EQ(run.importer->readAttributes(), 0);
    // The second round must give the same two values and one name, so an update replaces the
    // earlier list and does not add to it.
    for (int twice = 0; twice < 2; ++twice) {
        ASSERT_EQ(run.importer->UpdateSymbolicValues("word"), 0);
        ASSERT_EQ(run.importer->getOrderNames().getCount(), 1);
        KVStrList* values = run.importer->getOrderValues("word");
        ASSERT_NE(values, nullptr);
        // The second case holds " A", which joins "a": blanks around a value and its case do not
        // make a new one. The spelling seen first is kept.
        ASSERT_EQ(values->getCount(), 2);
        EXPECT_STREQ((*values)[0], "a");
        EXPECT_STREQ((*values)[1], "b");
    }
    // Numbers that six digits would merge stay apart.
    ASSERT_EQ(run.importer->UpdateSymbolicValues("close"), 0);
    KVStrList* close = run.importer->getOrderValues("close");
    // With six digits the first two would both be "1" and the list would have only two entries.
    ASSERT_EQ(close->getCount(), 3);
    EXPECT_STREQ((*close)[0], "1.0000001");
    EXPECT_STREQ((*close)[1], "1.0000002");
    EXPECT_STREQ((*close)[2], "1234567.891");
    EXPECT_NE(run.importer->UpdateSymbolicValues("nothing"), 0);
    EXPECT_GE(run.importError.getMessages().getCount(), 1);
}

TEST(SpssConversion, ConvertsEveryCompressionToTheSameDataFile) {
    std::string first;
    for (const char* file : kCompressions) {
        SCOPED_TRACE(file);
        ScratchDir dir;
        SpssRun run(fixture(file));
        ASSERT_EQ(run.importer->readAttributes(), 0);
        // Makes weight the case weights, which takes it out of the 12 variables.
        run.importer->setFrequency(run.index("weight"));
        // Turns a real variable symbolic, so its numbers are listed as texts and coded by
        // position.
        run.setType("close", 0);
        std::string target = dir.file("out.vrd");
        ASSERT_EQ(run.convert(target), 0) << firstMessage(run.conversionError);
        EXPECT_EQ(run.conversionError.getMessages().getCount(), 0);
        const KVAttributeArray& a = *run.importer->getAttributeArray();
        ASSERT_EQ(a.names.getCount(), 11); // the weight is no object
        // The first file's output is the reference, and an empty string means there is none yet.
        // Later files must match it byte for byte.
        if (first.empty())
            first = readBytes(target);
        else
            EXPECT_EQ(readBytes(target), first);

        // Indexes are looked up after the conversion. With weight gone the array ends at 10, while
        // answer stood at 11 before.
        const int32_t word = run.index("word"), close = run.index("close");
        ASSERT_EQ(a.valueNames[word]->getCount(), 2);
        EXPECT_STREQ((*a.valueNames[word])[0], "a");
        ASSERT_EQ(a.valueNames[close]->getCount(), 3);
        // Builds 30 times 10 digits, the 300 characters that the reader test also expects of note.
        std::string digits;
        for (int i = 0; i < 30; ++i)
            digits += "0123456789";
        EXPECT_EQ(std::string((*a.valueNames[run.index("note")])[0]), digits);
        // The user-missing code 9 is an ordinary value.
        EXPECT_EQ((*a.ranges[run.index("answer")])[1], 9);

        KVError dbError;
        KVDataBase db(&dbError);
        // The written file is read back with the same attribute array, whose value lists give the
        // codes their meaning.
        ASSERT_EQ(db.create(a, target.c_str()), 0) << firstMessage(dbError);
        ASSERT_EQ(db.getExamplesNumber(0), 5);
        T_KVList<int> codes;
        ASSERT_EQ(db.getValueList(word, 0, codes), 0);
        // Codes are positions in the value list: "a" and " A" are both 0 and "b" is 1. INT32_MIN
        // marks an unknown value.
        const int expectedWords[] = {0, 0, 0, 1, INT32_MIN};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(codes[i], expectedWords[i]);
        ASSERT_EQ(db.getValueList(close, 0, codes), 0);
        EXPECT_EQ(codes[0], 0);
        EXPECT_EQ(codes[1], 1);
        EXPECT_EQ(codes[2], 0);
        EXPECT_EQ(codes[3], INT32_MIN); // system-missing
        T_KVList<double> reals;
        ASSERT_EQ(db.getValueList(run.index("amount"), 0, reals), 0);
        EXPECT_EQ(reals[0], 1.5);
        // A missing real has its own marker and must be tested with isUnknownReal.
        EXPECT_TRUE(isUnknownReal(reals[1]));
        ASSERT_EQ(db.getValueList(run.index("span"), 0, reals), 0);
        EXPECT_NEAR(reals[0], 5410 / 86400.0, 1e-9); // 1 day 01:30:10.9: the day is dropped
        T_KVList<double> weights;
        ASSERT_EQ(db.getFrequencies(0, weights), 0);
        const double expectedWeights[] = {2, 1, 1, 0.5, 3}; // system-missing weighs 1
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(weights[i], expectedWeights[i]);
    }
}

TEST(SpssConversion, ProgressAboutFiftyTimesAPass) {
    // With 49 cases each one is reported, 49 times a pass. With 100 each second one is, 50 times.
    struct Case {
        const char* file;
        int32_t cases;
        int32_t step;
    } cases[] = {{"count49.sav", 49, 1}, {"count100.sav", 100, 2}};
    for (const Case& k : cases) {
        ScratchDir dir;
        SpssRun run(fixture(k.file));
        ASSERT_EQ(run.importer->readAttributes(), 0);
        ASSERT_EQ(run.convert(dir.file("out.vrd")), 0);
        std::vector<int> pass;
        // Percentages are cut to whole numbers: case 1 of 49 reports 2, and the last, case 48,
        // reports 97.
        for (int32_t i = 0; i < k.cases; i += k.step)
            pass.push_back(static_cast<int>(i * 100 / k.cases));
        std::vector<int> expected = pass;
        expected.push_back(0); // CreateDataFile's own report
        expected.insert(expected.end(), pass.begin(), pass.end());
        // The full sequence for 100 cases is 50 reports, the single 0, and 50 again, 101 in all.
        EXPECT_EQ(run.answers.seen, expected) << k.file;
    }
}

TEST(SpssConversion, NoCasesAreRefused) {
    ScratchDir dir;
    SpssRun run(fixture("empty.sav"));
    ASSERT_EQ(run.opened, 0);
    ASSERT_EQ(run.importer->readAttributes(), 0);
    run.makeConversion();
    // Opening and reading the variables succeed; only the first pass finds that there are no
    // cases. A stop by the user also returns 1, so the message is what tells the two apart.
    EXPECT_EQ(run.conversion->CompleteAttributeArray(), 1);
    // Reported where the caller of the conversion looks, not as a silent stop.
    ASSERT_EQ(run.conversionError.getMessages().getCount(), 1);
    EXPECT_STREQ(firstMessage(run.conversionError),
                 "Orevane cannot handle this file version.\nSelect a newer version of the file.");
    // After a failed first pass the second must refuse as well and create nothing.
    EXPECT_EQ(run.conversion->CreateDataFile(dir.file("out.vrd").c_str()), 1);
    EXPECT_FALSE(std::ifstream(dir.file("out.vrd")).good());
}

// Compressed (count49) and uncompressed (cases) files whose header gives the case count as -1.
TEST(SpssConversion, AnUnknownCaseCountIsCounted) {
    for (const char* name : {"count49.sav", "cases.sav"}) {
        SCOPED_TRACE(name);
        ScratchDir dir;
        const std::string good = readBytes(fixture(name));
        std::string bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[80 + i] = '\xFF'; // the header's case count: -1
        std::string files[2];
        int n = 0;
        // Both files are written before the loop starts, the untouched one first, so files[0] is
        // the reference.
        for (const std::string& source :
             {dir.write("known.sav", good), dir.write("minus.sav", bytes)}) {
            SCOPED_TRACE(source);
            SpssRun run(source);
            ASSERT_EQ(run.opened, 0);
            ASSERT_EQ(run.importer->readAttributes(), 0);
            std::string target = dir.file("out" + std::to_string(n) + ".vrd");
            ASSERT_EQ(run.convert(target), 0) << firstMessage(run.conversionError);
            files[n++] = readBytes(target);
        }
        // Equal bytes show that a counted number of cases leads to the same output as one given in
        // the header.
        EXPECT_EQ(files[1], files[0]);
    }
}

TEST(SpssConversion, StopAndRefusalsLeaveNoDataFile) {
    ScratchDir dir;
    std::string source = dir.write("s.sav", readBytes(fixture("count100.sav")));
    {
        SpssRun run(source);
        ASSERT_EQ(run.importer->readAttributes(), 0);
        // 50 reports in the first pass, one from CreateDataFile and ten in the second make 61
        // answers.
        run.answers.answers = std::vector<int>(50 + 1 + 10, 1);
        run.answers.answers.back() = 0; // stop inside the second pass
        EXPECT_EQ(run.convert(dir.file("out.vrd")), 1);
        EXPECT_EQ(run.conversionError.getMessages().getCount(), 0);
        // Only the source is left, so neither a partial output nor a helper file stays behind.
        EXPECT_EQ(dir.files(), std::vector<std::string>{"s.sav"});
    }
    {
        SpssRun run(source);
        ASSERT_EQ(run.importer->readAttributes(), 0);
        // Writing onto the source is refused with one message, and the comparison below shows that
        // its bytes are untouched.
        EXPECT_EQ(run.convert(source), KVDBConversion::kSameAsSource);
        EXPECT_EQ(run.conversionError.getMessages().getCount(), 1);
        EXPECT_EQ(readBytes(source), readBytes(fixture("count100.sav")));
        EXPECT_EQ(dir.files(), std::vector<std::string>{"s.sav"});
    }
    {
        // The file is cut short between the wizard and the conversion.
        SpssRun run(source);
        ASSERT_EQ(run.importer->readAttributes(), 0);
        std::string bytes = readBytes(source);
        // This block damages the shared source, so it has to stay the last one.
        dir.write("s.sav", bytes.substr(0, bytes.size() - 50));
        EXPECT_NE(run.convert(dir.file("out.vrd")), 0);
        EXPECT_EQ(run.conversionError.getMessages().getCount(), 1);
        EXPECT_EQ(dir.files(), std::vector<std::string>{"s.sav"});
    }
}
