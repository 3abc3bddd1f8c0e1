/*
 * Pins down the text helpers: the fold and class tables, the comparisons built on folding, number
 * parsing, trimming, string buffers and overlapping moves. The expected values also fix edge cases
 * callers may lean on, such as what a parser stores when it reports leftover text. Parsing must
 * not depend on the process locale, which one test changes and restores.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "util/KVText.h"

TEST(KVText, CaseFoldTable) {
    EXPECT_EQ(gCaseFold['a'], 'A');
    EXPECT_EQ(gCaseFold['z'], 'Z');
    EXPECT_EQ(gCaseFold[0xE9], 'E');
    EXPECT_EQ(gCaseFold[0xDF], 'S');
    // Small letters without a plain base letter fold to their own capital, 0x20 lower.
    EXPECT_EQ(gCaseFold[0xE6], 0xC6);
    EXPECT_EQ(gCaseFold[0xF0], 0xD0);
    EXPECT_EQ(gCaseFold[0xFE], 0xDE);
    EXPECT_EQ(gCaseFold[0xFF], 'Y');
    EXPECT_EQ(gCaseFold[0xC0], 0xC0); // accented capitals fold to themselves
    EXPECT_EQ(gCaseFold[0xF7], 0xF7);
    EXPECT_EQ(gCaseFold['1'], '1');
}

TEST(KVText, CharClassTable) {
    EXPECT_EQ(gCharClass[0x09], 0x28);
    EXPECT_EQ(gCharClass[0x8A], 0x28);
    EXPECT_EQ(gCharClass[0xA0], 0x88);
    // The classes are bits that combine: 'B' and 'Q' share 0x01, while '5', 'B' and 'f' share
    // 0x40, which 'Q' lacks.
    EXPECT_EQ(gCharClass['5'], 0x44);
    EXPECT_EQ(gCharClass['B'], 0x41);
    EXPECT_EQ(gCharClass['Q'], 0x01);
    EXPECT_EQ(gCharClass['f'], 0x42);
    EXPECT_EQ(gCharClass[0xDF], 0x02);
    EXPECT_EQ(gCharClass[0xD7], 0x10);
    EXPECT_EQ(gCharClass[0x7F], 0x20);
}

TEST(KVText, CaseInsensitiveEquality) {
    EXPECT_EQ(strcasequal("\xe9", "E"), 1);
    EXPECT_EQ(strcasequal("\xe9", "e"), 1);
    EXPECT_EQ(strcasequal("\xc9", "E"), 0); // an accented capital keeps its accent
    EXPECT_EQ(strcasequal("abc", "ab"), 0);
    EXPECT_EQ(strncasequal("abcX", "ABCy", 3), 1);
    // Both strings end before the limit of 5, and ending together counts as equal.
    EXPECT_EQ(strncasequal("ab", "AB", 5), 1);
    EXPECT_EQ(strncasequal("ab", "ABc", 5), 0);
    EXPECT_EQ(strequal("a", "a"), 1);
}

TEST(KVText, ThreeWayComparisons) {
    EXPECT_EQ(strcasecomp("abc", "ABC"), 0);
    EXPECT_LT(strcasecomp("abc", "abd"), 0);
    EXPECT_LT(strcasecomp("ab", "abc"), 0);
    EXPECT_GT(strcasecomp("ab", "a"), 0);
    // Runs of digits compare as numbers, so 9 comes before 10 although the character '9' is
    // greater than '1'.
    EXPECT_LT(strnumcasecmp("item9", "item10"), 0);
    EXPECT_EQ(strnumcasecmp("Item10", "item10"), 0);
    EXPECT_GT(strnumcasecmp("a19", "a2"), 0);
    EXPECT_LT(strnumcasecmp("a12b", "a13a"), 0);
    EXPECT_GT(strnumcasecmp("a10x", "a1y"), 0); // a longer number after equal digits
    EXPECT_LT(strnumcasecmp("a", "ab"), 0);
}

TEST(KVText, NumberParsing) {
    int32_t v = 99;
    // A result of 1 reports text left over or no number at all; the digits read before the x are
    // stored all the same.
    EXPECT_EQ(KVToLong("12x", &v), 1);
    EXPECT_EQ(v, 12);
    v = 99;
    EXPECT_EQ(KVToLong("", &v), 1);
    // Empty text leaves the target alone, which the preset 99 shows.
    EXPECT_EQ(v, 99);
    EXPECT_EQ(KVToLong(" -42", &v), 0);
    EXPECT_EQ(v, -42);
    // A value out of range is clamped and still returns 0, so the result does not reveal the
    // overflow.
    EXPECT_EQ(KVToLong("99999999999", &v), 0);
    EXPECT_EQ(v, INT32_MAX);
    EXPECT_EQ(KVToLongD("-3.9", &v), 0);
    // The decimal variant cuts toward zero: -3.9 gives -3, not -4.
    EXPECT_EQ(v, -3);
    EXPECT_EQ(KVToLongD("1e20", &v), 0);
    EXPECT_EQ(v, INT32_MAX);
    EXPECT_EQ(KVToLongD("2.5 ", &v), 1);
    EXPECT_EQ(v, 2);
    double d = 0;
    EXPECT_EQ(KVToDouble("1.5e3", &d), 0);
    EXPECT_EQ(d, 1500.0);
    int i = 0;
    EXPECT_EQ(KVToIntD("7.9", &i), 0);
    EXPECT_EQ(i, 7);
}

TEST(KVText, NumberParsingIgnoresProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    std::string saved = old ? old : "C";
    // French is tried only if German is not installed. A failed setlocale changes nothing, so
    // skipping here leaves nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma";
    double d = 0;
    EXPECT_EQ(KVToDouble("1.25", &d), 0);
    EXPECT_EQ(d, 1.25);
    // The locale belongs to the whole process, so it must be put back for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(KVText, TrimCollapsesInnerWhiteSpace) {
    char buf[] = "  a \t b  ";
    EXPECT_STREQ(KVStrTrim(buf), "a b");
    EXPECT_EQ(KVStrTrim(nullptr), nullptr);
}

TEST(KVText, TrimSpanKeepsInnerWhiteSpace) {
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {{"  a \t b\r\n", "a \t b"}, {"abc", "abc"}, {" \t ", ""}, {"", ""}};
    for (const auto& c : cases) {
        const char* first = c.text;
        const char* last = c.text + std::strlen(c.text);
        // Moves the two pointers inward and leaves the text untouched; for blank or empty text
        // they meet.
        KVTrimSpan(first, last);
        EXPECT_EQ(std::string(first, last), c.trimmed) << '"' << c.text << '"';
    }
}

TEST(KVText, BuffersOfTheSharedAllocator) {
    // The null pointer ends the argument list; an empty string in the middle does not.
    char* s = KVStrCreate("a", "bc", "", "d", nullptr);
    EXPECT_STREQ(s, "abcd");
    // Append may return another buffer, so its result replaces s and only that one is freed.
    s = KVStrAppend(s, "e");
    EXPECT_STREQ(s, "abcde");
    KVStrFree(s);
    char* t = KVStrAppend(nullptr, "x");
    EXPECT_STREQ(t, "x");
    KVStrFree(t);
}

TEST(KVText, BoundedFormat) {
    char buf[6];
    ssprintf(buf, sizeof buf, "%s", "abcdefghij");
    // Six bytes hold five characters and the terminating zero.
    EXPECT_STREQ(buf, "abcde");
}

TEST(KVText, OverlappingMoves) {
    char a[] = "abcdef";
    // Source and target overlap by three bytes, so copying upward from the front would overwrite
    // bytes not yet read.
    memcup(a + 1, a, 4);
    EXPECT_STREQ(a, "aabcdf");
    char b[] = "abcdef";
    memcdown(b, b + 1, 4);
    EXPECT_STREQ(b, "bcdeef");
}
