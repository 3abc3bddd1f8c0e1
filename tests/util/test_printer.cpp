/*
 * Prints text and style orders through winpcfostream into a PDF, then reads the PDF back as plain
 * text or as words with coordinates and checks what landed where. Most tests go through print(),
 * which runs the page loop and finishes the file; layoutText() and words() then read that file, so
 * they must come after it. The path depends only on the running test and the process, so a second
 * print in the same test overwrites the first, and results to compare have to be copied out
 * before. Coordinates are in points, with y growing down the page.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/PdfText.h"
#include "util/winpcostream.h"

namespace {

// One word of the -bbox output: page counts from 1, and xMin and yMin are the left and top edges
// of its box in points.
struct Word {
    int page;
    double xMin, yMin;
    std::string text;
};

class PrinterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Fonts and painting need a QGuiApplication, and a process may hold just one, so an
        // existing one is reused.
        if (!QGuiApplication::instance()) {
            // QGuiApplication keeps references to argc and argv, so these must outlive this
            // function; static storage does that.
            static int argc = 1;
            static char name[] = "test_util";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
    }

    void TearDown() override {
        if (!HasFailure()) std::remove(pdfPath().c_str()); // a failure's PDF is kept to look at
    }

    std::string pdfPath() const {
        // The suite also runs with other fonts at the same time: each run writes its own file.
        return std::string(KV_TEST_BINARY_DIR) + "/print_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
               std::to_string(getpid()) + ".pdf";
    }

    // The printing loop of the program: every page lays the whole text out again, or with
    // `replay` only the first, later pages coming from the orders the buffer kept.
    int print(const std::function<void(winpcfostream&)>& write, bool withPageInfo = true,
              int marginLeft = 72, int marginRight = 72, bool replay = false) {
        QPdfWriter writer(QString::fromStdString(pdfPath()));
        writer.setResolution(300);
        // With zero page margins the painter's origin is the corner of the sheet, so the stream's
        // own margins are the only ones: a left margin of 72 shows up as xMin 72 in the PDF.
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter(&writer);
        winpcPrintInfo info;
        winpcostream out(&info, &painter, "Arial", 12, 10);
        winpcfostream fo(out);
        fo.setMargins(marginLeft, marginRight, 50, 50);
        fo.keepOrders(replay);
        unsigned page = 1;
        // The limit of 1000 ends the loop should mustContinue never refuse a page.
        for (; fo.mustContinue(page) && page < 1000; ++page) {
            // The writer opens with its first page in place; a newPage() before page 1 would leave
            // a blank sheet in front.
            if (page > 1) writer.newPage();
            info.currentPage = page;
            fo.printOnePage(page);
            // When replayPage() returns false the whole text is written again for this page, so
            // without replay the callback runs once per page.
            if (!fo.replayPage()) write(fo);
            fo.endOfPrint();
            if (withPageInfo) fo.printPageInfo("Report title", 20);
        }
        // Ending the painter completes the PDF; pdfText can read the file only after that.
        painter.end();
        // The loop stops on the first page that was not printed: after three printed pages page is
        // 4 and the result is 3.
        return static_cast<int>(page - 1);
    }

    std::string layoutText() const { return pdfText(pdfPath(), "-layout"); }

    std::vector<Word> words() const {
        std::string html = pdfText(pdfPath(), "-bbox");
        std::vector<Word> result;
        // Both alternatives are matched in one pass in document order, so each word belongs to the
        // last page tag seen before it.
        std::regex re(R"rx(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)rx");
        int page = 0;
        for (auto it = std::sregex_iterator(html.begin(), html.end(), re);
             it != std::sregex_iterator(); ++it) {
            // A page match leaves the three groups empty, and std::stod would throw on them, so it
            // must be skipped before the conversion below.
            if ((*it)[0].str().rfind("<page", 0) == 0) {
                ++page;
                continue;
            }
            result.push_back({page, std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
        }
        return result;
    }

    // Returns the first exact match or nullptr. The pointer goes into ws, so it is good only while
    // that vector lives unchanged.
    const Word* find(const std::vector<Word>& ws, const std::string& text) const {
        for (const Word& w : ws)
            if (w.text == text) return &w;
        return nullptr;
    }
};

// pdftotext ends each page, the last included, with a form feed, so their number is the number of
// pages.
int countPages(const std::string& layout) {
    int pages = 0;
    for (char c : layout)
        if (c == '\f') ++pages;
    return pages;
}

} // namespace

TEST_F(PrinterTest, PagesHeaderFooterAndLineSpacing) {
    int pages = print([](winpcfostream& fo) {
        for (int i = 1; i <= 120; ++i) {
            // The number is joined to "Line" so that words() yields a single token such as
            // "Line7", from which the order check below can read the 7.
            std::string line = "Line" + std::to_string(i) + " of the listing\n";
            fo.put(line.c_str());
        }
    });
    std::string text = layoutText();
    ASSERT_FALSE(text.empty()) << "pdftotext produced nothing";
    EXPECT_EQ(countPages(text), pages);
    EXPECT_GE(pages, 2);
    std::vector<Word> ws = words();
    const Word* first = find(ws, "Line1");
    const Word* second = find(ws, "Line2");
    const Word* third = find(ws, "Line3");
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->page, 1);
    EXPECT_NEAR(first->xMin, 72.0, 2.0); // the left margin, in points
    EXPECT_NEAR(second->yMin - first->yMin, third->yMin - second->yMin, 0.5);
    EXPECT_GT(second->yMin, first->yMin);
    const Word* last = find(ws, "Line120");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->page, pages);
    // Every line once, in order, across the pages.
    int lastIndex = 0;
    for (const Word& w : ws) {
        if (w.text.rfind("Line", 0) != 0) continue;
        int n = std::stoi(w.text.substr(4));
        EXPECT_EQ(n, lastIndex + 1);
        lastIndex = n;
    }
    EXPECT_EQ(lastIndex, 120);
    // The header on every page, the page number centred near the bottom.
    int titles = 0;
    for (const Word& w : ws)
        if (w.text == "Report") {
            ++titles;
            // print() sets a top margin of 50, so the title has to lie above the text area.
            EXPECT_LT(w.yMin, 50.0);
        }
    EXPECT_EQ(titles, pages);
    bool footerSeen = false;
    // The listing's own numbers are joined to "Line", so a lone "2" low on page 2 is the page
    // number. An A4 page is 842 points high.
    for (const Word& w : ws)
        if (w.page == 2 && w.text == "2" && w.yMin > 780) {
            footerSeen = true;
            // An A4 page is 595 points wide, so its middle is 297.5. xMin is the digit's left
            // edge, and the tolerance of 10 covers half its width.
            EXPECT_NEAR(w.xMin, 595.0 / 2, 10.0);
        }
    EXPECT_TRUE(footerSeen);
}

TEST_F(PrinterTest, TabsIndentAndUnTabStopsAtTheMargin) {
    print(
        [](winpcfostream& fo) {
            fo.put("Plain\n");
            fo << FO_TAB;
            fo.put("Indented\n");
            // The second FO_ENDTAB has no indent left to undo; it must leave the text at the
            // margin and not push it further left.
            fo << FO_ENDTAB << FO_ENDTAB;
            fo.put("Back\n");
        },
        false);
    std::vector<Word> ws = words();
    const Word* plain = find(ws, "Plain");
    const Word* indented = find(ws, "Indented");
    const Word* back = find(ws, "Back");
    ASSERT_TRUE(plain && indented && back);
    // 10 / 25.4 * 72 is about 28.3 points.
    EXPECT_NEAR(indented->xMin - plain->xMin, 10 / 25.4 * 72, 1.5); // 10 mm
    EXPECT_NEAR(back->xMin, plain->xMin, 0.5);
}

TEST_F(PrinterTest, WrapsAtSpacesAndMovesAWordThatDoesNotFit) {
    std::string sentence;
    for (int i = 0; i < 60; ++i)
        sentence += "word" + std::to_string(i) + " ";
    std::string longWord(80, 'Q');
    print(
        [&](winpcfostream& fo) {
            fo.put(sentence.c_str());
            fo.put("\nfiller text that takes up a good part of the line ");
            fo << FO_BOLD; // a new piece: its first word cannot join the partly written line
            // The 25 letters must be wider than what the filler leaves free yet narrower than a
            // whole line, or the word would stay beside the filler or be cut instead of moved.
            fo.put((longWord.substr(0, 25) + " tail\n").c_str());
        },
        false);
    std::vector<Word> ws = words();
    for (int i = 0; i < 60; ++i)
        EXPECT_TRUE(find(ws, "word" + std::to_string(i))) << i;
    const Word* w0 = find(ws, "word0");
    int lines = 0;
    // A word at the same x as word0 starts a line, so counting those counts the wrapped lines.
    for (const Word& w : ws)
        if (w.text.rfind("word", 0) == 0 && std::fabs(w.xMin - w0->xMin) < 1.0) ++lines;
    EXPECT_GE(lines, 3); // wrapped lines all start at the margin
    const Word* moved = find(ws, longWord.substr(0, 25));
    const Word* filler = find(ws, "filler");
    ASSERT_TRUE(filler);
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->xMin, w0->xMin, 1.0);
    // A greater yMin puts the word on a line below the filler, not merely at the same x.
    EXPECT_GT(moved->yMin, filler->yMin);
}

TEST_F(PrinterTest, WordWiderThanTheLineIsCutWithoutLoss) {
    // The line is 595 - 144 = 451 points wide, far too narrow for 700 capitals of 12 points, so
    // the word has to be cut several times.
    std::string huge(700, 'M');
    print(
        [&](winpcfostream& fo) {
            fo.put(huge.c_str());
            fo.put("\n");
            fo.put((huge + " after").c_str());
        },
        false);
    std::string text = layoutText();
    std::size_t ms = 0;
    for (char c : text)
        ms += c == 'M';
    // Two copies of 700 letters must give 1400; a letter dropped or drawn twice at a cut changes
    // the sum.
    EXPECT_EQ(ms, 2 * huge.size());
    EXPECT_NE(text.find("after"), std::string::npos);
}

TEST_F(PrinterTest, ZeroWidthLineStillEnds) {
    // Margins wider than the page leave no room: every character takes its own line.
    int pages = print([](winpcfostream& fo) { fo.put("abc def"); }, false, 400, 400);
    EXPECT_GE(pages, 1);
    std::string text = layoutText();
    std::size_t letters = 0;
    for (char c : text)
        letters += (c >= 'a' && c <= 'f');
    // "abc def" has six letters between a and f; the space is not counted.
    EXPECT_EQ(letters, 6u);
}

TEST_F(PrinterTest, PageRangeDrawsOnlyItsPages) {
    // The page range has to be set in winpcPrintInfo, which print() does not offer, so this test
    // builds its own stream and makes a single writing pass.
    QPdfWriter writer(QString::fromStdString(pdfPath()));
    writer.setResolution(300);
    QPainter painter(&writer);
    winpcPrintInfo info;
    info.fromPage = 2;
    info.toPage = 2;
    winpcostream out(&info, &painter, "Arial", 12, 10);
    winpcfostream fo(out);
    fo.put("OnPageOne");
    fo << FO_END_OF_PAGE;
    fo.put("OnPageTwo");
    fo << FO_END_OF_PAGE;
    fo.put("OnPageThree");
    fo.endOfPrint();
    EXPECT_EQ(out.buffer().currentPage(), 3u); // stopped measuring after page 2
    // The page counter stands at 3, so page 3 is still admitted and page 4 is refused.
    EXPECT_EQ(fo.mustContinue(3), 1);
    EXPECT_EQ(fo.mustContinue(4), 0);
    painter.end();
    std::string text = layoutText();
    EXPECT_EQ(text.find("OnPageOne"), std::string::npos);
    EXPECT_NE(text.find("OnPageTwo"), std::string::npos);
    EXPECT_EQ(text.find("OnPageThree"), std::string::npos);
}

TEST_F(PrinterTest, FontBitsAndHeadlessBuffer) {
    winpcostream out(nullptr, nullptr, "Arial", 12, 10); // no device: measures, never draws
    winpcfostream fo(out);
    fo << FO_BOLD << FO_ITALIC;
    // Styles add up as bits: bold and italic together give 3, underline adds 4 to make 7, and
    // FO_NORMAL clears them all.
    EXPECT_EQ(out.buffer().getFont(), 3);
    fo << FO_UL;
    EXPECT_EQ(out.buffer().getFont(), 7);
    fo << FO_NORMAL;
    EXPECT_EQ(out.buffer().getFont(), 0);
    EXPECT_GE(out.buffer().lineHeight(), 1);
    EXPECT_GE(out.buffer().linesPerPage(), 1);
    fo.put("text\twith tab\n");
    fo.endOfPrint();
    EXPECT_EQ(fo.mustContinue(1), 1);
}

TEST_F(PrinterTest, LongPrintoutSkipsEarlierPagesWithoutChangingAny) {
    // Styles, indents, wrapped paragraphs, a word cut at the line end and breaks that fall at
    // the end of a page, inside a text and after a style order.
    auto write = [](winpcfostream& fo) {
        std::string words;
        for (int i = 0; i < 40; ++i)
            words += "word" + std::to_string(i) + " ";
        for (int i = 1; i <= 90; ++i) {
            fo << FO_BOLD;
            fo.put(("Entry" + std::to_string(i) + "\n").c_str());
            fo << FO_NORMAL << FO_TAB;
            if (i % 3 == 0) fo << FO_ITALIC;
            // The length varies from entry to entry: entry 28 takes 196 characters, entry 29 takes
            // 203 % 200 = 3. The word list has 270 characters, so the cut is never past its end.
            fo.put((words.substr(0, static_cast<std::size_t>(i * 7 % 200)) + "end\n").c_str());
            if (i % 11 == 0) fo.put((std::string(150, 'x') + "\n").c_str());
            fo << FO_ENDTAB << FO_NORMAL;
            // Entries 17, 34, 51, 68 and 85 force a break, on top of those that come from full
            // pages.
            if (i % 17 == 0) fo << FO_END_OF_PAGE;
        }
        fo << FO_END_OF_PAGE;
    };
    int pages = print(write);
    // Text and words are copied now because the block below prints to the same path.
    const std::string text = layoutText();
    const std::vector<Word> ws = words();
    EXPECT_GE(pages, 10);

    // The same pages, each from a buffer that has laid nothing out before.
    {
        QPdfWriter writer(QString::fromStdString(pdfPath()));
        writer.setResolution(300);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter(&writer);
        winpcPrintInfo info;
        int page = 1;
        for (;; ++page) {
            // A new stream for each page has no earlier layout to draw on and must find the page's
            // start from the beginning of the text.
            winpcostream out(&info, &painter, "Arial", 12, 10);
            winpcfostream fo(out);
            fo.setMargins(72, 72, 50, 50);
            // The second condition stops the loop one page past the expected end, so a mismatch
            // fails the check below instead of running on.
            if (!fo.mustContinue(static_cast<unsigned>(page)) || page > pages + 1) break;
            if (page > 1) writer.newPage();
            info.currentPage = static_cast<unsigned>(page);
            fo.printOnePage(info.currentPage);
            write(fo);
            fo.endOfPrint();
            fo.printPageInfo("Report title", 20);
            // Leaving before ++page keeps page equal to the number of pages printed, which the
            // check after the loop relies on.
            if (!fo.mustContinue(info.currentPage + 1)) break;
        }
        painter.end();
        EXPECT_EQ(page, pages);
    }
    EXPECT_EQ(layoutText(), text);
    const std::vector<Word> fresh = words();
    // The sizes must agree before the loop indexes both vectors.
    ASSERT_EQ(fresh.size(), ws.size());
    for (std::size_t i = 0; i < ws.size(); ++i) {
        EXPECT_EQ(fresh[i].page, ws[i].page);
        EXPECT_EQ(fresh[i].text, ws[i].text);
        // Both values are parsed from the same printed form, so equal positions compare equal
        // without a tolerance.
        EXPECT_DOUBLE_EQ(fresh[i].xMin, ws[i].xMin);
        EXPECT_DOUBLE_EQ(fresh[i].yMin, ws[i].yMin);
    }
}

TEST_F(PrinterTest, ReplayedPagesAreThoseOfTheWholeTextWrittenAgain) {
    // Breaks at a page's end, inside a text and after a style order; wrapped and cut words.
    int writes = 0;
    auto write = [&writes](winpcfostream& fo) {
        // Counts the passes over the text, which tells a replayed page from one that was written
        // again.
        ++writes;
        std::string words;
        for (int i = 0; i < 40; ++i)
            words += "word" + std::to_string(i) + " ";
        for (int i = 1; i <= 90; ++i) {
            fo << FO_BOLD;
            fo.put(("Entry" + std::to_string(i) + "\n").c_str());
            fo << FO_NORMAL << FO_TAB;
            if (i % 3 == 0) fo << FO_ITALIC;
            fo.put((words.substr(0, static_cast<std::size_t>(i * 7 % 200)) + "end\n").c_str());
            if (i % 11 == 0) fo.put((std::string(150, 'x') + "\n").c_str());
            fo << FO_ENDTAB << FO_NORMAL;
            if (i % 17 == 0) fo << FO_END_OF_PAGE;
        }
        fo << FO_END_OF_PAGE;
        // Text after the closing break gives replay a last page that holds this line alone.
        fo.put("Last line");
    };
    const int pages = print(write);
    const std::string text = layoutText();
    const std::vector<Word> whole = words();
    ASSERT_GE(pages, 6);
    EXPECT_EQ(writes, pages);

    writes = 0;
    // The last argument turns on keepOrders, so later pages must come from replayPage(); the page
    // count has to stay the same.
    EXPECT_EQ(print(write, true, 72, 72, true), pages);
    EXPECT_EQ(writes, 1); // the first page's pass only
    EXPECT_EQ(layoutText(), text);
    const std::vector<Word> replayed = words();
    ASSERT_EQ(replayed.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(replayed[i].page, whole[i].page) << whole[i].text;
        EXPECT_EQ(replayed[i].text, whole[i].text);
        EXPECT_DOUBLE_EQ(replayed[i].xMin, whole[i].xMin) << whole[i].text;
        EXPECT_DOUBLE_EQ(replayed[i].yMin, whole[i].yMin) << whole[i].text;
    }
}
