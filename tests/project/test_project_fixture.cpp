// The hand-made version-4 file: what it reads, that it writes back byte for byte, the older
// versions, and the cases in which reading rewrites something.
#include "ProjectFixture.h"

#include "data/KVDataBase.h"

#include <cstring>

using namespace kvproject;

namespace {

// Holds the project file as a list of commented fields, so that a test can find one by its
// comment, change or drop it, and load the result. The member order matters: path and data are
// initialized from dir, which must therefore be declared first.
struct Fixture {
    std::string dir = testDir();
    std::string path = dir + "/fixture.vrp";
    std::string data = dir + "/fixture.vrd";
    std::vector<Field> fields;
    KVWindowLayouts layouts;

    Fixture() {
        EXPECT_TRUE(writeData(data));
        fields = fixtureFields(data);
    }
    // Loads the fields as they stand into project.
    int load(KVProject& project) {
        // The file is written anew from the current fields on each call, so changes made after
        // construction take effect. The layouts read go into the fixture's own member, not into
        // the project.
        writeFile(path, join(fields));
        return project.Load(path.c_str(), &layouts);
    }
};

TEST(ProjectFixture, ReadsEveryFieldAndWritesTheSameBytes) {
    Fixture f;
    const std::string bytes = join(f.fields);
    // The leading space belongs to the tag, which makes it 29 characters long and puts the version
    // digit at offset 28. The other tests here overwrite that offset.
    ASSERT_EQ(bytes.substr(0, 29), " VOREL_PROJECT_FILE VERSION 4");
    KVProject project;
    ASSERT_EQ(f.load(project), 0) << project.GetError()->getFatalMessage();

    EXPECT_EQ(project.GetFileVersion(), 4);
    EXPECT_EQ(project.GetDataBase()->getLabelFlag(), 1);
    EXPECT_EQ(project.GetDataBase()->getLabelValFlag(), 1);
    EXPECT_EQ(project.GetAlerterFlag(), 1);
    EXPECT_EQ(project.GetWizardRequested(), 0);
    EXPECT_STREQ(project.GetDataFileName(), f.data.c_str());
    EXPECT_EQ(project.GetDataBase()->getAttCount(), 3);

    const KVWindowLayouts& l = f.layouts;
    EXPECT_EQ(l.expansion[KVWindowLayouts::kReserved], 0);
    EXPECT_EQ(l.expansion[KVWindowLayouts::kPictures], 0);
    EXPECT_EQ(l.projectWindow.valid, 1);
    EXPECT_EQ(l.projectWindow.placement.right, 610);
    EXPECT_STREQ(l.projectWindow.name.c(), "");
    // A negative coordinate checks that placements are read as signed values.
    EXPECT_EQ(l.objectsWindow.placement.minX, -32000);
    EXPECT_EQ(l.objectsWindow.placement.flags, 2);
    ASSERT_EQ(l.Layouts(CWindowLayout::kTree).size(), 1u);
    EXPECT_EQ(l.Layouts(CWindowLayout::kTree)[0]->extra, 120);
    EXPECT_STREQ(l.Layouts(CWindowLayout::kTree)[0]->name.c(), "Tree 1");
    EXPECT_TRUE(l.Layouts(CWindowLayout::kCaption).empty());
    EXPECT_STREQ(l.Layouts(CWindowLayout::kResult)[0]->name.c(), "Rules 1");

    const KVLogFont& objects = project.GetWindowFont(KVProject::kObjectsFont);
    EXPECT_EQ(objects.lfOutPrecision, 3);
    EXPECT_EQ(objects.lfClipPrecision, 2);
    const KVLogFont& models = project.GetWindowFont(KVProject::kModelsFont);
    EXPECT_EQ(models.lfHeight, -120);
    EXPECT_STREQ(models.lfFaceName, "Times New Roman");
    EXPECT_EQ(models.lfPitchAndFamily, 0x22);

    ASSERT_EQ(project.GetSetupCount(), 1);
    EXPECT_STREQ(project.GetSetupName(0), "Standard");
    // The motor must point at the very setup object in the project's list.
    EXPECT_EQ(project.GetMotor()->getPreferences(), project.GetSetup(0));
    EXPECT_EQ(project.GetMotor()->getConcept(), 2);
    // The layout list has an entry named "Tree 1" although the project holds no tree: loading
    // keeps layouts without matching them to the objects they name.
    EXPECT_EQ(project.GetTreeCount(), 0);
    ASSERT_EQ(project.GetResultCount(), 1);
    EXPECT_STREQ(project.GetResult(0)->getName(), "Rules 1");
    ASSERT_EQ(project.GetPictureCount(), 1);
    EXPECT_STREQ(project.GetPicture(0)->getName(), "Chart 1");

    // Serializing in memory is checked first, then a real save over the file that was just loaded;
    // both must reproduce the input.
    EXPECT_EQ(projectBytes(project, &f.layouts), bytes);
    ASSERT_EQ(project.Save(f.path.c_str(), &f.layouts), 0);
    EXPECT_EQ(readFile(f.path), bytes);
}

// Versions 0 and 1 hold neither the flag word nor the layout block, 2 the block, 3 and 4 both.
TEST(ProjectFixture, OlderVersionsReadWhatTheyHoldAndAreWrittenAsVersion4) {
    for (int version = 0; version <= 4; ++version) {
        Fixture f;
        std::vector<Field> fields;
        bool inBlock = false;
        // Derives the file of an older version by leaving fields out of the version-4 one. inBlock
        // is updated before the skips, so the field that opens the layout block is dropped with
        // it, while "font count", which ends the block, is kept.
        for (const Field& field : f.fields) {
            if (field.comment.rfind("layout block", 0) == 0) inBlock = true;
            if (field.comment.rfind("font count", 0) == 0) inBlock = false;
            if (version < 3 && field.comment.rfind("flags", 0) == 0) continue;
            if (version < 2 && inBlock) continue;
            fields.push_back(field);
        }
        // Turns the digit of the tag into the wanted version, for example '4' into '1'. The
        // assertion after it confirms that index 2 is still the tag once fields have been left
        // out.
        fields[size_t(2)].bytes[28] = char('0' + version);
        ASSERT_EQ(fields[2].comment.rfind("tag", 0), 0u);
        f.fields = fields;
        KVProject project;
        ASSERT_EQ(f.load(project), 0) << version << project.GetError()->getFatalMessage();
        EXPECT_EQ(project.GetFileVersion(), version);
        // Without the flag word, the label and alerter flags have to come out as 0, while the
        // fonts further down must still be read from the right position.
        EXPECT_EQ(project.GetDataBase()->getLabelFlag(), version >= 3 ? 1 : 0) << version;
        EXPECT_EQ(project.GetAlerterFlag(), version >= 3 ? 1 : 0) << version;
        EXPECT_EQ(f.layouts.Layouts(CWindowLayout::kTree).size(), version >= 2 ? 1u : 0u);
        EXPECT_EQ(project.GetWindowFont(KVProject::kModelsFont).lfHeight, -120) << version;

        const std::string written = projectBytes(project, &f.layouts);
        EXPECT_EQ(written.substr(0, 29), " VOREL_PROJECT_FILE VERSION 4");
        // From version 3 on no field is missing, so the result must equal the full version-4
        // fixture. For older versions the flags and layouts that were never stored make the bytes
        // differ.
        if (version >= 3) {
            EXPECT_EQ(written, join(fixtureFields(f.data))) << version;
        }
    }
}

TEST(ProjectFixture, ANewerVersionOrAnotherTagIsRefusedWithCode4) {
    const std::string version = ":\ninvalid file version.\nTry a newer version of Orevane.";
    const std::string format = ":\nthe file is not in the expected format.";
    // The offset counts from the start of the tag. A digit above 4 at offset 28 is taken for a
    // newer version; a letter or space there, or a wrong character elsewhere in the tag, is taken
    // for another format. The expected message is the opening, the file's path and the ending,
    // joined without separators.
    struct Case {
        size_t at;
        char byte;
        std::string opening, ending;
    } cases[] = {
        {28, '5', "An error has occured while reading the file\n", version},
        {28, '9', "An error has occured while reading the file\n", version},
        {28, 'x', "Orevane could not read the file\n", format},
        {28, ' ', "Orevane could not read the file\n", format},
        {0, 'V', "Orevane could not read the file\n", format},
        {5, 'r', "Orevane could not read the file\n", format},
        {27, '4', "Orevane could not read the file\n", format},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.fields[2].bytes[c.at] = c.byte;
        KVProject project;
        EXPECT_EQ(f.load(project), 4) << c.at << c.byte;
        EXPECT_EQ(std::string(project.GetError()->getFatalMessage()), c.opening + f.path + c.ending)
            << c.at << c.byte;
        // The refusal must come before any tree layout has been stored.
        EXPECT_TRUE(f.layouts.Layouts(CWindowLayout::kTree).empty());
    }
}

// Each case reads and writes back something other than what it read.
struct Rewrite {
    const char* name;
    // Edits the fields before they are loaded.
    std::function<void(std::vector<Field>&)> change;
    // Checks the loaded project and, where the output differs from the plain fixture, edits the
    // fields expected to be written.
    std::function<void(KVProject&, std::vector<Field>& written)> expect;
};

TEST(ProjectFixture, CasesThatRewriteOnReading) {
    const Rewrite cases[] = {
        {"wizard bit 3 and unknown bits are read, never written",
         [](auto& fs) { field(fs, "flags").bytes = int32Bytes(7 | 8 | 0x100); },
         [](KVProject& p, auto&) { EXPECT_EQ(p.GetWizardRequested(), 1); }},
        {"a seventh font is read and dropped; the count is written as 6",
         [](auto& fs) {
             field(fs, "font count").bytes = int32Bytes(7);
             // The seventh record is appended to the field of the last stored font, so it follows
             // directly in the file. The check below shows that it does not overwrite the Pictures
             // font.
             field(fs, "font Pictures").bytes += field(fs, "font Records").bytes;
         },
         [](KVProject& p, auto&) {
             EXPECT_STREQ(p.GetWindowFont(KVProject::kPicturesFont).lfFaceName, "Arial");
         }},
        {"fonts not stored take their defaults",
         [](auto& fs) {
             // The three fields are emptied rather than removed: they add no bytes to the file,
             // and it holds exactly the three fonts it announces.
             field(fs, "font count").bytes = int32Bytes(3);
             for (const char* f : {"font Models", "font Results", "font Pictures"})
                 field(fs, f).bytes.clear();
         },
         [](KVProject& p, auto& written) {
             EXPECT_EQ(p.GetWindowFont(KVProject::kModelsFont).lfHeight, -80);
             EXPECT_STREQ(p.GetWindowFont(KVProject::kResultsFont).lfFaceName, "Times New Roman");
             // Of the three defaults, only the Models font is patched into the expected fields,
             // -80 high where the fixture stores -120. The defaults for Results and Pictures
             // therefore have to equal the fixture's own records.
             field(written, "font Models").bytes = std::string(
                 reinterpret_cast<const char*>(&p.GetWindowFont(KVProject::kModelsFont)), 60);
         }},
        {"current setup -1 (not in the list when saved) becomes the first",
         [](auto& fs) {
             // The index of the current setup is the last four bytes of this field. The expected
             // fields keep their original index, because the first setup is what gets written.
             std::string& b = field(fs, "setup name").bytes;
             b.replace(b.size() - 4, 4, int32Bytes(-1));
         },
         [](KVProject& p, auto&) { EXPECT_EQ(p.GetMotor()->getPreferences(), p.GetSetup(0)); }},
        {"a stored data-file name other than the expected one is written as the expected one",
         [](auto& fs) {
             std::ostringstream s(std::ios::binary);
             KVBinStream b(&s);
             b.write(cstr("C:\\old\\place\\fixture.vrd"));
             field(fs, "data-file name").bytes = s.str();
         },
         [](KVProject&, auto&) {}},
    };
    for (const Rewrite& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const std::string original = join(f.fields);
        c.change(f.fields);
        KVProject project;
        ASSERT_EQ(f.load(project), 0) << project.GetError()->getFatalMessage();
        // Expectations start from an unchanged fixture, so an edit made by change is expected back
        // only if expect repeats it.
        std::vector<Field> expected = fixtureFields(f.data);
        c.expect(project, expected);
        const std::string written = projectBytes(project, &f.layouts);
        // Guards the table itself: a case whose output equals its input would not be a rewrite.
        EXPECT_NE(written, join(f.fields));
        EXPECT_EQ(written, join(expected));
    }
}

} // namespace
