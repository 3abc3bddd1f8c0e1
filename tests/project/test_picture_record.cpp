/*
 * Checks the binary record of a chart both ways: the bytes a computed chart writes, and what
 * reading makes of good, cut and altered bytes. fromHex turns the two golden records into bytes,
 * putInt or an xor damages a copy, and readRecord feeds it to a new chart over the fixture's data
 * base. The fixture's error object gathers messages from one read to the next, so tests that count
 * them per read clear it first. The last test takes the golden points record through a project
 * that is saved and opened again.
 */
#include "ChartFixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "project/KVProject.h"

using kvtest::ChartProject;
using kvtest::chartSettings;

namespace {

// Takes two digits a step, so "ff" gives the byte 255 and a lone last digit is dropped. p[1] is
// looked at after p[0] has proved non-zero, which keeps the loop inside the string. A pair such as
// "zz" makes std::stoi throw.
std::string fromHex(const char* hex) {
    std::string out;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        out.push_back(char(std::stoi(std::string(p, 2), nullptr, 16)));
    return out;
}

// Reads bytes as a picture record over the project's data base.
int readRecord(ChartProject& p, const std::string& bytes, KVChartData& chart) {
    // The binary stream is given a pointer to in, so in must be declared first and outlive it. The
    // answer is the chart's own code, 0 when the record was read.
    std::istringstream in(bytes, std::ios::binary);
    KVBinStream stream(&in);
    return chart.read(p.base.data.get(), stream);
}

// Overwrites four bytes in place, lowest first, so the size and the later offsets stay as they
// were. The cast to unsigned lets negative values shift cleanly: -1 becomes four bytes of 0xff.
// The caller must keep at + 4 within the string, as operator[] does not check.
void putInt(std::string& bytes, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(uint32_t(v) >> (8 * i));
}

// The text is the same for each refused record, whatever the code, and is compared whole, so new
// wording in the reader must be repeated here.
const char* const kDamaged = "A chart of the project is damaged and cannot be read.";

// Frequencies of colour per group, then X-Y points of size and count per group, each named
// "Chart 1", over the fixed data base of the fixture.
const char kFrequenciesRecord[] = "030000000000000000000000ffffffff03000000000000000100000007000000"
                                  "4368617274203100000000000400000004000000000000000000f03f00000000"
                                  "00000000000000000000f83f000000000000f83f000000000000084000000000"
                                  "0000004000000000000000000000000000000000000000000000000000000000"
                                  "0000000000000000000000000000000000000000000000000000000000000000"
                                  "0000f03f00000000000000000000000000000000040000000300000072656400"
                                  "05000000677265656e0004000000626c756500010000003f0004000000050000"
                                  "006e6f7274680005000000736f75746800040000006561737400010000003f00"
                                  "04000000030000007265640005000000677265656e0004000000626c75650001"
                                  "0000003f0004000000050000006e6f7274680005000000736f75746800040000"
                                  "006561737400010000003f0006000000636f6c6f757200090000004672657175"
                                  "656e6379000500000067726f757000";
// The length list is 3, 3, 3, 3, 1, 1: two arrays each for north, south and "?", while east has no
// points. So n is 3, the longest length, and m is 6, the number of arrays. The arrays are not
// padded to n: 14 doubles follow, not 18. An empty list of category names comes next, then the six
// array names.
const char kPointsRecord[] = "0500000000000000010000000200000003000000000000000100000007000000"
                             "4368617274203100060000000300000003000000030000000300000001000000"
                             "010000000300000006000000000000000000f83f000000000000104000000000"
                             "0000214000000000000008400000000000001440000000000000184000000000"
                             "0000044000000000000010400000000000001c40000000000000f03f00000000"
                             "0000f03f00000000000000400000000000001940000000000000224000000000"
                             "06000000050000006e6f72746800050000006e6f7274680005000000736f7574"
                             "680005000000736f75746800010000003f00010000003f000000000004000000"
                             "050000006e6f7274680005000000736f75746800040000006561737400010000"
                             "003f000400000073697a650005000000636f756e74000500000067726f757000";

// The name is part of the record, so it must be set before the bytes are compared with a golden
// record. Ownership passes in and out again, which lets a call wrap p.picture().
std::unique_ptr<KVChartData> named(std::unique_ptr<KVChartData> chart) {
    chart->setName("Chart 1");
    return chart;
}

} // namespace

// Pins the format itself: a writer and a reader changed in step would still pass the round trip
// below, but not this comparison with fixed bytes.
TEST(PictureRecord, GoldenBytes) {
    ChartProject p("golden");
    auto bars = named(p.picture(chartSettings(3, kvtest::kColour, -1, kvtest::kGroup)));
    EXPECT_EQ(kvtest::recordBytes(*bars), fromHex(kFrequenciesRecord));
    auto points = named(p.picture(chartSettings(5, kvtest::kSize, kvtest::kCount, kvtest::kGroup)));
    EXPECT_EQ(kvtest::recordBytes(*points), fromHex(kPointsRecord));
}

TEST(PictureRecord, EveryChartKindRoundTripsByteExact) {
    ChartProject p("roundtrip");
    const ChartSettings kinds[] = {
        chartSettings(0, kvtest::kColour),
        chartSettings(1, kvtest::kSize, -1, -1, 0),
        chartSettings(2, kvtest::kSize, -1, kvtest::kGroup),
        chartSettings(3, kvtest::kColour, -1, kvtest::kGroup),
        chartSettings(4, kvtest::kSize, kvtest::kCount),
        chartSettings(5, kvtest::kSize, kvtest::kCount, kvtest::kGroup),
        chartSettings(6, kvtest::kCount, -1, kvtest::kColour, 2),
        chartSettings(7, kvtest::kGroup, -1, kvtest::kColour),
    };
    // The loop works on a copy because threeD changes per round: 1 for type 7, 0 for the others.
    for (ChartSettings settings : kinds) {
        settings.threeD = settings.chartType == 7 ? 1 : 0;
        auto chart = named(p.picture(settings));
        const std::string bytes = kvtest::recordBytes(*chart);
        // This chart gets no project, so what it answers below comes from the record and the data
        // base handed to read.
        KVChartData back(&p.base.error, nullptr);
        ASSERT_EQ(readRecord(p, bytes, back), 0) << settings.chartType;
        // Writing the chart again also covers the names and values that the getters below do not
        // compare.
        EXPECT_EQ(kvtest::recordBytes(back), bytes) << settings.chartType;
        EXPECT_EQ(back.getSettings(), chart->getSettings());
        EXPECT_EQ(back.getXObject(), settings.xObject);
        EXPECT_EQ(back.getZObject(), chart->getZObject());
        EXPECT_EQ(back.getPointCount(), chart->getPointCount());
        EXPECT_EQ(back.getSeriesCount(), chart->getSeriesCount());
        // The record stores computed results and not the examples behind them, so a chart read
        // back has an empty list.
        EXPECT_EQ(back.getRecords().getCount(), 0);
        EXPECT_EQ(back.getDataBase(), p.base.data.get());
    }
    // The messages are not cleared between rounds, so this one check covers all eight kinds.
    EXPECT_EQ(p.base.error.getMessages().getCount(), 0);
}

TEST(PictureRecord, EveryTruncationIsRefusedWithItsMessage) {
    ChartProject p("truncated");
    for (const char* hex : {kFrequenciesRecord, kPointsRecord}) {
        const std::string bytes = fromHex(hex);
        // Runs from empty input to a record that lacks its last byte. A field that may be absent
        // at the end of the record would make one of these prefixes readable and fail the test.
        for (size_t n = 0; n < bytes.size(); ++n) {
            p.base.error.clear();
            KVChartData chart(&p.base.error, nullptr);
            EXPECT_NE(readRecord(p, bytes.substr(0, n), chart), 0) << n;
            ASSERT_EQ(p.base.error.getMessages().getCount(), 1) << n;
            EXPECT_STREQ(p.base.error.getMessages()[0], kDamaged);
        }
    }
}

TEST(PictureRecord, BadCountsTypesIdsAndNumbersAreRefused) {
    ChartProject p("bad");
    const std::string bars = fromHex(kFrequenciesRecord), points = fromHex(kPointsRecord);
    // Offsets: settings 0 to 27 (type, 3D, X, Y, Z, reserved, smoothing), the name "Chart 1" at
    // 28, then the array-length list at 40. Frequencies: n at 44, m at 48, the doubles from 52,
    // the category names at 180. Points: six lengths from 44, n at 68, m at 72.
    const uint64_t nanBits = 0x7ff8000000000000ull, infBits = 0x7ff0000000000000ull;
    // Each case overwrites one int of a good record. The dictionary has four objects, so 4 is the
    // first index past its end, and 0x100001 is one more than 1 MiB. For a double, patching the
    // upper half is enough: offset 56 is the upper half of the double at 52, whose lower half is
    // already zero, so 1.0 becomes a NaN.
    struct Case {
        const char* what;
        // Refers to bars or points, which must outlive the table; the loop copies the record
        // before damaging it.
        const std::string& record;
        size_t at;
        int32_t value;
        int code;
    } cases[] = {
        {"type 8", bars, 0, 8, 4},
        {"type -1", bars, 0, -1, 4},
        {"X past the dictionary", bars, 8, 4, 4},
        {"X below -1", bars, 8, -2, 4},
        {"Y past the dictionary", points, 12, 99, 4},
        {"Z past the dictionary", points, 16, 4, 4},
        {"negative name length", bars, 28, -1, 4},
        {"name above the limit", bars, 28, 0x100001, 3},
        {"negative length count", points, 40, -1, 4},
        {"negative length", points, 44, -3, 4},
        {"a length above n", points, 44, 4, 4},
        {"negative n", bars, 44, -1, 4},
        {"negative m", bars, 48, -1, 4},
        {"m past the limit", bars, 48, KVChartData::kMaxArrays + 1, 4},
        {"m unlike the lengths", points, 72, 5, 4},
        {"NaN", bars, 56, int32_t(nanBits >> 32), 4},
        {"infinity", points, 88, int32_t(infBits >> 32), 4},
        {"negative name count", bars, 180, -1, 4},
    };
    for (const Case& c : cases) {
        std::string bytes = c.record;
        putInt(bytes, c.at, c.value);
        p.base.error.clear();
        KVChartData chart(&p.base.error, nullptr);
        EXPECT_EQ(readRecord(p, bytes, chart), c.code) << c.what;
        ASSERT_EQ(p.base.error.getMessages().getCount(), 1) << c.what;
        EXPECT_STREQ(p.base.error.getMessages()[0], kDamaged) << c.what;
        EXPECT_EQ(p.base.error.getFatal(), 1) << c.what;
    }
}

TEST(PictureRecord, FlippedBytesReadOrAreRefused) {
    ChartProject p("flipped");
    for (const char* hex : {kFrequenciesRecord, kPointsRecord}) {
        const std::string bytes = fromHex(hex);
        for (size_t i = 0; i < bytes.size(); ++i) {
            std::string bad = bytes;
            // The mask is not zero, so the byte is sure to change: the first one, 0x03, becomes
            // 0xa6.
            bad[i] = char(bad[i] ^ 0xA5);
            p.base.error.clear();
            KVChartData chart(&p.base.error, nullptr);
            // Both outcomes are allowed, since a changed letter of a name still makes a good
            // record. A record that reads is compared by size, because its content does differ
            // from the golden one.
            if (readRecord(p, bad, chart) != 0)
                EXPECT_EQ(p.base.error.getMessages().getCount(), 1) << i;
            else
                EXPECT_EQ(kvtest::recordBytes(chart).size(), bytes.size()) << i;
        }
    }
}

TEST(PictureRecord, AFailingStreamAnswersItsCode) {
    ChartProject p("failing");
    auto chart = p.picture(chartSettings(0, kvtest::kColour));
    std::ostringstream out(std::ios::binary);
    // With badbit set beforehand, the first write to the stream already fails, and the chart has
    // to pass that on.
    out.setstate(std::ios::badbit);
    KVBinStream stream(&out);
    EXPECT_EQ(chart->write(stream), 1);
}

// The project reads its pictures through the chart data's factory, and a picture of the whole
// population computes over the project's engine.
TEST(PictureRecord, TheProjectFileKeepsItsPictures) {
    const std::string data = kvtest::tempPath("project"), file = data + ".vrp";
    const std::vector<kvtest::Column> columns = kvtest::chartColumns();
    KVAttributeArray dictionary = kvtest::makeDictionary(columns);
    ASSERT_TRUE(kvtest::writeDataFile(data, dictionary, columns, kvtest::chartWeights()));
    std::string bytes;
    {
        // This project ends with the block, so the checks after it rest on what was saved to disk.
        KVProject project;
        ASSERT_EQ(project.Create(data.c_str(), new KVAttributeArray(dictionary), "group"), 0);
        auto* chart = new KVChartData(project.GetError(), &project);
        T_KVList<int32_t> all(16, 16);
        project.GetDataBase()->getExamples(0, all);
        chart->setParameters(project.GetDataBase(), all,
                             chartSettings(5, kvtest::kSize, kvtest::kCount, kvtest::kGroup));
        ASSERT_EQ(chart->compute(nullptr), 0);
        chart->setName("Chart 1");
        // The same bytes as with the fixture: the chart computed over the project's data base must
        // not differ from one computed over the bare data base.
        EXPECT_EQ(kvtest::recordBytes(*chart), fromHex(kPointsRecord));
        project.AddPicture(chart);
        ASSERT_EQ(project.Save(file.c_str(), nullptr), 0);
    }
    KVProject opened;
    ASSERT_EQ(opened.Load(file.c_str(), nullptr), 0);
    ASSERT_EQ(opened.GetPictureCount(), 1);
    // The cast gives null if the factory made another kind of picture, and the ASSERT then stops
    // the test before the pointer is used.
    auto* back = dynamic_cast<KVChartData*>(opened.GetPicture(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(kvtest::recordBytes(*back), fromHex(kPointsRecord));
    EXPECT_EQ(back->getDataBase(), opened.GetDataBase());
}
