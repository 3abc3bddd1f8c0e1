// Typed thresholds and dates as the threshold dialogs read them, without widgets.
#include <gtest/gtest.h>

#include <QLocale>

#include "data/KVOleDate.h"
#include "dialogs/tree/ThresholdList.h"
#include "platform/UserDateTime.h"

namespace {

// Dates are day numbers counted from 1899-12-30 as day 0, and the time of day is the fraction:
// 10:30 is 10.5 / 24 = 0.4375.
constexpr double kNewYearsEve = 36525.0; // 1999-12-31
using Reader = NumericThresholdReader;

// One text with the parts asked for and the locale that reads it. The value is compared for
// accepted texts alone; the 0 of a refused one is a filler.
struct DateCase {
    const char* text;
    int parts;
    QLocale locale;
    bool ok;
    double value;
};

TEST(UserDateTime, ReadsYearFirstDesktopOrderTimesAndBoth) {
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const double half = 10.5 / 24.0;
    // A year in front reads the same in each locale here; otherwise the locale gives the order, so
    // 31/12/1999 is a date for the UK and has no month 31 in the US. Two-digit years fall around
    // 2000: 99 is 1999 and 00 is 2000. A date alone will do where date and time are asked for, but
    // a time does not pass as a date, nor a date as a time. 2000-02-29 is 31 + 29 = 60 days after
    // the base, while 1900 was no leap year.
    const DateCase cases[] = {
        {"1999-12-31", kKVOleDateOnly, uk, true, kNewYearsEve},
        {"1999/12/31", kKVOleDateOnly, us, true, kNewYearsEve},
        {" 1999.12.31 ", kKVOleDateOnly, de, true, kNewYearsEve},
        {"31/12/1999", kKVOleDateOnly, uk, true, kNewYearsEve},
        {"31.12.1999", kKVOleDateOnly, de, true, kNewYearsEve},
        {"12/31/1999", kKVOleDateOnly, us, true, kNewYearsEve},
        {"31/12/1999", kKVOleDateOnly, us, false, 0},
        {"31/12/99", kKVOleDateOnly, uk, true, kNewYearsEve},
        {"1/1/00", kKVOleDateOnly, uk, true, kNewYearsEve + 1},
        {"10:30", kKVOleTimeOnly, uk, true, half},
        {"10:30:00", kKVOleTimeOnly, uk, true, half},
        {"10:30 PM", kKVOleTimeOnly, us, true, 22.5 / 24.0},
        {"12:00am", kKVOleTimeOnly, us, true, 0.0},
        {"1999-12-31 10:30", kKVOleDateAndTime, uk, true, kNewYearsEve + half},
        {"31/12/1999 10:30", kKVOleDateAndTime, uk, true, kNewYearsEve + half},
        {"1999-12-31T10:30", kKVOleDateAndTime, uk, true, kNewYearsEve + half},
        {"1999-12-31", kKVOleDateAndTime, uk, true, kNewYearsEve},
        {"2000-02-29", kKVOleDateOnly, uk, true, kNewYearsEve + 60},
        // Refused: impossible days and clocks, missing parts, anything extra.
        {"1999-02-30", kKVOleDateOnly, uk, false, 0},
        {"1900-02-29", kKVOleDateOnly, uk, false, 0},
        {"25:00", kKVOleTimeOnly, uk, false, 0},
        {"10:60", kKVOleTimeOnly, uk, false, 0},
        {"13:00 PM", kKVOleTimeOnly, us, false, 0},
        {"10:30", kKVOleDateOnly, uk, false, 0},
        {"1999-12-31", kKVOleTimeOnly, uk, false, 0},
        {"1999-12-31x", kKVOleDateOnly, uk, false, 0},
        {"1999-12/31", kKVOleDateOnly, uk, false, 0},
        {"", kKVOleDateAndTime, uk, false, 0},
        {"   ", kKVOleDateAndTime, uk, false, 0},
        {"yesterday", kKVOleDateAndTime, uk, false, 0},
        {"99999-01-01", kKVOleDateOnly, uk, false, 0},
        {"\xd9\xa1\xd9\xa9\xd9\xa9\xd9\xa9-12-31", kKVOleDateOnly, uk, false, 0}, // other digits
    };
    for (const DateCase& c : cases) {
        // No accepted case has the value -1, so finding it again after a refusal proves that the
        // parser left the caller's variable alone.
        double value = -1.0;
        EXPECT_EQ(ParseUserDateTime(QString::fromUtf8(c.text), c.parts, &value, c.locale), c.ok)
            << c.text;
        if (c.ok)
            EXPECT_NEAR(value, c.value, 1e-9) << c.text;
        else
            EXPECT_EQ(value, -1.0) << c.text;
    }
}

TEST(UserDateTime, WhatIsShownReadsBackInCommonLocales) {
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::English, QLocale::UnitedKingdom),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        // The times fall on whole minutes (0.75 is 18:00), so a short format that leaves out the
        // seconds loses nothing on the way back.
        for (const auto& [value, parts] : {std::pair{kNewYearsEve, kKVOleDateOnly},
                                           {kNewYearsEve + 0.75, kKVOleDateAndTime},
                                           {10.5 / 24.0, kKVOleTimeOnly}}) {
            const QString shown = FormatUserDateTime(value, parts, locale);
            double back = -1;
            ASSERT_TRUE(ParseUserDateTime(shown, parts, &back, locale))
                << shown.toStdString() << " " << locale.name().toStdString();
            EXPECT_NEAR(back, value, 1e-9);
        }
    }
    // A number far beyond the calendar is shown as dots and not as some wrong date.
    EXPECT_EQ(FormatUserDateTime(1e12, kKVOleDateOnly), "...");
}

struct TypedCase {
    const char* text;
    Reader::Check check;
    double value;
};

// The start value 12345 is expected by no case, so an accepted text that wrote nothing would fail.
// Values are compared exactly, without a tolerance.
void expectReads(const Reader& reader, const std::vector<TypedCase>& cases) {
    for (const TypedCase& c : cases) {
        double value = 12345.0;
        EXPECT_EQ(reader.Read(QString::fromLatin1(c.text), &value), c.check) << c.text;
        if (c.check == Reader::Accepted) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(NumericThresholds, RealsFromMinimumUpToButNotTheMaximum) {
    // The first argument picks the kind of value: 3 reads reals here, and the tests below use 2
    // for integers, 4 for dates and 5 for times. The range takes 10 but not 20. A readable number
    // that does not fit is OutOfRange, even 1e400, which no double can hold, whereas a plus sign,
    // "nan", "inf" and hexadecimal count as BadCharacters.
    expectReads(Reader(3, 10.0, 20.0), {{"10", Reader::Accepted, 10.0},
                                        {" 15.5 ", Reader::Accepted, 15.5},
                                        {"1.2e1", Reader::Accepted, 12.0},
                                        {"20", Reader::OutOfRange, 0},
                                        {"9.999", Reader::OutOfRange, 0},
                                        {"99999999999", Reader::OutOfRange, 0},
                                        {"1e400", Reader::OutOfRange, 0},
                                        {"-5", Reader::OutOfRange, 0},
                                        {"", Reader::BadCharacters, 0},
                                        {"   ", Reader::BadCharacters, 0},
                                        {"+5", Reader::BadCharacters, 0},
                                        {"15x", Reader::BadCharacters, 0},
                                        {"nan", Reader::BadCharacters, 0},
                                        {"inf", Reader::BadCharacters, 0},
                                        {"-inf", Reader::BadCharacters, 0},
                                        {"0x10", Reader::BadCharacters, 0},
                                        {"1 5", Reader::BadCharacters, 0},
                                        {"\xb5", Reader::BadCharacters, 0}});
}

TEST(NumericThresholds, IntegersTakeAMinusSignWhereValuesAreNegative) {
    const Reader negative(2, -10.0, 40.0);
    EXPECT_TRUE(negative.NegativesAllowed());
    // Numbers too long for a 32-bit or even a 64-bit integer are still digits and so count as
    // OutOfRange. A fraction or an exponent is BadCharacters for integers, though the reals above
    // take both.
    expectReads(negative, {{"-5", Reader::Accepted, -5.0},
                           {"-10", Reader::Accepted, -10.0},
                           {"39", Reader::Accepted, 39.0},
                           {"40", Reader::OutOfRange, 0},
                           {"-11", Reader::OutOfRange, 0},
                           {"99999999999", Reader::OutOfRange, 0},
                           {"99999999999999999999999", Reader::OutOfRange, 0},
                           {"+5", Reader::BadCharacters, 0},
                           {"-", Reader::BadCharacters, 0},
                           {"5.5", Reader::BadCharacters, 0},
                           {"1e3", Reader::BadCharacters, 0},
                           {"--5", Reader::BadCharacters, 0}});
    // A minimum of 0 leaves no negative value in the range, so the minus sign is not allowed.
    EXPECT_FALSE(Reader(2, 0.0, 40.0).NegativesAllowed());
}

TEST(NumericThresholds, DatesAreKeptAsNumbersBesideTheirText) {
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const Reader dates(4, kNewYearsEve - 365, kNewYearsEve + 365, uk);
    ThresholdList list;
    EXPECT_EQ(dates.Add("31/12/1999", &list), Reader::Accepted);
    EXPECT_EQ(dates.Add("1999-06-30", &list), Reader::Accepted);
    // Duplicates are found by number and not by text: this is the day first typed as 31/12/1999.
    EXPECT_EQ(dates.Add("1999-12-31", &list), Reader::AlreadyExists);
    EXPECT_EQ(dates.Add("1999-02-30", &list), Reader::BadCharacters);
    EXPECT_EQ(dates.Add("2005-01-01", &list), Reader::OutOfRange);
    ASSERT_EQ(list.Count(), 2);
    T_KVList<double> values(16, 16);
    list.Values(&values);
    ASSERT_EQ(values.getCount(), 2);
    // 30 June is 184 days before 31 December (31 + 31 + 30 + 31 + 30 + 31). It was added second
    // and comes first, because the list is sorted by value.
    EXPECT_EQ(values[0], kNewYearsEve - 184);
    EXPECT_EQ(values[1], kNewYearsEve);
    // The text beside the number matches what FormatUserDateTime gives for the reader's own
    // locale.
    EXPECT_EQ(list.At(1).text, FormatUserDateTime(kNewYearsEve, kKVOleDateOnly, uk));

    const Reader times(5, 0.0, 1.0, uk);
    double value = 0.0;
    // An hour of 25 is no time at all, so it is refused as BadCharacters before the range of one
    // day comes into it.
    EXPECT_EQ(times.Read("25:00", &value), Reader::BadCharacters);
    EXPECT_EQ(times.Read("10:30", &value), Reader::Accepted);
    EXPECT_NEAR(value, 10.5 / 24.0, 1e-12);
}

TEST(NumericThresholds, ListKeepsNumericOrderAndNeverRoundsIntoDuplicates) {
    const Reader reals(3, 0.0, 1000.0);
    ThresholdList list;
    // Sorted as text, "100" would come before "9"; through six digits the last two would merge.
    for (const char* typed : {"9", "100", "15", "1.0000001", "1.0000002"})
        ASSERT_EQ(reals.Add(typed, &list), Reader::Accepted) << typed;
    EXPECT_EQ(list.Texts(), QStringList({"1.0000001", "1.0000002", "9", "15", "100"}));
    // "15.0" is the same number as the "15" already listed, however it is written.
    EXPECT_EQ(reals.Add("15.0", &list), Reader::AlreadyExists);
    list.Remove(0);
    // An index past the end is ignored: five entries less the one removed before leave four.
    list.Remove(99);
    EXPECT_EQ(list.Count(), 4);
    // Insert returns the position the value took: 2.0 goes between 1.0000002 and 9, at index 1.
    // The text is taken as given and plays no part in the order.
    EXPECT_EQ(list.Insert(2.0, "two"), 1);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
}

} // namespace
