/*
 * Pins the binary data file format from both sides: the bytes the writer must produce and what
 * KVDataBase makes of good and damaged input. A small worked dictionary and its 181-byte file
 * serve as the reference; tests compare it byte for byte, read it back, then patch or cut it at
 * fixed offsets and expect a given code. The remaining tests cover the writer's refusals, the
 * dictionary record that saveAttributeArray writes and create reads, and deep copies of
 * KVAttributeArray. Changing the worked dictionary or the layout moves the offsets, so the
 * expected string and the patch table must change together.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <random>

#include "DataFileFixture.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"

using namespace fixture;

namespace {

// Two objects, A Symbolic and B Real, three records.
KVAttributeArray workedDictionary() {
    // Type 0 comes with a list of value names, type 3 with a range, here -2 to 1.5.
    return dictionary({{"A", 0, {"x", "y"}}, {"B", 3, {}, -2, 1.5}});
}

std::string workedFile() {
    // Records come first, in dictionary order, with A given as an index into its value names; the
    // weights follow. kUnknown ends up as a different marker in each column type.
    return dataFileBytes(workedDictionary(), {{0, 1.5}, {1, kUnknown}, {kUnknown, -2}},
                         {1.0, 2.0, 0.5});
}

TEST(KVDataFile, WorkedLayoutByteForByte) {
    // The explicit length matters: without it the string would end at the first zero byte and hold
    // 3 bytes instead of 8.
    const std::string unknownReal("\xFF\xFF\xD1\x00\x00\x00\x00\x00", 8);
    // Offsets: tag 0, byte order word 21, unknown markers 25 and 29, object count 37. The entry of
    // A starts at 41 and that of B at 55, each with 6 bytes for the name, then type and offset in
    // the record. The record size is at 69, and 73 holds the position of the set section, 77.
    std::string expected = std::string("VorelDKavod-Data-0100") + le32(0x12345678) +
                           le32(INT32_MIN) + unknownReal + le32(2) + str("A") + le32(0) + le32(8) +
                           str("B") + le32(3) + le32(12) + le32(20) + le32(77) + le32(1) +
                           str("Enregistrements") + le32(3) + le32(121) + le32(-1) + le32(-1) +
                           le32(181);
    // The header length is also the data offset stored at 105, and the end offset at 117 is 121 +
    // 3 * 20 = 181.
    ASSERT_EQ(expected.size(), 121u);
    // A record packs the weight at 0, A at 8 and B at 12 without padding, which gives the record
    // size of 20.
    expected += le64(1.0) + le32(0) + le64(1.5);
    expected += le64(2.0) + le32(1) + unknownReal;
    expected += le64(0.5) + le32(INT32_MIN) + le64(-2.0);
    EXPECT_EQ(workedFile(), expected);
}

TEST(KVDataFile, WorkedLayoutReadsBack) {
    std::string file = path("worked.vrd");
    writeBytes(file, workedFile());
    KVError e;
    KVDataBase db(&e);
    ASSERT_EQ(db.create(workedDictionary(), file.c_str()), 0)
        << (e.hasError() ? e.getMessages()[0] : "");
    EXPECT_EQ(db.getExamplesNumber(0), 3);
    T_KVList<double> w;
    ASSERT_EQ(db.getFrequencies(0, w), 0);
    ASSERT_EQ(w.getCount(), 3);
    EXPECT_EQ(w[1], 2.0);
    T_KVList<double> b;
    ASSERT_EQ(db.getValueList(1, 0, b), 0);
    EXPECT_EQ(b[0], 1.5);
    EXPECT_TRUE(db.isUnknown(b[1]));
    EXPECT_EQ(b[2], -2.0);
    KVStrList names;
    db.getExampleSetNames(names);
    EXPECT_STREQ(names[0], "Enregistrements");
    EXPECT_FALSE(e.hasError());
}

// One damaged variant of the worked file. A patch overwrites as many bytes as it holds, so the
// file keeps its length and the fields after it stay where they were.
struct BadFile {
    const char* what;
    size_t at;         // where to patch (or cut when bytes is empty)
    std::string bytes; // patched bytes; empty: cut the file at `at`
    int code;
};

TEST(KVDataFile, BadFilesAreRefusedWithTheirCode) {
    // Code 1 stands for a wrong tag or byte order, 2 for a set section that cannot be read
    // through, 4 for a contradiction with the dictionary or the file size. Several cases sit close
    // to a limit: record size 16 fails because B ends at 12 + 8 = 20, four records would end at
    // 121 + 80 = 201, and end offset 182 is one byte too far.
    const BadFile cases[] = {
        {"tag", 5, "x", 1},
        {"other byte order", 21, le32(0x78563412), 1},
        {"object count", 37, le32(3), 4},
        {"name differs in case", 59, "b", 4},
        {"type differs", 47, le32(1), 4},
        {"record size below a value", 69, le32(16), 4},
        {"record size below the weight", 69, le32(4), 4},
        {"object offset at the record size", 65, le32(20), 4},
        {"object offset inside the weight", 51, le32(4), 4},
        {"set section elsewhere", 73, le32(81), 4},
        {"no record set", 77, le32(0), 4},
        {"set count past the file", 77, le32(INT32_MAX), 2},
        {"negative name length", 81, le32(-3), 2},
        {"too many records", 101, le32(4), 4},
        {"negative record count", 101, le32(-1), 4},
        {"data offset inside the header", 105, le32(100), 4},
        {"data offset past the end", 105, le32(1000), 4},
        {"sorted order past its segment", 109, le32(60), 4},
        {"end offset past the file", 117, le32(182), 4},
        {"cut inside the set section", 100, "", 2},
        {"cut inside the records", 170, "", 4},
        {"empty file", 0, "", 1},
    };
    for (const BadFile& c : cases) {
        std::string bytes = workedFile();
        if (c.bytes.empty())
            bytes.resize(c.at);
        else
            bytes.replace(c.at, c.bytes.size(), c.bytes);
        std::string file = path("bad.vrd");
        writeBytes(file, bytes);
        KVError e;
        KVDataBase db(&e);
        EXPECT_EQ(db.create(workedDictionary(), file.c_str()), c.code) << c.what;
        // A refusal must be reported once, not again at each level it passes through.
        ASSERT_EQ(e.getMessages().getCount(), 1) << c.what;
        EXPECT_STREQ(e.getFatalMessage(), db.getErrorMessage(c.code)) << c.what;
    }
}

TEST(KVDataFile, FilesPastTheOffsetRangeAreRefused) {
    std::string file = path("huge.vrd");
    // The file starts out valid, so its size is the one thing wrong after the truncate.
    writeBytes(file, workedFile());
    // Sparse: the file claims 2 GiB and more without taking the disk.
    ASSERT_EQ(::truncate(file.c_str(), int64_t(INT32_MAX) + 10), 0);
    KVError e;
    KVDataBase db(&e);
    EXPECT_EQ(db.create(workedDictionary(), file.c_str()), KVDataBase::kTooLarge);
    EXPECT_STREQ(e.getFatalMessage(),
                 "The Orevane data file is too large: its offsets must stay below 2 GB.");
    ::unlink(file.c_str());

    std::string bytes = workedFile();
    // 200,000,000 * 20 is 4,000,000,000, above INT32_MAX, so the product needs more than 32 signed
    // bits. That is why kTooLarge is expected here, while the small overrun of four records gives
    // 4.
    bytes.replace(101, 4, le32(200000000)); // 200 million records of 20 bytes
    writeBytes(file, bytes);
    KVDataBase db2(&e);
    EXPECT_EQ(db2.create(workedDictionary(), file.c_str()), KVDataBase::kTooLarge);
}

TEST(KVDataFile, MissingFileGivesReadError) {
    KVError e;
    KVDataBase db(&e);
    EXPECT_EQ(db.create(workedDictionary(), path("none.vrd").c_str()), 2);
}

TEST(KVDataFile, BitFlippedFilesNeverCrash) {
    const std::string good = workedFile();
    // The standard fixes the raw output of mt19937 for a seed, so each run makes the same 300
    // flips and a failure can be repeated.
    std::mt19937 rng(7);
    std::string file = path("flipped.vrd");
    for (int round = 0; round < 300; ++round) {
        std::string bytes = good;
        size_t at = rng() % bytes.size();
        bytes[at] = char(bytes[at] ^ (1 << (rng() % 8)));
        writeBytes(file, bytes);
        KVError e;
        KVDataBase db(&e);
        // Refusing the file is a fine outcome. A flip in a weight or value can leave it loadable,
        // and then the queries below have to cope with whatever was read; their results are not
        // checked.
        if (db.create(workedDictionary(), file.c_str()) != 0) continue;
        T_KVList<double> col;
        T_KVList<int32_t> known, unknown;
        KVStrList texts;
        T_KVList<int32_t> objects;
        db.getAttributes(objects);
        db.getValueList(1, 0, col);
        db.getValueList(objects, 1, texts);
        db.getExamplesOrdered(0, 1, known, unknown);
    }
}

TEST(KVDataFileWriter, RefusesWhatTheReaderWouldRefuse) {
    std::ostringstream out;
    KVBinStream bs(&out);
    KVAttributeArray bad = dictionary({{"A", 7, {}}});
    KVDataFileWriter w1(bad);
    EXPECT_EQ(w1.begin(bs, 1), KVDataFileWriter::kBadType);
    std::string longName(size_t(KVBinStream::kMaxString) + 1, 'n');
    KVAttributeArray big = dictionary({{longName.c_str(), 3, {}}});
    KVDataFileWriter w2(big);
    EXPECT_EQ(w2.begin(bs, 1), KVDataFileWriter::kNameTooLong);
    // 20 doubles a record: 100 million records pass the 32-bit offsets.
    std::vector<Object> many(20, Object{"r", 3, {}});
    // A record takes 8 + 20 * 8 = 168 bytes, so 100 million of them need 16.8 billion.
    KVAttributeArray wide = dictionary(many);
    KVDataFileWriter w3(wide);
    EXPECT_EQ(w3.begin(bs, 100000000), KVDataFileWriter::kTooLarge);
    // The three refusals share this stream, so begin must finish its checks before writing a byte.
    // The test has to come before w4, which writes to the same stream.
    EXPECT_TRUE(out.str().empty());
    KVDataFileWriter w4(workedDictionary());
    ASSERT_EQ(w4.begin(bs, 1), 0);
    ASSERT_EQ(w4.writeRecord(bs), 0);
    // begin announced one record, so the second is refused.
    EXPECT_EQ(w4.writeRecord(bs), KVDataFileWriter::kBadCount);
}

TEST(KVAttributeArray, RecordOfTheProjectFile) {
    KVAttributeArray d;
    // The returned index selects the object's entry in valueNames, valueLabels and ranges alike.
    int32_t s = d.addObject("S", "Sym", 0);
    d.valueNames[s]->add("a");
    d.valueNames[s]->add("b");
    d.valueLabels[s]->add("A");
    d.valueLabels[s]->add("B");
    int32_t r = d.addObject("R", "Real", 3);
    d.ranges[r]->push(-1.5);
    d.ranges[r]->push(3.0);
    std::ostringstream out;
    KVBinStream bs(&out);
    KVError e;
    KVDataBase db(&e);
    ASSERT_EQ(db.saveAttributeArray(bs, &d), 0);
    // A type 0 object stores its value count and then alternates name and label, although they
    // were added as separate lists. A type 3 object stores its two range bounds without a count.
    const std::string expected = le32(2) + str("S") + str("Sym") + le32(0) + le32(2) + str("a") +
                                 str("A") + str("b") + str("B") + str("R") + str("Real") + le32(3) +
                                 le64(-1.5) + le64(3.0);
    EXPECT_EQ(out.str(), expected);

    // Read back through create(), over the worked file's... own dictionary record.
    std::istringstream in(out.str());
    KVBinStream bin(&in);
    KVDataBase back(&e);
    back.create(bin, path("none.vrd").c_str()); // no data file: the dictionary is read first
    const KVAttributeArray& got = back.getAttributeArray();
    ASSERT_EQ(got.getCount(), 2);
    EXPECT_STREQ(got.valueLabels[0]->operator[](1), "B");
    // The list that does not fit an object's type is still there after reading, but empty.
    EXPECT_EQ(got.ranges[0]->getCount(), 0);
    EXPECT_EQ(got.valueNames[1]->getCount(), 0);
    EXPECT_EQ((*got.ranges[1])[1], 3.0);

    std::ostringstream empty;
    KVBinStream be(&empty);
    KVDataBase none(&e);
    ASSERT_EQ(none.saveAttributeArray(be), 0);
    EXPECT_EQ(empty.str(), le32(0));
}

TEST(KVAttributeArray, TruncatedRecordFailsWithTwo) {
    // Two values are announced but the bytes stop after the first name, so every prefix is
    // incomplete too.
    std::string bytes = le32(1) + str("S") + str("Sym") + le32(0) + le32(2) + str("a");
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::istringstream in(bytes.substr(0, cut));
        KVBinStream bin(&in);
        KVError e;
        KVDataBase db(&e);
        EXPECT_EQ(db.create(bin, path("none.vrd").c_str()), 2) << cut;
    }
}

TEST(KVAttributeArray, CopiesAreDeep) {
    KVAttributeArray a = workedDictionary();
    KVAttributeArray b(a);
    KVAttributeArray c;
    c = a;
    // Emptying the source would show up in b and c if they shared its lists.
    a.clear();
    EXPECT_EQ(a.getCount(), 0);
    for (const KVAttributeArray* d : {&b, &c}) {
        ASSERT_EQ(d->getCount(), 2);
        EXPECT_STREQ((*d->valueNames[0])[1], "y");
        EXPECT_EQ((*d->ranges[1])[1], 1.5);
    }
    // Self-assignment must not empty the lists before copying them.
    c = c;
    EXPECT_EQ(c.getCount(), 2);
}

} // namespace
