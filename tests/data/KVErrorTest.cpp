/*
 * Checks how errors are collected, how their texts are found by code, and how language libraries
 * swap those texts at run time. Failing classes report into a KVError, which keeps the messages in
 * order and remembers the first real error. Texts come from per-class tables reached through
 * pointers, so INDSetMessagesDLL can redirect a class to a table in a loaded library and
 * INDResetMessages can put the English one back. Libraries must stay loaded while their tables are
 * in use, which sets the order of the fixture's cleanup.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <stdexcept>
#include <string>
#include <utility>

#include "attributes/_KVIndAttributeData.h"
#include "data/KVDBRecord.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "data/KVFileError.h"
#include "data/KVMessageTables.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndTree.h"
#include "import/KVDBConversion.h"
#include "import/KVDBImport.h"
#include "import/sas/KVSasDatabase.h"
#include "import/spss/KVSpssDatabase.h"
#include "import/text/KVTextDatabase.h"
#include "util/cstr.h"

namespace {

TEST(KVError, FirstErrorIsMarkedAndWarningsAreNotRepeated) {
    KVError e;
    EXPECT_FALSE(e.hasError());
    e.error("first");
    e.error("second", 42);
    // The comparison covers errors as well as warnings: this text matches the error "first", so
    // the list ends up with three entries.
    e.warning("FIRST"); // equal ignoring case: nothing added
    e.warning("note");
    ASSERT_EQ(e.getMessages().getCount(), 3);
    EXPECT_STREQ(e.getMessages()[1], "second (42)");
    // The position counts from 1, while getMessages() counts from 0. Below, a warning ahead of the
    // error makes it 2.
    EXPECT_EQ(e.getFatal(), 1);
    EXPECT_STREQ(e.getFatalMessage(), "first");
    e.clear();
    EXPECT_FALSE(e.hasError());
    e.warning("w");
    e.error("again");
    EXPECT_EQ(e.getFatal(), 2);
    // The copy must carry the position along with the messages, or it would lose track of which
    // one is the error.
    KVError copy(e);
    EXPECT_EQ(copy.getFatal(), 2);
    EXPECT_EQ(copy.getMessages().getCount(), 2);
}

TEST(KVError, ExceptionMessagesAreAppended) {
    KVError e;
    e.error("Saving failed", std::runtime_error("disk full"));
    // An exception with an empty text adds nothing, not even the line break.
    e.error("plain", std::runtime_error(""));
    e.error("where", std::runtime_error("bad"), "file.cpp", 12);
    EXPECT_STREQ(e.getMessages()[0], "Saving failed\r\ndisk full");
    EXPECT_STREQ(e.getMessages()[1], "plain");
    EXPECT_STREQ(e.getMessages()[2], "where\r\nbad\r\nfile.cpp (12)");
}

TEST(KVFailer, MessagesComeFromTheClassTable) {
    KVError e;
    KVDataBase db(&e);
    EXPECT_STREQ(db.getErrorMessage(1), "Orevane could not read the file: wrong File format");
    EXPECT_STREQ(db.getErrorMessage(9), "Unknown error!");
    // Tables end with a negative code and a null text, so looking up -1 must not return that end
    // entry.
    EXPECT_STREQ(db.getErrorMessage(-1), "Unknown error!");
}

TEST(KVFileError, FillsTheFileNamesInOrder) {
    KVError e;
    // Constructing the temporary is what reports the error; the object is not needed afterwards.
    KVFileError(&e, 11, "a.vrp", "b.vrp");
    KVFileError(&e, 4, "c.vrd", nullptr);
    // A code without a table entry still names the file, placed after the general text.
    KVFileError(&e, 99, "d.vrd", nullptr);
    EXPECT_STREQ(e.getMessages()[0], "Could not copy the file a.vrp to b.vrp.");
    EXPECT_STREQ(e.getMessages()[1], "This file could not be open for reading:\nc.vrd.");
    EXPECT_STREQ(e.getMessages()[2], "Unknown error! d.vrd");
    EXPECT_EQ(e.getFatal(), 1);
}

TEST(KVFileError, FillerIgnoresDirectivesOtherThanS) {
    cstr out;
    // The first two %s take x and y; the third has no name left and becomes empty, hence the two
    // spaces before %ld. %% shrinks to a single percent sign, while %d and %ld are copied as they
    // are.
    KVFillMessage(out, "%d%% of %s, %s and %s %ld", "x", "y");
    EXPECT_STREQ(out.c(), "%d% of x, y and  %ld");
}

// A failing class outside the data library plugs its table in by registering it.
const _KVErrMsg s_plugInTable[] = {{1, "Plug-in error."}, {-1, nullptr}};
// The registrar gets the address of this pointer, not of the table, so replacing the messages
// means redirecting the pointer. Lookups must go through it to see the current language.
const _KVErrMsg* s_plugInMessages = s_plugInTable;
KVMessageTableRegistrar s_plugInRegistrar("KVPlugInReporter", &s_plugInMessages);

class LanguageLibrary : public ::testing::Test {
protected:
    void TearDown() override {
        // The reset comes first: after dlclose, message pointers still aimed at a library's tables
        // would dangle.
        INDResetMessages();
        for (void* h : m_handles)
            dlclose(h);
    }
    // Keeps each handle for TearDown, so a test may stop at a failed assertion without leaking the
    // library.
    void* load(const char* code) {
        void* h = INDLoadLanguageLibrary(m_folder.c_str(), code);
        if (h) m_handles.push_back(h);
        return h;
    }
    std::string m_folder = std::string(KV_TEST_BINARY_DIR) + "/lang";
    std::vector<void*> m_handles;
};

TEST_F(LanguageLibrary, CodesAreTwoOrThreeCapitals) {
    // Wrong lengths, lower case, digits, path characters and null are all turned down, so a code
    // cannot lead out of the folder.
    for (const char* bad :
         std::initializer_list<const char*>{"", "F", "fr", "FRAN", "F1", "../FR", "F/", nullptr})
        EXPECT_EQ(INDLoadLanguageLibrary(m_folder.c_str(), bad), nullptr) << (bad ? bad : "null");
    EXPECT_EQ(INDLoadLanguageLibrary("", "FR"), nullptr);
    EXPECT_EQ(INDLoadLanguageLibrary(m_folder.c_str(), "XYZ"), nullptr); // no such library
    EXPECT_NE(load("FR"), nullptr);
}

TEST_F(LanguageLibrary, OnlyARegularFileOfAnAbsoluteFolder) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path scratch = fs::temp_directory_path() / ("lang_" + std::to_string(getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch / "here");
    // A folder bearing a library's file name, used for the DE case below.
    fs::create_directories(scratch / "DOVRINDE.so");
    const fs::path library = fs::path(m_folder) / "DOVRINFR.so";
    // A link to a library elsewhere, a link to one in the folder, a folder of the name.
    fs::create_symlink(library, scratch / "DOVRINFR.so");
    fs::copy_file(library, scratch / "here" / "DOVRINES.so");
    fs::create_symlink("DOVRINES.so", scratch / "here" / "DOVRINIT.so");
    EXPECT_EQ(INDLoadLanguageLibrary(scratch.c_str(), "FR"), nullptr);
    EXPECT_EQ(INDLoadLanguageLibrary(scratch.c_str(), "DE"), nullptr);
    // This link is accepted because its target lies in the same folder, unlike the FR link, which
    // leads out of it.
    void* h = INDLoadLanguageLibrary((scratch / "here").c_str(), "IT");
    EXPECT_NE(h, nullptr);
    if (h) m_handles.push_back(h);
    // A relative folder, even one that names the right place from here.
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process, so it is restored below before other tests
    // run. The checks in between are EXPECTs, which do not return early and skip that step.
    fs::current_path(m_folder);
    EXPECT_EQ(INDLoadLanguageLibrary(".", "FR"), nullptr);
    EXPECT_EQ(INDLoadLanguageLibrary("./", "FR"), nullptr);
    fs::current_path(before);
    fs::remove_all(scratch);
}

TEST_F(LanguageLibrary, ReplacesWellFormedTablesOnly) {
    void* h = load("FR");
    ASSERT_NE(h, nullptr);
    // Kept to compare addresses later: a refused set of engine texts must leave the pointer itself
    // unchanged.
    const char* const* englishTexts = gIndText;
    INDSetMessagesDLL(h, "FR");
    KVError e;
    KVFileError(&e, 11, "a", "b");
    EXPECT_STREQ(e.getMessages()[0], "Impossible de copier a vers b.");
    // The data base's table lacks its end entry and the engine texts are too few: both refused.
    KVDataBase db(&e);
    EXPECT_STREQ(db.getErrorMessage(1), "Orevane could not read the file: wrong File format");
    EXPECT_EQ(gIndText, englishTexts);
    EXPECT_STREQ(KVFindErrorMessage(s_plugInMessages, 1), "Erreur du greffon.");
    // Every other class's table, the value columns' included.
    const std::pair<const char*, const _KVErrMsg* const*> others[] = {
        {"KVIndMotor", &KVIndMotor::_sArrayError},
        {"KVIndTree", &KVIndTree::_sArrayError},
        {"KVDBRecord", &KVDBRecord::_sArrayError},
        {"_KVIndAttributeData", &_KVIndAttributeData::_sArrayError},
        {"KVDBConversion", &KVDBConversion::_sArrayError},
        {"KVSpssDatabase", &KVSpssDatabase::_sArrayError},
        {"KVSasDatabase", &KVSasDatabase::_sArrayError},
        {"KVTextDatabase", &KVTextDatabase::_sArrayError},
        {"KVDBImport", &KVDBImport::_sArrayError},
    };
    // The pairs hold the address of each class's table pointer, so the same list sees the French
    // tables here and the English ones after the reset. Code 1000 has no English text, so a table
    // that was not replaced would answer "Unknown error!".
    for (const auto& [name, table] : others)
        EXPECT_EQ(std::string(KVFindErrorMessage(*table, 1000)), std::string("FR ") + name);
    INDResetMessages();
    EXPECT_STREQ(KVFindErrorMessage(s_plugInMessages, 1), "Plug-in error.");
    for (const auto& [name, table] : others)
        EXPECT_STREQ(KVFindErrorMessage(*table, 1000), "Unknown error!") << name;
    // The English table of this class starts with its end entry, so it has no messages of its own.
    EXPECT_LT(_KVIndAttributeData::_sArrayError[0].code, 0);
    KVFileError(&e, 11, "a", "b");
    // Index 1, because e was not cleared and still holds the French message at 0.
    EXPECT_STREQ(e.getMessages()[1], "Could not copy the file a to b.");
}

TEST_F(LanguageLibrary, EngineTextsAloneLeaveMessageTablesInEnglish) {
    void* h = load("DE");
    ASSERT_NE(h, nullptr);
    INDSetMessagesDLL(h, "DE");
    EXPECT_STREQ(gIndText[0], "Knotentiefe: ");
    EXPECT_STREQ(gIndText[47], "1 Tag %H:%M:%S");
    KVError e;
    KVFileError(&e, 4, "x", nullptr);
    // This library changes the engine texts but brings no file error table, so the English message
    // has to remain.
    EXPECT_STREQ(e.getMessages()[0], "This file could not be open for reading:\nx.");
    INDSetMessagesDLL(h, "de"); // a bad code changes nothing
    INDResetMessages();
    // The reset must bring back the engine texts as well as the message tables.
    EXPECT_STREQ(gIndText[0], "Node depth: ");
    EXPECT_STREQ(gIndText[50], "not enough values");
}

} // namespace
