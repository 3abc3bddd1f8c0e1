// The import pages one by one: what they show, the objects page's edits, Order Values, the
// layout page's refusals; every page grabbed to a picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/import/CConvertAttributes.h"
#include "dialogs/import/CConvertDParameters.h"
#include "dialogs/import/CConvertFLParameters.h"
#include "dialogs/import/CConvertFile.h"
#include "dialogs/import/CConvertOutput.h"
#include "dialogs/import/CConvertType.h"
#include "dialogs/import/CImportWizard.h"
#include "dialogs/import/ImportIds.h"
#include "dialogs/import/ImportSources.h"
#include "import/KVDBImport.h"
#include "platform/CDialog.h"
#include "platform/CReportListCtrl.h"
#include "platform/VorelFlags.h"
#include "tests/app/DocumentFixture.h"
#include "tests/support/HeaderDrag.h"

namespace {

using Button = CPropertySheet::Button;

// Gives a test a wizard with the nine page kinds added below and drives it through its buttons. A
// reply that a page will ask for is queued in prompts.replies before the press that leads to the
// question, and messages are read back from prompts afterwards. The wizard holds the address of
// errors, so sheet is declared last: members are destroyed in reverse order and the wizard goes
// first.
struct ImportPagesTest : ::testing::Test {
    std::string dir = doctest::testDir();
    PromptLog prompts;
    KVError errors;
    std::unique_ptr<CImportWizard> sheet;

    void SetUp() override {
        // The switch is a global that other tests set to 1, so it is set here and not assumed.
        // Under 1 the project page is not walked, and tests below go on to that page.
        gSwitchDS = 0;
        RegisterImportTexts();
        sheet = std::make_unique<CImportWizard>(ImportIds::ImportCaption, &errors);
        // The pages are added in the order they are walked. The ODBC, table and fixed-length pages
        // are added too, so the roads below also prove that Next and Back pass over them.
        add<CConvertType>();
        add<CConvertFile>();
        add<CConvertOdbc>();
        add<CConvertTable>();
        add<CConvertDParameters>();
        add<CConvertFLParameters>();
        add<CConvertAttributes>();
        add<CConvertOutput>();
        add<CConvertProject>();
        sheet->resize(620, 520);
        sheet->Prepare();
    }
    // The page learns its sheet before it is added. It ends up among the sheet's Qt children,
    // where findChild finds it, so the sheet deletes it and nothing here does.
    template <class P> void add() {
        auto* p = new P;
        p->SetSheet(sheet.get());
        sheet->AddPage(p);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string source() {
        const std::string p = path("shop.csv");
        // Later checks lean on these rows: grade holds three different values in no alphabetical
        // order, with high twice; price mixes 1.5 with a plain 3; the last row has no date. The
        // file is written anew at each call.
        doctest::writeFile(p, "item,grade,price,when\n"
                              "tea,low,1.5,2020-01-02\ncoffee,high,2.25,2020-01-03\n"
                              "cocoa,mid,3,2020-01-04\ntea,high,1.5,\n");
        return p;
    }
    void grab(const char* name) {
        const QString file =
            QString::fromStdString(std::string(KV_TEST_BINARY_DIR) + "/import-" + name + ".png");
        // QPixmap::save gives false when the picture cannot be written, so a missing output folder
        // fails the test instead of passing unseen.
        EXPECT_TRUE(sheet->grab().save(file));
    }
    int page() const { return sheet->GetActivePage()->TemplateId(); }
    bool next() { return sheet->PressButton(Button::ButtonNext); }
    // Ends on the delimited layout page with shop.csv open. The ASSERT macros return from the
    // function they stand in, so this must stay void, and a failure here ends the helper but not
    // the test that called it.
    void toLayout() {
        Prompt::Reply file;
        file.path = QString::fromStdString(source());
        // Queued before the first Next because the file page asks for its file when it is first
        // shown. The second Next leaves the file page, which opens the file.
        prompts.replies.push_back(file);
        ASSERT_TRUE(next());
        ASSERT_TRUE(next());
        ASSERT_EQ(page(), ImportIds::DelimitedPage);
    }
    // Null unless the objects page is the active one, so the callers get there first and assert
    // the press that leads to it.
    CConvertAttributes* objects() {
        return dynamic_cast<CConvertAttributes*>(sheet->GetActivePage());
    }
    // Replaces the selection: the old one is cleared, then the rows are added one at a time. The
    // index names column 0 alone, and the Rows flag widens it to the whole row.
    void select(std::initializer_list<int> rows) {
        CReportListCtrl* list = objects()->List();
        list->selectionModel()->clearSelection();
        for (int r : rows)
            list->selectionModel()->select(list->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

TEST_F(ImportPagesTest, EveryPageOfTheTextRoadIsGrabbed) {
    grab("1-type");
    toLayout();
    grab("3-layout");
    // toLayout() runs past the file page, so its picture is taken on the way back. The next two
    // presses then go file, layout, objects.
    sheet->PressButton(Button::ButtonBack);
    grab("2-file");
    ASSERT_TRUE(next());
    ASSERT_TRUE(next());
    ASSERT_EQ(page(), ImportIds::ObjectsPage);
    select({1});
    grab("4-objects");
    ASSERT_TRUE(next());
    grab("5-output");
    ASSERT_TRUE(next());
    EXPECT_EQ(page(), ImportIds::ProjectPage);
    grab("6-project");
}

TEST_F(ImportPagesTest, TheLayoutPageShowsTheFileAndRefusesWhatTheReaderCannotUse) {
    toLayout();
    auto* text = dynamic_cast<CConvertDParameters*>(sheet->GetActivePage());
    auto* overview = FindControl(text, ImportIds::Overview);
    // The text is read as a Qt property, so the test need not know the class of the control.
    EXPECT_TRUE(overview->property("plainText").toString().startsWith("item,grade,price"));
    auto* lines = static_cast<QLineEdit*>(FindControl(text, ImportIds::ScannedLines));
    // Thirteen digits do not fit a 32-bit int, whose largest value is 2147483647, so the page
    // refuses to be left. The 0 set afterwards is valid and stands for the whole file.
    lines->setText("1234567890123");
    EXPECT_FALSE(next());
    EXPECT_TRUE(prompts.texts().last().startsWith("Scanned lines must be"));
    lines->setText("0");
    // A schema.ini the user made read-only is not replaced: the layout is used all the same,
    // and a note beside the buttons says it is not remembered.
    doctest::writeFile(path("schema.ini"), "[other.csv]\nFormat=TabDelimited\n");
    std::filesystem::permissions(path("schema.ini"), std::filesystem::perms::owner_read);
    // The count is taken before the press so that the check after it can show that no message box
    // came up: the news goes into the sheet's note alone.
    const size_t asked = prompts.requests.size();
    EXPECT_TRUE(next());
    EXPECT_EQ(page(), ImportIds::ObjectsPage);
    EXPECT_EQ(prompts.requests.size(), asked);
    EXPECT_TRUE(sheet->Note().contains("not remembered"));
    EXPECT_TRUE(sheet->Note().contains(QString::fromStdString(path("schema.ini"))));
    EXPECT_EQ(doctest::readFile(path("schema.ini")), "[other.csv]\nFormat=TabDelimited\n");
    grab("4-objects-with-note");
    // File permissions outlast the test, unlike the fixture's members, so the change is undone by
    // hand.
    std::filesystem::permissions(path("schema.ini"), std::filesystem::perms::owner_all);
}

TEST_F(ImportPagesTest, TypesAndMiningChangeTheImporterAtOnce) {
    toLayout();
    ASSERT_TRUE(next());
    CConvertAttributes* page = objects();
    KVDBImport* importer = sheet->Importer();
    ASSERT_EQ(page->List()->GetItemCount(), 4);
    // Row 2 is price, and column 1 of the list holds the type. The values 1.5, 2.25, 3 and 1.5
    // make it Real even though one of them has no decimals.
    EXPECT_EQ(page->List()->GetRowData(2)->value(1), "Real");
    EXPECT_FALSE(page->OrderButton()->isEnabled());
    // Two rows of different types: the type field is empty; a type chosen applies to both.
    select({0, 2});
    EXPECT_EQ(page->TypeCombo()->currentIndex(), -1);
    page->ApplyType(ImportIds::CmdOrdered);
    // The importer is asked straight after ApplyType, with no Next between, since the page writes
    // its edits through at once. Type 1 is the one the list shows as "Ordered Symbolic".
    EXPECT_EQ(importer->getAttType(0), 1);
    EXPECT_EQ(page->List()->GetRowData(0)->value(1), "Ordered Symbolic");
    select({0});
    // Ordering values makes sense for one ordered object: the button was off before any type was
    // changed and comes on with row 0 selected alone.
    EXPECT_TRUE(page->OrderButton()->isEnabled());
    // Nothing mined: Next is refused.
    select({0, 1, 2, 3});
    page->ApplyMine("No");
    EXPECT_FALSE(next());
    EXPECT_EQ(prompts.texts().last(), "At least one object must be selected for mining.");
    // One mined object is enough. Putting back only row 3 lets the Next that was just refused go
    // through.
    select({3});
    page->ApplyMine("Yes");
    EXPECT_TRUE(importer->isIncluded(3));
    EXPECT_TRUE(next());
}

TEST_F(ImportPagesTest, DraggedWidthsAreKeptAndATitleClickLeavesTheOrder) {
    toLayout();
    ASSERT_TRUE(next());
    CConvertAttributes* page = objects();
    CReportListCtrl* list = page->List();
    sheet->show();
    QApplication::processEvents();
    DragColumnDivider(list->header(), 0, 25);
    // Pending layout work runs before the widths are read, so a page that put its own widths back
    // would be caught.
    QApplication::processEvents();
    EXPECT_EQ(list->ColumnWidths()[0], 155);
    EXPECT_EQ(list->ColumnWidths()[1], 63);

    // The page does not sort: its rows stay in the source's order.
    QStringList before;
    // The rows read item, grade, price, when. Sorted by name, grade would come before item, so a
    // sort set off by the click could not go unnoticed.
    for (int r = 0; r < list->GetItemCount(); ++r)
        before << list->GetRowData(r)->value(0);
    // The click lands ten pixels inside the first title, at half its height, clear of the divider
    // on its right edge; on the divider it would be taken for a resize.
    QTest::mouseClick(
        list->header()->viewport(), Qt::LeftButton, {},
        QPoint(list->header()->sectionViewportPosition(0) + 10, list->header()->height() / 2));
    QStringList after;
    for (int r = 0; r < list->GetItemCount(); ++r)
        after << list->GetRowData(r)->value(0);
    EXPECT_EQ(after, before);
    sheet->hide();
}

TEST_F(ImportPagesTest, OrderValuesKeepsTheOrderLeft) {
    toLayout();
    ASSERT_TRUE(next());
    select({1});
    objects()->ApplyType(ImportIds::CmdOrdered);
    KVDBImport* importer = sheet->Importer();
    {
        // The block destroys this dialog before the next one is made, so the order seen by the
        // second can come only from the importer.
        COrderValuesDialog dialog(importer, "grade", sheet.get());
        dialog.OnInitDialog();
        QListWidget* values = dialog.Values();
        // Four records but three values, as high occurs twice.
        ASSERT_EQ(values->count(), 3);
        EXPECT_EQ(values->item(0)->text(), "high"); // first shown in alphabetical order
        EXPECT_FALSE(FindControl(&dialog, ImportIds::MoveUp)->isEnabled());
        values->item(1)->setSelected(true); // low
        EXPECT_TRUE(FindControl(&dialog, ImportIds::MoveUp)->isEnabled());
        // The list goes from high, low, mid to low, high, mid. Moving mid up one place afterwards
        // gives low, mid, high, the order expected at the end.
        dialog.Move(ImportIds::MoveTop);
        // Cleared so that the next move takes mid alone.
        values->clearSelection();
        values->item(2)->setSelected(true); // mid
        dialog.Move(ImportIds::MoveUp);
        dialog.resize(360, 260);
        EXPECT_TRUE(dialog.grab().save(
            QString::fromStdString(std::string(KV_TEST_BINARY_DIR) + "/import-7-order.png")));
        // Accepting the dialog is the step that hands the order to the importer, where the second
        // dialog finds it.
        dialog.OnOK();
    }
    COrderValuesDialog again(importer, "grade", sheet.get());
    again.OnInitDialog();
    QStringList shown;
    for (int i = 0; i < again.Values()->count(); ++i)
        shown << again.Values()->item(i)->text();
    EXPECT_EQ(shown, (QStringList{"low", "mid", "high"}));
}

TEST_F(ImportPagesTest, TheSpssRoadPassesOverTheTextPagesBothWays) {
    const std::string file = path("count49.sav");
    // copy_file throws when the target already exists, so the test needs a folder that does not
    // hold this file yet.
    std::filesystem::copy_file(std::string(KV_TEST_DATA_DIR) + "/spss/count49.sav", file);
    // Row 1 of the type list is SPSS; row 0, delimited text, is what the other tests get without
    // choosing.
    sheet->findChild<CConvertType*>()->List()->setCurrentRow(1);
    Prompt::Reply reply;
    reply.path = QString::fromStdString(file);
    prompts.replies.push_back(reply);
    // The two presses go type, file, objects. For this kind there is no layout page to stop on,
    // and Back from the objects page returns straight to the file page.
    ASSERT_TRUE(next());
    ASSERT_TRUE(next());
    EXPECT_EQ(page(), ImportIds::ObjectsPage);
    ASSERT_TRUE(sheet->PressButton(Button::ButtonBack));
    EXPECT_EQ(page(), ImportIds::FilePage);
    // Coming back to the type page and choosing again makes a new importer.
    ASSERT_TRUE(sheet->PressButton(Button::ButtonBack));
    prompts.replies.push_back(reply);
    ASSERT_TRUE(next());
    EXPECT_NE(sheet->Importer(), nullptr);
    EXPECT_EQ(sheet->Importer()->getDBType(), kImportSPSS);
}

TEST_F(ImportPagesTest, AFileThatCannotBeOpenedKeepsTheFilePage) {
    Prompt::Reply reply;
    reply.path = QString::fromStdString(path("missing.csv"));
    prompts.replies.push_back(reply);
    // The first Next only leaves the type page, so it succeeds with a file that does not exist.
    // The file is opened on leaving the file page, which is where the refusal comes.
    ASSERT_TRUE(next());
    EXPECT_FALSE(next());
    EXPECT_EQ(page(), ImportIds::FilePage);
    auto* name = static_cast<QLineEdit*>(FindControl(sheet->GetActivePage(), ImportIds::FileName));
    // An empty name is caught with a message of its own, without an attempt to open anything.
    name->clear();
    EXPECT_FALSE(next());
    EXPECT_EQ(prompts.texts().last(), "First give a file name.");
}

TEST_F(ImportPagesTest, TheTypePageIsChosenWithTheMouseAndLeftWithReturn) {
    sheet->show();
    QApplication::processEvents();
    QListWidget* list = sheet->findChild<CConvertType*>()->List();
    // Row 1 comes first so that the click on row 0 is a real change. The loop ends on delimited
    // text, which is the kind the importer must have after Return.
    for (int row : {1, 0}) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
        EXPECT_TRUE(list->item(row)->isSelected());
        EXPECT_EQ(sheet->WizardButtons(), CPropertySheet::Next) << "row " << row;
    }
    // The key goes to the list, not to a button, and still has to act as Next.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(page(), ImportIds::FilePage);
    EXPECT_EQ(sheet->Importer()->getDBType(), kImportText);
    sheet->hide();
}

TEST_F(ImportPagesTest, TheOverviewShowsFiveWholeLines) {
    // Far longer than the overview is wide, so a line that was cut or wrapped into the text would
    // show in the comparison.
    const std::string wide(600, 'w');
    doctest::writeFile(path("short.csv"), "a,b\n" + wide + ",1\n");
    Prompt::Reply file;
    file.path = QString::fromStdString(path("short.csv"));
    prompts.replies.push_back(file);
    ASSERT_TRUE(next());
    ASSERT_TRUE(next());
    ASSERT_EQ(page(), ImportIds::DelimitedPage);
    QString shown =
        FindControl(sheet->GetActivePage(), ImportIds::Overview)->property("plainText").toString();
    // Six pieces make five lines: the two of the file, three empty ones, and the empty text after
    // the fifth line break. Carriage returns are dropped first, so either kind of line end passes.
    EXPECT_EQ(shown.remove('\r').split('\n'),
              (QStringList{"a,b", QString::fromStdString(wide) + ",1", "", "", "", ""}));
}

TEST_F(ImportPagesTest, OrderValuesFirstSortsLetterCaseAside) {
    doctest::writeFile(path("grades.csv"), "grade,n\nmid,1\nLow,2\nhigh,3\nmid,4\n");
    Prompt::Reply file;
    file.path = QString::fromStdString(path("grades.csv"));
    prompts.replies.push_back(file);
    ASSERT_TRUE(next());
    ASSERT_TRUE(next());
    ASSERT_TRUE(next());
    select({0});
    objects()->ApplyType(ImportIds::CmdOrdered);
    COrderValuesDialog dialog(sheet->Importer(), "grade", sheet.get());
    dialog.OnInitDialog();
    QStringList shown;
    for (int i = 0; i < dialog.Values()->count(); ++i)
        shown << dialog.Values()->item(i)->text();
    // By plain character codes Low would come first, since capital letters precede small ones. The
    // expected order puts it between high and mid.
    EXPECT_EQ(shown, (QStringList{"high", "Low", "mid"}));
}

TEST_F(ImportPagesTest, EveryPageOfBothWizardsHasTheOneWizardSize) {
    sheet->show();
    const QSize size = sheet->size();
    EXPECT_EQ(size, sheet->WizardSize());
    // Every page of the sheet fits, shown or passed over.
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
        // A page that is passed over is never laid out, so what it needs is compared with the room
        // the active page has.
        const QSize need = sheet->GetPage(i)->minimumSizeHint();
        EXPECT_LE(need.width(), sheet->GetActivePage()->width()) << i;
        EXPECT_LE(need.height(), sheet->GetActivePage()->height()) << i;
    }
    std::vector<QSize> seen;
    // Notes the size of a wizard and checks its active page. Events are processed first, so that a
    // resize caused by the page change has happened by the time the size is read.
    auto look = [&](CPropertySheet& s) {
        QApplication::processEvents();
        seen.push_back(s.size());
        // The page asks for no more room than the wizard gives it.
        const QSize need = s.GetActivePage()->minimumSizeHint();
        EXPECT_LE(need.width(), s.GetActivePage()->width()) << s.GetActivePage()->TemplateId();
        EXPECT_LE(need.height(), s.GetActivePage()->height()) << s.GetActivePage()->TemplateId();
    };
    look(*sheet);
    Prompt::Reply file;
    file.path = QString::fromStdString(source());
    prompts.replies.push_back(file);
    // Five presses lead from type through file, layout, objects and output to project. With the
    // look taken before the loop, six sizes are noted here.
    for (int step = 0; step < 5; ++step) {
        ASSERT_TRUE(next()) << step;
        look(*sheet);
    }
    EXPECT_EQ(page(), ImportIds::ProjectPage);
    sheet->hide();
    // The shorter wizard a text file given to File > Open runs.
    CImportWizard shorter(ImportIds::ImportCaption, &errors);
    for (CConvertPage* p :
         std::initializer_list<CConvertPage*>{new CConvertDParameters, new CConvertAttributes,
                                              new CConvertOutput, new CConvertProject}) {
        p->SetSheet(&shorter);
        shorter.AddPage(p);
    }
    // This wizard has neither a type nor a file page, so the test does their work: it picks the
    // kind, which makes the importer, then opens the file. Both come before Prepare, which shows
    // the layout page.
    ASSERT_TRUE(shorter.SelectSourceType(kImportText));
    shorter.Importer()->setOldDatabasePath(source().c_str());
    ASSERT_EQ(shorter.Importer()->openFile(source().c_str()), 0);
    shorter.Prepare();
    shorter.show();
    look(shorter);
    shorter.hide();
    for (const QSize& s : seen)
        EXPECT_EQ(s, size);
}

// A dBase III table of one character field, written byte by byte.
std::string dbfBytes(const std::string& field, const std::vector<std::string>& values) {
    // Values may have at most 8 characters: with more, the subtraction in the padding below would
    // wrap round to a huge size. The field name must stay short of byte 11, where the type is
    // stored.
    const int width = 8;
    std::string b(32, '\0');
    b[0] = 3;
    b[4] = char(values.size());
    // 32 bytes of file header, 32 for the single field and 1 for the carriage return that ends the
    // field list make 65.
    b[8] = char(32 + 32 + 1); // header length
    // A record begins with a one-byte deletion mark, which gives 9 bytes. The value "12" is
    // written as a blank for "not deleted", the two digits and six blanks.
    b[10] = char(1 + width);  // record length
    std::string d(32, '\0');
    d.replace(0, field.size(), field);
    d[11] = 'C';
    d[16] = char(width);
    b += d + '\r';
    for (const std::string& v : values)
        b += ' ' + v + std::string(size_t(width) - v.size(), ' ');
    return b + '\x1a';
}

TEST_F(ImportPagesTest, TablesNamedAfterFilesShowAsTheFileSystemNamesThem) {
    // A folder of dBase files: one named in several scripts, one whose name is not UTF-8.
    const std::string named = "michał я 表", latin = "caf\xe9";
    doctest::writeFile(path(named + ".dbf"), dbfBytes("CITY", {"Lyon"}));
    // The two tables have different fields, so the attribute name read at the end tells which file
    // was really opened.
    doctest::writeFile(path(latin + ".dbf"), dbfBytes("PRICE", {"12", "13"}));
    CImportWizard wizard(ImportIds::ImportCaption, &errors);
    for (CConvertPage* p : std::initializer_list<CConvertPage*>{
             new CConvertFile, new CConvertTable, new CConvertAttributes, new CConvertOutput}) {
        p->SetSheet(&wizard);
        wizard.AddPage(p);
    }
    ASSERT_TRUE(wizard.SelectSourceType(kImportDBase3));
    // The file page asks for its file as it is first shown.
    Prompt::Reply file;
    file.path = QFile::decodeName(QByteArray::fromStdString(path(named + ".dbf")));
    prompts.replies.push_back(file);
    wizard.Prepare();
    ASSERT_TRUE(wizard.PressButton(Button::ButtonNext)) << prompts.texts().join("\n").toStdString();
    ASSERT_EQ(wizard.GetActivePage()->TemplateId(), ImportIds::TablePage);
    auto* list =
        static_cast<QListWidget*>(FindControl(wizard.GetActivePage(), ImportIds::TableList));
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    // Sorted because the order in which a folder's files are listed is not what is tested.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QFile::decodeName(QByteArray::fromStdString(latin)),
                                  QString::fromUtf8(named)}));
    // The name that does not come back from its text, clicked, opens all the same.
    wizard.show();
    QApplication::processEvents();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() != QString::fromUtf8(named))
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(i)).center());
    EXPECT_NE(list->currentItem()->text(), QString::fromUtf8(named));
    ASSERT_TRUE(wizard.PressButton(Button::ButtonNext)) << prompts.texts().join("\n").toStdString();
    wizard.hide();
    EXPECT_EQ(wizard.GetActivePage()->TemplateId(), ImportIds::ObjectsPage);
    ASSERT_EQ(wizard.Importer()->getAttCount(), 1);
    EXPECT_STREQ(wizard.Importer()->getAttName(0), "PRICE");
}

} // namespace
