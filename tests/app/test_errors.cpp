/*
 * Checks how collected errors and thrown exceptions become message boxes, and how the dialog
 * helpers move values between controls, resources and variables. Tests that expect messages keep a
 * PromptLog alive and compare its request list after the calls. A CDataExchange built with false
 * loads the controls, one built with true saves from them. Menu tables are registered before they
 * are loaded by number, and only the last test needs an app, because it asks the command rules.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "app/CVorelApp.h"
#include "data/KVError.h"
#include "graph/KVFontStyle.h"
#include "platform/CDialog.h"
#include "platform/CommandIds.h"
#include "platform/DialogHelpers.h"
#include "platform/ErrorReport.h"
#include "platform/MakeOleFont.h"
#include "platform/VorelResources.h"
#include "tests/support/TestPrompt.h"
#include "util/KVStrList.h"

TEST(ErrorList, DisplayRules) {
    PromptLog prompts;
    KVError errors;
    // Nothing collected: nothing shown.
    EXPECT_EQ(ReportErrorList(&errors), 0);
    EXPECT_TRUE(prompts.requests.empty());
    // Two messages, no mark: one box with both, a line break between.
    errors.warning("first");
    errors.warning("second");
    // The result is 0 although a box was shown; 1 is returned when a marked message was reported.
    EXPECT_EQ(ReportErrorList(&errors), 0);
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(prompts.requests[0].text, "first\r\nsecond");
    EXPECT_EQ(prompts.requests[0].icon, Prompt::NoIcon);
    // Showing the list also empties it, so the same object can serve the next case.
    EXPECT_EQ(errors.getMessages().getCount(), 0);
    // A mark on the second of three: that message alone, then the list is empty.
    errors.warning("one");
    errors.error("two");
    errors.warning("three");
    // The mark is the one-based position of the message given to error(), here 2 of 3, which
    // leaves 0 free to mean no mark.
    ASSERT_EQ(errors.getFatal(), 2);
    EXPECT_EQ(ReportErrorList(&errors), 1);
    EXPECT_EQ(prompts.requests.back().text, "two");
    EXPECT_EQ(errors.getMessages().getCount(), 0);
    EXPECT_EQ(errors.getFatal(), 0);
    EXPECT_EQ(ReportErrorList(&errors), 0);
    EXPECT_EQ(prompts.requests.size(), 2u);
}

TEST(ErrorList, ProtectedBlock) {
    PromptLog prompts;
    EXPECT_TRUE(RunProtected([] {}));
    // The exception text has 300 characters, of which 255 reach the box.
    EXPECT_FALSE(RunProtected([] { throw std::runtime_error(std::string(300, 'x')); }));
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(prompts.requests[0].text.size(), 255);
    EXPECT_EQ(prompts.requests[0].icon, Prompt::Exclamation);
    // A thrown int carries no text, so the fixed wording is shown instead.
    EXPECT_FALSE(RunProtected([] { throw 42; }));
    EXPECT_EQ(prompts.requests.back().text, "Unknown error.");
    // With false as second argument the int leaves the block unchanged, and the caller has to
    // catch it.
    EXPECT_THROW(RunProtected([] { throw 42; }, false), int);
}

TEST(DialogHelpers, ComboTextExchange) {
    QDialog dlg;
    auto* box = new QComboBox(&dlg);
    box->setEditable(true);
    // The exchange finds the control by this number, so it must be set before the first
    // DDX_ComboText.
    SetControlId(box, 1100);
    KVStrList items;
    items.addva("Alpha", "Beta", "Gamma", nullptr);
    FillComboBox(box, items);
    ASSERT_EQ(box->count(), 3);
    auto load = [&](QString text) {
        CDataExchange dx(&dlg, false);
        DDX_ComboText(&dx, 1100, text);
    };
    // Starts from an empty string, so whatever comes back was written by the exchange.
    auto save = [&] {
        CDataExchange dx(&dlg, true);
        QString text;
        DDX_ComboText(&dx, 1100, text);
        return text;
    };
    // The match ignores case and the item's spelling wins: "gamma" selects index 2, and saving
    // gives "Gamma".
    load("gamma"); // differs only in case
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(save(), "Gamma");
    // An unknown text falls back to the first item; the index was 2 before, so 0 is a real change.
    load("Delta"); // equal to no item
    EXPECT_EQ(box->currentIndex(), 0);
    box->setCurrentIndex(1);
    load(""); // keeps the selection, clears the edit field
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(box->lineEdit()->text(), "");
    box->setCurrentIndex(-1);
    EXPECT_EQ(save(), "");
}

TEST(DialogHelpers, DateRangeValidation) {
    PromptLog prompts;
    QDialog dlg;
    auto* edit = new QLineEdit(&dlg);
    // Both limits belong to the range and parts of a day count: 36892.0 passes, 36892.1 fails. NaN
    // is less than nothing and greater than nothing, so a plain test for "below minimum or above
    // maximum" would let it through.
    struct Case {
        double value;
        bool ok;
    } cases[] = {{36526.0, true},  {36892.0, true},  {36700.5, true},
                 {36525.9, false}, {36892.1, false}, {NAN, false}};
    for (const Case& c : cases) {
        CDataExchange dx(&dlg, true);
        dx.PrepareCtrl(edit);
        double v = c.value;
        bool failed = false;
        try {
            DDV_MinMaxDate(&dx, v, 36526.0, 36892.0);
        } catch (const CDataExchangeFailed&) {
            failed = true;
        }
        EXPECT_EQ(failed, !c.ok) << c.value;
    }
    // One message for each refused value: three of the six cases fail.
    ASSERT_EQ(prompts.requests.size(), 3u);
    EXPECT_TRUE(prompts.requests[0].text.startsWith("Please enter a date between "));
    EXPECT_FALSE(prompts.requests[0].text.contains("%1"));
    EXPECT_EQ(prompts.requests[0].helpId, 229u);
    // Loading is never tested.
    CDataExchange load(&dlg, false);
    // -5 lies outside 0 to 1, so this would throw if loading were checked.
    double v = -5;
    EXPECT_NO_THROW(DDV_MinMaxDate(&load, v, 0, 1));
}

TEST(DialogHelpers, PopupMenuFromAFlatResource) {
    // Static, so the rows stay valid even if the registry keeps only their address. The row with
    // number 0 and no text becomes a separator.
    static const VorelResource menu[] = {
        {kResMenuItem, 130, 32777, "E&xpand Selection"},
        {kResMenuItem, 130, 0, nullptr},
        {kResMenuItem, 130, 32776, "Collapse Selec&tion\tDel"},
        {kResMenuItem, 130, 32836,
         "R&ename Node... with a very long text that goes on and on and on past the limit of "
         "ninety-nine characters"},
        {kResEnd, 0, 0, nullptr},
    };
    VorelRes::RegisterBuiltin(menu);
    QMenu popup;
    popup.addAction("stale");
    LoadPopupMenu(popup, 130);
    LoadPopupMenu(popup, 130); // a popup that already holds a menu is replaced
    const auto actions = popup.actions();
    // Four entries: "stale" is gone, and the second load has not doubled the rows.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->data().toInt(), 32777);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "Collapse Selec&tion\tDel");
    // The resource text has 105 characters, counting the ampersand, and is cut to 99.
    EXPECT_EQ(actions[3]->text().size(), 99);
}

TEST(DialogHelpers, FillListBox) {
    QListWidget list;
    list.addItem("old");
    KVStrList items;
    items.addva("b", "a", nullptr);
    FillListBox(&list, items);
    ASSERT_EQ(list.count(), 2);
    // The list keeps the given order, "b" before "a", and the earlier "old" is gone.
    EXPECT_EQ(list.item(0)->text(), "b");
}

TEST(DialogHelpers, OleFontFromAFontRecord) {
    KVLogFont lf;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
    lf.lfWeight = 700;
    lf.lfItalic = 1;
    // 0xEE is 238; passed through a signed byte it would come out as -18, which the check on
    // charSet would show.
    lf.lfCharSet = 0xEE;
    // The size is the height divided by -10 with the fraction dropped towards zero: -95 gives 9,
    // 95 gives -9, and both -9 and 9 give 0.
    struct Case {
        int32_t height;
        int size;
    } cases[] = {{-90, 9}, {-95, 9}, {-9, 0}, {9, 0}, {95, -9}, {-120, 12}};
    for (const Case& c : cases) {
        lf.lfHeight = c.height;
        EXPECT_EQ(MakeOleFontDesc(lf).size, c.size) << c.height;
    }
    const COleFontDesc d = MakeOleFontDesc(lf);
    EXPECT_EQ(d.faceName, "Arial");
    EXPECT_EQ(d.weight, 700);
    EXPECT_EQ(d.charSet, 0xEE);
    EXPECT_TRUE(d.italic);
    EXPECT_FALSE(d.underline);
    lf.lfHeight = -100;
    QFont f;
    MakeOleFont(&f, &lf);
    EXPECT_EQ(f.pointSize(), 10);
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.italic());
    // A face name that fills the field without a terminator stays within it.
    std::memset(lf.lfFaceName, 'A', sizeof lf.lfFaceName);
    EXPECT_EQ(MakeOleFontDesc(lf).faceName.size(), 32);
}

TEST(DialogHelpers, PopupItemsFollowTheCommandRules) {
    static const VorelResource menu[] = {
        {kResMenuItem, 131, Cmd::ExpandSelection, "E&xpand Selection"},
        {kResMenuItem, 131, Cmd::ViewToolbars, "&Toolbars..."},
        {kResEnd, 0, 0, nullptr},
    };
    VorelRes::RegisterBuiltin(menu);
    CVorelApp app;
    ASSERT_TRUE(app.InitInstance({"-quiet"}));
    QMenu popup;
    LoadPopupMenu(popup, 131);
    // The popup is never opened here, so the signal is sent by hand; the enabled states are worked
    // out in answer to it.
    emit popup.aboutToShow();
    EXPECT_FALSE(popup.actions()[0]->isEnabled()); // no window handles it
    EXPECT_TRUE(popup.actions()[1]->isEnabled());  // the main frame does
}
