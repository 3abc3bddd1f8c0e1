/*
 * Exercises the settings, the factories and the state an importer keeps (paths, names, types,
 * include flags, value orders), mostly through the text importer on small files in a scratch
 * folder. Tests that start from objects already read get their importer from openText, which sets
 * the parameters, opens the file and reads the names in that order. The others build importers by
 * hand, to look at them before a file is open or with another kind in their settings. Failures
 * show in two places, the returned code and the message list of the KVError handed over, which
 * gathers messages until cleared.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "ImportTestFiles.h"
#include "data/KVError.h"
#include "import/KVDBConversion.h"
#include "import/KVImportFactory.h"
#include "import/KVUserImport.h"
#include "import/dao/KVDaoConversion.h"
#include "import/dao/KVDaoImport.h"
#include "import/text/KVTextConversion.h"
#include "import/text/KVTextDatabase.h"
#include "import/text/KVTextImport.h"

namespace {

CImportSettings textSettings() {
    return CImportSettings{kImportText, 0, "", CImportSettings::kNoTable};
}

// A text importer over a file, its objects read.
std::unique_ptr<KVTextImport> openText(const std::string& path, KVError* error,
                                       const char* separators = ",") {
    // The parameters go in before the file is opened and read, since they decide how the first
    // line is split and whether it holds the names (the fifth value, 1 here).
    auto imp = std::make_unique<KVTextImport>(textSettings(), error);
    KVImportParameters p{separators, '"', '.', 16, 1, 1, 0};
    imp->getTextImportDatabase()->setImportParameters(p);
    imp->setOldDatabasePath(path.c_str());
    // ASSERT_EQ cannot stand in a function that returns a value, so a failure is recorded here and
    // the caller still gets an importer, not null.
    EXPECT_EQ(imp->openFile(path.c_str()), 0);
    EXPECT_EQ(imp->readAttributes(), 0);
    return imp;
}

} // namespace

TEST(ImportSettings, FlagAccessorsAnswerTheMaskedBit) {
    CImportSettings s{kImportExcel5, 7, "Excel 5.0;", 11};
    // 7 is 1 + 2 + 4, so the bit for 2 is set and the one for 16 is not. The accessors answer the
    // bit itself, not 1, so a caller must test for nonzero and not compare with 1.
    EXPECT_EQ(s.ReplaceDot(), 2);
    EXPECT_EQ(s.NoTable(), 0);
    s.flags = 16;
    EXPECT_EQ(s.NoTable(), 16);
    s.flags = 5;
    EXPECT_EQ(s.RemoveExt(), 4);
    EXPECT_EQ(s.UseSchemaIni(), 0);
    CImportSettings copy = s;
    EXPECT_EQ(copy.connectPrefix, s.connectPrefix); // shares the text
}

TEST(ImportFactory, ChoosesByTypeAndReportsNothing) {
    KVError error;
    CImportSettings s = textSettings();
    std::unique_ptr<KVDBImport> text(KVCreateDBImport(s, &error));
    ASSERT_NE(dynamic_cast<KVTextImport*>(text.get()), nullptr);
    EXPECT_EQ(text->getDBType(), kImportText);
    std::unique_ptr<KVDBConversion> conversion(
        KVCreateDBConversion(text.get(), nullptr, nullptr, &error));
    EXPECT_NE(dynamic_cast<KVTextConversion*>(conversion.get()), nullptr);
    EXPECT_EQ(error.getMessages().getCount(), 0);

    // A value outside the kinds is read through DAO, which says at the open that it cannot be.
    for (int32_t type : {-1, 25, 1000}) {
        // The settings are reused with only the kind changed. An unknown kind adds no message when
        // the importer or its conversion is made; the one message comes from openFile, which
        // returns 2.
        s.type = static_cast<EImportType>(type);
        std::unique_ptr<KVDBImport> other(KVCreateDBImport(s, &error));
        ASSERT_NE(dynamic_cast<KVDaoImport*>(other.get()), nullptr) << type;
        EXPECT_EQ(error.getMessages().getCount(), 0);
        std::unique_ptr<KVDBConversion> dao(
            KVCreateDBConversion(other.get(), nullptr, nullptr, &error));
        EXPECT_NE(dynamic_cast<KVDaoConversion*>(dao.get()), nullptr);
        dao.reset();
        EXPECT_EQ(other->openFile("x"), 2);
        ASSERT_EQ(error.getMessages().getCount(), 1);
        EXPECT_NE(std::string(error.getMessages()[0]).find("cannot be read on this system"),
                  std::string::npos);
        // The error object is shared by the rounds, and the next one expects to start from no
        // messages.
        error.clear();
    }

    // An importer whose kind names another class gets no conversion instead of a bad cast.
    error.clear();
    KVUserImport user(&error);
    // getSetting gives access to the importer's own settings, so the kind now says text while the
    // object is a KVUserImport. The factory must look at the real class before casting, and
    // answers null without a message.
    user.getSetting().type = kImportText;
    EXPECT_EQ(KVCreateDBConversion(&user, nullptr, nullptr, &error), nullptr);
    EXPECT_EQ(KVCreateDBConversion(nullptr, nullptr, nullptr, &error), nullptr);
    EXPECT_EQ(error.getMessages().getCount(), 0);

    // The user importer reads no objects and calls that success, but it has no tables to list and
    // answers 2. Its conversion likewise completes with nothing to do.
    std::unique_ptr<KVDBImport> placeholder(KVCreateUserImport(&error));
    EXPECT_EQ(placeholder->readAttributes(), 0);
    KVStrList tables;
    EXPECT_EQ(placeholder->getTables(tables), 2);
    std::unique_ptr<KVDBConversion> nothing(KVCreateUserConversion(placeholder.get(), &error));
    EXPECT_EQ(nothing->CompleteAttributeArray(), 0);
}

TEST(ImportBase, StartsEmptyAndKeepsPaths) {
    KVError error;
    KVTextImport imp(textSettings(), &error);
    // -1 stands for no frequency object, as 0 is already the index of the first one.
    EXPECT_EQ(imp.getFrequency(), -1);
    EXPECT_EQ(imp.getAttCount(), 0);
    EXPECT_STREQ(imp.getNewDataFilePath(), "");
    EXPECT_STREQ(imp.getOldDatabasePath(), "");
    EXPECT_EQ(imp.openTable("t"), 2);
    EXPECT_EQ(imp.closeTable(), 2);

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A relative name is completed with the current folder at the moment it is set, so a later
    // change of folder does not move the data file.
    imp.setNewDataFilePath("data.vrd");
    EXPECT_EQ(std::string(imp.getNewDataFilePath()), std::string(cwd) + "/data.vrd");
    // The .. takes b away and the lone . is dropped, which leaves /a/c/d.vrd.
    imp.setNewDataFilePath("/a/b/../c/./d.vrd");
    EXPECT_STREQ(imp.getNewDataFilePath(), "/a/c/d.vrd");
    imp.setNewDataFilePath("/a\\b/c\\d.vrd");
    EXPECT_STREQ(imp.getNewDataFilePath(), "/a\\b/c\\d.vrd");
    imp.setNewDataFilePath("\\x\\y.vrd"); // a name in the current folder
    EXPECT_EQ(std::string(imp.getNewDataFilePath()), std::string(cwd) + "/\\x\\y.vrd");
    // Unlike the new data file's path, the source path is kept exactly as given, still relative.
    imp.setOldDatabasePath("rel/src.txt");
    EXPECT_STREQ(imp.getOldDatabasePath(), "rel/src.txt");
}

TEST(ImportBase, SelectionTypesAndRemoval) {
    ScratchDir dir;
    KVError error;
    // The types are guessed from the values: 1 and 2 give type 2, a gives 0 and 4.5 gives 3.
    auto imp = openText(dir.write("f.csv", "w,x,y,z\n1,2,a,4.5\n"), &error);
    ASSERT_EQ(imp->getAttCount(), 4);
    EXPECT_EQ(imp->getAttType(0), 2);
    EXPECT_EQ(imp->getAttType(2), 0);
    EXPECT_EQ(imp->getAttType(3), 3);

    T_KVList<int32_t> objects;
    objects.push(1);
    objects.push(4); // one past the objects: skipped
    EXPECT_EQ(imp->setType(objects, 4), 0);
    EXPECT_EQ(imp->getAttType(1), 4);

    // Indexes run from 0 to 3 here, so 4 is one past the last object and must change nothing.
    imp->setInclude(1, 0);
    imp->setInclude(3, 0);
    imp->setInclude(4, 0); // ignored
    EXPECT_EQ(imp->isIncluded(0), 1);
    EXPECT_EQ(imp->isIncluded(1), 0);
    // Names and types close up together: y moves from index 2 to 1 and brings its type 0 along.
    // The include flags do not move; there are still four, at their old positions, so after this
    // call a flag's index no longer matches a name's.
    imp->removeExclude();
    ASSERT_EQ(imp->getAttCount(), 2);
    EXPECT_STREQ(imp->getAttName(0), "w");
    EXPECT_STREQ(imp->getAttName(1), "y");
    EXPECT_EQ(imp->getAttType(1), 0);
    EXPECT_EQ(imp->getIncludeCount(), 4);
    EXPECT_EQ(imp->isIncluded(3), 0);
}

TEST(ImportBase, ReadingAgainAppendsTheIncludeFlags) {
    ScratchDir dir;
    KVError error;
    auto imp = openText(dir.write("f.csv", "a,b\n1,2\n"), &error);
    ASSERT_EQ(imp->getIncludeCount(), 2);
    imp->setInclude(0, 0);
    // Another file in the same importer: four columns and four more flags, the first two
    // those of the earlier read.
    std::string other = dir.write("g.csv", "a,b,c,d\nx,1,2,3\n");
    imp->setOldDatabasePath(other.c_str());
    ASSERT_EQ(imp->closeDB(), 0);
    ASSERT_EQ(imp->openFile(other.c_str()), 0);
    // Clears the names of the first file but not the include flags. The flags are {0, 1} at this
    // point and the read adds four set ones, giving {0, 1, 1, 1, 1, 1}.
    imp->clearAttributes();
    ASSERT_EQ(imp->readAttributes(), 0);
    EXPECT_EQ(imp->getAttCount(), 4);
    ASSERT_EQ(imp->getIncludeCount(), 6);
    const int expected[] = {0, 1, 1, 1, 1, 1};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(imp->isIncluded(i), expected[i]) << i;
    EXPECT_EQ(imp->getAttType(0), 0);

    // Flags beyond the names are never taken for objects.
    imp->setInclude(5, 0);
    // Flag 0, left from the first file, takes a away. Flag 5 is off too, but there are four names,
    // so b, c and d stay.
    imp->removeExclude();
    ASSERT_EQ(imp->getAttCount(), 3);
    EXPECT_STREQ(imp->getAttName(0), "b");
}

TEST(ImportBase, EmptyFilesAreSaidSo) {
    ScratchDir dir;
    KVError error;
    KVTextImport imp(textSettings(), &error);
    KVImportParameters p{",", '"', '.', 16, 1, 1, 0};
    imp.getTextImportDatabase()->setImportParameters(p);
    std::string empty = dir.write("e.csv", "");
    // Opening an empty file succeeds; only the read, which expects a line of names, meets the end.
    ASSERT_EQ(imp.openFile(empty.c_str()), 0);
    EXPECT_EQ(imp.readAttributes(), KVTextDatabase::kEnd);
    EXPECT_EQ(imp.getAttCount(), 0);
    ASSERT_EQ(error.getMessages().getCount(), 1);
    EXPECT_STREQ(error.getMessages()[0], "The file contains no data.");

    // Without names an empty file has no objects, which is no error.
    error.clear();
    p.namesInFirstLine = 0;
    imp.getTextImportDatabase()->setImportParameters(p);
    EXPECT_EQ(imp.readAttributes(), 0);
    EXPECT_EQ(imp.getAttCount(), 0);
}

TEST(ImportBase, SymbolicValuesInOrderOfFirstAppearance) {
    ScratchDir dir;
    KVError error;
    auto imp = openText(
        dir.write("f.csv", "city,n\nParis,1\n paris ,2\nLyon,3\n,4\nPARIS,5\nNice,6\n"), &error);
    // Object names are matched without regard to case, so both calls mean the same object and the
    // second adds no second order.
    ASSERT_EQ(imp->UpdateSymbolicValues("CITY"), 0);
    ASSERT_EQ(imp->UpdateSymbolicValues("city"), 0);
    ASSERT_EQ(imp->getOrderNames().getCount(), 1);
    KVStrList* values = imp->getOrderValues("City");
    ASSERT_NE(values, nullptr);
    // Values are compared without outer blanks or case, and the first spelling is kept: " paris "
    // and PARIS fall to Paris, the empty field is passed over, and Paris, Lyon and Nice remain.
    ASSERT_EQ(values->getCount(), 3);
    EXPECT_STREQ((*values)[0], "Paris");
    EXPECT_STREQ((*values)[1], "Lyon");
    EXPECT_STREQ((*values)[2], "Nice");
    EXPECT_EQ(imp->UpdateSymbolicValues("nothing"), 1);
    EXPECT_EQ(error.getMessages().getCount(), 1);
}
