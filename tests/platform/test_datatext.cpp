/*
 * Checks the conversion between data text, held as Windows-1252 bytes, and the Unicode strings the
 * interface shows. The first test exercises the conversion functions directly; the next follows
 * the same bytes through the error collector and a profile. The last covers messages that mix both
 * encodings: file names in UTF-8 inside text in Windows-1252. Prompts raised by ReportErrorList
 * are caught by a PromptLog, which has to exist before the report is made.
 */
#include <gtest/gtest.h>

#include "data/KVError.h"
#include "platform/CProfileFile.h"
#include "platform/DataText.h"
#include "platform/ErrorReport.h"
#include "tests/support/TestPrompt.h"

TEST(DataText, CrossesBetweenDataAndTheInterface) {
    EXPECT_EQ(DataToQString("Caf\xe9 \x80 \x93quoted\x94"),
              QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cquoted\xe2\x80\x9d"));
    EXPECT_EQ(DataToQString(static_cast<const char*>(nullptr)), "");
    // The explicit length carries the text past its embedded zero byte; a conversion that stopped
    // at the terminator would give size 1.
    EXPECT_EQ(DataToQString("a\0b", 3).size(), 3);
    std::string bytes;
    ASSERT_TRUE(QStringToData(QString::fromUtf8("\xe2\x82\xac 5 \xc5\x93"), &bytes));
    EXPECT_EQ(bytes, "\x80 5 \x9c");
    // A character outside the set is refused and the output left alone.
    qsizetype at = -1;
    bytes = "kept";
    EXPECT_FALSE(QStringToData(QString::fromUtf8("ab\xc4\x80"), &bytes, &at));
    // The position counts from 0: "a" and "b" convert, and U+0100 at index 2 is the first
    // character without a byte.
    EXPECT_EQ(at, 2);
    EXPECT_EQ(bytes, "kept");
    EXPECT_FALSE(IsDataText(QString::fromUtf8("\xf0\x9f\x98\x80")));
    EXPECT_TRUE(IsDataText(QString::fromUtf8("\xc3\xbf")));
}

TEST(DataText, MessagesAndProfileTextsUseIt) {
    PromptLog prompts;
    KVError errors;
    errors.warning("Co\xfbt \x80");
    ReportErrorList(&errors);
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(prompts.requests[0].text, QString::fromUtf8("Co\xc3\xbbt \xe2\x82\xac"));
    // A profile written on Windows may hold Windows-1252 bytes; they read and write back as is.
    CProfileFile p;
    p.Parse("[S]\nName=\x80uro \x85\n");
    EXPECT_EQ(p.Value("S", "Name"), QString::fromUtf8("\xe2\x82\xacuro \xe2\x80\xa6"));
    EXPECT_EQ(p.Serialize(), QByteArray("[S]\nName=\x80uro \x85\n"));
    EXPECT_TRUE(p.SetValue("S", "Sign", QString::fromUtf8("\xe2\x84\xa2")));
    // U+2122 has the Windows-1252 byte 0x99 and is stored; its neighbour U+2123 has none, so the
    // entry is refused.
    EXPECT_FALSE(p.SetValue("S", "Other", QString::fromUtf8("\xe2\x84\xa3")));
    EXPECT_TRUE(p.Serialize().contains("Sign=\x99\n"));
}

// The file names a collector's messages hold show as the file system names them; the rest of
// each message, object names included, stays data text.
TEST(DataText, FileNamesInMessagesShowAsTheFileSystemNamesThem) {
    // These are UTF-8 bytes for letters outside Windows-1252, so decoding them as data text would
    // show several wrong characters for each letter.
    const std::string folder = "/d/micha\xc5\x82 \xd1\x8f \xe8\xa1\xa8";
    const QString shownFolder = QString::fromUtf8("/d/michał я 表");
    struct Case {
        const char* name;
        std::string message;
        std::vector<std::string> files;
        QString shown;
    } cases[] = {
        {"no file named", "Co\xfbt \x80", {folder}, QString::fromUtf8("Coût €")},
        {"a file between data text",
         "Fichier \xe9:\n" + folder + "/a.vrp.\nFin \xe9",
         {folder + "/a.vrp"},
         "Fichier é:\n" + shownFolder + "/a.vrp.\nFin é"},
        {"the longer of two names that start at one place",
         folder + "/a.vrd.bak",
         {folder + "/a.vrd", folder + "/a.vrd.bak"},
         shownFolder + "/a.vrd.bak"},
        {"two files, each where it is",
         "copy " + folder + "/a to " + folder + "/b",
         {folder + "/b", folder + "/a"},
         "copy " + shownFolder + "/a to " + shownFolder + "/b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageToQString(c.message.c_str(), c.files), c.shown) << c.name;
    // Through the collector, as the program shows it.
    PromptLog prompts;
    KVError errors;
    // The collector must know the path to tell its UTF-8 bytes from the data text around them.
    errors.nameFile((folder + "/a.vrp").c_str());
    errors.error(("Cannot open file:\n" + folder + "/a.vrp").c_str());
    ReportErrorList(&errors);
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(prompts.requests[0].text, "Cannot open file:\n" + shownFolder + "/a.vrp");
    // Reporting also empties the list of names, so they don't carry over to later messages.
    EXPECT_EQ(errors.getFileNames().getCount(), 0);
}
