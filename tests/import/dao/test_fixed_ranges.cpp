// The fixed-width conversion on one thread against many, and against the data-access passes
// it reads like.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "DaoTestSource.h"
#include "ImportTestFiles.h"
#include "data/KVAttributeArray.h"
#include "data/KVDataBase.h"
#include "import/dao/KVFixedTextConversion.h"

namespace {

// The widths add up to 48, the length of a full line without its line end. The section name must
// match the file name, so each test writes its lines to data.txt.
const char kLayout[] = "[data.txt]\nColNameHeader=True\nFormat=FixedLength\n"
                       "Col1=Id Integer Width 7\nCol2=Name Char Width 6\n"
                       "Col3=Amount Float Width 8\nCol4=When Date Width 10\n"
                       "Col5=Flag Bit Width 5\nCol6=Count Integer Width 4\n"
                       "Col7=Code Char Width 4\nCol8=Weight Float Width 4\n";

// Lines of every kind: short ones, blanks, letter cases, values that are no numbers or
// dates, CR LF and LF, and empty lines.
std::string fixedFile(int lines, unsigned seed) {
    // The standard fixes the sequence mt19937 gives for a seed, so the same arguments make the
    // same file on each run.
    std::mt19937 random(seed);
    const char* names[] = {"ann", "Ann", "BOB", "bob", "  cy", "", "dé", "e f"};
    const char* amounts[] = {"  12.5", "-3", "", "x1", "1e3", "  7.25 ", "0.1", "99999999"};
    const char* dates[] = {"2000-01-01", "1999-12-31", "", "soon", "2020-02-29", "1899-12-30"};
    const char* flags[] = {"true", "0", "FALSE", "-1", "", "maybe"};
    const char* counts[] = {"12", "-7", "", "3.5", "abc", "9999"};
    // The header says Cnt and Wt where the layout says Count and Weight. The tests look the fields
    // up by the layout's names.
    std::string text = "Id     Name  Amount  When      Flag Cnt Code Wt\r\n";
    auto pad = [&](const std::string& v, size_t width) {
        // Cuts or fills to exactly the column's width, as one byte more or less would shift the
        // columns after it. Widths count bytes, so the é of "dé" takes two in UTF-8.
        std::string f = v.substr(0, width);
        f.resize(width, ' ');
        text += f;
    };
    for (int r = 0; r < lines; ++r) {
        pad(std::to_string(r % 1000 ? r : -r), 7);
        pad(names[random() % 8], 6);
        pad(amounts[random() % 8], 8);
        pad(dates[random() % 6], 10);
        pad(flags[random() % 6], 5);
        pad(counts[random() % 6], 4);
        pad("c" + std::to_string(random() % 300), 4);
        // Some lines stop short of their last columns.
        if (random() % 7) pad(std::to_string(1 + random() % 3), 4);
        text += random() % 2 ? "\r\n" : "\n";
        // About one line in forty is followed by two empty ones, which must not become records.
        if (random() % 40 == 0) text += "\n\r\n";
    }
    return text;
}

// What two conversions are compared by. When code is not 0, bytes and dictionary stay empty.
struct Result {
    int code = 0;
    std::string bytes;
    std::vector<std::string> dictionary;
    std::string messages;
};

// serial: the data-access passes, not the fixed-width one.
Result convert(const ScratchDir& dir, const std::string& path, int threads, bool serial,
               bool weighted) {
    // The source has to be open before fields can be found by name, and the types and the weight
    // are set before the first pass, which depends on them.
    DaoRun run(kImportFixedText, "Text;", 11);
    Result out;
    EXPECT_EQ(run.open(path, "data#txt"), 0) << run.messages();
    run.setType(run.find("Code"), 1); // ordered, its values in the file's order
    run.setType(run.find("Count"), 0);
    if (weighted) run.importer->setFrequency(run.find("Weight"));
    if (serial) {
        run.conversion = std::make_unique<KVDaoConversion>(run.importer.get(), Answers::call,
                                                           &run.answers, &run.error);
    } else {
        // The thread count is set through the derived pointer before run.conversion takes
        // ownership of the object.
        auto* fixed =
            new KVFixedTextConversion(run.importer.get(), Answers::call, &run.answers, &run.error);
        fixed->setThreadCount(threads);
        run.conversion.reset(fixed);
    }
    // The s keeps the data-access output apart from the fixed-width one on the same thread count:
    // out1s.vrd and out1.vrd.
    const std::string target =
        dir.file("out" + std::to_string(threads) + (serial ? "s" : "") + ".vrd");
    out.code = run.convert(target);
    out.messages = run.messages();
    if (out.code) return out;
    out.bytes = readBytes(target);
    const KVAttributeArray& a = *run.importer->getAttributeArray();
    for (int32_t i = 0; i < a.names.getCount(); ++i) {
        // The name with its colon marks where an attribute begins, so a value that moved from one
        // attribute to the next makes the lists differ.
        out.dictionary.push_back(std::string(a.names[i]) + ":");
        for (int32_t v = 0; v < a.valueNames[i]->getCount(); ++v)
            out.dictionary.push_back((*a.valueNames[i])[v]);
        // std::to_string writes six decimals, so the ranges are compared only to that precision.
        // The data file is compared byte for byte.
        for (int32_t v = 0; v < a.ranges[i]->getCount(); ++v)
            out.dictionary.push_back(std::to_string((*a.ranges[i])[v]));
    }
    return out;
}

} // namespace

TEST(FixedRanges, TheDataFileIsTheSameOnOneThreadAndOnMany) {
    ScratchDir dir;
    dir.write("schema.ini", kLayout);
    // A small file against the data-access passes, value for value; then over five
    // megabytes, several windows on one thread and one on many.
    for (int lines : {20000, 110000}) {
        const std::string path = dir.write("data.txt", fixedFile(lines, 5));
        // With 20000 lines the reference comes from the data-access passes, with 110000 from the
        // fixed-width conversion on one thread.
        const Result first = convert(dir, path, 1, lines < 100000, true);
        ASSERT_EQ(first.code, 0) << first.messages;
        // Keeps the comparisons below from passing on outputs that are equal but nearly empty.
        EXPECT_GT(first.bytes.size(), static_cast<size_t>(lines) * 30);
        for (int threads : {1, 3, 8}) {
            const Result r = convert(dir, path, threads, false, true);
            ASSERT_EQ(r.code, 0) << r.messages;
            // EXPECT_TRUE rather than EXPECT_EQ, which would print both files, megabytes long, on
            // a mismatch.
            EXPECT_TRUE(r.bytes == first.bytes) << lines << " " << threads;
            EXPECT_EQ(r.dictionary, first.dictionary) << lines << " " << threads;
        }
    }
}

TEST(FixedRanges, ALineLongerThanAWindowIsTheSameErrorOnAnyThreadCount) {
    ScratchDir dir;
    dir.write("schema.ini", kLayout);
    std::string text = fixedFile(20000, 9);
    // The long line, 5242880 bytes of x, comes after 20000 ordinary ones, so the error is met with
    // valid lines already before it.
    text += std::string(5u << 20, 'x') + "\n" + fixedFile(10, 2).substr(50);
    const std::string path = dir.write("data.txt", text);
    for (int threads : {1, 6}) {
        const Result r = convert(dir, path, threads, false, false);
        EXPECT_EQ(r.code, KVDBConversion::kError) << threads;
        EXPECT_NE(r.messages.find("data.txt has a line longer than"), std::string::npos)
            << r.messages;
    }
}

TEST(FixedRanges, AStopLeavesNoDataFileAndAChangedFileIsReadAgain) {
    ScratchDir dir;
    dir.write("schema.ini", kLayout);
    const std::string path = dir.write("data.txt", fixedFile(3000, 4));
    const std::string target = dir.file("out.vrd");
    {
        DaoRun run(kImportFixedText, "Text;", 11);
        ASSERT_EQ(run.open(path, "data#txt"), 0) << run.messages();
        auto* fixed =
            new KVFixedTextConversion(run.importer.get(), Answers::call, &run.answers, &run.error);
        fixed->setThreadCount(3);
        run.conversion.reset(fixed);
        ASSERT_EQ(run.conversion->CompleteAttributeArray(), 0) << run.messages();
        // Stopped at the second report of the second pass.
        run.answers.answers.assign(run.answers.seen.size() + 1, 1);
        // An answer of 1 goes on and 0 stops. The answers are counted from the first report of the
        // first pass, so those already seen need their 1 too: after n reports, n + 1 answers go on
        // and the next one stops.
        run.answers.answers.push_back(0);
        EXPECT_EQ(run.conversion->CreateDataFile(target.c_str()), KVDBConversion::kAborted);
        // access fails for a file that does not exist, so the stopped pass has left nothing under
        // the target name.
        EXPECT_NE(::access(target.c_str(), F_OK), 0);
    }
    DaoRun run(kImportFixedText, "Text;", 11);
    ASSERT_EQ(run.open(path, "data#txt"), 0) << run.messages();
    auto* fixed =
        new KVFixedTextConversion(run.importer.get(), Answers::call, &run.answers, &run.error);
    fixed->setThreadCount(3);
    run.conversion.reset(fixed);
    ASSERT_EQ(run.conversion->CompleteAttributeArray(), 0) << run.messages();
    // Lines added between the passes: the records are counted again, none is lost.
    dir.write("data.txt", readBytes(path) + "      7ann\n      8bob\n");
    // The added lines end after their Name. Their Ids 7 and 8 lie within the range the first pass
    // found, so only the number of records changes.
    ASSERT_EQ(run.conversion->CreateDataFile(target.c_str()), 0) << run.messages();
    KVError e;
    KVDataBase db(&e);
    ASSERT_EQ(db.create(*run.importer->getAttributeArray(), target.c_str()), 0);
    // 3000 lines and the 2 added: neither the header nor the empty lines between the records
    // count.
    EXPECT_EQ(db.getExamplesNumber(0), 3002);
}
