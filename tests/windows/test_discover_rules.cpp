/*
 * Drives the rule discovery dialog, the RTF report made from its answers and the window in which
 * that report is edited, printed and closed. A project is imported through a hook, a tree is built
 * in it, and a second hook answers the modal dialog in code, so no test waits for a user. The
 * accepted choices pass through the document into a report, which is checked as raw RTF, as text
 * in the editor, as a saved project or as text read back from a PDF. The dialog's kept choices and
 * hooks are shared by the whole process, so the fixture resets them before each test.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>
#include <cstring>

#include "app/CVorelView.h"
#include "app/RegisterProjectWindows.h"
#include "engine/KVIndTree.h"
#include "platform/CPrintJob.h"
#include "platform/CommandIds.h"
#include "project/KVReport.h"
#include "tests/app/DocumentFixture.h"
#include "tests/support/PdfText.h"
#include "windows/rules/CReportView.h"
#include "windows/rules/CRulesDialog.h"
#include "windows/rules/RegisterRulesWindows.h"
#include "windows/rules/RulesIds.h"
#include "windows/tree/CGrapherView.h"

namespace {

using kvtest::Column;

// Holds the document and project view that project() fills in, and counts in dialogRuns how often
// the dialog was really run. Both pointers are null until project() has succeeded, so a test calls
// it first.
struct RulesTest : doctest::DocumentTest {
    CVorelDoc* doc = nullptr;
    CVorelView* view = nullptr;
    int dialogRuns = 0;

    void SetUp() override {
        doctest::DocumentTest::SetUp();
        // Choices accepted in one test would otherwise be the starting values of the next. The
        // tests of first-time defaults depend on this reset.
        CRulesDialog::ResetKept();
        CRulesDialog::ModalHook() = {};
        RegisterProjectWindows();
        RegisterRulesWindows();
    }
    void TearDown() override {
        // The installed hook captures this fixture, so it is dropped before the fixture goes away.
        CRulesDialog::ModalHook() = {};
        UnregisterRulesWindows();
        doctest::DocumentTest::TearDown();
    }
    // A project over columns of the test's own (the default ones when empty).
    void project(std::vector<Column> columns = {}, const char* conceptName = "class") {
        if (columns.empty()) columns = doctest::columns();
        const std::string data = path("rules.vrd");
        ASSERT_TRUE(kvtest::writeDataFile(data, kvtest::makeDictionary(columns), columns));
        const QString file = QString::fromStdString(data),
                      target = QString::fromLatin1(conceptName);
        // The lambda captures by value because the hook outlives this call: columns, file and
        // target must still be there when the import runs. It stands in for the wizard, handing
        // over a new dictionary, the data file and the name of the object to analyze, and returns
        // true as a finished wizard would. It has to be installed before the document is opened
        // below.
        CVorelDoc::Hooks().importWizard = [=](CProjectDocument& d, QString* f, QString* name,
                                              int* build) {
            d.SetDictionary(new KVAttributeArray(kvtest::makeDictionary(columns)));
            *f = file;
            *name = target;
            *build = 0;
            return true;
        };
        doc = qobject_cast<CVorelDoc*>(app->DocTemplate()->OpenDocumentFile(QString()));
        ASSERT_TRUE(doc);
        view = qobject_cast<CVorelView*>(doc->ProjectView()->Window().View());
        ASSERT_TRUE(view);
    }
    // The dialog is answered in code: choose() sets its fields, then OK or Cancel.
    void answer(std::function<void(CRulesDialog&)> choose, bool ok = true) {
        // Counts the run even when it is cancelled, so dialogRuns tells whether the dialog was
        // reached at all. Cancel is the plain return of 2, without OnOK. Otherwise the result
        // comes from the dialog itself: 1 when OnOK accepted the fields, 0 when it refused them.
        CRulesDialog::ModalHook() = [this, choose, ok](CRulesDialog& d) {
            ++dialogRuns;
            if (choose) choose(d);
            if (!ok) return 2;
            d.OnOK();
            return d.result();
        };
    }
    static QComboBox* combo(CRulesDialog& d, int id) {
        return qobject_cast<QComboBox*>(FindControl(&d, id));
    }
    static QLineEdit* thresholdEdit(CRulesDialog& d) {
        return qobject_cast<QLineEdit*>(FindControl(&d, RulesIds::Threshold));
    }
    // Choice 0 is ascending and any other value descending, the same coding that m_sort shows
    // after OK.
    static void setSort(CRulesDialog& d, int choice) {
        qobject_cast<QRadioButton*>(
            FindControl(&d, choice == 0 ? RulesIds::Ascending : RulesIds::Descending))
            ->setChecked(true);
    }
    static void chooseObject(CRulesDialog& d, const QString& name) {
        QComboBox* objects = combo(d, RulesIds::ObjectList);
        objects->setCurrentIndex(objects->findText(name));
        // Setting the index in code is followed by an explicit call of the handler, which refills
        // the value list for the new object.
        d.OnSelchangeObject();
    }
    static QStringList items(QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    std::string text(KVReport* r) const { return r ? std::string(r->getText().c()) : ""; }
};

TEST_F(RulesTest, FirstOpeningPreselectsTheObjectToAnalyzeSeventyAndDescending) {
    project();
    CRulesDialog d;
    d.SetProject(doc->GetProject());
    d.OnInitDialog();
    // The default columns also include the numeric "size". It is missing here because the list
    // offers symbolic objects only.
    EXPECT_EQ(items(combo(d, RulesIds::ObjectList)), (QStringList{"colour", "class"}));
    EXPECT_EQ(combo(d, RulesIds::ObjectList)->currentText(), QStringLiteral("class"));
    EXPECT_EQ(items(combo(d, RulesIds::ValueList)), (QStringList{"yes", "no"}));
    EXPECT_EQ(combo(d, RulesIds::ValueList)->currentIndex(), 0);
    EXPECT_EQ(thresholdEdit(d)->text(), QStringLiteral("70"));
    EXPECT_TRUE(qobject_cast<QRadioButton*>(FindControl(&d, RulesIds::Descending))->isChecked());
    EXPECT_FALSE(FindControl(&d, RulesIds::BreakLine)->isVisibleTo(&d));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Discover Rules"));
    d.resize(d.sizeHint());
    d.grab().save(QString::fromStdString(path("rules_dialog.png")));
}

TEST_F(RulesTest, OKKeepsTheChoicesForTheNextOpeningAndCancelKeepsNothing) {
    project();
    {
        CRulesDialog d;
        d.SetProject(doc->GetProject());
        d.OnInitDialog();
        chooseObject(d, "colour");
        // Index 2 is the third value of "colour" (red, blue, green), so after OK the value code is
        // 2 and the value text "green".
        combo(d, RulesIds::ValueList)->setCurrentIndex(2);
        thresholdEdit(d)->setText("25.5");
        setSort(d, 0);
        d.OnOK();
        ASSERT_EQ(d.result(), 1);
        EXPECT_EQ(d.m_objectId, 0);
        EXPECT_EQ(d.m_valueCode, 2);
        EXPECT_EQ(d.m_valueText, QStringLiteral("green"));
        EXPECT_EQ(d.m_sort, 0);
        EXPECT_EQ(CRulesDialog::KeptBreakLine(), 1);
    }
    {
        CRulesDialog d;
        d.SetProject(doc->GetProject());
        d.OnInitDialog();
        EXPECT_EQ(combo(d, RulesIds::ObjectList)->currentText(), QStringLiteral("colour"));
        EXPECT_EQ(combo(d, RulesIds::ValueList)->currentText(), QStringLiteral("green"));
        EXPECT_EQ(thresholdEdit(d)->text(), QStringLiteral("25.5"));
        EXPECT_TRUE(qobject_cast<QRadioButton*>(FindControl(&d, RulesIds::Ascending))->isChecked());
        // Typed but cancelled: the third opening below must show 25.5 again, not 90.
        thresholdEdit(d)->setText("90");
        d.OnCancel();
    }
    CRulesDialog d;
    d.SetProject(doc->GetProject());
    d.OnInitDialog();
    EXPECT_EQ(thresholdEdit(d)->text(), QStringLiteral("25.5"));
}

TEST_F(RulesTest, AKeptObjectNotInThisProjectFallsBackToTheObjectToAnalyzeOrTheFirst) {
    const std::vector<Column> columns = {
        Column{"region", 0, {"north", "south"}, {0, 1, 0, 1, 0, 1}},
        Column{"amount", 3, {}, {1, 2, 3, 4, 5, 6}},
        Column{"class", 0, {"yes", "no"}, {0, 0, 1, 1, 0, 1}},
    };
    project(columns, "amount"); // a numeric object to analyze is no choice of the list
    CRulesDialog first;
    first.SetProject(doc->GetProject());
    first.OnInitDialog();
    // Nothing is kept yet and the object to analyze, "amount", is numeric and so not in the list.
    // The choice falls to the first symbolic column, "region".
    EXPECT_EQ(first.m_objectText, QStringLiteral("region"));
    chooseObject(first, "class");
    first.OnOK();
    ASSERT_EQ(first.result(), 1);
    // Kept choices belong to the dialog class and not to a document, so they survive this close.
    // The next project() call then points doc and view at the new document.
    app->CloseAllDocuments();
    project(); // another project: "class" is there, "region" would not be
    CRulesDialog d;
    d.SetProject(doc->GetProject());
    d.OnInitDialog();
    EXPECT_EQ(d.m_objectText, QStringLiteral("class"));
}

TEST_F(RulesTest, ChangingTheObjectKeepsTheVeryValueNotOneItsNameBegins) {
    const std::vector<Column> columns = {
        Column{"level", 0, {"Lower", "Low", "High"}, {0, 1, 2, 0, 1, 2}},
        Column{"grade", 0, {"Lowest", "Low", "Top"}, {0, 1, 2, 2, 1, 0}},
        Column{"class", 0, {"yes", "no"}, {0, 0, 1, 1, 0, 1}},
    };
    project(columns);
    CRulesDialog d;
    d.SetProject(doc->GetProject());
    d.OnInitDialog();
    chooseObject(d, "level");
    // "Low" stands after "Lower" in this list and after "Lowest" in the next one. A lookup by
    // prefix would stop at index 0 both times, while an exact match gives index 1.
    combo(d, RulesIds::ValueList)->setCurrentIndex(1);
    // Moves the choice from the controls into the members, so that m_valueText holds "Low" when
    // the object changes and the new list is searched for it.
    ASSERT_TRUE(d.UpdateData(true));
    EXPECT_EQ(d.m_valueText, QStringLiteral("Low"));
    chooseObject(d, "grade");
    EXPECT_EQ(combo(d, RulesIds::ValueList)->currentText(), QStringLiteral("Low"));
    chooseObject(d, "class"); // not among them: the first value
    EXPECT_EQ(combo(d, RulesIds::ValueList)->currentIndex(), 0);
    EXPECT_TRUE(d.m_valueText.isEmpty());
}

TEST_F(RulesTest, AThresholdThatIsNoNumberInRangeKeepsTheDialogOpen) {
    project();
    struct Case {
        const char* typed;
        const char* message; // empty: accepted
    };
    // The cases separate two refusals: text that is no finite number with a decimal point, and a
    // number outside 0 to 100. 3000000000 does not fit a 32-bit int but must still get the range
    // message. Both ends belong to the range, and blanks around the number are ignored.
    const Case cases[] = {
        {"abc", "Please enter a number."},
        {"nan", "Please enter a number."},
        {"1,5", "Please enter a number."},
        {"3000000000", "Please enter a number between 0 and 100."},
        {"-0.5", "Please enter a number between 0 and 100."},
        {"100.01", "Please enter a number between 0 and 100."},
        {" 100 ", ""},
        {"0", ""},
    };
    for (const Case& c : cases) {
        CRulesDialog d;
        d.SetProject(doc->GetProject());
        d.OnInitDialog();
        // Each case is judged by its own messages alone, so those of the case before are removed
        // first.
        prompts->requests.clear();
        thresholdEdit(d)->setText(c.typed);
        d.OnOK();
        if (*c.message) {
            EXPECT_EQ(d.result(), 0) << c.typed;
            EXPECT_EQ(prompts->texts(), QStringList{c.message}) << c.typed;
        } else {
            EXPECT_EQ(d.result(), 1) << c.typed;
            EXPECT_TRUE(prompts->requests.empty()) << c.typed;
        }
    }
}

TEST_F(RulesTest, OKNeedsAValue) {
    project();
    CRulesDialog d;
    d.SetProject(doc->GetProject());
    d.OnInitDialog();
    // With no value selected the OK button is disabled. OnOK is then called directly to show that
    // the handler refuses too and leaves the result at 0, however it is reached.
    combo(d, RulesIds::ValueList)->setCurrentIndex(-1);
    EXPECT_FALSE(FindControl(&d, 1)->isEnabled());
    d.OnOK();
    EXPECT_EQ(d.result(), 0);
}

TEST_F(RulesTest, TheFirstSortButtonGivesTheAscendingReport) {
    project();
    KVIndTree* tree = doc->NewTree(0);
    ASSERT_TRUE(tree);
    for (int choice : {0, 1}) {
        answer([choice](CRulesDialog& d) {
            setSort(d, choice);
            // A limit of 0 lets every leaf into the report, so both the 0 % and the 100 % leaves
            // are there to be ordered.
            thresholdEdit(d)->setText("0");
        });
        // The report returned by DiscoverRules is not yet among the project's results, so the test
        // owns it and frees it after each round.
        std::unique_ptr<KVReport> report(doc->DiscoverRules(tree));
        ASSERT_TRUE(report);
        const std::string rtf = text(report.get());
        EXPECT_NE(rtf.find(choice == 0 ? "Ascending order" : "Descending order"),
                  std::string::npos);
        // The pure leaves (0 and 100 %) come first by the order.
        // The first row follows the column stops after the headings.
        const size_t stops = rtf.find("\\tqc\\tx", rtf.find("in node"));
        ASSERT_NE(stops, std::string::npos);
        // A space ends the last control word, so the row's own text begins one character later.
        // Four characters are enough to tell the orders apart: a row for 0 % begins with "0\ta"
        // (from "0\tab"), one for 100 % with "100\".
        const size_t firstRow = rtf.find(' ', stops) + 1;
        const std::string first = rtf.substr(firstRow, 4);
        EXPECT_EQ(first, choice == 0 ? std::string("0\\ta") : std::string("100\\")) << rtf;
    }
}

TEST_F(RulesTest, WithoutASymbolicObjectTheDialogNeverOpens) {
    const std::vector<Column> columns = {Column{"x", 3, {}, {1, 2, 3, 4}},
                                         Column{"y", 2, {}, {1, 0, 1, 0}}};
    project(columns, "y");
    KVIndTree* tree = doc->NewTree(1);
    ASSERT_TRUE(tree);
    // Installed although no run is expected: should the dialog open after all, it is counted in
    // dialogRuns instead of waiting for input.
    answer(nullptr);
    prompts->requests.clear();
    EXPECT_EQ(doc->DiscoverRules(tree), nullptr);
    EXPECT_EQ(dialogRuns, 0);
    EXPECT_EQ(prompts->texts(),
              QStringList{"You cannot create a report without a symbolic object."});
}

TEST_F(RulesTest, CancelMakesNoReport) {
    project();
    KVIndTree* tree = doc->NewTree(1);
    answer(nullptr, false);
    // The null result must come from the cancelled dialog and not from an earlier refusal, which
    // is why the run count of 1 is checked as well.
    EXPECT_EQ(doc->DiscoverRules(tree), nullptr);
    EXPECT_EQ(dialogRuns, 1);
    EXPECT_EQ(doc->GetProject()->GetResultCount(), 0);
}

TEST_F(RulesTest, FromTheProjectWindowOnlyATreeItemRunsIt) {
    project();
    KVIndTree* tree = doc->NewTree(1);
    ASSERT_TRUE(tree);
    answer(nullptr);
    auto* area = app->MainFrame()->WorkArea();
    // Commands are routed by way of the active window, so the project window is made active before
    // RouteCommand is tried.
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(view->Frame()));
    QTreeWidgetItem* models = view->Folder(ProjectItemKind::Models);
    // No selection, the Models folder itself and the Objects folder: none of these is a tree,
    // though the project does contain one.
    for (QTreeWidgetItem* item :
         {static_cast<QTreeWidgetItem*>(nullptr), models, view->Folder(ProjectItemKind::Objects)}) {
        view->Tree()->setCurrentItem(item);
        EXPECT_FALSE(app->MainFrame()->RouteCommand(Cmd::DiscoverRules));
        // Calls the handler past the routing, so that it too has to turn down a selection that is
        // no tree.
        doc->OnDiscoverRules();
    }
    EXPECT_EQ(dialogRuns, 0);
    EXPECT_EQ(doc->GetProject()->GetResultCount(), 0);

    // The first child of Models is the tree made above. Now one command leads through one dialog
    // to a stored result, its open window and its entry in the Results folder.
    view->Tree()->setCurrentItem(models->child(0));
    EXPECT_TRUE(app->MainFrame()->RouteCommand(Cmd::DiscoverRules));
    EXPECT_EQ(dialogRuns, 1);
    ASSERT_EQ(doc->GetProject()->GetResultCount(), 1);
    KVReport* result = doc->GetProject()->GetResult(0);
    EXPECT_STREQ(result->getName(), "Rules 1");
    EXPECT_TRUE(doc->Windows().FindWindow(WindowKind::Result, "Rules 1"));
    EXPECT_EQ(view->Folder(ProjectItemKind::Results)->childCount(), 1);
}

TEST_F(RulesTest, TheTreeWindowRunsItOnItsOwnTree) {
    project();
    KVIndTree* tree = doc->NewTree(0);
    ASSERT_TRUE(tree);
    auto* window =
        dynamic_cast<CGrapherView*>(doc->Windows().FindWindow(WindowKind::Tree, tree->getName()));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->CommandEnabled(Cmd::DiscoverRules));
    // The limit of 100 must reappear in the report's criteria, which proves that the typed value
    // went from the dialog into the RTF.
    answer([](CRulesDialog& d) { thresholdEdit(d)->setText("100"); });
    window->RunCommand(Cmd::DiscoverRules);
    ASSERT_EQ(doc->GetProject()->GetResultCount(), 1);
    EXPECT_NE(text(doc->GetProject()->GetResult(0)).find("Limit:\\tab \\plain\\fs20 100 %"),
              std::string::npos);
    // The command depends on the registration and not on the window, so a window already open
    // loses it at once. TearDown unregisters a second time, which therefore has to be harmless.
    UnregisterRulesWindows();
    EXPECT_FALSE(window->CommandEnabled(Cmd::DiscoverRules));
}

// A generated report in its window.
struct ReportWindowTest : RulesTest {
    KVReport* report = nullptr;
    void SetUp() override {
        RulesTest::SetUp();
        project();
        KVIndTree* tree = doc->NewTree(0);
        ASSERT_TRUE(tree);
        answer([](CRulesDialog& d) { thresholdEdit(d)->setText("0"); });
        report = doc->DiscoverRules(tree);
        ASSERT_TRUE(report);
        ASSERT_TRUE(doc->OpenReportWindow(report));
    }
    // Looked up afresh on each call, so it gives null once the window is closed and finds the new
    // one after a reopening. Pointers taken from it earlier do not survive close().
    CReportView* window() const {
        return dynamic_cast<CReportView*>(doc->Windows().FindWindow(WindowKind::Result, "Rules 1"));
    }
    // Needs an open window. Qt puts off deletions requested with deleteLater, so they are carried
    // out here, before the caller looks at the window list or at the report.
    void close() {
        window()->DestroyFrame();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void type(const QString& text) {
        CReportEdit* edit = window()->Edit();
        // The text goes in front of the report, which is why the tests look for it directly before
        // "Classify".
        edit->moveCursor(QTextCursor::Start);
        // Keys for what a keyboard types, the rest as an input method gives it.
        const qsizetype ascii = text.indexOf(QRegularExpression(QStringLiteral("[^\\x20-\\x7e]")));
        QTest::keyClicks(edit, text.left(ascii < 0 ? text.size() : ascii));
        if (ascii >= 0) edit->textCursor().insertText(text.mid(ascii));
    }
};

TEST_F(ReportWindowTest, ShowsTheReportAndWritesItBackOnlyWhenEdited) {
    ASSERT_TRUE(window());
    const QString shown = window()->Edit()->toPlainText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Classify tree nodes according to the criteria:\n"
                                                "Object:\tclass\nValue:\tyes\n")))
        << shown.toStdString();
    EXPECT_NE(shown.indexOf(QStringLiteral("\tRoot")), -1);
    EXPECT_EQ(window()->Frame()->windowTitle(), doc->GetTitle() + QStringLiteral(" - Rules 1"));
    window()->Frame()->resize(520, 300);
    window()->Frame()->grab().save(QString::fromStdString(path("report_window.png")));

    const std::string generated = text(report);
    close();
    EXPECT_FALSE(window());
    EXPECT_EQ(text(report), generated); // opened and closed: the very bytes

    // The same report opens again in a new window, and this time it is edited before closing.
    ASSERT_TRUE(doc->OpenReportWindow(report));
    type(QStringLiteral("Checked by Ann \u00e9. "));
    close();
    // The accented letter, U+00E9, is written as the RTF escape \'e9, so the stored text stays
    // plain ASCII.
    EXPECT_NE(text(report).find("Checked by Ann \\'e9. Classify"), std::string::npos)
        << text(report);
    // The columns' tab stops as generated.
    const size_t stops = generated.find("\\tqc\\tx");
    ASSERT_NE(stops, std::string::npos);
    // Takes the run of tab stop control words up to the space that ends it. The editor's output
    // must contain this run unchanged, or the columns of the report would shift after an edit.
    const std::string columns = generated.substr(stops, generated.find(' ', stops) - stops);
    EXPECT_NE(text(report).find(columns), std::string::npos) << columns;

    // Edit, close, save, reopen: the edit is the result's text.
    const std::string file = path("rules.vrp");
    ASSERT_TRUE(doc->OnSaveDocument(QString::fromStdString(file)));
    std::unique_ptr<KVProject> saved = load(file);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->GetResultCount(), 1);
    EXPECT_EQ(std::string(saved->GetResult(0)->getText().c()), text(report));
}

TEST_F(ReportWindowTest, ASaveWithTheWindowOpenWritesWhatItShows) {
    // The window stays open, so the save itself has to fetch the text from the editor. It then
    // clears the modified mark, since the project now holds what is shown.
    type(QStringLiteral("Draft. "));
    const std::string file = path("open.vrp");
    ASSERT_TRUE(doc->OnSaveDocument(QString::fromStdString(file)));
    std::unique_ptr<KVProject> saved = load(file);
    ASSERT_TRUE(saved && saved->GetResultCount() == 1);
    EXPECT_NE(std::string(saved->GetResult(0)->getText().c()).find("Draft. Classify"),
              std::string::npos);
    ASSERT_TRUE(window());
    EXPECT_FALSE(window()->Edit()->document()->isModified());
}

TEST_F(ReportWindowTest, ANewResultsFontReformatsTheWholeTextButKeepsBold) {
    KVLogFont font = doc->GetProject()->GetWindowFont(KVProject::kResultsFont);
    std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
    std::strcpy(font.lfFaceName, "Courier New");
    // The height counts in tenths of a point with the sign ignored: -140 gives 14.0 points and,
    // further down, 120 gives 12.0.
    font.lfHeight = -140;
    doc->GetProject()->SetWindowFont(KVProject::kResultsFont, font);
    // Storing the font in the project is one step and telling the open windows another. The test
    // looks at the text only after both.
    doc->FontsChanged();
    QTextDocument* d = window()->Edit()->document();
    int bold = 0;
    // Visits each fragment of each block, because a single run left in the old family or size
    // would mean that the text was reformatted only in part.
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            EXPECT_EQ(f.fontFamilies().toStringList(), QStringList{"Courier New"});
            EXPECT_DOUBLE_EQ(f.fontPointSize(), 14.0);
            bold += f.fontWeight() == QFont::Bold;
        }
    EXPECT_GE(bold, 5); // the four criteria labels and the headings
    // A change of font is no edit. If it marked the document as modified, closing the window would
    // rewrite the report.
    EXPECT_FALSE(d->isModified());
    // A positive height counts by its size alone, as in the report it writes.
    font.lfHeight = 120;
    doc->GetProject()->SetWindowFont(KVProject::kResultsFont, font);
    doc->FontsChanged();
    EXPECT_DOUBLE_EQ(d->begin().begin().fragment().charFormat().fontPointSize(), 12.0);
}

TEST_F(ReportWindowTest, PrintsWithHeaderAndFooterAndStopsAtTheLastPage) {
    const std::string pdf = path("report.pdf");
    PrintJob::SetOutputFile(QString::fromStdString(pdf));
    EXPECT_TRUE(window()->OnCmdMsg(Cmd::FilePrint, nullptr));
    std::string printed = pdfText(pdf, "-layout");
    // The text extraction ends each page with a form feed, so counting them counts the pages: one
    // for the short report.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'), 1) << printed;
    EXPECT_NE(printed.find("Report"), std::string::npos);
    EXPECT_NE(printed.find(doc->GetTitle().toStdString()), std::string::npos);
    EXPECT_NE(printed.find("Classify tree nodes according to the criteria:"), std::string::npos);
    EXPECT_NE(printed.find("Root"), std::string::npos);

    // A long text: several pages, each numbered, and the job ends.
    std::string longText = "{\\rtf1\\ansi ";
    for (int i = 0; i < 400; ++i)
        longText += "line " + std::to_string(i) + "\\par ";
    longText += "last}";
    // Changing the report does not touch the open window, so OnInitialUpdate loads it anew before
    // printing. The second job writes to the same PDF path as the first.
    report->setText(longText.c_str());
    window()->OnInitialUpdate();
    EXPECT_TRUE(window()->OnCmdMsg(Cmd::FilePrint, nullptr));
    printed = pdfText(pdf, "-layout");
    const auto pages = std::count(printed.begin(), printed.end(), '\f');
    EXPECT_GT(pages, 3);
    EXPECT_LT(pages, 40);
    EXPECT_NE(printed.find("last"), std::string::npos);
    EXPECT_NE(printed.find(std::to_string(pages)), std::string::npos);
    PrintJob::SetOutputFile(QString());
}

TEST_F(ReportWindowTest, AnEditedReportReopensWithTheProjectAsItWasLeft) {
    type(QStringLiteral("Kept. "));
    // The path is read while the document is still open, as doc, view and report are not to be
    // used after the close.
    const std::string file = doc->GetPathName().toStdString();
    app->CloseAllDocuments(); // the close saves, with the window's edit
    // Lets the event loop run once, so that deletions still pending from the close are done before
    // the project is opened again.
    QTest::qWait(1);
    CVorelDoc* again = open(file);
    ASSERT_TRUE(again);
    auto* reopened =
        dynamic_cast<CReportView*>(again->Windows().FindWindow(WindowKind::Result, "Rules 1"));
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(reopened->Edit()->toPlainText().startsWith(QStringLiteral("Kept. Classify")));
    EXPECT_FALSE(reopened->Edit()->document()->isModified());
}

TEST_F(ReportWindowTest, AnEditTooLongForTheProjectIsRefusedAndTheSaveStillWorks) {
    const std::string before = text(report);
    // Inserted through the cursor in one step, as over a million key events would take far too
    // long.
    window()->Edit()->textCursor().insertText(QString(1100000, QLatin1Char('x')));
    prompts->requests.clear();
    const std::string file = path("long.vrp");
    ASSERT_TRUE(doc->OnSaveDocument(QString::fromStdString(file)));
    // The save succeeds as a whole and tells the refusal once. The project, in memory and in the
    // file, keeps the report text from before the edit.
    ASSERT_EQ(prompts->requests.size(), 1u);
    EXPECT_TRUE(prompts->texts()[0].startsWith(
        QStringLiteral("The edited report is longer than a project can keep")));
    EXPECT_EQ(text(report), before);
    std::unique_ptr<KVProject> saved = load(file);
    ASSERT_TRUE(saved && saved->GetResultCount() == 1);
    EXPECT_EQ(std::string(saved->GetResult(0)->getText().c()), before);
}

// Closing the window does not lose an edit the project cannot keep: the window stays with it,
// the refusal told once, until the edit is undone or shortened.
TEST_F(ReportWindowTest, AWindowWithAnEditTooLongStaysOpenUntilItIsShortened) {
    const std::string before = text(report);
    CReportEdit* edit = window()->Edit();
    QTextCursor cursor(edit->document());
    cursor.insertText(QString(1100000, QLatin1Char('x')));
    prompts->requests.clear();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The two ways to close, by command and by the window's own close, must both be refused,
        // each with one message more.
        if (attempt == 0)
            window()->OnCmdMsg(Cmd::FileClose, nullptr);
        else
            window()->Frame()->close();
        // If a refused close had still scheduled the window for deletion, it would be deleted here
        // and the next assertion would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(window()) << attempt;
        EXPECT_EQ(prompts->requests.size(), size_t(attempt + 1));
        EXPECT_FALSE(window()->Frame()->isHidden()) << attempt;
        EXPECT_EQ(window()->Edit()->toPlainText().count(QLatin1Char('x')), 1100000);
        EXPECT_EQ(text(report), before);
    }
    // Shortened, it closes and keeps what is left.
    cursor.setPosition(0);
    // The inserted text starts at position 0, so removing 1099990 of its 1100000 characters leaves
    // ten. Those ten are looked for in the report after the close, which now passes without a
    // third message.
    cursor.setPosition(1099990, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    close();
    EXPECT_FALSE(window());
    EXPECT_EQ(prompts->requests.size(), 2u);
    EXPECT_NE(text(report).find("xxxxxxxxxx"), std::string::npos);
}

TEST_F(ReportWindowTest, TheProjectWindowOpensAResultInItsWindowOnce) {
    // Closes the fixture's window first, so that the count of open result windows at the end
    // concerns "Rules 2" alone.
    close();
    KVReport* copy = new KVReport(doc->GetProject()->GetError(), 0, "Rules 2");
    copy->setText("{\\rtf1 Copied}");
    doc->GetProject()->AddResult(copy);
    // The report was added behind the view's back, so the view has to rebuild its items before the
    // new one can be found and opened.
    view->ItemsChanged();
    QTreeWidgetItem* results = view->Folder(ProjectItemKind::Results);
    ASSERT_EQ(results->childCount(), 2);
    // The second opening must find the window of the first, leaving a single result window.
    for (int twice = 0; twice < 2; ++twice)
        view->OpenItem(results->child(1));
    auto* opened =
        dynamic_cast<CReportView*>(doc->Windows().FindWindow(WindowKind::Result, "Rules 2"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Edit()->toPlainText(), QStringLiteral("Copied"));
    EXPECT_EQ(doc->Windows().OpenWindows(WindowKind::Result).size(), 1u);
}

} // namespace
