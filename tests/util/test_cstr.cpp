/*
 * Pins down the string class: ownership of its buffer, comparison, number formatting, its small
 * printf-like formatter, and the text clean-up helpers. The tests share no state; each builds its
 * own strings and compares the resulting bytes. Accented letters are written as Latin-1 bytes, so
 * results depend on bytes being treated as unsigned.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "util/cstr.h"

TEST(cstr, DefaultIsEmptyNotNull) {
    cstr s;
    ASSERT_NE(s.c(), nullptr);
    EXPECT_EQ(s.len(), 0);
    EXPECT_STREQ(s.c(), "");
    EXPECT_EQ(s.last(), 0);
    cstr n(nullptr);
    EXPECT_STREQ(n.c(), "");
}

TEST(cstr, CopiesAreDeepAndSelfAssignmentKeepsText) {
    cstr a("abc");
    cstr b(a);
    b << "d";
    EXPECT_STREQ(a.c(), "abc");
    EXPECT_STREQ(b.c(), "abcd");
    a = a;
    EXPECT_STREQ(a.c(), "abc");
    // The source lies inside the buffer being replaced, so the assignment must not free or
    // overwrite that buffer before the text is taken.
    a = a.c() + 1; // a pointer into its own buffer
    EXPECT_STREQ(a.c(), "bc");
}

TEST(cstr, ComparisonsAndOrdering) {
    cstr a("abc");
    EXPECT_TRUE(a == "abc");
    EXPECT_FALSE(a == "abd");
    // The operator != gives an order, not just a truth value: 0 for equal, -1 for less, 1 for
    // greater.
    EXPECT_EQ(a != "abc", 0);
    EXPECT_EQ(a != "abd", -1);
    EXPECT_EQ(a != "ab", 1);
    // 0xE9 is 233 and 'e' is 101; compared as signed chars, 0xE9 would be negative and sort first.
    EXPECT_EQ(cstr("\xe9") != "e", 1); // unsigned bytes
    EXPECT_TRUE(a.casequal("ABC"));
}

TEST(cstr, AutomaticRealForm) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {999999.0, "999999"},
        {1000000.0, "1000000.00"},
        {1234567.0, "1234567.00"},
        {100000000.0, "100000000"},
        {123456789.0, "123456789"},
        {0.5, "0.5"},
        {-5000000.0, "-5e+06"},
        {1.2e10, "1.2e+10"},
        {0.0, "0"},
        {1e-5, "1e-05"},
    };
    // Up to six digits print plainly, 1000000 gains two decimals, and 100000000 has none again.
    // The negative -5000000 takes the exponent form instead.
    for (const Case& c : cases) {
        cstr s;
        s.set(c.value);
        EXPECT_STREQ(s.c(), c.text) << c.value;
    }
}

TEST(cstr, RoundingHalvesAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {2.125, 2, "2.13"}, {-2.5, 0, "-3"}, {2.4, 0, "2"}, {2.5, 0, "3"}, {-0.125, 2, "-0.13"}};
    // The halves here are exact in binary, so they are true ties: printf would round 2.125 to even
    // and give 2.12.
    for (const Case& c : cases) {
        cstr s;
        s.set(c.value, c.decimals);
        EXPECT_STREQ(s.c(), c.text) << c.value << " " << c.decimals;
    }
}

TEST(cstr, NumbersAppendLocaleFree) {
    cstr s;
    s << 5u;
    EXPECT_STREQ(s.c(), "5");
    s << int32_t(-7) << 3000000000ul << 0.25;
    EXPECT_STREQ(s.c(), "5-730000000000.25");
    // Written as a subtraction because 2147483648 does not fit an int; this minimum has no
    // positive counterpart, so plain negation cannot produce its digits.
    s.set(int32_t(-2147483647 - 1));
    EXPECT_STREQ(s.c(), "-2147483648");
}

TEST(cstr, MiniFormat) {
    cstr s;
    s.format("%d%% of %s", 5, "all");
    EXPECT_STREQ(s.c(), "5% of all");
    s.format("%5d|%s", 7, "x"); // a width is no directive and takes no argument
    // Since %5d is copied as text, the 7 is still waiting when %s comes, and "x" is left over.
    EXPECT_STREQ(s.c(), "%5d|7");
    s.format("%ld %g %f %q %l", int32_t(-3), 0.5, 1234567.0);
    EXPECT_STREQ(s.c(), "-3 0.5 1234567.00 %q %l");
    s.format("%d %s %d", 1); // missing arguments give nothing, never garbage
    EXPECT_STREQ(s.c(), "1  ");
    s.format("%s", cstr("user %s %n text")); // an argument is never read as a format
    EXPECT_STREQ(s.c(), "user %s %n text");
}

TEST(cstr, PrepareFormatDoublesPercent) {
    cstr s("50% %d");
    s.prepareFormat();
    EXPECT_STREQ(s.c(), "50%% %%d");
    char buf[32];
    // One formatting pass turns each doubled percent back into one, so prepared text comes out as
    // it was.
    ssprintf(buf, sizeof buf, s.c());
    EXPECT_STREQ(buf, "50% %d");
}

TEST(cstr, SetConcatenatesUpToNull) {
    cstr s("old");
    // The null pointer ends the argument list, so a null in the middle drops everything after it.
    s.set("a", "b", cstr("c").c(), nullptr, "ignored");
    EXPECT_STREQ(s.c(), "abc");
}

TEST(cstr, LowerUpperFollowLatin1Rules) {
    cstr s("AbC\xc9\xe9\xdf");
    s.lower();
    EXPECT_STREQ(s.c(), "abce\xe9\xdf"); // capitals lose their accent, small letters stay
    s = "ab\xe9\xdf\xe6\xc9";
    // Upper-casing é gives a plain E and ß a single S, while æ keeps its own capital, so lower and
    // upper do not undo each other.
    s.upper();
    EXPECT_STREQ(s.c(), "ABES\xc6\xc9");
}

TEST(cstr, CopyNeverReadsPastShortSource) {
    cstr s;
    s.copy("ab", 10);
    EXPECT_STREQ(s.c(), "ab");
    s.copy("abcdef", 3);
    EXPECT_STREQ(s.c(), "abc");
    // A negative count and a null source both leave an empty string.
    s.copy("abc", -1);
    EXPECT_STREQ(s.c(), "");
    s.copy(nullptr, 4);
    EXPECT_STREQ(s.c(), "");
}

TEST(cstr, Trimming) {
    cstr s("  ab   ");
    s.trimRight();
    EXPECT_STREQ(s.c(), "  ab");
    s.trimLeft();
    EXPECT_STREQ(s.c(), "ab");
    s = "   ";
    s.trimRight();
    EXPECT_STREQ(s.c(), "");
}

TEST(cstr, IsAlNum) {
    EXPECT_EQ(cstr("_a1").isAlNum(), 1);
    EXPECT_EQ(cstr("\xe9t\xe9").isAlNum(), 1);
    // The rule is that of an identifier: a digit may not come first, and an empty string fails.
    EXPECT_EQ(cstr("1a").isAlNum(), 0);
    EXPECT_EQ(cstr("a b").isAlNum(), 0);
    EXPECT_EQ(cstr("").isAlNum(), 0);
}

TEST(cstr, PutIdEscapes) {
    std::ostringstream o;
    cstr("a b\\c\nd").putId(o);
    EXPECT_EQ(o.str(), "a\\ b\\\\c\\nd");
}

TEST(cstr, TruncateToOneLine) {
    struct Case {
        const char* text;
        int max;
        const char* out;
    } cases[] = {{"abcdefgh", 5, "abcde..."},
                 {"ab\ncdefgh", 5, "ab..."},
                 {"abc", 5, "abc"},
                 {"a\rbc", 5, "a..."},
                 {"abcde", 5, "abcde"}};
    // The limit counts only the text kept, not the dots: 5 of "abcdefgh" gives 8 characters. A
    // line break cuts earlier, and text of exactly 5 stays whole.
    for (const Case& c : cases) {
        std::ostringstream o;
        cstr(c.text).truncate(o, c.max);
        EXPECT_EQ(o.str(), c.out) << c.text;
    }
}

TEST(cstr, AssignFromStringStream) {
    std::ostringstream o;
    o << "x=" << 3;
    cstr s;
    s = o;
    EXPECT_STREQ(s.c(), "x=3");
}
