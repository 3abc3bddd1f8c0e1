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
    EXPECT_EQ(DataToQString("a\0b", 3).size(), 3);
    std::string bytes;
    ASSERT_TRUE(QStringToData(QString::fromUtf8("\xe2\x82\xac 5 \xc5\x93"), &bytes));
    EXPECT_EQ(bytes, "\x80 5 \x9c");
    // A character outside the set is refused and the output left alone.
    qsizetype at = -1;
    bytes = "kept";
    EXPECT_FALSE(QStringToData(QString::fromUtf8("ab\xc4\x80"), &bytes, &at));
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
    EXPECT_FALSE(p.SetValue("S", "Other", QString::fromUtf8("\xe2\x84\xa3")));
    EXPECT_TRUE(p.Serialize().contains("Sign=\x99\n"));
}
