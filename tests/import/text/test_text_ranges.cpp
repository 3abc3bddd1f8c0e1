// Records split from memory on threads against the reader's own, and the text conversion on
// one thread against many.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ConversionRun.h"
#include "ImportTestFiles.h"
#include "data/KVAttributeArray.h"
#include "data/KVError.h"
#include "engine/KVIndWorkers.h"
#include "import/KVCaseStore.h"
#include "import/text/KVTextConversion.h"
#include "import/text/KVTextDatabase.h"
#include "import/text/KVTextImport.h"
#include "import/text/KVTextRanges.h"
#include "util/KVTempFile.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The names flag is 0, so the first line is a record like the others. That matches windowRecords,
// which splits the file from offset 0 and knows nothing of names.
KVImportParameters params(const char* separators, int consecutive = 0) {
    return KVImportParameters{separators, '"', '.', 16, 0, 1, consecutive};
}

// The reference for the split: records read one after the other by the reader itself. The loop
// ends at the first nonzero result, and code tells the caller whether that was the end of the file
// or an error.
Rows readerRecords(const std::string& path, const KVImportParameters& p, int* code) {
    KVError error;
    KVTextDatabase reader(&error);
    reader.setImportParameters(p);
    EXPECT_EQ(reader.Open(path.c_str()), 0);
    Rows out;
    while ((*code = reader.ReadCaseRecord()) == 0) {
        out.emplace_back();
        for (int32_t i = 0; i < reader.GetFieldCount(); ++i)
            out.back().push_back(reader.GetField(i));
    }
    return out;
}

// The records of the file through windows of the given pieces, split on the threads.
Rows windowRecords(const std::string& path, const KVImportParameters& p, int threads,
                   size_t pieceBytes, int* code) {
    KVIndWorkers workers(threads);
    KVTextSplitter splitter(p.separators, p.textQualifier, p.consecutiveAsOne != 0);
    const int fd = ::open(path.c_str(), O_RDONLY);
    KVTextWindows windows(fd, 0, static_cast<int64_t>(::lseek(fd, 0, SEEK_END)), splitter, workers,
                          pieceBytes);
    Rows out;
    *code = KVTextDatabase::kEnd;
    // Each round loads a window of the file, cut into chunks that start and end between records.
    // The fields are copied into strings before the next round, as the chunk pointers belong to
    // the current window.
    while (windows.next() == 0) {
        const auto& chunks = windows.chunks();
        std::vector<Rows> parts(chunks.size());
        std::vector<int> codes(chunks.size(), 0);
        // Each job writes only to its own slot of parts and codes, both sized beforehand, so the
        // threads need no lock. The join below relies on run having finished the jobs.
        workers.run(static_cast<long>(chunks.size()), [&](long k) {
            const KVTextWindows::Chunk& c = chunks[static_cast<size_t>(k)];
            std::vector<char*> fields;
            // The splitter moves this position past each record it returns. A chunk is used up
            // when the result is kEnd; another nonzero result is an error in that chunk.
            char* at = c.begin;
            int r;
            while ((r = splitter.next(at, c.end, c.last, fields)) == 0)
                parts[static_cast<size_t>(k)].emplace_back(fields.begin(), fields.end());
            codes[static_cast<size_t>(k)] = r;
        });
        // Chunks are joined in file order, whichever thread finished first. At the first error the
        // records before it in the same chunk are kept and later chunks are dropped, which is what
        // a reader going through the file in order would have returned.
        for (size_t k = 0; k < chunks.size(); ++k) {
            out.insert(out.end(), parts[k].begin(), parts[k].end());
            if (codes[k] != KVTextDatabase::kEnd) {
                *code = codes[k];
                ::close(fd);
                return out;
            }
        }
    }
    ::close(fd);
    return out;
}

// Records with quotes of every kind, line breaks inside them, blanks and mixed line ends.
std::string quotedFile(int records, unsigned seed) {
    // The same seed gives the same file on each run, so a failure can be repeated.
    std::mt19937 random(seed);
    const char* ends[] = {"\n", "\r\n", "\r"};
    const char* values[] = {"plain",
                            "",
                            "\"a,b\"",
                            "\"dit \"\"oui\"\"\"",
                            "\"two\r\nlines\"",
                            "\"x\ny\"",
                            "\"\"",
                            "12",
                            "-3.5",
                            " 7 ",
                            "\"cr\ronly\"",
                            "\"\"\"\"",
                            "2001-02-03",
                            "tail\"q\"",
                            "\"q\"tail",
                            "\"l\n\n\nm\""};
    std::string text = "a,b,c,d\n";
    for (int r = 0; r < records; ++r) {
        for (int f = 0; f < 4; ++f) {
            if (f) text += ',';
            // The 16 is the length of the list above; a value added there is never drawn unless
            // this number grows with it.
            text += values[random() % 16];
        }
        text += ends[random() % 3];
        // About one record in fifty is followed by two more line ends, that is, by empty lines
        // between records.
        if (random() % 50 == 0) text += "\n\n";
    }
    return text;
}

// A text importer over path with p, its objects read; null, the test failed, when it cannot
// be opened.
std::unique_ptr<KVTextImport> openedText(const std::string& path, const KVImportParameters& p,
                                         KVError* error) {
    CImportSettings s{kImportText, 0, "", CImportSettings::kNoTable};
    // The cast is valid because the settings name the text kind, for which the factory makes a
    // KVTextImport.
    std::unique_ptr<KVTextImport> importer(static_cast<KVTextImport*>(KVCreateDBImport(s, error)));
    importer->getTextImportDatabase()->setImportParameters(p);
    importer->setOldDatabasePath(path.c_str());
    if (importer->openFile(path.c_str()) != 0 || importer->readAttributes() != 0) {
        // ASSERT_TRUE cannot be used where a value is returned, so the failure is recorded here
        // and the null makes the caller's own assertion stop the test.
        ADD_FAILURE() << path << " cannot be opened";
        return nullptr;
    }
    return importer;
}

} // namespace

TEST(TextRanges, SplitLikeTheReaderWhereverTheFileIsCut) {
    ScratchDir dir;
    struct Case {
        // A std::string, because one case has a NUL inside: its length, 10, is given explicitly,
        // as a plain C string would end after the c.
        std::string text;
        const char* separators;
        int consecutive;
    } cases[] = {
        {quotedFile(3000, 1), ",", 0},
        {quotedFile(3000, 2), ",;", 1},
        {"x,,y\r\n,a\na,\r\n\n\"unclosed,\nto the end", ",", 0},
        {"a\r\nb\rc\n\n\nd", ",", 0},
        {"\"\"\"\n\"", ",", 0},
        {"no line end", "", 0},
        {std::string("a,b\nc\0d\ne\n", 10), ",", 0},
        {std::string(999935, 'a') + "\nb\n", ",", 0},
        {"x\n" + std::string(999936, 'a') + "\nb\n", ",", 0},
        {"x\n\"" + std::string(600000, 'a') + std::string(400000, '\r') + "\"\nb\n", ",", 0},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write("f.txt", c.text);
        const KVImportParameters p = params(c.separators, c.consecutive);
        int expectedCode = 0;
        // Both the records and the code at the end must match, so a text that stops with an error
        // has to stop at the same record in both.
        const Rows expected = readerRecords(path, p, &expectedCode);
        for (int threads : {1, 4})
            for (size_t piece : {size_t{97}, size_t{4096}, KVTextWindows::kPieceBytes}) {
                // Small pieces only take records shorter than themselves.
                if (piece < KVTextWindows::kPieceBytes && c.text.size() > 500000) continue;
                // The 97-byte pieces cut quotedFile's text in many places, also inside quoted line
                // breaks, and still hold any of its records: four values of at most 13 bytes,
                // three commas and a two-byte line end make 57.
                int code = 0;
                EXPECT_EQ(windowRecords(path, p, threads, piece, &code), expected)
                    << c.text.substr(0, 40) << " " << threads << " " << piece;
                EXPECT_EQ(code, expectedCode) << c.text.substr(0, 40);
            }
    }
}

TEST(TextRanges, TheDataFileIsTheSameOnOneThreadAndOnMany) {
    ScratchDir dir;
    // Over five megabytes: several windows of pieces on four threads, one on one.
    std::string text = quotedFile(330000, 3);
    // Records 13 and 14 show the pattern: 13 gives "13,,2" with a CR LF, its second field empty as
    // 13 divides by 13, and 14 gives "14,3.500000,3" with a plain LF.
    std::string numbers = "n,r,w\n";
    for (int i = 0; i < 200000; ++i)
        numbers += std::to_string(i % 97) + "," + (i % 13 ? std::to_string(i * 0.25) : "") + "," +
                   std::to_string(1 + i % 3) + (i % 2 ? "\r\n" : "\n");
    for (const std::string* source : {&text, &numbers}) {
        const std::string path = dir.write("s.csv", *source);
        std::vector<std::string> files;
        // What the conversion leaves in the importer's array, value names and ranges turned to
        // text, so that it can be compared across thread counts along with the file.
        std::vector<std::vector<std::string>> values;
        for (int threads : {1, 3, 8}) {
            KVError error;
            // A new importer for each thread count, since a conversion completes the importer's
            // own array and a second one would start from values already gathered.
            std::unique_ptr<KVTextImport> importer =
                openedText(path, KVImportParameters{",", '"', '.', 16, 1, 1, 0}, &error);
            ASSERT_TRUE(importer);
            if (source == &numbers) importer->setFrequency(2);
            if (source == &text) {
                // An ordered object in the user's order, the values of the file reversed.
                T_KVList<int32_t> ordered;
                ordered.push(1);
                importer->setType(ordered, 1);
                // Gathers the values in the order of the file first; the list is then reversed and
                // put back through the pointer, which changes the importer's own order. The
                // conversion has to keep this order instead of the one its threads meet the values
                // in.
                ASSERT_EQ(importer->UpdateSymbolicValues("b"), 0);
                KVStrList* order = importer->getOrderValues("b");
                KVStrList reversed;
                for (int32_t v = order->getCount() - 1; v >= 0; --v)
                    reversed.add((*order)[v]);
                // Enough distinct values that the reversed order cannot pass for the order of
                // appearance.
                ASSERT_GT(reversed.getCount(), 5);
                *order = reversed;
            }
            KVTextConversion conversion(importer.get(), nullptr, nullptr, &error);
            conversion.setThreadCount(threads);
            const std::string target = dir.file("out" + std::to_string(threads) + ".vrd");
            // The first pass completes value names and ranges, and the second, in CreateDataFile,
            // writes with them; the order of the two calls matters.
            ASSERT_EQ(conversion.CompleteAttributeArray(), 0);
            ASSERT_EQ(conversion.CreateDataFile(target.c_str()), 0);
            files.push_back(readBytes(target));
            const KVAttributeArray& a = *importer->getAttributeArray();
            values.emplace_back();
            for (int32_t i = 0; i < a.names.getCount(); ++i) {
                for (int32_t v = 0; v < a.valueNames[i]->getCount(); ++v)
                    values.back().push_back((*a.valueNames[i])[v]);
                for (int32_t v = 0; v < a.ranges[i]->getCount(); ++v)
                    values.back().push_back(std::to_string((*a.ranges[i])[v]));
            }
        }
        // Keeps the comparisons below from passing on files that are equal because they are nearly
        // empty.
        EXPECT_GT(files[0].size(), 1000000u);
        for (size_t k = 1; k < files.size(); ++k) {
            // Compared inside EXPECT_TRUE so that a difference does not print megabytes of data;
            // the thread count at fault is known from k.
            EXPECT_TRUE(files[k] == files[0]) << k;
            EXPECT_EQ(values[k], values[0]) << k;
        }
    }
}

TEST(TextRanges, ErrorsAndStopsComeInTheFileOrder) {
    ScratchDir dir;
    // A NUL far into the file, after records on every thread.
    std::string text = "a,b\n";
    for (int i = 0; i < 300000; ++i)
        text += "x" + std::to_string(i % 7) + "," + std::to_string(i) + "\n";
    // The length 4 keeps the NUL in the text. A good record follows it, which must not hide the
    // error even if another thread has already split it.
    text += std::string("bad\0", 4) + "\n1,2\n";
    const std::string path = dir.write("s.csv", text);
    for (int threads : {1, 6}) {
        KVError error;
        std::unique_ptr<KVTextImport> importer =
            openedText(path, KVImportParameters{",", '"', '.', 16, 1, 1, 0}, &error);
        ASSERT_TRUE(importer);
        Answers answers;
        KVTextConversion conversion(importer.get(), Answers::call, &answers, &error);
        conversion.setThreadCount(threads);
        EXPECT_EQ(conversion.CompleteAttributeArray(), KVTextDatabase::kCorrupt);
        // Exactly one message, however many threads were at work when the error was met.
        ASSERT_EQ(error.getMessages().getCount(), 1);
        EXPECT_STREQ(error.getMessages()[0],
                     importer->getTextImportDatabase()->getErrorMessage(KVTextDatabase::kCorrupt));
        // The records before it were reported, in order, up to nearly all of the file.
        EXPECT_GE(answers.seen.size(), 45u);
        // Equal neighbours are allowed, as several reports can fall on the same figure; going back
        // is not.
        for (size_t i = 1; i < answers.seen.size(); ++i)
            EXPECT_LE(answers.seen[i - 1], answers.seen[i]);
        EXPECT_GE(answers.seen.back(), 97);
    }
}

// Plain records are read straight from their text; a qualifier anywhere in a record sends it
// through the splitter. A twin file whose text column is quoted holds the same values, all
// read by the splitter: both give the same data file, whatever the fields hold.
TEST(TextRanges, PlainRecordsReadAsTheSplitterReadsThem) {
    ScratchDir dir;
    // Whole numbers around the limits of a quick reading: 2147483647 is the largest signed 32-bit
    // value and 2147483648 the first beyond it, next to signs alone, blanks, leading zeros and 70
    // digits.
    const std::vector<std::string> wholes = {"0",
                                             "7",
                                             "-12",
                                             "123456789",
                                             "1234567890",
                                             "+3",
                                             " 7",
                                             "7 ",
                                             "1e3",
                                             "3.7",
                                             "-",
                                             "",
                                             "12a",
                                             "-0",
                                             "2147483647",
                                             "2147483648",
                                             "-999",
                                             "00042",
                                             std::string(70, '1')};
    // The two long numbers have 15 and 16 digits; a double keeps any 15 decimal digits but not any
    // 16. The others vary sign, exponent, blanks and a point with nothing on one side.
    const std::vector<std::string> reals = {"0",
                                            "1.5",
                                            "-2.25",
                                            ".5",
                                            "5.",
                                            "123456789012345",
                                            "1234567890123456",
                                            "1e-3",
                                            " 1.5",
                                            "1.5 ",
                                            "+1",
                                            "-",
                                            ".",
                                            "",
                                            "abc",
                                            "0.000001",
                                            "-0.0",
                                            std::string(80, '2')};
    // Beside valid dates there are shapes that must be treated alike on both paths even when they
    // are no dates: 2001-02-29 does not exist, and some are a time alone or plain text.
    const std::vector<std::string> dates = {
        "2001-02-03",       "1999/12/31", "2001-2-3", "2001-02-29", " 2001-02-03",
        "2001-02-03 12:30", "12:30",      "",         "x",          "2001.02.03"};
    // abc, ABC and Abc differ only in case, and the padded text has its blanks inside the quotes
    // in the twin file but bare in the plain one.
    const std::vector<std::string> texts = {"abc", "ABC", "  padded  ",         "",
                                            "a b", "Abc", std::string(90, 'z'), "x\t"};
    const char* ends[] = {"\n", "\r\n", "\r"};
    for (const char* separator : {",", ";"}) {
        // With ';' between fields the decimal symbol is ','.
        const char decimal = *separator == ',' ? '.' : ',';
        std::mt19937 random(7);
        std::string plain = std::string("i") + separator + "r" + separator + "d" + separator + "t" +
                            separator + "w\n";
        // The twin starts with the same unquoted names, so both files have the same objects.
        std::string quoted = plain;
        for (int record = 0; record < 4000; ++record) {
            std::string real = reals[random() % reals.size()];
            // In the round with ';' 1.5 becomes 1,5, so the same numbers are tested with the other
            // decimal symbol.
            if (decimal == ',') std::replace(real.begin(), real.end(), '.', ',');
            const std::string text = texts[random() % texts.size()];
            const std::string head = wholes[random() % wholes.size()] + separator + real +
                                     separator + dates[random() % dates.size()] + separator;
            std::string tail = std::string(separator) + std::to_string(1 + random() % 3);
            // Some records stop short, some run past the columns.
            if (random() % 9 == 0) tail = "";
            // A record that lost its last field can still get this one: then "extra" stands in the
            // w column itself and not past it, so the weight is text that is no number.
            if (random() % 11 == 0) tail += std::string(separator) + "extra";
            const char* end = record == 3999 ? "" : ends[random() % 3];
            // Both lines come from the same draws and differ only in the quotes:
            // 7,1.5,2001-02-03,abc,2 against 7,1.5,2001-02-03,"abc",2.
            plain += head + text + tail + end;
            quoted += head + "\"" + text + "\"" + tail + end;
            // The comma joins both appends under the one condition; an empty line in just one file
            // would make the two differ.
            if (random() % 40 == 0) plain += "\n", quoted += "\n";
        }
        for (bool weighted : {false, true}) {
            for (int threads : {1, 3}) {
                std::vector<std::string> files;
                // Both sources use the same file names, one after the other, so each result is
                // read into memory before the next run writes over it.
                for (const std::string* source : {&plain, &quoted}) {
                    const std::string path = dir.write("p.csv", *source);
                    KVError error;
                    std::unique_ptr<KVTextImport> importer = openedText(
                        path, KVImportParameters{separator, '"', decimal, 16, 1, 1, 0}, &error);
                    ASSERT_TRUE(importer);
                    // The types are set by hand: 2, 3 and 4 for the first three objects and 0 for
                    // the text. Left to the guess, the odd values mixed into the columns would
                    // decide them, and the number and date readings might not be tested.
                    for (int32_t object : {0, 1, 2, 3}) {
                        T_KVList<int32_t> list;
                        list.push(object);
                        importer->setType(list, object == 3 ? 0 : 2 + object);
                    }
                    // Index 4 is the w column, which is missing in some records and holds text in
                    // others.
                    if (weighted) importer->setFrequency(4);
                    KVTextConversion conversion(importer.get(), nullptr, nullptr, &error);
                    conversion.setThreadCount(threads);
                    const std::string target = dir.file("p.vrd");
                    ASSERT_EQ(conversion.CompleteAttributeArray(), 0);
                    ASSERT_EQ(conversion.CreateDataFile(target.c_str()), 0);
                    files.push_back(readBytes(target));
                }
                EXPECT_GT(files[0].size(), 100000u);
                EXPECT_TRUE(files[0] == files[1]) << separator << weighted << threads;
            }
        }
    }
}

// The kept records on one thread reach the data file three ways, to the same bytes: their own
// file becomes the data file (where both are on one file system), else the kernel copies them,
// else they are written one by one. A data file named before the first pass has them kept
// beside it, whatever the temporary folder. A stop once the file was taken leaves nothing.
TEST(TextRanges, KeptRecordsBecomeTheDataFileOrAreCopiedOrWrittenAsTheSameFile) {
    ScratchDir dir, temporary;
    const char* const oldTemporary = std::getenv("TMPDIR");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv; later
    // it is only tested for null.
    const std::string restore = oldTemporary ? oldTemporary : "";
    ::setenv("TMPDIR", temporary.path().c_str(), 1);
    // Empty fields fall at different steps in each column: record 0 is ",,", record 1 is
    // "-499,1.25,v1" and record 7 is ",7.25,v7".
    std::string text = "i,r,s\n";
    for (int record = 0; record < 20000; ++record)
        text += (record % 7 ? std::to_string(record % 1000 - 500) : std::string()) + "," +
                (record % 5 ? std::to_string(record) + ".25" : std::string()) + "," +
                (record % 3 ? "v" + std::to_string(record % 11) : std::string()) + "\n";
    const std::string path = dir.write("k.csv", text);
    const std::string old = dir.write("old.vrd", "old contents");
    struct Way {
        const char* name;
        // apart and noCopy rule out adopting and kernel copying in turn, named gives the data file
        // before the first pass, and stop breaks off the second pass.
        bool apart, noCopy, named, stop;
    };
    const Way ways[] = {{"adopted.vrd", false, false, false, false},
                        {"copied.vrd", true, false, false, false},
                        {"one-by-one.vrd", true, true, false, false},
                        {"named.vrd", false, false, true, false},
                        {"old.vrd", false, false, false, true}};
    std::vector<std::string> files;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        KVError error;
        std::unique_ptr<KVTextImport> importer =
            openedText(path, KVImportParameters{",", '"', '.', 16, 1, 1, 0}, &error);
        ASSERT_TRUE(importer);
        // Reports go on while some are left: the stop comes at the second report of the
        // second pass, once the file was taken.
        int left = 1 << 30;
        // Answers 1 to go on and 0 to stop, counting down in the caller's variable. With left at 1
        // the first report finds 1 and goes on, the second finds 0 and stops; the large starting
        // value lets the first pass run through.
        auto stopWhenNoneLeft = [](int, void* user) {
            return (*static_cast<int*>(user))-- > 0 ? 1 : 0;
        };
        // The unary plus turns the lambda into a plain function pointer, which the conditional
        // needs to have a common type with nullptr.
        KVTextConversion conversion(importer.get(), way.stop ? +stopWhenNoneLeft : nullptr, &left,
                                    &error);
        conversion.setThreadCount(1);
        const std::string target = dir.file(way.name);
        // No temporary folder to keep the records in: only beside the data file named.
        if (way.named) {
            importer->setNewDataFilePath(target.c_str());
            ::setenv("TMPDIR", dir.file("missing").c_str(), 1);
        }
        ASSERT_EQ(conversion.CompleteAttributeArray(), 0);
        ::setenv("TMPDIR", temporary.path().c_str(), 1);
        // Set between the two passes, so the countdown starts with the reports of CreateDataFile.
        left = 1;
        std::vector<std::string> steps;
        // The hook is shared by the whole process and refers to the local list of steps, so it has
        // to be removed before this round ends.
        KVTempFile::StepHook() = [&steps](const char* step) { steps.emplace_back(step); };
        KVCaseStore::s_keepApart = way.apart;
        KVCaseStore::s_noKernelCopy = way.noCopy;
        // The result is kept and checked only after the switches and the hook are reset; an
        // assertion here would leave the function with them still set for later tests.
        const int r = conversion.CreateDataFile(target.c_str());
        KVCaseStore::s_keepApart = false;
        KVCaseStore::s_noKernelCopy = false;
        KVTempFile::StepHook() = nullptr;
        // Adopting takes place exactly once where the records may become the data file, also in
        // the stopped way, which shows that the stop came after the file was taken.
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "adopt"), way.apart ? 0 : 1);
        if (way.stop) {
            EXPECT_EQ(r, KVDBConversion::kAborted);
            // The stopped run must leave the earlier file whole, and it adds nothing to files,
            // which therefore holds four results for the comparisons below.
            EXPECT_EQ(readBytes(target), "old contents");
            continue;
        }
        ASSERT_EQ(r, 0) << error.getMessages().getCount();
        files.push_back(readBytes(target));
    }
    // An unset variable is removed again and not set to an empty text, which would be a different
    // environment for the tests that follow.
    if (oldTemporary)
        ::setenv("TMPDIR", restore.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    // Rules out four equal but nearly empty results.
    EXPECT_GT(files[0].size(), 300000u);
    EXPECT_TRUE(files[0] == files[1]);
    EXPECT_TRUE(files[0] == files[2]);
    EXPECT_TRUE(files[0] == files[3]);
    EXPECT_EQ(dir.files().size(), 6u); // the source, the old file and the four made
    // The records kept between the passes must not stay in the temporary folder, whichever way
    // they went and also after the stop.
    EXPECT_TRUE(temporary.files().empty());
}
