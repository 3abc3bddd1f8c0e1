/*
 * Tests the order in which a print job calls its client, from preparation through the pages to the
 * end, for printing, preview and cancelling. Pages plays the client and logs the calls, so a test
 * can compare the whole sequence. The fixture sends output to a PDF of its own and answers the
 * print dialog through PromptLog. Output file and busy hook are settings of PrintJob as a whole,
 * so they are set and reset around each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <filesystem>

#include <unistd.h>

#include "platform/CPrintJob.h"
#include "tests/support/PdfText.h"
#include "tests/support/TestPrompt.h"

namespace {

// Pages "page 1" .. "page N", one per page; records the calls it gets.
struct Pages : CPrintClient {
    unsigned last;
    bool prepare = true;
    std::vector<std::string> calls;
    explicit Pages(unsigned n) : last(n) {}
    bool OnPreparePrinting(CPrintInfo& info) override {
        calls.push_back(info.preview ? "prepare preview" : "prepare");
        return prepare;
    }
    void OnBeginPrinting(CPrintInfo&) override { calls.push_back("begin"); }
    void OnPrepareDC(CPrintInfo& info) override {
        // The client ends the job here: with last = 3, page 4 is prepared but turned down, so
        // OnPrint never sees it.
        info.continuePrinting = info.pages.currentPage <= last;
    }
    void OnPrint(CPrintInfo& info) override {
        calls.push_back("page " + std::to_string(info.pages.currentPage));
        info.painter->drawText(200, 200, QStringLiteral("page %1").arg(info.pages.currentPage));
    }
    void OnEndPrinting(CPrintInfo&) override { calls.push_back("end"); }
};

struct PrintJobTest : ::testing::Test {
    // ctest runs the tests at the same time: each writes its own file.
    std::string pdf =
        (std::filesystem::path(KV_TEST_BINARY_DIR) /
         ("print_job_" +
          std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
          std::to_string(getpid()) + ".pdf"))
            .string();
    // As a fixture member it lives through the whole test, so the print dialog is caught whenever
    // it opens.
    PromptLog prompts;
    void SetUp() override {
        // A leftover file must go first, or the check that a cancelled job wrote nothing could
        // fail on old output.
        std::filesystem::remove(pdf);
        PrintJob::SetOutputFile(QString::fromStdString(pdf));
    }
    void TearDown() override {
        std::filesystem::remove(pdf);
        PrintJob::SetOutputFile(QString());
        PrintJob::SetBusyHook({});
    }
};

TEST_F(PrintJobTest, PrintsEveryPageBetweenBeginAndEndAfterThePrintDialog) {
    Pages pages(3);
    ASSERT_TRUE(PrintJob::Print(pages));
    EXPECT_EQ(pages.calls,
              (std::vector<std::string>{"prepare", "begin", "page 1", "page 2", "page 3", "end"}));
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(prompts.requests[0].kind, Prompt::Kind::Print);
    const std::string text = pdfText(pdf, "");
    EXPECT_NE(text.find("page 3"), std::string::npos) << text;
}

TEST_F(PrintJobTest, CancelledDialogsPrintNothing) {
    Pages pages(2);
    // Refusing in OnPreparePrinting stops the job before the print dialog, so there is no prompt
    // at all. The second client agrees, but the dialog is cancelled, and OnBeginPrinting and
    // OnEndPrinting are both left out.
    pages.prepare = false;
    EXPECT_FALSE(PrintJob::Print(pages));
    EXPECT_EQ(pages.calls, (std::vector<std::string>{"prepare"}));
    EXPECT_TRUE(prompts.requests.empty());
    Pages other(2);
    prompts.replies.push_back(reply(Prompt::IdCancel));
    EXPECT_FALSE(PrintJob::Print(other));
    EXPECT_EQ(other.calls, (std::vector<std::string>{"prepare"}));
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(PrintJobTest, PreviewDrawsThePagesAndCancelStopsAfterThePagePrinted) {
    Pages pages(2);
    ASSERT_TRUE(PrintJob::Preview(pages));
    EXPECT_EQ(pages.calls.front(), "prepare preview");
    // The five calls are the preparation, begin, two pages and end.
    EXPECT_EQ(pages.calls.size(), 5u);
    // Cancels from within page 2 of 10. The page in progress is finished, page 3 is not printed,
    // and the client still gets its end call.
    struct Stopping : Pages {
        using Pages::Pages;
        void OnPrint(CPrintInfo& info) override {
            Pages::OnPrint(info);
            if (info.pages.currentPage == 2) PrintJob::Cancel();
        }
    } stopping(10);
    PrintJob::Print(stopping);
    EXPECT_EQ(stopping.calls.back(), "end");
    EXPECT_EQ(stopping.calls.size(), 5u); // prepare, begin, pages 1 and 2, end
    EXPECT_FALSE(PrintJob::Cancelled());  // the next job starts afresh
}

} // namespace
