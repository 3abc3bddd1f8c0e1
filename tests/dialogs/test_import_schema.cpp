// The delimited-text layout and its schema.ini section.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <climits>

#include "dialogs/import/DelimitedSchema.h"
#include "dialogs/import/ImportIds.h"
#include "dialogs/import/ValueOrder.h"
#include "platform/CProfileFile.h"

namespace {

// Parses the text in memory, with no file behind it, and reads the section of data.csv into a
// layout. badDecimal may be null; otherwise it receives a decimal symbol that was refused.
DelimitedLayout readSection(const QByteArray& text, QString* badDecimal = nullptr) {
    CProfileFile schema;
    schema.Parse(text);
    DelimitedLayout layout;
    layout.tab = layout.space = true; // boxes ticked before are not kept
    DelimitedSchema::Read(schema, "data.csv", &layout, badDecimal);
    return layout;
}

TEST(DelimitedSchema, FormatAndExtendedFormatGiveTheSeparators) {
    // A missing Format, a FixedLength one and a Delimited without its brackets all fall back to
    // the comma. In the last case the semicolon is named by both keys and must come out once.
    struct Case {
        const char* lines;
        const char* separators;
    } cases[] = {
        {"", ","},
        {"Format=TabDelimited", "\t"},
        {"Format=CSVDelimited", ","},
        {"Format=Delimited(;)", ";"},
        {"Format=Delimited( )", " "},
        {"Format=Delimited(|)", "|"},
        {"Format=FixedLength", ","},
        {"Format=Delimited", ","},
        {"Format=Delimited(;)\nExtendedFormat=;\t|", "\t;|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const DelimitedLayout l = readSection(QByteArray("[data.csv]\n") + c.lines + "\n");
        QString got = l.Separators();
        // Both sides are sorted, as the test is about which separators are found and not about
        // their order.
        std::sort(got.begin(), got.end());
        QString want = QString::fromLatin1(c.separators);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

TEST(DelimitedSchema, TabsAndSpacesSurviveTheFile) {
    QTemporaryDir dir;
    const QString source = dir.filePath("data.csv");
    CProfileFile schema(DelimitedSchema::SchemaPath(source));
    // Load succeeds although the folder is new and holds no schema.ini: a file that is not there
    // counts as an empty one.
    ASSERT_TRUE(schema.Load());
    DelimitedLayout l;
    l.tab = l.space = true;
    l.other = true;
    l.otherSeparators = "|";
    l.textQualifier = "\"";
    l.decimalSymbol = ",";
    l.scannedLines = "0";
    ASSERT_TRUE(DelimitedSchema::Write(schema, DelimitedSchema::SectionName(source), l));
    // A second object loads the file from disk, so the checks below see what was written and not
    // what the first object still has in memory.
    CProfileFile back(schema.Path());
    ASSERT_TRUE(back.Load());
    DelimitedLayout r;
    DelimitedSchema::Read(back, "data.csv", &r, nullptr);
    EXPECT_EQ(r.Separators(), "\t |");
    EXPECT_EQ(r.textQualifier, "\"");
    EXPECT_EQ(r.decimalSymbol, ",");
    // Format names the tab alone, yet all three separators came back above, so the others are
    // stored under another key.
    EXPECT_EQ(back.Value("data.csv", "Format"), "TabDelimited");
}

TEST(DelimitedSchema, SectionNamesCannotBreakTheFile) {
    // Brackets and the equals sign have a meaning in the file's syntax and each become an
    // underscore, as a line break does below. The folder is dropped from the name.
    EXPECT_EQ(DelimitedSchema::SectionName("/d/a]b[c=d.csv"), "a_b_c_d.csv");
    EXPECT_EQ(DelimitedSchema::SectionName("/d/line\nbreak.csv"), "line_break.csv");
}

TEST(DelimitedSchema, TheDecimalSymbolIsADotUnlessTheFileSaysOtherwise) {
    QString bad;
    EXPECT_EQ(readSection("[data.csv]\n").decimalSymbol, ".");
    EXPECT_EQ(readSection("[data.csv]\nDecimalSymbol=,\n").decimalSymbol, ",");
    // A single character is taken as it stands and bad stays null. A longer text such as "dot"
    // falls back to the point, and the refused text is handed out through bad.
    EXPECT_EQ(readSection("[data.csv]\nDecimalSymbol=#\n", &bad).decimalSymbol, "#");
    EXPECT_TRUE(bad.isNull());
    EXPECT_EQ(readSection("[data.csv]\nDecimalSymbol=dot\n", &bad).decimalSymbol, ".");
    EXPECT_EQ(bad, "dot");
}

TEST(DelimitedSchema, ScannedLinesZeroMeansAllAndNonsenseIsRefused) {
    // An empty text gives the default of 16 and 0 gives INT32_MAX. A sign is refused even in "+5",
    // and so are trailing letters and numbers beyond 32 bits.
    struct Case {
        const char* text;
        bool ok;
        int lines;
    } cases[] = {{"16", true, 16},  {"", true, 16},   {"0", true, INT32_MAX},
                 {"1", true, 1},    {"-3", false, 0}, {"1234567890123", false, 0},
                 {"12x", false, 0}, {"+5", false, 0}, {"2147483647", true, INT32_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int lines = -1;
        EXPECT_EQ(DelimitedSchema::ScannedLines(c.text, &lines), c.ok);
        // The output is compared only for accepted texts; what it holds after a refusal is left
        // open.
        if (c.ok) {
            EXPECT_EQ(lines, c.lines);
        }
        DelimitedLayout l;
        // Without a separator Check would complain of that instead, so the comma makes its answer
        // depend on the scanned lines alone.
        l.comma = true;
        l.scannedLines = c.text;
        EXPECT_EQ(DelimitedSchema::Check(l) == 0, c.ok);
    }
}

TEST(DelimitedSchema, ChecksBeforeTheReaderGetsTheLayout) {
    // Check returns 0 for a usable layout and otherwise the id of the message to show. One layout
    // is changed step by step, and each fault is taken away before the next is brought in, so the
    // id is not in doubt.
    DelimitedLayout l;
    l.comma = true;
    EXPECT_EQ(DelimitedSchema::Check(l), 0u);
    l.textQualifier = ",";
    EXPECT_EQ(DelimitedSchema::Check(l), ImportIds::QualifierIsSeparator);
    // "None" is the text for no qualifier, which ends the clash with the comma before the decimal
    // symbol causes a new one.
    l.textQualifier = "None";
    l.decimalSymbol = ",";
    EXPECT_EQ(DelimitedSchema::Check(l), ImportIds::DecimalIsSeparator);
    l.decimalSymbol = ".";
    l.other = true;
    l.otherSeparators = "\n";
    EXPECT_EQ(DelimitedSchema::Check(l), ImportIds::BadText);
    DelimitedLayout none;
    EXPECT_EQ(DelimitedSchema::Check(none), ImportIds::NoSeparators);
}

TEST(DelimitedSchema, ParametersMadeFromTheLayout) {
    DelimitedLayout l;
    l.comma = l.tab = true;
    l.textQualifier = "'";
    l.scannedLines = "0";
    l.charset = "OEM";
    DelimitedParameters p;
    DelimitedSchema::ToParameters(l, &p);
    EXPECT_STREQ(p.parameters.separators, ",\t");
    EXPECT_EQ(p.parameters.textQualifier, '\'');
    EXPECT_EQ(p.parameters.decimalSymbol, '.');
    EXPECT_EQ(p.parameters.linesToScan, INT32_MAX);
    EXPECT_EQ(p.parameters.ansiCharset, 0);
    // The way back turns INT32_MAX into "0" again, so the user sees what was typed and not
    // 2147483647.
    const DelimitedLayout back = DelimitedSchema::FromParameters(p.parameters);
    EXPECT_EQ(back.Separators(), ",\t");
    EXPECT_EQ(back.scannedLines, "0");
}

TEST(ValueOrder, MovesKeepTheSelectionTogether) {
    using ValueOrder::Move;
    // A selected value at the edge stays there while the others still move. For Up with a and c
    // selected, a is first already and c passes b, giving a, c, b, d, e.
    struct Case {
        Move move;
        std::vector<int> selected; // indexes
        std::vector<char> result;
    } cases[] = {
        {Move::Top, {2, 4}, {'c', 'e', 'a', 'b', 'd'}},
        {Move::Bottom, {0, 2}, {'b', 'd', 'e', 'a', 'c'}},
        {Move::Up, {0, 2}, {'a', 'c', 'b', 'd', 'e'}},
        {Move::Up, {1, 2}, {'b', 'c', 'a', 'd', 'e'}},
        {Move::Down, {2, 4}, {'a', 'b', 'd', 'c', 'e'}},
        {Move::Down, {0}, {'b', 'a', 'c', 'd', 'e'}},
    };
    for (const Case& c : cases) {
        std::vector<char> v{'a', 'b', 'c', 'd', 'e'};
        // One flag for each value. Apply has to move the flags together with the values, or the
        // dialog would select the wrong rows after a move.
        std::vector<bool> s(5, false);
        for (int i : c.selected)
            s[size_t(i)] = true;
        ValueOrder::Apply(c.move, &v, &s);
        EXPECT_EQ(v, c.result);
        int selectedCount = 0;
        for (size_t i = 0; i < 5; ++i)
            if (s[i]) {
                ++selectedCount;
                // The place of a letter in "abcde" is its index before the move, so a flagged
                // letter is traced back to the case. After Top with 2 and 4, slot 0 holds c, which
                // is 2 again.
                EXPECT_NE(std::find(c.selected.begin(), c.selected.end(),
                                    int(std::string("abcde").find(v[i]))),
                          c.selected.end());
            }
        // The loop shows that no wrong letter is flagged; the count shows that no flag was lost.
        EXPECT_EQ(selectedCount, int(c.selected.size()));
    }
}

} // namespace
