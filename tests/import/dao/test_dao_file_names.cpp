// A file that the data-access layer names in its refusal is recorded with the message, so that
// the message shows it as the file system names it (not as data text).
#include <gtest/gtest.h>

#include <string>

#include "DaoTestSource.h"
#include "ImportTestFiles.h"

namespace {

TEST(DaoFileNames, ARefusedFileIsNamedAsTheFileSystemNamesIt) {
    ScratchDir dir;
    struct Case {
        EImportType type;
        const char* prefix;
        int32_t flags;
        const char* name;
        const char* bytes; // null: no such file
        const char* table;
        const char* expected;
    } cases[] = {
        {kImportLotusWK1, "Lotus WK1;", 5, "michał я 表.wk1", "no worksheet", "michał я 表",
         "damaged"},
        {kImportDBase3, "DBase III;", 5, "michał я 表.dbf", "short", "michał я 表",
         "cannot be read"},
#ifdef KV_HAVE_LIBMDB
        {kImportAccess, "", 0, "michał я 表.mdb", nullptr, "t", "cannot be opened"},
#endif
#ifdef KV_HAVE_FREEXL
        {kImportExcel5, "Excel 5.0;", 0, "michał я 表.xls", "no workbook", "t", "workbook"},
#endif
    };
    for (const Case& c : cases) {
        const std::string path = c.bytes ? dir.write(c.name, c.bytes) : dir.file(c.name);
        DaoRun run(c.type, c.prefix, c.flags);
        ASSERT_TRUE(run.importer);
        // Refused when the file is opened, or when its table is.
        int r = run.importer->openFile(path.c_str());
        if (r == 0) r = run.importer->openTable(c.table);
        EXPECT_EQ(r, 2) << c.name;
        ASSERT_EQ(run.error.getMessages().getCount(), 1) << c.name;
        const std::string message = run.error.getMessages()[0];
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_NE(message.find(path), std::string::npos) << message;
        ASSERT_EQ(run.error.getFileNames().getCount(), 1) << message;
        EXPECT_EQ(run.error.getFileNames()[0], path);
        if (c.bytes) std::remove(path.c_str());
    }
}

TEST(DaoFileNames, AMissingTableIsNamedAsTheFileSystemNamesIt) {
    // These sources name their tables after the files of a folder.
    ScratchDir dir;
    dir.write("schema.ini", "[other.txt]\nFormat=FixedLength\nCol1=Id Integer Width 2\n");
    const struct {
        EImportType type;
        const char* prefix;
        int32_t flags;
        const char* table;
    } cases[] = {
        {kImportLotusWK1, "Lotus WK1;", 5, "michał я 表"},
        {kImportDBase3, "DBase III;", 5, "michał я 表"},
        {kImportFixedText, "Text;", 11, "michał я 表#txt"},
    };
    for (const auto& c : cases) {
        DaoRun run(c.type, c.prefix, c.flags);
        ASSERT_TRUE(run.importer);
        EXPECT_TRUE(run.importer->tableNamesAreFileNames());
        ASSERT_EQ(run.importer->openFile(dir.file("other.txt").c_str()), 0) << run.messages();
        EXPECT_EQ(run.importer->openTable(c.table), 2) << c.table;
        ASSERT_EQ(run.error.getMessages().getCount(), 1);
        EXPECT_NE(std::string(run.error.getMessages()[0]).find("no table named"), std::string::npos)
            << run.messages();
        ASSERT_EQ(run.error.getFileNames().getCount(), 1) << run.messages();
        EXPECT_STREQ(run.error.getFileNames()[0], c.table);
    }
}

} // namespace
