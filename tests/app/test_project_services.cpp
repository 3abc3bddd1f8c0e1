/*
 * Checks the application's project services without a user present. PromptLog answers the
 * questions and file dialogs of CProjectPrompt with queued replies and records each request, so a
 * test can compare both what was asked and what came back.
 */
#include "app/CProjectServices.h"
#include "data/KVError.h"
#include "tests/support/TestPrompt.h"

#include <gtest/gtest.h>

TEST(ProjectServices, QuestionsAndTheOpenDialogGoThroughThePrompt) {
    PromptLog log;
    // Replies are used in the order they are queued, so the first answers the question and the
    // second the open dialog.
    log.replies.push_back(reply(Prompt::IdYes));
    log.replies.push_back(reply(Prompt::IdOK, "/data/sales.vrd"));
    CProjectPrompt prompt;
    EXPECT_EQ(prompt.AskYesNoCancel("The data file sales.vrd was not found.", "sales.vrd"),
              KVProjectPrompt::kYes);
    EXPECT_STREQ(prompt.LocateFile("sales.vrd", "vrd").c(), "/data/sales.vrd");
    ASSERT_EQ(log.requests.size(), 2u);
    EXPECT_EQ(log.requests[0].buttons, Prompt::YesNoCancel);
    EXPECT_EQ(log.requests[0].icon, Prompt::NoIcon);
    EXPECT_EQ(log.requests[1].kind, Prompt::Kind::OpenFile);
    EXPECT_EQ(log.requests[1].path, "sales.vrd");
}

TEST(ProjectServices, ANameInAnyScriptIsTakenAsTheFileSystemsBytes) {
    PromptLog log;
    log.replies.push_back(reply(Prompt::IdOK, QString::fromUtf8("/data/\u4e2d.vrd")));
    CProjectPrompt prompt;
    // The bytes E8 A1 A8 are UTF-8 for U+8868, and the chosen U+4E2D comes back as E4 B8 AD.
    EXPECT_STREQ(prompt.LocateFile("ventes\xE8\xA1\xA8.vrd", "vrd").c(), "/data/\xE4\xB8\xAD.vrd");
    ASSERT_EQ(log.requests.size(), 1u);
    EXPECT_EQ(log.requests[0].path, QString::fromUtf8("ventes\u8868.vrd"));
}

TEST(ProjectServices, ProgressOpensAndClosesItsDialog) {
    CProjectProgress progress;
    progress.Begin("Loading", "Loading Trees...");
    progress.SetPos(50);
    progress.End();
    // A second End with the dialog already closed must do no harm.
    progress.End();
    // The callback gets the progress object as its context pointer and answers 1 even after End.
    EXPECT_EQ(KVProjectProgress::Callback(10, &progress), 1);
}
