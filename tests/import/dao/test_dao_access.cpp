// Access data bases are read through mdbtools. No tool here writes .mdb files, so reading real
// tables (catalog, columns, rows) is untested: these tests cover the backend's choice and its
// refusal of files that are no data base.
#include <gtest/gtest.h>

#include <string>

#include "DaoTestSource.h"
#include "ImportTestFiles.h"
#include "import/dao/KVDaoMdb.h"

#ifdef KV_HAVE_LIBMDB

namespace {

TEST(DaoAccess, TheFactoryChoosesTheAccessBackend) {
    std::unique_ptr<KVDaoDatabase> db = KVDaoDatabase::Create(kImportAccess, "");
    EXPECT_TRUE(dynamic_cast<KVDaoMdbDatabase*>(db.get()));
    EXPECT_FALSE(db->IsOpen());
    // Through the importer factory too: an importer, not a refusal.
    DaoRun run(kImportAccess, "", 0);
    EXPECT_EQ(run.error.getMessages().getCount(), 0);
}

TEST(DaoAccess, ColumnTypesMapToFieldTypes) {
    // The file's type codes, then what the importer makes of them.
    struct Case {
        int column;
        int32_t field;
        int32_t object;
    } cases[] = {{1, kDaoBoolean, 2}, {2, kDaoByte, 2},         {3, kDaoInteger, 2},
                 {4, kDaoLong, 2},    {5, kDaoCurrency, -1},    {6, kDaoSingle, 3},
                 {7, kDaoDouble, 3},  {8, kDaoDate, 6},         {9, kDaoBinary, -1},
                 {10, kDaoText, 0},   {11, kDaoLongBinary, -1}, {12, kDaoMemo, -1},
                 {15, kDaoOther, -1}, {16, kDaoOther, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(KVDaoMdbDatabase::FieldType(c.column), c.field) << c.column;
        EXPECT_EQ(KVDaoImport::ObjectType(KVDaoMdbDatabase::FieldType(c.column)), c.object)
            << c.column;
    }
}

TEST(DaoAccess, FilesThatAreNoDataBaseAreRefused) {
    ScratchDir dir;
    // The signature of a data base's first page, then nothing readable behind it.
    std::string head("\0\1\0\0Standard Jet DB\0\1", 21);
    std::string garbage;
    for (int k = 0; k < 3 * 4096; ++k)
        garbage += static_cast<char>((k * 7919) >> 3);
    struct Case {
        const char* name;
        bool write;
        std::string bytes;
        const char* expected;
    } cases[] = {
        {"missing.mdb", false, "", "cannot be opened"},
        {"empty.mdb", true, "", "is not an Access data base"},
        {"text.mdb", true, "Name,Age\nAnn,31\n", "is not an Access data base"},
        {"random.mdb", true, garbage, "is not an Access data base"},
        {"short.mdb", true, head, "is damaged"},
        {"broken.mdb", true, head + garbage, "is damaged"},
        {"zeros.mdb", true, head + std::string(3 * 4096, '\0'), "is damaged"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        if (c.write) dir.write(c.name, c.bytes);
        DaoRun run(kImportAccess, "", 0);
        ASSERT_TRUE(run.importer);
        EXPECT_EQ(run.importer->openFile(path.c_str()), 2) << c.name;
        ASSERT_EQ(run.error.getMessages().getCount(), 1) << c.name;
        EXPECT_NE(run.messages().find(c.expected), std::string::npos) << run.messages();
        EXPECT_NE(run.messages().find(c.name), std::string::npos) << run.messages();
        // Nothing is open, so nothing can be listed or converted.
        KVStrList tables;
        EXPECT_EQ(run.importer->getTables(tables), 2) << c.name;
        EXPECT_EQ(tables.getCount(), 0);
        EXPECT_EQ(run.importer->openTable("t"), 2) << c.name;
    }
    // The bad files are left as they were and no data file was made.
    for (const std::string& f : dir.files())
        EXPECT_EQ(f.find(".vrd"), std::string::npos) << f;
    EXPECT_EQ(dir.files().size(), 6u);
}

} // namespace

#endif
