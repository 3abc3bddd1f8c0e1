/*
 * Checks the helpers of the data-access import that need no open data base: SQL text built from
 * names, cell values turned into numbers, texts and dates, and the object type chosen for a field.
 * The VariantTo converters write through their first argument and return a status, 0 when the
 * value could be used; for a null or an unreadable date the fallback passed last is stored
 * instead. Output variables are reused from check to check, so a check of a value belongs to the
 * call just before it.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "import/dao/KVDaoConversion.h"
#include "import/dao/KVDaoImport.h"
#include "import/dao/KVDaoStatement.h"
#include "import/dao/KVDaoVariant.h"

namespace {

// Only the quote in use is doubled inside a name: a`b becomes `a``b`, and everything else,
// semicolons and spaces included, passes through unchanged between the outer quotes.
TEST(DaoStatement, QuotesEveryNameAndDoublesTheQuote) {
    struct Case {
        const char* quote;
        const char* name;
        const char* expected;
    } cases[] = {
        {"`", "Age", "`Age`"},
        {"`", "Client_Id", "`Client_Id`"},
        {"`", "2001", "`2001`"},
        {"`", "a`b", "`a``b`"},
        {"\"", "Order", "\"Order\""},
        {"\"", "my \"odd\" table", "\"my \"\"odd\"\" table\""},
        {"\"", "x\"; DROP TABLE t; --", "\"x\"\"; DROP TABLE t; --\""},
    };
    for (const Case& c : cases) {
        KVDaoStatement s(c.quote);
        s.AppendName(c.name);
        EXPECT_EQ(s.GetText(), c.expected) << c.name;
    }
}

TEST(DaoStatement, RendersEachQuery) {
    EXPECT_EQ(KVDaoStatement::Render({KVDaoQuery::kDistinct, "t t", {"Date"}}, "\""),
              "SELECT DISTINCT \"Date\" FROM \"t t\"");
    EXPECT_EQ(KVDaoStatement::Render({KVDaoQuery::kMinMax, "t", {"n"}}, "\""),
              "SELECT MIN(\"n\"), MAX(\"n\") FROM \"t\"");
    // The row count takes no column, so the list is empty and the text has * in its place.
    EXPECT_EQ(KVDaoStatement::Render({KVDaoQuery::kCount, "t", {}}, "`"),
              "SELECT COUNT(*) FROM `t`");
    EXPECT_EQ(KVDaoStatement::Render({KVDaoQuery::kColumns, "t", {"a", "Order"}}, "\""),
              "SELECT \"a\", \"Order\" FROM \"t\"");
}

TEST(DaoVariant, NumbersAndText) {
    int32_t l;
    double d;
    cstr t;
    // A text reads as its leading number, 0 when it has none.
    struct Case {
        const char* text;
        int32_t asLong;
        double asDouble;
    } cases[] = {
        {"12", 12, 12},
        {"abc", 0, 0},
        {"12abc", 12, 12},
        {" -3.7x", -3, -3.7},
        {"2.5e2", 2, 250},
        {"+.5", 0, 0.5},
        {"", 0, 0},
        {"1e", 1, 1},
        {"99999999999", 2147483647, 99999999999},
        {"-99999999999", -2147483647, -99999999999},
    };
    // The fallbacks -7 and 1.0 must not show up: text without a number still returns 0 and reads
    // as 0. As an integer, "2.5e2" stops at the point and gives 2, while as a real it gives 250.
    // Integers out of range stop at plus or minus 2147483647, which keeps them apart from
    // INT32_MIN, the code an empty integer has in a data file.
    for (const Case& c : cases) {
        EXPECT_EQ(VariantToLong(l, KVDaoVariant::text(c.text), -7), 0) << c.text;
        EXPECT_EQ(l, c.asLong) << c.text;
        EXPECT_EQ(VariantToDouble(d, KVDaoVariant::text(c.text), 1.0), 0) << c.text;
        EXPECT_EQ(d, c.asDouble) << c.text;
    }
    // Reals are cut toward zero, so -3.9 gives -3 and not -4. One too large for 32 bits returns 1
    // instead of being clamped as text is.
    EXPECT_EQ(VariantToLong(l, KVDaoVariant::real(-3.9), 0), 0);
    EXPECT_EQ(l, -3);
    EXPECT_EQ(VariantToLong(l, KVDaoVariant::real(1e12), 5), 1);
    EXPECT_EQ(VariantToLong(l, KVDaoVariant::integer(-1, KVDaoVariant::kBool), 0), 0);
    EXPECT_EQ(l, -1);
    EXPECT_EQ(VariantToDouble(d, KVDaoVariant::null(), 4.0), 1);
    EXPECT_EQ(d, 4.0);
    EXPECT_EQ(VariantToText(t, KVDaoVariant::null(), "fb"), 1);
    EXPECT_STREQ(t, "fb");
    EXPECT_EQ(VariantToText(t, KVDaoVariant::integer(-1, KVDaoVariant::kBool), ""), 0);
    EXPECT_STREQ(t, "-1");
    // Distinct numbers keep distinct texts: six digits would merge these two.
    VariantToText(t, KVDaoVariant::real(1234567.25), "");
    EXPECT_STREQ(t, "1234567.25");
    VariantToText(t, KVDaoVariant::real(1234567.5), "");
    EXPECT_STREQ(t, "1234567.5");
    // 0.1f widened to double is about 0.10000000149; the kSingle tag keeps those extra digits out
    // of the text.
    VariantToText(t, KVDaoVariant::real(0.1f, KVDaoVariant::kSingle), "");
    EXPECT_STREQ(t, "0.1");
    VariantToText(t, KVDaoVariant::real(36526.5, KVDaoVariant::kDate), "");
    EXPECT_STREQ(t, "2000-01-01 12:00:00");
}

// A date is a count of days from 1899-12-30 with the time of day as its fraction. Before that day
// the sign belongs to the day alone: 06:00 on 1899-12-29 is day -1 with 0.25 written after it,
// -1.25, and not -0.75.
TEST(DaoVariant, Dates) {
    double d = -1;
    ASSERT_TRUE(KVMakeOleDate(1899, 12, 30, 0, 0, 0, d));
    EXPECT_EQ(d, 0.0);
    ASSERT_TRUE(KVMakeOleDate(2000, 1, 1, 0, 0, 0, d));
    EXPECT_EQ(d, 36526.0);
    ASSERT_TRUE(KVMakeOleDate(1899, 12, 29, 6, 0, 0, d));
    EXPECT_EQ(d, -1.25);
    EXPECT_FALSE(KVMakeOleDate(2001, 2, 29, 0, 0, 0, d));
    EXPECT_TRUE(KVMakeOleDate(2000, 2, 29, 0, 0, 0, d));
    EXPECT_FALSE(KVMakeOleDate(99, 1, 1, 0, 0, 0, d));
    ASSERT_TRUE(KVParseIsoDate("2001-02-03 04:05:06", d));
    // 2001-01-01 is 36526 + 366 = 36892, as 2000 is a leap year, and 33 days more give 36925.
    EXPECT_NEAR(d, 36925 + (4 * 3600 + 5 * 60 + 6) / 86400.0, 1e-9);
    EXPECT_FALSE(KVParseIsoDate("2001-02-30", d));
    EXPECT_FALSE(KVParseIsoDate("2001-02-03x", d));

    // Date part, time part and both, from a date or from its text.
    const KVDaoVariant when = KVDaoVariant::text("2000-01-02 18:00:00");
    EXPECT_EQ(KVDaoConversion::VariantToDate(d, when, 0), 0);
    EXPECT_EQ(d, 36527.0);
    EXPECT_EQ(KVDaoConversion::VariantToTime(d, when, 0), 0);
    EXPECT_EQ(d, 0.75);
    EXPECT_EQ(KVDaoConversion::VariantToDateTime(d, when, 0), 0);
    EXPECT_EQ(d, 36527.75);
    // The split cuts toward zero and takes the size of the fraction: -1.25 gives day -1 and time
    // 0.25. Rounding down would give day -2 and time 0.75.
    const KVDaoVariant before = KVDaoVariant::real(-1.25, KVDaoVariant::kDate);
    EXPECT_EQ(KVDaoConversion::VariantToDate(d, before, 0), 0);
    EXPECT_EQ(d, -1.0);
    EXPECT_EQ(KVDaoConversion::VariantToTime(d, before, 0), 0);
    EXPECT_EQ(d, 0.25);
    // Unlike numbers, text that is no date is not read as 0: it returns 4 and stores the fallback.
    EXPECT_EQ(KVDaoConversion::VariantToDate(d, KVDaoVariant::text("soon"), 9), 4);
    EXPECT_EQ(d, 9);
    EXPECT_EQ(
        KVDaoConversion::VariantToDateTime(d, KVDaoVariant::real(1e9, KVDaoVariant::kDate), 9), 4);
}

TEST(DaoImport, FieldTypesAndFolderSources) {
    struct Case {
        int32_t field;
        int32_t object;
    } cases[] = {{kDaoBoolean, 2},   {kDaoByte, 2},   {kDaoInteger, 2}, {kDaoLong, 2},
                 {kDaoCurrency, -1}, {kDaoSingle, 3}, {kDaoDouble, 3},  {kDaoDate, 6},
                 {kDaoBinary, -1},   {kDaoText, 0},   {kDaoMemo, -1},   {kDaoOther, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(KVDaoImport::ObjectType(c.field), c.object) << c.field;
    // With 5 or 11 the source is the folder, its last slash kept and backslashes turned round;
    // with 0 the path is used whole.
    EXPECT_EQ(KVDaoImport::DatabaseName("C:\\data\\clients.dbf", 5), "C:/data/");
    EXPECT_EQ(KVDaoImport::DatabaseName("/d/x.txt", 11), "/d/");
    EXPECT_EQ(KVDaoImport::DatabaseName("/d/base.mdb", 0), "/d/base.mdb");
}

} // namespace
