/*
 * Drives the document's option sheets without a user and checks what each answer does to the
 * project, its trees and its views. A test stores a function in `drive` and then issues a command
 * or calls the document; the sheet runner installed by the fixture notes the sheet's title and
 * page captions and hands the sheet to that function. `drive` must therefore be set before the
 * call, because the sheet opens and closes inside it. Tree windows are replaced by views that
 * record the updates they receive, so a test can tell which of them was notified and with which
 * options object.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "data/KVDataBase.h"
#include "data/KVIndPreferences.h"
#include "dialogs/options/CPreferencesCharts.h"
#include "dialogs/options/CPreferencesFonts.h"
#include "dialogs/options/CPreferencesName.h"
#include "dialogs/options/ChartsIds.h"
#include "dialogs/options/FontsIds.h"
#include "dialogs/options/OptionIds.h"
#include "dialogs/options/TreeOptionsPart.h"
#include "engine/KVIndMotor.h"
#include "platform/CDialog.h"
#include "platform/CPropertySheet.h"
#include "platform/CVorelUpdateHint.h"
#include "platform/CommandIds.h"
#include "tests/app/DocumentFixture.h"

namespace {
using doctest::DocumentTest;

// Reads one integer option. The start value -99 differs from the 0, 1 and -1 the tests expect, so
// a get() that leaves the variable alone fails the comparison instead of passing by chance.
int32_t key(const KVTreePreferences& r, int id) {
    int32_t v = -99;
    r.get(id, &v);
    return v;
}

// A tree window that notes the display options each 4661 carried.
class NotingTreeView : public doctest::TestTreeView {
public:
    using TestTreeView::TestTreeView;
    // Notes the update first and then passes it on, so the base view still sees the same call. The
    // hint is cast without a check: a DisplayOptionsChanged update has to come with a
    // CVorelUpdateHint.
    void OnUpdate(CView* sender, int code, CObject* hint) override {
        if (code == UpdateCode::DisplayOptionsChanged)
            carried.push_back(static_cast<CVorelUpdateHint*>(hint)->m_options);
        if (code == UpdateCode::FontsChanged) ++fontUpdates;
        if (code == UpdateCode::NamesChanged) ++nameUpdates;
        TestTreeView::OnUpdate(sender, code, hint);
    }
    // Borrowed pointers in the order of arrival. They are kept as addresses, not copies, because
    // the tests ask whose options object was sent and not just what it held.
    std::vector<KVTreePreferences*> carried;
    int fontUpdates = 0, nameUpdates = 0;
};

// Fixture that stands between the document and its modal sheets. Both replacements below capture
// this object, which makes their lifetime part of the fixture's duties.
struct OptionSheets : DocumentTest {
    // Filled by the tree factory in the order the trees are made, so views[0] belongs to the first
    // tree. The pointers are not owned here.
    std::vector<NotingTreeView*> views;
    // What the test does with each sheet the document runs; it answers 1 (OK) or 2.
    std::function<int(CPropertySheet&)> drive;
    // Title and page captions of the last sheet run. They are copied out because the tests read
    // them after the sheet's run is over.
    QString caption;
    QStringList pages;

    void SetUp() override {
        DocumentTest::SetUp();
        // Each new tree gets a NotingTreeView in an MDI child frame. The layout is attached under
        // the tree's own name before the window is returned, and the view is remembered for the
        // test.
        CWindowFactories::Registered().tree = [this](CProjectDocument& doc,
                                                     KVIndTree* tree) -> CProjectWindow* {
            auto* view = new NotingTreeView(&doc, tree);
            auto* frame = new CMDIChildFrame(&doc, view);
            app->MainFrame()->WorkArea()->addSubWindow(frame);
            frame->show();
            doc.AttachWindowLayout(WindowKind::Tree, view, tree->getName());
            views.push_back(view);
            return view;
        };
        // The title and pages are noted before `drive` is called, so they are available even when
        // no function is set. In that case the answer is 2, the same as a sheet left by Cancel.
        CVorelDoc::SheetRunner() = [this](CPropertySheet& sheet) {
            caption = sheet.windowTitle();
            pages.clear();
            for (int i = 0; i < sheet.GetPageCount(); ++i)
                pages << sheet.GetPage(i)->Caption();
            return drive ? drive(sheet) : 2;
        };
    }
    // The runner is reached through a static function and holds a pointer to this fixture, so it
    // is emptied before the base class tears down. A sheet run later would otherwise call into a
    // destroyed object.
    void TearDown() override {
        CVorelDoc::SheetRunner() = nullptr;
        DocumentTest::TearDown();
    }
    // Presses a button and translates the dialog's result into the runner's answer: Accepted gives
    // 1, anything else 2. A button the sheet does not have is reported as a test failure.
    static int press(CPropertySheet& sheet, CPropertySheet::Button button) {
        EXPECT_TRUE(sheet.PressButton(button));
        return sheet.result() == QDialog::Accepted ? 1 : 2;
    }
    // Shows the Charts page (of display sheets), turns node charts on and leaves it.
    static void turnNodeChartsOn(CPropertySheet& sheet) {
        // The page is found by its type, not by a fixed index, so the helper does not depend on
        // the page order.
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            if (auto* charts = qobject_cast<CPreferencesCharts*>(sheet.GetPage(i))) {
                ASSERT_TRUE(sheet.SetActivePage(i));
                // A click toggles the box. The option has to be off when the sheet opens, or this
                // would turn node charts off.
                qobject_cast<QCheckBox*>(FindControl(charts, ChartsIds::NodeCharts))->click();
                return;
            }
        // FAIL and the ASSERT above leave only this helper, not the calling test: the caller still
        // goes on to press its button.
        FAIL() << "no Charts page";
    }
};
} // namespace

// With no tree in the project there is nothing to apply the new defaults to, so OK changes them
// without a question.
TEST_F(OptionSheets, DefaultsWithoutTreesAskNothing) {
    CVorelDoc* doc = newProject();
    ASSERT_TRUE(doc);
    // Drops whatever creating the project asked, so the emptiness check below speaks for this
    // command alone.
    prompts->requests.clear();
    drive = [](CPropertySheet& sheet) {
        turnNodeChartsOn(sheet);
        return press(sheet, CPropertySheet::ButtonOK);
    };
    // A null second argument runs the command. Passing a CCmdUI instead asks for its state, as the
    // test of the reserved commands does.
    ASSERT_TRUE(doc->OnCmdMsg(Cmd::ModifyDisplayOptions, nullptr));
    EXPECT_EQ(caption, "Display Tree Options");
    EXPECT_EQ(pages, QStringList({"Nodes", "Information", "Charts", "Alerters", "Browser"}));
    EXPECT_TRUE(prompts->requests.empty());
    EXPECT_EQ(key(*doc->GetProject()->GetDisplayDefaults(), KVTreePreferences::kShowNodeChart), 1);
}

// The sheet gets the project's own defaults object, so Cancel has to leave that very object
// unchanged although a page was opened and edited.
TEST_F(OptionSheets, CancelOnTheSheetLeavesTheOptionsAsTheyWere) {
    CVorelDoc* doc = newProject();
    ASSERT_TRUE(doc);
    KVTreePreferences* defaults = doc->GetProject()->GetDisplayDefaults();
    // A copy by value: `defaults` points at the live object, and comparing that with itself would
    // prove nothing.
    const KVTreePreferences before(*defaults);
    drive = [](CPropertySheet& sheet) {
        turnNodeChartsOn(sheet);
        return press(sheet, CPropertySheet::ButtonCancel);
    };
    doc->ModifyDisplayOptions(defaults, nullptr);
    // Neither the page left nor the object chosen at the page's opening reached the defaults.
    EXPECT_TRUE(*defaults == before);
    EXPECT_EQ(key(*defaults, KVTreePreferences::kAttributeBarChart), -1);
}

// Goes through the three answers to the question about existing trees. The rounds build on one
// another: Cancel must restore the defaults for the No round to start with node charts off.
TEST_F(OptionSheets, DefaultsWithTreesFollowTheAnswer) {
    CVorelDoc* doc = newProject();
    ASSERT_TRUE(doc);
    KVIndTree* first = doc->NewTree(0);
    KVIndTree* second = doc->NewTree(1);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(views.size(), 2u);
    KVTreePreferences* defaults = doc->GetProject()->GetDisplayDefaults();
    const KVTreePreferences before(*defaults);
    // One round: queue the answer, forget earlier updates, run the sheet and check the question.
    // An ASSERT that fails in here ends the round only, and the test continues after it.
    const auto run = [&](int answer, bool apply) {
        prompts->requests.clear();
        Prompt::Reply reply;
        reply.answer = answer;
        // The reply has to be waiting before the call, because the question is asked inside
        // ModifyDisplayOptions.
        prompts->replies.push_back(reply);
        for (auto* v : views)
            v->carried.clear();
        drive = [apply](CPropertySheet& sheet) {
            turnNodeChartsOn(sheet);
            // Apply writes the change into the defaults while the sheet is still open. Together
            // with the answer Cancel this shows that the defaults are put back, not merely left
            // unwritten.
            if (apply) {
                EXPECT_TRUE(sheet.PressButton(CPropertySheet::ButtonApply));
            }
            return press(sheet, CPropertySheet::ButtonOK);
        };
        doc->ModifyDisplayOptions(defaults, nullptr);
        // Exactly one question is expected per round, also in the round where both Apply and OK
        // were pressed.
        ASSERT_EQ(prompts->requests.size(), 1u);
        EXPECT_EQ(prompts->requests[0].text,
                  "Do you wish to apply these options to existing trees?");
        EXPECT_EQ(prompts->requests[0].buttons, Prompt::YesNoCancel);
        EXPECT_EQ(prompts->requests[0].icon, Prompt::Question);
    };

    // Cancel: the defaults are back even though Apply carried the change into them.
    run(Prompt::IdCancel, true);
    // Compares the whole option set with the copy taken before the first round, so a leftover in
    // any compared option shows up, not only the node chart.
    EXPECT_TRUE(*defaults == before);
    // No: the defaults change, the trees keep theirs and hear nothing.
    run(Prompt::IdNo, false);
    EXPECT_EQ(key(*defaults, KVTreePreferences::kShowNodeChart), 1);
    // The tree still has 0 while the defaults have 1, which also shows that the tree does not
    // share the defaults object.
    EXPECT_EQ(key(*first->getTreePreferences(), KVTreePreferences::kShowNodeChart), 0);
    for (auto* v : views)
        EXPECT_TRUE(v->carried.empty());
    // Yes: each tree takes a copy and its views hear of their own tree's options.
    defaults->set(KVTreePreferences::kShowNodeChart, 0);
    // The No round left the option at 1, and the helper only clicks the box. It was set back to 0
    // above so that this round's click gives 1 again.
    run(Prompt::IdYes, false);
    for (KVIndTree* t : {first, second}) {
        // Equal contents at a different address: the tree received its own copy, so later edits of
        // the defaults cannot reach it.
        EXPECT_TRUE(*t->getTreePreferences() == *defaults);
        EXPECT_NE(t->getTreePreferences(), defaults);
    }
    for (auto* v : views) {
        ASSERT_FALSE(v->carried.empty());
        // Searches by address among the updates received. The position is left open, because a
        // view may be told more than once in a round.
        EXPECT_NE(std::find(v->carried.begin(), v->carried.end(), v->tree->getTreePreferences()),
                  v->carried.end());
    }
}

// Editing one tree's options needs no question, and Apply takes effect while the sheet is still
// open.
TEST_F(OptionSheets, ATreesOptionsApplyToItsViewsAtOnce) {
    CVorelDoc* doc = newProject();
    ASSERT_TRUE(doc);
    KVIndTree* tree = doc->NewTree(0);
    ASSERT_TRUE(tree);
    prompts->requests.clear();
    // Captures by reference, because the tree and its view are examined from inside the running
    // sheet, between Apply and Cancel.
    drive = [&](CPropertySheet& sheet) {
        turnNodeChartsOn(sheet);
        sheet.resize(560, 420);
        sheet.show();
        // Leaves a picture of the sheet in the test's build directory. Only the success of the
        // save is checked, not what the picture shows.
        EXPECT_TRUE(sheet.grab().save(QStringLiteral(KV_TEST_BINARY_DIR "/display-sheet.png")));
        EXPECT_TRUE(sheet.PressButton(CPropertySheet::ButtonApply));
        // Applied: the tree's own options changed and its view was told with them.
        EXPECT_EQ(key(*tree->getTreePreferences(), KVTreePreferences::kShowNodeChart), 1);
        EXPECT_FALSE(views[0]->carried.empty());
        if (!views[0]->carried.empty()) {
            EXPECT_EQ(views[0]->carried.back(), tree->getTreePreferences());
        }
        // Cancel after Apply does not take the applied change back: the tree is still expected to
        // have 1 once the sheet is gone.
        return press(sheet, CPropertySheet::ButtonCancel);
    };
    // The tree window's command goes through the installed part.
    TreeOptionsPart part;
    // Only asks whether the part offers the command. The call that follows goes straight to the
    // document with the tree's options and the tree.
    ASSERT_TRUE(part.Offers(Cmd::ModifyDisplayOptions));
    doc->ModifyDisplayOptions(tree->getTreePreferences(), tree);
    EXPECT_TRUE(prompts->requests.empty()); // a tree's own options ask nothing
    EXPECT_EQ(key(*tree->getTreePreferences(), KVTreePreferences::kShowNodeChart), 1);
    // The project's defaults stay at 0, so the change went to the tree alone.
    EXPECT_EQ(key(*doc->GetProject()->GetDisplayDefaults(), KVTreePreferences::kShowNodeChart), 0);
}

// The building sheet works on the engine's current setup, so the given setup has to take that
// place for the time of the sheet and give it back afterwards.
TEST_F(OptionSheets, BuildingOptionsEditTheGivenSetupAndRestoreTheCurrentOne) {
    CVorelDoc* doc = newProject();
    ASSERT_TRUE(doc);
    KVProject* project = doc->GetProject();
    KVIndPreferences* current = project->GetMotor()->getPreferences();
    // A copy on the stack, lent to the engine only while the sheet runs. If the old pointer were
    // not restored, the engine would keep one to a dead local.
    KVIndPreferences other(*current);
    drive = [&](CPropertySheet& sheet) {
        // Checked from inside the sheet, the only time at which the exchange can be seen from
        // outside the call.
        EXPECT_EQ(project->GetMotor()->getPreferences(), &other);
        auto* depth =
            qobject_cast<QLineEdit*>(FindControl(sheet.GetPage(0), OptionIds::MaxDepthEdit));
        depth->setText("7");
        EXPECT_FALSE(sheet.PressButton(CPropertySheet::ButtonApply)); // no Apply button
        return press(sheet, CPropertySheet::ButtonOK);
    };
    // The call returns 0 when the sheet was left with OK.
    EXPECT_EQ(doc->ModifyBuildingOptions(&other, "Build Tree Options"), 0);
    EXPECT_EQ(pages, QStringList({"Control", "Objects", "Priority"}));
    EXPECT_EQ(project->GetMotor()->getPreferences(), current);
    int32_t depth = 0;
    other.get(KVIndPreferences::kMaxDepth, &depth);
    EXPECT_EQ(depth, 7);
    current->get(KVIndPreferences::kMaxDepth, &depth);
    // The engine's own setup still has depth 4 while the edited copy has 7: the edit went to the
    // object passed in.
    EXPECT_EQ(depth, 4);
    // The menu command edits the engine's current setup under its own caption.
    drive = nullptr;
    // With `drive` empty the sheet is cancelled at once, yet its caption has already been
    // recorded.
    ASSERT_TRUE(doc->OnCmdMsg(Cmd::ModifyBuildingOptions, nullptr));
    EXPECT_EQ(caption, "Build Tree Options");
}

// Changes fonts, then labels, then nothing, and checks that each kind of change sends its own
// update. The counters are not reset between the steps, so later checks build on earlier counts.
TEST_F(OptionSheets, OptionsSheetFontsAndNames) {
    CVorelDoc* doc = newProject();
    ASSERT_TRUE(doc);
    KVProject* project = doc->GetProject();
    ASSERT_TRUE(doc->NewTree(0));
    NotingTreeView* view = views.at(0);
    const KVLogFont models = project->GetWindowFont(KVProject::kModelsFont);
    // A font change alone: fonts reach the project and the windows, names are not touched.
    drive = [](CPropertySheet& sheet) {
        auto* fonts = qobject_cast<CPreferencesFonts*>(sheet.GetPage(0));
        // Index 3 of the window list stands for kModelsFont, the font checked after OK.
        // OnSelectWindow is called directly after the index is set, so that the size typed next
        // belongs to that window.
        qobject_cast<QComboBox*>(FindControl(fonts, FontsIds::WindowCombo))->setCurrentIndex(3);
        fonts->OnSelectWindow();
        qobject_cast<QComboBox*>(FindControl(fonts, FontsIds::SizeCombo))->setEditText("14");
        sheet.resize(540, 420);
        sheet.show();
        EXPECT_TRUE(sheet.grab().save(QStringLiteral(KV_TEST_BINARY_DIR "/options-sheet.png")));
        return press(sheet, CPropertySheet::ButtonOK);
    };
    ASSERT_TRUE(doc->OnCmdMsg(Cmd::ViewOptions, nullptr));
    EXPECT_EQ(caption, "Options");
    EXPECT_EQ(pages, QStringList({"Fonts", "Labels", "Languages"}));
    // Heights are stored negative and in tenths of a point: 14 becomes -140. The face name must
    // survive a change of size alone.
    EXPECT_EQ(project->GetWindowFont(KVProject::kModelsFont).lfHeight, -140);
    EXPECT_STREQ(project->GetWindowFont(KVProject::kModelsFont).lfFaceName, models.lfFaceName);
    EXPECT_GE(view->fontUpdates, 1);
    EXPECT_EQ(view->nameUpdates, 0);
    EXPECT_FALSE(doc->NamesChanged());
    // Labels changed: the views are told and the names are to be written again.
    const int flag = project->GetDataBase()->getLabelFlag();
    drive = [flag](CPropertySheet& sheet) {
        EXPECT_TRUE(sheet.SetActivePage(1));
        // Picks the choice that is not in force, so the click is a real change: flag 1 selects by
        // code and ends at 0, any other value selects by label and ends at 1.
        const int id = flag == 1 ? FontsIds::ObjectsByCode : FontsIds::ObjectsByLabel;
        qobject_cast<QRadioButton*>(FindControl(sheet.GetPage(1), id))->click();
        return press(sheet, CPropertySheet::ButtonOK);
    };
    doc->OnViewOptions();
    EXPECT_EQ(project->GetDataBase()->getLabelFlag(), flag == 1 ? 0 : 1);
    // Exactly one in total, which also confirms that the earlier font change sent no name update.
    EXPECT_EQ(view->nameUpdates, 1);
    EXPECT_TRUE(doc->NamesChanged());
    // Cancel: nothing.
    const int fontsBefore = view->fontUpdates;
    drive = nullptr;
    doc->OnViewOptions();
    EXPECT_EQ(view->fontUpdates, fontsBefore);
}

// Tells three results apart: a command that is handled but disabled, one that is enabled, and one
// that is handled without any effect.
TEST_F(OptionSheets, NewSetupIsDisabledAndReservedCommandsDoNothing) {
    CVorelDoc* doc = newProject();
    ASSERT_TRUE(doc);
    // The CCmdUI carries the command's id and receives its state. The same id is passed to
    // OnCmdMsg as well.
    CCmdUI newSetup(32794);
    ASSERT_TRUE(doc->OnCmdMsg(32794, &newSetup));
    EXPECT_FALSE(newSetup.Enabled());
    CCmdUI reserved(40000);
    ASSERT_TRUE(doc->OnCmdMsg(40000, &reserved));
    EXPECT_TRUE(reserved.Enabled());
    const int32_t setups = doc->GetProject()->GetSetupCount();
    // True means the command was taken; the unchanged number of setups shows that it did nothing
    // to them.
    EXPECT_TRUE(doc->OnCmdMsg(40050, nullptr));
    EXPECT_EQ(doc->GetProject()->GetSetupCount(), setups);
}

// A stored font with height 0 and a blank face is shown with usable values, and OK writes those
// values back.
TEST_F(OptionSheets, ADamagedWindowFontOpensAsTheWindowShowsIt) {
    CVorelDoc* doc = newProject();
    ASSERT_TRUE(doc);
    KVProject* project = doc->GetProject();
    KVLogFont damaged = project->GetWindowFont(KVProject::kObjectsFont);
    damaged.lfHeight = 0;
    std::memset(damaged.lfFaceName, 0, sizeof damaged.lfFaceName);
    project->SetWindowFont(KVProject::kObjectsFont, damaged);
    QString shownSize;
    drive = [&shownSize](CPropertySheet& sheet) {
        auto* fonts = qobject_cast<CPreferencesFonts*>(sheet.GetPage(0));
        // Index 1 is the window whose font was damaged, kObjectsFont. The test only reads the size
        // and edits nothing.
        qobject_cast<QComboBox*>(FindControl(fonts, FontsIds::WindowCombo))->setCurrentIndex(1);
        fonts->OnSelectWindow();
        shownSize =
            qobject_cast<QComboBox*>(FindControl(fonts, FontsIds::SizeCombo))->currentText();
        return press(sheet, CPropertySheet::ButtonOK);
    };
    doc->OnViewOptions();
    EXPECT_EQ(shownSize, "8");
    const KVLogFont kept = project->GetWindowFont(KVProject::kObjectsFont);
    // The 8 shown in the size box is stored as -80, in tenths of a point. The project now holds
    // the repaired font although no control was changed.
    EXPECT_EQ(kept.lfHeight, -80);
    EXPECT_STREQ(kept.lfFaceName, "MS Sans Serif");
}

// Changes a font, the label choice and the display defaults through two sheets, saves, and
// compares with a second project read from the file.
TEST_F(OptionSheets, ChangedOptionsAreSavedWithTheProject) {
    CVorelDoc* doc = newProject();
    ASSERT_TRUE(doc);
    KVProject* project = doc->GetProject();
    const int flag = project->GetDataBase()->getLabelFlag();
    drive = [flag](CPropertySheet& sheet) {
        auto* fonts = qobject_cast<CPreferencesFonts*>(sheet.GetPage(0));
        qobject_cast<QComboBox*>(FindControl(fonts, FontsIds::WindowCombo))->setCurrentIndex(2);
        fonts->OnSelectWindow();
        // A half point size: 11.5 becomes -115, so the fraction has to survive both the text box
        // and the file.
        qobject_cast<QComboBox*>(FindControl(fonts, FontsIds::SizeCombo))->setEditText("11.5");
        EXPECT_TRUE(sheet.SetActivePage(1));
        const int id = flag == 1 ? FontsIds::ObjectsByCode : FontsIds::ObjectsByLabel;
        qobject_cast<QRadioButton*>(FindControl(sheet.GetPage(1), id))->click();
        return press(sheet, CPropertySheet::ButtonOK);
    };
    doc->OnViewOptions();
    drive = [](CPropertySheet& sheet) {
        turnNodeChartsOn(sheet);
        return press(sheet, CPropertySheet::ButtonOK);
    };
    doc->ModifyDisplayOptions(project->GetDisplayDefaults(), nullptr);
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    // A separate project loaded from disk, so the checks below see what was written and not what
    // the open document holds in memory.
    std::unique_ptr<KVProject> back = load(doc->GetPathName().toStdString());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetWindowFont(KVProject::kRecordsFont).lfHeight, -115);
    EXPECT_EQ(back->GetDataBase()->getLabelFlag(), flag == 1 ? 0 : 1);
    EXPECT_TRUE(*back->GetDisplayDefaults() == *project->GetDisplayDefaults());
    EXPECT_EQ(key(*back->GetDisplayDefaults(), KVTreePreferences::kShowNodeChart), 1);
}
