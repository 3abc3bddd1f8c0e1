/*
 * Tests reading RTF into a QTextDocument and writing it back. Stored reports check the text,
 * fonts, tabs and borders that RtfText::Read produces, and that RtfText::Write gives RTF which
 * reads back the same. Further tests feed typed characters outside plain ASCII, broken input and
 * very deep nesting, where the reader must show what it can and come to an end.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>
#include <chrono>
#include <fstream>
#include <string>

#include "windows/rules/RtfReader.h"
#include "windows/rules/RtfWriter.h"

namespace {

QByteArray golden(const char* name) {
    // Binary mode keeps the line ends as stored, so the reader gets the same bytes on every
    // platform.
    std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/report/" + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// One string per paragraph, empty ones included, so that a lost or added blank line shows up in a
// comparison.
QStringList blocks(const QTextDocument& d) {
    QStringList out;
    for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

// Returns the first match, or an invalid block if no paragraph starts that way.
QTextBlock blockStarting(const QTextDocument& d, const QString& start) {
    for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
        if (b.text().startsWith(start)) return b;
    return {};
}

TEST(RtfReader, ShowsTheRulesReportAsWritten) {
    QTextDocument d;
    RtfText::Read(golden("rules_break.rtf"), &d);
    const QString size = QStringLiteral("Gr\u00f6\u00dfe");
    EXPECT_EQ(blocks(d),
              (QStringList{"Classify tree nodes according to the criteria:", "Object:\tclass",
                           "Value:\tyes", "Sort:\tDescending order", "Limit:\t50 %", "",
                           "Percentage\tof population\tin node", "100\t3\t" + size + " <= 3",
                           "100\t1\t3 < " + size + " <= 5", "\t\t" + size + " <= 4", "50\t8\tRoot",
                           "50\t2\t3 < " + size + " <= 5", "", ""}));
    // "Object:" bold in the report's font and size, its value plain.
    const QTextBlock object = blockStarting(d, "Object:");
    const QTextCharFormat label = object.begin().fragment().charFormat();
    EXPECT_EQ(object.begin().fragment().text(), QStringLiteral("Object:\t"));
    EXPECT_EQ(label.fontWeight(), QFont::Bold);
    EXPECT_EQ(label.fontFamilies().toStringList(), QStringList{"Times New Roman"});
    EXPECT_DOUBLE_EQ(label.fontPointSize(), 10.0);
    const QTextBlock heading = blockStarting(d, "Percentage");
    const QTextBlock row = blockStarting(d, "50\t8");
    for (const QTextBlock& b : {heading, row}) {
        const QList<QTextOption::Tab> tabs = b.blockFormat().tabPositions();
        ASSERT_EQ(tabs.size(), 2);
        // Tab positions are held in the document's own units. Multiplying by kTwipsPerUnit brings
        // them back to twips, twentieths of a point, the unit RTF uses.
        EXPECT_DOUBLE_EQ(tabs[0].position * RtfText::kTwipsPerUnit, 2345);
        EXPECT_EQ(tabs[0].type, QTextOption::CenterTab);
        EXPECT_DOUBLE_EQ(tabs[1].position * RtfText::kTwipsPerUnit, 3390);
        EXPECT_EQ(tabs[1].type, QTextOption::LeftTab);
        EXPECT_EQ(b.blockFormat().intProperty(RtfText::kBorderTop), 15);
        EXPECT_EQ(b.blockFormat().intProperty(RtfText::kBorderSpace), 20);
    }
    // Laid out, no column runs into the next: bold "Percentage" ends before "of population"
    // starts, and each count before its rule.
    d.setTextWidth(2000);
    d.documentLayout()->documentSize();
    for (QTextBlock b = heading; b.isValid() && !b.text().isEmpty(); b = b.next()) {
        const QStringList cells = b.text().split(QLatin1Char('\t'));
        // Rows that continue the rule above, such as the one starting with two tabs, have an empty
        // first cell and no columns to compare.
        if (cells.size() < 3 || cells[0].isEmpty()) continue;
        const QTextLine line = b.layout()->lineAt(0);
        // Positions count characters, tabs included. For "50", "8", "Root" the second cell starts
        // at 2 + 1 = 3 and the third at 3 + 1 + 1 = 5. The position one before a start is where
        // the previous cell ends, so each check measures the gap made by the tab, which must be
        // more than 4 units.
        const int secondStart = int(cells[0].size()) + 1;
        const int thirdStart = secondStart + int(cells[1].size()) + 1;
        EXPECT_GT(line.cursorToX(secondStart), line.cursorToX(secondStart - 1) + 4)
            << b.text().toStdString();
        EXPECT_GT(line.cursorToX(thirdStart), line.cursorToX(thirdStart - 1) + 4)
            << b.text().toStdString();
    }
    // The heading's paragraph ends under the second \pard: top border, not bottom.
    EXPECT_EQ(heading.blockFormat().intProperty(RtfText::kBorderBottom), 0);
    EXPECT_EQ(blockStarting(d, "Classify").blockFormat().tabPositions().size(), 1);
}

// The first pass may word the RTF differently from the stored file, so the bytes are compared only
// between the first and second writing. Text and formats are compared between the two documents.
TEST(RtfWriter, WhatItWritesReadsBackTheSameAndIsStable) {
    for (const char* name : {"rules_break.rtf", "rules_joined.rtf"}) {
        QTextDocument first;
        RtfText::Read(golden(name), &first);
        const QByteArray once = RtfText::Write(first);
        QTextDocument second;
        RtfText::Read(once, &second);
        EXPECT_EQ(blocks(second), blocks(first)) << name;
        EXPECT_EQ(RtfText::Write(second), once) << name;
        for (QTextBlock a = first.begin(), b = second.begin(); a.isValid() && b.isValid();
             a = a.next(), b = b.next()) {
            EXPECT_EQ(a.blockFormat().tabPositions(), b.blockFormat().tabPositions());
            EXPECT_EQ(a.blockFormat().intProperty(RtfText::kBorderTop),
                      b.blockFormat().intProperty(RtfText::kBorderTop));
            // An empty paragraph has no fragment to ask for its format. Where there is text, the
            // first fragment alone is compared.
            if (!a.begin().atEnd() && !b.begin().atEnd()) {
                EXPECT_EQ(a.begin().fragment().charFormat().fontWeight(),
                          b.begin().fragment().charFormat().fontWeight());
            }
        }
    }
}

TEST(RtfWriter, EveryTypedCharacterSurvives) {
    QTextDocument d;
    d.setPlainText(
        QStringLiteral("Caf\u00e9 \u20ac5 {a}\\b \u4e2d\u6587 \U0001F600\nsecond\tline"));
    const QByteArray rtf = RtfText::Write(d);
    // Three ways of writing a character are checked: a hex byte for those in Windows-1252 (e9, and
    // 80 for the euro sign), a backslash before braces and backslashes, and a decimal Unicode
    // number for the rest, 20013 being U+4E2D. The question mark is what a reader without Unicode
    // shows instead. The emoji is covered only by reading back.
    EXPECT_NE(rtf.indexOf("Caf\\'e9 \\'805 \\{a\\}\\\\b \\u20013?\\u25991?"), -1)
        << rtf.constData();
    QTextDocument back;
    RtfText::Read(rtf, &back);
    EXPECT_EQ(back.toPlainText(), d.toPlainText());
}

TEST(RtfReader, BadTextIsShownAsFarAsItGoesAndNeverFails) {
    struct Case {
        QByteArray rtf;
        QString text;
    };
    // The cases cover missing and surplus braces, groups that are not text, input ending inside an
    // escape, and numbers out of range. A negative Unicode number is a 16-bit value written as
    // signed, so -3913 is 65536 - 3913 = 61623, or F0B7. Zero and the far too large number give no
    // character, and a binary length beyond the end swallows the rest.
    const Case cases[] = {
        {"{\\rtf1 plain", "plain"},
        {"{\\rtf1 a}}}}b{", "ab"},
        {"{\\rtf1 {\\*\\secret hidden}{\\info {\\title t}}shown}", "shown"},
        {"{\\rtf1 {\\colortbl;\\red255\\green0\\blue0;}x\\cf1 y}", "xy"},
        {"{\\rtf1 end\\", "end"},
        {"{\\rtf1 hex\\'", "hex"},
        {"{\\rtf1 hex\\'4", "hex\x04"},
        {"{\\rtf1 \\u-3913?\\u0?\\u99999999999?x}", QString(QChar(0xF0B7)) + "x"},
        {"{\\rtf1 \\fs-5 a\\fs999999999999 b\\f77777 c\\tx-1\\tx99999999 d}", "abcd"},
        {"{\\rtf1 \\bin999999999 }", ""},
        {"{\\rtf1 \\verylongcontrolwordthatgoesonandonandonforever1 z}", "z"},
        {"{\\rtf1 {\\fonttbl{\\f0 " + QByteArray(5000, 'A') + ";}{\\f-1 X;}{\\f999999 Y;}}t}", "t"},
        {"not rich text", "not rich text"},
        {"", ""},
    };
    for (const Case& c : cases) {
        QTextDocument d;
        RtfText::Read(c.rtf, &d);
        EXPECT_EQ(d.toPlainText(), c.text) << c.rtf.left(80).constData();
        // The result is dropped; the point is that a document made from bad input can still be
        // written.
        RtfText::Write(d);
    }
}

TEST(RtfReader, DeepNestingIsBoundedAndQuick) {
    QByteArray deep = "{\\rtf1 a";
    // The word inside lies far below the depth limit and is left out, but the closing braces must
    // still be counted there, or "b" would not be seen as belonging to the outer group.
    deep += QByteArray(200000, '{') + "hidden" + QByteArray(200000, '}') + "b}";
    QByteArray inside = "{\\rtf1 ";
    // Together with the outer group this opens kMaxDepth - 1 groups, which is within the limit, so
    // the text has to be kept.
    for (int i = 0; i < RtfText::kMaxDepth - 2; ++i)
        inside += "{";
    inside += "kept" + QByteArray(RtfText::kMaxDepth - 2, '}') + "}";
    const auto start = std::chrono::steady_clock::now();
    QTextDocument d;
    RtfText::Read(deep, &d);
    EXPECT_EQ(d.toPlainText(), QStringLiteral("ab"));
    RtfText::Read(inside, &d);
    // The same document is used again, so finding only "kept" also shows that Read replaces the
    // earlier contents.
    EXPECT_EQ(d.toPlainText(), QStringLiteral("kept"));
    // The bound is generous to allow for slow machines; it is there to catch a reader whose time
    // grows much faster than the input.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

} // namespace
