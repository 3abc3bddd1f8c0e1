#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <thread>

#include "DataFileFixture.h"
#include "data/KVBinStream.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "util/KVDate.h"

using namespace fixture;

namespace {

// S Ordered Symbolic (lo, mid, hi), I Integer, R Real, D Date, T Time, W Date and Time.
KVAttributeArray mixedDictionary() {
    return dictionary({{"S", 1, {"lo", "mid", "hi"}},
                       {"I", 2, {}, -5, 300},
                       {"R", 3, {}, -1.5, 2.5},
                       {"D", 4, {}, 36000, 37000},
                       {"T", 5, {}, 0, 1},
                       {"W", 6, {}, 36000, 37000}});
}

const std::vector<std::vector<double>> kRows = {
    {0, 300, 1.5, 36525, 0.5, 36525.25},    {2, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown},
    {kUnknown, -5, -1.5, 36526, 0.75, 2.5}, {1, 7, 2.5, 36000, 0.0, 36000},
    {0, 0, 0.0, 36001, 0.25, 36001.5},
};

class DataBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_file = path("mixed.vrd");
        writeBytes(m_file, dataFileBytes(mixedDictionary(), kRows, {1, 2, 3, 4, 5}));
        ASSERT_EQ(m_db.create(mixedDictionary(), m_file.c_str()), 0);
    }
    std::string m_file;
    KVError m_error;
    KVDataBase m_db{&m_error};
};

TEST_F(DataBaseTest, NamesFollowTheirChoice) {
    cstr out;
    m_db.attributeName(0, out, 0);
    EXPECT_STREQ(out.c(), "S label"); // create() turns both label flags on
    m_db.attributeName(0, out, 1);
    EXPECT_STREQ(out.c(), "S");
    m_db.setToLabel(0);
    m_db.attributeName(0, out, 0);
    EXPECT_STREQ(out.c(), "S");
    EXPECT_EQ(m_db.attributeIdent("s", 1), 0);
    EXPECT_EQ(m_db.attributeIdent("r LABEL", 2), 2);
    EXPECT_EQ(m_db.attributeIdent("x", 1), -1);
    KVStrList list;
    m_db.getNumAttributes(list, 1);
    EXPECT_EQ(list.getCount(), 5);
    m_db.getSymbAttributes(list, 2);
    ASSERT_EQ(list.getCount(), 1);
    EXPECT_STREQ(list[0], "S label");
}

TEST_F(DataBaseTest, ValueNamesAndDomains) {
    cstr out;
    m_db.valueName(0, 2, out, 1);
    EXPECT_STREQ(out.c(), "hi");
    m_db.valueName(0, 2, out, 0);
    EXPECT_STREQ(out.c(), "HI");
    m_db.valueName(0, -1, out, 0);
    EXPECT_STREQ(out.c(), "?");
    m_db.valueName(0, 3, out, 0);
    EXPECT_STREQ(out.c(), "?");
    m_db.valueName(0, 1.9, out, 0, 1);
    EXPECT_STREQ(out.c(), "mid");
    EXPECT_EQ(m_db.name2Value(0, "MiD", 1), 1);
    EXPECT_EQ(m_db.name2Value(0, "none", 1), -1);
    EXPECT_EQ(m_db.domainSize(0), 3);
    EXPECT_EQ(m_db.domainSize(1), 2);
    EXPECT_EQ(m_db.maxValue(0), 2.0);
    EXPECT_EQ(m_db.minValue(2), -1.5);
    KVStrList dom;
    m_db.getDomain(2, dom, 0);
    ASSERT_EQ(dom.getCount(), 2);
    EXPECT_STREQ(dom[1], "2.5");
    m_db.getDomain(0, dom, 1);
    EXPECT_STREQ(dom[2], "hi");
}

TEST_F(DataBaseTest, NumericTexts) {
    struct Case {
        int32_t object;
        double x;
        int flags;
        const char* text;
    } cases[] = {
        {4, 0.75, 1, "18:00:00"},       {4, 1.5, 1, "1 day 12:00:00"},
        {4, 2.5, 1, "2 days 12:00:00"}, {4, 40.25, 1, "40 days 06:00:00"},
        {4, 0.5, 0, "12:00:00"},        {3, NAN, 0, "..."},
        {3, 1e300, 0, "..."},           {2, 1.5, 0, "1.5"},
        {2, 1e-7, 0, "1e-07"},          {1, 300, 0, "300"},
    };
    char buf[256];
    for (const Case& c : cases) {
        m_db.valueName(c.object, c.x, buf, c.flags);
        EXPECT_STREQ(buf, c.text) << c.x;
    }
    // Dates take the program's own date text.
    for (double x : {36525.0, 36525.25}) {
        std::ostringstream expected;
        KVFormatOLEDate(expected, x);
        m_db.valueName(5, x, buf, 0);
        EXPECT_EQ(buf, expected.str());
    }
}

TEST_F(DataBaseTest, NumbersIgnoreTheProcessLocale) {
    const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!german) GTEST_SKIP() << "no German locale installed";
    char buf[256];
    m_db.valueName(2, 1.5, buf, 0);
    double v = 0;
    int r = m_db.string2Value(2, "2.5", v, 0);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_STREQ(buf, "1.5");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(v, 2.5);
}

TEST_F(DataBaseTest, UserTextsBecomeValues) {
    struct Case {
        int32_t object;
        const char* text;
        int result;
        double value;
    } cases[] = {
        {1, "12", 0, 12},
        {1, " 12", 0, 12},
        {1, "12 ", 6, 0},
        {1, "", 6, 0},
        {1, "1.5", 6, 0},
        {1, "-7", 0, -7},
        {1, "99999999999", 6, 0},
        {2, "1.5", 0, 1.5},
        {2, " -2e3", 0, -2000},
        {2, "1,5", 6, 0},
        {2, "nan", 6, 0},
        {2, "", 6, 0},
        {0, "HI", 0, 2},
        {0, "high", 6, 0},
        {3, "1999-12-31", 0, 36525},
        {3, "1999-02-30", 6, 0},
        {3, "garbage", 6, 0},
        {3, "", 6, 0},
        {3, "1899-12-29", 0, -1},
        {4, "06:00", 0, 0.25},
        {4, "25:00", 6, 0},
        {4, "1999-12-31", 6, 0},
        {5, "1999-12-31 06:00:00", 0, 36525.25},
        {5, "12:00:00", 0, 0.5},
    };
    for (const Case& c : cases) {
        double v = -99;
        EXPECT_EQ(m_db.string2Value(c.object, c.text, v, 0), c.result) << c.text;
        EXPECT_EQ(v, c.result == 0 ? c.value : -99) << c.text;
    }
    EXPECT_FALSE(m_error.hasError()); // a text that is no value reports nothing
}

TEST_F(DataBaseTest, RecordsAndWeightsOfSetZero) {
    m_db.closeFile(); // set 0's record numbers need no file
    T_KVList<int32_t> records;
    ASSERT_EQ(m_db.getExamples(0, records), 0);
    ASSERT_EQ(records.getCount(), 5);
    EXPECT_EQ(records[4], 5);
    T_KVList<double> w;
    EXPECT_EQ(m_db.getFrequencies(0, w), 2);
    m_db.setExampleFileName(m_file.c_str());
    ASSERT_EQ(m_db.getFrequencies(0, w), 0);
    EXPECT_EQ(w[4], 5.0);
    EXPECT_EQ(m_db.getExamples(7, records), KVDataBase::kUnknownSet);
}

TEST_F(DataBaseTest, ColumnsTakeTheUnknownOfTheirStorage) {
    T_KVList<unsigned char> u8;
    ASSERT_EQ(m_db.getValueList(0, 0, u8), 0);
    EXPECT_EQ(u8[2], 3); // the value count
    EXPECT_TRUE(m_db.isUnknown(static_cast<unsigned int>(u8[2]), 0));
    EXPECT_FALSE(m_db.isUnknown(static_cast<unsigned int>(u8[1]), 0));
    T_KVList<char> i8;
    ASSERT_EQ(m_db.getValueList(1, 0, i8), 0);
    EXPECT_EQ(i8[0], char(300 & 0xFF)); // low 8 bits
    EXPECT_TRUE(m_db.isUnknown(i8[1]));
    T_KVList<short> i16;
    ASSERT_EQ(m_db.getValueList(1, 0, i16), 0);
    EXPECT_EQ(i16[0], 300);
    EXPECT_TRUE(m_db.isUnknown(i16[1]));
    T_KVList<int> i32;
    ASSERT_EQ(m_db.getValueList(1, 0, i32), 0);
    EXPECT_EQ(i32[2], -5);
    EXPECT_TRUE(m_db.isUnknown(i32[1]));
    T_KVList<unsigned short> u16;
    ASSERT_EQ(m_db.getValueList(0, 0, u16), 0);
    EXPECT_EQ(u16[2], 3);
    T_KVList<float> f;
    ASSERT_EQ(m_db.getValueList(2, 0, f), 0);
    EXPECT_EQ(f[0], 1.5f);
    EXPECT_TRUE(m_db.isUnknown(f[1]));
    T_KVList<double> d;
    ASSERT_EQ(m_db.getValueList(1, 0, d), 0);
    EXPECT_EQ(d[2], -5.0);
    EXPECT_TRUE(m_db.isUnknown(d[1]));
    ASSERT_EQ(m_db.getValueList(5, 0, d), 0);
    EXPECT_EQ(d[0], 36525.25);
    EXPECT_TRUE(m_db.isUnknown(&d[1]));
    EXPECT_EQ(m_db.getValueList(9, 0, d), KVDataBase::kInternalError);
}

TEST_F(DataBaseTest, ValuesOfChosenRecords) {
    T_KVList<int32_t> records;
    for (int32_t k : {5, 2, 1})
        records.push(k);
    T_KVList<double> out;
    ASSERT_EQ(m_db.getValueList(2, records, out, 1), 0);
    ASSERT_EQ(out.getCount(), 3);
    EXPECT_EQ(out[0], 1.5);
    EXPECT_TRUE(m_db.isUnknown(out[1]));
    EXPECT_EQ(out[2], 0.0);
    ASSERT_EQ(m_db.getValueList(0, records, out, 0), 0);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 2.0);
    // Unsorted, with repeats: each value still comes from its own record.
    records.clear();
    for (int32_t k : {3, 5, 4, 3, 1, 5})
        records.push(k);
    ASSERT_EQ(m_db.getValueList(1, records, out, 0), 0);
    const double expected[] = {-5, 0, 7, -5, 300, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
    records.push(6);
    EXPECT_EQ(m_db.getValueList(2, records, out, 0), 2);
}

TEST_F(DataBaseTest, TextsOfOneRecord) {
    T_KVList<int32_t> objects;
    m_db.getAttributes(objects);
    KVStrList texts;
    texts.add("kept");
    ASSERT_EQ(m_db.getValueList(objects, 1, texts), 0);
    ASSERT_EQ(texts.getCount(), 7);
    std::ostringstream date, dateTime;
    KVFormatOLEDate(date, 36525);
    KVFormatOLEDate(dateTime, 36525.25);
    const std::string first[] = {"kept",     "lo",       "300",         "1.5",
                                 date.str(), "12:00:00", dateTime.str()};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(texts[i], first[i]);
    texts.clear();
    ASSERT_EQ(m_db.getValueList(objects, 2, texts), 0);
    EXPECT_STREQ(texts[0], "hi");
    for (int i = 1; i < 6; ++i)
        EXPECT_STREQ(texts[i], "");
    texts.clear();
    EXPECT_EQ(m_db.getValueList(objects, 6, texts), 2);
    EXPECT_EQ(texts.getCount(), 0);
}

TEST(DataBase, TextsOfARecordLongerThanAnyFixedBuffer) {
    std::vector<Object> objects(100, Object{"r", 3, {}});
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i)
        names.push_back("r" + std::to_string(i));
    for (int i = 0; i < 100; ++i)
        objects[size_t(i)].name = names[size_t(i)].c_str();
    KVAttributeArray dict = dictionary(objects);
    std::vector<double> row(100);
    for (int i = 0; i < 100; ++i)
        row[size_t(i)] = i;
    std::string file = path("wide.vrd");
    writeBytes(file, dataFileBytes(dict, {row}));
    KVError e;
    KVDataBase db(&e);
    ASSERT_EQ(db.create(dict, file.c_str()), 0);
    T_KVList<int32_t> all;
    db.getAttributes(all);
    KVStrList texts;
    ASSERT_EQ(db.getValueList(all, 1, texts), 0);
    EXPECT_STREQ(texts[99], "99");
}

TEST_F(DataBaseTest, AllColumnsInOnePass) {
    T_KVList<int32_t> storage;
    for (int32_t code : {KVDataBase::kCode8, KVDataBase::kInt16, KVDataBase::kFloat,
                         KVDataBase::kDouble, KVDataBase::kNotLoaded, KVDataBase::kDouble})
        storage.push(code);
    T_KVList<unsigned char> c0;
    T_KVList<short> c1;
    T_KVList<float> c2;
    T_KVList<double> c3, c5;
    void* columns[] = {&c0, &c1, &c2, &c3, nullptr, &c5};
    T_KVList<double> weights;
    ASSERT_EQ(m_db.getValueLists(0, storage, columns, &weights), 0);
    ASSERT_EQ(c0.getCount(), 5);
    EXPECT_EQ(c0[2], 3);
    EXPECT_EQ(c1[0], 300);
    EXPECT_EQ(c1[1], -32768);
    EXPECT_EQ(c2[2], -1.5f);
    EXPECT_TRUE(m_db.isUnknown(c2[1]));
    EXPECT_EQ(c3[3], 36000.0);
    EXPECT_TRUE(m_db.isUnknown(c5[1]));
    EXPECT_EQ(weights[3], 4.0);

    T_KVList<int32_t> wrong;
    wrong.push(9);
    c0.push(42);
    EXPECT_EQ(m_db.getValueLists(0, wrong, columns, nullptr), KVDataBase::kInternalError);
    EXPECT_EQ(c0.getCount(), 6); // nothing read
}

// The columns read in ranges of records at once are those of one pass, and a read that fails
// keeps the same first records.
TEST(DataBase, AllColumnsInRangesAtOnce) {
    KVAttributeArray dict = mixedDictionary();
    constexpr int kRecords = 100000; // a few of the blocks the file is read in
    std::vector<std::vector<double>> rows;
    std::vector<double> weights;
    for (int r = 0; r < kRecords; ++r) {
        const std::vector<double>& row = kRows[size_t(r) % kRows.size()];
        rows.push_back(row);
        rows.back()[1] = r % 7 == 0 ? kUnknown : r % 300 - 5;
        weights.push_back(1.0 + r % 5);
    }
    std::string file = path("many.vrd");
    writeBytes(file, dataFileBytes(dict, rows, weights));
    KVError e;
    KVDataBase db(&e);
    ASSERT_EQ(db.create(dict, file.c_str()), 0);
    T_KVList<int32_t> storage;
    for (int32_t code : {KVDataBase::kCode8, KVDataBase::kInt16, KVDataBase::kFloat,
                         KVDataBase::kDouble, KVDataBase::kNotLoaded, KVDataBase::kDouble})
        storage.push(code);
    struct Columns {
        T_KVList<unsigned char> c0;
        T_KVList<short> c1;
        T_KVList<float> c2;
        T_KVList<double> c3, c5, weights;
        int read(KVDataBase& db, const T_KVList<int32_t>& storage,
                 const KVDataBase::Parallel& parallel) {
            void* columns[] = {&c0, &c1, &c2, &c3, nullptr, &c5};
            return db.getValueLists(0, storage, columns, &weights, parallel);
        }
        bool operator==(const Columns& o) const {
            auto same = [](const auto& x, const auto& y) {
                return x.getCount() == y.getCount() &&
                       std::memcmp(x.getList(), y.getList(), sizeof(x[0]) * size_t(x.getCount())) ==
                           0;
            };
            return same(c0, o.c0) && same(c1, o.c1) && same(c2, o.c2) && same(c3, o.c3) &&
                   same(c5, o.c5) && same(weights, o.weights);
        }
    };
    // Every task on a thread of its own.
    int tasks = 0;
    auto threads = [&](long count, const std::function<void(long)>& task) {
        tasks = int(count);
        std::vector<std::thread> all;
        for (long t = count - 1; t >= 0; --t)
            all.emplace_back(task, t);
        for (std::thread& t : all)
            t.join();
    };
    Columns one, many;
    ASSERT_EQ(one.read(db, storage, {}), 0);
    ASSERT_EQ(many.read(db, storage, threads), 0);
    EXPECT_GT(tasks, 2);
    ASSERT_EQ(one.c1.getCount(), kRecords);
    EXPECT_EQ(one.c1[8], 3);
    EXPECT_EQ(one.c1[7], -32768);
    EXPECT_EQ(one.weights[kRecords - 1], 5.0);
    EXPECT_TRUE(one == many);

    // The file cut inside a later block: both keep the records before that block.
    struct stat st = {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    ASSERT_EQ(::truncate(file.c_str(), st.st_size * 2 / 3), 0);
    Columns cutOne, cutMany;
    EXPECT_EQ(cutOne.read(db, storage, {}), KVDataBase::kReadError);
    EXPECT_EQ(cutMany.read(db, storage, threads), KVDataBase::kReadError);
    EXPECT_TRUE(cutOne == cutMany);
    const int32_t kept = cutOne.c3.getCount();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, kRecords * 2 / 3);
    EXPECT_EQ(std::memcmp(cutOne.c3.getList(), one.c3.getList(), 8 * size_t(kept)), 0);
}

int openFds() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (readdir(d))
        ++n;
    closedir(d);
    return n;
}

TEST_F(DataBaseTest, NewFileNameClosesTheOldFile) {
    int before = openFds();
    for (int i = 0; i < 5; ++i)
        m_db.setExampleFileName(m_file.c_str());
    EXPECT_EQ(openFds(), before);
}

TEST_F(DataBaseTest, CopyReadsOnItsOwn) {
    KVDataBase copy(m_db);
    m_db.closeFile();
    T_KVList<double> d;
    ASSERT_EQ(copy.getValueList(2, 0, d), 0);
    EXPECT_EQ(d[0], 1.5);
    KVDataBase assigned(&m_error);
    assigned = copy;
    EXPECT_EQ(assigned.getExamplesNumber(0), 5);
    EXPECT_EQ(assigned.getAttCount(), 6);
}

TEST(DataBase, CreateWithADifferentDictionaryFails) {
    std::string file = path("mixed2.vrd");
    writeBytes(file, dataFileBytes(mixedDictionary(), kRows));
    KVAttributeArray other = mixedDictionary();
    other.names.replaceIndex("i", 1);
    KVError e;
    KVDataBase db(&e);
    EXPECT_EQ(db.create(other, file.c_str()), 4);
    EXPECT_STREQ(e.getFatalMessage(),
                 "An error occured while reading Orevane data file:\ninvalid data.");
}

TEST(DataBase, DictionaryRangesBeyondAnyCode) {
    // A NaN bound is damage; a real's huge maximum is a range like any other.
    const double huge = 1e284;
    const double nan = std::nan("");
    struct Case {
        double high;
        int code;
    } cases[] = {{nan, KVDataBase::kInvalidData}, {huge, 0}, {-huge, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.high);
        KVAttributeArray dict = dictionary({{"R", 3, {}, -huge, 1}});
        (*dict.ranges[0])[1] = c.high;
        const std::string file = path("huge.vrd");
        writeBytes(file, dataFileBytes(dictionary({{"R", 3, {}, -huge, 1}}), {{1.5}, {kUnknown}}));
        std::ostringstream written;
        {
            KVBinStream out(static_cast<std::ostream*>(&written));
            KVError e;
            KVDataBase writer(&e);
            writer.setAttributeArray(dict);
            ASSERT_EQ(writer.saveAttributeArray(out), 0);
        }
        std::istringstream project(written.str());
        KVBinStream in(static_cast<std::istream*>(&project));
        KVError e;
        KVDataBase db(&e);
        ASSERT_EQ(db.create(in, file.c_str()), c.code);
        if (c.code) continue;
        T_KVList<unsigned int> codes;
        ASSERT_EQ(db.getValueList(0, 0, codes), 0);
        T_KVList<int32_t> known, unknown;
        EXPECT_EQ(db.getExamplesOrdered(0, 0, known, unknown, KVDataBase::kCode32, &codes), 0);
    }
}

} // namespace
