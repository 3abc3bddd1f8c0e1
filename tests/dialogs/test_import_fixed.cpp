// The fixed-width page on its own: its schema.ini columns, its column list and its Next.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "dialogs/import/CConvertAttributes.h"
#include "dialogs/import/CConvertFLParameters.h"
#include "dialogs/import/CImportWizard.h"
#include "dialogs/import/FixedSchema.h"
#include "dialogs/import/ImportIds.h"
#include "dialogs/import/ImportSources.h"
#include "import/KVDBImport.h"
#include "platform/CDialog.h"
#include "platform/CProfileFile.h"
#include "platform/CReportListCtrl.h"
#include "tests/app/DocumentFixture.h"
#include "tests/support/HeaderDrag.h"

namespace {

// Col3 has width 0, so reading ends there and the sound Col4 is not taken either: two columns, not
// three. Skipping only the bad one would shift every later column to the wrong place in the
// record.
TEST(FixedSchema, ColumnsReadUpToTheFirstNotUnderstoodAndWrittenBack) {
    CProfileFile schema;
    schema.Parse("[f.txt]\nCol1=Id Integer Width 5\nCol2=Name Char Width 20\n"
                 "Col3=Bad Char Width 0\nCol4=Late Char Width 3\n");
    const std::vector<FixedColumn> columns = FixedSchema::ReadColumns(schema, "f.txt");
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0], (FixedColumn{"Id", "5", "Numeric"}));
    EXPECT_EQ(columns[1], (FixedColumn{"Name", "20", "Text"}));
    // A width must be plain digits. Letters, no width at all and a leading sign each make the
    // first column unreadable, which leaves an empty list.
    for (const char* bad :
         {"Col1=A Char Width x\n", "Col1=A Char Width\n", "Col1=A Char Width +4\n"}) {
        CProfileFile s;
        s.Parse(QByteArray("[f.txt]\n") + bad);
        EXPECT_TRUE(FixedSchema::ReadColumns(s, "f.txt").empty()) << bad;
    }
    // Driver type names are matched whatever their case, and several of them share one name on the
    // page.
    EXPECT_EQ(FixedSchema::TypeName("DATETIME"), "Date/Time");
    EXPECT_EQ(FixedSchema::TypeName("short"), "Numeric");
    EXPECT_EQ(FixedSchema::DriverType("Date/Time"), "DateTime");

    QTemporaryDir dir;
    CProfileFile file(dir.filePath("schema.ini"));
    ASSERT_TRUE(file.Load());
    // An entry that Write() does not produce, put there to show whether old keys survive.
    ASSERT_TRUE(file.SetValue("f.txt", "Stale", "x"));
    FixedLayout layout;
    layout.columns = columns;
    ASSERT_TRUE(FixedSchema::Write(file, "f.txt", layout));
    // Id was read as Integer but goes back as Float: the page knows only Numeric, so the driver's
    // finer type is lost on the way.
    EXPECT_EQ(file.Value("f.txt", "col1"), "Id Float Width 5");
    EXPECT_EQ(file.Value("f.txt", "col2"), "Name Char Width 20");
    EXPECT_EQ(file.Value("f.txt", "Format"), "FixedLength");
    // Starts as true so that the check passes only if Value() itself reports the key as absent.
    bool found = true;
    file.Value("f.txt", "Stale", &found);
    EXPECT_FALSE(found); // the whole section is replaced
}

// Check() gives the id of the message to show, or 0 when the columns can be written. A name with a
// space is refused because a column is one line of words, as in "Id Float Width 5", and the name
// would run into the type.
TEST(FixedSchema, ColumnsThatWouldBreakTheFileAreRefused) {
    FixedLayout l;
    EXPECT_EQ(FixedSchema::Check(l), ImportIds::NoColumns);
    l.columns = {{"two words", "3", "Text"}};
    EXPECT_EQ(FixedSchema::Check(l), ImportIds::BadColumnName);
    l.columns = {{"ok", "0", "Text"}};
    EXPECT_EQ(FixedSchema::Check(l), ImportIds::BadWidth);
    l.columns = {{"ok", "4", "Text"}};
    EXPECT_EQ(FixedSchema::Check(l), 0u);
}

struct FixedPageTest : ::testing::Test {
    std::string dir = doctest::testDir();
    PromptLog prompts;
    KVError errors;
    // The comma expression registers the texts before the sheet is built with its caption. The
    // sheet is declared after the error object it points to, so it is also destroyed before it.
    CImportWizard sheet{(RegisterImportTexts(), ImportIds::ImportCaption), &errors};
    CConvertFLParameters* page = new CConvertFLParameters;

    // Each page gets its sheet before it is added, and both files and the source path are in place
    // before Prepare(). The objects page comes second so that Next has somewhere to go. Each data
    // line is 5 + 10 characters, matching the two widths in schema.ini.
    void SetUp() override {
        page->SetSheet(&sheet);
        sheet.AddPage(page);
        auto* objects = new CConvertAttributes;
        objects->SetSheet(&sheet);
        sheet.AddPage(objects);
        doctest::writeFile(dir + "/f.txt", "Id   Name      \n1    tea       \n2    coffee    \n");
        doctest::writeFile(dir + "/schema.ini",
                           "[f.txt]\nColNameHeader=True\nCol1=Id Integer Width 5\n"
                           "Col2=Name Char Width 10\n");
        ASSERT_TRUE(sheet.SelectSourceType(kImportFixedText));
        const std::string source = dir + "/f.txt";
        sheet.Importer()->setOldDatabasePath(source.c_str());
        sheet.resize(560, 600);
        sheet.Prepare();
    }
    // Replaces the selection. Rows are added one by one with Select, as ClearAndSelect would keep
    // only the last of them.
    void select(std::initializer_list<int> rows) {
        page->List()->selectionModel()->clearSelection();
        for (int r : rows)
            page->List()->selectionModel()->select(page->List()->model()->index(r, 0),
                                                   QItemSelectionModel::Select |
                                                       QItemSelectionModel::Rows);
    }
    QLineEdit* edit(int id) { return static_cast<QLineEdit*>(FindControl(page, id)); }
};

TEST_F(FixedPageTest, ListsTheSchemaColumnsAndEditsThem) {
    ASSERT_EQ(sheet.GetActivePage(), page);
    ASSERT_EQ(page->List()->GetItemCount(), 2);
    EXPECT_EQ(*page->List()->GetRowData(0), (QStringList{"Id", "5", "Numeric"}));
    EXPECT_TRUE(sheet.grab().save(
        QString::fromStdString(std::string(KV_TEST_BINARY_DIR) + "/import-8-fixed.png")));
    sheet.show();
    // The events let the shown window settle before the drag, and those after it let the new width
    // be recorded.
    QApplication::processEvents();
    DragColumnDivider(page->List()->header(), 1, 20);
    QApplication::processEvents();
    EXPECT_EQ(page->List()->ColumnWidths()[1], 68); // recorded once the divider is let go
    sheet.hide();
    auto* add = static_cast<QPushButton*>(FindControl(page, ImportIds::AddColumn));
    // A name already listed cannot be added.
    page->m_name = "Id";
    page->m_width = "3";
    page->m_type = "Text";
    page->UpdateData(false);
    EXPECT_FALSE(add->isEnabled());
    // The row is selected before the fields are filled, because a selection writes that row's
    // values into them.
    select({1});
    page->m_name = "Extra";
    page->m_width = "3";
    page->m_type = "Text";
    page->UpdateData(false);
    EXPECT_TRUE(add->isEnabled());
    // Row 1 is selected, so the list becomes Id, Extra, Name.
    page->OnAdd(); // before the selected row
    EXPECT_EQ(page->List()->GetRowData(1)->value(0), "Extra");
    // Rows of equal width show it; different ones an empty field; Change sets only the type.
    select({0, 2});
    // Id is 5 wide and Name 10, so no single width can be shown. The empty field then tells
    // OnChange() to leave both widths alone.
    EXPECT_EQ(page->m_width, "");
    page->m_type = "Date/Time";
    page->UpdateData(false);
    page->OnChange();
    EXPECT_EQ(*page->List()->GetRowData(0), (QStringList{"Id", "5", "Date/Time"}));
    EXPECT_EQ(*page->List()->GetRowData(2), (QStringList{"Name", "10", "Date/Time"}));
    select({1});
    page->OnRemove();
    EXPECT_EQ(page->List()->GetItemCount(), 2);
}

TEST_F(FixedPageTest, NextWithoutColumnsIsRefusedAndWritesNothing) {
    select({0, 1});
    page->OnRemove();
    EXPECT_FALSE(sheet.PressButton(CPropertySheet::ButtonNext));
    EXPECT_EQ(prompts.texts().last(), "You must define at least one column width.");
    // The old text is looked for exactly: a write would have turned "Col1" into "col1" and Integer
    // into Float.
    EXPECT_NE(doctest::readFile(dir + "/schema.ini").find("Col1=Id Integer Width 5"),
              std::string::npos);
}

TEST_F(FixedPageTest, NextWritesTheSectionAndReadsTheObjects) {
    select({1});
    page->m_type = "Text";
    page->UpdateData(false);
    // The result is kept and the file read before it is asserted, so the schema is checked even
    // when the step to the objects page fails.
    const bool moved = sheet.PressButton(CPropertySheet::ButtonNext);
    const std::string schema = doctest::readFile(dir + "/schema.ini");
    EXPECT_NE(schema.find("col1=Id Float Width 5"), std::string::npos) << schema;
    EXPECT_NE(schema.find("Format=FixedLength"), std::string::npos);
    ASSERT_TRUE(moved) << prompts.texts().join("|").toStdString();
    EXPECT_EQ(sheet.Importer()->getAttCount(), 2);
}

} // namespace
