/*
 * Imports tables of several kinds through the data-access layer and checks both the data files
 * made and the refusals. A typical test writes a source into a scratch folder, opens it, converts
 * it, then opens the target with the importer's attribute array and compares codes, ranges and
 * unknown values. The failure tests look at the return code, the messages and, for conversions,
 * that no file stays behind. Two pieces of state outlive a single run: the count of open row
 * readers, and the workbook reader's start hook and silence limit, which the test that changes
 * them sets again at its end.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DaoTestSource.h"
#include "ImportTestFiles.h"
#include "data/KVDataBase.h"
#include "import/dao/KVDaoXls.h"

#ifdef KV_HAVE_SHAPELIB
#include <shapefil.h>
#endif

namespace {

// A table of n rows (an integer and a text column) whose count query says what the test
// wants, as a table that grows or shrinks between the two queries would.
class ChangingTable : public KVDaoFileDatabase {
public:
    // With the default failAt of -1 no row fails, because the row counter starts at 0 and just
    // grows.
    ChangingTable(int rows, int counted, int failAt = -1)
        : m_rows(rows), m_counted(counted), m_failAt(failAt) {}
    static inline int openRows = 0; // row readers alive now
    void Open(const std::string&) override { m_open = true; }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    std::vector<KVDaoTableInfo> GetTableDefs() override { return {{"t", 0}}; }
    std::vector<KVDaoFieldInfo> GetFields(const std::string& table) override {
        if (table != "t") throw KVDaoException("no such table");
        return {{"n", kDaoLong}, {"s", kDaoText}};
    }
    std::unique_ptr<KVDaoRecordset> OpenRecordset(const KVDaoQuery& q) override {
        // The count comes from m_counted and not from the rows, which is how the two can disagree.
        // Other queries go to the base class.
        if (q.kind == KVDaoQuery::kCount)
            return std::make_unique<KVDaoMemoryRecordset>(
                std::vector<std::vector<KVDaoVariant>>{{KVDaoVariant::integer(m_counted)}});
        return KVDaoFileDatabase::OpenRecordset(q);
    }

protected:
    class Counting : public Rows {
    public:
        // The constructor adds one and the destructor takes one away, so openRows is back at 0
        // once the readers are destroyed, also when an exception unwinds past them.
        Counting(int n, int failAt) : m_n(n), m_failAt(failAt) { ++openRows; }
        ~Counting() override { --openRows; }
        bool Next(std::vector<KVDaoVariant>& row) override {
            // Checked before the end of the table: with 10 rows and failAt 7, rows 0 to 6 are
            // delivered and the eighth call throws.
            if (m_at == m_failAt) throw KVDaoException("the engine failed");
            if (m_at >= m_n) return false;
            row = {KVDaoVariant::integer(m_at), KVDaoVariant::text(m_at % 2 ? "odd" : "even")};
            ++m_at;
            return true;
        }
        int m_n, m_failAt, m_at = 0;
    };
    std::unique_ptr<Rows> ReadTable(const std::string& table) override {
        // Called for its exception: a table name other than "t" throws before a reader is made.
        GetFields(table);
        return std::make_unique<Counting>(m_rows, m_failAt);
    }

private:
    int m_rows, m_counted, m_failAt;
    bool m_open = false;
};

struct ChangingRun : DaoRun {
    ChangingRun(int rows, int counted, int failAt = -1) : DaoRun(kImportODBC, "", 0) {
        // The test's table takes the place of the importer's own data base, and this must happen
        // before open(). The source name "src" does not matter, as ChangingTable::Open ignores it.
        importer->setImportDatabase(std::make_unique<ChangingTable>(rows, counted, failAt));
        EXPECT_EQ(open("src", "t"), 0);
    }
};

TEST(DaoConversion, RecordsMustMatchTheCountInTheHeader) {
    ScratchDir dir;
    // The table has 5 rows, so 4 stands for one that grew after it was counted and 6 for one that
    // shrank.
    for (int counted : {4, 6}) {
        ChangingRun run(5, counted);
        EXPECT_EQ(run.convert(dir.file("out.vrd")), KVDBConversion::kSourceChanged) << counted;
        EXPECT_EQ(run.error.getMessages().getCount(), 1);
    }
    // A refused conversion must not leave a partial data file behind.
    EXPECT_EQ(dir.files().size(), 0u);
    ChangingRun run(5, 5);
    ASSERT_EQ(run.convert(dir.file("out.vrd")), 0) << run.messages();
    KVError e;
    KVDataBase db(&e);
    ASSERT_EQ(db.create(*run.importer->getAttributeArray(), dir.file("out.vrd").c_str()), 0);
    EXPECT_EQ(db.getExamplesNumber(0), 5);
}

TEST(DaoConversion, AnEngineErrorClosesTheRecordsetAndIsReported) {
    ScratchDir dir;
    ChangingRun run(10, 10, 7);
    EXPECT_EQ(run.convert(dir.file("out.vrd")), KVDBConversion::kError);
    // The reader was alive when it threw, so a count above 0 here would mean that the error path
    // kept it open.
    EXPECT_EQ(ChangingTable::openRows, 0);
    ASSERT_EQ(run.error.getMessages().getCount(), 1);
    EXPECT_NE(run.messages().find("the engine failed"), std::string::npos);
    EXPECT_EQ(dir.files().size(), 0u);
}

TEST(DaoConversion, AFailedWriteStopsThePass) {
    ScratchDir dir;
    // Even at one byte a row, 20000 rows go past the limit of 4096 bytes set below.
    ChangingRun run(20000, 20000);
    // The steps of convert() are taken one by one, so that the limit is in force for
    // CreateDataFile alone.
    run.makeConversion();
    ASSERT_EQ(run.conversion->CompleteAttributeArray(), 0);
    // A file-size limit makes the data file's writes fail as a full disk would.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the process.
    // The hard limit keeps its value, because an ordinary process could not raise it again
    // afterwards.
    struct rlimit small = {4096, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    int r = run.conversion->CreateDataFile(dir.file("out.vrd").c_str());
    // Restored before the checks: a failing ASSERT returns at once and would leave the limit on
    // for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(r, KVDBConversion::kWriteError);
    ASSERT_EQ(run.error.getMessages().getCount(), 1);
    EXPECT_STREQ(run.error.getMessages()[0], "An error occured while writing the new project.");
    EXPECT_EQ(dir.files().size(), 0u);
}

// A worksheet written record by record: type, length, then the record's bytes.
struct Worksheet {
    std::string bytes;
    // Type and length are two bytes each, low byte first: type 0x0F with 10 bytes of data starts
    // 0F 00 0A 00. Data longer than 65535 bytes would not fit the length.
    void record(uint16_t type, const std::string& data) {
        bytes += static_cast<char>(type & 0xFF);
        bytes += static_cast<char>(type >> 8);
        bytes += static_cast<char>(data.size() & 0xFF);
        bytes += static_cast<char>(data.size() >> 8);
        bytes += data;
    }
    // Five bytes that start each cell record: format, column and row, the last two low byte first.
    // The row's high byte is fixed at 0, so rows above 255 cannot be written.
    static std::string place(int column, int row) {
        std::string p(1, '\xFF'); // the format byte
        p += {static_cast<char>(column & 0xFF), static_cast<char>(column >> 8),
              static_cast<char>(row), 0};
        return p;
    }
    // The text carries its alignment sign in front (', ^ or \") and ends with a zero byte. The
    // sign is not part of the value.
    void label(int c, int r, const std::string& text) { record(0x0F, place(c, r) + text + '\0'); }
    // Low byte first in two's complement: -5 is written as FB FF.
    void integer(int c, int r, int16_t v) {
        record(0x0D, place(c, r) + std::string{static_cast<char>(v & 0xFF),
                                               static_cast<char>((v >> 8) & 0xFF)});
    }
    // A record of type 0x10 has two more bytes after the value, the length of the formula's code,
    // which is 0 here.
    void number(int c, int r, double v, uint16_t type = 0x0E) {
        std::string d(8, '\0');
        std::memcpy(d.data(), &v, 8); // little-endian here
        record(type, place(c, r) + d + (type == 0x10 ? std::string("\0\0", 2) : ""));
    }
};

// Row 0 names the columns and three rows follow: Ann with -5, ANN with 2.5 and Bo with 7. The
// alignment signs, the spellings of Ann and the kinds of number differ on purpose. The whole sheet
// is 127 bytes, the last 4 being the empty end record; the damage test cuts it by these sizes.
std::string sheetBytes() {
    Worksheet w;
    w.record(0x00, std::string("\x06\x04", 2));
    w.label(0, 0, "'Name");
    w.label(1, 0, "'Qty");
    w.label(0, 1, "'Ann");
    w.integer(1, 1, -5);
    w.label(0, 2, "^ANN");
    w.number(1, 2, 2.5);
    w.label(0, 3, "\"Bo");
    w.number(1, 3, 7, 0x10); // a formula's value
    w.record(0x01, "");
    return w.bytes;
}

TEST(DaoLotus, WorksheetsAsTables) {
    ScratchDir dir;
    std::string path = dir.write("sales.wk1", sheetBytes());
    DaoRun run(kImportLotusWK1, "Lotus WK1;", 5);
    ASSERT_EQ(run.importer->openFile(path.c_str()), 0) << run.messages();
    KVStrList tables;
    ASSERT_EQ(run.importer->getTables(tables), 0);
    ASSERT_EQ(tables.getCount(), 1);
    EXPECT_STREQ(tables[0], "sales");
    // Opens the same file a second time on one importer, which must start over without trouble.
    ASSERT_EQ(run.open(path, "sales"), 0) << run.messages();
    ASSERT_EQ(run.importer->getAttCount(), 2);
    EXPECT_STREQ(run.importer->getAttName(1), "Qty");
    EXPECT_EQ(run.importer->getAttType(0), 0);
    // The column mixes the integer -5 with 2.5, so it becomes real (3).
    EXPECT_EQ(run.importer->getAttType(1), 3);
    std::string target = dir.file("out.vrd");
    ASSERT_EQ(run.convert(target), 0) << run.messages();
    KVAttributeArray& a = *run.importer->getAttributeArray();
    // Ann and ANN differ just in case and share one value, which leaves two values for three rows
    // and the codes 0, 0, 1.
    ASSERT_EQ(a.valueNames[0]->getCount(), 2);
    EXPECT_EQ((*a.ranges[1])[0], -5);
    // The largest value comes from the formula record, so a reader that skipped it would give 2.5.
    EXPECT_EQ((*a.ranges[1])[1], 7);
    KVError e;
    KVDataBase db(&e);
    ASSERT_EQ(db.create(a, target.c_str()), 0);
    ASSERT_EQ(db.getExamplesNumber(0), 3);
    T_KVList<int> codes;
    ASSERT_EQ(db.getValueList(0, 0, codes), 0);
    EXPECT_EQ(codes[1], 0);
    EXPECT_EQ(codes[2], 1);

    // A WKS file is the table named with its extension after a "#".
    std::string wks = dir.write("sales.wks", sheetBytes());
    DaoRun old(kImportLotusWKS, "Lotus WKS;", 3);
    ASSERT_EQ(old.open(wks, "sales#wks"), 0) << old.messages();
    EXPECT_EQ(old.importer->getAttCount(), 2);
}

TEST(DaoLotus, DamagedWorksheetsAreRefused) {
    ScratchDir dir;
    std::string good = sheetBytes();
    std::string flipped = good;
    // This is the length's high byte: 02 00 becomes 02 7F, a length of 32514 in a file of 127
    // bytes.
    flipped[3] = '\x7F'; // the first record's length runs past the end
    Worksheet wide;      // a cell beyond the sheet's 256 columns
    wide.record(0x00, std::string("\x06\x04", 2));
    wide.label(0, 0, "'Name");
    wide.number(65535, 1, 1);
    wide.record(0x01, "");
    // In turn: an empty file, a cut inside the second label, a sheet without its end record, the
    // false length and the cell too far right.
    for (const std::string& bytes : {std::string(), good.substr(0, 30),
                                     good.substr(0, good.size() - 4), flipped, wide.bytes}) {
        std::string path = dir.write("bad.wk1", bytes);
        DaoRun run(kImportLotusWK1, "Lotus WK1;", 5);
        // Opening the source succeeds even for an empty file; the damage shows when the table is
        // opened.
        ASSERT_EQ(run.importer->openFile(path.c_str()), 0);
        EXPECT_EQ(run.importer->openTable("bad"), 2) << bytes.size();
        EXPECT_NE(run.messages().find("bad.wk1"), std::string::npos);
    }
}

struct FixedRun : DaoRun {
    FixedRun() : DaoRun(kImportFixedText, "Text;", 11) {}
};

// Section and key names vary in case to show that it does not matter: [DATA.TXT] describes
// data.txt, and col3 counts as Col3. The four columns in use are 5 + 8 + 7 + 10 = 30 characters
// wide.
const char kSchema[] = "[other.txt]\nFormat=Delimited(,)\n\n"
                       "[DATA.TXT]\nColNameHeader=True\nFormat=FixedLength\nDecimalSymbol=,\n"
                       "Col1=Id Integer Width 5\nCol2=\"Full name\" Char Width 8\n"
                       "col3=Amount Float Width 7\nCol4=When Date Width 10\n"
                       "Col5=Gone Char Width 0\nCol6=After Char Width 3\n";

TEST(DaoFixedText, ColumnsFromSchemaIni) {
    ScratchDir dir;
    dir.write("schema.ini", kSchema);
    dir.write("other.txt", "a,b\n");
    // The first line is the header and the empty line is no record, which leaves four. The third
    // has a bad value in three of its columns, and the last stops after the first column.
    std::string path = dir.write("data.txt", "Id   Full nameAmount When\r\n"
                                             "    1Ann     12,5   2000-01-01\r\n"
                                             "   22ANN     -3     1999-12-31\r\n"
                                             "\r\n"
                                             "  abcBob     1.5    soon\r\n"
                                             "    4\r\n");
    FixedRun run;
    ASSERT_EQ(run.importer->openFile(path.c_str()), 0) << run.messages();
    KVStrList tables;
    ASSERT_EQ(run.importer->getTables(tables), 0);
    // The section of other.txt is delimited, so that file is not listed although it exists.
    ASSERT_EQ(tables.getCount(), 1);
    EXPECT_STREQ(tables[0], "data#txt");
    ASSERT_EQ(run.open(path, "data#txt"), 0) << run.messages();
    // A width of 0 ends the columns.
    ASSERT_EQ(run.importer->getAttCount(), 4);
    EXPECT_STREQ(run.importer->getAttName(1), "Full name");
    // The types follow the schema: Integer gives 2, Char 0, Float 3 and Date 6.
    int32_t types[] = {2, 0, 3, 6};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(run.importer->getAttType(i), types[i]);

    std::string target = dir.file("out.vrd");
    ASSERT_EQ(run.convert(target), 0) << run.messages();
    KVAttributeArray& a = *run.importer->getAttributeArray();
    EXPECT_EQ((*a.ranges[0])[0], 1);
    EXPECT_EQ((*a.ranges[0])[1], 22);
    ASSERT_EQ(a.valueNames[1]->getCount(), 2);
    EXPECT_EQ((*a.ranges[2])[0], -3);
    // \"12,5\" is read as 12.5, while \"1.5\" in the third record is unknown and has no part in
    // the range.
    EXPECT_EQ((*a.ranges[2])[1], 12.5);
    KVError e;
    KVDataBase db(&e);
    ASSERT_EQ(db.create(a, target.c_str()), 0);
    ASSERT_EQ(db.getExamplesNumber(0), 4);
    T_KVList<int> codes;
    ASSERT_EQ(db.getValueList(0, 0, codes), 0);
    // \"abc\" is no integer, and INT32_MIN is the code for unknown.
    EXPECT_EQ(codes[2], INT32_MIN);
    EXPECT_EQ(codes[3], 4);
    ASSERT_EQ(db.getValueList(1, 0, codes), 0);
    EXPECT_EQ(codes[1], 0);
    // The line ended before this column, so the value is unknown and not an empty text.
    EXPECT_EQ(codes[3], INT32_MIN);
    T_KVList<double> reals;
    ASSERT_EQ(db.getValueList(2, 0, reals), 0);
    EXPECT_TRUE(isUnknownReal(reals[2])); // '.' is not this file's decimal symbol
    ASSERT_EQ(db.getValueList(3, 0, reals), 0);
    // Dates are day numbers counted from 1899-12-30: 1999-12-31 is 36525 and 2000-01-01 is 36526.
    EXPECT_EQ(reals[1], 36525);
    EXPECT_TRUE(isUnknownReal(reals[2]));
}

TEST(DaoFixedText, MissingSectionsAndFilesAreErrors) {
    ScratchDir dir;
    std::string path = dir.write("data.txt", "1\n");
    {
        FixedRun run; // no schema.ini at all
        ASSERT_EQ(run.importer->openFile(path.c_str()), 0);
        EXPECT_EQ(run.importer->openTable("data#txt"), 2);
        EXPECT_NE(run.messages().find("schema.ini"), std::string::npos);
    }
    // Each table name below fails in its own way: data.txt has a width that is no number, gone.txt
    // has a section but no file, and the third name carries a folder part.
    dir.write("schema.ini", "[data.txt]\nFormat=FixedLength\nCol1=Id Integer Width x\n"
                            "[gone.txt]\nFormat=FixedLength\nCol1=Id Integer Width 2\n");
    for (const char* table : {"data#txt", "gone#txt", "../data#txt"}) {
        FixedRun run;
        ASSERT_EQ(run.importer->openFile(path.c_str()), 0);
        EXPECT_EQ(run.importer->openTable(table), 2) << table;
        EXPECT_EQ(run.error.getMessages().getCount(), 1);
    }
    FixedRun run;
    // A folder that does not exist is refused already here, before a table is named.
    EXPECT_EQ(run.importer->openFile(dir.file("nofolder/data.txt").c_str()), 2);
}

// A workbook written by the spreadsheet writer of the system's Python.
bool writeWorkbook(const ScratchDir& dir, const std::string& name) {
    // The script takes the target's path as its argument. Its first sheet has a blank fourth
    // heading, a column that mixes text with the number 7, and a last row without a date; None
    // writes no cell at all. The apostrophes in the sheet's name test how table names are quoted.
    std::string script = dir.write(
        "make.py",
        "import sys, datetime, xlwt\n"
        "b = xlwt.Workbook()\n"
        "s = b.add_sheet('Sales \\'22\\'')\n"
        "d = xlwt.easyxf(num_format_str='YYYY-MM-DD')\n"
        "for c, h in enumerate(['Region', 'Units', 'When', '', 'Mixed']): s.write(0, c, h)\n"
        "rows = [('North', 3, datetime.date(2000, 1, 1), 1.5, 'a'),\n"
        "        ('north', 12, datetime.date(1999, 12, 31), 2, 7),\n"
        "        ('S\\u00fcd', 7.5, None, None, 'b')]\n"
        "for r, row in enumerate(rows, 1):\n"
        "    for c, v in enumerate(row):\n"
        "        if v is None: continue\n"
        "        s.write(r, c, v, d) if c == 2 else s.write(r, c, v)\n"
        "b.add_sheet('Other').write(0, 0, 'x')\n"
        "b.save(sys.argv[1])\n");
    std::string cmd = "/usr/bin/python3 '" + script + "' '" + dir.file(name) + "'";
    // A script that fails, as when xlwt is not installed, exits with a nonzero status and gives
    // false.
    return std::system(cmd.c_str()) == 0;
}

#ifdef KV_HAVE_FREEXL

struct XlsRun : DaoRun {
    XlsRun() : DaoRun(kImportExcel5, "Excel 5.0;", 0) {}
};

TEST(DaoXls, SheetsAsTables) {
    ScratchDir dir;
    ASSERT_TRUE(writeWorkbook(dir, "book.xls"));
    std::string path = dir.file("book.xls");
    XlsRun run;
    ASSERT_EQ(run.importer->openFile(path.c_str()), 0) << run.messages();
    KVStrList tables;
    ASSERT_EQ(run.importer->getTables(tables), 0);
    ASSERT_EQ(tables.getCount(), 2);
    EXPECT_STREQ(tables[0], "Sales '22'");
    ASSERT_EQ(run.open(path, "Sales '22'"), 0) << run.messages();
    // The blank heading is replaced by F and the column's place counted from 1, hence F4. Mixed
    // becomes text because one number does not make up for two texts.
    const char* names[] = {"Region", "Units", "When", "F4", "Mixed"};
    int32_t types[] = {0, 3, 6, 3, 0};
    ASSERT_EQ(run.importer->getAttCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(run.importer->getAttName(i), names[i]);
        EXPECT_EQ(run.importer->getAttType(i), types[i]) << names[i];
    }
    // Units was found to be real because of 7.5. Made an integer before the conversion, it drops
    // the fraction, so 7.5 is stored as 7.
    run.setType(1, 2);
    std::string target = dir.file("out.vrd");
    ASSERT_EQ(run.convert(target), 0) << run.messages();
    KVAttributeArray& a = *run.importer->getAttributeArray();
    ASSERT_EQ(a.valueNames[0]->getCount(), 2);
    // The literal is split because a hex escape takes in all hex digits that follow, and \"d\" is
    // one.
    EXPECT_STREQ((*a.valueNames[0])[1], "S\xfc"
                                        "d"); // Latin-1
    EXPECT_EQ((*a.ranges[1])[0], 3);
    EXPECT_EQ((*a.ranges[1])[1], 12);
    EXPECT_EQ((*a.ranges[2])[0], 36525);
    ASSERT_EQ(a.valueNames[4]->getCount(), 3);
    // The number 7 turns into text without a decimal part.
    EXPECT_STREQ((*a.valueNames[4])[1], "7");
    KVError e;
    KVDataBase db(&e);
    ASSERT_EQ(db.create(a, target.c_str()), 0);
    ASSERT_EQ(db.getExamplesNumber(0), 3);
    T_KVList<int> codes;
    ASSERT_EQ(db.getValueList(0, 0, codes), 0);
    EXPECT_EQ(codes[1], 0);
    ASSERT_EQ(db.getValueList(1, 0, codes), 0);
    EXPECT_EQ(codes[2], 7); // 7.5 as an integer
    T_KVList<double> reals;
    ASSERT_EQ(db.getValueList(2, 0, reals), 0);
    EXPECT_EQ(reals[0], 36526);
    EXPECT_TRUE(isUnknownReal(reals[2]));
}

TEST(DaoXls, DamagedWorkbooksAreRefused) {
    ScratchDir dir;
    ASSERT_TRUE(writeWorkbook(dir, "book.xls"));
    std::string good = readBytes(dir.file("book.xls"));
    // Flipping bits in the first 64 bytes destroys the signature by which a workbook is known.
    std::string flipped = good;
    for (size_t k = 0; k < 64; ++k)
        flipped[k] = static_cast<char>(flipped[k] ^ 0x5A);
    // 700 bytes keep the compound file's 512-byte header but little of what it points to.
    for (const std::string& bytes :
         {std::string(), good.substr(0, 700), flipped, std::string("not a workbook at all")}) {
        std::string path = dir.write("bad.xls", bytes);
        XlsRun run;
        // Unlike a worksheet, a damaged workbook is refused when the file is opened.
        EXPECT_EQ(run.importer->openFile(path.c_str()), 2) << bytes.size();
        EXPECT_EQ(run.error.getMessages().getCount(), 1);
    }
    XlsRun run;
    ASSERT_EQ(run.importer->openFile(dir.file("book.xls").c_str()), 0);
    // The file is intact here; it just has no sheet of that name.
    EXPECT_EQ(run.importer->openTable("Nope"), 2);
}

// The workbook library runs in a child: whatever becomes of the child, the import gets a
// refusal and the program goes on.
TEST(DaoXls, AFailingReaderIsARefusedFile) {
    ScratchDir dir;
    ASSERT_TRUE(writeWorkbook(dir, "book.xls"));
    const std::string path = dir.file("book.xls");
    // \"exit\" ends with status 0 but without having delivered anything, so the exit status alone
    // must not pass for success. \"hang\" does not end by itself and needs the silence limit.
    struct Case {
        const char* what;
        void (*start)();
    } cases[] = {
        {"crash", [] { std::raise(SIGSEGV); }},
        {"abort", [] { std::abort(); }},
        {"exit", [] { _exit(0); }},
        {"hang", [] { ::pause(); }},
    };
    // One second keeps the hanging case short, and the bound of five seconds below shows that the
    // limit took effect.
    KVDaoXlsDatabase::SetSilenceLimit(1);
    for (const Case& c : cases) {
        KVDaoXlsDatabase::SetChildStart(c.start);
        XlsRun run;
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(run.importer->openFile(path.c_str()), 2) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5)) << c.what;
        ASSERT_EQ(run.error.getMessages().getCount(), 1) << c.what;
        EXPECT_NE(std::string(run.error.getMessages()[0]).find("damaged"), std::string::npos)
            << run.messages();
    }
    // Stop ends the wait for a hung reader.
    KVDaoXlsDatabase::SetChildStart([] { ::pause(); });
    // Raised to 60 seconds so that the stop request ends the wait and not the limit.
    KVDaoXlsDatabase::SetSilenceLimit(60);
    KVDaoXlsDatabase db;
    db.stopAsked = [] { return true; };
    EXPECT_THROW(db.Open(path), KVDaoStopped);
    // The hook and the limit are static and would act on later imports too. With both set back,
    // the same file must open normally.
    KVDaoXlsDatabase::SetChildStart(nullptr);
    KVDaoXlsDatabase::SetSilenceLimit(20);
    XlsRun run;
    EXPECT_EQ(run.importer->openFile(path.c_str()), 0) << run.messages();
}

#endif

#ifdef KV_HAVE_SHAPELIB

// clients.dbf: a text, an integer, a real, a logical and a date field, one record deleted.
std::string writeClients(const ScratchDir& dir) {
    std::string path = dir.file("clients.dbf");
    DBFHandle h = DBFCreate(path.c_str());
    EXPECT_TRUE(h);
    // The numbers are width and decimals. 1234567.25 fills the 10 characters of Spent exactly.
    DBFAddField(h, "Name", FTString, 12, 0);
    DBFAddField(h, "Age", FTInteger, 4, 0);
    DBFAddField(h, "Spent", FTDouble, 10, 2);
    DBFAddNativeFieldType(h, "Member", 'L', 1, 0);
    DBFAddNativeFieldType(h, "Since", 'D', 8, 0);
    // Record 2 has the bad values: an age that is no number, a logical \"?\" and the date 30
    // February. Record 3 is the one deleted below, so its values must not turn up in any result.
    const char* names[] = {"Ann", "bob", "BOB", "Zed"};
    const char* ages[] = {"31", "45", "x7", ""};
    double spent[] = {10.5, 1234567.25, -3, 0};
    const char* member[] = {"T", "F", "?", "Y"};
    const char* since[] = {"20000101", "19991231", "20010230", "20000102"};
    for (int r = 0; r < 4; ++r) {
        DBFWriteStringAttribute(h, r, 0, names[r]);
        // Raw field bytes, so a damaged number can be written too.
        if (*ages[r])
            DBFWriteAttributeDirectly(h, r, 1, const_cast<char*>(ages[r]));
        else
            DBFWriteNULLAttribute(h, r, 1);
        DBFWriteDoubleAttribute(h, r, 2, spent[r]);
        DBFWriteLogicalAttribute(h, r, 3, member[r][0]);
        DBFWriteAttributeDirectly(h, r, 4, const_cast<char*>(since[r]));
    }
    // This just sets a mark: the record stays in the file and in the header's count, and the
    // reader has to pass over it.
    DBFMarkRecordDeleted(h, 3, 1);
    // Closing writes out what is still pending, so the file can be read from here on.
    DBFClose(h);
    return path;
}

struct DbfRun : DaoRun {
    DbfRun() : DaoRun(kImportDBase3, "DBase III;", 5) {}
};

TEST(DaoDbf, FolderTablesFieldsAndConversion) {
    ScratchDir dir;
    std::string path = writeClients(dir);
    dir.write("notes.txt", "not a table");
    DbfRun run;
    ASSERT_EQ(run.importer->openFile(path.c_str()), 0) << run.messages();
    KVStrList tables;
    ASSERT_EQ(run.importer->getTables(tables), 0);
    ASSERT_EQ(tables.getCount(), 1);
    EXPECT_STREQ(tables[0], "clients");
    // The table is found although its name is given in another case than the file's.
    ASSERT_EQ(run.open(path, "CLIENTS"), 0) << run.messages();
    int32_t types[] = {0, 2, 3, 2, 6};
    ASSERT_EQ(run.importer->getAttCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(run.importer->getAttType(i), types[i]) << run.importer->getAttName(i);
    EXPECT_STREQ(run.importer->getAttName(4), "Since");

    std::string target = dir.file("out.vrd");
    ASSERT_EQ(run.convert(target), 0) << run.messages();
    KVAttributeArray& a = *run.importer->getAttributeArray();
    ASSERT_EQ(a.valueNames[0]->getCount(), 2); // bob and BOB are one value
    EXPECT_EQ((*a.ranges[1])[0], 31);
    EXPECT_EQ((*a.ranges[1])[1], 45);
    EXPECT_EQ((*a.ranges[2])[1], 1234567.25);
    // A logical true is stored as -1 and false as 0, so the smallest value is -1.
    EXPECT_EQ((*a.ranges[3])[0], -1);
    EXPECT_EQ((*a.ranges[4])[0], 36525);
    // The deleted record's date, 2000-01-02, would have made this 36527.
    EXPECT_EQ((*a.ranges[4])[1], 36526);

    KVError e;
    KVDataBase db(&e);
    ASSERT_EQ(db.create(a, target.c_str()), 0);
    ASSERT_EQ(db.getExamplesNumber(0), 3); // the deleted record is left out
    T_KVList<int> codes;
    ASSERT_EQ(db.getValueList(0, 0, codes), 0);
    EXPECT_EQ(codes[1], 1);
    EXPECT_EQ(codes[2], 1);
    ASSERT_EQ(db.getValueList(1, 0, codes), 0);
    EXPECT_EQ(codes[2], INT32_MIN); // a damaged number is unknown
    ASSERT_EQ(db.getValueList(3, 0, codes), 0);
    EXPECT_EQ(codes[0], -1);
    EXPECT_EQ(codes[1], 0);
    EXPECT_EQ(codes[2], INT32_MIN);
    T_KVList<double> reals;
    ASSERT_EQ(db.getValueList(4, 0, reals), 0);
    EXPECT_EQ(reals[0], 36526);
    EXPECT_TRUE(isUnknownReal(reals[2]));
}

TEST(DaoDbf, DamagedFilesAreRefused) {
    ScratchDir dir;
    std::string good = readBytes(writeClients(dir));
    // The cuts leave nothing, part of the 32-byte header, part of the field descriptions, and a
    // last record that is short of its 36 bytes.
    for (size_t keep : {size_t{0}, size_t{20}, size_t{100}, good.size() - 30}) {
        std::string path = dir.write("bad.dbf", good.substr(0, keep));
        DbfRun run;
        ASSERT_EQ(run.importer->openFile(path.c_str()), 0);
        EXPECT_EQ(run.importer->openTable("bad"), 2) << keep;
        EXPECT_EQ(run.error.getMessages().getCount(), 1) << keep;
    }
    // A bit flipped in the record count claims more records than the file holds.
    std::string flipped = good;
    // Bytes 4 to 7 hold the record count, low byte first. Setting 0x40 in the highest turns 4 into
    // 1073741828.
    flipped[7] = static_cast<char>(flipped[7] ^ 0x40);
    std::string path = dir.write("flip.dbf", flipped);
    DbfRun run;
    ASSERT_EQ(run.importer->openFile(path.c_str()), 0);
    EXPECT_EQ(run.importer->openTable("flip"), 2);
    EXPECT_NE(run.messages().find("shorter than its header"), std::string::npos);
}

#endif

} // namespace
