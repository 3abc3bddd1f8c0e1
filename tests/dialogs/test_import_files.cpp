// The import wizard over the files a Linux user has: names in any script, folders the user
// cannot write, UTF-8 text, and nothing left among the user's files but what was asked for;
// and the value orders given before the source is read again.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "data/KVDataBase.h"
#include "dialogs/import/CConvertAttributes.h"
#include "dialogs/import/CConvertDParameters.h"
#include "dialogs/import/CConvertFile.h"
#include "import/KVDBImport.h"
#include "platform/CDialog.h"
#include "platform/CReportListCtrl.h"
#include "tests/dialogs/ImportWizardFixture.h"
#include "util/T_KVList.h"

using doctest::readFile;
using doctest::writeFile;
using importtest::active;
using importtest::ImportWizardTest;

namespace {

using Button = CPropertySheet::Button;
namespace fs = std::filesystem;

// Row i takes its colour from i % 3 and its size from i % 12, so the same 12 rows come round five
// times. The class depends on the size alone: 0 to 3, 6 and 9 give yes, the other six give no,
// which makes 30 of each. Row 4, for example, is "blue,4,no" and row 6 is "red,6,yes". The text is
// plain ASCII, so in the tests that use it only the paths carry other scripts.
std::string sampleText() {
    std::string text = "colour,size,class\n";
    const char* colours[] = {"red", "blue", "green"};
    for (int i = 0; i < 60; ++i)
        text += std::string(colours[i % 3]) + "," + std::to_string(i % 12) + "," +
                ((i % 3 == 0 || i % 12 < 4) ? "yes" : "no") + "\n";
    return text;
}

// Every file of a folder, as the file system names it.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted by their bytes to let
    // callers compare with a fixed list. Subfolders would be listed by name too, but not entered.
    std::sort(names.begin(), names.end());
    return names;
}

// One project is followed through its whole life: imported, saved, opened, moved with its data,
// parted from its data, and at last joined by a second import in the same folder. Each stage uses
// the files the one before it left, so the order of the blocks matters.
TEST_F(ImportWizardTest, AFolderNamedInAnyScriptTakesTheWholeRoad) {
    const std::string folder = path("michał я 表");
    fs::create_directory(folder);
    const std::string file = folder + "/ventes表.csv";
    writeFile(file, sampleText());
    // The script is set before newProject() is called, since the wizard runs inside that call. It
    // returns 1 once Finish is accepted and 2 for every other end. Guards inside it are plain ifs,
    // because the ASSERT macros return nothing and cannot be used in a lambda that returns an int.
    drive([&](CImportWizard& s) {
        if (!toObjects(s, file)) return 2;
        EXPECT_TRUE(press(s, Button::ButtonNext));
        EXPECT_TRUE(press(s, Button::ButtonNext));
        return press(s, Button::ButtonFinish) ? 1 : 2;
    });
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr) << prompts->texts().join("|").toStdString();
    // The list is exact, so a stray temporary or lock file would fail here as surely as a missing
    // project.
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"schema.ini", "ventes表.csv",
                                                         "ventes表.vrd", "ventes表.vrp"}));
    // The layout's section is the file's own name, byte for byte.
    EXPECT_NE(readFile(folder + "/schema.ini").find("[ventes表.csv]"), std::string::npos);
    EXPECT_EQ(std::string(doc->GetProject()->GetDataBase()->getExampleFileName()),
              folder + "/ventes表.vrd");
    const QString project = doc->GetPathName();
    EXPECT_EQ(project, QString::fromStdString(folder + "/ventes表.vrp"));
    // The project is written while the folder still has its first name. The later opening from the
    // moved folder therefore starts from a file saved at another place.
    ASSERT_TRUE(doc->OnSaveDocument(project));
    app->CloseAllDocuments();

    // Opened again where it was, then from a folder it was moved to with its data file.
    doc = open(folder + "/ventes表.vrp");
    ASSERT_NE(doc, nullptr) << prompts->texts().join("|").toStdString();
    EXPECT_EQ(doc->GetProject()->GetDataBase()->attributeArray.names.getCount(), 3);
    app->CloseAllDocuments();
    const std::string moved = path("déplacé Ωя 表");
    fs::rename(folder, moved);
    // The data file must be found beside the project, since the folder it was in at the last save
    // no longer exists under that name.
    doc = open(moved + "/ventes表.vrp");
    ASSERT_NE(doc, nullptr) << prompts->texts().join("|").toStdString();
    EXPECT_EQ(std::string(doc->GetProject()->GetDataBase()->getExampleFileName()),
              moved + "/ventes表.vrd");
    // Saving from the new place has to renew the data path held in the project. The block below
    // reads the file back to see that path itself, apart from any search made on opening.
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    app->CloseAllDocuments();
    {
        auto reread = load(moved + "/ventes表.vrp");
        ASSERT_NE(reread, nullptr);
        EXPECT_EQ(std::string(reread->GetDataFileName()), moved + "/ventes表.vrd");
    }

    // Its data file moved away on its own: the user shows where it went.
    const std::string away = path("ailleurs 表");
    fs::create_directory(away);
    fs::rename(moved + "/ventes表.vrd", away + "/ventes表.vrd");
    // Both answers are queued before open(), because the questions come up while it runs: first
    // Yes to the prompt, then the path of the file. This time the data file is neither where the
    // project last saw it nor in the project's folder.
    Prompt::Reply yes;
    yes.answer = Prompt::IdYes;
    prompts->replies.push_back(yes);
    answerFile(away + "/ventes表.vrd");
    doc = open(moved + "/ventes表.vrp");
    ASSERT_NE(doc, nullptr) << prompts->texts().join("|").toStdString();
    EXPECT_EQ(std::string(doc->GetProject()->GetDataBase()->getExampleFileName()),
              away + "/ventes表.vrd");
    app->CloseAllDocuments();

    // File > Open of a text file there goes through the shorter wizard.
    writeFile(moved + "/autre ł.csv", sampleText());
    // This wizard starts on the layout page, with no source or file page before it. The first Next
    // reaches the objects page, and the other two are the same steps that follow toObjects() in
    // the longer wizard.
    drive([&](CImportWizard& s) {
        EXPECT_EQ(page(s), ImportIds::DelimitedPage);
        EXPECT_TRUE(press(s, Button::ButtonNext));
        EXPECT_TRUE(press(s, Button::ButtonNext));
        EXPECT_TRUE(press(s, Button::ButtonNext));
        return press(s, Button::ButtonFinish) ? 1 : 2;
    });
    doc = open(moved + "/autre ł.csv");
    ASSERT_NE(doc, nullptr) << prompts->texts().join("|").toStdString();
    EXPECT_TRUE(fs::exists(moved + "/autre ł.vrd"));
    EXPECT_EQ(doc->GetPathName(), QString::fromStdString(moved + "/autre ł.vrp"));
}

// The folder exists and only the file is absent, so the messages must carry the full path with its
// letters unharmed. Both ways of giving a path are tried.
TEST_F(ImportWizardTest, APathThatCannotBeUsedIsNamedInItsMessage) {
    const std::string folder = path("michał я 表");
    fs::create_directory(folder);
    const std::string missing = folder + "/absent表.csv";
    // Given to File > Open.
    EXPECT_EQ(open(missing), nullptr);
    ASSERT_FALSE(prompts->requests.empty());
    EXPECT_TRUE(prompts->requests.back().text.contains(QString::fromStdString(missing)))
        << prompts->requests.back().text.toStdString();
    // Typed on the file page of the New Project wizard.
    prompts->requests.clear();
    // The requests were emptied just above, so the last one read below must come from the wizard.
    // The file answer is queued before the first Next because that step leads to the file page,
    // and nothing sets the name afterwards.
    drive([&](CImportWizard& s) {
        answerFile(missing);
        press(s, Button::ButtonNext);
        EXPECT_EQ(page(s), ImportIds::FilePage);
        // A refused Next must leave the user on the file page, where the name can be put right.
        // The script then cancels, so newProject() gives null.
        EXPECT_FALSE(press(s, Button::ButtonNext));
        EXPECT_EQ(page(s), ImportIds::FilePage);
        press(s, Button::ButtonCancel);
        return 2;
    });
    EXPECT_EQ(newProject(), nullptr);
    ASSERT_FALSE(prompts->requests.empty());
    const QString shown = prompts->requests.back().text;
    EXPECT_TRUE(shown.contains("could not be opened")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromStdString(missing))) << shown.toStdString();
    // A failed attempt must not leave a schema.ini behind for a file that was never read.
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{});
}

// A folder of its own under the system's temporary folder, which any user may enter.
struct SharedFolder {
    // Stays empty when the folder could not be made, which the test checks before it builds any
    // path from it.
    std::string root;
    // mkdtemp() puts the final name into the array it is given, so a string literal would not do.
    // It makes the folder with mode 0700; without the wider mode set next, the thread could not
    // even enter it once it has dropped root.
    SharedFolder() {
        char name[] = "/tmp/orevane-access-XXXXXX";
        if (::mkdtemp(name)) root = name;
        ::chmod(root.c_str(), 0755);
    }
    // Removing a file needs write permission on its folder, not on the file. The folders are
    // opened up first, or an ordinary user's remove_all() would fail on the 0555 one; the 0444
    // files need no change.
    ~SharedFolder() {
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_directory()) ::chmod(e.path().c_str(), 0755);
        fs::remove_all(root);
    }
};

// While it lives, the test's own thread acts as a user who owns nothing here, so that a folder
// made read-only is one it truly cannot write even when the test runs as root. Only this thread
// changes (the raw calls, not the library's, which would change every thread), and its real and
// saved ids stay, so the thread becomes itself again after.
class AsUserWithoutAccess {
public:
    AsUserWithoutAccess() {
        if (::geteuid() != 0) return; // a user's own read-only folder is enough
        constexpr long kNobody = 65534;
        // The group goes first: once the effective user is no longer root, the thread has lost the
        // right to take a foreign group. An argument of -1 leaves that id as it is, so only the
        // effective ids change. The flag is set only when both calls succeed.
        m_dropped = ::syscall(SYS_setresgid, -1L, kNobody, -1L) == 0 &&
                    ::syscall(SYS_setresuid, -1L, kNobody, -1L) == 0;
    }
    // The user comes back first, which restores the rights of root before the group is changed.
    // Nothing is done when the test was not run as root, since no id was changed then.
    ~AsUserWithoutAccess() {
        if (!m_dropped) return;
        ::syscall(SYS_setresuid, -1L, 0L, -1L);
        ::syscall(SYS_setresgid, -1L, 0L, -1L);
    }
    // A copy would carry the flag too, and its destructor would give root back while the first
    // object is still meant to hold it off.
    AsUserWithoutAccess(const AsUserWithoutAccess&) = delete;
    AsUserWithoutAccess& operator=(const AsUserWithoutAccess&) = delete;

private:
    // True only between a complete change of both ids and the destructor.
    bool m_dropped = false;
};

TEST_F(ImportWizardTest, ATextFileInAFolderTheUserCannotWriteIsImported) {
    // Declared outside the inner block, so it is destroyed after the thread has its own ids back
    // and can clear the folder away.
    SharedFolder shared;
    ASSERT_FALSE(shared.root.empty());
    const std::string source = shared.root + "/source", out = shared.root + "/out";
    fs::create_directory(source);
    fs::create_directory(out);
    // All files and modes are set up before the ids change, because afterwards the thread may not
    // write in the source folder. That folder keeps read and enter rights, so its files can be
    // opened but nothing can be added.
    writeFile(source + "/ventes.csv", sampleText());
    writeFile(source + "/autre.csv", sampleText());
    ::chmod((source + "/ventes.csv").c_str(), 0444);
    ::chmod((source + "/autre.csv").c_str(), 0444);
    ::chmod(source.c_str(), 0555);
    ::chmod(out.c_str(), 0777);
    {
        // The object needs a name: an unnamed temporary would be destroyed at the end of its own
        // statement, and the wizard would run as root again.
        const AsUserWithoutAccess user;
        // Checks that the setup works, since a writable folder would make the rest prove nothing.
        // AT_EACCESS asks about the effective ids; a plain access() uses the real ones, which are
        // still root's.
        ASSERT_NE(::faccessat(AT_FDCWD, source.c_str(), W_OK, AT_EACCESS), 0)
            << "the folder can be written";
        // The project goes where the user may write; the layout cannot be kept beside the file.
        auto finishIn = [&](CImportWizard& s, const std::string& project) {
            // The project name is replaced before Finish so that the output goes to the writable
            // folder and not to the one holding the text file. A missing field gives false, which
            // the scripts turn into 2.
            auto* name =
                static_cast<QLineEdit*>(FindControl(s.GetActivePage(), ImportIds::ProjectName));
            if (!name) return false;
            name->setText(QString::fromStdString(project));
            return press(s, Button::ButtonFinish);
        };
        QString note;
        drive([&](CImportWizard& s) {
            if (!toObjects(s, source + "/ventes.csv")) return 2;
            // The note is taken on the objects page, right after the layout page was left, because
            // that is the step at which the layout would be kept. It is held outside the script
            // and checked once the wizard is over.
            note = s.Note();
            if (!press(s, Button::ButtonNext) || !press(s, Button::ButtonNext)) return 2;
            return finishIn(s, out + "/ventes.vrp") ? 1 : 2;
        });
        EXPECT_NE(newProject(), nullptr) << prompts->texts().join("|").toStdString();
        EXPECT_TRUE(note.contains("not remembered")) << note.toStdString();
        EXPECT_TRUE(note.contains(QString::fromStdString(source))) << note.toStdString();
        for (const auto& r : prompts->requests)
            EXPECT_FALSE(r.text.contains("could not be saved")) << r.text.toStdString();
        app->CloseAllDocuments();
        // Without this, the first wizard's note could pass the second wizard's check.
        note.clear();
        drive([&](CImportWizard& s) {
            if (page(s) != ImportIds::DelimitedPage || !press(s, Button::ButtonNext)) return 2;
            note = s.Note();
            if (!press(s, Button::ButtonNext) || !press(s, Button::ButtonNext)) return 2;
            return finishIn(s, out + "/autre.vrp") ? 1 : 2;
        });
        EXPECT_NE(open(source + "/autre.csv"), nullptr) << prompts->texts().join("|").toStdString();
        EXPECT_TRUE(note.contains("not remembered")) << note.toStdString();
        app->CloseAllDocuments();
    }
    // Only the two text files remain: no schema.ini and no half-written copy of one.
    EXPECT_EQ(filesIn(source), (std::vector<std::string>{"autre.csv", "ventes.csv"}));
    EXPECT_TRUE(fs::exists(out + "/ventes.vrd"));
    EXPECT_TRUE(fs::exists(out + "/autre.vrd"));
}

TEST_F(ImportWizardTest, AnImportLeavesNoLockBesideTheData) {
    const std::string file = path("sales.csv");
    writeFile(file, sampleText());
    drive([&](CImportWizard& s) {
        if (!toObjects(s, file)) return 2;
        // In a writable folder the layout can be kept, so there is nothing to tell the user. This
        // is the counterpart of the "not remembered" note in the read-only case.
        EXPECT_EQ(s.Note(), QString());
        press(s, Button::ButtonNext);
        press(s, Button::ButtonNext);
        return press(s, Button::ButtonFinish) ? 1 : 2;
    });
    ASSERT_NE(newProject(), nullptr) << prompts->texts().join("|").toStdString();
    // The full list is compared rather than the name of one lock file, so a leftover of whatever
    // name is caught.
    EXPECT_EQ(filesIn(dir),
              (std::vector<std::string>{"sales.csv", "sales.vrd", "sales.vrp", "schema.ini"}));
}

// ---- UTF-8 text ----

TEST_F(ImportWizardTest, AUtf8FileIsProposedAsSuchAndKeepsItsAccents) {
    const std::string file = path("r\xC3\xA9sultats.csv");
    writeFile(file,
              "Nom,\xC3\x82ge,Ville,R\xC3\xA9sultat\n"
              "L\xC3\xA9on,31,Li\xC3\xA8ge,re\xC3\xA7u\nZo\xC3\xAB,27,K\xC3\xB6ln,refus\xC3\xA9\n"
              "Ana,40,Li\xC3\xA8ge,re\xC3\xA7u\n");
    drive([&](CImportWizard& s) {
        // The first Next leads to the file page, which takes this answer, and the second to the
        // layout page. No charset is chosen here, so the one checked below is the wizard's own
        // proposal.
        answerFile(file);
        press(s, Button::ButtonNext);
        press(s, Button::ButtonNext);
        auto* text = active<CConvertDParameters>(s);
        if (!text) return 2;
        EXPECT_EQ(text->m_layout.charset, "UTF-8");
        EXPECT_TRUE(FindControl(text, ImportIds::Overview)
                        ->property("plainText")
                        .toString()
                        .startsWith(QString::fromUtf8("Nom,\xC3\x82ge,Ville,R\xC3\xA9sultat")));
        EXPECT_TRUE(press(s, Button::ButtonNext));
        auto* objects = active<CConvertAttributes>(s);
        if (!objects) return 2;
        // Row 1 is the second object and column 0 its name. In the wizard it is still full Unicode
        // text; only the data file narrows it.
        EXPECT_EQ(objects->List()->GetRowData(1)->value(0), QString::fromUtf8("\xC3\x82ge"));
        press(s, Button::ButtonNext);
        press(s, Button::ButtonNext);
        return press(s, Button::ButtonFinish) ? 1 : 2;
    });
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr) << prompts->texts().join("|").toStdString();
    const KVAttributeArray& a = doc->GetProject()->GetDataBase()->attributeArray;
    // The data holds one byte for each accented letter: the UTF-8 pair C3 82 has become the single
    // byte C2. Left unconverted, the name would hold both bytes and show as two letters.
    EXPECT_STREQ(a.names[1], "\xC2ge");
    EXPECT_STREQ(a.names[3], "R\xE9sultat");
    // The first value of Ville comes from the first record; K\xF6ln, met in the second, would
    // stand before it in an alphabetical list.
    EXPECT_STREQ((*a.valueNames[2])[0], "Li\xE8ge");
    EXPECT_NE(readFile(path("schema.ini")).find("CharacterSet=65001"), std::string::npos);
}

TEST_F(ImportWizardTest, AValueTheDataTextCannotHoldStopsTheImportByRecordAndObject) {
    // The accented letters of the first record fit in one byte each, but the two Chinese
    // characters of the second have no such form. The header is not counted as a record, so "Mei"
    // is record 2.
    const std::string file = csv("villes.csv", "Nom,Ville\nL\xC3\xA9on,Li\xC3\xA8ge\n"
                                               "Mei,\xE5\x8C\x97\xE4\xBA\xAC\nAna,Paris\n");
    drive([&](CImportWizard& s) {
        if (!toObjects(s, file)) return 2;
        press(s, Button::ButtonNext);
        press(s, Button::ButtonNext);
        return press(s, Button::ButtonFinish) ? 1 : 2;
    });
    EXPECT_EQ(newProject(), nullptr);
    const QString said = prompts->texts().join("|");
    EXPECT_TRUE(said.contains("Record 2, object Ville")) << said.toStdString();
    // The import stops part way through the records, after a good one, yet neither output may
    // remain.
    EXPECT_FALSE(fs::exists(path("villes.vrd")));
    EXPECT_FALSE(fs::exists(path("villes.vrp")));
}

// ---- value orders and Back ----

// Orders the values of the first object S, M, L through the Order Values dialog.
void orderSizes(CImportWizard& s) {
    // Needs the objects page to be active and its first object to be "size" with exactly three
    // values, since the moves below go by position. The object is made ordered before its values
    // are arranged.
    auto* objects = active<CConvertAttributes>(s);
    objects->List()->selectionModel()->select(objects->List()->model()->index(0, 0),
                                              QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
    objects->ApplyType(ImportIds::CmdOrdered);
    COrderValuesDialog dialog(s.Importer(), "size", &s);
    // The dialog is set up and closed by direct calls, without being run, so the moves can be made
    // one at a time.
    dialog.OnInitDialog();
    QListWidget* values = dialog.Values(); // L, M, S
    values->item(2)->setSelected(true);
    dialog.Move(ImportIds::MoveTop); // S, L, M
    // The row just moved must be unselected, or the next move would act on it as well as on M.
    values->clearSelection();
    values->item(2)->setSelected(true);
    dialog.Move(ImportIds::MoveUp); // S, M, L
    dialog.OnOK();
}

QStringList orderOf(KVDBImport* importer) {
    QStringList out;
    // No order gives an empty list, the same as an order without values. The test that must tell
    // them apart asks the importer for null itself.
    if (const KVStrList* order = importer->getOrderValues("size"))
        for (int32_t i = 0; i < order->getCount(); ++i)
            out << QString::fromLatin1((*order)[i]);
    return out;
}

// Every record's code of the first object, and its value list, in the data file.
void expectEveryValueKnown(CVorelDoc* doc, const QStringList& values) {
    KVDataBase* data = doc->GetProject()->GetDataBase();
    QStringList names;
    for (int32_t i = 0; i < data->attributeArray.valueNames[0]->getCount(); ++i)
        names << QString::fromLatin1((*data->attributeArray.valueNames[0])[i]);
    EXPECT_EQ(names, values);
    // The codes are checked as well as the names: a list can look right while records point to no
    // value in it. INT32_MIN is the code that would show this.
    T_KVList<int> codes;
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(data->getValueList(0, 0, codes), 0);
    for (int32_t r = 0; r < codes.getCount(); ++r)
        EXPECT_NE(codes[r], INT32_MIN) << "record " << r;
}

TEST_F(ImportWizardTest, AnOrderIsKeptOnlyWhileItHoldsEveryValueOfAnotherFile) {
    // The second file has the same columns but brings in XL, which the order S, M, L lacks. That M
    // no longer occurs is not the trouble: an order has to cover the values, not match them
    // exactly.
    const std::string first = csv("sizes.csv", "size,n\nS,1\nM,2\nL,3\nS,4\n");
    const std::string second = csv("other.csv", "size,n\nS,1\nXL,2\nL,3\nXL,4\n");
    drive([&](CImportWizard& s) {
        if (!toObjects(s, first)) return 2;
        orderSizes(s);
        // Back to the layout and forward again: the same values, the order stays.
        EXPECT_TRUE(press(s, Button::ButtonBack));
        EXPECT_TRUE(press(s, Button::ButtonNext));
        EXPECT_EQ(orderOf(s.Importer()), (QStringList{"S", "M", "L"}));
        // Checked before the other file is chosen, because the log keeps all prompts and the
        // warning expected later would be found in it too.
        EXPECT_FALSE(prompts->texts().join("|").contains("does not hold"));
        // Back to the file page, another file with the same columns.
        EXPECT_TRUE(press(s, Button::ButtonBack));
        EXPECT_TRUE(press(s, Button::ButtonBack));
        EXPECT_EQ(page(s), ImportIds::FilePage);
        static_cast<QLineEdit*>(FindControl(s.GetActivePage(), ImportIds::FileName))
            ->setText(QString::fromStdString(second));
        EXPECT_TRUE(press(s, Button::ButtonNext));
        EXPECT_TRUE(press(s, Button::ButtonNext));
        EXPECT_EQ(page(s), ImportIds::ObjectsPage);
        EXPECT_TRUE(prompts->texts().join("|").contains("does not hold every value"));
        EXPECT_EQ(active<CConvertAttributes>(s)->List()->GetRowData(0)->value(1),
                  "Ordered Symbolic");
        // Only the order is dropped; the object stays ordered. The import then takes the values as
        // the records bring them, S, XL, L, which is the list expected at the end.
        EXPECT_EQ(s.Importer()->getOrderValues("size"), nullptr);
        press(s, Button::ButtonNext);
        press(s, Button::ButtonNext);
        return press(s, Button::ButtonFinish) ? 1 : 2;
    });
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr) << prompts->texts().join("|").toStdString();
    expectEveryValueKnown(doc, {"S", "XL", "L"});
}

TEST_F(ImportWizardTest, AnOrderIsKeptOnlyWhileItHoldsEveryValueOfAnotherTextIdentifier) {
    // The file never changes here, only the way it is read. With ' as text identifier the values
    // are S, M and L; with None the quotes belong to the values, so not one of them is in the
    // order given before.
    const std::string file = csv("sizes.csv", "size,n\n'S',1\n'M',2\n'L',3\n");
    drive([&](CImportWizard& s) {
        answerFile(file);
        press(s, Button::ButtonNext);
        press(s, Button::ButtonNext);
        static_cast<QComboBox*>(FindControl(s.GetActivePage(), ImportIds::TextQualifier))
            ->setCurrentText("'");
        EXPECT_TRUE(press(s, Button::ButtonNext));
        // orderSizes() uses the objects page without checking for it, so the script ends here if
        // Next led elsewhere.
        if (page(s) != ImportIds::ObjectsPage) return 2;
        orderSizes(s);
        EXPECT_EQ(orderOf(s.Importer()), (QStringList{"S", "M", "L"}));
        EXPECT_TRUE(press(s, Button::ButtonBack));
        // The control is looked up again on the page that is active after Back, and the change is
        // made before Next reads the source anew.
        static_cast<QComboBox*>(FindControl(s.GetActivePage(), ImportIds::TextQualifier))
            ->setCurrentText("None");
        EXPECT_TRUE(press(s, Button::ButtonNext));
        EXPECT_TRUE(prompts->texts().join("|").contains("does not hold every value"));
        press(s, Button::ButtonNext);
        press(s, Button::ButtonNext);
        return press(s, Button::ButtonFinish) ? 1 : 2;
    });
    CVorelDoc* doc = newProject();
    ASSERT_NE(doc, nullptr) << prompts->texts().join("|").toStdString();
    expectEveryValueKnown(doc, {"'S'", "'M'", "'L'"});
}

} // namespace
