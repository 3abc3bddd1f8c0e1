/*
 * Checks the strict number parsers and the case-blind index used to collect distinct values. The
 * parsers return 0 on success and 1 on refusal, and write the number through a pointer. The index
 * gives each new text the next number from zero and returns the old number for a text it already
 * holds; the gathering function builds on it to fill lists with first spellings.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "import/KVDecimal.h"
#include "import/KVValueIndex.h"
#include "util/KVStrList.h"
#include "util/KVText.h"

// Leading blanks and a sign are accepted, but anything left over after the number refuses the
// whole text, so "7 " and "1,5" fail. An overflow such as "1e999" is refused, not turned into
// infinity.
TEST(Decimal, StrictGrammar) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"12", true, 12},        {"-3.5", true, -3.5}, {"+2", true, 2},     {" \t7", true, 7},
        {".5", true, 0.5},       {"5.", true, 5},      {"1e3", true, 1000}, {"2.5E-1", true, 0.25},
        {"", false, 0},          {"7 ", false, 0},     {"nan", false, 0},   {"inf", false, 0},
        {"-infinity", false, 0}, {"0x1A", false, 0},   {"1e", false, 0},    {".", false, 0},
        {"1,5", false, 0},       {"1e999", false, 0},  {"--1", false, 0},   {"1.2.3", false, 0},
    };
    for (const Case& c : cases) {
        // No case expects -99, so a parser that reports success without writing a value is caught.
        double v = -99;
        EXPECT_EQ(KVParseDecimal(c.text, &v), c.ok ? 0 : 1) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

// Fractions are cut towards zero: 3.7 gives 3 and -3.7 gives -3. The range is symmetric, so
// -2147483648 is refused although an int32_t could hold it.
TEST(Decimal, IntegersTruncateAndStayInRange) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"42", true, 42},
        {"-7", true, -7},
        {"3.7", true, 3},
        {"-3.7", true, -3},
        {"1e2", true, 100},
        {"2147483647", true, 2147483647},
        {"-2147483647", true, -2147483647},
        {"-2147483648", false, 0},
        {"2147483648", false, 0},
        {"0x10", false, 0},
        {"nan", false, 0},
        {"12a", false, 0},
    };
    for (const Case& c : cases) {
        int32_t v = -99;
        EXPECT_EQ(KVParseDecimalLong(c.text, &v), c.ok ? 0 : 1) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(ValueIndex, FindsIgnoringLatin1CaseAndGrows) {
    KVValueIndex index;
    bool added = false;
    EXPECT_EQ(index.insert("Paris", 5, &added), 0);
    EXPECT_TRUE(added);
    EXPECT_EQ(index.insert("PARIS", 5, &added), 0);
    EXPECT_FALSE(added);
    // The length is in bytes, one for each Latin-1 character.
    EXPECT_EQ(index.insert("\xC9t\xE9", 3), 1);
    // Equal exactly when the library's case-blind comparison says so.
    for (const char* other : {"\xC9T\xE9", "\xE9T\xC9", "\xC9TE", "ete"}) {
        EXPECT_EQ(index.find(other, 3) == 1, strcasequal("\xC9t\xE9", other) == 1) << other;
    }
    // A prefix of a stored text is no match.
    EXPECT_EQ(index.find("Pari", 4), -1);
    for (int i = 0; i < 5000; ++i) {
        std::string s = "v" + std::to_string(i);
        // Two texts are already stored, so "v0" gets 2 and "v4999" gets 5001; numbers given out
        // must stay valid while the index grows.
        ASSERT_EQ(index.insert(s.data(), s.size()), i + 2);
    }
    EXPECT_EQ(index.find("V4999", 5), 5001);
    EXPECT_EQ(index.size(), 5002);
}

TEST(ValueIndex, GatherKeepsTheFirstSpellingOnceAndSkipsEmptyTexts) {
    KVValueIndex seen;
    KVStrList names, labels;
    // Just the first 5 bytes count, so the exclamation mark is not part of the value.
    EXPECT_TRUE(KVGatherValue(seen, "Paris!", 5, names, &labels));
    EXPECT_FALSE(KVGatherValue(seen, "PARIS", 5, names, &labels));
    EXPECT_FALSE(KVGatherValue(seen, "", 0, names, &labels));
    // Without a labels list the value goes to names alone, which is why labels ends with one
    // entry.
    EXPECT_TRUE(KVGatherValue(seen, "Rome", 4, names));
    ASSERT_EQ(names.getCount(), 2);
    EXPECT_STREQ(names[0], "Paris");
    EXPECT_STREQ(names[1], "Rome");
    ASSERT_EQ(labels.getCount(), 1);
    EXPECT_STREQ(labels[0], "Paris");
}
