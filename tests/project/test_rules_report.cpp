/*
 * Generates rules reports as RTF from small trees grown by hand, and compares the text with stored
 * files or searches it for the parts that matter. HandTree supplies the data and the tree, and its
 * generate method sets the criteria and runs the report, in that order. One test drives RtfBuilder
 * directly. The others cover the font taken from the project, the length limit and labels from a
 * translation.
 */
#include "tests/support/EngineProject.h"

#include "data/KVBinStream.h"
#include "data/KVError.h"
#include "project/KVProject.h"
#include "project/KVRulesReport.h"
#include "project/RtfBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

using namespace kvtest;

namespace {

// Eight records: "Gr\xf6\xdfe" (size) 1..8, class yes for 1 to 4. The root is split by hand at
// 3, 5 and 7, and its second branch (3,5] again at 4, so the rules have one and two tests.
struct HandTree : Project {
    // The first attribute is not used in a split; attribute 1 is, and attribute 2 is the one
    // analyzed. Its name is split into two literals because a hex escape takes in all hex digits
    // that follow, so the final "e" would become part of it.
    HandTree()
        : Project("rules",
                  {symbolic("color", {"red", "blue"}, {0, 0, 0, 0, 1, 1, 1, 1}),
                   real("Gr\xf6\xdf"
                        "e",
                        {1, 2, 3, 4, 5, 6, 7, 8}),
                   symbolic("class", {"yes", "n{o}"}, {0, 0, 0, 0, 1, 1, 1, 1})},
                  2) {
        T_KVList<int32_t> none(16, 16);
        motor->newRoot(&none, tree.get());
        T_KVList<double> t(16, 16);
        for (double v : {3.0, 5.0, 7.0})
            t.push(v);
        // Three thresholds give four branches with the sizes 1 to 3, 4 to 5, 6 to 7 and 8. The
        // second split must come after this one, because the child it works on does not exist
        // before. It separates 4 from 5, and with them "yes" from "no".
        motor->developWith(tree.get(), 1, t, nullptr, nullptr);
        T_KVList<double> four(16, 16);
        four.push(4.0);
        motor->developWith(tree->getTrueChild(1), 1, four, nullptr, nullptr);
    }

    // value is the index of a class value, 0 for "yes", and threshold is a percentage. The text is
    // copied into the returned string before the local report is destroyed.
    std::string generate(long value, int ascending, double threshold, int breakLine,
                         KVProject* project = nullptr) {
        KVRulesReport report(project, &base.error, "Rules 1");
        report.setCriteria(base.data.get(), tree.get(), 2, value, ascending, 0, threshold,
                           breakLine);
        EXPECT_EQ(report.generate(), 0);
        return report.getText().c();
    }
};

// Binary mode keeps the line ends as stored. A file that cannot be opened gives an empty string,
// so the comparison with it fails.
std::string fixture(const char* name) {
    std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/report/" + name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

KVLogFont resultsFont(const char* face, int32_t height, uint8_t pitchAndFamily = 0) {
    KVLogFont f = KVProject::DefaultFont(KVProject::kResultsFont);
    // The default name is cleared first and the last byte is never written, so the face name ends
    // with a zero whatever its length.
    std::memset(f.lfFaceName, 0, sizeof f.lfFaceName);
    std::strncpy(f.lfFaceName, face, sizeof f.lfFaceName - 1);
    f.lfHeight = height;
    f.lfPitchAndFamily = pitchAndFamily;
    return f;
}

// Rules one test a line, highest share first; ties keep the tree's order (the root before its
// second branch, the first branch before the second branch's first).
TEST(RulesReport, GoldenOneTestALine) {
    HandTree p;
    ASSERT_TRUE(p.base.data);
    // "yes" has 4 of 8 records in the root, 3 of 3 in the first branch, 1 of 2 in the second and 1
    // of 1 in that one's first branch. A share equal to the threshold counts, so these four nodes
    // are listed.
    EXPECT_EQ(p.generate(0, 0, 50.0, 1), fixture("rules_break.rtf"));
}

// Threshold 0 lists every node, the root as "Root"; tests joined by "; "; braces escaped.
TEST(RulesReport, GoldenJoinedAscending) {
    HandTree p;
    ASSERT_TRUE(p.base.data);
    // For value 1 the seven nodes have shares of 0, 50 and 100 percent, and ascending order puts
    // the two with 0 first.
    EXPECT_EQ(p.generate(1, 1, 0.0, 0), fixture("rules_joined.rtf"));
}

TEST(RulesReport, NoNodeMeetsTheThreshold) {
    HandTree p;
    ASSERT_TRUE(p.base.data);
    // No share can exceed 100, so nothing qualifies. That is a result, not an error: the report is
    // made, with a sentence in place of the rules.
    const std::string text = p.generate(0, 0, 100.5, 1);
    const std::string tail = "\\par \\b Limit:\\tab \\plain\\fs20 100.5 %\n\\par \n"
                             "\\par No node meeting conditions was found.\n\\par \n\\par }\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_FALSE(p.base.error.hasError());
}

TEST(RulesReport, ResultsFontGivesTableAndSize) {
    // Heights count tenths of a point and RTF sizes count half points, so -125 becomes 12.5 points
    // and \fs25. The sign of the height plays no part. A semicolon ends an entry of the font
    // table, so one within a name is written as a hex escape. When the font is Symbol itself, the
    // table has no second entry for it.
    struct Case {
        KVLogFont font;
        const char* table;
        const char* size;
    } cases[] = {
        {resultsFont("Arial", -100), "{\\f0\\froman\\fcharset0 Arial;}", "\\plain\\fs20 "},
        // Half points are kept: 12.5 and 9.5 points.
        {resultsFont("Arial", -125), "{\\f0\\froman\\fcharset0 Arial;}", "\\plain\\fs25 "},
        {resultsFont("Arial", -95), "{\\f0\\froman\\fcharset0 Arial;}", "\\plain\\fs19 "},
        {resultsFont("Arial", 120, 0x20), "{\\f0\\froman\\fcharset0 Arial;}", "\\plain\\fs24 "},
        // A height of 0 is no size: the default font's.
        {resultsFont("Arial", 0), "{\\f0\\froman\\fcharset0 Arial;}", "\\plain\\fs20 "},
        {resultsFont("A;B{\xe9}\\", -80), "{\\f0\\froman\\fcharset0 A\\'3bB\\{\\'e9\\}\\\\;}",
         "\\plain\\fs16 "},
        {resultsFont("Symbol", -100),
         "{\\rtf1\\ansi\\deff0\\deftab1440{\\fonttbl{\\f0\\froman\\fcharset0 Symbol;}\n}",
         "\\plain\\fs20 "},
    };
    HandTree p;
    ASSERT_TRUE(p.base.data);
    KVProject project;
    for (const Case& c : cases) {
        project.SetWindowFont(KVProject::kResultsFont, c.font);
        const std::string text = p.generate(0, 0, 50.0, 1, &project);
        EXPECT_NE(text.find(c.table), std::string::npos) << c.font.lfFaceName << "\n" << text;
        EXPECT_NE(text.find(c.size), std::string::npos) << c.font.lfHeight;
        EXPECT_EQ(text.find("\\fs0 "), std::string::npos);
    }
}

TEST(RulesReport, BuilderWritesAsTold) {
    std::ostringstream out;
    T_KVList<int32_t> kinds(16, 16);
    kinds.push(0);
    // Kind 0 is written as \froman and 7 as \fnil. A Symbol font is added behind the fonts given,
    // as number 2 here.
    kinds.push(7);
    KVStrList names;
    names.add("Courier");
    names.add("Other");
    RtfBuilder rtf(&out, kinds, names, T_KVList<int32_t>(16, 16));
    // A font missing from the table falls back to \f0. Sizes are given in points and doubled, so
    // 12 gives \fs24. Setting the default size writes nothing by itself; plain puts it out as
    // \fs18, because \plain resets the size.
    rtf.header().setFont("Other").setFont("Missing").setSize(12).setDefaultSize(9).plain();
    // text escapes backslashes, braces and bytes above ASCII, while raw passes its argument
    // through unchanged.
    rtf.text("a\\b{c}\xe9\x80").raw("\\x{").par().end();
    EXPECT_EQ(out.str(), "{\\rtf1\\ansi\\deff0\\deftab1440{\\fonttbl"
                         "{\\f0\\froman\\fcharset0 Courier;}\n"
                         "{\\f1\\fnil\\fcharset0 Other;}\n"
                         "{\\f2\\ftech\\fcharset2 Symbol;}\n}"
                         "\\f1 \\f0 \\fs24 \\plain\\fs18 a\\\\b\\{c\\}\\'e9\\'80\\x{\n\\par }\n");
}

// The project file's string reader takes at most 1 MiB: a longer report is refused when it is
// made, never left to fail at the save.
TEST(RulesReport, TooLongForTheProjectIsRefused) {
    const std::string longName(300000, 'x');
    Project p("long",
              {real(longName, {1, 2, 3, 4, 5, 6, 7, 8}),
               symbolic("class", {"yes", "no"}, {0, 0, 0, 0, 1, 1, 1, 1})},
              1);
    ASSERT_TRUE(p.base.data);
    T_KVList<int32_t> none(16, 16);
    p.motor->newRoot(&none, p.tree.get());
    T_KVList<double> t(16, 16);
    for (double v : {2.0, 4.0, 6.0})
        t.push(v);
    ASSERT_EQ(p.motor->developWith(p.tree.get(), 0, t, nullptr, nullptr), 0);
    KVRulesReport report(nullptr, &p.base.error, "Rules 1");
    report.setText("kept");
    // Threshold 0 lists all nodes, and the rules of the four branches each contain the attribute's
    // name of 300000 characters. That is at least 1200000, above the 1048576 the reader takes.
    report.setCriteria(p.base.data.get(), p.tree.get(), 1, 0, 0, 0, 0.0, 1);
    EXPECT_EQ(report.generate(), 1);
    EXPECT_STREQ(p.base.error.getFatalMessage(), "Cannot create report.");
    // A refused report keeps the text it had before.
    EXPECT_TRUE(report.getText() == "kept");

    // Below the limit it is made.
    KVError fine;
    KVRulesReport small(nullptr, &fine, "Rules 2");
    // At 60 percent only the two branches that are all "yes" remain, so the name appears for two
    // rules: more than 600000 characters, but below the limit.
    small.setCriteria(p.base.data.get(), p.tree.get(), 1, 0, 0, 0, 60.0, 1);
    EXPECT_EQ(small.generate(), 0);
    EXPECT_GT(small.getText().len(), 600000);
    EXPECT_FALSE(fine.hasError());
}

// Supplies just one text, with three pieces separated by commas. Returning 0 for the other ids
// means that they have no translation.
int shortTexts(unsigned id, cstr& text) {
    if (id != 308) return 0;
    text = "Nodes:,Leaves:,Obj:";
    return 1;
}

// A translation with too few pieces keeps its own and takes the others in English.
TEST(RulesReport, ShortTranslationFallsBackPieceByPiece) {
    HandTree p;
    ASSERT_TRUE(p.base.data);
    // The loader is global, so the former one is put back right after generating, before the
    // checks, and later tests do not see this one.
    const KVStringResourceLoader before = KVGetStringResourceLoader();
    KVSetStringResourceLoader(shortTexts);
    const std::string text = p.generate(0, 0, 50.0, 1);
    KVSetStringResourceLoader(before);
    // The first and third pieces come from the translation. "Value:" and "Root" lie beyond its
    // three pieces and appear in English.
    EXPECT_NE(text.find("\\tx1134Nodes:\n"), std::string::npos);
    EXPECT_NE(text.find("\\b Obj:\\tab "), std::string::npos);
    EXPECT_NE(text.find("\\b Value:\\tab "), std::string::npos);
    EXPECT_NE(text.find("\\tab Root\\plain"), std::string::npos);
}

} // namespace
