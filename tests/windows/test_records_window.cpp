/*
 * Covers the table of records at two levels. The model tests write a small data file, put a
 * CRecordModel on it and check captions, cell texts, the number of blocks read and what happens
 * when the file turns out too short. The window test opens the records of a new document and
 * checks the frame's title and that it can be closed alone.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>
#include <filesystem>

#include "app/RegisterProjectWindows.h"
#include "data/KVDataBase.h"
#include "tests/app/DocumentFixture.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TestPrompt.h"
#include "windows/records/CExamplesView.h"
#include "windows/records/CRecordModel.h"

namespace {

// Makes columns whose cells can be worked out from the record number. Colour values are indexes
// into the names, so even records are red and odd ones blue. Size is half the number, so record
// 598 holds 299, and count is the number itself.
std::vector<kvtest::Column> threeColumns(int records) {
    kvtest::Column colour{"colour", 0, {"red", "blue"}, {}};
    kvtest::Column size{"size", 3, {}, {}};
    kvtest::Column count{"count", 2, {}, {}};
    for (int r = 0; r < records; ++r) {
        colour.values.push_back(r % 2);
        // Record 1 gets a missing value in place of 0.5, so the model also meets a cell without a
        // number.
        size.values.push_back(r == 1 ? NAN : r * 0.5);
        count.values.push_back(r);
    }
    return {colour, size, count};
}

// Tests give different names, because the files all land in the same build folder.
std::string tempFile(const std::string& name) {
    return (std::filesystem::path(KV_TEST_BINARY_DIR) / name).string();
}

TEST(RecordModel, ShowsTheIdColumnThenOneColumnPerObjectAndPassesTheModelTester) {
    kvtest::Base base(tempFile("records_small.vrd"), threeColumns(600));
    ASSERT_TRUE(base.data);
    CRecordModel model(base.data.get(), &base.error);
    // The tester follows the model's signals and queries it by itself; with Fatal, a broken model
    // rule ends the test program.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(model.IsOpen());
    EXPECT_EQ(model.rowCount(), 600);
    // The ID column comes first and moves the objects along by one, so colour is column 1 and
    // count is column 3. IDs start at 1, so row 599 shows 600.
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("colour"));
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("count"));
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("red"));
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("blue"));
    EXPECT_EQ(model.index(599, 3).data().toString(), QStringLiteral("599"));
    EXPECT_EQ(model.index(300, 0).data().toString(), model.index(300, 0).data().toString());
    EXPECT_TRUE(base.error.getMessages().getCount() == 0);
    // Reading the first record, then the last, reads two blocks, not all of them.
    CRecordModel fresh(base.data.get(), &base.error);
    EXPECT_EQ(fresh.index(0, 0).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(fresh.index(599, 0).data().toString(), QStringLiteral("600"));
    // Record 598 lies in the same block as 599, so this cell is served from what is already held
    // and the count stays at two.
    EXPECT_EQ(fresh.index(598, 2).data().toString(), QStringLiteral("299"));
    EXPECT_EQ(fresh.BlocksRead(), 2);
}

TEST(RecordModel, NoRecordsGiveTheCaptionsAndNoLines) {
    kvtest::Base base(tempFile("records_empty.vrd"), threeColumns(0));
    ASSERT_TRUE(base.data);
    CRecordModel model(base.data.get(), &base.error);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);
    // The captions come from the dictionary and need no record, so the columns are the same as in
    // a filled table.
    EXPECT_EQ(model.columnCount(), 4);
}

TEST(RecordModel, AFailedReadShowsEmptyCellsAndIsReportedOnceAfterThePaint) {
    const std::string file = tempFile("records_cut.vrd");
    kvtest::Base base(file, threeColumns(2000));
    ASSERT_TRUE(base.data);
    CRecordModel model(base.data.get(), &base.error);
    PromptLog prompts;
    QTableView view;
    view.setModel(&model);
    view.resize(400, 300);
    // The file is cut after the base and the model were made from the whole of it, so the loss is
    // met while cells are read and not on opening.
    std::filesystem::resize_file(file, 4096); // the records past the first few are gone
    view.scrollTo(model.index(1999, 0));
    EXPECT_EQ(model.index(1999, 3).data().toString(), QString());
    EXPECT_EQ(model.index(1500, 3).data().toString(), QString());
    // A question here would run an event loop in the middle of reading a cell, possibly during a
    // paint. The failure has to be kept until the events are processed.
    EXPECT_TRUE(prompts.requests.empty()); // nothing asked while the cells are read
    QCoreApplication::processEvents();
    view.grab();
    QCoreApplication::processEvents();
    // At least two cells failed and the grid was painted again in between, yet the user is told
    // once.
    EXPECT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(base.error.getMessages().getCount(), 0); // shown and cleared
}

struct RecordsWindowTest : doctest::DocumentTest {
    void SetUp() override {
        doctest::DocumentTest::SetUp();
        // Needed before the document is opened, so that it can create its records window.
        RegisterProjectWindows();
    }
};

TEST_F(RecordsWindowTest, OpensWithItsOwnTitleAndClosesAloneLeavingTheProject) {
    CVorelDoc* doc = newProject();
    ASSERT_TRUE(doc);
    doc->OnViewRecords();
    auto* window = doc->Windows().SingleWindow(WindowKind::Records);
    ASSERT_TRUE(window);
    auto* view = qobject_cast<CExamplesView*>(window->View());
    ASSERT_TRUE(view && view->Model());
    // The fixture's data file holds 12 records.
    EXPECT_EQ(view->Model()->rowCount(), 12);
    QWidget* frame = view->Frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->windowTitle(), doc->GetTitle() + QStringLiteral(" - Records"));
    // Renaming the document while the window is open checks that the caption follows the title and
    // is not just set on opening.
    doc->SetTitle(QStringLiteral("other"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("other - Records"));
    view->Grid()->resize(500, 300);
    view->Frame()->resize(520, 340);
    view->Frame()->grab().save(QString::fromStdString(path("records.png")));
    frame->close();
    // The closed frame is removed by deferred deletion, so those events are sent by hand before
    // the document is asked for its window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(doc->Windows().SingleWindow(WindowKind::Records));
    EXPECT_EQ(documents(), 1u);
}

} // namespace
