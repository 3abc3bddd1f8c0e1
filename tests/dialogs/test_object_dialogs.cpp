// The object definition dialogs driven through their fields, handlers and buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <cfloat>

#include "ObjectSample.h"
#include "dialogs/objects/CObjectDlg.h"
#include "dialogs/objects/ObjectIds.h"
#include "platform/CReportListCtrl.h"
#include "platform/CommandIds.h"
#include "tests/support/TestPrompt.h"
#include "tests/support/TestShell.h"
#include "windows/objects/CAttributesView.h"

namespace {

using namespace ObjectIds;

using objectsample::addRange;

// Adds a fifth object, index 4, to the shared sample. Its minimum is above its maximum, so it has
// no known range.
KVAttributeArray sample() {
    KVAttributeArray d = objectsample::sample();
    addRange(d, d.addObject("EMPTY", "Nothing known", kKVReal), DBL_MAX, -DBL_MAX);
    return d;
}

// The id must belong to a line edit of the dialog, since the result of the lookup is not checked
// for null.
QString text(QWidget* dialog, int id) {
    return qobject_cast<QLineEdit*>(FindControl(dialog, id))->text();
}
// Only sets the text. The dialog checks it when the field is left, so tests follow this with a
// kill-focus handler, a change of row or OK.
void type(QWidget* dialog, int id, const QString& t) {
    qobject_cast<QLineEdit*>(FindControl(dialog, id))->setText(t);
}

struct ObjectDialogTest : ::testing::Test {
    // The caller's side of the exchange. Dialogs opened on it change their own copy, reachable
    // through Dictionary(), so this one shows whether an edit leaked out.
    KVAttributeArray dictionary = sample();
    PromptLog prompts;

    // No modal loop runs here, so OnInitDialog is called by hand to fill the fields. The result is
    // null for an object that has no dialog.
    std::unique_ptr<CObjectDlg> open(long object) {
        auto dlg = CreateObjectDialog(object, &dictionary);
        if (dlg) dlg->OnInitDialog();
        return dlg;
    }
    // Null when the dialog is of another kind. The caller's unique_ptr keeps ownership, so it has
    // to outlive the pointer returned.
    CSymbolicObjectDlg* symbolic(std::unique_ptr<CObjectDlg>& dlg) {
        return dynamic_cast<CSymbolicObjectDlg*>(dlg.get());
    }
    // Changing the current row also leaves the old one, which makes the dialog check the label
    // typed for it.
    void select(CSymbolicObjectDlg* dlg, int row) {
        CReportListCtrl* list = dlg->ValuesList();
        list->setCurrentIndex(list->model()->index(row, 0));
    }
    void grab(QWidget* dlg, const char* name) {
        dlg->show();
        dlg->adjustSize();
        ASSERT_TRUE(dlg->grab().save(QStringLiteral(KV_TEST_BINARY_DIR "/") + name));
    }
};

TEST_F(ObjectDialogTest, EachTypeOpensItsDialogWithItsCaption) {
    const std::pair<long, const char*> cases[] = {{0, "Symbolic Object"},
                                                  {1, "Integer Object"},
                                                  {2, "Real Object"},
                                                  {3, "Date and Time Object"}};
    for (auto [object, caption] : cases) {
        auto dlg = open(object);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->windowTitle(), caption);
        // The code identifies the object and cannot be edited here, so its field is filled but
        // disabled.
        EXPECT_EQ(text(dlg.get(), Code), QString(dictionary.getName(int32_t(object))));
        EXPECT_FALSE(FindControl(dlg.get(), Code)->isEnabled());
    }
    // A changed copy, so the fixture's dictionary keeps its valid types for the calls below.
    KVAttributeArray other = sample();
    other.types[1] = 7;
    EXPECT_FALSE(CreateObjectDialog(1, &other));
    // The dictionary has five objects, so 5 is one past the last index.
    EXPECT_FALSE(CreateObjectDialog(5, &dictionary));
    EXPECT_FALSE(CreateObjectDialog(-1, &dictionary));
    EXPECT_FALSE(CreateObjectDialog(0, nullptr));
}

TEST_F(ObjectDialogTest, RangesAreShownReadOnlyAndSanelyWithoutKnownValue) {
    auto integer = open(1);
    EXPECT_EQ(text(integer.get(), Minimum), "-2");
    EXPECT_EQ(text(integer.get(), Maximum), "9");
    EXPECT_TRUE(qobject_cast<QLineEdit*>(FindControl(integer.get(), Minimum))->isReadOnly());
    auto real = open(2);
    EXPECT_EQ(text(real.get(), Minimum), "0.25");
    auto empty = open(4);
    EXPECT_EQ(text(empty.get(), Minimum), QString());
    EXPECT_EQ(text(empty.get(), Maximum), QString());
    grab(integer.get(), "object_integer.png");
    grab(real.get(), "object_real.png");
    auto dates = open(3);
    grab(dates.get(), "object_datetime.png");
    grab(empty.get(), "object_no_range.png");
}

TEST_F(ObjectDialogTest, ALabelChangedOnlyInCaseOrFreeIsStoredOnOK) {
    // Each label gets a fresh dialog. The fixture's dictionary never changes, so each of them
    // starts from "Age" again.
    for (const QString label : {"Age", "AGE", "Years of age"}) {
        auto dlg = open(1);
        type(dlg.get(), Label, label);
        dlg->OnKillFocusLabel();
        dlg->OnOK();
        EXPECT_EQ(dlg->result(), 1) << label.toStdString();
        EXPECT_EQ(QString(dlg->Dictionary().getLabel(1)), label);
    }
    EXPECT_TRUE(prompts.requests.empty());
}

TEST_F(ObjectDialogTest, ALabelInUseIsRefusedAndOKStaysOpenUntilAFreeOneIsAccepted) {
    auto dlg = open(2);
    QWidget* label = FindControl(dlg.get(), Label);
    type(dlg.get(), Label, "age");
    // The field needs the focus for OK to take it away.
    label->setFocus();
    dlg->OnOK(); // leaving the field for OK runs its check
    ASSERT_EQ(prompts.texts(), QStringList({"\"age\" is already in use"}));
    EXPECT_EQ(prompts.requests[0].icon, Prompt::Exclamation);
    // A result of 0 means the dialog has not been closed.
    EXPECT_EQ(dlg->result(), 0);
    EXPECT_EQ(dlg->RefusalCount(), 1);
    // After the refusal the field shows the stored label again instead of the rejected text.
    EXPECT_EQ(text(dlg.get(), Label), "Charge");
    type(dlg.get(), Label, "Monthly charge");
    // An accepted label clears the way, so the next OK closes the dialog with result 1.
    dlg->OnKillFocusLabel();
    dlg->OnOK();
    EXPECT_EQ(dlg->result(), 1);
    EXPECT_STREQ(dlg->Dictionary().getLabel(2), "Monthly charge");
}

TEST_F(ObjectDialogTest, ALabelTheDataCannotHoldIsRefusedWithAMessage) {
    auto dlg = open(1);
    type(dlg.get(), Label, QString::fromUtf8("Возраст"));
    dlg->OnKillFocusLabel();
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_TRUE(prompts.requests[0].text.contains("cannot be stored"));
    EXPECT_EQ(text(dlg.get(), Label), "Age");
    // The field already shows a valid label again, yet this OK must not close the dialog: the user
    // has just been told of a refusal and gets a chance to correct the entry.
    dlg->OnOK();
    EXPECT_EQ(dlg->result(), 0);
}

TEST_F(ObjectDialogTest, CancelLeavesTheCallersDictionaryAlone) {
    auto dlg = open(0);
    type(dlg.get(), Label, "Hue");
    dlg->OnKillFocusLabel();
    dlg->OnCancel();
    // Cancel closes with 2, even though the label itself had been accepted.
    EXPECT_EQ(dlg->result(), 2);
    EXPECT_STREQ(dictionary.getLabel(0), "Colour");
}

TEST_F(ObjectDialogTest, ValuesAreListedInStoredOrder) {
    auto dlg = open(0);
    CSymbolicObjectDlg* s = symbolic(dlg);
    ASSERT_TRUE(s);
    CReportListCtrl* list = s->ValuesList();
    ASSERT_EQ(list->GetItemCount(), 3);
    // A row holds the value's code and then its label, in the same order as the dictionary.
    EXPECT_EQ(*list->GetRowData(2), QStringList({"B", "Blue"}));
    EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString(), "Label");
    EXPECT_EQ(list->ColumnWidths()[0], 130);
    select(s, 1);
    // Selecting a row copies its code and label into the fields used for editing.
    EXPECT_EQ(s->SelectedRow(), 1);
    EXPECT_EQ(text(s, ValueCode), "G");
    EXPECT_EQ(text(s, ValueLabel), "Green");
    grab(s, "object_symbolic.png");
}

TEST_F(ObjectDialogTest, AFreeValueLabelAndACaseOnlyChangeAreKeptInOrder) {
    auto dlg = open(0);
    CSymbolicObjectDlg* s = symbolic(dlg);
    select(s, 0);
    type(s, ValueLabel, "RED"); // only the letter case
    // Moving to another row is what accepts "RED", since no kill-focus handler is called for it.
    select(s, 2);
    type(s, ValueLabel, "Navy");
    // No other row is selected after this one, so the field is left by hand.
    s->OnKillFocusValueLabel();
    EXPECT_TRUE(prompts.requests.empty());
    s->OnOK();
    EXPECT_EQ(s->result(), 1);
    const KVStrList& labels = *s->Dictionary().valueLabels[0];
    EXPECT_STREQ(labels[0], "RED");
    EXPECT_STREQ(labels[1], "Green");
    EXPECT_STREQ(labels[2], "Navy");
    // The codes stay with their rows when the labels change.
    EXPECT_STREQ((*s->Dictionary().valueNames[0])[2], "B");
    EXPECT_STREQ((*dictionary.valueLabels[0])[0], "Red");
}

TEST_F(ObjectDialogTest, AValueLabelOfAnotherValueIsRefusedAndTheStoredOneShown) {
    auto dlg = open(0);
    CSymbolicObjectDlg* s = symbolic(dlg);
    select(s, 1);
    type(s, ValueLabel, "Lime");
    s->OnKillFocusValueLabel(); // accepted into the row
    type(s, ValueLabel, "blue");
    // The check runs for the row being left, but the move itself still goes through. Row 1 keeps
    // "Lime", its last accepted label.
    select(s, 0); // leaving the row checks it
    ASSERT_EQ(prompts.texts(), QStringList({"\"blue\" is already in use"}));
    EXPECT_EQ(s->SelectedRow(), 0);
    EXPECT_EQ(text(s, ValueLabel), "Red");
    EXPECT_EQ(s->ValuesList()->GetRowData(1)->at(1), "Lime");
    EXPECT_EQ(s->RefusalCount(), 1);
    // OK straight after a refusal leaves the dialog open here too.
    s->OnOK();
    EXPECT_EQ(s->result(), 0);
    // A refused value label shows what the value had when the dialog opened.
    select(s, 1);
    type(s, ValueLabel, "red");
    s->OnKillFocusValueLabel();
    // The field and the list differ on purpose: the field goes back to "Green", the label from
    // when the dialog opened, while the row still holds "Lime".
    EXPECT_EQ(text(s, ValueLabel), "Green");
    type(s, ValueLabel, QString::fromUtf8("緑"));
    s->OnKillFocusValueLabel();
    EXPECT_TRUE(prompts.requests.back().text.contains("cannot be stored"));
    EXPECT_EQ(s->ValuesList()->GetRowData(1)->at(1), "Lime");
}

TEST_F(ObjectDialogTest, HelpAsksTheShellForTheDialogsTopic) {
    // Has to exist before the click, because it records the help request.
    TestShell shell;
    auto dlg = open(2);
    qobject_cast<QPushButton*>(FindControl(dlg.get(), Cmd::Help))->click();
    ASSERT_FALSE(shell.help.empty());
    // The topic is the number of the dialog's own template, so each kind of dialog can ask for its
    // own page.
    EXPECT_EQ(shell.help.back(), unsigned(RealTemplate));
}

} // namespace

// The objects window's entry: OK puts the edited copy into the dictionary, Cancel leaves it.
TEST_F(ObjectDialogTest, EditingAnObjectReplacesTheDictionaryOnlyOnOK) {
    for (bool ok : {false, true}) {
        KVAttributeArray edited = dictionary;
        // The function passed in plays the modal run, and its result decides whether the copy is
        // taken over. The label is accepted in both rounds, so only OK makes the difference.
        const bool changed = EditObject(2, &edited, nullptr, [ok](CObjectDlg& dlg) {
            dlg.OnInitDialog();
            type(&dlg, Label, "Monthly charge");
            dlg.OnKillFocusLabel();
            // Returns as Cancel would, with the new label already accepted in the dialog's copy.
            if (!ok) return 2;
            dlg.OnOK();
            return dlg.result();
        });
        EXPECT_EQ(changed, ok);
        EXPECT_STREQ(edited.getLabel(2), ok ? "Monthly charge" : dictionary.getLabel(2));
    }
    KVAttributeArray edited = dictionary;
    // The function would answer 1 for OK, but object 9 does not exist, so nothing is edited.
    EXPECT_FALSE(EditObject(9, &edited, nullptr, [](CObjectDlg&) { return 1; }));
    InstallObjectDialogs();
    EXPECT_TRUE(bool(CAttributesView::ObjectDialogHook()));
    // The hook is shared by the whole program, so it is emptied again for the tests that follow.
    CAttributesView::ObjectDialogHook() = {};
}
