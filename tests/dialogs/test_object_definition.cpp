// What the object definition dialogs read, check and write, without widgets.
#include <gtest/gtest.h>

#include <cfloat>

#include "ObjectSample.h"
#include "dialogs/objects/CObjectDefinition.h"
#include "tests/support/TestPrompt.h"

namespace {

using Check = CObjectDefinition::Check;
using Kind = CObjectDefinition::Kind;

using objectsample::addRange;

using objectsample::sample;

// The types share dialogs: both symbolic types open one, and dates, times and their combination
// another. A number that is no known type, such as 7, gives None like kKVNoType does.
TEST(ObjectDefinition, EachTypeOpensItsDialog) {
    const std::pair<int32_t, Kind> cases[] = {{kKVNoType, Kind::None},
                                              {kKVSymbolic, Kind::Symbolic},
                                              {kKVOrderedSymbolic, Kind::Symbolic},
                                              {kKVInteger, Kind::Integer},
                                              {kKVReal, Kind::Real},
                                              {kKVDate, Kind::DateTime},
                                              {kKVTime, Kind::DateTime},
                                              {kKVDateTime, Kind::DateTime},
                                              {7, Kind::None}};
    for (auto [type, kind] : cases)
        EXPECT_EQ(CObjectDefinition::KindOf(type), kind) << type;
}

TEST(ObjectDefinition, OnlyIndicesOfTheDictionaryAreValid) {
    const KVAttributeArray d = sample();
    // The sample has four objects, so 3 is the last valid index and 4 the first one past the end.
    for (long i : {-1L, 4L, 1000L})
        EXPECT_FALSE(CObjectDefinition::IsValidObject(i, d)) << i;
    EXPECT_TRUE(CObjectDefinition::IsValidObject(3, d));
}

TEST(ObjectDefinition, RangesAsShown) {
    const KVAttributeArray d = sample();
    CObjectDefinition age(1, d), charge(2, d);
    EXPECT_EQ(age.MinimumText(), "-2"); // truncated toward zero
    EXPECT_EQ(age.MaximumText(), "9");
    EXPECT_EQ(charge.MinimumText(), "0.25"); // no locale in the numbers
    // A large bound is written out in full, without an exponent or group separators.
    EXPECT_EQ(charge.MaximumText(), "1000000");
    CObjectDefinition start(3, d);
    // The exact format of a date is left open, so the test only asks for some text and for two
    // different bounds.
    EXPECT_FALSE(start.MinimumText().isEmpty());
    EXPECT_NE(start.MinimumText(), start.MaximumText());
}

TEST(ObjectDefinition, AnObjectWithoutKnownValueShowsNoRange) {
    // The bounds a conversion starts from, reversed until a value is seen.
    const std::tuple<int32_t, double, double> cases[] = {
        {kKVReal, DBL_MAX, -DBL_MAX},
        {kKVInteger, 2147483647.0, -2147483648.0},
        {kKVDate, 2958465.0, -657434.0},
        {kKVTime, 86399.0 / 86400, 0.0},
        {kKVReal, 0.0, std::numeric_limits<double>::quiet_NaN()}};
    for (auto [type, lo, hi] : cases) {
        KVAttributeArray d;
        addRange(d, d.addObject("X", "X", type), lo, hi);
        d.addObject("EMPTY", "Empty", type); // no range entries at all
        // Object 0 has the unusable bounds and object 1 has no entry at all, and both must look
        // the same to the user.
        for (long object : {0L, 1L}) {
            CObjectDefinition def(object, d);
            EXPECT_FALSE(def.HasKnownRange());
            EXPECT_EQ(def.MinimumText(), QString()) << type;
            EXPECT_EQ(def.MaximumText(), QString()) << type;
        }
    }
}

// Converting a double this large to an integer type is undefined behaviour in C++, so the text
// becomes "..." instead. The bounds are in order, so this is not the case of an unknown range with
// its empty text.
TEST(ObjectDefinition, AHugeIntegerBoundIsNotConverted) {
    KVAttributeArray d;
    addRange(d, d.addObject("X", "X", kKVInteger), -1e300, 1e300);
    CObjectDefinition def(0, d);
    EXPECT_EQ(def.MinimumText(), "...");
    EXPECT_EQ(def.MaximumText(), "...");
}

TEST(ObjectDefinition, TimesAndDatesShowTheirPartsOnly) {
    KVAttributeArray d;
    // A time is a fraction of a day: 0.5 is noon, which is why the text must contain 12.
    addRange(d, d.addObject("T", "T", kKVTime), 0.5, 0.75);
    addRange(d, d.addObject("D", "D", kKVDate), 36526.0, 36526.0); // 2000-01-01
    CObjectDefinition time(0, d), date(1, d);
    EXPECT_TRUE(time.MinimumText().contains("12")) << time.MinimumText().toStdString();
    // Without a date part the number falls on the first day of the count, which lies in 1899 and
    // must not show.
    EXPECT_FALSE(time.MinimumText().contains("1899"));
    EXPECT_TRUE(date.MinimumText().contains("2000")) << date.MinimumText().toStdString();
    // A colon would mean that a time of day is shown with the date.
    EXPECT_FALSE(date.MinimumText().contains(":"));
}

// A label is compared with those of the other objects without regard to case. The object's own
// label is left out of the comparison, so changing only its case is accepted.
TEST(ObjectDefinition, LabelChecks) {
    const KVAttributeArray d = sample();
    CObjectDefinition age(1, d);
    const std::pair<QString, Check> cases[] = {
        {"Age", Check::Accepted},   // unchanged
        {"AGE", Check::Accepted},   // its own in another case
        {"Years", Check::Accepted}, // free
        {"colour", Check::InUse},   // another object's, ignoring case
        {"CHARGE", Check::InUse},
        {QString::fromUtf8("Âge"), Check::Accepted}, // Latin-1 is stored
        {QString::fromUtf8("Возраст"), Check::NotStorable},
        {QString::fromUtf8("Age €"), Check::Accepted}, // the euro sign has a byte of its own
    };
    for (const auto& [label, check] : cases)
        EXPECT_EQ(age.CheckLabel(label), check) << label.toStdString();
}

// An empty label is not refused for being empty. It follows the same rule as others and clashes
// only when another object already has it.
TEST(ObjectDefinition, AnEmptyLabelIsRefusedWhenAnotherObjectHasOne) {
    KVAttributeArray d = sample();
    d.addObject("EMPTY", "", kKVReal);
    EXPECT_EQ(CObjectDefinition(1, d).CheckLabel(""), Check::InUse);
    EXPECT_EQ(CObjectDefinition(1, sample()).CheckLabel(""), Check::Accepted);
}

// The row being edited is left out of the comparison: "RED" is fine for row 0, which holds "Red",
// but "green" clashes with row 1.
TEST(ObjectDefinition, ValueLabelChecks) {
    const QStringList rows = {"Red", "Green", "Blue"};
    const std::tuple<int, QString, Check> cases[] = {
        {0, "RED", Check::Accepted}, // only the letter case of its own label
        {0, "Red", Check::Accepted},     {0, "green", Check::InUse},
        {2, "Crimson", Check::Accepted}, {1, QString::fromUtf8("緑"), Check::NotStorable},
    };
    for (const auto& [row, label, check] : cases)
        EXPECT_EQ(CObjectDefinition::CheckValueLabel(rows, row, label), check)
            << label.toStdString();
}

// The definition works on its own copy of the dictionary. Store writes the object's label and
// value labels there, and the dictionary it was built from keeps the old ones.
TEST(ObjectDefinition, StoreChangesOnlyTheOneObject) {
    const KVAttributeArray original = sample();
    CObjectDefinition colour(0, original);
    ASSERT_TRUE(colour.Store("COLOUR", "Hue", {"R", "G", "B"}, {"red", "Green", "Navy"}));
    EXPECT_STREQ(colour.dictionary.getLabel(0), "Hue");
    EXPECT_STREQ((*colour.dictionary.valueLabels[0])[0], "red");
    EXPECT_STREQ((*colour.dictionary.valueLabels[0])[2], "Navy");
    EXPECT_EQ(colour.dictionary.labels.getCount(), 4);
    EXPECT_STREQ(colour.dictionary.getLabel(1), "Age");
    // The caller's dictionary is a different copy.
    EXPECT_STREQ(original.getLabel(0), "Colour");
    EXPECT_STREQ((*original.valueLabels[0])[0], "Red");
}

// Everything has to be checked before the first write. "Hue" would be acceptable by itself, but it
// must not be stored when one of the value labels is refused.
TEST(ObjectDefinition, StoreRefusesWhatTheDataCannotHoldAndWritesNothing) {
    CObjectDefinition colour(0, sample());
    EXPECT_FALSE(
        colour.Store("COLOUR", "Hue", {"R", "G", "B"}, {"Red", QString::fromUtf8("緑"), "Blue"}));
    // The object has three values, so lists with a single row do not match it and are refused.
    EXPECT_FALSE(colour.Store("COLOUR", "Hue", {"R"}, {"Red"})); // rows missing
    EXPECT_STREQ(colour.dictionary.getLabel(0), "Colour");
    EXPECT_STREQ((*colour.dictionary.valueLabels[0])[1], "Green");
}

} // namespace
