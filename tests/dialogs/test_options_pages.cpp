/*
 * Checks the fonts, names and language pages of the options sheet, together with the font helpers
 * the first of them relies on. Each page is put in a prepared sheet and its controls are changed
 * from code; OnKillActive then validates it as leaving the page would, and OK or Cancel ends the
 * sheet. The fonts page writes into records its creator owns, even before OK, while the names and
 * language pages leave the data base and the profile alone until OK. Messages are collected by a
 * PromptLog, which has to exist before the step that raises them.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <tuple>

#include "data/KVDataBase.h"
#include "dialogs/options/CPreferencesFonts.h"
#include "dialogs/options/CPreferencesGeneral.h"
#include "dialogs/options/CPreferencesName.h"
#include "dialogs/options/FontsIds.h"
#include "dialogs/options/FontsOptions.h"
#include "platform/CDialog.h"
#include "platform/CProfileFile.h"
#include "platform/CPropertySheet.h"
#include "project/KVProject.h"
#include "tests/project/ProjectFixture.h"
#include "tests/support/TestPrompt.h"

using namespace FontsIds;

namespace {
// Heights are negative tenths of a point, so -95 stands for 9.5 points. At most one byte less than
// the field is copied, which cuts a long face and leaves the last byte for the terminator; the
// copy writes no terminator itself and counts on the bytes a new KVLogFont starts with.
KVLogFont logFont(const char* face, int32_t height, int32_t weight = 400, int italic = 0) {
    KVLogFont f;
    f.lfHeight = height;
    f.lfWeight = weight;
    f.lfItalic = uint8_t(italic);
    std::memcpy(f.lfFaceName, face, std::min(std::strlen(face), sizeof f.lfFaceName - 1));
    return f;
}

// The whole name goes into the family while its first font may hold a cut one, so a list can
// contain a family whose name is too long for a record. The first font is 12 points high (-120).
FontFamily family(const char* face, int32_t weight, int italic, int32_t type = 4) {
    return FontFamily{face, type, logFont(face, -120, weight, italic)};
}

// The desktop of the tests: a few families whatever is installed.
class FixedFonts : public FontProvider {
public:
    // Of these six, Offered keeps four: the second Sans is a duplicate and the long name does not
    // fit. Slanted begins italic and Heavy begins bold, which limits the styles each of them can
    // offer.
    std::vector<FontFamily> Families() const override {
        return {family("Sans", 400, 0, 0x14),
                family("Serif", 400, 0),
                family("Slanted", 400, 1, 0x14),
                family("Heavy", 700, 0),
                family("Sans", 700, 0),                                  // a second Sans
                family("A family name longer than thirty-one", 400, 0)}; // cannot be stored
    }
};

// The numbers from StylesOf index this list, so its order must follow them: 0 is "Regular" and 3
// is "Italic Bold".
const QStringList kStyleNames = {"Regular", "Italic", "Bold", "Italic Bold", "Unknown"};

// The page holds a pointer into records and the callback gets the address of this object, so
// records must not be resized after construction and the object must not be copied or moved. Since
// records is declared before sheet, it is destroyed after it.
struct FontsPage {
    std::vector<WindowFontRecord> records;
    CPropertySheet sheet{QStringLiteral("Options")};
    CPreferencesFonts* page;
    int applied = 0, appliedCount = 0;
    // Static so that it can be passed as a plain function pointer; the object comes back through
    // user. The counts let a test prove that the records were applied once, and how many of them.
    static int apply(void* user, WindowFontRecord*, int count) {
        auto* self = static_cast<FontsPage*>(user);
        ++self->applied;
        self->appliedCount = count;
        return 1;
    }
    // Window 3 gets a bold Sans and the other five a regular Serif, each at 9.5 points, so a
    // change of window shows in face and style while the size stays the same.
    FontsPage() {
        KVLogFont fonts[6];
        for (int i = 0; i < 6; ++i)
            fonts[i] = logFont(i == 3 ? "Sans" : "Serif", -95, i == 3 ? 700 : 400);
        records = FontsOptions::RecordsOf(fonts, 6);
        page = new CPreferencesFonts(records.data(), 6, &FontsPage::apply, this,
                                     std::make_unique<FixedFonts>());
        sheet.AddPage(page);
        // After Prepare the controls can be found and used although the sheet is not shown.
        sheet.Prepare();
        sheet.resize(520, 400);
    }
    // The cast gives null when the control with this id is of another class, and the tests use the
    // result directly, so W has to match the id.
    template <class W> W* find(int id) const { return qobject_cast<W*>(FindControl(page, id)); }
    CFontNameCombo* fontCombo() const { return page->findChild<CFontNameCombo*>(); }
    // Qt emits activated for a choice made by the user and not for setCurrentIndex, so the page's
    // handler is called by hand after the index is set.
    void chooseWindow(int i) {
        find<QComboBox>(WindowCombo)->setCurrentIndex(i);
        page->OnSelectWindow();
    }
};
} // namespace

TEST(FontsOptions, SizesKeepHalfPointsAndRefuseWhatIsOutOfRange) {
    EXPECT_EQ(FontsOptions::SizeText(-95), "9.5");
    EXPECT_EQ(FontsOptions::SizeText(-90), "9");
    EXPECT_EQ(FontsOptions::SizeText(-120), "12");
    // The limits are 1 and 1638 points, both included: "1" gives -10 and "1638" gives -16380.
    // Blanks around the number are dropped, but a unit after it, an empty text and "nan" are
    // refused. The height is compared for accepted texts alone.
    struct Case {
        const char* text;
        bool ok;
        int32_t height;
    } cases[] = {{"9.5", true, -95}, {" 12 ", true, -120}, {"1", true, -10}, {"1638", true, -16380},
                 {"0", false, 0},    {"1639", false, 0},   {"-8", false, 0}, {"nan", false, 0},
                 {"12pt", false, 0}, {"", false, 0}};
    for (const Case& c : cases) {
        int32_t h = 0;
        EXPECT_EQ(FontsOptions::ReadSize(QLatin1String(c.text), &h), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(h, c.height) << c.text;
        }
    }
}

TEST(FontsOptions, StylesOfAFamilyAndTheRecordsStyleAmongThem) {
    // The first font of a family sets what it can offer: a regular one gives four styles, a bold
    // upright one leaves just the bold styles, and an italic one leaves just the italic styles.
    // With an italic first font the weight does not matter, so 600 italic still offers "Italic".
    struct Case {
        int32_t weight;
        int italic;
        QStringList offered;
    } cases[] = {{400, 0, {"Regular", "Italic", "Bold", "Italic Bold"}},
                 {400, 1, {"Italic", "Italic Bold"}},
                 {700, 0, {"Bold", "Italic Bold"}},
                 {600, 1, {"Italic", "Italic Bold"}}};
    for (const Case& c : cases) {
        QStringList offered;
        for (auto s : FontsOptions::StylesOf(logFont("F", -100, c.weight, c.italic)))
            offered << kStyleNames[s];
        EXPECT_EQ(offered, c.offered) << c.weight << c.italic;
    }
    const QStringList italicFirst = {"Italic", "Italic Bold"};
    // Bold and not italic finds nothing in a family that begins italic.
    EXPECT_EQ(FontsOptions::StyleOf(logFont("F", -100, 700, 0), italicFirst, kStyleNames), -1);
    EXPECT_EQ(FontsOptions::StyleOf(logFont("F", -100, 400, 1), italicFirst, kStyleNames), 0);
    // The result is a position in the offered list and not a style number: "Italic Bold" is 1 here
    // but 3 in kStyleNames.
    EXPECT_EQ(FontsOptions::StyleOf(logFont("F", -100, 700, 1), italicFirst, kStyleNames), 1);
    KVLogFont f = logFont("F", -100, 400, 0);
    // The same font goes through each pass, so ApplyStyle has to set weight and slant both ways:
    // "Bold" after "Italic" must clear the italic flag. A name that is none of the first three
    // ends as bold italic, as "Other" shows.
    for (auto [name, weight, italic] : {std::tuple{"Regular", 400, 0}, std::tuple{"Italic", 400, 1},
                                        std::tuple{"Bold", 700, 0}, std::tuple{"Other", 700, 1}}) {
        FontsOptions::ApplyStyle(QLatin1String(name), kStyleNames, &f);
        EXPECT_EQ(f.lfWeight, weight) << name;
        EXPECT_EQ(f.lfItalic, italic) << name;
    }
}

TEST(FontsOptions, OfferedFamiliesAreUniqueAndFitTheRecord) {
    const auto offered = FontsOptions::Offered(FixedFonts().Families());
    std::vector<std::string> faces;
    for (const auto& f : offered)
        faces.push_back(f.face);
    // The order of first appearance is kept, so the vectors can be compared as they stand.
    EXPECT_EQ(faces, (std::vector<std::string>{"Sans", "Serif", "Slanted", "Heavy"}));
    KVLogFont f;
    EXPECT_FALSE(FontsOptions::SetFaceName(QString::fromUtf8("Caf\u00e9 \u0411ans"), &f));
    EXPECT_FALSE(FontsOptions::SetFaceName(QString(32, QLatin1Char('x')), &f));
    EXPECT_TRUE(FontsOptions::SetFaceName(QString::fromUtf8("Caf\u00e9"), &f));
    EXPECT_STREQ(f.lfFaceName, "Caf\xe9");
}

TEST(FontsPage, WindowsShowTheirFontAndWhatTheyAllow) {
    // No window is chosen at first, so the checks up to the next chooseWindow describe window 0,
    // the entry the page opens with.
    FontsPage s;
    PromptLog prompts;
    auto* windows = s.find<QComboBox>(WindowCombo);
    ASSERT_EQ(windows->count(), 6);
    EXPECT_EQ(windows->itemText(5), "Pictures");
    // Project: size only; a 9.5-point font shows as 9.5.
    EXPECT_EQ(s.find<QComboBox>(SizeCombo)->currentText(), "9.5");
    EXPECT_FALSE(s.find<QCheckBox>(StrikeCheck)->isEnabled());
    EXPECT_FALSE(s.find<QComboBox>(StyleCombo)->isEnabled());
    EXPECT_EQ(s.fontCombo()->Text(), "Serif");
    // Models: a bold Sans, every control enabled, "Bold" selected.
    s.chooseWindow(3);
    EXPECT_TRUE(s.find<QCheckBox>(StrikeCheck)->isEnabled());
    EXPECT_TRUE(s.find<QComboBox>(StyleCombo)->isEnabled());
    EXPECT_EQ(s.find<QComboBox>(StyleCombo)->currentText(), "Bold");
    EXPECT_EQ(s.fontCombo()->Text(), "Sans");
    // Leaving without a change keeps the half point.
    ASSERT_TRUE(s.page->OnKillActive());
    EXPECT_EQ(s.records[3].font.lfHeight, -95);
    EXPECT_TRUE(prompts.requests.empty());
}

TEST(FontsPage, ChoosingAFamilyKeepsSizeAndStyleWhereItCan) {
    FontsPage s;
    s.chooseWindow(3); // bold Sans
    // A family whose first font is italic: bold finds nothing, the first style is taken.
    const int slanted = s.fontCombo()->FindFace("slanted");
    ASSERT_GE(slanted, 0);
    s.fontCombo()->SetCurrentIndex(slanted);
    s.page->OnSelectFont(slanted);
    // A reference into the records that the page writes to. The new face is already there after
    // OnSelectFont, with neither OnKillActive nor OK in between.
    const KVLogFont& f = s.records[3].font;
    EXPECT_STREQ(f.lfFaceName, "Slanted");
    EXPECT_EQ(f.lfHeight, -95);
    EXPECT_EQ(f.lfWeight, 400);
    EXPECT_EQ(f.lfItalic, 1);
    EXPECT_EQ(f.lfWidth, 0);
    auto* styles = s.find<QComboBox>(StyleCombo);
    // Slanted begins italic, so "Italic" and "Italic Bold" are the two styles left.
    EXPECT_EQ(styles->count(), 2);
    EXPECT_EQ(styles->currentText(), "Italic");
    // Typing a face equal to an entry chooses it.
    s.fontCombo()->Edit()->setText(QString());
    QTest::keyClicks(s.fontCombo()->Edit(), "heavy");
    EXPECT_STREQ(s.records[3].font.lfFaceName, "Heavy");
    EXPECT_TRUE(s.page->IsModified());
}

TEST(FontsPage, TypedSizeAndFaceAreCheckedWhenRead) {
    FontsPage s;
    PromptLog prompts;
    s.chooseWindow(1);
    auto* size = s.find<QComboBox>(SizeCombo);
    size->setEditText("0");
    // A size of 0 makes the page refuse to be left, with one message that names the limits.
    EXPECT_FALSE(s.page->OnKillActive());
    ASSERT_EQ(prompts.texts().size(), 1u);
    EXPECT_EQ(prompts.texts()[0], "Please enter a number between 1 and 1638.");
    // 10.5 points must arrive in the record as -105. Text set from code is read when OnKillActive
    // runs, which also stores the face typed below.
    size->setEditText("10.5");
    s.find<QCheckBox>(UnderlineCheck)->click();
    s.fontCombo()->Edit()->setText("Not Listed");
    ASSERT_TRUE(s.page->OnKillActive());
    EXPECT_EQ(s.records[1].font.lfHeight, -105);
    EXPECT_EQ(s.records[1].font.lfUnderline, 1);
    EXPECT_STREQ(s.records[1].font.lfFaceName, "Not Listed"); // stored as typed
    s.fontCombo()->Edit()->setText(QString::fromUtf8("\u0411ans"));
    EXPECT_FALSE(s.page->OnKillActive());
    EXPECT_TRUE(prompts.texts().back().contains("cannot be stored"));
    // The face has to be one that can be stored before OK is pressed, because the text refused a
    // moment ago is still in the box.
    s.fontCombo()->Edit()->setText("Serif");
    EXPECT_TRUE(s.sheet.PressButton(CPropertySheet::ButtonOK));
    // One call with six records: the OnKillActive calls above validated and stored without
    // applying.
    EXPECT_EQ(s.applied, 1);
    EXPECT_EQ(s.appliedCount, 6);
    // The picture goes to the build folder for a person to look at; the test checks that it could
    // be saved and not what it shows.
    s.sheet.show();
    EXPECT_TRUE(s.sheet.grab().save(QStringLiteral(KV_TEST_BINARY_DIR "/options-fonts.png")));
}

// The font data base may list a family's italic face first; the upright one is its first font,
// so the family offers all four styles.
TEST(FontsOptions, DesktopFamiliesStartWithTheirUprightFace) {
    // Reads the real fonts of the machine and not FixedFonts, so the three families below have to
    // be installed; a missing one stops the test at the null check.
    const auto families = FontProvider::Desktop()->Families();
    for (const char* face : {"Liberation Sans", "Liberation Serif", "DejaVu Sans"}) {
        const FontFamily* f = FontsOptions::Find(families, face);
        ASSERT_NE(f, nullptr) << face;
        EXPECT_EQ(f->first.lfItalic, 0) << face;
        // Upright and lighter than 600 is the kind of first font for which StylesOf gives four
        // styles.
        EXPECT_LT(f->first.lfWeight, 600) << face;
        EXPECT_EQ(FontsOptions::StylesOf(f->first).size(), 4u) << face;
    }
}

// A stored face the desktop lacks shows the face it is drawn in, selected, with its styles;
// looking at the windows' fonts changes nothing, so Apply stays off.
TEST(FontsPage, AnAbsentFaceShowsTheFaceUsedAndLookingChangesNothing) {
    KVLogFont fonts[6];
    for (int i = 0; i < 6; ++i)
        fonts[i] = logFont("MS Sans Serif", -80);
    std::vector<WindowFontRecord> records = FontsOptions::RecordsOf(fonts, 6);
    CPropertySheet sheet{QStringLiteral("Options")};
    // Unlike the FontsPage struct, this passes no callback and no font provider, so the result
    // depends on the fonts of the machine.
    auto* page = new CPreferencesFonts(records.data(), 6, nullptr, nullptr);
    sheet.AddPage(page);
    sheet.Prepare();
    // QFontInfo tells which family Qt really draws with, where a QFont would just repeat the name
    // asked for.
    const QString used = QFontInfo(KVFontStyle(fonts[1]).toQFont()).family();
    // On a machine that has this face there would be no substitute to show, so the test stops
    // here.
    ASSERT_NE(used, "MS Sans Serif");
    auto* combo = page->findChild<CFontNameCombo*>();
    EXPECT_EQ(combo->Text(), used);
    EXPECT_GE(combo->CurrentIndex(), 0);
    EXPECT_FALSE(page->IsModified());
    auto* windows = qobject_cast<QComboBox*>(FindControl(page, WindowCombo));
    // The round ends at window 1 on purpose: the underline click further down must land in
    // records[1].
    for (int i : {3, 0, 1}) {
        windows->setCurrentIndex(i);
        // Setting the index from code does not emit activated, so the signal is sent by hand and
        // the page reacts as to a user's choice.
        emit windows->activated(i);
        EXPECT_FALSE(page->IsModified()) << i;
    }
    EXPECT_EQ(combo->Text(), used);
    EXPECT_GE(qobject_cast<QComboBox*>(FindControl(page, StyleCombo))->count(), 1);
    // Compares the whole struct byte by byte: window 3 was shown with a substitute face, and its
    // record must not have taken over any of it.
    EXPECT_EQ(std::memcmp(&records[3].font, &fonts[3], sizeof fonts[3]), 0);
    // A change does.
    qobject_cast<QCheckBox*>(FindControl(page, UnderlineCheck))->click();
    EXPECT_TRUE(page->IsModified());
    // The record keeps its face: only showing it changed.
    ASSERT_TRUE(page->OnKillActive());
    EXPECT_STREQ(records[1].font.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(records[1].font.lfUnderline, 1);
}

namespace {
// Radio buttons over a real project's label flags. The project is declared before the sheet and so
// outlives it, since the page works on the project's data base.
struct LabelsPage {
    std::unique_ptr<KVProject> project = kvproject::newProject(kvproject::testDir(), "labels");
    CPropertySheet sheet{QStringLiteral("Options")};
    CPreferencesName* page = nullptr;
    explicit LabelsPage(int objectFlag, int valueFlag) {
        // Fatal assertions cannot be used in a constructor, so a project that could not be made
        // leaves page null. Each test therefore asserts project before it touches a button.
        if (!project) return;
        // The flags are set before the page exists, so that it opens showing them.
        project->GetDataBase()->setToLabel(objectFlag);
        project->GetDataBase()->setToLabelVal(valueFlag);
        page = new CPreferencesName(project->GetDataBase(), nullptr, nullptr);
        sheet.AddPage(page);
        sheet.Prepare();
    }
    bool on(int id) const {
        return qobject_cast<QRadioButton*>(FindControl(page, id))->isChecked();
    }
    // A real click goes through Qt's exclusive grouping, so the other button of the pair is
    // switched off as it would be for a user.
    void click(int id) { qobject_cast<QRadioButton*>(FindControl(page, id))->click(); }
};
} // namespace

TEST(LabelsPage, FlagsShownAndKeptOnlyOnOK) {
    LabelsPage s(5, 1); // a flag other than 0 or 1 shows codes
    ASSERT_TRUE(s.project);
    EXPECT_TRUE(s.on(ObjectsByCode));
    EXPECT_FALSE(s.on(ObjectsByLabel));
    EXPECT_TRUE(s.on(ValuesByLabel));
    // Objects and values are separate pairs: this click switches off the values' label button, and
    // the objects' choice is made by its own click later.
    s.click(ValuesByCode);
    EXPECT_TRUE(s.on(ValuesByCode));
    EXPECT_FALSE(s.on(ValuesByLabel));
    // Leaving the page succeeds, yet the data base still holds 1 for the values; the 0 arrives
    // with OK.
    ASSERT_TRUE(s.page->OnKillActive());
    EXPECT_EQ(s.project->GetDataBase()->getLabelValFlag(), 1); // not before OK
    s.click(ObjectsByLabel);
    EXPECT_TRUE(s.sheet.PressButton(CPropertySheet::ButtonOK));
    // A label button is stored as 1 and a code button as 0, so the 5 the test began with is
    // replaced by a plain 1.
    EXPECT_EQ(s.project->GetDataBase()->getLabelFlag(), 1);
    EXPECT_EQ(s.project->GetDataBase()->getLabelValFlag(), 0);
    EXPECT_TRUE(s.page->NamesChanged());
}

TEST(LabelsPage, DefaultShowsLabelsAndCancelChangesNothing) {
    LabelsPage s(0, 0);
    ASSERT_TRUE(s.project);
    // Both flags start at 0, so the label buttons being on can come from OnDefault alone. Cancel
    // then leaves both at 0, and NamesChanged stays false.
    s.page->OnDefault();
    EXPECT_TRUE(s.on(ObjectsByLabel));
    EXPECT_TRUE(s.on(ValuesByLabel));
    EXPECT_FALSE(s.on(ValuesByCode));
    EXPECT_TRUE(s.sheet.PressButton(CPropertySheet::ButtonCancel));
    EXPECT_EQ(s.project->GetDataBase()->getLabelFlag(), 0);
    EXPECT_EQ(s.project->GetDataBase()->getLabelValFlag(), 0);
    EXPECT_FALSE(s.page->NamesChanged());
}

namespace {
// The profile's languages: English, French (written in lower case) and a code that is a path.
struct Languages : ::testing::Test {
    QString folder;
    void SetUp() override {
        folder = QString::fromStdString(kvproject::testDir());
        CProfileFile& p = CProfileFile::Application();
        // The profile is shared by the whole application, so old entries are cleared first;
        // leftovers would appear in the language list and break the comparison of names.
        p.RemoveSection("Language");
        p.SetValue("Language", "English", "EN");
        p.SetValue("Language", "Francais", "fr");
        p.SetValue("Language", "Deutsch", "DE");
        p.SetValue("Language", "Sneaky", "../x");
        p.SetValue("Orevane", "LangPath", folder);
        p.SetValue("Orevane", "Language", "EN");
        // The library's name ends in the language code in capitals, while the profile gives the
        // code as "fr". Finding it thus needs the code raised to upper case first. No file is made
        // for DE, which makes Deutsch the language that is not installed.
        QFile lib(folder + "/DOVRINFR.so");
        ASSERT_TRUE(lib.open(QIODevice::WriteOnly)); // exists is all the page asks
    }
    void TearDown() override {
        CProfileFile& p = CProfileFile::Application();
        p.RemoveSection("Language");
        p.RemoveEntry("Orevane", "LangPath");
        p.RemoveEntry("Orevane", "Language");
    }
    // Built inside a test after the profile is filled, because the languages and the current
    // choice come from there.
    struct Page {
        CPropertySheet sheet{QStringLiteral("Options")};
        CPreferencesGeneral* page = new CPreferencesGeneral;
        Page() {
            sheet.AddPage(page);
            sheet.Prepare();
        }
        // Selects without checking; the library is looked for when OnKillActive runs.
        void choose(const char* name) {
            page->Languages()->setCurrentIndex(page->Languages()->findText(name));
        }
    };
};
} // namespace

TEST_F(Languages, ListedSortedWithTheCurrentOneSelected) {
    Page s;
    QStringList names;
    for (int i = 0; i < s.page->Languages()->count(); ++i)
        names << s.page->Languages()->itemText(i);
    // The entries were written with English first, so Deutsch in front shows that the list is
    // sorted by name. The code EN in the profile is what selects "English".
    EXPECT_EQ(names, QStringList({"Deutsch", "English", "Francais", "Sneaky"}));
    EXPECT_EQ(s.page->Languages()->currentText(), "English");
}

TEST_F(Languages, ChoosingChecksTheLibraryAndWritesOnOK) {
    Page s;
    PromptLog prompts;
    // The current language: no library looked for, no restart message.
    EXPECT_TRUE(s.page->OnKillActive());
    EXPECT_TRUE(prompts.requests.empty());
    // Both are refused with the same message: for Deutsch there is no library, and Sneaky's code
    // is a path and not a language code.
    for (const char* missing : {"Deutsch", "Sneaky"}) {
        s.choose(missing);
        EXPECT_FALSE(s.page->OnKillActive()) << missing;
        EXPECT_EQ(prompts.texts().back(),
                  QStringLiteral("Warning: language %1 was not correctly installed.")
                      .arg(QLatin1String(missing)));
    }
    EXPECT_EQ(CProfileFile::Application().Value("Orevane", "Language"), "EN");
    // A code written in lower case is read as start-up reads it.
    s.choose("Francais");
    // Emptied so that the count below covers just the valid choice: a single message over the
    // check and OK together.
    prompts.requests.clear();
    ASSERT_TRUE(s.page->OnKillActive());
    EXPECT_EQ(CProfileFile::Application().Value("Orevane", "Language"), "EN"); // not yet
    EXPECT_TRUE(s.sheet.PressButton(CPropertySheet::ButtonOK));
    // The code is written in capitals although the language section has "fr".
    EXPECT_EQ(CProfileFile::Application().Value("Orevane", "Language"), "FR");
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(prompts.requests[0].icon, Prompt::Information);
    EXPECT_TRUE(prompts.requests[0].text.startsWith("You have just changed the language"));
}

TEST_F(Languages, EnglishNeedsNoLibraryAndCancelWritesNothing) {
    // Has to come before the page is built, which then opens with Francais as the current
    // language.
    CProfileFile::Application().SetValue("Orevane", "Language", "FR");
    Page s;
    PromptLog prompts;
    EXPECT_EQ(s.page->Languages()->currentText(), "Francais");
    s.choose("English");
    // The folder holds a library for FR alone, so passing without a message shows that none is
    // looked for when English is chosen.
    EXPECT_TRUE(s.page->OnKillActive());
    EXPECT_TRUE(prompts.requests.empty());
    EXPECT_TRUE(s.sheet.PressButton(CPropertySheet::ButtonCancel));
    EXPECT_EQ(CProfileFile::Application().Value("Orevane", "Language"), "FR");
}

TEST_F(Languages, AProfileThatCannotBeWrittenKeepsTheSheetWithoutTheRestartMessage) {
    Page s;
    PromptLog prompts;
    s.choose("Francais");
    // A second page makes it possible to leave the language page, so its check runs while the
    // profile is still in its usual place. What fails later is the writing at OK and not the
    // check.
    s.sheet.AddPage(new CPropertyPage);
    ASSERT_TRUE(s.sheet.SetActivePage(1)); // the choice is checked as the page is left
    // The profile moves under a plain file, where no folder can be made.
    const QString kept = CProfileFile::Application().Path();
    // A plain file where a folder is needed makes the write fail whatever rights the account has,
    // which a read-only folder would not do for an administrator.
    QFile blocker(folder + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CProfileFile::SetApplicationPath(folder + "/blocker/vorel.ini");
    const bool ok = s.sheet.PressButton(CPropertySheet::ButtonOK);
    // The path goes back before anything is checked; a failed assertion would otherwise end the
    // test with the application's profile still under the blocker.
    CProfileFile::SetApplicationPath(kept);
    EXPECT_FALSE(ok);
    // A single message, the one about the failed write, so the notice of a changed language was
    // not given.
    ASSERT_EQ(prompts.texts().size(), 1u);
    EXPECT_EQ(prompts.texts()[0], "The language could not be written to the settings file.");
    EXPECT_EQ(CProfileFile::Application().Value("Orevane", "Language"), "EN");
}
