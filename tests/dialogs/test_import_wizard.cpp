// The import wizard driven through its buttons: pages, schema.ini, mends and bad sources.
#include <gtest/gtest.h>

#include <memory>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <filesystem>
#include <map>

#include "dialogs/import/CConvertAttributes.h"
#include "dialogs/import/CConvertDParameters.h"
#include "dialogs/import/CConvertFile.h"
#include "dialogs/import/CConvertOutput.h"
#include "dialogs/import/CConvertType.h"
#include "dialogs/import/CImportWizard.h"
#include "dialogs/import/ImportChecks.h"
#include "dialogs/import/ImportIds.h"
#include "dialogs/import/ImportRunners.h"
#include "dialogs/import/ImportSources.h"
#include "engine/KVIndTree.h"
#include "import/KVDBImport.h"
#include "platform/CProfileFile.h"
#include "platform/CReportListCtrl.h"
#include "platform/VorelFlags.h"
#include "tests/dialogs/ImportWizardFixture.h"

using doctest::readFile;
using doctest::writeFile;
using importtest::active;
using importtest::ImportWizardTest;

namespace {

using Button = CPropertySheet::Button;

// ---- the page table ----

struct RuleCase {
    // Also serves as the index into kImportSources, from which the test takes the flags that
    // decide the pages.
    EImportType kind;
    bool ds;
    // In the order of the ImportPage values, because the test collects the shown pages by counting
    // through them.
    std::vector<ImportPage> shown;
};

TEST(ImportPageRules, EachKindWalksItsPagesWithItsButtons) {
    using P = ImportPage;
    // The ds switch drops the project page. ODBC has no file page, and the kinds that need no
    // layout go straight from the file or table page to the objects.
    const RuleCase cases[] = {
        {kImportText, false, {P::Type, P::File, P::Delimited, P::Objects, P::Output, P::Project}},
        {kImportText, true, {P::Type, P::File, P::Delimited, P::Objects, P::Output}},
        {kImportSPSS, false, {P::Type, P::File, P::Objects, P::Output, P::Project}},
        {kImportSPSS, true, {P::Type, P::File, P::Objects, P::Output}},
        {kImportFixedText, false, {P::Type, P::File, P::Fixed, P::Objects, P::Output, P::Project}},
        {kImportDBase3, false, {P::Type, P::File, P::Table, P::Objects, P::Output, P::Project}},
        {kImportODBC, false, {P::Type, P::Table, P::Objects, P::Output, P::Project}},
    };
    constexpr int B = CPropertySheet::Back, N = CPropertySheet::Next, F = CPropertySheet::Finish;
    for (const RuleCase& c : cases) {
        ImportPageState s;
        s.kind = c.kind;
        s.flags = kImportSources[c.kind].flags;
        s.ds = c.ds;
        std::vector<ImportPage> shown;
        for (int p = 0; p < kImportPageCount; ++p)
            if (ImportPageShown(ImportPage(p), s)) shown.push_back(ImportPage(p));
        EXPECT_EQ(shown, c.shown) << "kind " << c.kind << " ds " << c.ds;
        // Asked for each of the eight pages, even those the kind passes over. Under ds the objects
        // and output pages both offer Finish in place of Next, so the import may end on either.
        const std::map<ImportPage, int> buttons = {{P::Type, N},
                                                   {P::File, B | N},
                                                   {P::Table, B | N},
                                                   {P::Delimited, -1},
                                                   {P::Fixed, -1},
                                                   {P::Objects, B | (c.ds ? F : N)},
                                                   {P::Output, B | (c.ds ? F : N)},
                                                   {P::Project, B | F}};
        for (auto [p, expected] : buttons)
            EXPECT_EQ(ImportPageButtons(p, s), expected) << int(p) << " ds " << c.ds;
    }
    ImportPageState first;
    // Back disappears on the first page. The layout page is that when a text file is given to
    // Open, a case the table above does not cover.
    first.firstPage = true;
    EXPECT_EQ(ImportPageButtons(ImportPage::Delimited, first), N);
    // With no kind chosen there is nothing to go on with, so the type page offers no button at
    // all.
    first.rowSelected = false;
    EXPECT_EQ(ImportPageButtons(ImportPage::Type, first), 0);
}

TEST(ImportSources, TheTypePageOffersTextAndSpssInTableOrder) {
    RegisterImportTexts();
    KVError errors;
    CImportWizard sheet(ImportIds::ImportCaption, &errors);
    auto* type = new CConvertType;
    type->SetSheet(&sheet);
    sheet.AddPage(type);
    sheet.Prepare();
    ASSERT_EQ(type->List()->count(), 2);
    EXPECT_EQ(type->List()->item(0)->text(), "Text (delimited)");
    EXPECT_EQ(type->List()->item(1)->text(), "SPSS Files");
    EXPECT_EQ(sheet.windowTitle(), "Import data");
    // Next is there without a click, so a row is already selected when the page comes up.
    EXPECT_EQ(sheet.WizardButtons(), CPropertySheet::Next);
}

// ---- whole roads ----

TEST_F(ImportWizardTest, NewProjectFromACsvFileOpensAProjectAndGrowsATree) {
    const std::string file = sampleCsv();
    // drive() takes the function that plays the user; the wizard runs it when newProject() is
    // called below. It returns 1 for a wizard that was finished and 2 for one that was given up.
    drive([&](CImportWizard& s) {
        if (!toObjects(s, file)) return 2;
        EXPECT_TRUE(press(s, Button::ButtonNext));
        auto* output = active<CConvertOutput>(s);
        EXPECT_NE(output, nullptr);
        if (!output) return 2;
        EXPECT_EQ(output->Combo()->currentText(), "class"); // the last object is proposed
        EXPECT_TRUE(press(s, Button::ButtonNext));
        EXPECT_EQ(page(s), ImportIds::ProjectPage);
        return press(s, Button::ButtonFinish) ? 1 : 2;
    });
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr) << prompts->texts().join("|").toStdString();
    // The list holds the pages toObjects() walked. The output and project pages, reached through
    // press() alone, are not in it.
    EXPECT_EQ(visited, (std::vector<int>{ImportIds::FilePage, ImportIds::DelimitedPage,
                                         ImportIds::ObjectsPage}));
    EXPECT_TRUE(std::filesystem::exists(path("sales.vrd")));
    EXPECT_TRUE(std::filesystem::exists(path("sales.vrp")));
    EXPECT_EQ(QFileInfo(doc->GetPathName()).fileName(), "sales.vrp");
    // The layout used is stored beside the file.
    const std::string schema = readFile(path("schema.ini"));
    EXPECT_NE(schema.find("[sales.csv]"), std::string::npos);
    EXPECT_NE(schema.find("Format=Delimited(,)"), std::string::npos);
    // The caller owns the tree that BuildTree returns, hence the unique_ptr.
    std::unique_ptr<KVIndTree> tree(doc->BuildTree(0));
    ASSERT_NE(tree, nullptr);
    EXPECT_GT(tree->_getChildrenCount(), 0);
}

TEST_F(ImportWizardTest, NewProjectFromAnSpssFile) {
    // Copied because the new project's files are written beside the source, which would otherwise
    // be the shared test data folder.
    const std::string file = path("count100.sav");
    std::filesystem::copy_file(std::string(KV_TEST_DATA_DIR) + "/spss/count100.sav", file);
    drive([&](CImportWizard& s) {
        // The answer has to be waiting before Next, as the file page asks for its file when it
        // appears.
        answerFile(file);
        s.findChild<CConvertType*>()->List()->setCurrentRow(1);
        EXPECT_TRUE(press(s, Button::ButtonNext));
        EXPECT_EQ(page(s), ImportIds::FilePage);
        EXPECT_TRUE(press(s, Button::ButtonNext));
        EXPECT_EQ(page(s), ImportIds::ObjectsPage);
        auto* objects = active<CConvertAttributes>(s);
        // The cast gives null on another page, and 0 then fails the check without a crash.
        EXPECT_EQ(objects ? objects->List()->GetItemCount() : 0, 2);
        EXPECT_TRUE(press(s, Button::ButtonNext));
        EXPECT_TRUE(press(s, Button::ButtonNext));
        return press(s, Button::ButtonFinish) ? 1 : 2;
    });
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr) << prompts->texts().join("|").toStdString();
    EXPECT_TRUE(std::filesystem::exists(path("count100.vrd")));
    std::unique_ptr<KVIndTree> tree(doc->BuildTree(0));
    EXPECT_NE(tree, nullptr);
}

TEST_F(ImportWizardTest, ACsvGivenToOpenIsReadWithCommasAndStartsOnItsLayoutPage) {
    const std::string file = sampleCsv();
    // The stored layout says tabs, yet the wizard must start with the comma: for a .csv given to
    // Open the remembered section does not win.
    writeFile(path("schema.ini"), "[sales.csv]\nFormat=TabDelimited\n");
    drive([&](CImportWizard& s) {
        EXPECT_EQ(page(s), ImportIds::DelimitedPage);
        // No Back here, as the type and file pages are not part of this shorter road.
        EXPECT_EQ(s.WizardButtons(), CPropertySheet::Next);
        auto* text = active<CConvertDParameters>(s);
        EXPECT_TRUE(text && text->m_layout.comma && !text->m_layout.tab);
        EXPECT_TRUE(press(s, Button::ButtonNext));
        EXPECT_TRUE(press(s, Button::ButtonNext));
        EXPECT_TRUE(press(s, Button::ButtonNext));
        return press(s, Button::ButtonFinish) ? 1 : 2;
    });
    CVorelDoc* doc = open(file);
    ASSERT_NE(doc, nullptr) << prompts->texts().join("|").toStdString();
    ASSERT_NE(doc->GetProject(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(path("sales.vrd")));
}

TEST_F(ImportWizardTest, TheShippedSampleGivesATreeOnChurn) {
    const std::string file = path("customers.csv");
    std::filesystem::copy_file(std::string(KV_TEST_DATA_DIR) + "/../../samples/customers.csv",
                               file);
    drive([&](CImportWizard& s) {
        // Two presses lead from the layout page over the objects page to the output page, where
        // the last column is proposed.
        press(s, Button::ButtonNext);
        press(s, Button::ButtonNext);
        auto* output = active<CConvertOutput>(s);
        EXPECT_EQ(output ? output->Combo()->currentText() : QString(), "Churn");
        press(s, Button::ButtonNext);
        return press(s, Button::ButtonFinish) ? 1 : 2;
    });
    CVorelDoc* doc = open(file);
    ASSERT_NE(doc, nullptr) << prompts->texts().join("|").toStdString();
    std::unique_ptr<KVIndTree> tree(doc->BuildTree(0));
    ASSERT_NE(tree, nullptr);
    // More than one child means that the root was really split, so the sample shows a user
    // something at once.
    EXPECT_GT(tree->_getChildrenCount(), 1);
}

TEST_F(ImportWizardTest, CancelMakesNothing) {
    const std::string file = sampleCsv();
    drive([&](CImportWizard& s) {
        // The wizard is taken as far as the objects page, with the source already open, so the
        // cancel has something to abandon.
        toObjects(s, file);
        press(s, Button::ButtonCancel);
        return 2;
    });
    EXPECT_EQ(newProject(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path("sales.vrd")));
    EXPECT_FALSE(std::filesystem::exists(path("sales.vrp")));
}

// ---- mends ----

TEST_F(ImportWizardTest, BackToTheObjectsPageAndFinishUnderDsKeepsTheDictionaryAndChoices) {
    const std::string file = sampleCsv();
    gSwitchDS = 1;
    drive([&](CImportWizard& s) {
        if (!toObjects(s, file)) return 2;
        auto* objects = active<CConvertAttributes>(s);
        EXPECT_EQ(s.WizardButtons(), CPropertySheet::Back | CPropertySheet::Finish);
        // "size" is left out, then the user goes back to the layout page and forward again.
        objects->List()->selectionModel()->select(objects->List()->model()->index(1, 0),
                                                  QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
        objects->ApplyMine("No");
        EXPECT_TRUE(press(s, Button::ButtonBack));
        EXPECT_EQ(page(s), ImportIds::DelimitedPage);
        EXPECT_TRUE(press(s, Button::ButtonNext));
        // The page object outlives the page change, so the pointer is still good. The "No" has
        // survived the file being gone through a second time.
        EXPECT_EQ(objects->List()->GetRowData(1)->value(2), "No");
        EXPECT_TRUE(press(s, Button::ButtonNext)); // output page
        EXPECT_TRUE(press(s, Button::ButtonBack)); // objects page again
        EXPECT_EQ(page(s), ImportIds::ObjectsPage);
        // Still three objects: walking back and forward has neither doubled the dictionary nor
        // emptied it. The excluded one is counted here and is missing only from the finished
        // project, which has two.
        EXPECT_EQ(s.Importer()->getAttCount(), 3);
        return press(s, Button::ButtonFinish) ? 1 : 2;
    });
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr) << prompts->texts().join("|").toStdString();
    EXPECT_EQ(doc->GetProject()->GetDataBase()->attributeArray.names.getCount(), 2);
}

TEST_F(ImportWizardTest, UnderDsAnObjectToAnalyzeExcludedSinceIsDropped) {
    const std::string file = sampleCsv();
    gSwitchDS = 1;
    drive([&](CImportWizard& s) {
        if (!toObjects(s, file)) return 2;
        EXPECT_TRUE(press(s, Button::ButtonNext)); // the output page proposes "class"
        auto* output = active<CConvertOutput>(s);
        output->Combo()->setCurrentIndex(0); // "colour"
        // Called by hand so that the choice in the combo box reaches the importer, where the next
        // line looks for it.
        output->OnKillActive();
        EXPECT_STREQ(s.Importer()->getConcept(), "colour");
        EXPECT_TRUE(press(s, Button::ButtonBack));
        auto* objects = active<CConvertAttributes>(s);
        objects->List()->selectionModel()->select(objects->List()->model()->index(0, 0),
                                                  QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
        // The object to analyze is now excluded, and Finish comes straight from the objects page.
        // The output page does not get another chance to correct the choice, so finishing has to
        // drop it.
        objects->ApplyMine("No");
        return press(s, Button::ButtonFinish) ? 1 : 2;
    });
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr) << prompts->texts().join("|").toStdString();
    EXPECT_EQ(doc->GetProject()->GetDataBase()->attributeArray.names.getCount(), 2);
    // find gives -1 for a name that is not there.
    EXPECT_EQ(doc->GetProject()->GetDataBase()->attributeArray.names.find("colour"), -1);
}

TEST_F(ImportWizardTest, AFailedConversionLeavesTheOldDataFileAndProject) {
    const std::string file = sampleCsv();
    writeFile(path("sales.vrd"), "old data");
    writeFile(path("sales.vrp"), "old project");
    drive([&](CImportWizard& s) {
        if (!toObjects(s, file)) return 2;
        press(s, Button::ButtonNext);
        press(s, Button::ButtonNext);
        // Two answers, because both the project and its data file exist and a question is asked
        // for each. They are queued before Finish, which asks them.
        Prompt::Reply yes;
        yes.answer = Prompt::IdYes;
        prompts->replies.push_back(yes);
        prompts->replies.push_back(yes);
        // Finish only closes the wizard; the conversion runs after this function has returned.
        // Removing the source in between makes it fail after the user has agreed to replace both
        // files.
        const bool finished = press(s, Button::ButtonFinish);
        // The source goes away before the conversion reads it.
        std::filesystem::remove(file);
        return finished ? 1 : 2;
    });
    EXPECT_EQ(newProject(), nullptr);
    EXPECT_EQ(readFile(path("sales.vrd")), "old data");
    EXPECT_EQ(readFile(path("sales.vrp")), "old project");
    // Question 207 named each file it asked about.
    QStringList asked;
    for (const auto& r : prompts->requests)
        if (r.text.contains("already exists")) asked << r.text;
    // The order matters too: the project is asked about first, then the data file.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].contains("sales.vrp"));
    EXPECT_TRUE(asked[1].contains("sales.vrd"));
}

TEST_F(ImportWizardTest, ASourceNamedLikeTheDataFileIsNeverRemoved) {
    const std::string text = readFile(sampleCsv());
    // The data file takes the source's name with the extension vrd, so here source and target are
    // the same file. Even a Yes to replacing it must leave the bytes as they were.
    const std::string file = csv("sales.vrd", text);
    drive([&](CImportWizard& s) {
        if (!toObjects(s, file)) return 2;
        press(s, Button::ButtonNext);
        press(s, Button::ButtonNext);
        Prompt::Reply yes;
        yes.answer = Prompt::IdYes;
        prompts->replies.push_back(yes);
        return press(s, Button::ButtonFinish) ? 1 : 2;
    });
    EXPECT_EQ(newProject(), nullptr);
    EXPECT_EQ(readFile(file), text);
    EXPECT_FALSE(std::filesystem::exists(path("sales.vrp")));
}

TEST_F(ImportWizardTest, TheOpenProjectCannotBeChosenAsTheNewOne) {
    const std::string file = sampleCsv();
    drive([&](CImportWizard& s) {
        if (!toObjects(s, file)) return 2;
        press(s, Button::ButtonNext);
        press(s, Button::ButtonNext);
        return press(s, Button::ButtonFinish) ? 1 : 2;
    });
    CVorelDoc* first = newProject();
    ASSERT_NE(first, nullptr);
    // The orders the new project cached may still be reaching its data file.
    first->GetProject()->GetDataBase()->finishOrders();
    const std::string before = readFile(path("sales.vrd"));
    // Emptied so that the message looked for below can only come from the second run.
    prompts->requests.clear();
    drive([&](CImportWizard& s) {
        if (!toObjects(s, file)) return 2;
        press(s, Button::ButtonNext);
        press(s, Button::ButtonNext);
        // The refusal leaves the wizard open, so it still has to be cancelled before the function
        // returns.
        EXPECT_FALSE(press(s, Button::ButtonFinish));
        press(s, Button::ButtonCancel);
        return 2;
    });
    EXPECT_EQ(newProject(), nullptr);
    EXPECT_TRUE(prompts->texts().join("|").contains("is open"));
    EXPECT_EQ(readFile(path("sales.vrd")), before);
    // The first project is still the one open document; the refused attempt neither closed nor
    // doubled it.
    EXPECT_EQ(app->DocTemplate()->Documents().size(), 1u);
}

TEST_F(ImportWizardTest, ARelativeProjectNameIsTakenInTheSourceFolder) {
    // A relative name is joined to the folder of the source and ".." is resolved: "../x.vrp" from
    // /data/in becomes /data/x.vrp. An absolute name is left alone.
    EXPECT_EQ(ImportChecks::ResolveProjectName("other.vrp", "/data/in/sales.csv"),
              "/data/in/other.vrp");
    EXPECT_EQ(ImportChecks::ResolveProjectName("../x.vrp", "/data/in/sales.csv"), "/data/x.vrp");
    EXPECT_EQ(ImportChecks::ResolveProjectName("/abs/y.vrp", "/data/in/sales.csv"), "/abs/y.vrp");
    // '\' is a character of a name, in the project's name as in the source's folder.
    EXPECT_EQ(ImportChecks::ResolveProjectName("a\\b.vrp", "/data/in\\x/sales.csv"),
              "/data/in\\x/a\\b.vrp");
    // Only a dot in the last part of the path starts an extension. The one in the folder b.c is
    // passed over and .vrd is added, while sales.csv has its ending replaced.
    EXPECT_EQ(ImportChecks::WithExtension("/a/b.c/sales", "vrd"), "/a/b.c/sales.vrd");
    EXPECT_EQ(ImportChecks::WithExtension("/a/sales.csv", "vrp"), "/a/sales.vrp");
}

TEST_F(ImportWizardTest, TheRunnerReportsAnythingThrownAndMakesNoProject) {
    // An int carries no text, so the general message is expected; the std::runtime_error below is
    // reported with its own words. The return type is spelled out because a body that only throws
    // would give void.
    drive([](CImportWizard&) -> int { throw 42; });
    EXPECT_EQ(newProject(), nullptr);
    EXPECT_TRUE(prompts->texts().contains("Unknown error."));
    drive([](CImportWizard&) -> int { throw std::runtime_error("broken pipe"); });
    EXPECT_EQ(newProject(), nullptr);
    EXPECT_TRUE(prompts->texts().join("|").contains("broken pipe"));
}

TEST_F(ImportWizardTest, AFactoryWithoutImporterIsReported) {
    KVError errors;
    CImportWizard sheet(ImportIds::ImportCaption, &errors);
    // No importer can be made for kind 99. The call has to say so with false, a null importer and
    // a message.
    EXPECT_FALSE(sheet.SelectSourceType(EImportType(99)));
    EXPECT_EQ(sheet.Importer(), nullptr);
    EXPECT_FALSE(prompts->requests.empty());
}

// ---- bad sources ----

struct BadSource {
    const char* name;
    std::string bytes; // empty name: a directory
    const char* otherSeparators = nullptr;
    const char* qualifier = nullptr;
};

TEST_F(ImportWizardTest, BadSourcesAreReportedAndLeaveNothingBehind) {
    std::string longLine(1200000, 'x');
    // The length is given because the constructor would otherwise stop at the first zero byte.
    // Eight bytes, the seven letters and the closing zero make 16.
    std::string binary("\x00\x01\x02\xff\xfe\x00\x00\x10garbage\x00", 16);
    const BadSource cases[] = {
        {"empty.csv", ""},
        {"names.csv", "a,b,c\n"},
        {"binary.csv", binary},
        {"long.csv", "a,b\n" + longLine + ",1\n"},
        {"folder.csv", "<dir>"},
        {"quoted.csv", "a,b\n1,2\n", nullptr, ","},
        {"breaks.csv", "a,b\n1,2\n", "\r\n"},
    };
    for (const BadSource& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.name);
        // The text "<dir>" is a mark, not contents: a folder is made under the name of the file.
        if (c.bytes == "<dir>")
            std::filesystem::create_directory(file);
        else
            writeFile(file, c.bytes);
        prompts->requests.clear();
        bool refused = false;
        drive([&](CImportWizard& s) {
            answerFile(file);
            press(s, Button::ButtonNext);
            // The sources fail at different places, so each step notes whether it was refused and
            // stops there. Opening happens on leaving the file page, and a source that cannot be
            // opened ends here.
            if (page(s) == ImportIds::FilePage) {
                refused = !press(s, Button::ButtonNext);
                if (refused) return 2;
            }
            if (auto* text = active<CConvertDParameters>(s)) {
                if (c.otherSeparators) {
                    text->m_layout.other = true;
                    text->m_layout.otherSeparators = QString::fromLatin1(c.otherSeparators);
                    // Passing false copies the members into the controls. The page reads its
                    // controls when it is left, so a change to m_layout alone would be lost.
                    text->UpdateData(false);
                }
                // A comma as qualifier clashes with the comma as separator, so quoted.csv is
                // refused on this page. For breaks.csv it is the line break among the separators.
                if (c.qualifier)
                    static_cast<QComboBox*>(FindControl(text, ImportIds::TextQualifier))
                        ->setCurrentText(c.qualifier);
                refused = !press(s, Button::ButtonNext);
                if (refused) return 2;
            }
            refused = !press(s, Button::ButtonNext);
            if (refused) return 2;
            press(s, Button::ButtonNext);
            refused = !press(s, Button::ButtonFinish);
            return refused ? 2 : 1;
        });
        // Refused on a page, or by the conversion after Finish: either way with a message.
        EXPECT_EQ(newProject(), nullptr);
        // One request is the question for the file itself, so there must be at least two for a
        // message to have been shown.
        EXPECT_FALSE(prompts->requests.size() <= 1) << "no message";
        const std::string stem = std::filesystem::path(c.name).stem().string();
        EXPECT_FALSE(std::filesystem::exists(path(stem + ".vrd")));
        EXPECT_FALSE(std::filesystem::exists(path(stem + ".vrp")));
    }
}

TEST_F(ImportWizardTest, QuotedQualifiersAndLineBreaksMakeNoExtraObjects) {
    // Three traps in one column: doubled quotes inside a quoted text, a comma inside one, and a
    // line break inside one. Read wrongly, they would give extra columns or records.
    const std::string file =
        csv("quotes.csv", "id,quote,score\n1,\"dit \"\"bonjour\"\", puis part\",5\n"
                          "2,\"deux\r\nlignes, ici\",7\n3,plain,9\n");
    drive([&](CImportWizard& s) {
        answerFile(file);
        if (!press(s, Button::ButtonNext) || !press(s, Button::ButtonNext)) return 2;
        auto* layout = active<CConvertDParameters>(s);
        if (!layout) return 2;
        // One row a record.
        EXPECT_TRUE(static_cast<QPlainTextEdit*>(FindControl(layout, ImportIds::Overview))
                        ->toPlainText()
                        .startsWith("id,quote,score\n1,\"dit \"\"bonjour\"\", puis part\",5\n"
                                    "2,\"deux lignes, ici\",7\n3,plain,9\n"));
        static_cast<QComboBox*>(FindControl(layout, ImportIds::TextQualifier))
            ->setCurrentText("\"");
        if (!press(s, Button::ButtonNext)) return 2;
        // Still three objects, so the commas inside the quotes have not split a field.
        EXPECT_EQ(active<CConvertAttributes>(s)->List()->GetItemCount(), 3);
        if (!press(s, Button::ButtonNext)) return 2;
        auto* combo =
            static_cast<QComboBox*>(FindControl(s.GetActivePage(), ImportIds::OutputCombo));
        QStringList offered;
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        EXPECT_EQ(offered, (QStringList{"id", "quote", "score"}));
        EXPECT_EQ(combo->currentText(), "score");
        press(s, Button::ButtonNext);
        return press(s, Button::ButtonFinish) ? 1 : 2;
    });
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr) << prompts->texts().join("|").toStdString();
    const KVAttributeArray& a = doc->GetProject()->GetDataBase()->attributeArray;
    ASSERT_EQ(a.names.getCount(), 3);
    ASSERT_EQ(a.valueNames[1]->getCount(), 3);
    // The doubled quotes become single ones and the outer ones go. In the next value the CR LF is
    // kept as a plain line feed, where the overview showed a blank.
    EXPECT_STREQ((*a.valueNames[1])[0], "dit \"bonjour\", puis part");
    EXPECT_STREQ((*a.valueNames[1])[1], "deux\nlignes, ici");
}

TEST_F(ImportWizardTest, CrOnlyLinesAndWindowsBytesAreRead) {
    // The lines end in CR alone. The bytes E9 and 80 are é and the euro sign in Windows-1252 and
    // not valid UTF-8 where they stand, so the reader cannot insist on UTF-8.
    const std::string file = csv("mac.csv", "name,n\rcaf\xe9,1\r\x80uro,2\rtea,3\r");
    drive([&](CImportWizard& s) {
        if (!toObjects(s, file)) return 2;
        // Two objects mean that the CR was taken as a line end; otherwise the file would be a
        // single line with more columns.
        EXPECT_EQ(active<CConvertAttributes>(s)->List()->GetItemCount(), 2);
        press(s, Button::ButtonNext);
        press(s, Button::ButtonNext);
        return press(s, Button::ButtonFinish) ? 1 : 2;
    });
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr) << prompts->texts().join("|").toStdString();
}

} // namespace
