/*
 * Presses OK and Apply on a three-page CPropertySheet and checks which pages are asked, in what
 * order, and whether the sheet stays open. Every page writes its steps into one log shared through
 * the Sheet fixture. Switching pages writes to that log too, so a test first visits the pages it
 * wants created, then clears the log and presses the button. The active page is asked to be left
 * first, and then the created pages are applied in index order until one refuses.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include "platform/CPropertySheet.h"

namespace {
// Records the steps the sheet runs on it; the option pages' apply callback is OnApply.
struct OptionPage : CPropertyPage {
    // The log belongs to the fixture and is only pointed to, so it must exist whenever a page is
    // asked something.
    OptionPage(int id, QStringList* log, bool callback)
        : CPropertyPage(id), log(log), callback(callback) {}
    // The step is logged before the answer, so a refused leave shows in the log as well.
    bool OnKillActive() override {
        *log << QStringLiteral("leave %1").arg(TemplateId());
        return !refuseLeave;
    }
    void OnOK() override { *log << QStringLiteral("ok %1").arg(TemplateId()); }
    // Without a callback the base class handles the apply and ends up in OnOK, which is why page
    // 701 logs "ok" where the others log "apply".
    bool OnApply() override {
        if (!callback) return CPropertyPage::OnApply();
        *log << QStringLiteral("apply %1").arg(TemplateId());
        return !refuseApply;
    }
    QStringList* log;
    bool callback;
    bool refuseLeave = false, refuseApply = false;
};

struct Sheet {
    CPropertySheet sheet{QStringLiteral("Display Tree Options")};
    QStringList log;
    OptionPage* pages[3];
    Sheet() {
        for (int i = 0; i < 3; ++i) {
            // Ids run from 701 to 703, and only the first page has no callback.
            pages[i] = new OptionPage(701 + i, &log, i != 0);
            sheet.AddPage(pages[i]);
        }
        sheet.Prepare();
    }
};
} // namespace

TEST(PropertySheet, OKAppliesEveryCreatedPage) {
    Sheet s;
    ASSERT_TRUE(s.sheet.SetActivePage(1)); // pages 0 and 1 created, page 2 never shown
    s.log.clear();
    EXPECT_TRUE(s.sheet.PressButton(CPropertySheet::ButtonOK));
    // Page 703 was never shown, so it is missing here. Only the active page 702 is asked to be
    // left.
    EXPECT_EQ(s.log, QStringList({"leave 702", "ok 701", "apply 702"}));
    EXPECT_EQ(s.sheet.result(), QDialog::Accepted);
}

TEST(PropertySheet, ApplyReachesEveryCreatedPageModifiedOrNot) {
    Sheet s;
    s.sheet.SetActivePage(2);
    s.sheet.SetActivePage(1);
    // Only this page is marked as changed, yet 703 is applied as well: being created decides, not
    // the mark.
    s.pages[1]->SetModified();
    s.log.clear();
    EXPECT_TRUE(s.sheet.PressButton(CPropertySheet::ButtonApply));
    EXPECT_EQ(s.log, QStringList({"leave 702", "ok 701", "apply 702", "apply 703"}));
    EXPECT_FALSE(s.pages[1]->IsModified());
    QPushButton* apply = nullptr;
    for (auto* b : s.sheet.findChildren<QPushButton*>())
        if (b->text() == "&Apply") apply = b;
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(s.sheet.result(), 0); // Apply keeps the sheet open
}

TEST(PropertySheet, ShowsTheRefusingPage) {
    Sheet s;
    // Visiting all three creates them, and ending on 0 makes the refusing page 1 a different one
    // from the active page.
    for (int page : {1, 2, 0})
        s.sheet.SetActivePage(page);
    for (int i = 0; i < 3; ++i)
        new QLabel(QStringLiteral("Page %1").arg(701 + i), s.pages[i]);
    s.pages[1]->refuseApply = true;
    s.sheet.PressButton(CPropertySheet::ButtonOK);
    EXPECT_EQ(s.sheet.GetActiveIndex(), 1);
    s.sheet.resize(360, 200);
    s.sheet.show();
    const QString png = QStringLiteral(KV_TEST_BINARY_DIR "/sheet_refused.png");
    ASSERT_TRUE(s.sheet.grab().save(png));
}

TEST(PropertySheet, APageThatRefusesKeepsTheSheetOpenOnIt) {
    Sheet s;
    for (int page : {1, 2, 0})
        s.sheet.SetActivePage(page);
    // Leaving the active page refused: nothing is applied.
    s.pages[0]->refuseLeave = true;
    s.log.clear();
    EXPECT_FALSE(s.sheet.PressButton(CPropertySheet::ButtonOK));
    // The refusal ends the press before the first apply, so neither "ok" nor "apply" follows.
    EXPECT_EQ(s.log, QStringList({"leave 701"}));
    s.pages[0]->refuseLeave = false;
    // A page that refuses to apply is shown, the pages after it are not applied.
    s.pages[1]->refuseApply = true;
    s.log.clear();
    EXPECT_FALSE(s.sheet.PressButton(CPropertySheet::ButtonOK));
    EXPECT_EQ(s.log, QStringList({"leave 701", "ok 701", "apply 702"}));
    EXPECT_EQ(s.sheet.GetActivePage(), s.pages[1]);
    EXPECT_EQ(s.sheet.result(), 0);
    s.pages[1]->refuseApply = false;
    // The earlier refusal leaves nothing behind: the same sheet can be accepted once the page
    // agrees.
    EXPECT_TRUE(s.sheet.PressButton(CPropertySheet::ButtonOK));
}
