// Damaged and unusual project files: each is refused with a code and a message, and changes
// neither the file nor the caller's layouts.
#include "ProjectFixture.h"

#include "data/KVDataBase.h"

#include <climits>
#include <set>
#include <sys/stat.h>

using namespace kvproject;

namespace {

// The caller's layouts before a failed load: a sentinel the load must not touch.
void markLayouts(KVWindowLayouts& layouts) {
    // The reserved slot serves as the mark, and layoutsUntouched looks for the same 99 after the
    // load.
    layouts.expansion[KVWindowLayouts::kReserved] = 99;
}

// Two signs are needed: the mark shows that the expansion values were not overwritten, the empty
// tree list that no window layout was added.
bool layoutsUntouched(const KVWindowLayouts& layouts) {
    return layouts.expansion[KVWindowLayouts::kReserved] == 99 &&
           layouts.Layouts(CWindowLayout::kTree).empty();
}

// The bytes come from KVBinStream itself, so a test can swap in a string of another length without
// knowing how strings are stored.
std::string stringBytes(const std::string& text) {
    std::ostringstream s(std::ios::binary);
    KVBinStream b(&s);
    b.write(cstr(text.c_str()));
    return s.str();
}

// Builds a good setup over the objects 0, 1 and 2 with object 2 to analyze, then lets the caller
// spoil it. The damage runs last so that it can replace the values set here, and the setup's own
// writer then makes the bytes, which leaves the record well formed around the bad value.
std::string setupBytes(const std::function<void(KVIndPreferences&)>& damage) {
    T_KVList<int32_t> all(16, 16);
    for (int32_t i = 0; i < 3; ++i)
        all.push(i);
    KVIndPreferences setup(&all);
    setup.set(KVIndPreferences::kConcept, int32_t(2));
    damage(setup);
    std::ostringstream s(std::ios::binary);
    KVBinStream b(&s);
    setup.write(&b);
    return s.str();
}

// An empty brace list gives an empty list, which the case without objects relies on.
T_KVList<int32_t> ids(std::initializer_list<int32_t> values) {
    T_KVList<int32_t> list(16, 16);
    for (int32_t v : values)
        list.push(v);
    return list;
}

// A failed load's marked message names the project file, says it is damaged, then why.
void expectDamaged(const KVProject& project, const std::string& path, const std::string& why) {
    // The copy into a std::string makes the comparison below one of text, not of pointers.
    const std::string shown = project.GetError()->getFatalMessage();
    EXPECT_EQ(shown, "This file seems corrupted and could not be read:\n" + path +
                         ".\ninvalid data was found.\n" + why);
}

// Loads the fields into a fresh project; the file must stay as written.
struct Attempt {
    // Members are initialized in the order they are declared, so dir must stay ahead of path and
    // data, which are built from it.
    std::string dir = testDir();
    std::string path = dir + "/fixture.vrp";
    std::string data = dir + "/fixture.vrd";
    std::vector<Field> fields;
    KVWindowLayouts layouts;
    KVProject project;
    TestPrompt prompt;

    // Leaves a loadable project: a real data file beside it, good fields and marked layouts. A
    // test then spoils one or two fields and calls load, so a refusal can be traced to that
    // change.
    Attempt() {
        EXPECT_TRUE(writeData(data));
        fields = fixtureFields(data);
        markLayouts(layouts);
        project.SetServices(nullptr, &prompt);
    }
    // Nothing is on disk under path until this call, so changes to the fields must come before it.
    // The bytes are read back after the load, whether it succeeded or not, and the load's code is
    // returned for the test to judge.
    int load() {
        const std::string bytes = join(fields);
        writeFile(path, bytes);
        const int e = project.Load(path.c_str(), &layouts);
        EXPECT_EQ(readFile(path), bytes);
        return e;
    }
};

TEST(ProjectBadInput, DamagedFieldsAreRefusedWithTheirCode) {
    // The codes tell the kinds of damage apart: 4 for values that cannot be right, 3 for a size or
    // format beyond what is accepted, 2 for input that ends too soon.
    struct Case {
        const char* name;
        const char* field;
        std::string bytes; // replaces the field's first bytes
        int code;          // -1: any code (a huge count reads what follows as records)
    } cases[] = {
        {"data-file name over 1 MiB", "data-file name", int32Bytes(0x100001), 3},
        {"negative data-file name length", "data-file name", int32Bytes(-5), 4},
        {"layout block of another version", "layout block", int32Bytes(1), 3},
        {"negative count of tree windows", "tree windows", int32Bytes(-1), 4},
        {"huge count of tree windows", "tree windows", int32Bytes(INT32_MAX), -1},
        {"negative font count", "font count", int32Bytes(-1), 4},
        {"huge font count", "font count", int32Bytes(100000), 4},
        {"negative setups count", "setups: count", int32Bytes(-1), 4},
        {"no setup", "setups: count", int32Bytes(0), 4},
        {"huge setups count", "setups: count", int32Bytes(INT32_MAX), -1},
        {"negative trees count", "trees: count", int32Bytes(-1), 4},
        {"huge trees count", "trees: count", int32Bytes(INT32_MAX), -1},
        {"negative results count", "results", int32Bytes(-1), 4},
        {"huge results count", "results", int32Bytes(INT32_MAX), -1},
        {"result of a newer format", "results", int32Bytes(1) + int32Bytes(0x200), 3},
        {"negative pictures count", "pictures", int32Bytes(-1), 4},
        {"a picture record cut short", "pictures", int32Bytes(2), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attempt a;
        Field& f = field(a.fields, c.field);
        // The count is cut to the field's length by std::string::replace, so a value longer than
        // the field makes it grow instead of failing. The rest of the field stays, and what
        // follows a huge count is therefore still there to be read as records.
        f.bytes.replace(0, c.bytes.size(), c.bytes);
        const int e = a.load();
        // With a huge count the code depends on which of the following bytes first fails as a
        // record, so it is enough that the load fails.
        if (c.code < 0) {
            EXPECT_NE(e, 0);
        } else {
            EXPECT_EQ(e, c.code);
        }
        EXPECT_TRUE(a.project.GetError()->isFatal());
        EXPECT_TRUE(layoutsUntouched(a.layouts));
        EXPECT_EQ(a.project.GetWizardRequested(), 0);
    }
}

TEST(ProjectBadInput, CurrentSetupOutsideTheListIsRefused) {
    // The file holds one setup, so 1 is the first index past the end of the list; the other two
    // lie below it.
    for (int32_t index : {1, -2, INT32_MIN}) {
        Attempt a;
        std::string& b = field(a.fields, "setup name").bytes;
        // The index is the last int of this field, behind the name, so it is replaced from the end
        // and the name's length does not matter.
        b.replace(b.size() - 4, 4, int32Bytes(index));
        EXPECT_EQ(a.load(), 4) << index;
        expectDamaged(a.project, a.path,
                      "The project file names a current setup it does not hold.");
    }
}

// Every object a setup names is checked against the data base before the engine sees it.
TEST(ProjectBadInput, DamagedSetupsAreRefusedWithAMessage) {
    // Each function spoils one thing in the good setup of setupBytes, so the refusal can have no
    // other cause.
    struct Case {
        const char* name;
        std::function<void(KVIndPreferences&)> damage;
    } cases[] = {
        {"object beyond the data base",
         [](auto& s) {
             // The data base has the objects 0 to 2, which makes 3 the first one beyond it.
             s.set(KVIndPreferences::kAttributes, ids({0, 1, 3}));
         }},
        {"negative object",
         [](auto& s) {
             s.set(KVIndPreferences::kAttributes, ids({0, -1, 2}));
         }},
        {"priority order naming no object",
         [](auto& s) { s.set(KVIndPreferences::kSortedAttributes, ids({9})); }},
        {"object to analyze beyond the data base",
         [](auto& s) { s.set(KVIndPreferences::kConcept, int32_t(3)); }},
        {"object to analyze below -1",
         [](auto& s) { s.set(KVIndPreferences::kConcept, int32_t(-2)); }},
        {"weights shorter than the objects",
         [](auto& s) {
             // One weight for three objects: the two lists are matched by position, so their
             // lengths must agree.
             T_KVList<double> w(16, 16);
             w.push(1.0);
             s.set(KVIndPreferences::kAttributesWeight, w);
         }},
        {"unknown flags longer than the objects",
         [](auto& s) {
             // Four flags for three objects, the opposite error to the short list of weights.
             s.set(KVIndPreferences::kAttrUnknownIsValue, ids({0, 0, 0, 1}));
         }},
        {"no objects list",
         [](auto& s) {
             // The three lists are emptied together. Their lengths then agree, and the missing
             // objects are the one thing left to refuse.
             s.set(KVIndPreferences::kAttributes, ids({}));
             s.set(KVIndPreferences::kAttributesWeight, T_KVList<double>(16, 16));
             s.set(KVIndPreferences::kAttrUnknownIsValue, ids({}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attempt a;
        // The field is replaced whole here, since a damaged setup can be shorter or longer than
        // the good one.
        field(a.fields, "setup over").bytes = setupBytes(c.damage);
        EXPECT_EQ(a.load(), 4);
        expectDamaged(a.project, a.path, "The project file holds a damaged setup.");
    }
    // An option record without any option is a setup without its objects.
    Attempt a;
    field(a.fields, "setup over").bytes = int32Bytes(0);
    EXPECT_EQ(a.load(), 4);
}

TEST(ProjectBadInput, AFailedSetupsSectionLeavesTheProvisionalSetup) {
    Attempt a;
    field(a.fields, "setup over").bytes =
        setupBytes([](auto& s) { s.set(KVIndPreferences::kConcept, int32_t(7)); });
    const std::string bytes = join(a.fields);
    // Open and ReadSetups share this stream: Open stops behind the header, and ReadSetups goes on
    // from there. Calling them one by one, instead of Load, lets the test look at the project
    // between the two steps.
    std::istringstream in(bytes, std::ios::binary);
    KVBinStream stream(&in);
    ASSERT_EQ(a.project.Open(a.path.c_str(), stream, &a.layouts), 0);
    // Open has already given the engine a setup. Its address is kept so that the checks below can
    // tell that very object from an equal copy.
    KVIndPreferences* provisional = a.project.GetMotor()->getPreferences();
    // Object 7 is beyond the three of the data base. The reader must find this before it replaces
    // the list or the engine's setup, or the project would be left without a usable one.
    EXPECT_EQ(a.project.ReadSetups(stream), 4);
    ASSERT_EQ(a.project.GetSetupCount(), 1);
    EXPECT_EQ(a.project.GetSetup(0), provisional);
    EXPECT_STREQ(a.project.GetSetupName(0), "Standard");
    EXPECT_EQ(a.project.GetMotor()->getPreferences(), provisional);
}

TEST(ProjectBadInput, TheWizardFlagIsClearedWhenTheOpenFails) {
    Attempt a;
    field(a.fields, "flags").bytes = int32Bytes(8);
    // An empty list of setups makes the load fail, so the request carried by the flags must not
    // survive it.
    field(a.fields, "setups: count").bytes = int32Bytes(0);
    EXPECT_EQ(a.load(), 4);
    EXPECT_EQ(a.project.GetWizardRequested(), 0);
}

TEST(ProjectBadInput, AProjectPathMustBeARegularFile) {
    const std::string dir = testDir();
    const std::string fifo = dir + "/pipe.vrp";
    // Opening a pipe for reading blocks until something writes to it, so the kind of file has to
    // be checked before the open; otherwise this test would hang instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir, fifo, dir + "/missing.vrp"}) {
        KVProject project;
        EXPECT_EQ(project.Load(path.c_str(), nullptr), 2) << path;
        EXPECT_EQ(std::string(project.GetError()->getFatalMessage()),
                  "This is not a project file:\n" + path);
    }
}

// The data file beside the project wins; a stored name is used only when it is an absolute
// path of this system to a data file; otherwise the user is asked.
TEST(ProjectBadInput, StoredDataFileNamesThatCannotBeUsed) {
    const std::string junk = testDir() + "/junk.vrd";
    // An absolute path to a file that exists, so it is the content that rules it out.
    writeFile(junk, "not a data file at all");
    // One name for each reason to pass over it: a relative name, a path of another system, a file
    // that holds no data, and an absolute path to nothing.
    for (const std::string& stored :
         {std::string("fixture.vrd"), std::string("C:\\data\\fixture.vrd"), junk,
          std::string("/nowhere/fixture.vrd")}) {
        SCOPED_TRACE(stored);
        Attempt a;
        // Without this the file beside the project would be found first and the stored name would
        // not matter.
        std::filesystem::remove(a.data);
        field(a.fields, "data-file name").bytes = stringBytes(stored);
        // The user declines to look for the file, which ends the load with code 1 after a single
        // question.
        a.prompt.answer = KVProjectPrompt::kNo;
        EXPECT_EQ(a.load(), 1);
        ASSERT_EQ(a.prompt.questions.size(), 1u);
        EXPECT_EQ(a.prompt.questions[0], "The data file fixture.vrd was not found. Do you want to "
                                         "locate the file yourself?");
        const KVStrList& messages = a.project.GetError()->getMessages();
        ASSERT_EQ(messages.getCount(), 2);
        EXPECT_STREQ(a.project.GetError()->getFatalMessage(),
                     "Orevane could not open the project because the data file was not found.");
        // The second message names the place beside the project, not the stored name.
        EXPECT_EQ(std::string(messages[1]), "Cannot open file:\n" + a.data);
        EXPECT_TRUE(layoutsUntouched(a.layouts));
    }
}

TEST(ProjectBadInput, AStoredDataFileElsewhereIsUsedAndSaid) {
    Attempt a;
    const std::string elsewhere = a.dir + "/elsewhere.vrd";
    std::filesystem::rename(a.data, elsewhere);
    field(a.fields, "data-file name").bytes = stringBytes(elsewhere);
    // The two names differ on purpose: the used one is where the data was found, the other stays
    // the place beside the project. No question is asked, as the stored path is good.
    ASSERT_EQ(a.load(), 0);
    EXPECT_STREQ(a.project.GetUsedDataFileName(), elsewhere.c_str());
    EXPECT_STREQ(a.project.GetDataFileName(), a.data.c_str());
    EXPECT_TRUE(a.prompt.questions.empty());
    // The trees reader shows what was collected: the notice, not marked.
    ASSERT_EQ(a.prompt.shown.size(), 1u);
    EXPECT_EQ(a.prompt.shown[0], "The file " + elsewhere + "\nwill be used as the data file.");
}

TEST(ProjectBadInput, TheUserLocatesTheDataFile) {
    // In the second round the user agrees to look for the file but picks none, which must end like
    // a refusal, with code 1.
    for (bool chooses : {true, false}) {
        Attempt a;
        const std::string moved = a.dir + "/moved.vrd";
        std::filesystem::rename(a.data, moved);
        a.prompt.answer = KVProjectPrompt::kYes;
        a.prompt.located = chooses ? moved : "";
        EXPECT_EQ(a.load(), chooses ? 0 : 1);
        ASSERT_EQ(a.prompt.proposals.size(), 1u);
        // The user is offered the bare file name, without the folder.
        EXPECT_EQ(a.prompt.proposals[0], "fixture.vrd");
        if (chooses) {
            EXPECT_STREQ(a.project.GetUsedDataFileName(), moved.c_str());
        }
    }
}

// Every prefix of a project file fails with a code and says the file is cut short. In a file
// of an older version the trees, results and pictures sections may be absent: one that ends
// right before them opens; this version always writes them.
TEST(ProjectBadInput, EveryTruncationIsRefusedAndChangesNothing) {
    SavedProject s;
    ASSERT_TRUE(s.project);
    // Holds the sizes of the file after the setups, after the trees and after the results. The
    // sections go to one stream in file order, so the size after each step is its offset in the
    // whole file; a change in the order of sections must be followed here.
    std::set<size_t> boundaries;
    {
        std::ostringstream out(std::ios::binary);
        KVBinStream b(&out);
        s.project->WriteHeader(b, &s.layouts);
        s.project->WriteSetups(b);
        boundaries.insert(out.str().size());
        s.project->WriteTrees(b);
        boundaries.insert(out.str().size());
        s.project->WriteResults(b);
        boundaries.insert(out.str().size());
    }
    std::string bytes = projectBytes(*s.project, &s.layouts);
    const std::string cut = s.dir + "/cut.vrp";
    for (char version : {'4', '3'}) {
        // Byte 28 is the version digit. Changing it in place makes the same content pass for a
        // file of the older version.
        bytes[28] = version;
        for (size_t n = 0; n < bytes.size(); ++n) {
            // For the older version three prefixes are loaded, one per boundary, and each must
            // open.
            if (version == '3' && !boundaries.count(n)) continue;
            writeFile(cut, bytes.substr(0, n));
            KVProject project;
            KVWindowLayouts layouts;
            markLayouts(layouts);
            const int e = project.Load(cut.c_str(), &layouts);
            if (version == '3') {
                // The other prefixes read as those of this version.
                if (boundaries.count(n)) {
                    EXPECT_EQ(e, 0) << n;
                }
                continue;
            }
            ASSERT_NE(e, 0) << version << n;
            EXPECT_TRUE(project.GetError()->isFatal()) << n;
            EXPECT_TRUE(std::string(project.GetError()->getFatalMessage()).find(cut) !=
                        std::string::npos)
                << n << project.GetError()->getFatalMessage();
            // A cut between sections must give exactly the truncation message. Elsewhere the cut
            // can fall inside a value, so naming the path is enough.
            if (version == '4' && boundaries.count(n)) {
                EXPECT_EQ(std::string(project.GetError()->getFatalMessage()),
                          "This file seems to be truncated and could not be read:\n" + cut + ".")
                    << n;
            }
            EXPECT_TRUE(layoutsUntouched(layouts)) << n;
        }
    }
    // The cut file and one other are left, so none of the many loads has added a file to the
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.dir), {}), 2);
}

// Trees named twice or not at all come back under names of their own.
TEST(ProjectBadInput, DuplicateAndEmptyTreeNamesAreMadeUnique) {
    SavedProject s;
    ASSERT_TRUE(s.project);
    // The new name differs from "Tree 1" in case alone and still comes back as a copy, so names
    // are compared without regard to case.
    s.project->RenameTree(s.project->GetTree(1), "tree 1");
    addTree(*s.project, "");
    ASSERT_EQ(s.project->Save(s.path.c_str(), &s.layouts), 0);
    KVProject back;
    ASSERT_EQ(back.Load(s.path.c_str(), nullptr), 0);
    ASSERT_EQ(back.GetTreeCount(), 3);
    EXPECT_STREQ(back.GetTreeNames()[0], "Tree 1");
    EXPECT_STREQ(back.GetTreeNames()[1], "Copy of tree 1");
    // "Tree 1" is taken, so the unnamed tree gets the next number. The tree itself must carry the
    // name too, not just the list.
    EXPECT_STREQ(back.GetTreeNames()[2], "Tree 2");
    EXPECT_STREQ(back.GetTree(2)->getName(), "Tree 2");
}

// Makes a save fail with code 1 while the project's pictures are being written.
class FailingPicture : public TestPicture {
public:
    int write(KVBinStream&) const override { return 1; }
};

TEST(ProjectBadInput, AFailedSaveLeavesTheFormerFileAndNoBackup) {
    SavedProject s;
    ASSERT_TRUE(s.project);
    // Any text will do, since this file is compared and not loaded. It must still be there after
    // the failure, so Save may not write over it before the new content is complete.
    writeFile(s.path, "former");
    s.project->AddPicture(new FailingPicture);
    EXPECT_EQ(s.project->Save(s.path.c_str(), &s.layouts), 1);
    EXPECT_EQ(readFile(s.path), "former");
    // The former file and one other; a backup or a half-written file left behind would make it
    // three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.dir), {}), 2);
    EXPECT_EQ(s.project->Save((s.dir + "/no/such/folder.vrp").c_str(), &s.layouts), 1);
}

} // namespace

namespace {

// The dictionary's ranges are the project file's own: no double may do harm (NaN is refused).
TEST(ProjectBadInput, AbsurdObjectRangesInTheDictionaryAreHarmless) {
    for (double top : {-7.28664e154, 1e300, std::nan("")}) {
        Attempt a;
        std::string& dict = field(a.fields, "object dictionary").bytes;
        const double twelve = 12.0;
        // Finds the range by the bytes of 12.0 as this machine holds them, which works where its
        // byte order is that of the file. The ASSERT stops the test if the fixture no longer has
        // such a value.
        const size_t at = dict.find(std::string(reinterpret_cast<const char*>(&twelve), 8));
        ASSERT_NE(at, std::string::npos);
        // Eight bytes replace eight, so the rest of the dictionary keeps its place and the number
        // is the sole change.
        dict.replace(at, 8, std::string(reinterpret_cast<const char*>(&top), 8));
        const int e = a.load();
        if (std::isnan(top)) {
            EXPECT_NE(e, 0);
        } else {
            EXPECT_EQ(e, 0) << top;
        }
    }
}

} // namespace

namespace {

TEST(ProjectBadInput, PicturesWithoutAPictureReaderAreRefused) {
    // The call answers the factory it replaces. The factory is shared by the whole program, so the
    // former one is put back at the end; the checks in between must not leave the test early.
    const KVPictureFactory installed = KVSetPictureFactory(nullptr);
    Attempt a;
    // One picture is announced and no record follows. The code is 5 and not the 2 of a record cut
    // short, so the absent reader is what gets reported.
    field(a.fields, "pictures").bytes = int32Bytes(1);
    EXPECT_EQ(a.load(), 5);
    expectDamaged(a.project, a.path, "The pictures of this project cannot be read.");
    KVSetPictureFactory(installed);
}

} // namespace

TEST(ProjectBadInput, AnEngineThatCannotLoadItsColumnsFailsTheOpen) {
    const std::string dir = kvproject::testDir();
    const std::string file = dir + "/cut.vrp";
    {
        // The block ends this project before its data file is cut, so that the cut meets the
        // second project alone.
        auto project = kvproject::newProject(dir, "cut");
        ASSERT_NE(project, nullptr);
        ASSERT_EQ(project->Save(file.c_str(), nullptr), 0);
    }
    // The data file loses its records once its header is read, as the engine starts.
    struct CutOnStart : kvproject::TestProgress {
        std::string data;
        // The progress call serves as a hook into the middle of Open: the header has been read by
        // then, the columns have not. Cutting the file to 64 bytes earlier would make the open
        // fail at another step.
        void Begin(const char* caption, const char* text) override {
            TestProgress::Begin(caption, text);
            std::filesystem::resize_file(data, 64);
        }
    } progress;
    // Must be set before Open, as Begin cuts the file of this name.
    progress.data = dir + "/cut.vrd";
    std::ifstream in(file, std::ios::binary);
    KVBinStream stream(&in);
    KVProject project;
    project.SetServices(&progress, nullptr);
    EXPECT_EQ(project.Open(file.c_str(), stream, nullptr), KVProject::kEngineFailed);
    EXPECT_GT(project.GetError()->getMessages().getCount(), 0);
    // The progress display begun for the engine must be closed on the failing path as well.
    EXPECT_EQ(progress.open, 0);
}
