// Many cases through the SPSS reader and the conversion, in files written with libreadstat's
// own writer.
#include <gtest/gtest.h>

#ifdef KV_HAVE_READSTAT

#include <fcntl.h>
#include <readstat.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ConversionRun.h"
#include "ImportTestFiles.h"
#include "data/KVAttributeArray.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "import/spss/KVSpssDatabase.h"
#include "import/spss/KVSpssIO.h"
#include "import/spss/KVSpssImport.h"

namespace {

// "Red" and "red" differ only in case, so five spellings make four values once the conversion
// merges them.
const char* const kColours[] = {"red", "green", "blue", "cyan", "Red"};

// k = 1 gives green, 2 blue, 3 cyan, 4 "Red" and 5 "red"; 11 gives the empty text. The tests'
// expected codes follow from this order.
std::string colourOf(int k) {
    return k % 11 == 0 ? "" : kColours[k % 5];
}
bool xMissing(int k) {
    return k % 13 == 0;
}

// libreadstat hands its output to this callback. The context is the address of the descriptor
// given to readstat_begin_writing_sav, so that variable must live until writing ends.
ssize_t writeTo(const void* data, size_t n, void* ctx) {
    return ::write(*static_cast<int*>(ctx), data, n);
}

// k = 1, 2, ...; colour one of five (every 11th empty); x = k / 4 (every 13th
// system-missing); w = 1 + k % 3 as a weight.
bool writeCases(const std::string& path, int n) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    readstat_writer_t* w = readstat_writer_init();
    readstat_set_data_writer(w, writeTo);
    readstat_writer_set_compression(w, READSTAT_COMPRESS_ROWS);
    readstat_variable_t* k = readstat_add_variable(w, "k", READSTAT_TYPE_DOUBLE, 0);
    readstat_variable_set_format(k, "F8.0");
    readstat_variable_t* colour = readstat_add_variable(w, "colour", READSTAT_TYPE_STRING, 8);
    readstat_variable_set_format(colour, "A8");
    readstat_variable_t* x = readstat_add_variable(w, "x", READSTAT_TYPE_DOUBLE, 0);
    readstat_variable_set_format(x, "F8.2");
    readstat_variable_t* weight = readstat_add_variable(w, "w", READSTAT_TYPE_DOUBLE, 0);
    readstat_variable_set_format(weight, "F8.0");
    // The number of rows is announced before the first one, so the loop has to write exactly n.
    bool ok = readstat_begin_writing_sav(w, &fd, n) == READSTAT_OK;
    // A failed start or row clears ok, which ends the loop and skips the final write step.
    for (int c = 1; ok && c <= n; ++c) {
        readstat_begin_row(w);
        readstat_insert_double_value(w, k, c);
        readstat_insert_string_value(w, colour, colourOf(c).c_str());
        if (xMissing(c))
            readstat_insert_missing_value(w, x);
        else
            readstat_insert_double_value(w, x, c / 4.0);
        readstat_insert_double_value(w, weight, 1 + c % 3);
        ok = readstat_end_row(w) == READSTAT_OK;
    }
    ok = ok && readstat_end_writing(w) == READSTAT_OK;
    readstat_writer_free(w);
    // close comes first in the condition, so the descriptor is released even when writing has
    // failed.
    return ::close(fd) == 0 && ok;
}

// Enough cases for many chunks of the reader, so it must wait for the reader and refill.
constexpr int kMany = 60000;

// Opens a file and resolves three handles but reads no case, so a test sets its own pace. The
// handles follow the order of the names: 0 is k, 1 colour, 2 x.
struct Reader {
    KVError error;
    KVSpssDatabase db{&error};
    T_KVList<double> handles;
    explicit Reader(const std::string& path) {
        EXPECT_EQ(db.Open(path.c_str()), 0);
        KVStrList names;
        names.set("k", "colour", "x");
        EXPECT_EQ(db.GetHandles(names, handles), 0);
    }
    ~Reader() {
        // Some tests close the reader themselves, hence the question before closing.
        if (db.IsOpen()) db.Close();
    }
    // Checks the current case against what the writer put as case c.
    void expectCase(int c) {
        int32_t k = 0;
        ASSERT_EQ(db.GetValue(handles[0], &k), 0);
        // A skipped, repeated or reordered case shows up here at once, because k is the case's own
        // number. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(k, c);
        const char* text = nullptr;
        ASSERT_EQ(db.GetText(handles[1], &text), 0);
        // The column is 8 bytes wide, but the text must come back without the padding after it.
        ASSERT_EQ(std::string(text), colourOf(c)) << c;
        double x = 0;
        if (xMissing(c)) {
            ASSERT_EQ(db.GetValue(handles[2], &x), KVSpssDatabase::kUnknown) << c;
        } else {
            ASSERT_EQ(db.GetValue(handles[2], &x), 0);
            // Quarters are exact in binary, so the values can be compared without a tolerance.
            ASSERT_EQ(x, c / 4.0);
        }
    }
};

std::string manyCases(const ScratchDir& dir) {
    const std::string path = dir.file("many.sav");
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(writeCases(path, kMany));
    return path;
}

// Unlike SpssRun it keeps the base's makeConversion and reads one collector, error, for both the
// importer and the conversion.
struct StreamRun : ConversionRun<KVSpssImport> {
    explicit StreamRun(const std::string& source) {
        CImportSettings s{kImportSPSS, 0, "", CImportSettings::kNoTable};
        importer.reset(static_cast<KVSpssImport*>(KVCreateDBImport(s, &error)));
        importer->setOldDatabasePath(source.c_str());
        EXPECT_EQ(importer->openFile(source.c_str()), 0);
        EXPECT_EQ(importer->readAttributes(), 0);
    }
};

} // namespace

TEST(SpssStream, EveryCaseArrivesInOrder) {
    ScratchDir dir;
    Reader r(manyCases(dir));
    int32_t count = 0;
    ASSERT_EQ(KVSpssGetNumberofCases(r.db.GetFileHandle(), &count), 0);
    ASSERT_EQ(count, kMany);
    for (int c = 1; c <= kMany; ++c) {
        ASSERT_EQ(r.db.ReadCase(), 0) << c;
        r.expectCase(c);
    }
    // The end is asked for twice to show that the result repeats. It is no failure, so the
    // collector stays empty.
    EXPECT_EQ(r.db.ReadCase(), kSpssNoMoreCases);
    EXPECT_EQ(r.db.ReadCase(), kSpssNoMoreCases);
    EXPECT_EQ(r.error.getMessages().getCount(), 0);
}

TEST(SpssStream, ReadersOfOneFileGoTheirOwnPaceAndStopAnywhere) {
    ScratchDir dir;
    const std::string path = manyCases(dir);
    {
        // Each reader has its own position: one moves on 40000 cases while the other has not
        // started.
        Reader ahead(path), behind(path);
        for (int c = 1; c <= 40000; ++c)
            ASSERT_EQ(ahead.db.ReadCase(), 0);
        ahead.expectCase(40000);
        for (int c = 1; c <= 5; ++c)
            ASSERT_EQ(behind.db.ReadCase(), 0);
        behind.expectCase(5);
        EXPECT_EQ(ahead.db.Close(), 0); // while its parse waits for room
        int c = 5;
        // Counting goes on from the 5 cases already read and must reach 60000, although the other
        // reader was closed meanwhile.
        while (behind.db.ReadCase() == 0)
            ++c;
        EXPECT_EQ(c, kMany);
        // After the end has been reported, the values of the last case can still be fetched.
        behind.expectCase(kMany);
    }
    // Closed before any case, and again and again.
    for (int i = 0; i < 20; ++i) {
        Reader r(path);
        if (i % 2) {
            ASSERT_EQ(r.db.ReadCase(), 0);
        }
    }
}

TEST(SpssStream, CutShortAnywhereEndsInAnError) {
    ScratchDir dir;
    const std::string bytes = readBytes(manyCases(dir));
    // One cut falls far inside the cases; the other takes only the final byte, so that almost
    // nothing is missing.
    for (size_t cut : {bytes.size() / 3, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        const std::string path = dir.write("cut.sav", bytes.substr(0, cut));
        Reader r(path);
        int read = 0, cases = 0;
        while ((read = r.db.ReadCase()) == 0)
            ++cases;
        // Must be the error and not kSpssNoMoreCases, or a cut file would pass for a shorter one.
        EXPECT_EQ(read, kSpssReadError);
        EXPECT_LT(cases, kMany);

        StreamRun run(path);
        EXPECT_EQ(run.convert(dir.file("out.vrd")), KVDBConversion::kError);
        ASSERT_EQ(run.error.getMessages().getCount(), 1);
        EXPECT_STREQ(run.error.getMessages()[0],
                     "An error has occured while reading the file.\nData import aborted.");
        // The conversion of a cut file leaves no output behind.
        EXPECT_FALSE(std::ifstream(dir.file("out.vrd")).good());
    }
}

// The second pass writes from what the first kept; reading the file again (the source
// touched between the passes) gives the very same data file, edits of the value lists
// between the passes included.
TEST(SpssConversion, KeptCasesWriteWhatReadingAgainWrites) {
    ScratchDir dir;
    const std::string source = manyCases(dir);
    std::string files[2];
    // Round 0 leaves the source alone and round 1 changes its time between the passes. The edits
    // are the same in both.
    for (int touched = 0; touched < 2; ++touched) {
        StreamRun run(source);
        for (int32_t i = 0; i < run.importer->getAttCount(); ++i)
            if (!std::strcmp(run.importer->getAttName(i), "w")) run.importer->setFrequency(i);
        run.makeConversion();
        ASSERT_EQ(run.conversion->CompleteAttributeArray(), 0);
        KVAttributeArray& a = *run.importer->getAttributeArray();
        const int32_t colour = a.names.find("colour");
        ASSERT_GE(colour, 0);
        // First seen first; "red" is "Red".
        ASSERT_EQ(a.valueNames[colour]->getCount(), 4);
        // The list is green, blue, cyan, Red: case 4 brings "Red" before case 5 brings "red", so
        // that spelling is kept.
        EXPECT_STREQ((*a.valueNames[colour])[3], "Red");
        // Puts blue first and green second, swapping their codes. The second pass must write codes
        // by the edited list, not by the order it saw in the first.
        a.valueNames[colour]->replaceIndex("blue", 0);
        a.valueNames[colour]->replaceIndex("green", 1);
        (*a.ranges[a.names.find("k")])[1] = kMany - 10; // the last ten become unknown
        if (touched) {
            // Leaves the access time alone and sets the modification time to a fixed old value.
            // The content stays the same, so only the time tells that the file was touched.
            struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
        }
        const std::string out = dir.file("out" + std::to_string(touched) + ".vrd");
        ASSERT_EQ(run.conversion->CreateDataFile(out.c_str()), 0);
        files[touched] = readBytes(out);

        KVError e;
        KVDataBase db(&e);
        ASSERT_EQ(db.create(a, out.c_str()), 0);
        ASSERT_EQ(db.getExamplesNumber(0), kMany);
        T_KVList<int> codes;
        ASSERT_EQ(db.getValueList(colour, 0, codes), 0);
        EXPECT_EQ(codes[0], 1);          // case 1 is green, now second
        EXPECT_EQ(codes[1], 0);          // case 2 blue, now first
        EXPECT_EQ(codes[3], 3);          // "Red"
        EXPECT_EQ(codes[4], 3);          // "red"
        EXPECT_EQ(codes[10], INT32_MIN); // case 11 is empty
        T_KVList<int> ks;
        ASSERT_EQ(db.getValueList(a.names.find("k"), 0, ks), 0);
        // Position 59989 is case 59990, the last one inside the lowered range. Case 60000 lies
        // above it and becomes unknown.
        EXPECT_EQ(ks[kMany - 11], kMany - 10);
        EXPECT_EQ(ks[kMany - 1], INT32_MIN);
        T_KVList<double> weights;
        ASSERT_EQ(db.getFrequencies(0, weights), 0);
        // The weight is 1 + c % 3, so case 1 weighs 2 and case 3 weighs 1.
        EXPECT_EQ(weights[0], 2);
        EXPECT_EQ(weights[2], 1);
    }
    // The checks inside the loop cover samples; this one compares the two files whole.
    EXPECT_EQ(files[0], files[1]);
}

TEST(SpssConversion, SourceReplacedBetweenPassesIsReadAgain) {
    ScratchDir dir;
    const std::string source =
        dir.write("s.sav", readBytes(std::string(KV_TEST_DATA_DIR) + "/spss/count49.sav"));
    StreamRun run(source);
    run.makeConversion();
    ASSERT_EQ(run.conversion->CompleteAttributeArray(), 0);
    // A new file put in its place, as an editor saving it would.
    const std::string next =
        dir.write("next.sav", readBytes(std::string(KV_TEST_DATA_DIR) + "/spss/count100.sav"));
    // The path stays the same but now leads to another file with 100 cases, where the first pass
    // saw 49.
    ASSERT_EQ(std::rename(next.c_str(), source.c_str()), 0);
    ASSERT_EQ(run.conversion->CreateDataFile(dir.file("out.vrd").c_str()), 0);
    KVError e;
    KVDataBase db(&e);
    ASSERT_EQ(db.create(*run.importer->getAttributeArray(), dir.file("out.vrd").c_str()), 0);
    // 100 and not 49: the cases kept from the first pass must be dropped once the source has been
    // replaced.
    EXPECT_EQ(db.getExamplesNumber(0), 100);
}

#endif
