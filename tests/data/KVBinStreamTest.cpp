#include "data/KVBinStream.h"

#include "data/KVNodeColors.h"
#include "graph/KVFontStyle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string bytesOf(const std::ostringstream& s) {
    return s.str();
}

std::string le32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[size_t(i)] = char(uint32_t(v) >> (8 * i));
    return s;
}

TEST(KVBinStream, PrimitiveLayoutsAreLittleEndian) {
    std::ostringstream out;
    KVBinStream bs(&out);
    ASSERT_EQ(bs.write(cstr("abc")), 0);
    ASSERT_EQ(bs.write(cstr("")), 0);
    ASSERT_EQ(bs.write(int32_t(0x12345678)), 0);
    ASSERT_EQ(bs.write(1.0), 0);
    ASSERT_EQ(bs.writeTag("TAG"), 0);
    const std::string expected("\x03\x00\x00\x00"
                               "abc\x00"
                               "\x00\x00\x00\x00\x00"
                               "\x78\x56\x34\x12"
                               "\x00\x00\x00\x00\x00\x00\xF0\x3F"
                               "TAG",
                               8 + 5 + 4 + 8 + 3);
    EXPECT_EQ(bytesOf(out), expected);
}

TEST(KVBinStream, RoundTripsEveryListKind) {
    std::stringstream io;
    KVBinStream bs(static_cast<std::ostream*>(&io));
    KVStrList strings;
    strings.set("one", "", "three", nullptr);
    T_KVList<int32_t> longs;
    for (int32_t v : {-1, 0, INT32_MAX, INT32_MIN})
        longs.push(v);
    T_KVList<double> doubles;
    for (double v : {-0.5, 1e300, 3.0})
        doubles.push(v);
    ASSERT_EQ(bs.write(strings), 0);
    ASSERT_EQ(bs.write(longs), 0);
    ASSERT_EQ(bs.write(doubles), 0);

    KVBinStream in(static_cast<std::istream*>(&io));
    KVStrList s2;
    s2.add("stale");
    T_KVList<int32_t> l2;
    T_KVList<double> d2;
    ASSERT_EQ(in.read(s2), 0);
    ASSERT_EQ(in.read(l2), 0);
    ASSERT_EQ(in.read(d2), 0);
    ASSERT_EQ(s2.getCount(), 3);
    EXPECT_STREQ(s2[0], "one");
    EXPECT_STREQ(s2[1], "");
    EXPECT_STREQ(s2[2], "three");
    ASSERT_EQ(l2.getCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(l2[i], longs[i]);
    ASSERT_EQ(d2.getCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d2[i], doubles[i]);
}

TEST(KVBinStream, StringLengthLimits) {
    struct Case {
        int32_t length;
        int result;
    } cases[] = {
        {KVBinStream::kMaxString, 0}, {KVBinStream::kMaxString + 1, 3}, {-1, 4}, {INT32_MIN, 4}};
    for (const Case& c : cases) {
        std::string data = le32(c.length);
        if (c.length >= 0) data += std::string(size_t(c.length) + 1, 'x');
        std::istringstream in(data);
        KVBinStream bs(&in);
        cstr s("kept");
        EXPECT_EQ(bs.read(s), c.result) << c.length;
        if (c.result == 0)
            EXPECT_EQ(s.len(), c.length);
        else
            EXPECT_STREQ(s.c(), "kept");
    }
}

TEST(KVBinStream, WriterRefusesWhatTheReaderRefuses) {
    std::ostringstream out;
    KVBinStream bs(&out);
    std::string big(size_t(KVBinStream::kMaxString) + 1, 'x');
    EXPECT_EQ(bs.write(cstr(big.c_str())), KVBinStream::kStringTooLong);
    EXPECT_TRUE(out.str().empty());
    std::string limit(size_t(KVBinStream::kMaxString), 'y');
    EXPECT_EQ(bs.write(cstr(limit.c_str())), 0);
}

TEST(KVBinStream, StringStopsAtAnEmbeddedNul) {
    std::istringstream in(le32(3) + std::string("a\0c\0", 4));
    KVBinStream bs(&in);
    cstr s;
    ASSERT_EQ(bs.read(s), 0);
    EXPECT_STREQ(s.c(), "a");
}

TEST(KVBinStream, VersionedTag) {
    struct Case {
        const char* stored;
        int result;
        int version;
    } cases[] = {
        {" VOREL_PROJECT_FILE VERSION 4", 0, 4},
        {" VOREL_PROJECT_FILE VERSION 3", 0, 3},
        {" VOREL_PROJECT_FILE VERSION 0", 0, 0},
        {" VOREL_PROJECT_FILE VERSION 5", 4, 4},
        {" VOREL_PROJECT_FILE VERSION x", 4, 4},
        {" VOREL_PROJECT_FILX VERSION 4", 4, 4},
        {" VOREL_PROJECT", 2, 4},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.stored);
        KVBinStream bs(&in);
        int version = 4;
        EXPECT_EQ(bs.verifyTag(" VOREL_PROJECT_FILE VERSION 4", version), c.result) << c.stored;
        EXPECT_EQ(version, c.version) << c.stored;
    }
}

TEST(KVBinStream, TagMismatchStopsReading) {
    std::istringstream in("ABXDEF");
    KVBinStream bs(&in);
    EXPECT_EQ(bs.verifyTag("ABCDEF"), 4);
    char next;
    ASSERT_EQ(bs.readBuf(&next, 1), 0);
    EXPECT_EQ(next, 'D');
}

TEST(KVBinStream, TruncatedReadsGiveTwo) {
    std::istringstream in(std::string("\x01\x02", 2));
    KVBinStream bs(&in);
    int32_t v = 7;
    EXPECT_EQ(bs.read(v), 2);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(bs.ierr(), 2);

    std::istringstream in2(le32(2) + "ab"); // string of 2 without its NUL
    KVBinStream bs2(&in2);
    cstr s;
    EXPECT_EQ(bs2.read(s), 2);
}

TEST(KVBinStream, ListsWithLyingCountsFailWithoutHugeAllocations) {
    std::istringstream in(le32(INT32_MAX) + le32(1) + le32(2));
    KVBinStream bs(&in);
    T_KVList<int32_t> l;
    EXPECT_EQ(bs.read(l), 2);
    std::istringstream in2(le32(INT32_MAX) + std::string(8, '\0'));
    KVBinStream bs2(&in2);
    T_KVList<double> d;
    EXPECT_EQ(bs2.read(d), 2);
    EXPECT_EQ(d.getCount(), 1); // the values read so far stay
    std::istringstream in3(le32(0) + "rest");
    KVBinStream bs3(&in3);
    EXPECT_EQ(bs3.read(l), 0);
    EXPECT_EQ(l.getCount(), 0);
    int32_t pos;
    ASSERT_EQ(bs3.tell(pos), 0);
    EXPECT_EQ(pos, 4);
    std::istringstream in4(le32(-5));
    KVBinStream bs4(&in4);
    EXPECT_EQ(bs4.read(l), 0);
    EXPECT_EQ(l.getCount(), 0);
}

TEST(KVBinStream, FailedWriteGivesOne) {
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    KVBinStream bs(&out);
    EXPECT_EQ(bs.write(int32_t(1)), 1);
    EXPECT_EQ(bs.oerr(), 1);
    KVBinStream none;
    EXPECT_EQ(none.write(1.0), 1);
    int32_t v;
    EXPECT_EQ(none.read(v), 2);
}

TEST(KVBinStream, FileModesCreateOrUpdateInPlace) {
    std::string path = std::string(KV_TEST_BINARY_DIR) + "/binstream_modes.bin";
    std::remove(path.c_str());
    {
        KVBinStream bs(path.c_str(), std::ios::out | std::ios::binary, 0, 0);
        EXPECT_EQ(bs.write(int32_t(1)), 1); // update in place needs an existing file
    }
    {
        KVBinStream bs(path.c_str(), std::ios::out | std::ios::binary, 0, 1);
        ASSERT_EQ(bs.writeTag("ABCDEFGH"), 0);
    }
    {
        KVBinStream bs(path.c_str(), std::ios::out | std::ios::binary, 0, 0);
        ASSERT_EQ(bs.seek(2, std::ios::beg), 0);
        ASSERT_EQ(bs.writeTag("xy"), 0);
    }
    KVBinStream in(path.c_str(), std::ios::in | std::ios::binary);
    char buf[9] = {};
    ASSERT_EQ(in.readBuf(buf, 8), 0);
    EXPECT_STREQ(buf, "ABxyEFGH");
    EXPECT_EQ(in.readBuf(buf, 1), 2);
    in.reOpen(path.c_str(), std::ios::in | std::ios::binary);
    EXPECT_EQ(in.verifyTag("ABxy"), 0);

    KVBinStream missing((path + ".none").c_str(), std::ios::in | std::ios::binary);
    int32_t v;
    EXPECT_EQ(missing.read(v), 2);
}

TEST(KVBinStream, CopyMovesBytesInChunks) {
    std::string data(5000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    std::istringstream in(data);
    std::ostringstream out;
    KVBinStream from(&in), to(&out);
    ASSERT_EQ(to.copy(from, 4000), 0);
    EXPECT_EQ(out.str(), data.substr(0, 4000));
    EXPECT_EQ(to.copy(from, 2000), 2);
}

TEST(KVBinStream, FontRecordIsSixtyBytesAsItIs) {
    KVLogFont font;
    font.lfHeight = -90;
    font.lfWeight = 700;
    font.lfItalic = 1;
    std::memcpy(font.lfFaceName, "Arial", 6);
    font.lfFaceName[31] = 'z'; // bytes past the name's end are kept too
    std::ostringstream out;
    KVBinStream bs(&out);
    ASSERT_EQ(bs.write(font), 0);
    const std::string bytes = out.str();
    ASSERT_EQ(bytes.size(), 60u);
    EXPECT_EQ(bytes.substr(0, 4), le32(-90));
    EXPECT_EQ(bytes.substr(16, 4), le32(700));
    EXPECT_EQ(bytes[20], 1);
    EXPECT_EQ(bytes.substr(28, 5), "Arial");
    std::istringstream in(bytes);
    KVBinStream bin(&in);
    KVLogFont back;
    ASSERT_EQ(bin.read(back), 0);
    EXPECT_EQ(back.lfHeight, -90);
    EXPECT_EQ(back.lfFaceName[31], 'z');
    std::istringstream cut(bytes.substr(0, 59));
    KVBinStream bcut(&cut);
    EXPECT_EQ(bcut.read(back), 2);
}

TEST(KVBinStream, NodeColoursGoThroughTheirOwnRecord) {
    KVNodeColors colors;
    T_KVList<double> thresholds;
    T_KVList<int32_t> list;
    thresholds.push(0);
    thresholds.push(50);
    list.push(0x0000FF);
    list.push(0x00FF00);
    colors.set(2, 1, thresholds, list);
    std::ostringstream out;
    KVBinStream bs(&out);
    ASSERT_EQ(bs.write(colors), 0);
    std::istringstream in(out.str());
    KVBinStream bin(&in);
    KVNodeColors back;
    ASSERT_EQ(bin.read(back), 0);
    EXPECT_TRUE(back == colors);
    std::istringstream cut(out.str().substr(0, 6));
    KVBinStream bcut(&cut);
    EXPECT_EQ(bcut.read(back), 2);
}

TEST(KVBinStream, AssignedCopyDoesNotOwn) {
    std::string path = std::string(KV_TEST_BINARY_DIR) + "/binstream_owner.bin";
    KVBinStream* owner = new KVBinStream(path.c_str(), std::ios::out | std::ios::binary);
    {
        KVBinStream shared;
        shared = *owner;
        EXPECT_EQ(shared.getOstream(), owner->getOstream());
    }
    EXPECT_EQ(owner->write(int32_t(5)), 0); // still open after the copy went away
    delete owner;
}

} // namespace
