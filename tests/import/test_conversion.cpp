/*
 * Checks the conversion of a delimited text source into a binary data file, from single header
 * bytes to values read back through the data base. Most tests write a small source in a scratch
 * folder, let the importer read its attributes, adjust types, value order or weight column, then
 * convert. The first pass, CompleteAttributeArray, fills value lists and ranges in the importer's
 * attribute array; the second, CreateDataFile, writes the records, so the order of the two
 * matters. The other tests drive stops, bad or changed sources and failed writes, and check the
 * return code, the messages and which files remain.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ConversionRun.h"
#include "ImportTestFiles.h"
#include "data/KVBinStream.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "import/KVImportFactory.h"
#include "import/KVUserConversion.h"
#include "import/KVUserImport.h"
#include "import/text/KVTextConversion.h"
#include "import/text/KVTextDatabase.h"
#include "import/text/KVTextImport.h"

namespace {

// Builds the value from the highest byte down, so bytes 78 56 34 12 give 0x12345678. The cast to
// unsigned char matters: a plain char may be signed, and a byte such as 0x80 would then extend its
// sign over the bits already gathered. The caller must see to it that four bytes exist from at on.
int32_t le32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return static_cast<int32_t>(v);
}
// The inverse of le32. Shifting an unsigned copy keeps negative numbers well defined: -1 gives
// four ff bytes, INT32_MIN gives 00 00 00 80.
std::string le32s(int32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    return b;
}
// Copies the bits of the double rather than converting its value, then writes the low half first.
// 1.0, whose bits are 0x3FF0000000000000, becomes six zero bytes followed by f0 3f.
std::string le64s(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    return le32s(static_cast<int32_t>(v)) + le32s(static_cast<int32_t>(v >> 32));
}
// A stream string: its length, the bytes, a NUL.
std::string strs(const std::string& s) {
    // The stored length leaves out the NUL, so a string takes its size plus five bytes: strs("A")
    // is 6 bytes long with a length of 1.
    return le32s(static_cast<int32_t>(s.size())) + s + std::string(1, '\0');
}
// One import of a text file.
struct TextRun : ConversionRun<KVTextImport> {
    // Leaves the source open with its parameters set, but reads nothing: a test calls read()
    // itself, so that it can check the result and change types before converting. The defaults
    // describe a comma separated file with a line of names.
    TextRun(const std::string& source, const char* separators = ",", int names = 1,
            int32_t linesToScan = 16) {
        // The kind given here must stay kImportText, because the next line casts the factory's
        // result to KVTextImport without a check.
        CImportSettings s{kImportText, 0, "", CImportSettings::kNoTable};
        importer.reset(static_cast<KVTextImport*>(KVCreateDBImport(s, &error)));
        KVImportParameters p{separators, '"', '.', linesToScan, names, 1, 0};
        importer->getTextImportDatabase()->setImportParameters(p);
        importer->setOldDatabasePath(source.c_str());
        // EXPECT and not ASSERT: a fatal gtest assertion returns from the function, which does not
        // compile in a constructor. A test therefore goes on after a failed open and stops at its
        // own check of read().
        EXPECT_EQ(importer->openFile(source.c_str()), 0);
    }
    int read() { return importer->readAttributes(); }
};

} // namespace

// Writes a header for five records into memory and walks through it by position. No source is
// opened: the attribute array is filled by hand with a symbolic, a real and an integer object.
TEST(Conversion, HeaderLayout) {
    KVError error;
    KVUserImport imp(&error);
    KVAttributeArray& a = *imp.getAttributeArray();
    a.addObject("s", "s", 0);
    a.addObject("r", "r", 3);
    a.addObject("i", "i", 2);
    KVUserConversion conversion(&imp, &error);
    std::ostringstream bytes;
    KVBinStream out(&bytes);
    ASSERT_EQ(conversion.WriteHeader(out, 5), 0);
    std::string b = bytes.str();
    ASSERT_EQ(b.substr(0, 21), "VorelDKavod-Data-0100");
    EXPECT_EQ(le32(b, 21), 0x12345678);
    EXPECT_EQ(le32(b, 25), INT32_MIN);
    // The explicit length is needed because the pattern holds NUL bytes, at which a string built
    // from a plain literal would end.
    EXPECT_EQ(b.substr(29, 8), std::string("\xff\xff\xd1\0\0\0\0\0", 8));
    EXPECT_EQ(le32(b, 37), 3);
    // The first object starts after 21 bytes of signature, two 4-byte values, the 8-byte unknown
    // real and the 4-byte object count: 21 + 4 + 4 + 8 + 4 = 41.
    size_t at = 41;
    // Each record opens with an 8-byte weight, so the first object lies at 8. The symbolic code
    // takes 4 bytes and the real 8, which gives 12 and 20; the integer's 4 bytes then bring the
    // record length to 24.
    int32_t expectedOffsets[] = {8, 12, 20};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(le32(b, at), 1);
        // Steps over the length, the one-letter name and its NUL. Longer names in the setup above
        // would need another step here.
        at += 4 + 2;
        at += 4; // type
        EXPECT_EQ(le32(b, at), expectedOffsets[i]);
        at += 4;
    }
    EXPECT_EQ(le32(b, at), 24);
    int32_t setSection = le32(b, at + 4);
    // The position is counted from the start of the file and points just behind itself: 4 bytes of
    // record length and 4 of the position separate it from at.
    EXPECT_EQ(setSection, static_cast<int32_t>(at + 8));
    int32_t records = le32(b, setSection + 4 + 20 + 4);
    EXPECT_EQ(records, setSection + 48);
    EXPECT_EQ(le32(b, setSection + 32), -1);
    EXPECT_EQ(le32(b, setSection + 40), -1);
    EXPECT_EQ(le32(b, setSection + 48 - 4), records + 5 * 24);
    EXPECT_EQ(b.size(), static_cast<size_t>(records));

    std::ostringstream u;
    KVBinStream us(&u);
    // Type 7 takes no room in a record: the call succeeds and writes nothing, so the twelve bytes
    // checked below come from the two later calls, four for type 1 and eight for type 5.
    EXPECT_EQ(conversion.WriteUnknown(us, 7), 0);
    EXPECT_EQ(u.str().size(), 0u);
    EXPECT_EQ(conversion.WriteUnknown(us, 1), 0);
    EXPECT_EQ(conversion.WriteUnknown(us, 5), 0);
    EXPECT_EQ(u.str(), std::string("\0\0\0\x80\xff\xff\xd1\0\0\0\0\0", 12));

    // Offsets are 32 bits: a header whose records would pass 2 GB is refused, not wrapped.
    std::ostringstream big;
    KVBinStream bigStream(&big);
    // With records of 24 bytes, 100000000 of them need 2400000000 bytes, more than the 2147483647
    // a signed 32-bit offset can hold.
    EXPECT_EQ(conversion.WriteHeader(bigStream, 100000000), KVDBConversion::kTooLarge);
    // Drops what the refusal above reported, so that the count of one below belongs to the bad
    // type.
    error.clear();

    // A type without an encoding is refused rather than misaligning the records.
    a.types[1] = 9;
    EXPECT_EQ(conversion.WriteHeader(out, 5), KVDBConversion::kBadType);
    EXPECT_EQ(error.getMessages().getCount(), 1);
}

// The whole file, byte for byte: two objects, A symbolic and B real, three weighted records.
TEST(Conversion, TextWritesTheWorkedDataFile) {
    ScratchDir dir;
    TextRun run(dir.write("s.csv", "A,B,W\nx,1.5,1\ny,,2\n,-2,0.5\n"));
    ASSERT_EQ(run.read(), 0);
    ASSERT_EQ(run.importer->getAttType(0), 0);
    ASSERT_EQ(run.importer->getAttType(1), 3);
    run.importer->setFrequency(2);
    std::string target = dir.file("out.vrd");
    ASSERT_EQ(run.convert(target), 0);

    const std::string unknownReal("\xff\xff\xd1\0\0\0\0\0", 8);
    // The positions can be checked by hand. The fixed part takes 41 bytes, each object 14, the
    // record length and set position 8, so the set section starts at 77. Its 44 bytes put the
    // records at 121. A record is 8 + 4 + 8 = 20 bytes long, and three of them end at 181.
    std::string expected = std::string("VorelDKavod-Data-0100") + le32s(0x12345678) +
                           le32s(INT32_MIN) + unknownReal + le32s(2) + strs("A") + le32s(0) +
                           le32s(8) + strs("B") + le32s(3) + le32s(12) + le32s(20) + le32s(77) +
                           le32s(1) + strs("Enregistrements") + le32s(3) + le32s(121) + le32s(-1) +
                           le32s(-1) + le32s(181);
    // In each record the weight comes first although W is the last column. The codes of A follow
    // the order in which its values appear, x being 0 and y 1, while an empty field becomes
    // INT32_MIN or the unknown real, depending on the type.
    expected += le64s(1.0) + le32s(0) + le64s(1.5);
    expected += le64s(2.0) + le32s(1) + unknownReal;
    expected += le64s(0.5) + le32s(INT32_MIN) + le64s(-2.0);
    EXPECT_EQ(readBytes(target), expected);
}

// Converts one source that uses all five types plus a weight, then reads the file back. Column
// numbers count the weight and object numbers do not: grade is column 4 for setType but object 3
// in the array and the data base.
TEST(Conversion, TextRoundTripThroughTheDataBase) {
    ScratchDir dir;
    std::string source = dir.write("s.csv", "city,n,when,w,grade,x\n"
                                            "Paris,3.7,2000-01-01,2,low,1.5\n"
                                            " paris,1,,,high,x\n"
                                            "PARIS,-2,2000-01-03,0.5,mid,2\n"
                                            "Lyon,,1999-12-31,3,low,\n");
    TextRun run(source);
    ASSERT_EQ(run.read(), 0);
    ASSERT_EQ(run.importer->getAttCount(), 6);
    EXPECT_EQ(run.importer->getAttType(1), 3); // 3.7 makes it real: set it integer
    run.setType(1, 2);
    run.setType(2, 4);
    run.setType(4, 1);
    // Column x holds the text "x" in its second record. Set to real, the column keeps its numbers
    // and that field has to come back as unknown instead of failing the conversion.
    run.setType(5, 3);
    // Must run before getOrderValues is used: it gathers the three distinct grades from the
    // source, and the list is then emptied and refilled in the wanted order.
    ASSERT_EQ(run.importer->UpdateSymbolicValues("grade"), 0);
    KVStrList* order = run.importer->getOrderValues("grade");
    ASSERT_EQ(order->getCount(), 3);
    // The user's order: high, mid, low.
    order->clear();
    order->add("high");
    order->add("mid");
    order->add("low");
    run.importer->setFrequency(3);
    std::string target = dir.file("out.vrd");
    ASSERT_EQ(run.convert(target), 0)
        << (run.error.getMessages().getCount() ? run.error.getMessages()[0] : "");
    EXPECT_EQ(run.error.getMessages().getCount(), 0);

    const KVAttributeArray& a = *run.importer->getAttributeArray();
    ASSERT_EQ(a.getCount(), 5); // the weight is no object
    EXPECT_STREQ(a.names[3], "grade");
    // "Paris", " paris" and "PARIS" are one value, since outer blanks and letter case do not
    // count. The spelling met first is kept, and all three records get code 0.
    ASSERT_EQ(a.valueNames[0]->getCount(), 2);
    EXPECT_STREQ((*a.valueNames[0])[0], "Paris");
    EXPECT_STREQ(a.labels[0], "city");
    // The range is that of the integers written, not of the source's text: 3.7 is stored as 3, so
    // n runs from -2 to 3.
    EXPECT_DOUBLE_EQ((*a.ranges[1])[0], -2);
    EXPECT_DOUBLE_EQ((*a.ranges[1])[1], 3);
    // Dates are day numbers: 1999-12-31 is 36525 and 2000-01-03 is 36528. The empty date in the
    // second record does not touch the range.
    EXPECT_DOUBLE_EQ((*a.ranges[2])[0], 36525);
    EXPECT_DOUBLE_EQ((*a.ranges[2])[1], 36528);
    EXPECT_STREQ((*a.valueNames[3])[0], "high");
    EXPECT_EQ(a.ranges[0]->getCount(), 0);

    KVError dbError;
    KVDataBase db(&dbError);
    ASSERT_EQ(db.create(a, target.c_str()), 0);
    EXPECT_EQ(db.getExamplesNumber(0), 4);
    T_KVList<int> codes;
    ASSERT_EQ(db.getValueList(0, 0, codes), 0);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 0);
    EXPECT_EQ(codes[2], 0);
    EXPECT_EQ(codes[3], 1);
    ASSERT_EQ(db.getValueList(1, 0, codes), 0);
    EXPECT_EQ(codes[0], 3);
    EXPECT_EQ(codes[3], INT32_MIN);
    T_KVList<double> reals;
    ASSERT_EQ(db.getValueList(2, 0, reals), 0);
    EXPECT_DOUBLE_EQ(reals[0], 36526);
    EXPECT_TRUE(isUnknownReal(reals[1]));
    ASSERT_EQ(db.getValueList(3, 0, codes), 0);
    // Codes are positions in the user's order high, mid, low, so the records low, high, mid read
    // as 2, 0, 1. In source order low would have been 0.
    EXPECT_EQ(codes[0], 2);
    EXPECT_EQ(codes[1], 0);
    EXPECT_EQ(codes[2], 1);
    ASSERT_EQ(db.getValueList(4, 0, reals), 0);
    EXPECT_DOUBLE_EQ(reals[0], 1.5);
    EXPECT_TRUE(isUnknownReal(reals[1]));
    EXPECT_TRUE(isUnknownReal(reals[3]));
    T_KVList<double> weights;
    ASSERT_EQ(db.getFrequencies(0, weights), 0);
    EXPECT_DOUBLE_EQ(weights[0], 2);
    EXPECT_DOUBLE_EQ(weights[1], 1.0); // empty weight field
    EXPECT_DOUBLE_EQ(weights[2], 0.5);
    EXPECT_EQ(dbError.getMessages().getCount(), 0);
    EXPECT_EQ(dir.files().size(), 2u); // source and data file, no temporary left

    // Progress runs 0 to 100 at most, never backwards within a pass.
    ASSERT_FALSE(run.answers.seen.empty());
    for (int p : run.answers.seen)
        EXPECT_TRUE(p >= 0 && p <= 100) << p;
}

TEST(Conversion, DamagedDataFilesAreRefusedByTheDataBase) {
    ScratchDir dir;
    TextRun run(dir.write("s.csv", "a,b\nx,1\ny,2\n"));
    ASSERT_EQ(run.read(), 0);
    std::string target = dir.file("out.vrd");
    ASSERT_EQ(run.convert(target), 0);
    std::string good = readBytes(target);
    const KVAttributeArray& a = *run.importer->getAttributeArray();
    std::string flipped = good;
    // Flipping this bit turns the "e" in the signature into "E". The other damaged copy ends at
    // byte 60, inside the entry of the second object, which starts at 55.
    flipped[3] ^= 0x20;
    for (const std::string& bad : {good.substr(0, 60), flipped}) {
        std::string path = dir.write("bad.vrd", bad);
        KVError e;
        KVDataBase db(&e);
        EXPECT_NE(db.create(a, path.c_str()), 0);
        EXPECT_GE(e.getMessages().getCount(), 1);
    }
}

TEST(Conversion, LineEndsAndByteOrderMarkDoNotChangeTheResult) {
    ScratchDir dir;
    std::vector<std::string> files;
    // The same content with LF, with CRLF, and with a byte order mark but no final line end. Had
    // the mark been taken as text, it would show up in the first name, which is why that name is
    // checked too.
    for (const char* text :
         {"name,v\nab,1\ncd,2\n", "name,v\r\nab,1\r\ncd,2\r\n", "\xEF\xBB\xBFname,v\nab,1\ncd,2"}) {
        TextRun run(dir.write("s.csv", text));
        ASSERT_EQ(run.read(), 0);
        EXPECT_STREQ(run.importer->getAttName(0), "name");
        std::string target = dir.file("out.vrd");
        ASSERT_EQ(run.convert(target), 0);
        files.push_back(readBytes(target));
    }
    EXPECT_EQ(files[0], files[1]);
    EXPECT_EQ(files[0], files[2]);
}

TEST(Conversion, QuotedQualifiersAndLineBreaksAreOneValueInBothPasses) {
    ScratchDir dir;
    TextRun run(dir.write("s.csv", "s,n\n\"a\"\"b\",1\n\"x\r\ny\",2\n\"A\"\"B\",3,extra\n"));
    ASSERT_EQ(run.read(), 0);
    // The last record has a third field within the scanned lines, yet the number of attributes
    // stays at the two that the line of names gives.
    ASSERT_EQ(run.importer->getAttCount(), 2);
    std::string target = dir.file("out.vrd");
    ASSERT_EQ(run.convert(target), 0);
    const KVAttributeArray& a = *run.importer->getAttributeArray();
    ASSERT_EQ(a.valueNames[0]->getCount(), 2);
    // A doubled qualifier stands for one, and a CRLF inside quotes is kept as a single LF. The
    // third record differs from the first in letter case alone and shares its code 0.
    EXPECT_STREQ((*a.valueNames[0])[0], "a\"b");
    EXPECT_STREQ((*a.valueNames[0])[1], "x\ny");
    KVError dbError;
    KVDataBase db(&dbError);
    ASSERT_EQ(db.create(a, target.c_str()), 0);
    ASSERT_EQ(db.getExamplesNumber(0), 3);
    T_KVList<int> codes;
    ASSERT_EQ(db.getValueList(0, 0, codes), 0);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 1);
    EXPECT_EQ(codes[2], 0);
    ASSERT_EQ(db.getValueList(1, 0, codes), 0);
    EXPECT_EQ(codes[2], 3);
}

TEST(Conversion, ShortAndLongRecordsReadAsUnknownAndAreCut) {
    ScratchDir dir;
    // Line 3 lacks its last two fields, line 4 (past the scan) has one too many, line 5 ends
    // in a comma.
    TextRun run(dir.write("s.csv", "s,n,r\nx,1,1.5\ny\nz,3,2.5,extra\nx,4,\n"), ",", 1, 2);
    ASSERT_EQ(run.read(), 0);
    ASSERT_EQ(run.importer->getAttCount(), 3);
    std::string target = dir.file("out.vrd");
    ASSERT_EQ(run.convert(target), 0)
        << (run.error.getMessages().getCount() ? run.error.getMessages()[0] : "");
    EXPECT_EQ(run.error.getMessages().getCount(), 0);
    const KVAttributeArray& a = *run.importer->getAttributeArray();
    // The scan has not seen z, nor the 4 and 2.5 checked below. Value lists and ranges come from
    // the first pass over the whole source, not from the lines used to guess the types.
    ASSERT_EQ(a.valueNames[0]->getCount(), 3);
    EXPECT_DOUBLE_EQ((*a.ranges[1])[0], 1);
    EXPECT_DOUBLE_EQ((*a.ranges[1])[1], 4);
    EXPECT_DOUBLE_EQ((*a.ranges[2])[1], 2.5);

    KVError dbError;
    KVDataBase db(&dbError);
    ASSERT_EQ(db.create(a, target.c_str()), 0);
    ASSERT_EQ(db.getExamplesNumber(0), 4);
    T_KVList<int> codes;
    ASSERT_EQ(db.getValueList(0, 0, codes), 0);
    EXPECT_EQ(codes[1], 1);
    EXPECT_EQ(codes[2], 2);
    ASSERT_EQ(db.getValueList(1, 0, codes), 0);
    EXPECT_EQ(codes[1], INT32_MIN);
    EXPECT_EQ(codes[2], 3);
    T_KVList<double> reals;
    ASSERT_EQ(db.getValueList(2, 0, reals), 0);
    EXPECT_TRUE(isUnknownReal(reals[1]));
    EXPECT_DOUBLE_EQ(reals[2], 2.5);
    EXPECT_TRUE(isUnknownReal(reals[3]));
}

TEST(Conversion, AStopIsSeenBetweenReportsOfASlowPass) {
    ScratchDir dir;
    std::string text = "n\n";
    for (int i = 0; i < 6400; ++i)
        text += "1\n";
    TextRun run(dir.write("s.csv", text));
    ASSERT_EQ(run.read(), 0);
    // Reports come every 128 records; the one at record 0 takes a third of a second, and
    // every later call asks to stop.
    struct Slow {
        bool armed = false;
        std::vector<int> seen;
        // Static, so that it can be passed as a plain function pointer, with the object coming
        // back through user. Until armed is set it lets the first pass run and records nothing.
        // The first report seen afterwards comes before the second pass and the second at record
        // 0, which is the one that sleeps.
        static int call(int percent, void* user) {
            auto* s = static_cast<Slow*>(user);
            if (!s->armed) return 1;
            s->seen.push_back(percent);
            if (s->seen.size() == 2) std::this_thread::sleep_for(std::chrono::milliseconds(330));
            return s->seen.size() <= 2 ? 1 : 0;
        }
    } slow;
    KVTextConversion conversion(run.importer.get(), Slow::call, &slow, &run.error);
    ASSERT_EQ(conversion.CompleteAttributeArray(), 0);
    slow.armed = true;
    EXPECT_EQ(conversion.CreateDataFile(dir.file("out.vrd").c_str()), KVDBConversion::kAborted);
    // The stop came before the next report (record 128, 2 %), with the last percentage.
    ASSERT_EQ(slow.seen.size(), 3u);
    EXPECT_EQ(slow.seen[2], 0);
    EXPECT_EQ(dir.files().size(), 1u);
}

TEST(Conversion, FirstLineIsARecordWithoutNames) {
    ScratchDir dir;
    TextRun run(dir.write("s.csv", "a,1\nb,2\n"), ",", 0);
    ASSERT_EQ(run.read(), 0);
    EXPECT_STREQ(run.importer->getAttName(0), "F");
    EXPECT_STREQ(run.importer->getAttName(1), "F2");
    ASSERT_EQ(run.convert(dir.file("out.vrd")), 0);
    // Both lines count as records, so the first was not used up as names.
    EXPECT_EQ(static_cast<KVTextConversion*>(run.conversion.get())->getCaseCount(), 2);
    EXPECT_EQ(run.importer->getAttributeArray()->valueNames[0]->getCount(), 2);
}

TEST(Conversion, StopLeavesNoFileAndKeepsAnExistingOne) {
    ScratchDir dir;
    std::string source = dir.write("s.csv", "a,b\nx,1\ny,2\n");
    std::string target = dir.write("out.vrd", "precious");
    // Stop at the report before the second pass, then at the second pass's first report.
    for (std::vector<int> answers : {std::vector<int>{0}, std::vector<int>{1, 0}}) {
        TextRun run(source);
        ASSERT_EQ(run.read(), 0);
        run.makeConversion();
        ASSERT_EQ(run.conversion->CompleteAttributeArray(), 0);
        // Set after the first pass, so that the stop falls into CreateDataFile: {0} refuses at its
        // first report, {1, 0} at its second.
        run.answers.answers = answers;
        run.answers.seen.clear();
        EXPECT_EQ(run.conversion->CreateDataFile(target.c_str()), KVDBConversion::kAborted);
        // A stop is the user's choice and not a failure: it has its own return code and leaves no
        // message.
        EXPECT_EQ(run.error.getMessages().getCount(), 0);
        EXPECT_EQ(readBytes(target), "precious");
        EXPECT_EQ(dir.files().size(), 2u);
    }
    // A stop into a fresh name creates nothing at all.
    TextRun run(source);
    ASSERT_EQ(run.read(), 0);
    run.makeConversion();
    ASSERT_EQ(run.conversion->CompleteAttributeArray(), 0);
    run.answers.answers = {0};
    run.answers.seen.clear();
    EXPECT_EQ(run.conversion->CreateDataFile(dir.file("new.vrd").c_str()),
              KVDBConversion::kAborted);
    EXPECT_EQ(dir.files().size(), 2u);
}

TEST(Conversion, BadSourcesGetAMessageAndNoDataFile) {
    struct Case {
        const char* what;
        std::string text;
        const char* separators;
        char decimal;
        int code; // of readAttributes (r) or the conversion
        bool atRead;
    } cases[] = {
        {"names only", "a,b\n", ",", '.', KVTextDatabase::kNoData, false},
        {"binary", std::string("a,b\n1,\0\x01\x02\n", 11), ",", '.', KVTextDatabase::kCorrupt,
         true},
        {"decimal is a separator", "a;b\n1,5;2\n", ";,", ',', KVTextDatabase::kBadParameters, true},
        {"long line", "a\n" + std::string(1000000, '9') + "\n", ",", '.',
         KVTextDatabase::kReadError, true},
        {"long line past the scan", "a\n1\n" + std::string(1000000, '9') + "\n", ",", '.',
         KVTextDatabase::kReadError, false},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        std::string source = dir.write("s.csv", c.text);
        KVError error;
        KVTextImport imp(CImportSettings{kImportText, 0, "", CImportSettings::kNoTable}, &error);
        // One line is scanned, which is what lets the last case pass readAttributes and fail in
        // the conversion.
        KVImportParameters p{c.separators, '"', c.decimal, 1, 1, 1, 0};
        imp.getTextImportDatabase()->setImportParameters(p);
        imp.setOldDatabasePath(source.c_str());
        ASSERT_EQ(imp.openFile(source.c_str()), 0);
        int r = imp.readAttributes();
        if (!c.atRead) {
            ASSERT_EQ(r, 0) << c.what;
            // No progress function is given, so the conversion has to run without one.
            KVTextConversion conversion(&imp, nullptr, nullptr, &error);
            r = conversion.CompleteAttributeArray();
            if (r == 0) r = conversion.CreateDataFile(dir.file("out.vrd").c_str());
        }
        EXPECT_EQ(r, c.code) << c.what;
        EXPECT_GE(error.getMessages().getCount(), 1) << c.what;
        EXPECT_EQ(dir.files().size(), 1u) << c.what;
    }
}

TEST(Conversion, SourceChangedBetweenPassesIsRefused) {
    for (const char* changed : {"a,b\nx,1\n", "a,b\nx,1\ny,2\nz,3\n", "a,b\nx,1\nq,9\n"}) {
        ScratchDir dir;
        std::string source = dir.write("s.csv", "a,b\nx,1\ny,2\n");
        TextRun run(source);
        ASSERT_EQ(run.read(), 0);
        run.makeConversion();
        ASSERT_EQ(run.conversion->CompleteAttributeArray(), 0);
        // Rewritten in place: same name, other contents (the last one even of the same size).
        struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
        dir.write("s.csv", changed);
        utimensat(AT_FDCWD, source.c_str(), later, 0);
        EXPECT_EQ(run.conversion->CreateDataFile(dir.file("out.vrd").c_str()),
                  KVDBConversion::kSourceChanged);
        EXPECT_EQ(run.error.getMessages().getCount(), 1);
        EXPECT_EQ(dir.files().size(), 1u);
    }
}

TEST(Conversion, OutputCannotBeTheSource) {
    ScratchDir dir;
    std::string source = dir.write("s.csv", "a,b\nx,1\n");
    TextRun run(source);
    ASSERT_EQ(run.read(), 0);
    // The extra "/./" makes the path differ as text while it names the same file, so comparing the
    // two strings would not notice.
    EXPECT_EQ(run.convert(dir.path() + "/./s.csv"), KVDBConversion::kSameAsSource);
    EXPECT_EQ(readBytes(source), "a,b\nx,1\n");
    EXPECT_EQ(dir.files().size(), 1u);
}

TEST(Conversion, FailedWritesAreErrorsAndLeaveNothing) {
    ScratchDir dir;
    std::string rows = "a,b\n";
    for (int i = 0; i < 20000; ++i)
        rows += "v" + std::to_string(i % 7) + "," + std::to_string(i) + "\n";
    std::string source = dir.write("s.csv", rows);
    std::string target = dir.write("out.vrd", "precious");
    TextRun run(source);
    ASSERT_EQ(run.read(), 0);
    run.makeConversion();
    ASSERT_EQ(run.conversion->CompleteAttributeArray(), 0);
    // A file-size limit makes the data file's writes fail as a full disk would.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. The hard one stays, so that the old value can be restored.
    // The 20000 records need far more than 4096 bytes.
    struct rlimit small = {4096, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    int r = run.conversion->CreateDataFile(target.c_str());
    // The limit holds for the whole process, so it is lifted before the checks, whose own output
    // could otherwise be cut.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(r, KVDBConversion::kWriteError);
    ASSERT_EQ(run.error.getMessages().getCount(), 1);
    EXPECT_STREQ(run.error.getMessages()[0], "An error occured while writing the new project.");
    EXPECT_EQ(readBytes(target), "precious");
    EXPECT_EQ(dir.files().size(), 2u);

    // A device is never taken for a data file, and a missing folder cannot be written: 3 too.
    EXPECT_EQ(run.conversion->CreateDataFile("/dev/full"), KVDBConversion::kWriteError);
    EXPECT_EQ(run.conversion->CreateDataFile(dir.file("missing/out.vrd").c_str()),
              KVDBConversion::kWriteError);
}

TEST(Conversion, ValueOrdersAndEmptyRanges) {
    ScratchDir dir;
    TextRun run(dir.write("s.csv", "o,p,n\nb,z,\na,y,\nb,x,\n"));
    ASSERT_EQ(run.read(), 0);
    run.setType(0, 1);
    run.setType(1, 1);
    ASSERT_EQ(run.importer->UpdateSymbolicValues("p"), 0);
    KVStrList* order = run.importer->getOrderValues("p");
    order->clear();
    // The reverse of the order in the source, so that the codes show which order was used: the
    // first record's z becomes 2 and the last one's x becomes 0.
    order->add("x");
    order->add("y");
    order->add("z");
    std::string target = dir.file("out.vrd");
    ASSERT_EQ(run.convert(target), 0);
    const KVAttributeArray& a = *run.importer->getAttributeArray();
    // Without a user order the values come in source order; with one, in the user's.
    EXPECT_STREQ((*a.valueNames[0])[0], "b");
    EXPECT_STREQ((*a.valueNames[1])[0], "x");
    // Gives 0 for p, the object with a user's order, and 1 for o, which is ordered but has none,
    // and for the integer n.
    EXPECT_EQ(run.conversion->ReplaceOrderedSymbolic(0), 1);
    EXPECT_EQ(run.conversion->ReplaceOrderedSymbolic(1), 0);
    EXPECT_EQ(a.valueNames[1]->getCount(), 3); // a filled list is kept
    EXPECT_EQ(run.conversion->ReplaceOrderedSymbolic(2), 1);
    // An integer column without a single value keeps its reversed range and is all unknown.
    EXPECT_DOUBLE_EQ((*a.ranges[2])[0], 2147483647.0);
    EXPECT_DOUBLE_EQ((*a.ranges[2])[1], -2147483648.0);
    KVError e;
    KVDataBase db(&e);
    ASSERT_EQ(db.create(a, target.c_str()), 0);
    T_KVList<int> codes;
    ASSERT_EQ(db.getValueList(1, 0, codes), 0);
    EXPECT_EQ(codes[0], 2);
    EXPECT_EQ(codes[2], 0);
    ASSERT_EQ(db.getValueList(2, 0, codes), 0);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(codes[i], INT32_MIN);
}

TEST(Conversion, ReportsProgressAboutFiftyTimesAPass) {
    ScratchDir dir;
    std::string rows = "a,b\n";
    for (int i = 0; i < 1000; ++i)
        rows += "v" + std::to_string(i % 13) + "," + std::to_string(i) + "\n";
    TextRun run(dir.write("s.csv", rows));
    ASSERT_EQ(run.read(), 0);
    run.makeConversion();
    ASSERT_EQ(run.conversion->CompleteAttributeArray(), 0);
    // Copied before the list is cleared, because both passes report into the same one and each is
    // measured by itself.
    std::vector<int> first = run.answers.seen;
    run.answers.seen.clear();
    ASSERT_EQ(run.conversion->CreateDataFile(dir.file("out.vrd").c_str()), 0);
    std::vector<int> second = run.answers.seen;
    for (const std::vector<int>* pass : {&first, &second}) {
        // A report every 20 of the 1000 records makes about 50. The bounds leave room for rounding
        // and for the extra report ahead of the second pass.
        EXPECT_GE(pass->size(), 40u);
        EXPECT_LE(pass->size(), 52u);
        for (size_t i = 1; i < pass->size(); ++i)
            EXPECT_LE((*pass)[i - 1], (*pass)[i]);
        EXPECT_LE(pass->back(), 100);
    }
    EXPECT_EQ(second.front(), 0); // before the second pass
}
