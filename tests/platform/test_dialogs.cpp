/*
 * Exercises the dialog layer without a user: picture dialogs, the spin control, wizard pages,
 * wizards, property sheets and data exchange. Small subclasses supply the controls or the answers
 * a test needs, and the tests call the handlers directly, such as OnInitDialog, OnVScroll,
 * PressButton and OnOK. Sheets and wizards are set up with Prepare before buttons are pressed, and
 * their outcome is read from result(). Resource texts and the wizard fonts are shared between
 * objects, so the tests on them depend on when pages are created and destroyed.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/CKVPropertyPage.h"
#include "platform/CPictureCtrl.h"
#include "platform/CPictureDialog.h"
#include "platform/CStyledStatic.h"
#include "platform/CWizard.h"
#include "platform/CWizardPage.h"
#include "platform/CommandIds.h"
#include "platform/DialogHelpers.h"
#include "platform/KVSpinCtrl.h"
#include "platform/VorelResources.h"
#include "tests/support/TestPrompt.h"

namespace {
// A dialog with an edit field and a spin control bound to it, range 0 to 10. The flag decides
// whether it also holds the widget whose id marks the place for the picture.
class SpinDialog : public CPictureDialog {
public:
    explicit SpinDialog(bool placeholder) : CPictureDialog(1, nullptr, 243) {
        auto* layout = new QVBoxLayout(this);
        if (placeholder) {
            auto* p = new QWidget(this);
            SetControlId(p, Res::PicturePlaceholder);
            layout->addWidget(p);
        }
        edit = new QLineEdit(this);
        spin = new KVSpinCtrl(this);
        spin->SetBuddy(edit);
        spin->SetRange(0, 10, 1);
        layout->addWidget(edit);
        layout->addWidget(spin);
    }
    QLineEdit* edit;
    KVSpinCtrl* spin;
};
} // namespace

TEST(DialogFramework, PictureOnlyWithAPlaceholder) {
    SpinDialog with(true), without(false);
    // The picture control appears during initialisation, so PictureControl() is read after this
    // call.
    with.OnInitDialog();
    without.OnInitDialog();
    ASSERT_NE(with.PictureControl(), nullptr);
    EXPECT_EQ(without.PictureControl(), nullptr);
    const QImage image = with.PictureControl()->Image().toImage();
    ASSERT_EQ(image.width(), 48);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0); // the teal mask colour is transparent
    // A point inside the drawing must keep some opacity, which shows that the mask removed its own
    // colour and not the whole picture.
    EXPECT_GT(qAlpha(image.pixel(24, 8)), 0);
}

TEST(DialogFramework, CaptionFormat) {
    SpinDialog dlg(false);
    dlg.setWindowTitle("Options of %s");
    // The current window title serves as the pattern, so it has to be set before this call.
    dlg.FormatCaption("Tree 1");
    EXPECT_EQ(dlg.windowTitle(), "Options of Tree 1");
}

TEST(SpinControl, StepsBetweenBounds) {
    SpinDialog dlg(false);
    // The number at the start of the text is read, stepped by 1 and then clamped to 0..10. So "12"
    // down gives 11, clamped to 10, and "-3" up gives -2, clamped to 0. Text without a number
    // counts as 0, hence "abc" up gives "1"; in " 2.5kg" the leading blank and the unit are
    // dropped.
    struct Case {
        QString text;
        bool up;
        QString after;
    } cases[] = {{"10", true, "10"}, {"0", false, "0"},       {"12", false, "10"},
                 {"abc", true, "1"}, {"5", true, "6"},        {"5", false, "4"},
                 {"-3", true, "0"},  {" 2.5kg", true, "3.5"}, {"", true, "1"}};
    for (const Case& c : cases) {
        dlg.edit->setText(c.text);
        if (c.up)
            dlg.spin->ClickUp();
        else
            dlg.spin->ClickDown();
        EXPECT_EQ(dlg.edit->text(), c.after) << c.text.toStdString() << (c.up ? " up" : " down");
    }
    // The maximum and an up click: nothing happens, not even the position reset.
    dlg.edit->setText("10");
    dlg.spin->ClickUp();
    // The 0 is left over from the last up click of the loop, since the click at the maximum
    // changes nothing. The down click that follows does step and leaves 1.
    EXPECT_EQ(dlg.spin->Position(), 0);
    dlg.spin->ClickDown();
    EXPECT_EQ(dlg.spin->Position(), 1);
    // Only thumb-position notifications of a spin control step it.
    dlg.edit->setText("5");
    // Code 8 from the spin control and code 4 from a plain edit field are both ignored. Only when
    // code and sender both fit does the text move from 5 to 6.
    dlg.OnVScroll(8, 0, dlg.spin);
    QLineEdit other;
    dlg.OnVScroll(4, 0, &other);
    EXPECT_EQ(dlg.edit->text(), "5");
    dlg.OnVScroll(4, 0, dlg.spin);
    EXPECT_EQ(dlg.edit->text(), "6");
}

TEST(WizardPage, RestylesMarkedStatics) {
    CWizardPage page(300);
    auto* layout = new QVBoxLayout(&page);
    // Adds a widget to the page; an id of -1 means that it gets no control id, as with a static
    // the page may restyle by its marker.
    auto add = [&](QWidget* w, int id = -1) {
        if (id != -1) SetControlId(w, id);
        layout->addWidget(w);
        return w;
    };
    // The first character of the text chooses the style: "*" gives kind 1, "+" kind 0 and "=" kind
    // 2. It is removed from the text shown. "-" is no marker, so that label stays as it is.
    auto* title = add(new QLabel("*Welcome", &page));
    auto* bullet = add(new QLabel("+", &page));
    auto* body = add(new QLabel("=Choose a file.", &page));
    auto* plain = add(new QLabel("-plain", &page));
    auto* empty = add(new QLabel("", &page));
    auto* group = add(new QGroupBox("*Group", &page));
    // A control with an id of its own keeps its text, marker included, because the program may
    // address it. The picture below has an id too, yet is styled as kind 3.
    auto* withId = add(new QLabel("*has id", &page), 1400);
    auto* picture = new QLabel(&page);
    picture->setPixmap(QPixmap(10, 10));
    add(picture, 1300);
    page.OnInitDialog();
    std::map<QWidget*, int> kinds;
    for (const auto& s : page.StyledStatics())
        kinds[s->Control()] = s->Kind();
    // The size is checked before the lookups because operator[] inserts a missing widget with 0,
    // which is also the bullet's kind. For the same reason the widgets left unstyled are tested
    // with count().
    EXPECT_EQ(kinds.size(), 5u);
    EXPECT_EQ(kinds[title], 1);
    EXPECT_EQ(kinds[bullet], 0);
    EXPECT_EQ(kinds[body], 2);
    EXPECT_EQ(kinds[group], 1);
    EXPECT_EQ(kinds[picture], 3);
    EXPECT_EQ(kinds.count(plain), 0u);
    EXPECT_EQ(kinds.count(empty), 0u);
    EXPECT_EQ(kinds.count(withId), 0u);
    EXPECT_EQ(static_cast<QLabel*>(title)->text(), "Welcome");
    EXPECT_EQ(static_cast<QLabel*>(bullet)->text(), "");
    EXPECT_EQ(static_cast<QGroupBox*>(group)->title(), "Group");
    EXPECT_EQ(static_cast<QLabel*>(withId)->text(), "*has id");
    for (const auto& s : page.StyledStatics())
        if (s->Kind() == 3) {
            EXPECT_EQ(s->Bitmap()->size(), QSize(120, 240)); // bitmap 168, not the template's
        }
    // grab() renders the page into a pixmap, which runs the paint code without showing a window.
    page.resize(300, 300);
    EXPECT_FALSE(page.grab().isNull()); // every kind paints
}

TEST(WizardPage, FontsLiveWhilePagesDo) {
    // The count is shared by all pages in the process, so the test is meaningful only if no page
    // from elsewhere is still alive.
    ASSERT_EQ(CWizardPage::PagesAlive(), 0);
    EXPECT_EQ(CWizardPage::TitleFont(), nullptr);
    {
        CWizardPage a, b;
        EXPECT_EQ(CWizardPage::PagesAlive(), 2);
        ASSERT_NE(CWizardPage::TitleFont(), nullptr);
        EXPECT_EQ(CWizardPage::TitleFont()->pixelSize(), 21);
        EXPECT_TRUE(CWizardPage::BulletFont()->bold());
        EXPECT_FALSE(CWizardPage::TextFont()->bold());
    }
    // Both pages ended with the block, and the last one to go took the shared fonts with it. The
    // page created next has to build them again.
    EXPECT_EQ(CWizardPage::TitleFont(), nullptr);
    CWizardPage c;
    EXPECT_NE(CWizardPage::TextFont(), nullptr);
}

namespace {
// A page whose answers the test sets.
class ContractPage : public CWizardPage {
public:
    explicit ContractPage(int id) : CWizardPage(id) {}
    bool OnSetActive() override {
        ++activations;
        return !skip;
    }
    bool OnKillActive() override { return !refuseLeave; }
    int OnWizardNext() override { return next; }
    bool OnWizardFinish() override { return finishOk; }
    bool skip = false, refuseLeave = false, finishOk = true;
    // The answer to Next: 0 goes to the following page, -1 stays, and another value is the id of
    // the page to go to.
    int next = 0, activations = 0;
};
} // namespace

TEST(Wizard, PageContract) {
    CWizard wizard(QStringLiteral("New Project"));
    wizard.SetWizardMode();
    auto* p1 = new ContractPage(501);
    auto* p2 = new ContractPage(502);
    auto* p3 = new ContractPage(503);
    auto* p4 = new ContractPage(504);
    for (auto* p : {p1, p2, p3, p4})
        wizard.AddPage(p);
    // Brings the first page up without running a modal loop, so the test can press the buttons
    // itself.
    wizard.Prepare();
    EXPECT_EQ(wizard.GetActivePage(), p1);
    // A page that skips itself is passed over in the direction of travel.
    p2->skip = true;
    EXPECT_TRUE(wizard.PressButton(CPropertySheet::ButtonNext));
    EXPECT_EQ(wizard.GetActivePage(), p3);
    EXPECT_TRUE(wizard.PressButton(CPropertySheet::ButtonBack));
    EXPECT_EQ(wizard.GetActivePage(), p1);
    // A page that refuses to be left stays.
    p1->refuseLeave = true;
    EXPECT_FALSE(wizard.PressButton(CPropertySheet::ButtonNext));
    EXPECT_EQ(wizard.GetActivePage(), p1);
    p1->refuseLeave = false;
    // A page may name the page that follows; -1 stays.
    p1->next = 504;
    // The id 504 leads from the first page straight to the fourth, past both pages between them.
    EXPECT_TRUE(wizard.PressButton(CPropertySheet::ButtonNext));
    EXPECT_EQ(wizard.GetActivePage(), p4);
    p4->next = -1;
    EXPECT_FALSE(wizard.PressButton(CPropertySheet::ButtonNext));
    // Finish refused keeps the wizard open; accepted closes it.
    p4->finishOk = false;
    EXPECT_FALSE(wizard.PressButton(CPropertySheet::ButtonFinish));
    // result() is still 0, its value before the dialog is closed, so the refusal did not end the
    // wizard.
    EXPECT_EQ(wizard.result(), 0);
    p4->finishOk = true;
    EXPECT_TRUE(wizard.PressButton(CPropertySheet::ButtonFinish));
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
}

TEST(PropertySheet, TabsRefuseToLeaveAPageThatFails) {
    CPropertySheet sheet(QStringLiteral("Options"));
    auto* a = new ContractPage(1);
    auto* b = new ContractPage(2);
    sheet.AddPage(a);
    sheet.AddPage(b);
    sheet.Prepare();
    a->refuseLeave = true;
    // Pages are chosen by index, from 0. Changing tabs asks the page being left first, and its
    // refusal leaves index 0 active.
    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    a->refuseLeave = false;
    EXPECT_TRUE(sheet.SetActivePage(1));
    EXPECT_TRUE(sheet.PressButton(CPropertySheet::ButtonOK));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST(DialogFramework, CaptionsComeFromTheTemplateTexts) {
    // Each row ties a text to a template id, and the kResEnd row closes the table. Being static,
    // the table stays valid after the test returns.
    static const VorelResource texts[] = {
        {kResDialogText, 7001, 0, "Nodes"},
        {kResDialogText, 7002, 0, "Expand With"},
        {kResEnd, 0, 0, nullptr},
    };
    // Registration comes before the constructors because page and dialog look up their captions by
    // id while being built. A page built without an id has an empty caption.
    VorelRes::RegisterBuiltin(texts);
    CKVPropertyPage page(7001);
    EXPECT_EQ(page.Caption(), "Nodes");
    CPictureDialog dlg(7002, nullptr, 243);
    EXPECT_EQ(dlg.windowTitle(), "Expand With");
    CKVPropertyPage unnamed;
    EXPECT_EQ(unnamed.Caption(), "");
}

TEST(DialogFramework, FailedExchangeKeepsTheDialogOpen) {
    PromptLog prompts;
    // A dialog whose exchange checks a value against the range 10 to 20. It starts at 5, so the
    // first OK fails.
    struct DateDialog : CDialog {
        DateDialog() : CDialog(0) { edit = new QLineEdit(this); }
        void DoDataExchange(CDataExchange* dx) override {
            dx->PrepareCtrl(edit);
            DDV_MinMaxDate(dx, value, 10.0, 20.0);
        }
        QLineEdit* edit;
        double value = 5.0;
    } dlg;
    // The dialog must be shown first, or isVisible() would be false from the start and prove
    // nothing.
    dlg.show();
    dlg.OnOK();
    EXPECT_TRUE(dlg.isVisible());
    // The failed check raises one prompt and leaves the dialog open. With 15 the same OnOK passes
    // the check, hides the dialog and sets result 1.
    EXPECT_EQ(prompts.requests.size(), 1u);
    dlg.value = 15.0;
    dlg.OnOK();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 1);
}
