/*
 * Checks the exchange of values between dialog controls and variables, along with the number
 * parsing, number formatting and message texts it relies on. One exchange routine serves both
 * directions: with false it loads the variables into the controls, with true it reads the controls
 * back and validates them. When a value is refused, the user gets one prompt, the offending
 * control gets the focus and the update returns false, so OK leaves the dialog open. The prompts
 * are collected in a log that a test creates before the call that may raise them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <clocale>
#include <cmath>

#include "platform/CDialog.h"
#include "platform/CommandIds.h"
#include "platform/DataExchange.h"
#include "platform/DialogHelpers.h"
#include "platform/VorelResources.h"
#include "tests/support/TestPrompt.h"

TEST(DataExchange, NumberTexts) {
    // Blanks on both sides are allowed, but none between sign and digits. The full int range is
    // accepted, including -2147483648, and one past either end is a refusal, not a wrapped value.
    struct IntCase {
        const char* text;
        bool ok;
        int value;
    } ints[] = {{"42", true, 42},
                {" \t-7\t ", true, -7},
                {"+3", true, 3},
                {"2147483647", true, INT_MAX},
                {"-2147483648", true, INT_MIN},
                {"2147483648", false, 0},
                {"", false, 0},
                {"  ", false, 0},
                {"1.5", false, 0},
                {"12a", false, 0},
                {"0x10", false, 0},
                {"+-1", false, 0},
                {"- 1", false, 0},
                {"1 2", false, 0}};
    for (const auto& c : ints) {
        int v = 0;
        EXPECT_EQ(ReadIntText(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    unsigned u = 0;
    EXPECT_TRUE(ReadUIntText("4294967295", &u));
    EXPECT_EQ(u, 4294967295u);
    EXPECT_FALSE(ReadUIntText("4294967296", &u));
    // A minus sign is refused for unsigned values instead of wrapping to a large number.
    EXPECT_FALSE(ReadUIntText("-1", &u));

    struct RealCase {
        const char* text;
        bool ok;
        double value;
    } reals[] = {{"1.5", true, 1.5},   {" -.25 ", true, -0.25}, {"+2e3", true, 2000.0},
                 {"1E-2", true, 0.01}, {"7", true, 7.0},        {"nan", false, 0},
                 {"-nan", false, 0},   {"inf", false, 0},       {"-infinity", false, 0},
                 {"1e999", false, 0},  {"1,5", false, 0},       {"0x1p3", false, 0},
                 {"", false, 0},       {".", false, 0},         {"1.5e", false, 0}};
    for (const auto& c : reals) {
        double v = 0;
        EXPECT_EQ(ReadRealText(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(RealText(0.1), "0.1");
    EXPECT_EQ(RealText(100000), "100000");
    EXPECT_EQ(RealText(1e20), "1e+20");
    // Fifteen significant digits are written, enough for 0.1 to come out as "0.1" without binary
    // noise.
    EXPECT_EQ(RealText(1.0 / 3), "0.333333333333333");
    // The pattern is filled in one pass, so the "%2" that comes in as the first argument is not
    // replaced again. A placeholder with no argument, here %3, becomes empty, and a lone percent
    // sign stays.
    EXPECT_EQ(FormatMessage("%1 and %2, %3%", {"%2", "b"}), "%2 and b, %");
}

TEST(DataExchange, NumbersIgnoreTheLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // A copy is needed because later setlocale calls may overwrite the string that the pointer
    // refers to.
    const std::string saved = old ? old : "C";
    // If both calls fail the locale has not changed, so skipping here leaves nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma";
    double v = 0;
    EXPECT_TRUE(ReadRealText("2.5", &v));
    EXPECT_EQ(v, 2.5);
    EXPECT_FALSE(ReadRealText("2,5", &v));
    EXPECT_EQ(RealText(2.5), "2.5");
    // The locale belongs to the whole process, so later tests would otherwise run with a decimal
    // comma. The checks above are EXPECTs, which do not return early, so this line is reached.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

namespace {
// A dialog with one control of each exchanged kind. Its member defaults are valid values, so a
// test can spoil one field and know that the others pass.
struct OptionsDialog : CDialog {
    OptionsDialog() : CDialog(0) {
        auto* layout = new QVBoxLayout(this);
        for (QWidget* w :
             std::initializer_list<QWidget*>{depth = new QLineEdit(this),
             ratio = new QLineEdit(this), name = new QLineEdit(this),
             limit = new QCheckBox("&Limit", this), first = new QRadioButton("Bar", this),
             second = new QRadioButton("Stacked", this), third = new QRadioButton("None", this)})
            layout->addWidget(w);
        SetControlId(depth, 1031);
        SetControlId(ratio, 1040);
        SetControlId(name, 1050);
        SetControlId(limit, 1036);
        // Only the first radio button gets an id; the exchange finds the others through their
        // group, and the variable holds the zero-based position within it.
        SetControlId(first, 1060);
    }
    // Each check directly follows the exchange of its own field, because a failed check puts the
    // focus on the control handled last. Swapping the lines would blame the wrong field.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, 1031, maxDepth);
        DDV_MinMaxInt(dx, maxDepth, 0, 100000);
        DDX_Text(dx, 1040, threshold);
        DDV_MinMaxDouble(dx, threshold, 0.0, 100.0);
        DDX_Text(dx, 1050, faceName);
        DDV_MaxChars(dx, faceName, 31);
        DDX_Check(dx, 1036, limitOn);
        DDX_Radio(dx, 1060, chart);
    }
    QLineEdit *depth, *ratio, *name;
    QCheckBox* limit;
    QRadioButton *first, *second, *third;
    int maxDepth = 4, limitOn = 1, chart = 1;
    double threshold = 12.5;
    QString faceName = "Arial";
};
} // namespace

TEST(DataExchange, LoadsAndSavesEveryKind) {
    OptionsDialog dlg;
    ASSERT_TRUE(dlg.UpdateData(false));
    EXPECT_EQ(dlg.depth->text(), "4");
    EXPECT_EQ(dlg.ratio->text(), "12.5");
    // The length check also acts while loading, by limiting what can be typed into the field.
    EXPECT_EQ(dlg.name->maxLength(), 31);
    EXPECT_TRUE(dlg.limit->isChecked());
    EXPECT_TRUE(dlg.second->isChecked());
    // Tests the upper bound itself, with blanks around it; the ratio of 0 below does the same for
    // a lower bound. Both bounds are inclusive.
    dlg.depth->setText(" 100000 ");
    dlg.ratio->setText("0");
    dlg.limit->setChecked(false);
    dlg.third->setChecked(true);
    PromptLog prompts;
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_TRUE(prompts.requests.empty());
    EXPECT_EQ(dlg.maxDepth, 100000);
    EXPECT_EQ(dlg.threshold, 0.0);
    EXPECT_EQ(dlg.limitOn, 0);
    EXPECT_EQ(dlg.chart, 2);
    // Loading -1 leaves no button of the group checked; saving then gives -1.
    dlg.chart = -1;
    dlg.UpdateData(false);
    EXPECT_FALSE(dlg.first->isChecked() || dlg.second->isChecked() || dlg.third->isChecked());
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.chart, -1);
    // A value outside 0..2 loads as unchecked.
    dlg.limitOn = 7;
    dlg.UpdateData(false);
    EXPECT_FALSE(dlg.limit->isChecked());
}

TEST(DataExchange, RadioGroupsOfAButtonGroup) {
    // Two groups side by side in one parent: each button group is a group of its own.
    QWidget page;
    // Without these groups Qt would treat all five sibling buttons as one exclusive set, and
    // checking one in the second group would clear the first.
    QButtonGroup sort, order;
    QRadioButton* buttons[5];
    for (int i = 0; i < 5; ++i) {
        buttons[i] = new QRadioButton(&page);
        (i < 3 ? sort : order).addButton(buttons[i]);
    }
    SetControlId(buttons[0], 1070);
    SetControlId(buttons[3], 1080);
    int bySort = 2, byOrder = 0;
    // The exchange also works on a plain widget, with the routine passed as a function instead of
    // a dialog override.
    ASSERT_TRUE(ExchangeData(&page, false, [&](CDataExchange* dx) {
        DDX_Radio(dx, 1070, bySort);
        DDX_Radio(dx, 1080, byOrder);
    }));
    EXPECT_TRUE(buttons[2]->isChecked());
    EXPECT_TRUE(buttons[3]->isChecked());
    buttons[4]->setChecked(true);
    ASSERT_TRUE(ExchangeData(&page, true, [&](CDataExchange* dx) {
        DDX_Radio(dx, 1070, bySort);
        DDX_Radio(dx, 1080, byOrder);
    }));
    EXPECT_EQ(bySort, 2);
    // Positions start again at zero in each group: the fifth button is the second of its own
    // group, hence 1.
    EXPECT_EQ(byOrder, 1);
    EXPECT_TRUE(sort.exclusive()); // the group keeps its rule
}

TEST(DataExchange, FailuresShowThePlatformTextsAndKeepTheFocus) {
    // Each case spoils one field and names the prompt it must raise. A number too large for an
    // int, such as 99999999999, counts as a parse failure, whereas 100001 parses and then fails
    // the range check, so the two get different texts and help ids.
    struct Case {
        QLineEdit* OptionsDialog::*field;
        const char* text;
        const char* message;
        unsigned helpId;
    } cases[] = {
        {&OptionsDialog::depth, "4.5", "Please enter an integer.", DxIds::ParseInt},
        {&OptionsDialog::depth, "99999999999", "Please enter an integer.", DxIds::ParseInt},
        {&OptionsDialog::depth, "100001", "Please enter an integer between 0 and 100000.",
         DxIds::ParseIntRange},
        {&OptionsDialog::depth, "-1", "Please enter an integer between 0 and 100000.",
         DxIds::ParseIntRange},
        {&OptionsDialog::ratio, "inf", "Please enter a number.", DxIds::ParseReal},
        {&OptionsDialog::ratio, "nan", "Please enter a number.", DxIds::ParseReal},
        {&OptionsDialog::ratio, "100.5", "Please enter a number between 0 and 100.",
         DxIds::ParseRealRange},
        {&OptionsDialog::name, "A face name of thirty-two chars!",
         "Please enter no more than 31 characters.", DxIds::ParseStringSize},
    };
    for (const Case& c : cases) {
        OptionsDialog dlg;
        dlg.UpdateData(false);
        // This must come after the load, which sets the limit to 31. Left in place, that limit
        // would cut the 32-character name to a valid one and no prompt would appear.
        dlg.name->setMaxLength(32767); // as pasted past the limit
        dlg.show();
        // QApplication::focusWidget reports a widget only when one of the application's windows is
        // active.
        QApplication::setActiveWindow(&dlg);
        (dlg.*c.field)->setText(c.text);
        // Puts the focus on a control that no case uses, so the later check proves that the
        // failure moved it.
        dlg.limit->setFocus();
        PromptLog prompts;
        dlg.OnOK();
        EXPECT_TRUE(dlg.isVisible()) << c.text;
        ASSERT_EQ(prompts.requests.size(), 1u) << c.text;
        EXPECT_EQ(prompts.requests[0].text, c.message);
        EXPECT_EQ(prompts.requests[0].icon, Prompt::Exclamation);
        EXPECT_EQ(prompts.requests[0].helpId, c.helpId);
        EXPECT_EQ(QApplication::focusWidget(), dlg.*c.field) << c.text;
        // The whole text is selected, so typing replaces the refused value.
        EXPECT_EQ((dlg.*c.field)->selectedText(), c.text);
    }
}

// An editable combo box goes through the same text exchange and length check as a line edit, here
// addressed by pointer instead of id. It starts on "Arial", its first item, so seeing "Courier
// New" shows that the load took effect.
TEST(DataExchange, FaceNameComboIsLimitedAndChecked) {
    struct FontsDialog : CDialog {
        FontsDialog() : CDialog(0) {
            faces = new QComboBox(this);
            faces->setEditable(true);
            faces->addItems({"Arial", "Courier New"});
        }
        void DoDataExchange(CDataExchange* dx) override {
            DDX_Text(dx, faces, face);
            DDV_MaxChars(dx, face, 31);
        }
        QComboBox* faces;
        QString face = "Courier New";
    } dlg;
    ASSERT_TRUE(dlg.UpdateData(false));
    EXPECT_EQ(dlg.faces->currentText(), "Courier New");
    EXPECT_EQ(dlg.faces->lineEdit()->maxLength(), 31);
    // Lifts the limit set by the load, so that 32 characters can get in and reach the check.
    dlg.faces->lineEdit()->setMaxLength(100);
    dlg.faces->setEditText(QString(32, 'x'));
    PromptLog prompts;
    EXPECT_FALSE(dlg.UpdateData(true));
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(prompts.requests[0].text, "Please enter no more than 31 characters.");
    EXPECT_EQ(dlg.face, QString(32, 'x')); // read, then refused: the caller keeps the page
    // Text that matches no list item is still valid; only the length matters.
    dlg.faces->setEditText("Not In The List");
    EXPECT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.face, "Not In The List");
}

TEST(DataExchange, DateRangeUsesTheSameFailurePath) {
    struct DateDialog : CDialog {
        DateDialog() : CDialog(0) { edit = new QLineEdit(this); }
        void DoDataExchange(CDataExchange* dx) override {
            // No text is exchanged here, so the control has to be named explicitly for the check
            // to know where a failure belongs.
            dx->PrepareCtrl(edit);
            DDV_MinMaxDate(dx, value, 36526.0, 36527.0);
        }
        QLineEdit* edit;
        double value = NAN;
    } dlg;
    PromptLog prompts;
    // Every ordered comparison with a NaN is false, so a check that only asks whether the value is
    // below the minimum or above the maximum would let it pass.
    EXPECT_FALSE(dlg.UpdateData(true)); // a NaN is in no range
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_TRUE(prompts.requests[0].text.startsWith("Please enter a date between "));
    // No percent sign may remain, which shows that both date placeholders were filled in.
    EXPECT_FALSE(prompts.requests[0].text.contains('%'));
    EXPECT_EQ(prompts.requests[0].helpId, 229u);
    EXPECT_EQ(prompts.requests[0].icon, Prompt::Exclamation);
    // The upper bound belongs to the range.
    dlg.value = 36527.0;
    EXPECT_TRUE(dlg.UpdateData(true));
}

TEST(DataExchange, MessagesHaveIdsOfTheirOwn) {
    // The shell's own texts keep theirs beside the exchange's.
    EXPECT_EQ(VorelRes::String(Ids::OperationRunning), "An operation is in progress.");
    EXPECT_EQ(VorelRes::String(Ids::AllFilesFilter), "All Files (*.*)");
    // The lookup returns the raw pattern, with %1 still in place for the caller to fill.
    EXPECT_EQ(VorelRes::String(Ids::ReplaceExisting),
              "%1 already exists.\nDo you want to replace it?");
    EXPECT_EQ(VorelRes::String(DxIds::ParseInt), "Please enter an integer.");
    EXPECT_EQ(VorelRes::String(DxIds::ParseDateTime), "Please enter a date and/or time.");
}
