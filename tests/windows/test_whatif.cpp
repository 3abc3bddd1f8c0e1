#include <gtest/gtest.h>

#include "tests/windows/WhatIfCase.h"

#include <cmath>

using namespace kvtest;
using namespace whatiftest;

namespace {

TEST(WhatIf, EmptyTreeCannotBeAsked) {
    Project p("whatif-empty", twoClasses(), 2);
    ASSERT_TRUE(p.base.data);
    CWhatIfSession s(p.tree.get(), p.motor.get(), p.base.data.get());
    EXPECT_FALSE(s.Open());
}

TEST(WhatIf, QuestionByQuestionToAPrediction) {
    Case p;
    ASSERT_TRUE(p.base.data);
    ASSERT_EQ(p.tree->getTrueChildrenCount(), 2);

    CWhatIfSession s = p.session();
    ASSERT_TRUE(s.Open());
    EXPECT_TRUE(s.IsReady());
    // The root's object first, with nothing chosen: Set is not offered.
    EXPECT_EQ(s.CurrentObject(), 0);
    EXPECT_EQ(s.Question(), "Select a value for level from the list below.");
    ASSERT_EQ(s.Choices().size(), 3u);
    EXPECT_EQ(s.Choices()[0].code, -1);
    EXPECT_EQ(s.Choices()[0].text, "<Unknown Value>");
    EXPECT_EQ(s.Chosen(), -1);
    EXPECT_FALSE(s.CanSet());
    QString message;
    EXPECT_FALSE(s.Set(&message));
    EXPECT_TRUE(message.isEmpty());
    ASSERT_EQ(s.Rows().size(), 1u);
    EXPECT_EQ(s.Rows()[0].text, "<Empty>");
    EXPECT_EQ(s.Answers()[0].given, 0);
    // Before any answer the prediction is the root's.
    EXPECT_EQ(result(s, "yes"), "41.7%");

    // "Low" is code 1 though "Lower" begins with it.
    s.Choose(choiceOf(s, "Low"));
    ASSERT_TRUE(s.Set(&message)) << message.toStdString();
    EXPECT_EQ(s.Answers()[0].given, 1);
    EXPECT_EQ(s.Answers()[0].value, 1.0);
    EXPECT_EQ(s.Rows()[0].text, "Low");
    // Next the real x of "Low"'s branch, with its range.
    EXPECT_EQ(s.CurrentObject(), 2);
    EXPECT_EQ(s.Question(), "Enter a value between 0 and 6 for object x.");
    ASSERT_EQ(s.Rows().size(), 2u);
    EXPECT_EQ(s.SelectedRow(), 1);

    s.SetTyped("3.25");
    ASSERT_TRUE(s.Set(&message));
    EXPECT_EQ(s.Answers()[2].value, 3.25);
    EXPECT_EQ(s.CurrentObject(), 3);
    EXPECT_TRUE(s.IsDate());
    s.SetDateValue(36000.75);
    ASSERT_TRUE(s.Set(&message)) << message.toStdString();
    EXPECT_EQ(s.Answers()[3].value, 36000.75);
    // Nothing is missing: the last question stays, and the leaf predicts.
    EXPECT_EQ(s.CurrentObject(), 3);
    ASSERT_EQ(s.Results().size(), 1u);
    EXPECT_EQ(result(s, "maybe"), "100%");

    // Back to the first row: its answer is chosen by code again.
    EXPECT_TRUE(s.SelectRow(0, &message));
    EXPECT_EQ(s.CurrentObject(), 0);
    ASSERT_GE(s.Chosen(), 0);
    EXPECT_EQ(s.Choices()[size_t(s.Chosen())].code, 1);

    s.Start();
    EXPECT_EQ(s.CurrentObject(), 0);
    EXPECT_EQ(s.Rows().size(), 1u);
    EXPECT_EQ(s.Answers()[3].given, 0);
}

TEST(WhatIf, TypedNumbersAreReadWholeAndInRange) {
    struct Typed {
        const char* level;
        const char* text;
        const char* refusal; // null: taken
    } cases[] = {
        {"Lower", "3000000000", "Please enter an integer."},
        {"Lower", "1,5", "Please enter an integer."},
        {"Lower", "12", "Please enter an integer between 1 and 9."},
        {"Lower", "7", nullptr},
        {"Low", "1,5", "Please enter a number."},
        {"Low", "nan", "Please enter a number."},
        {"Low", "7", "Please enter a number between 0 and 6."},
        {"Low", "1234567.891e-6", nullptr},
    };
    for (const Typed& c : cases) {
        Case p;
        ASSERT_TRUE(p.base.data);
        CWhatIfSession s = p.session();
        ASSERT_TRUE(s.Open());
        s.Choose(choiceOf(s, c.level));
        QString message;
        ASSERT_TRUE(s.Set(&message));
        const int32_t asked = s.CurrentObject();
        s.SetTyped(c.text);
        EXPECT_EQ(s.Set(&message), c.refusal == nullptr) << c.text;
        EXPECT_EQ(message, c.refusal ? c.refusal : "") << c.text;
        EXPECT_EQ(s.Answers()[asked].given, c.refusal ? 0 : 1) << c.text;
    }
}

// The answer keeps its value: the row's text is shown, never read back.
TEST(WhatIf, AnswersKeepTheirValue) {
    Case p;
    ASSERT_TRUE(p.base.data);
    CWhatIfSession s = p.session();
    ASSERT_TRUE(s.Open());
    s.Choose(choiceOf(s, "Low"));
    QString message;
    ASSERT_TRUE(s.Set(&message));
    s.SetTyped("4.123456789");
    ASSERT_TRUE(s.Set(&message));
    EXPECT_EQ(s.Rows()[1].text, "4.123456789");
    s.SetDateValue(36000.4375);
    ASSERT_TRUE(s.Set(&message));
    EXPECT_EQ(s.Answers()[3].value, 36000.4375);
    EXPECT_EQ(s.Answers()[3].unknown, 0);
    // Asked again, the date and the real come back as they were given.
    ASSERT_TRUE(s.SelectRow(1, &message));
    EXPECT_EQ(s.Typed(), "4.123456789");
    ASSERT_TRUE(s.SelectRow(2, &message));
    EXPECT_EQ(s.DateValue(), 36000.4375);
    EXPECT_FALSE(s.UnknownChecked());
}

TEST(WhatIf, ChangedAnswerIsValidatedBeforeAnotherRow) {
    Case p;
    ASSERT_TRUE(p.base.data);
    CWhatIfSession s = p.session();
    ASSERT_TRUE(s.Open());
    s.Choose(choiceOf(s, "Low"));
    QString message;
    ASSERT_TRUE(s.Set(&message));
    s.SetTyped("eleven");
    EXPECT_FALSE(s.SelectRow(0, &message));
    EXPECT_EQ(message, "Please enter a number.");
    EXPECT_EQ(s.CurrentObject(), 2);
    EXPECT_EQ(s.SelectedRow(), 1);
    s.SetTyped("1");
    EXPECT_TRUE(s.SelectRow(0, &message));
    EXPECT_EQ(s.Answers()[2].value, 1.0);
    EXPECT_EQ(s.CurrentObject(), 0);
}

// An unknown answer walks every branch: the prediction sums the leaves reached.
TEST(WhatIf, UnknownAnswerSumsTheBranches) {
    Case p;
    ASSERT_TRUE(p.base.data);
    CWhatIfSession s = p.session();
    ASSERT_TRUE(s.Open());
    s.Choose(choiceOf(s, "Lower"));
    QString message;
    ASSERT_TRUE(s.Set(&message));
    EXPECT_EQ(s.CurrentObject(), 1);
    s.SetUnknownChecked(true);
    ASSERT_TRUE(s.Set(&message));
    EXPECT_EQ(s.Rows()[1].text, "<Unknown Value>");
    EXPECT_EQ(s.Answers()[1].unknown, 1);
    ASSERT_EQ(s.Results().size(), 2u);
    EXPECT_EQ(s.Results()[0].second, "50%");
    EXPECT_EQ(s.Results()[1].second, "50%");
}

// A numeric object to analyze: five rows in a fixed order; equal values give a deviation of 0,
// never the root of a rounding error below zero.
TEST(WhatIf, NumericPrediction) {
    Case p(5);
    ASSERT_TRUE(p.base.data);
    CWhatIfSession s = p.session();
    ASSERT_TRUE(s.Open());
    EXPECT_FALSE(s.SymbolicResults());
    s.Choose(choiceOf(s, "Lower"));
    QString message;
    ASSERT_TRUE(s.Set(&message));
    ASSERT_EQ(s.Results().size(), 5u);
    EXPECT_EQ(s.Results()[0].first, "Object to analyze");
    EXPECT_EQ(s.Results()[0].second, "amount");
    EXPECT_EQ(s.Results()[1].second, "5");
    EXPECT_EQ(s.Results()[2].first, "Standard deviation");
    EXPECT_EQ(s.Results()[2].second, "0");
    EXPECT_EQ(s.Results()[3].second, "5");
    EXPECT_EQ(s.Results()[4].first, "Max");
}

// A date object to analyze: Min and Max are those of the records reached, not of the base.
TEST(WhatIf, DatePredictionRangeIsTheNodes) {
    Case p(6);
    ASSERT_TRUE(p.base.data);
    CWhatIfSession s = p.session();
    ASSERT_TRUE(s.Open());
    s.Choose(choiceOf(s, "Lower"));
    QString message;
    ASSERT_TRUE(s.Set(&message));
    ASSERT_EQ(s.Results().size(), 5u);
    cstr when;
    p.base.data->valueName(6, 36000.25, when, 0, 0);
    EXPECT_EQ(s.Results()[1].second.toStdString(), when.c());
    EXPECT_EQ(s.Results()[3].second.toStdString(), when.c());
    EXPECT_EQ(s.Results()[4].second.toStdString(), when.c());
}

} // namespace
