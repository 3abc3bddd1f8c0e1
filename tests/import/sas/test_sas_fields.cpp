/*
 * Checks how single SAS fields are decoded from raw bytes: missing codes, IBM and shortened
 * Windows reals, integers of both byte orders, trimmed texts and version numbers. Most inputs are
 * byte strings made by bytes(), which u() presents as the unsigned pointers the decoders take. The
 * stream readers work on a small scratch file instead, and their checks depend on each other
 * through the stream's position.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

#include "ImportTestFiles.h"
#include "import/sas/KVSasFields.h"
#include "import/sas/KVSasStream.h"

namespace {

// Appending one character at a time keeps zero bytes, and the size of the string is the length of
// the field.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b)
        s += static_cast<char>(c);
    return s;
}
// The pointer lives as long as the string. A temporary passed within a call lasts until that call
// has returned.
const unsigned char* u(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

} // namespace

TEST(SasFields, IbmReals) {
    // An IBM real has a sign bit, a power of 16 offset by 64 and a fraction. 41 10 is 16 times
    // 1/16, so 1; 42 64 is 256 times 100/256, so 100. A code letter followed by zero bytes alone
    // means missing.
    struct Case {
        std::string field;
        double value;
        bool missing;
    } cases[] = {
        {bytes({0x41, 0x10, 0, 0, 0, 0, 0, 0}), 1.0, false},
        {bytes({0xC1, 0x10, 0, 0, 0, 0, 0, 0}), -1.0, false},
        {bytes({0x42, 0x64}), 100.0, false},
        {bytes({0x41, 0, 0, 0, 0, 0, 0, 0}), 0.0, true}, // the code A
        {bytes({0, 0, 0, 0, 0, 0, 0, 0}), 0.0, false},
        {bytes({0x2E, 0, 0, 0, 0, 0, 0, 0}), 0.0, true},
        {bytes({0x5F, 0, 0, 0, 0, 0, 0, 0}), 0.0, true},
        {bytes({0x5A, 0, 0}), 0.0, true},
        {bytes({0x61, 0, 0, 0, 0, 0, 0, 0}), 0.0, false}, // lower case is no code
        {bytes({0x2E, 0, 0, 0, 0, 0, 0, 1}), 0.0, false},
        {bytes({0x40, 0x19, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A}), 0.1, false},
        {bytes({0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 7.2370055773322621e75, false},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.field.size());
        EXPECT_EQ(SasIsMissingCode(u(c.field), n), c.missing ? 1 : 0) << c.value;
        // For the two fields that merely resemble a missing code, just the answer about the code
        // is checked, not their value.
        if (!c.missing && c.field[0] != 0x2E && c.field[0] != 0x61) {
            // The tolerance is relative to the value, so a zero must come out exactly.
            EXPECT_NEAR(SasIbmReal(u(c.field), n), c.value, std::fabs(c.value) * 1e-15);
        }
    }
}

TEST(SasFields, WindowsRealsKeepTheirMostSignificantBytes) {
    double v;
    // As a little-endian double 100 ends in the bytes 00 59 40. The five lower bytes were dropped
    // and count as zero.
    SasWinReal(u(bytes({0x00, 0x59, 0x40})), 3, &v);
    EXPECT_EQ(v, 100.0);
    double full = -2.5;
    SasWinReal(reinterpret_cast<const unsigned char*>(&full), 8, &v);
    EXPECT_EQ(v, -2.5);
    // The missing value in a short field is a NaN, like every missing value of SAS.
    SasWinReal(u(bytes({0xD1, 0xFF, 0xFF})), 3, &v);
    EXPECT_TRUE(std::isnan(v));
}

TEST(SasFields, StreamReaders) {
    ScratchDir dir;
    // The file has 19 bytes: twelve of integers and seven of text.
    std::string path = dir.write(
        "f", bytes({0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x12, 0x34, 0x80, 0, 0, 1}) + "ab \t\n  ");
    KVSasStream in;
    ASSERT_EQ(in.open(path.c_str()), 0);
    uint16_t w;
    int32_t i;
    ASSERT_EQ(SasReadUInt16LE(in, &w), 0);
    EXPECT_EQ(w, 0x1234);
    ASSERT_EQ(SasReadInt32LE(in, &i), 0);
    EXPECT_EQ(i, -2);
    ASSERT_EQ(SasReadUInt16BE(in, &w), 0);
    EXPECT_EQ(w, 0x1234);
    ASSERT_EQ(SasReadInt32BE(in, &i), 0);
    EXPECT_EQ(i, static_cast<int32_t>(0x80000001u));
    char text[8];
    // Seven characters and the terminator just fill the buffer of eight. The trailing blanks, tab
    // and newline are trimmed.
    ASSERT_EQ(SasReadText(in, text, sizeof text, 7, 1), 0);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(SasReadText(in, text, sizeof text, 1, 0), -1); // past the end
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(SasReadText(in, text, 4, 4, 0), -1); // no room for the terminator
    // A successful seek makes the stream usable again after the failed read.
    ASSERT_TRUE(in.seek(0));
    EXPECT_EQ(SasSkip(in, 19), 0);
    // Trimming never takes the first character: an all-blank field keeps one blank.
    ASSERT_TRUE(in.seek(14));
    // Offset 14 lies just behind "ab", so these four characters are blank, tab, newline and blank.
    ASSERT_EQ(SasReadText(in, text, sizeof text, 4, 1), 0);
    EXPECT_STREQ(text, " ");
    // A field of length zero has no first character to keep.
    ASSERT_EQ(SasReadText(in, text, sizeof text, 0, 1), 0);
    EXPECT_STREQ(text, "");
    ASSERT_TRUE(in.seek(0));
    EXPECT_EQ(SasSkip(in, 19), 0);
    EXPECT_EQ(SasSkip(in, 1), -1);
    EXPECT_NE(in.open(dir.path().c_str()), 0); // a folder is no file
}

TEST(SasFields, VersionNumbersIgnoreTheLocale) {
    // Reading stops at the first character that belongs to no number, so padding does no harm. A
    // text that does not start with a number gives 0.
    EXPECT_EQ(SasLeadingNumber("6.10    "), 6.1);
    EXPECT_EQ(SasLeadingNumber("6.12"), 6.12);
    EXPECT_EQ(SasLeadingNumber("6.08"), 6.08);
    EXPECT_EQ(SasLeadingNumber(""), 0.0);
    EXPECT_EQ(SasLeadingNumber("        "), 0.0);
    EXPECT_EQ(SasLeadingNumber("V6"), 0.0);
    // Under a locale with a decimal comma a locale-bound parser would read 6.
    const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(SasLeadingNumber("6.10"), 6.1);
    // setlocale returns null if the locale is not installed; nothing was changed then. Otherwise
    // "C" is set again for the tests that follow.
    if (old) std::setlocale(LC_NUMERIC, "C");
}
