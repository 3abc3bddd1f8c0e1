/*
 * Tests the writers for plain text, RTF and troff by comparing what they put into a string stream.
 * Text goes in through put(), styles and layout through orders sent with <<. The RTF writer and
 * the troff writer emit a header when constructed, so several tests note its length first and
 * compare only what follows. Closing text is written when the RTF writer is destroyed, so those
 * tests put it in an inner block and read the stream afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/CommandOutput.h"
#include "util/KVStrList.h"
#include "util/rtffostream.h"
#include "util/textefostream.h"
#include "util/trofffostream.h"

namespace {

// Braces not escaped by a backslash must balance and never close more than is open.
bool bracesBalanced(const std::string& rtf) {
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            // Skips the character after a backslash, so "\{" is not counted. In "\\{" the pair is
            // an escaped backslash and the brace after it does count.
            ++i;
            continue;
        }
        if (rtf[i] == '{') ++depth;
        if (rtf[i] == '}' && --depth < 0) return false;
    }
    return depth == 0;
}

// The callback takes no arguments, so a test sets its answer through this variable.
int gBusyAnswer = 0;
int busyCallback() {
    return gBusyAnswer;
}

std::string runGroff(const std::string& troff) {
    std::string in = std::string(KV_TEST_BINARY_DIR) + "/fostream.tr";
    std::ofstream(in) << troff;
    // -P hands options to the terminal driver: -c selects overstriking instead of escape
    // sequences, -b and -u leave out the marking of bold and italic. Standard error is merged in
    // so that the caller sees warnings and a missing program.
    std::string cmd = "groff -Tlatin1 -P-c -P-b -P-u " + in + " 2>&1";
    return commandOutput(cmd);
}

} // namespace

TEST(fostream, OrdersOutsideTheRangeDoNothing) {
    std::ostringstream o;
    {
        textefostream t(o);
        t << static_cast<forder>(7) << static_cast<forder>(-1);
        t.put("a");
        t.put(static_cast<const char*>(nullptr));
    }
    EXPECT_EQ(o.str(), "a");
}

TEST(fostream, PutsValuesAndListsStraight) {
    std::ostringstream o;
    rtffostream r(o, nullptr, 0, "swiss", "Arial", 12, 10);
    std::size_t header = o.str().size();
    KVStrList l;
    l.set("a{", "b", nullptr);
    r.put(l);
    r.put(42);
    r.put(1.5);
    // These overloads write without escaping: the brace in "a{" stays bare, and 42 and 1.5 follow
    // each other with nothing between.
    EXPECT_EQ(o.str().substr(header), "a{, b421.5");
}

TEST(fostream, BusyCallbackSetsStop) {
    std::ostringstream o;
    textefostream none(o);
    none.busy();
    EXPECT_EQ(none.stopped(), 0);
    textefostream t(o, busyCallback);
    gBusyAnswer = 1;
    t.busy();
    EXPECT_EQ(t.stopped(), 1);
    gBusyAnswer = 0;
    // The stop flag follows the latest answer and can be withdrawn; it does not latch.
    t.busy();
    EXPECT_EQ(t.stopped(), 0);
}

TEST(rtffostream, HeaderStylesAndClosing) {
    std::ostringstream o;
    {
        rtffostream r(o, nullptr, 0, "swiss", "Arial", 12, 10);
        // RTF gives font sizes in half points, so 12 becomes \fs24.
        EXPECT_EQ(o.str(),
                  "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Arial;}\\f0\\fs24\\deftab566\\li0{");
        r << FO_BOLD;
        r.put("x");
        r << FO_NORMAL << FO_NORMAL;
        r << FO_TAB;
        r.put("a\tb\nc");
        // The styles are left open on purpose; the destructor has to close their groups for the
        // braces to balance.
        r << FO_ITALIC << FO_END_OF_PAGE << FO_UL;
    }
    std::string s = o.str();
    EXPECT_NE(s.find("\\li0{{\\b x}{\\li566 "), std::string::npos) << s; // one "}" for two normals
    EXPECT_NE(s.find("{\\li566 a\\tab b\n\\par c"), std::string::npos) << s;
    EXPECT_NE(s.find("\n\\page\n"), std::string::npos);
    EXPECT_TRUE(bracesBalanced(s)) << s;
    EXPECT_EQ(s.substr(s.size() - 9), "}\n\\par }\n");
}

TEST(rtffostream, EscapesTextAndFontNames) {
    std::ostringstream o;
    {
        rtffostream r(o, nullptr, 1, "swiss}{\\evil", "A;b}{\\c\xe9", 10, 5);
        r.put("{x}\\y \xe9\x01");
        r << FO_ENDTAB; // nothing open: nothing closed
    }
    std::string s = o.str();
    // An unknown family becomes \fnil. A semicolon would end the font table entry, so in a name it
    // is written as the hex escape \'3b.
    EXPECT_NE(s.find("\\fnil A\\'3bb\\}\\{\\\\c\\'e9;}"), std::string::npos) << s;
    EXPECT_NE(s.find("\\{x\\}\\\\y \\'e9\\'01"), std::string::npos) << s;
    EXPECT_TRUE(bracesBalanced(s)) << s;
}

TEST(textefostream, IndentsLineStarts) {
    std::ostringstream o;
    textefostream t(o);
    t << FO_TAB;
    t.put("x\ny");
    // The second FO_ENDTAB has no indent left to end and must not take the depth below zero; "z"
    // then starts at the margin.
    t << FO_ENDTAB << FO_ENDTAB;
    t.put("\nz");
    t << FO_BOLD << FO_END_OF_PAGE;
    EXPECT_EQ(o.str(), "\tx\n\ty\nz\f");
}

TEST(trofffostream, HeaderAndSpacing) {
    for (auto [points, vs] : {std::pair{10, 12}, std::pair{11, 13}}) {
        std::ostringstream o;
        trofffostream t(o, nullptr, "Times", points, 10);
        EXPECT_NE(o.str().find(".vs " + std::to_string(vs) + "\n"), std::string::npos);
        // rfind with position 0 can match only at the start, so this tests a prefix.
        EXPECT_EQ(o.str().rfind(".ad l\n.ps ", 0), 0u);
    }
    std::ostringstream o;
    trofffostream t(o, nullptr, "Times", 10, 10);
    const std::string header = o.str();
    // In the troff text the backslash before $1 is doubled, so the argument is filled in when the
    // macro is called and not when it is defined.
    const std::string macro = ".de US\n\\&\\\\$1\\l'|0\\(ul\n..\n";
    ASSERT_GE(header.size(), macro.size());
    EXPECT_EQ(header.substr(header.size() - macro.size()), macro);
}

TEST(trofffostream, EscapesReservedCharacters) {
    std::ostringstream o;
    trofffostream t(o, nullptr, "Helvetica", 10, 10);
    std::size_t header = o.str().size();
    t.put("a.b-c\\d\n'quote");
    std::string body = o.str().substr(header);
    // A line starting with a quote or a dot is a request to troff. The zero-width \& in front
    // makes it ordinary text, and a newline becomes a .br request.
    EXPECT_EQ(body, "a\\&\\.b\\-c\\\\d\n.br\n\\&'quote");
    t << FO_BOLD << FO_NORMAL;
    EXPECT_NE(o.str().find("\\f(HB\\f(HR"), std::string::npos);
}

TEST(trofffostream, GroffPrintsHostileTextLiterally) {
    std::ostringstream o;
    {
        trofffostream t(o, nullptr, "Times", 10, 10);
        // Each line after the first would act as a request or an escape if it reached groff
        // unescaped.
        t.put("first line\n.bp\n'sp 9\n.so /etc/passwd\nback\\slash and minus-sign");
        t << FO_TAB;
        t.put("indented");
        t << FO_ENDTAB;
        t << FO_UL;
        t.put("under \"quoted\" text");
        t << FO_NORMAL;
        t.put("\nend");
    }
    std::string out = runGroff(o.str());
    // The shell's message arrives through the merged error output, so a machine without groff
    // skips the test and does not fail it.
    if (out.find("not found") != std::string::npos) GTEST_SKIP() << out;
    for (const char* text : {"first line", ".bp", "'sp 9", ".so /etc/passwd",
                             "back\\slash and minus-sign", "indented", "end"})
        EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
    // "root:" would appear if the .so line had been obeyed and the password file included.
    EXPECT_EQ(out.find("root:"), std::string::npos);
    std::string plain; // the underline comes out as overstruck '_', blanks included
    for (char c : out)
        if (c != '_' && c != ' ' && c != '\b') plain += c;
    EXPECT_NE(plain.find("under\"quoted\"text"), std::string::npos) << out;
    EXPECT_EQ(out.find("warning"), std::string::npos) << out;
}
