/*
 * Reads SAS files directly through the two database classes, without an importer, and compares
 * values, missing values, dates, counts and error codes. Reading goes forward record by record:
 * ReadCaseRecord fetches the next observation and the GetValue calls then decode fields of it. A
 * test that wants another column of the same file therefore closes and opens it again. The later
 * tests damage fixtures in memory, first at chosen header fields and then byte by byte, to see
 * that errors come back as codes and messages.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SasTestFiles.h"
#include "data/KVError.h"
#include "import/sas/KVSasTransDatabase.h"
#include "import/sas/KVSasWinDatabase.h"

namespace {

// Every value of one variable as text, number and date, over all observations.
struct Column {
    // The three lists run in parallel, with one entry for each observation.
    std::vector<std::string> texts;
    // The return code of the read as a number: 0 for a value, 5 for a missing one or for a
    // character variable.
    std::vector<int> realAnswers;
    // An entry has a meaning only where the matching return code is 0.
    std::vector<double> reals;
};

// Reads from the current position to the end, so the database must have been opened afresh.
// Afterwards no record is left for a second column.
Column readColumn(KVSasDatabase& db, const char* name) {
    Column c;
    int32_t h = -1;
    EXPECT_EQ(db.GetHandle(name, &h), 0) << name;
    int32_t n = 0;
    db.GetNumberofCases(&n);
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(db.ReadCaseRecord(), 0);
        cstr t;
        EXPECT_EQ(db.GetValue(h, &t), 0);
        c.texts.push_back(t.c());
        double v = 0;
        c.realAnswers.push_back(db.GetValue(h, &v));
        c.reals.push_back(v);
    }
    return c;
}

// Works like readColumn, for dates: type 4 asks for a date, 5 for a time and 6 for both. The
// return codes are appended to answers, which the caller passes in empty.
std::vector<double> readDates(KVSasDatabase& db, const char* name, int type,
                              std::vector<int>* answers) {
    int32_t h = -1;
    EXPECT_EQ(db.GetHandle(name, &h), 0);
    int32_t n = 0;
    db.GetNumberofCases(&n);
    std::vector<double> out;
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(db.ReadCaseRecord(), 0);
        // The starting value is no expected result and no unknown mark, so a call that leaves its
        // output untouched is noticed.
        double v = -99;
        answers->push_back(db.GetValueDate(h, &v, type));
        out.push_back(v);
    }
    return out;
}

} // namespace

TEST(SasTransport, ValuesMissingValuesAndDatesFromAWriter) {
    KVError error;
    KVSasTransDatabase db(&error);
    ASSERT_EQ(db.Open(sasFixture("values.xpt").c_str()), 0);
    int32_t count = 0;
    KVStrList names;
    T_KVList<int32_t> kinds;
    ASSERT_EQ(db.GetVarNames(&count, &names, &kinds), 0);
    ASSERT_EQ(count, 6);
    const char* expectedNames[] = {"num", "txt", "born", "at", "when", "tagged"};
    const int32_t expectedKinds[] = {kSasNumeric, kSasCharacter, kSasDate,
                                     kSasTime,    kSasDateTime,  kSasNumeric};
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(names[i], expectedNames[i]);
        EXPECT_EQ(kinds[i], expectedKinds[i]) << names[i];
    }
    EXPECT_STREQ(db.GetDescriptions()[0]->getLabel(), "A number");
    int32_t n = 0;
    ASSERT_EQ(db.GetNumberofCases(&n), 0);
    EXPECT_EQ(n, 5);
    int32_t h;
    EXPECT_EQ(db.GetHandle("NUM", &h), 0); // names match ignoring case
    EXPECT_EQ(h, 0);

    Column num = readColumn(db, "num");
    // Read as text, a missing number is an empty string and the call still succeeds. Only the read
    // as a number tells it apart, with the code 5.
    EXPECT_EQ(num.texts, (std::vector<std::string>{"1.5", "", "-2", "100", "0.1"}));
    EXPECT_EQ(num.realAnswers, (std::vector<int>{0, 5, 0, 0, 0}));
    // The stored IBM fraction cannot hold 0.1 exactly, so a tiny difference is allowed.
    EXPECT_NEAR(num.reals[4], 0.1, 1e-15);

    // Closing and opening again goes back to the first observation.
    ASSERT_EQ(db.Close(), 0);
    ASSERT_EQ(db.Open(sasFixture("values.xpt").c_str()), 0);
    Column txt = readColumn(db, "txt");
    // Texts come as stored, blanks kept; trimming is the importer's.
    EXPECT_EQ(txt.texts, (std::vector<std::string>{"ab  ", "  x ", "    ", "    ", "X   "}));
    // A character variable never gives a number here, whatever its text.
    EXPECT_EQ(txt.realAnswers, (std::vector<int>{5, 5, 5, 5, 5}));

    // .A and .Z are missing like '.'.
    db.Close();
    db.Open(sasFixture("values.xpt").c_str());
    Column tagged = readColumn(db, "tagged");
    EXPECT_EQ(tagged.realAnswers, (std::vector<int>{0, 5, 5, 5, 0}));

    // Serials count days, with the time of day as the fraction. SAS day 0, 1 January 1960, is
    // 21916, so 21914.5 is noon on 30 December 1959. For a time alone 0.5 is noon and 86399/86400
    // the last second of the day. The code 6 stands for a missing date.
    struct DateCase {
        const char* name;
        int type;
        std::vector<int> answers;
        std::vector<double> serials;
    } dates[] = {
        {"born", 4, {0, 0, 6, 0, 0}, {21916, 36585, 0, 0, 21915}},
        {"at", 5, {0, 0, 6, 0, 0}, {0, 0.5, 0, 86399.0 / 86400, 1.0 / 24}},
        {"when", 6, {0, 0, 6, 0, 0}, {21916, 21914.5, 0, 43968.4375, -1.75}},
    };
    for (const DateCase& c : dates) {
        db.Close();
        ASSERT_EQ(db.Open(sasFixture("values.xpt").c_str()), 0);
        std::vector<int> answers;
        std::vector<double> serials = readDates(db, c.name, c.type, &answers);
        EXPECT_EQ(answers, c.answers) << c.name;
        // What a failed call leaves in its output matters as well: it has to be the unknown mark,
        // not a plausible date such as 0.
        for (size_t i = 0; i < serials.size(); ++i) {
            if (c.answers[i] == 0)
                EXPECT_NEAR(serials[i], c.serials[i], 1e-9) << c.name << " " << i;
            else
                EXPECT_TRUE(isUnknownReal(serials[i])) << c.name << " " << i;
        }
    }
    double d;
    // One handle lies above the range and one below it, and the two functions answer with
    // different codes.
    EXPECT_EQ(db.GetValueDate(99, &d, 4), KVSasDatabase::kDateBadHandle);
    EXPECT_EQ(db.GetValue(-1, &d), KVSasDatabase::kValueBadHandle);
    // Missing values and bad handles are told by return codes alone and add no message.
    EXPECT_EQ(error.getMessages().getCount(), 0);
}

TEST(SasTransport, OnlyTheFirstMemberWithoutItsPadding) {
    struct Case {
        const char* file;
        const char* variable;
        std::vector<std::string> texts;
    } cases[] = {
        // The blank padding of the last record is no observation.
        {"padding.xpt", "c", {"a", "b", "c"}},
        // The second member's records are no observations of the first.
        {"members.xpt", "a", {"1", "2"}},
        {"empty.xpt", "a", {}},
    };
    // For the file without observations readColumn still looks up the variable, reads no record
    // and returns an empty list.
    for (const Case& c : cases) {
        KVError error;
        KVSasTransDatabase db(&error);
        ASSERT_EQ(db.Open(sasFixture(c.file).c_str()), 0) << c.file;
        EXPECT_EQ(readColumn(db, c.variable).texts, c.texts) << c.file;
        EXPECT_EQ(error.getMessages().getCount(), 0);
    }
}

TEST(SasTransport, Version8FilesAreRefused) {
    for (const char* file : {"v8.xpt", "readstat_v8.xpt"}) {
        KVError error;
        KVSasTransDatabase db(&error);
        EXPECT_EQ(db.Open(sasFixture(file).c_str()), KVSasDatabase::kFormat) << file;
        // The count is asserted first because the next line indexes the list.
        ASSERT_EQ(error.getMessages().getCount(), 1);
        EXPECT_STREQ(error.getMessages()[0], "Invalid file format.");
        // A refused file must not stay half open.
        EXPECT_FALSE(db.IsOpen());
    }
}

TEST(SasTransport, AFileCutInsideAnObservationIsTruncated) {
    ScratchDir dir;
    std::string b = readBytes(sasFixture("values.xpt"));
    // Observations start at 1600, 44 bytes each: cut inside the third one.
    std::string path = dir.write("cut.xpt", b.substr(0, 1600 + 2 * 44 + 10));
    KVError error;
    KVSasTransDatabase db(&error);
    ASSERT_EQ(db.Open(path.c_str()), 0);
    int32_t n = 0;
    db.GetNumberofCases(&n);
    // Behind the header lie 98 bytes: two whole records and 10 bytes more. The partial record is
    // counted, so reading runs into the cut and reports it instead of ending quietly after two.
    EXPECT_EQ(n, 3);
    EXPECT_EQ(db.ReadCaseRecord(), 0);
    EXPECT_EQ(db.ReadCaseRecord(), 0);
    EXPECT_EQ(db.ReadCaseRecord(), KVSasDatabase::kTruncated);
    ASSERT_EQ(error.getMessages().getCount(), 1);
    EXPECT_STREQ(error.getMessages()[0], "The file seems to be truncated.");
    // Closing after the failed read is no error, and never the code of a stop.
    EXPECT_EQ(db.Close(), 0);
    EXPECT_EQ(error.getMessages().getCount(), 1);
}

TEST(SasWindows, BothLayoutsAcrossPages) {
    // The counts differ so that the large file spreads its observations over several pages while
    // the small ones do not need to.
    struct Case {
        const char* file;
        int32_t count;
    } cases[] = {{"old.ssd", 7}, {"new.ssd", 70}, {"new_aligned.ssd", 4}};
    for (const Case& c : cases) {
        KVError error;
        KVSasWinDatabase db(&error);
        ASSERT_EQ(db.Open(sasFixture(c.file).c_str()), 0) << c.file;
        int32_t n = 0;
        db.GetNumberofCases(&n);
        ASSERT_EQ(n, c.count) << c.file;
        EXPECT_STREQ(db.GetDescriptions()[1]->getLabel(), "Name of the person");
        Column id = readColumn(db, "id");
        // The variable holds i + 1, so 1 in the first record, and is missing in records 3, 10, 17
        // and so on. A record skipped or read twice at a page boundary would shift the numbers.
        for (int32_t i = 0; i < n; ++i) {
            if (i % 7 == 3)
                EXPECT_EQ(id.realAnswers[i], 5) << c.file << " " << i;
            else
                EXPECT_EQ(id.reals[i], i + 1) << c.file << " " << i;
        }
        db.Close();
        ASSERT_EQ(db.Open(sasFixture(c.file).c_str()), 0);
        Column name = readColumn(db, "NAME");
        // Five names of eight characters repeat, kept with their blanks and their case. Five does
        // not divide the period of seven used above, so the two columns check the position
        // independently.
        const char* names[] = {"ab      ", "  x     ", "X       ", "        ", "zed     "};
        for (int32_t i = 0; i < n; ++i)
            EXPECT_EQ(name.texts[i], names[i % 5]) << c.file << " " << i;
        EXPECT_EQ(error.getMessages().getCount(), 0);
        // The columns below exist only in the files with all six variables.
        if (db.GetDescriptions().getCount() < 6) continue;

        // Describes a column by formulas over the record number i. The scores 100, 2.5 and -7
        // survive three bytes exactly, since the lower five bytes of these doubles are zero.
        struct Values {
            const char* name;
            int type; // 0: as a real
            std::function<double(int)> expected;
            // Tells for which records no value may come back; expected is not asked there. For AT,
            // record 48 is 86400 seconds and record 49 is 88200, both unknown, while record 50
            // starts again at 0.
            std::function<bool(int)> unknown;
        } columns[] = {
            // A 3-byte field keeps the most significant bytes of the double.
            {"SCORE", 0, [](int i) { return i % 4 == 0   ? 100.0
                                            : i % 4 == 1 ? 2.5
                                                         : -7.0; },
             [](int i) { return i % 4 == 2; }},
            // .A and .Z, not only '.', are missing.
            {"BORN", 4, [](int i) { return i * 10 - 5 + 21916.0; },
             [](int i) { return i % 6 == 2; }},
            {"WHEN", 6,
             [](int i) {
                 // Record 0 lies 129600 seconds, a day and a half, before 1960 and gives 21914.5.
                 // Record 36 falls on the start of 1960 and gives 21916.
                 double v = (i * 3600 - 129600) / 86400.0 + 21916;
                 return v;
             },
             [](int i) { return i % 5 == 4; }},
            // A time of 24 hours or more is unknown.
            {"AT", 5, [](int i) { return (i * 1800) % 90000 / 86400.0; },
             [](int i) { return (i * 1800) % 90000 >= 86400; }},
        };
        for (const Values& col : columns) {
            db.Close();
            ASSERT_EQ(db.Open(sasFixture(c.file).c_str()), 0);
            int32_t h;
            ASSERT_EQ(db.GetHandle(col.name, &h), 0);
            for (int32_t i = 0; i < n; ++i) {
                ASSERT_EQ(db.ReadCaseRecord(), 0);
                double v = 0;
                int r = col.type ? db.GetValueDate(h, &v, col.type) : db.GetValue(h, &v);
                if (col.unknown(i)) {
                    // Different reasons have different codes, such as 5 for a missing number and 6
                    // for a missing date, so any code but 0 will do.
                    EXPECT_NE(r, 0) << c.file << " " << col.name << " " << i;
                } else {
                    EXPECT_EQ(r, 0) << c.file << " " << col.name << " " << i;
                    EXPECT_NEAR(v, col.expected(i), 1e-9) << c.file << " " << col.name << " " << i;
                }
            }
        }
    }
}

TEST(SasWindows, VersionChoosesTheLayout) {
    // From 6.10 on the newer layout is expected. Below that, and for a blank version, which reads
    // as 0, it is the older one. A file whose version is changed to the other side must fail to
    // open, since its header is then read by the wrong layout.
    struct Case {
        const char* file;
        const char* version;
        bool opens;
    } cases[] = {
        {"new.ssd", "6.10    ", true},  {"new.ssd", "6.12    ", true},
        {"new.ssd", "6.08    ", false}, {"old.ssd", "6.08    ", true},
        {"old.ssd", "6.04    ", true},  {"old.ssd", "        ", true},
        {"old.ssd", "6.10    ", false},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        std::string b = readBytes(sasFixture(c.file));
        // The version is a text of eight characters at offset 8. The replacement has the same
        // length, so nothing behind it moves.
        b.replace(8, 8, c.version);
        std::string path = dir.write("v.ssd", b);
        KVError error;
        KVSasWinDatabase db(&error);
        EXPECT_EQ(db.Open(path.c_str()) == 0, c.opens) << c.file << " " << c.version;
    }
}

// Crafted headers: each fails with a message at Open, never with a crash or a huge
// allocation.
TEST(SasReaders, CraftedHeadersAreRefused) {
    // In values.xpt the six descriptors start at 640 and take 140 bytes each, up to 1480. Padding
    // to a multiple of 80 leads to 1520, where the observation header stands; the data follow at
    // 1600.
    enum Reader { Win, Trans };
    struct Case {
        const char* what;
        Reader reader;
        const char* file;
        // Edits the file image in place. Within a transport descriptor the patches touch the kind
        // at 0, the length at 4 and the position at 84. An 8-byte number moved to position 40
        // would end at 48, beyond the record of 44 bytes.
        std::function<void(std::string&)> patch;
        bool check; // the header check message comes before "Invalid file format."
    } cases[] = {
        {"2001 variables", Win, "old.ssd", [](std::string& b) { putLE16(b, 122, 2001); }, true},
        {"no observations", Win, "old.ssd", [](std::string& b) { putLE16(b, 126, 0); }, true},
        {"more variables than the file holds", Win, "old.ssd",
         [](std::string& b) { putLE16(b, 122, 2000); }, true},
        {"real of 9 bytes", Win, "old.ssd", [](std::string& b) { putLE16(b, 220, 9); }, false},
        {"zero length", Win, "old.ssd", [](std::string& b) { putLE16(b, 220, 0); }, false},
        {"position past the record", Win, "old.ssd", [](std::string& b) { putLE16(b, 300, 40); },
         true},
        {"not SAS", Win, "old.ssd", [](std::string& b) { b[0] = 'X'; }, false},
        {"page size 0", Win, "new.ssd", [](std::string& b) { putLE32(b, 92, 0); }, true},
        {"page size past the file", Win, "new.ssd", [](std::string& b) { putLE32(b, 92, 1 << 30); },
         true},
        {"page mark", Win, "new.ssd", [](std::string& b) { b[2024] = 'Y'; }, true},
        {"huge variable count", Win, "new.ssd",
         [](std::string& b) { putLE32(b, 2032, 0x7fffffff); }, true},
        {"negative variable count", Win, "new.ssd", [](std::string& b) { putLE32(b, 2032, -3); },
         true},
        {"negative descriptor offset", Win, "new.ssd",
         [](std::string& b) { putLE32(b, 272, -1000); }, true},
        {"stored record length", Win, "new.ssd", [](std::string& b) { putLE32(b, 1250, 44); },
         true},
        {"no observations", Win, "new.ssd", [](std::string& b) { putLE32(b, 1254, 0); }, true},
        {"kind 3", Win, "new.ssd", [](std::string& b) { putLE16(b, 450, 3); }, false},
        {"descriptor mark", Win, "new.ssd", [](std::string& b) { b[438] = 'n'; }, false},
        {"negative position", Win, "new.ssd", [](std::string& b) { putLE32(b, 502, -8); }, false},
        {"descriptors of 136 bytes", Trans, "values.xpt",
         [](std::string& b) { b.replace(240 + 74, 4, "0136"); }, false},
        {"no variables", Trans, "values.xpt", [](std::string& b) { b.replace(614, 4, "0000"); },
         false},
        {"more variables than the file holds", Trans, "values.xpt",
         [](std::string& b) { b.replace(614, 4, "9999"); }, false},
        {"real of 9 bytes", Trans, "values.xpt", [](std::string& b) { putBE16(b, 644, 9); }, false},
        {"position past the record", Trans, "values.xpt",
         [](std::string& b) { putBE32(b, 640 + 84, 40); }, false},
        {"negative position", Trans, "values.xpt", [](std::string& b) { putBE32(b, 640 + 84, -1); },
         false},
        {"kind 3", Trans, "values.xpt", [](std::string& b) { putBE16(b, 640, 3); }, false},
        {"no observation header", Trans, "values.xpt", [](std::string& b) { b[1520] = 'X'; },
         false},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        // The fixture is read anew for each case, so patches do not add up.
        std::string b = readBytes(sasFixture(c.file));
        c.patch(b);
        std::string path = dir.write("bad", b);
        KVError error;
        std::unique_ptr<KVSasDatabase> db;
        if (c.reader == Win)
            db = std::make_unique<KVSasWinDatabase>(&error);
        else
            db = std::make_unique<KVSasTransDatabase>(&error);
        // One code stands for all these refusals; the messages checked below tell the header check
        // from the rest.
        EXPECT_EQ(db->Open(path.c_str()), KVSasDatabase::kFormat) << c.what;
        // Nothing of the refused file can be read.
        double d;
        // After the refusal there is no variable, so even handle 0 is out of range.
        EXPECT_EQ(db->GetValue(0, &d), KVSasDatabase::kValueBadHandle) << c.what;
        EXPECT_EQ(db->ReadCaseRecord(), KVSasDatabase::kTruncated) << c.what;
        // The attempt to read a record just above added a message of its own. It is taken off the
        // end, so that what remains comes from Open.
        error.getMessages().removeIndex(error.getMessages().getCount() - 1);
        const KVStrList& m = error.getMessages();
        // A failed header check leaves two messages, the specific one first and the general one
        // last. The other refusals leave the general one alone.
        ASSERT_EQ(m.getCount(), c.check ? 2 : 1) << c.what;
        EXPECT_STREQ(m[m.getCount() - 1], "Invalid file format.") << c.what;
        if (c.check) {
            EXPECT_STREQ(m[0], "The file header holds inconsistent sizes or positions.") << c.what;
        }
    }
    KVError error;
    KVSasWinDatabase db(&error);
    // A file that cannot be opened has a code and a message of its own, distinct from a bad
    // format.
    EXPECT_EQ(db.Open("/nonexistent/x.ssd"), KVSasDatabase::kOpen);
    EXPECT_STREQ(error.getMessages()[0], "The file could not be opened.");
}

// Every prefix and every flipped byte of each fixture: a message or values, never a crash.
TEST(SasReaders, TruncatedAndBitFlippedFiles) {
    for (const char* file : {"old.ssd", "new.ssd", "values.xpt", "members.xpt"}) {
        const bool win = std::string(file).find(".ssd") != std::string::npos;
        std::string good = readBytes(sasFixture(file));
        // Handles one damaged image: it opens it, and if that succeeds reads every record in every
        // form. The lambda returns nothing, as the ASSERT macros require, and a failed one leaves
        // just this image.
        auto run = [&](const std::string& bytes, const std::string& what) {
            // In memory: thousands of files on disk would take most of the time.
            int fd = memfd_create("sas", 0);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            // Opening this path on Linux gives a new file position at 0, although the write left
            // the descriptor at the end.
            std::string path = "/proc/self/fd/" + std::to_string(fd);
            // Closes the descriptor on each way out, including the early return and a failed
            // ASSERT after this point. Being declared before the database, it is destroyed after
            // it.
            struct Closer {
                int fd;
                ~Closer() { close(fd); }
            } closer{fd};
            KVError error;
            std::unique_ptr<KVSasDatabase> db;
            if (win)
                db = std::make_unique<KVSasWinDatabase>(&error);
            else
                db = std::make_unique<KVSasTransDatabase>(&error);
            if (db->Open(path.c_str()) != 0) {
                // A refusal without any message would leave the user with no explanation.
                EXPECT_GE(error.getMessages().getCount(), 1) << what;
                return;
            }
            int32_t n = 0;
            db->GetNumberofCases(&n);
            for (int32_t i = 0; i < n; ++i) {
                int r = db->ReadCaseRecord();
                if (r) {
                    // Once a file has opened, running out of data is the one failure a record may
                    // report, and it does so with a single message.
                    EXPECT_EQ(r, KVSasDatabase::kTruncated) << what;
                    EXPECT_EQ(error.getMessages().getCount(), 1) << what;
                    break;
                }
                // The results are ignored, because in a damaged file any value or code may be
                // right. What counts is that each decoder copes with the lengths and positions
                // that Open accepted.
                for (int32_t h = 0; h < db->GetDescriptions().getCount(); ++h) {
                    double d;
                    int32_t l;
                    cstr t;
                    db->GetValue(h, &d);
                    db->GetValue(h, &l);
                    db->GetValue(h, &t);
                    // The type runs through 4, 5 and 6 with the handle, so neighbouring variables
                    // are read as date, time and date with time.
                    db->GetValueDate(h, &d, 4 + h % 3);
                }
            }
        };
        // The first cut leaves an empty file. The odd step lets the cuts fall at changing places
        // within fields of 2, 4 and 8 bytes.
        for (size_t cut = 0; cut < good.size(); cut += 7)
            run(good.substr(0, cut), std::string(file) + " cut at " + std::to_string(cut));
        for (size_t at = 0; at < good.size(); ++at) {
            std::string b = good;
            // Flips the highest and the lowest bit of one byte: 0 becomes 0x81 and 1 becomes 0x80.
            // Small sizes turn large, and the top byte of a signed number changes its sign.
            b[at] = static_cast<char>(b[at] ^ 0x81);
            run(b, std::string(file) + " flipped at " + std::to_string(at));
        }
    }
}
