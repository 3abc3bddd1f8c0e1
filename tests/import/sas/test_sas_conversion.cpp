/*
 * Drives SAS imports from source file to finished data file and reads the result back through
 * KVDataBase. SasRun creates the importer through the factory, opens the source and reads its
 * attributes. A test may then change types or choose a weight before it runs the passes, either
 * through convert or as makeConversion, CompleteAttributeArray and CreateDataFile in that order.
 * The dictionary completed on the way is also what decodes the written file. Messages of a run
 * gather in its error object, so tests that look at several steps clear it in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ConversionRun.h"
#include "SasTestFiles.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "import/KVImportFactory.h"
#include "import/sas/KVSasConversion.h"
#include "import/sas/KVSasDatabase.h"
#include "import/sas/KVSasTransImport.h"
#include "import/sas/KVSasWinImport.h"

namespace {

// One import of a SAS file.
struct SasRun : ConversionRun<KVDBImport> {
    // Checks with EXPECT because the fatal ASSERT macros contain a return and cannot be used in a
    // constructor. A failed open is therefore reported but does not stop the test.
    explicit SasRun(const std::string& source) {
        // The search covers the whole path, so a transport file must not lie in a directory with
        // ".ssd" in its name.
        const bool win = source.find(".ssd") != std::string::npos;
        CImportSettings s{win ? kImportSASWin : kImportSASTransport, 0, "",
                          CImportSettings::kNoTable};
        importer.reset(KVCreateDBImport(s, &error));
        importer->setOldDatabasePath(source.c_str());
        EXPECT_EQ(importer->openFile(source.c_str()), 0);
        EXPECT_EQ(importer->readAttributes(), 0);
    }
    const KVAttributeArray& dictionary() { return *importer->getAttributeArray(); }
    // An empty list gives an empty text, so this can be streamed into an assertion whether or not
    // there was a message.
    std::string firstMessage() const {
        return error.getMessages().getCount() ? error.getMessages()[0] : "";
    }
};

// Copies the value names of attribute i into strings, so that a test compares their contents and
// order in one step. The position in the result is the code stored in the data file.
std::vector<std::string> valueNames(const KVAttributeArray& a, int32_t i) {
    std::vector<std::string> out;
    for (int32_t k = 0; k < a.valueNames[i]->getCount(); ++k)
        out.push_back((*a.valueNames[i])[k]);
    return out;
}

} // namespace

TEST(SasConversion, FactoriesChooseTheSasClasses) {
    KVError error;
    CImportSettings win{kImportSASWin, 0, "", CImportSettings::kNoTable};
    CImportSettings trans{kImportSASTransport, 0, "", CImportSettings::kNoTable};
    std::unique_ptr<KVDBImport> a(KVCreateDBImport(win, &error));
    std::unique_ptr<KVDBImport> b(KVCreateDBImport(trans, &error));
    // dynamic_cast yields null both for another class and for a null pointer, so a factory that
    // created nothing fails here too.
    EXPECT_NE(dynamic_cast<KVSasWinImport*>(a.get()), nullptr);
    EXPECT_NE(dynamic_cast<KVSasTransImport*>(b.get()), nullptr);
    // Locals are destroyed in reverse order: the conversions go before the importers they were
    // made from, and the error object goes last.
    std::unique_ptr<KVDBConversion> ca(KVCreateDBConversion(a.get(), nullptr, nullptr, &error));
    std::unique_ptr<KVDBConversion> cb(KVCreateDBConversion(b.get(), nullptr, nullptr, &error));
    EXPECT_NE(dynamic_cast<KVSasConversion*>(ca.get()), nullptr);
    EXPECT_NE(dynamic_cast<KVSasConversion*>(cb.get()), nullptr);
    EXPECT_EQ(error.getMessages().getCount(), 0);
}

TEST(SasConversion, TransportRoundTripThroughTheDataBase) {
    ScratchDir dir;
    SasRun run(sasFixture("values.xpt"));
    ASSERT_EQ(run.importer->getAttCount(), 6);
    // The type codes follow the kinds of the SAS variables: 3 for a real, 0 for text, 4 for a
    // date, 5 for a time and 6 for a date with time.
    const int32_t types[] = {3, 0, 4, 5, 6, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(run.importer->getAttType(i), types[i]) << i;
    std::string target = dir.file("out.vrd");
    ASSERT_EQ(run.convert(target), 0) << run.firstMessage();
    EXPECT_EQ(run.error.getMessages().getCount(), 0);

    const KVAttributeArray& a = run.dictionary();
    EXPECT_STREQ(a.labels[0], "A number");
    EXPECT_STREQ(a.labels[1], "Some text");
    EXPECT_STREQ(a.labels[2], "born"); // no SAS label: the name
    // Trimmed, compared ignoring case, first spelling kept; blanks are no value.
    EXPECT_EQ(valueNames(a, 1), (std::vector<std::string>{"ab", "x"}));
    // The numbers are 1.5, missing, -2, 100 and 0.1. The missing one must not widen the range,
    // which therefore runs from -2 to 100.
    EXPECT_DOUBLE_EQ((*a.ranges[0])[0], -2);
    EXPECT_DOUBLE_EQ((*a.ranges[0])[1], 100);
    // The lower end 0 is the genuine date of the fourth record. The third record is the one
    // without a date, and it does not count.
    EXPECT_DOUBLE_EQ((*a.ranges[2])[0], 0);
    EXPECT_DOUBLE_EQ((*a.ranges[2])[1], 36585);
    EXPECT_DOUBLE_EQ((*a.ranges[4])[0], -1.75);

    KVError dbError;
    KVDataBase db(&dbError);
    // The file is opened with the dictionary that the conversion completed, since the codes read
    // below are positions in its value lists.
    ASSERT_EQ(db.create(a, target.c_str()), 0);
    EXPECT_EQ(db.getExamplesNumber(0), 5);
    T_KVList<double> reals;
    ASSERT_EQ(db.getValueList(0, 0, reals), 0);
    EXPECT_DOUBLE_EQ(reals[0], 1.5);
    EXPECT_TRUE(isUnknownReal(reals[1]));
    T_KVList<int> codes;
    ASSERT_EQ(db.getValueList(1, 0, codes), 0);
    // The stored texts are "ab", "x", blank, blank and "X" once trimmed. With the list "ab", "x"
    // they become 0, 1, unknown, unknown and 1, and INT32_MIN marks the unknown ones.
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 1);
    EXPECT_EQ(codes[2], INT32_MIN);
    EXPECT_EQ(codes[4], 1);
    ASSERT_EQ(db.getValueList(4, 0, reals), 0);
    EXPECT_DOUBLE_EQ(reals[1], 21914.5);
    EXPECT_TRUE(isUnknownReal(reals[2]));
    // .A and .Z are unknown, not numbers.
    ASSERT_EQ(db.getValueList(5, 0, reals), 0);
    EXPECT_DOUBLE_EQ(reals[0], 1);
    EXPECT_TRUE(isUnknownReal(reals[1]));
    EXPECT_TRUE(isUnknownReal(reals[2]));
    EXPECT_TRUE(isUnknownReal(reals[3]));
    // A stored zero stays a number and must not be confused with the missing values before it.
    EXPECT_DOUBLE_EQ(reals[4], 0);
    EXPECT_EQ(dbError.getMessages().getCount(), 0);
    EXPECT_EQ(dir.files().size(), 1u); // no temporary left
}

TEST(SasConversion, WindowsDataSetWithAValueOrderAndAWeight) {
    ScratchDir dir;
    SasRun run(sasFixture("new.ssd"));
    ASSERT_EQ(run.importer->getAttCount(), 6);
    EXPECT_STREQ(run.importer->getAttName(1), "NAME");
    // The type is changed before the values are gathered and before any pass runs.
    run.setType(1, 1);
    // The name is given in lower case here and in upper case below; both must find the same
    // variable.
    ASSERT_EQ(run.importer->UpdateSymbolicValues("name"), 0);
    KVStrList* order = run.importer->getOrderValues("NAME");
    ASSERT_NE(order, nullptr);
    // The names repeat as "ab", "x", "X", blank, "zed". Ignoring case and blanks leaves three
    // values, listed in the order of their first appearance.
    ASSERT_EQ(order->getCount(), 3);
    EXPECT_STREQ((*order)[0], "ab");
    EXPECT_STREQ((*order)[1], "x");
    // The null pointer ends the argument list. The order is deliberately the reverse of the
    // gathered one, so the codes checked later show which of the two was used.
    order->set("zed", "x", "ab", nullptr);
    // A second gathering refills the list rather than doubling it.
    ASSERT_EQ(run.importer->UpdateSymbolicValues("NAME"), 0);
    EXPECT_EQ(run.importer->getOrderValues("NAME")->getCount(), 3);
    // The gathering just above refilled the list, so the wanted order has to be set once more
    // before the conversion.
    run.importer->getOrderValues("NAME")->set("zed", "x", "ab", nullptr);
    run.setType(0, 2);
    run.importer->setFrequency(3); // SCORE weighs each record
    std::string target = dir.file("out.vrd");
    ASSERT_EQ(run.convert(target), 0) << run.firstMessage();

    const KVAttributeArray& a = run.dictionary();
    // Six variables become five because the weight is no attribute of the result. Those behind it
    // move down by one, so WHEN now stands at index 3, where SCORE was.
    ASSERT_EQ(a.getCount(), 5);
    // After the weight left, every object keeps its own variable's label.
    EXPECT_STREQ(a.labels[1], "Name of the person");
    EXPECT_STREQ(a.labels[2], "Birth date");
    EXPECT_STREQ(a.labels[3], "WHEN");
    EXPECT_EQ(valueNames(a, 1), (std::vector<std::string>{"zed", "x", "ab"}));
    KVError dbError;
    KVDataBase db(&dbError);
    ASSERT_EQ(db.create(a, target.c_str()), 0);
    ASSERT_EQ(db.getExamplesNumber(0), 70);
    T_KVList<int> codes;
    ASSERT_EQ(db.getValueList(1, 0, codes), 0);
    // With the order "zed", "x", "ab" the first five records hold "ab", "x", "X", blank and "zed",
    // which gives 2, 1, 1, unknown and 0.
    EXPECT_EQ(codes[0], 2);
    EXPECT_EQ(codes[1], 1);
    EXPECT_EQ(codes[2], 1);
    EXPECT_EQ(codes[3], INT32_MIN);
    EXPECT_EQ(codes[4], 0);
    ASSERT_EQ(db.getValueList(0, 0, codes), 0);
    // The integer in record i is i + 1, except that it is missing where i % 7 is 3. Record 69
    // therefore holds 70 and record 3 is unknown.
    EXPECT_EQ(codes[69], 70);
    EXPECT_EQ(codes[3], INT32_MIN);
    T_KVList<double> weights;
    ASSERT_EQ(db.getFrequencies(0, weights), 0);
    // Weights repeat as 100, 2.5, missing, -7. A missing weight counts as 1, while a negative one
    // is passed on unchanged.
    EXPECT_DOUBLE_EQ(weights[0], 100);
    EXPECT_DOUBLE_EQ(weights[1], 2.5);
    EXPECT_DOUBLE_EQ(weights[2], 1); // missing weight
    EXPECT_DOUBLE_EQ(weights[3], -7);
}

TEST(SasConversion, IntegersTruncateAndPaddedTextsParse) {
    ScratchDir dir;
    {
        SasRun run(sasFixture("weights.xpt"));
        run.importer->setFrequency(0);
        // Before the conversion the index still counts the weight at 0. Once the weight has left,
        // the same variable is read back at index 1.
        run.setType(2, 2);
        std::string target = dir.file("w.vrd");
        ASSERT_EQ(run.convert(target), 0) << run.firstMessage();
        const KVAttributeArray& a = run.dictionary();
        EXPECT_STREQ(a.labels[0], "Grade");
        EXPECT_STREQ(a.labels[1], "Count");
        KVError e;
        KVDataBase db(&e);
        ASSERT_EQ(db.create(a, target.c_str()), 0);
        T_KVList<int> codes;
        ASSERT_EQ(db.getValueList(1, 0, codes), 0);
        EXPECT_EQ(codes[0], 2);
        EXPECT_EQ(codes[1], -2);
        EXPECT_EQ(codes[2], INT32_MIN);
        EXPECT_EQ(codes[3], INT32_MIN); // 1e12 is no 32-bit integer
        T_KVList<double> weights;
        ASSERT_EQ(db.getFrequencies(0, weights), 0);
        EXPECT_DOUBLE_EQ(weights[0], 2);
        EXPECT_DOUBLE_EQ(weights[1], 1);
        EXPECT_DOUBLE_EQ(weights[2], 0.5);
    }
    // The same text column is converted once to integers and once to reals. Its second value comes
    // out as 3 in the first case and as 3.5 in the second, while texts that give no number are
    // unknown in both.
    struct Case {
        int32_t type;
        std::vector<double> values; // nan: unknown
    } cases[] = {
        {2, {12, 3, NAN, NAN, -4}},
        {3, {12, 3.5, NAN, NAN, -4}},
    };
    for (const Case& c : cases) {
        // Each case needs its own run, because types have to be set on a freshly read dictionary
        // before the passes.
        SasRun run(sasFixture("texts.xpt"));
        run.setType(0, c.type);
        run.setType(1, 4);
        std::string target = dir.file("t.vrd");
        ASSERT_EQ(run.convert(target), 0) << run.firstMessage();
        KVError e;
        KVDataBase db(&e);
        ASSERT_EQ(db.create(run.dictionary(), target.c_str()), 0);
        for (int i = 0; i < 5; ++i) {
            double v;
            if (c.type == 2) {
                T_KVList<int> codes;
                ASSERT_EQ(db.getValueList(0, 0, codes), 0);
                // Both storage forms mark the unknown value differently. Mapping both marks to NaN
                // lets one table of expected values serve the two types.
                v = codes[i] == INT32_MIN ? NAN : codes[i];
            } else {
                T_KVList<double> reals;
                ASSERT_EQ(db.getValueList(0, 0, reals), 0);
                v = isUnknownReal(reals[i]) ? NAN : reals[i];
            }
            // NaN is not equal to itself, so an unknown value needs a test of its own instead of a
            // comparison.
            if (std::isnan(c.values[i]))
                EXPECT_TRUE(std::isnan(v)) << c.type << " " << i;
            else
                EXPECT_DOUBLE_EQ(v, c.values[i]) << c.type << " " << i;
        }
        T_KVList<double> days;
        ASSERT_EQ(db.getValueList(1, 0, days), 0);
        // Dates are day numbers in which 36526 is 1 January 2000. These two are therefore 2
        // January 2000 and 31 December 1999.
        EXPECT_DOUBLE_EQ(days[0], 36527);
        EXPECT_DOUBLE_EQ(days[1], 36525);
        EXPECT_TRUE(isUnknownReal(days[2]));
        EXPECT_TRUE(isUnknownReal(days[4])); // no 30 February
    }
}

TEST(SasConversion, EmptyTransportFileMakesADataFileWithoutRecords) {
    ScratchDir dir;
    SasRun run(sasFixture("empty.xpt"));
    ASSERT_EQ(run.importer->getAttCount(), 2);
    run.makeConversion();
    // The passes are called one by one, so that the value list can be looked at after the first
    // and before anything is written.
    ASSERT_EQ(run.conversion->CompleteAttributeArray(), 0);
    EXPECT_EQ(run.dictionary().valueNames[1]->getCount(), 0);
    std::string target = dir.file("out.vrd");
    ASSERT_EQ(run.conversion->CreateDataFile(target.c_str()), 0);
    KVError e;
    KVDataBase db(&e);
    // A file without records must still be complete enough to be opened again; the message is
    // shown if it is not.
    ASSERT_EQ(db.create(run.dictionary(), target.c_str()), 0)
        << (e.getMessages().getCount() ? e.getMessages()[0] : "");
    EXPECT_EQ(db.getExamplesNumber(0), 0);
}

TEST(SasConversion, TruncatedSourceFailsThePassesButNotTheValueList) {
    ScratchDir dir;
    std::string b = readBytes(sasFixture("values.xpt"));
    // The cut keeps the 1600 bytes before the observations, two whole records of 44 bytes and 10
    // bytes of the third.
    std::string source = dir.write("cut.xpt", b.substr(0, 1600 + 2 * 44 + 10));
    SasRun run(source);
    // Gathering values for the list succeeds with what could be read, but the truncation is still
    // reported as a message. The two whole records supply "ab" and "x".
    ASSERT_EQ(run.importer->UpdateSymbolicValues("txt"), 0);
    EXPECT_EQ(run.importer->getOrderValues("txt")->getCount(), 2);
    EXPECT_EQ(run.firstMessage(), "The file seems to be truncated.");
    // The stream failed on the short read: closing it is no stop and no error.
    EXPECT_EQ(run.importer->closeDB(), 0);
    // Without clearing, the message left by the gathering would satisfy the check on the next
    // pass.
    run.error.clear();
    run.makeConversion();
    EXPECT_EQ(run.conversion->CompleteAttributeArray(), KVSasDatabase::kTruncated);
    EXPECT_EQ(run.firstMessage(), "The file seems to be truncated.");
    run.error.clear();
    // The second pass is started although the first one failed, and it has to find the truncation
    // by itself and report it once.
    EXPECT_EQ(run.conversion->CreateDataFile(dir.file("out.vrd").c_str()),
              KVSasDatabase::kTruncated);
    EXPECT_EQ(run.error.getMessages().getCount(), 1);
    // The one remaining file is the cut source: neither a partial target nor a temporary may stay
    // behind.
    EXPECT_EQ(dir.files().size(), 1u);
}

TEST(SasConversion, StopsAndBadTargetsLeaveNothingBehind) {
    ScratchDir dir;
    // The source is a copy in the scratch directory because the last block overwrites it.
    std::string source = dir.write("s.ssd", readBytes(sasFixture("new.ssd")));
    // The target already has contents, so the test can tell an untouched file from one that was
    // emptied or replaced.
    std::string target = dir.write("out.vrd", "precious");
    // Stop at the report before the second pass, then inside it.
    for (std::vector<int> answers : {std::vector<int>{0}, std::vector<int>{1, 1, 1, 0}}) {
        SasRun run(source);
        run.makeConversion();
        ASSERT_EQ(run.conversion->CompleteAttributeArray(), 0);
        // The answers are set after the first pass and so apply to the second one alone. An answer
        // of 0 stops: {0} stops at the first report and {1, 1, 1, 0} at the fourth.
        run.answers.answers = answers;
        run.answers.seen.clear();
        EXPECT_EQ(run.conversion->CreateDataFile(target.c_str()), KVDBConversion::kAborted);
        // A stop asked for by the user is told by the return code alone and leaves no message.
        EXPECT_EQ(run.error.getMessages().getCount(), 0);
        EXPECT_EQ(readBytes(target), "precious");
        EXPECT_EQ(dir.files().size(), 2u);
    }
    {
        SasRun run(source);
        run.makeConversion();
        // Here the answers are in place before the first pass, which goes on after one report and
        // stops at the second.
        run.answers.answers = {1, 0};
        EXPECT_EQ(run.conversion->CompleteAttributeArray(), KVDBConversion::kAborted);
        EXPECT_EQ(run.error.getMessages().getCount(), 0);
    }
    {
        SasRun run(source);
        // The path names the source in another spelling, which a plain comparison of the two
        // strings would not notice. Writing to it would destroy the data being read.
        EXPECT_EQ(run.convert(dir.path() + "/./s.ssd"), KVDBConversion::kSameAsSource);
        EXPECT_EQ(readBytes(source), readBytes(sasFixture("new.ssd")));
        EXPECT_EQ(dir.files().size(), 2u);
    }
    {
        // The source turned bad between the wizard and the conversion.
        SasRun run(source);
        run.makeConversion();
        dir.write("s.ssd", "not a data set");
        EXPECT_EQ(run.conversion->CompleteAttributeArray(), KVSasDatabase::kFormat);
        EXPECT_EQ(run.firstMessage(), "Invalid file format.");
    }
}

TEST(SasConversion, ReportsProgressAboutFiftyTimesAPass) {
    ScratchDir dir;
    SasRun run(sasFixture("new.ssd"));
    run.makeConversion();
    ASSERT_EQ(run.conversion->CompleteAttributeArray(), 0);
    // The reports are copied before the list is cleared, so that the two passes can be compared
    // separately.
    std::vector<int> first = run.answers.seen;
    run.answers.seen.clear();
    ASSERT_EQ(run.conversion->CreateDataFile(dir.file("out.vrd").c_str()), 0);
    std::vector<int> second = run.answers.seen;
    EXPECT_EQ(first.size(), 70u); // one report per record below 50 records a step
    // The second pass reports 0 before it gets on with its work. Within a pass the numbers may
    // repeat but must not fall.
    EXPECT_EQ(second.front(), 0);
    for (const std::vector<int>* pass : {&first, &second})
        for (size_t i = 1; i < pass->size(); ++i)
            EXPECT_LE((*pass)[i - 1], (*pass)[i]);
}
