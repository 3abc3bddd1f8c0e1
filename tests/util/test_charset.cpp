/*
 * Checks the conversion between Windows-1252 bytes and UTF-16, for single characters and for whole
 * texts. Unassigned bytes map to the control of the same number, which lets all 256 values
 * round-trip.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/KVCharset.h"

TEST(Charset, EveryByteRoundTrips) {
    for (int b = 0; b < 256; ++b) {
        const char16_t c = KVCharFromByte(static_cast<unsigned char>(b));
        EXPECT_EQ(KVByteFromChar(c), b) << b;
    }
    EXPECT_EQ(KVCharFromByte(0x80), u'\u20AC');
    EXPECT_EQ(KVCharFromByte(0x9F), u'\u0178');
    EXPECT_EQ(KVCharFromByte(0x81), u'\u0081'); // unassigned in Windows-1252
    EXPECT_EQ(KVCharFromByte(0xE9), u'\u00E9');
}

TEST(Charset, RefusesWhatTheSetCannotHold) {
    // U+0080 and U+0099 are controls whose bytes show the euro sign and the trade mark.
    for (char16_t c : {u'\u0080', u'\u0099', u'\u0100', u'\u20AD', u'\xD83D', u'\uFFFD'})
        EXPECT_EQ(KVByteFromChar(c), -1) << int(c);
    const std::u16string text = u"caf\u00E9 \u20AC5 \u0100x";
    std::string out(text.size(), '\0');
    // Encoding stops at the first character that has no byte: U+0100 is the ninth, so 8 is
    // returned.
    EXPECT_EQ(KVEncodeText(text.data(), text.size(), out.data()), 8u);
    const std::u16string held = u"caf\u00E9 \u20AC5";
    out.assign(held.size(), '\0');
    ASSERT_EQ(KVEncodeText(held.data(), held.size(), out.data()), held.size());
    // The literal is split because \x80 followed by 5 would be read as one longer hex escape.
    EXPECT_EQ(out, "caf\xE9 \x80"
                   "5");
    std::u16string back(out.size(), u'\0');
    KVDecodeText(out.data(), out.size(), back.data());
    EXPECT_EQ(back, held);
}
