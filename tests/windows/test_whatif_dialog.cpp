// The What-if? dialog over its session, driven through its controls, and the What-if? command
// of the document and of the tree window.
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "app/CVorelView.h"
#include "app/RegisterProjectWindows.h"
#include "data/KVOleDate.h"
#include "engine/KVIndTree.h"
#include "platform/CReportListCtrl.h"
#include "platform/CommandIds.h"
#include "platform/KVSpinCtrl.h"
#include "platform/UserDateTime.h"
#include "tests/app/DocumentFixture.h"
#include "tests/windows/WhatIfCase.h"
#include "windows/tree/CTreeDialogs.h"
#include "windows/whatif/CWhatIfDlg.h"

using namespace whatiftest;

namespace {

// Looks the control up by its WhatIfCtl id and casts it. A missing control or one of another type
// gives null, and the callers don't check, so a wrong id or type shows up as a crash on first use.
template <class T> T* control(QWidget* dialog, int id) {
    return qobject_cast<T*>(FindControl(dialog, id));
}

// Reads the rows in the order the list shows them, first two columns joined by a bar, for example
// "level|Low". After a sort the expected list has to follow the sorted order.
QStringList rowTexts(CReportListCtrl* list) {
    QStringList out;
    for (int i = 0; i < list->GetItemCount(); ++i)
        out << list->GetRowData(i)->mid(0, 2).join(QLatin1Char('|'));
    return out;
}

// Asks the model for its header data, so the titles compared are those the header displays.
QStringList titles(CReportListCtrl* list) {
    QStringList out;
    for (int i = 0; i < list->GetColumnCount(); ++i)
        out << list->model()->headerData(i, Qt::Horizontal).toString();
    return out;
}

// A dialog over the test tree, initialised as the modal run would, with the controls at hand.
struct Dialog {
    // The dialog gets raw pointers to this case's tree and motor, so the case must be declared
    // before the Dialog and outlive it.
    Case& p;
    // Must stay declared before the control pointers: members are initialised in declaration
    // order, and the FindControl calls need a constructed dialog.
    CWhatIfDlg dlg;
    QLabel* question;
    QListWidget* values;
    QLineEdit* value;
    KVSpinCtrl* spin;
    QCheckBox* unknown;
    QPushButton* set;

    // The controls are looked up before OnInitDialog runs, so the CWhatIfDlg constructor must
    // already have made them. The pointers stay valid only as long as dlg does.
    explicit Dialog(Case& c)
        : p(c), dlg(nullptr, c.tree.get(), c.motor.get(), nullptr),
          question(control<QLabel>(&dlg, WhatIfCtl::QuestionText)),
          values(control<QListWidget>(&dlg, WhatIfCtl::Values)),
          value(control<QLineEdit>(&dlg, WhatIfCtl::Value)),
          spin(qobject_cast<KVSpinCtrl*>(FindControl(&dlg, WhatIfCtl::Spin))),
          unknown(control<QCheckBox>(&dlg, WhatIfCtl::Unknown)),
          set(control<QPushButton>(&dlg, WhatIfCtl::Set)) {}

    // Calls OnInitDialog directly instead of DoModal, so no modal loop blocks the test. Showing
    // the dialog and processing events lets the layout settle before clicks and size checks.
    bool open() {
        const bool ok = dlg.OnInitDialog();
        dlg.show();
        QApplication::processEvents();
        return ok;
    }
    CReportListCtrl* answers() const { return dlg.PathView()->List(); }
    CReportListCtrl* results() const { return dlg.ResultView()->List(); }
    // Matches the whole text, because "Low" is also the start of "Lower". Exactly one match is
    // required, so a list with two equal texts has to be driven by row number. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    void choose(const char* text) {
        const auto found = values->findItems(QString::fromLatin1(text), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text;
        values->setCurrentItem(found[0]);
    }
    // As the user types over the edit's text.
    void type(const char* text) {
        // Clears the old text first, then sends real key presses, so the edit handles them one by
        // one as it would a user's, which setText would bypass.
        value->selectAll();
        value->del();
        QTest::keyClicks(value, QString::fromLatin1(text));
    }
    // As a click on a row of the answers.
    void clickAnswer(int row) {
        // The row is the displayed position, not the object's index. ClearAndSelect drops the
        // former selection, so the dialog sees a move from one row to another.
        answers()->selectionModel()->select(answers()->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
    }
    // Saves a picture in the temporary folder for a person to look at; nothing compares it, and a
    // failed save fails no test.
    void grab(const char* name) {
        dlg.grab().save(QString::fromStdString(kvtest::tempPath(name) + ".png"));
    }
};

TEST(WhatIfDialog, QuestionByQuestionToAPrediction) {
    // Collects the prompts the dialog raises, so a test can check both their text and that none
    // came up.
    PromptLog prompts;
    Case p;
    ASSERT_TRUE(p.base.data);
    Dialog d(p);
    ASSERT_TRUE(d.open());
    EXPECT_EQ(d.dlg.windowTitle(), "What If?");
    EXPECT_EQ(titles(d.answers()), QStringList({"Object", "Value"}));
    EXPECT_EQ(titles(d.results()), QStringList({"Result of What-if?", "Probability"}));

    // The root's object first, its values listed after "<Unknown Value>"; nothing to set yet.
    EXPECT_EQ(d.question->text(), "Select a value for level from the list below.");
    EXPECT_FALSE(d.values->isHidden());
    EXPECT_TRUE(d.value->isHidden());
    EXPECT_TRUE(d.unknown->isHidden());
    // Three items: the "<Unknown Value>" marker and the two values of level, "Low" and "Lower".
    ASSERT_EQ(d.values->count(), 3);
    EXPECT_EQ(d.values->item(0)->text(), "<Unknown Value>");
    EXPECT_FALSE(d.set->isEnabled());
    EXPECT_EQ(rowTexts(d.answers()), QStringList({"level|<Empty>"}));
    // With no answer given the prediction covers the root's records. The shares are what 5, 4 and
    // 3 records out of 12 give: 41.7%, 33.3% and 25%.
    EXPECT_EQ(rowTexts(d.results()), QStringList({"yes|41.7%", "no|33.3%", "maybe|25%"}));
    d.grab("whatif-first-question");

    d.choose("Low");
    // Choosing a value only enables Set; the answer is stored by the click that follows.
    EXPECT_TRUE(d.set->isEnabled());
    QTest::mouseClick(d.set, Qt::LeftButton);
    // The real x of "Low"'s branch, with its bounds and no spin.
    EXPECT_EQ(d.question->text(), "Enter a value between 0 and 6 for object x.");
    EXPECT_TRUE(d.values->isHidden());
    EXPECT_FALSE(d.value->isHidden());
    EXPECT_TRUE(d.spin->isHidden());
    EXPECT_FALSE(d.unknown->isHidden());
    EXPECT_EQ(rowTexts(d.answers()), QStringList({"level|Low", "x|<Empty>"}));
    // The row of the new question is selected, so the selection in the answers follows the
    // question on show.
    EXPECT_EQ(d.dlg.PathView()->GetSelectedRow(), 1);
    d.grab("whatif-second-question");

    d.type("3.25");
    QTest::keyClick(d.value, Qt::Key_Return); // Set is the default button
    // The date object d has type 4, the same code passed to KVOleDatePartsOf where dates are
    // formatted below.
    EXPECT_EQ(d.p.base.data->attributeType(d.dlg.Session().CurrentObject()), 4);
    // The bounds are dates in the desktop's own form, which differs between machines, so only the
    // words around them are compared.
    EXPECT_TRUE(d.question->text().startsWith("Enter a value between "));
    EXPECT_TRUE(d.question->text().endsWith(" for object d."));
    d.type("1998-07-25");
    QTest::mouseClick(d.set, Qt::LeftButton);
    EXPECT_TRUE(prompts.requests.empty()) << prompts.texts().join('\n').toStdString();
    // Dates are held as OLE day counts, with whole days before the decimal point: 1998-07-24 is
    // 36000, so 1998-07-25 is 36001. Answers is indexed by object, and d is object 3 though its
    // row is the third one.
    EXPECT_EQ(d.dlg.Session().Answers()[3].value, 36001.0);
    // Nothing is missing: the question stays, the leaf predicts.
    EXPECT_EQ(d.dlg.Session().CurrentObject(), 3);
    // Classes without a record in the leaf get no row, so "yes" and "no" are absent instead of
    // standing at 0%.
    EXPECT_EQ(rowTexts(d.results()), QStringList({"maybe|100%"}));
    EXPECT_EQ(d.answers()->GetItemCount(), 3);
    d.grab("whatif-prediction");

    // Back to the first row: its question with its answer chosen.
    d.clickAnswer(0);
    EXPECT_EQ(d.question->text(), "Select a value for level from the list below.");
    ASSERT_NE(d.values->currentItem(), nullptr);
    EXPECT_EQ(d.values->currentItem()->text(), "Low");

    // Clear starts the questions over: the rows shrink to the root's question, and the answers
    // behind the removed rows are dropped as well.
    QTest::mouseClick(control<QPushButton>(&d.dlg, WhatIfCtl::Clear), Qt::LeftButton);
    EXPECT_EQ(rowTexts(d.answers()), QStringList({"level|<Empty>"}));
    EXPECT_EQ(d.dlg.Session().Answers()[3].given, 0);
}

TEST(WhatIfDialog, RefusedEntriesLeaveTheQuestionAsItWas) {
    // The cases separate two refusals. 12 and -1 are integers outside 1 to 9, so the message names
    // the bounds. 3000000000 doesn't fit 32 bits and 1e400 overflows a double, so they are refused
    // as not being numbers of that kind at all.
    struct Entry {
        const char* level;
        const char* typed;
        const char* message; // the start of it
    } cases[] = {
        {"Lower", "12", "Please enter an integer between 1 and 9."},
        {"Lower", "3000000000", "Please enter an integer."},
        {"Lower", "-1", "Please enter an integer between 1 and 9."}, // a sign can be typed
        {"Low", "abc", "Please enter a number."},
        {"Low", "7", "Please enter a number between 0 and 6."},
        {"Low", "1e400", "Please enter a number."},
    };
    for (const Entry& c : cases) {
        // Prompts, case and dialog are made anew for each entry, so the count of one prompt below
        // belongs to this entry alone.
        PromptLog prompts;
        Case p;
        ASSERT_TRUE(p.base.data);
        Dialog d(p);
        ASSERT_TRUE(d.open());
        d.choose(c.level);
        QTest::mouseClick(d.set, Qt::LeftButton);
        // "Lower" leads to n, object 1, and "Low" to x, object 2. The index is kept to look up the
        // right answer after the refusal.
        const int32_t asked = d.dlg.Session().CurrentObject();
        // Taken after level was answered, so it is the prediction of that branch which the refused
        // entry must leave unchanged.
        const QStringList before = rowTexts(d.results());
        d.type(c.typed);
        QTest::mouseClick(d.set, Qt::LeftButton);
        ASSERT_EQ(prompts.requests.size(), 1u) << c.typed;
        EXPECT_EQ(prompts.requests[0].text, c.message) << c.typed;
        EXPECT_EQ(prompts.requests[0].icon, Prompt::Exclamation);
        EXPECT_EQ(d.dlg.Session().CurrentObject(), asked);
        EXPECT_EQ(d.dlg.Session().Answers()[asked].given, 0);
        // value(1) yields an empty string if the row is missing, so a lost row fails the
        // comparison instead of crashing.
        EXPECT_EQ(rowTexts(d.answers()).value(1).section('|', 1), "<Empty>");
        EXPECT_EQ(rowTexts(d.results()), before);
        // The refused text stays in the edit, so the user can correct it.
        EXPECT_EQ(d.value->text(), c.typed);
    }
}

TEST(WhatIfDialog, DatesAreReadLenientlyAndKeepTheirValueWhenAskedAgain) {
    // Year first, or as the question and the threshold dialogs show dates: the desktop's form.
    const std::string desktop = FormatUserDateTime(36000.0, KVOleDatePartsOf(4)).toStdString();
    // One typed pointer refers to the text held by desktop, which therefore has to outlive the
    // cases. Of the refused dates, 2001-01-01 is a real date outside the bounds, while 1998-02-30
    // names a day that doesn't exist, hence the different messages.
    struct Entry {
        const char* typed;
        const char* message; // null: taken
    } cases[] = {
        {"32/13/1998", "Please enter a date and/or time."},
        {"tomorrow", "Please enter a date and/or time."},
        {"1998-02-30", "Please enter a date and/or time."},
        {"2001-01-01", "Please enter a date between "},
        {"1998.07.24", nullptr},
        {desktop.c_str(), nullptr},
    };
    for (const Entry& c : cases) {
        PromptLog prompts;
        Case p;
        ASSERT_TRUE(p.base.data);
        Dialog d(p);
        ASSERT_TRUE(d.open());
        d.choose("Low");
        QTest::mouseClick(d.set, Qt::LeftButton);
        d.type("4");
        QTest::mouseClick(d.set, Qt::LeftButton);
        ASSERT_EQ(d.dlg.Session().CurrentObject(), 3);
        d.type(c.typed);
        QTest::mouseClick(d.set, Qt::LeftButton);
        if (c.message) {
            // Only the start is compared, since the range message ends with bounds in the
            // desktop's date form.
            ASSERT_EQ(prompts.requests.size(), 1u) << c.typed;
            EXPECT_TRUE(prompts.requests[0].text.startsWith(c.message))
                << prompts.requests[0].text.toStdString();
            EXPECT_EQ(d.dlg.Session().Answers()[3].given, 0);
            continue;
        }
        ASSERT_TRUE(prompts.requests.empty())
            << c.typed << ": " << prompts.texts().join('\n').toStdString();
        EXPECT_EQ(d.dlg.Session().Answers()[3].value, 36000.0);
        // Asked again after another question, the shown date (the desktop's form) stays the
        // stored date whether or not it could be read back.
        d.clickAnswer(1);
        // Rows and objects are numbered differently: the rows are level, x and d, at 0, 1 and 2,
        // while their objects are 0, 2 and 3. Row 1 is therefore object 2.
        EXPECT_EQ(d.dlg.Session().CurrentObject(), 2);
        EXPECT_EQ(d.value->text(), "4");
        d.clickAnswer(2);
        EXPECT_EQ(d.dlg.Session().CurrentObject(), 3);
        EXPECT_FALSE(d.value->text().isEmpty());
        // Types the shown text again unchanged. The Latin-1 copy lives until the call ends, so
        // clearing the edit inside type doesn't affect it.
        d.type(d.value->text().toLatin1().constData());
        QTest::mouseClick(d.set, Qt::LeftButton);
        EXPECT_TRUE(prompts.requests.empty()) << prompts.texts().join('\n').toStdString();
        EXPECT_EQ(d.dlg.Session().Answers()[3].value, 36000.0);
        // The date splits this branch: 36000 reaches the leaf with only "no", while 36001 in the
        // first dialog test reached the one with only "maybe".
        EXPECT_EQ(rowTexts(d.results()), QStringList({"no|100%"}));
    }
}

TEST(WhatIfDialog, UnknownCheckAndEmptyEntryAnswerUnknown) {
    PromptLog prompts;
    Case p;
    ASSERT_TRUE(p.base.data);
    Dialog d(p);
    ASSERT_TRUE(d.open());
    d.choose("Lower");
    QTest::mouseClick(d.set, Qt::LeftButton);
    // The integer n: its bounds, and the spin stepping within them.
    EXPECT_EQ(d.question->text(), "Enter a value between 1 and 9 for object n.");
    EXPECT_FALSE(d.spin->isHidden());
    EXPECT_TRUE(d.spin->isEnabled());
    // Starts at the upper bound: a step up must stay at 9, and a step down gives 8.
    d.type("9");
    d.spin->ClickUp();
    EXPECT_EQ(d.value->text(), "9");
    d.spin->ClickDown();
    EXPECT_EQ(d.value->text(), "8");
    d.grab("whatif-integer");

    // Checking the box empties and disables the edit and its spin, so no typed value can compete
    // with the unknown answer.
    QTest::mouseClick(d.unknown, Qt::LeftButton);
    EXPECT_TRUE(d.value->text().isEmpty());
    EXPECT_FALSE(d.value->isEnabled());
    EXPECT_FALSE(d.spin->isEnabled());
    QTest::mouseClick(d.set, Qt::LeftButton);
    EXPECT_TRUE(prompts.requests.empty());
    EXPECT_EQ(rowTexts(d.answers()), QStringList({"level|Lower", "n|<Unknown Value>"}));
    // Both branches of n are reached: the leaves' classes are summed.
    EXPECT_EQ(rowTexts(d.results()), QStringList({"yes|50%", "no|50%"}));
    // No question is left, so n stays on show, with its unknown answer still checked.
    EXPECT_TRUE(d.unknown->isChecked());
    EXPECT_FALSE(d.value->isEnabled());

    // Unchecked and left empty is unknown too; a typed value then takes its place.
    QTest::mouseClick(d.unknown, Qt::LeftButton);
    EXPECT_TRUE(d.value->isEnabled());
    QTest::mouseClick(d.set, Qt::LeftButton);
    EXPECT_EQ(d.dlg.Session().Answers()[1].unknown, 1);
    d.type("2");
    QTest::mouseClick(d.set, Qt::LeftButton);
    EXPECT_EQ(rowTexts(d.answers()), QStringList({"level|Lower", "n|2"}));
    EXPECT_EQ(rowTexts(d.results()), QStringList({"yes|100%"}));

    // "<Unknown Value>" of a symbolic object.
    d.clickAnswer(0);
    // Works by text here because neither value of level is named like the marker, so the match is
    // unique.
    d.choose("<Unknown Value>");
    QTest::mouseClick(d.set, Qt::LeftButton);
    EXPECT_EQ(rowTexts(d.answers()).value(0), "level|<Unknown Value>");
    EXPECT_TRUE(prompts.requests.empty());
}

TEST(WhatIfDialog, ChangedAnswerIsStoredBeforeAnotherRowOrKeptWhenRefused) {
    PromptLog prompts;
    Case p;
    ASSERT_TRUE(p.base.data);
    Dialog d(p);
    ASSERT_TRUE(d.open());
    d.choose("Low");
    QTest::mouseClick(d.set, Qt::LeftButton);
    d.type("eleven");
    // Leaving a changed question first tries to store it, as Set would. "eleven" is refused, so
    // the selection returns to the row of x and the edit keeps its text.
    d.clickAnswer(0);
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(prompts.requests[0].text, "Please enter a number.");
    EXPECT_EQ(d.dlg.Session().CurrentObject(), 2);
    EXPECT_EQ(d.dlg.PathView()->GetSelectedRow(), 1);
    EXPECT_EQ(d.value->text(), "eleven");

    d.type("1");
    d.clickAnswer(0);
    EXPECT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(d.dlg.Session().CurrentObject(), 0);
    EXPECT_EQ(rowTexts(d.answers()), QStringList({"level|Low", "x|1"}));
    // A question left unanswered loses its row when another object is asked.
    d.choose("Lower");
    QTest::mouseClick(d.set, Qt::LeftButton);
    EXPECT_EQ(rowTexts(d.answers()), QStringList({"level|Lower", "x|1", "n|<Empty>"}));
}

// Rows are known by their object, not their text: sorted by the user, or with values named
// like the dialog's own markers, they still answer for the right object and value.
TEST(WhatIfDialog, RowsAndValuesAreKnownByIdNotByText) {
    PromptLog prompts;
    Case p;
    ASSERT_TRUE(p.base.data);
    Dialog d(p);
    ASSERT_TRUE(d.open());
    d.choose("Low");
    QTest::mouseClick(d.set, Qt::LeftButton);
    // Sorted by the answers' texts, "<Empty>" comes before "Low".
    d.answers()->OnColumnClick(1);
    EXPECT_EQ(rowTexts(d.answers()), QStringList({"x|<Empty>", "level|Low"}));
    // After the sort, displayed row 1 is level, so the click must ask object 0 and not the object
    // that stood there before.
    d.clickAnswer(1);
    EXPECT_EQ(d.dlg.Session().CurrentObject(), 0);
    d.choose("Lower");
    QTest::mouseClick(d.set, Qt::LeftButton);
    // The sorted order stays; the new question's row comes last.
    EXPECT_EQ(rowTexts(d.answers()), QStringList({"level|Lower", "n|<Empty>"}));
    // RowObject translates the displayed row into its object: the selected row is that of n,
    // object 1.
    EXPECT_EQ(d.dlg.PathView()->RowObject(d.dlg.PathView()->GetSelectedRow()), 1);
    EXPECT_TRUE(prompts.requests.empty());
}

TEST(WhatIfDialog, ValuesNamedLikeTheMarkersAreValues) {
    // A base of its own, because the values must carry the markers' names. Of the four records
    // with mark 0 three are "yes" and one "no", giving 75% and 25%; the four with mark 1 are all
    // "no".
    kvtest::Project p(
        "whatif-markers",
        {kvtest::symbolic("mark", {"<Unknown Value>", "<Empty>"}, {0, 0, 0, 0, 1, 1, 1, 1}),
         kvtest::symbolic("class", {"yes", "no"}, {0, 0, 0, 1, 1, 1, 1, 1})},
        1);
    ASSERT_TRUE(p.base.data);
    T_KVList<int32_t> none(16, 16);
    p.motor->newRoot(&none, p.tree.get());
    T_KVList<int32_t> mark(16, 16);
    // Names object 0, mark, as the one to split the root on.
    mark.push(0);
    p.motor->develop(p.tree.get(), &mark, nullptr, nullptr, 1);
    // Without a split the tree would count as empty, and the dialog would have no question to ask.
    ASSERT_GT(p.tree->_getChildrenCount(), 0);
    PromptLog prompts;
    CWhatIfDlg dlg(nullptr, p.tree.get(), p.motor.get(), nullptr);
    ASSERT_TRUE(dlg.OnInitDialog());
    auto* values = control<QListWidget>(&dlg, WhatIfCtl::Values);
    ASSERT_EQ(values->count(), 3);
    values->setCurrentRow(1); // the value "<Unknown Value>", not the marker above it
    // The dialog is never shown in this test, so the handler is called directly instead of
    // clicking the button.
    dlg.OnSet();
    const auto& answer = dlg.Session().Answers()[0];
    EXPECT_EQ(answer.given, 1);
    EXPECT_EQ(answer.unknown, 0);
    // The marker takes row 0, so a value's code is its row less one: row 1 is code 0, and row 2
    // further down is code 1.
    EXPECT_EQ(answer.value, 0.0);
    EXPECT_EQ(rowTexts(dlg.PathView()->List()), QStringList({"mark|<Unknown Value>"}));
    EXPECT_EQ(rowTexts(dlg.ResultView()->List()), QStringList({"yes|75%", "no|25%"}));
    // Shown again, the value stays chosen, not the marker.
    dlg.OnClear();
    values->setCurrentRow(2);
    dlg.OnSet();
    EXPECT_EQ(dlg.Session().Answers()[0].value, 1.0);
    EXPECT_EQ(rowTexts(dlg.ResultView()->List()), QStringList({"no|100%"}));
    EXPECT_EQ(values->currentRow(), 2);
}

TEST(WhatIfDialog, NumericObjectToAnalyzeShowsFiveRows) {
    Case p(5);
    ASSERT_TRUE(p.base.data);
    Dialog d(p);
    ASSERT_TRUE(d.open());
    // The second heading is a single space, not an empty text: a numeric prediction has no
    // probabilities to put under it.
    EXPECT_EQ(titles(d.results()), QStringList({"Result of What-if?", " "}));
    d.choose("Lower");
    QTest::mouseClick(d.set, Qt::LeftButton);
    // The records reached all hold the amount 5, so mean, minimum and maximum agree and the
    // deviation is exactly 0.
    EXPECT_EQ(rowTexts(d.results()), QStringList({"Object to analyze|amount", "Mean value|5",
                                                  "Standard deviation|0", "Min|5", "Max|5"}));
}

TEST(WhatIfDialog, EmptyTreeEndsAtOnce) {
    PromptLog prompts;
    // Neither newRoot nor develop is called, so the tree stays without a question to ask.
    kvtest::Project p("whatif-empty", kvtest::twoClasses(), 2);
    ASSERT_TRUE(p.base.data);
    CWhatIfDlg dlg(nullptr, p.tree.get(), p.motor.get(), nullptr);
    bool ran = false;
    // The hook is shared by the dialogs of the whole program and refers to the local ran, so it
    // must be cleared before the test ends.
    CWhatIfDlg::ModalHook() = [&ran](CWhatIfDlg&) {
        ran = true;
        return 2;
    };
    // The hook would have returned 2, so a result of 1 shows that the dialog ended before its
    // modal run.
    EXPECT_EQ(dlg.DoModal(), 1);
    CWhatIfDlg::ModalHook() = {};
    EXPECT_FALSE(ran);
    EXPECT_TRUE(dlg.IsEmptyTree());
    EXPECT_EQ(prompts.texts(), QStringList({"What-if? cannot be performed on empty trees."}));
}

// Column widths dragged by the user and the placement last until the program ends.
TEST(WhatIfDialog, ColumnWidthsAndSizeOutliveTheDialog) {
    Case p;
    ASSERT_TRUE(p.base.data);
    {
        // The inner block destroys the first dialog, so the widths and size found afterwards can't
        // come from a living one.
        Dialog d(p);
        ASSERT_TRUE(d.open());
        d.answers()->header()->resizeSection(0, 210);
        d.results()->header()->resizeSection(1, 90);
        QApplication::processEvents();
        d.dlg.resize(d.dlg.width() + 80, d.dlg.height() + 40);
        d.dlg.done(2);
    }
    Dialog again(p);
    ASSERT_TRUE(again.open());
    EXPECT_EQ(again.answers()->header()->sectionSize(0), 210);
    EXPECT_EQ(again.results()->header()->sectionSize(1), 90);
    // The first dialog was at least its minimum width when 80 was added, so the reopened one must
    // be at least that wide. It may be wider, hence no exact comparison.
    EXPECT_GE(again.dlg.width(), again.dlg.minimumWidth() + 80);
    // A shorter list of widths is not two widths: the results fall back to 150, 150.
    CResultView::Widths().clear();
    // One stored width where two columns need one: the 40 must not be used for the first column
    // either, so both get 150.
    CResultView::Widths().push(40);
    Dialog third(p);
    ASSERT_TRUE(third.open());
    EXPECT_EQ(third.results()->header()->sectionSize(0), 150);
    EXPECT_EQ(third.results()->header()->sectionSize(1), 150);
}

// The upper row keeps its share of the height as the dialog grows.
TEST(WhatIfDialog, SplitterKeepsTheUpperRowsShare) {
    Case p;
    ASSERT_TRUE(p.base.data);
    Dialog d(p);
    ASSERT_TRUE(d.open());
    CWhatIfSplitter* s = d.dlg.Splitter();
    d.dlg.resize(700, 420);
    QApplication::processEvents();
    // The sum of the two panes, without the handle, read after the resize has been processed. With
    // 400 pixels, for example, the split below gives 100 and 300.
    const int total = s->sizes().value(0) + s->sizes().value(1);
    s->setSizes({total / 4, total - total / 4});
    // setSizes doesn't emit this signal, so it is sent by hand as a user's drag would. The 1 is
    // the handle between the two panes; QSplitter's handle 0 is the hidden one before the first.
    emit s->splitterMoved(total / 4, 1);
    d.dlg.resize(700, 620);
    QApplication::processEvents();
    const QList<int> sizes = s->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // The tolerance covers rounding to whole pixels.
    EXPECT_NEAR(double(sizes[0]) / (sizes[0] + sizes[1]), 0.25, 0.03);
}

struct WhatIfCommandTest : doctest::DocumentTest {
    CVorelDoc* doc = nullptr;
    CVorelView* project = nullptr;
    // The tree of each dialog run through the hook, in order, so a test sees both how often the
    // command ran and on which tree.
    std::vector<KVIndTree*> asked;
    void SetUp() override {
        DocumentTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be
        // checked here before the application is used.
        if (HasFatalFailure()) return;
        // Registered before the project is made, because the cast below relies on its window
        // holding a CVorelView.
        RegisterProjectWindows();
        doc = newProject();
        ASSERT_NE(doc, nullptr);
        project = qobject_cast<CVorelView*>(doc->ProjectView()->Window().View());
        ASSERT_NE(project, nullptr);
        // Stands in for the modal loop, which would otherwise wait for a user. It captures this
        // fixture, so TearDown has to remove it.
        CWhatIfDlg::ModalHook() = [this](CWhatIfDlg& dlg) {
            asked.push_back(dlg.Tree());
            // The first question is the root's.
            EXPECT_EQ(dlg.Session().CurrentObject(), dlg.Tree()->getNextSplittingAttribute());
            return 2;
        };
    }
    void TearDown() override {
        // Runs even when SetUp failed, so no later test calls a hook that points to a destroyed
        // fixture.
        CWhatIfDlg::ModalHook() = {};
        DocumentTest::TearDown();
    }
    // Passing a CCmdUI asks for the command's state without running it. The result is false both
    // when nothing handles the command and when its handler disables it.
    bool enabled(int id) {
        CCmdUI ui(id);
        return app->MainFrame()->OnCmdMsg(id, &ui) && ui.Enabled();
    }
    void activate(QWidget* frame) {
        // A frame that isn't an MDI subwindow casts to null, which deactivates the current window
        // instead of activating one.
        app->MainFrame()->WorkArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(frame));
    }
};

TEST_F(WhatIfCommandTest, ProjectWindowAndTreeWindowsRunItOnTheirTree) {
    KVIndTree* tree = doc->NewTree(0);
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(tree->_getChildrenCount(), 0);
    // Brings the project window up to date with the new tree, so that the Models folder has the
    // child selected below.
    project->ItemsChanged();

    // The project window: only with a tree selected.
    activate(project->Frame());
    QTreeWidgetItem* models = project->Folder(ProjectItemKind::Models);
    // The folder itself is selected, not a tree, so the command is disabled and RouteCommand must
    // refuse it too.
    project->Tree()->setCurrentItem(models);
    EXPECT_FALSE(enabled(Cmd::WhatIf));
    EXPECT_FALSE(app->RouteCommand(Cmd::WhatIf));
    project->Tree()->setCurrentItem(models->child(0));
    EXPECT_TRUE(enabled(Cmd::WhatIf));
    EXPECT_TRUE(app->RouteCommand(Cmd::WhatIf));
    // Exactly one entry: the refused call above opened no dialog.
    EXPECT_EQ(asked, std::vector<KVIndTree*>({tree}));

    // The tree window: through its part, disabled until one is installed.
    auto* window = dynamic_cast<CProjectWindowView*>(
        doc->Windows().FindWindow(WindowKind::Tree, tree->getName()));
    ASSERT_NE(window, nullptr);
    activate(window->Frame());
    EXPECT_FALSE(enabled(Cmd::WhatIf));
    // The tree window already open picks the part up at once. The part is shared beyond this
    // window, so it is uninstalled before the test ends.
    CTreeDialogs* part = InstallWhatIf();
    EXPECT_TRUE(enabled(Cmd::WhatIf));
    EXPECT_TRUE(app->RouteCommand(Cmd::WhatIf));
    CTreeDialogs::Uninstall(part);
    EXPECT_EQ(asked, std::vector<KVIndTree*>({tree, tree}));
}

} // namespace
