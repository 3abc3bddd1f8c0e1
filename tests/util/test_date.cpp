/*
 * Checks dates held as yyyymmdd integers, OLE dates held as day counts, time stamps in seconds
 * since 1970, and the nesting of the hourglass cursor. Date results are mostly folded back into
 * one number, so a single comparison covers year, month and day. The locale and the hourglass
 * hooks are process-wide, so the tests that change them put them back at the end.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <sstream>

#include "util/CHourglass.h"
#include "util/KVDate.h"

TEST(KVDate, Validation) {
    struct Case {
        int32_t date;
        int invalid;
    } cases[] = {{19960229, 0},  {19990229, 1}, {19000229, 1}, {20000229, 0}, {17000229, 0},
                 {19991301, 1},  {19990001, 1}, {19990431, 1}, {19990430, 0}, {19990100, 1},
                 {17520905, 1},  {17520903, 1}, {17520913, 1}, {17520902, 0}, {17520914, 0},
                 {-19990101, 1}, {101, 0}};
    // The calendar is Julian up to 2 September 1752 and Gregorian from the 14th, and the days
    // between do not exist. So 1700 is a leap year here and 1900 is not. 101 is 1 January of year
    // 0 and passes.
    for (const Case& c : cases)
        EXPECT_EQ(KVInvalidDate(c.date), c.invalid) << c.date;
}

TEST(KVDate, ParseText) {
    int32_t d = 0;
    EXPECT_EQ(KVToDate("1999/3/5", &d), 0);
    EXPECT_EQ(d, 19990305);
    EXPECT_EQ(KVToDate("19990305", &d), 0);
    EXPECT_EQ(d, 19990305);
    EXPECT_EQ(KVToDate("1999/3/5x", &d), 1);
    EXPECT_EQ(KVToDate("1999/3", &d), 1);
    EXPECT_EQ(KVToDate("19990305 ", &d), 1);
    EXPECT_EQ(KVToDate("1999/2/30", &d), 1);
    // The output is written even when 1 is returned, so callers must test the result before using
    // the date.
    EXPECT_EQ(d, 19990230); // stored, but invalid
    // Eleven digits exceed an int32_t and must be refused, not wrapped into some other date.
    EXPECT_EQ(KVToDate("99999999999", &d), 1);
}

TEST(KVDate, BestDateAndParts) {
    EXPECT_EQ(KVGetBestDate(19990231), 19990228);
    // Each part is clamped by itself: month 13 becomes 12, then day 45 becomes 31.
    EXPECT_EQ(KVGetBestDate(19991345), 19991231);
    EXPECT_EQ(KVGetBestDate(19990000), 19990101);
    int y, m, d;
    KVExplodeDate(19990315, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 19990315);
    EXPECT_EQ(KVTestDate(1999, 2, 31), 1);
    EXPECT_EQ(KVTestDate(0, 2, 3), 0);
    EXPECT_EQ(KVTestDate(1999, 13, 3), 0);
}

TEST(KVDate, OleDates) {
    int y, mo, d, h, mi, s;
    ASSERT_TRUE(KVExplodeOLEDate(0.0, y, mo, d, h, mi, s));
    EXPECT_EQ(y * 10000 + mo * 100 + d, 18991230);
    // Day 0 is 30 December 1899; .75 of a day is 18 hours.
    ASSERT_TRUE(KVExplodeOLEDate(36526.75, y, mo, d, h, mi, s));
    EXPECT_EQ(y * 10000 + mo * 100 + d, 20000101);
    EXPECT_EQ(h * 3600 + mi * 60 + s, 18 * 3600);
    // Day -1 is 29 December, and .25 adds 6 hours to it rather than taking them away.
    ASSERT_TRUE(KVExplodeOLEDate(-1.25, y, mo, d, h, mi, s)); // the fraction counts forward
    EXPECT_EQ(y * 10000 + mo * 100 + d, 18991229);
    EXPECT_EQ(h, 6);
    ASSERT_TRUE(KVExplodeOLEDate(2958465.0, y, mo, d, h, mi, s));
    EXPECT_EQ(y * 10000 + mo * 100 + d, 99991231);
    // A time that rounds up to midnight moves to the next day, on either side of the epoch.
    struct Midnight {
        double date;
        int ymd;
    } midnights[] = {{-1.99999999, 18991230},
                     {-0.99999999, 18991231},
                     {1.99999999, 19000101},
                     {-2.00000001, 18991228}};
    // For -1.99999999 the day is 29 December and the fraction rounds up to 24:00, giving the 30th
    // at 0:00. For -2.00000001 the fraction is under a millisecond and rounds down, so the 28th
    // stays.
    for (const Midnight& m : midnights) {
        ASSERT_TRUE(KVExplodeOLEDate(m.date, y, mo, d, h, mi, s)) << m.date;
        EXPECT_EQ(y * 10000 + mo * 100 + d, m.ymd) << m.date;
        EXPECT_EQ(h * 3600 + mi * 60 + s, 0) << m.date;
    }
    EXPECT_FALSE(KVExplodeOLEDate(NAN, y, mo, d, h, mi, s));
    EXPECT_FALSE(KVExplodeOLEDate(1e12, y, mo, d, h, mi, s));
}

TEST(KVDate, FormatOleDateFollowsLocale) {
    // A default-constructed QLocale copies the current default, which is what the last line
    // restores.
    QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::ostringstream us;
    KVFormatOLEDate(us, 0.0);
    EXPECT_EQ(us.str(), "12/30/1899");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::ostringstream de, withTime, bad;
    KVFormatOLEDate(de, 0.0);
    EXPECT_EQ(de.str(), "30.12.1899");
    // The half day is noon; a whole number such as 0.0 prints the date alone.
    KVFormatOLEDate(withTime, 36526.5);
    EXPECT_EQ(withTime.str(), "01.01.2000 12:00:00");
    KVFormatOLEDate(bad, INFINITY);
    EXPECT_EQ(bad.str(), "...");
    QLocale::setDefault(saved);
}

TEST(KVDate, TimeStamps) {
    int y, mo, d, h, mi, s;
    // 3661 seconds are one hour, one minute and one second.
    KVConvTime(951782400 + 3661, y, mo, d, h, mi, s); // 2000-02-29 01:01:01 UTC
    EXPECT_EQ(y * 10000 + mo * 100 + d, 20000229);
    EXPECT_EQ(h * 10000 + mi * 100 + s, 10101);
    char buf[64];
    EXPECT_STREQ(KVConvTime(951782400, buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d"),
                 "2000-02-29 00:00:00");
    // Non-integer directives are no directives: nothing is read as a string.
    EXPECT_STREQ(KVConvTime(951782400, buf, sizeof buf, "%s %n %d%%"), "%s %n 2000%");
    char tiny[5];
    // Five bytes hold four characters and the terminator, so the output is cut after the year.
    EXPECT_STREQ(KVConvTime(951782400, tiny, sizeof tiny, "%d-%d"), "2000");
    // The value is above 2147483647, so it needs the 64-bit argument.
    KVConvTime(int64_t(4102444800), y, mo, d, h, mi, s); // past 2038
    EXPECT_EQ(y, 2100);
    EXPECT_EQ(KVGetTime(), KVGetTime());
    KVClock c;
    EXPECT_GE(c.elapsed(), 0);
    std::ostringstream o;
    KVPutTime(o);
    EXPECT_EQ(o.str().back(), '\n');
}

namespace {
int gShown = 0;
void* gCaptured = nullptr;
void begin(void* w) {
    ++gShown;
    // A null window leaves the capture alone, so a nested hourglass without a window does not
    // disturb the outer one.
    if (w) gCaptured = w;
}
void end(void* w) {
    --gShown;
    if (w) gCaptured = nullptr;
}
} // namespace

TEST(CHourglass, NestsHeadlessAndWithHooks) {
    {
        // No hooks are set yet, and the depth is counted all the same.
        CHourglass outer;
        CHourglass inner;
        EXPECT_EQ(CHourglass::depth(), 2);
    }
    EXPECT_EQ(CHourglass::depth(), 0);
    CHourglass::setHooks(begin, end);
    // Only the address matters: the hooks receive it as an opaque pointer.
    int window = 0;
    {
        CHourglass outer(&window);
        EXPECT_EQ(gCaptured, &window);
        {
            CHourglass inner;
            // The begin hook runs for each nested level, not just for the outermost.
            EXPECT_EQ(gShown, 2);
        }
        EXPECT_EQ(gShown, 1);
    }
    EXPECT_EQ(gShown, 0);
    EXPECT_EQ(gCaptured, nullptr);
    // Without this, later hourglasses in the same process would still call the two functions
    // above.
    CHourglass::setHooks(nullptr, nullptr);
}
