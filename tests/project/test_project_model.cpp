/*
 * Exercises the project object in memory: creating it over a data file, choosing and checking
 * names, and working out defaults for setups, alerter thresholds and fonts; it ends with the
 * window layout records. Create has to succeed before the names and thresholds are tested, which
 * the Names helper sees to for those tests. Trees, results and pictures are handed to the project
 * when added, and a test that removes one deletes it itself. Name comparisons ignore letter case
 * throughout.
 */
#include "ProjectFixture.h"

#include "data/KVDataBase.h"
#include "data/KVTreePreferences.h"

#include <sys/resource.h>

#include <climits>
#include <csignal>
#include <cstring>

using namespace kvproject;

namespace {

TEST(ProjectModel, CreateMakesTheStandardSetupAndStartsTheEngine) {
    const std::string dir = testDir();
    ASSERT_TRUE(writeData(dir + "/new.vrd"));
    // The first target exists in the dictionary and the second does not. An unknown target is no
    // error: Create still succeeds and the engine starts without an object to analyze.
    for (const char* target : {"class", "absent"}) {
        KVProject project;
        TestProgress progress;
        project.SetServices(&progress, nullptr);
        auto c = columns();
        ASSERT_EQ(project.Create((dir + "/new.vrd").c_str(),
                                 new KVAttributeArray(kvtest::makeDictionary(c)), target),
                  0);
        ASSERT_EQ(project.GetSetupCount(), 1);
        EXPECT_STREQ(project.GetSetupName(0), "Standard");
        EXPECT_EQ(project.GetMotor()->getPreferences(), project.GetSetup(0));
        // strcmp is nonzero for "absent", which selects -1; "class" is found at index 2.
        EXPECT_EQ(project.GetMotor()->getConcept(), std::strcmp(target, "class") ? -1 : 2);
        EXPECT_EQ(progress.texts, std::vector<std::string>{"Loading: Preparing the Database..."});
        EXPECT_EQ(progress.open, 0);
        // A project that was created, not loaded, has file version 0.
        EXPECT_EQ(project.GetFileVersion(), 0);
    }
}

TEST(ProjectModel, CreateOverAMissingDataFileSaysWhich) {
    KVProject project;
    const std::string missing = testDir() + "/missing.vrd";
    auto c = columns();
    EXPECT_NE(
        project.Create(missing.c_str(), new KVAttributeArray(kvtest::makeDictionary(c)), "class"),
        0);
    const KVStrList& messages = project.GetError()->getMessages();
    // The message naming the path is looked for at the end of the list, so others may stand before
    // it.
    EXPECT_EQ(std::string(messages.last()), "Cannot open file:\n" + missing);
    EXPECT_TRUE(project.GetError()->isFatal());
}

// A disk too full for the orders the engine caches in the data file: making the project fails,
// the message names the data file, and the file is left as it was.
TEST(ProjectModel, CreateOnAFullDiskNamesTheDataFileAndLeavesIt) {
    // The space and the accented letter check that the path reaches the message unchanged.
    const std::string data = testDir() + "/full é.vrd";
    ASSERT_TRUE(writeData(data));
    const std::string before = readFile(data);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // A write beyond the size limit raises SIGXFSZ, whose default action ends the process. With
    // the signal ignored, the write fails with an error instead, as it would on a full disk.
    auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered, so it can be raised again afterwards. The file at its
    // present size fits, with 10 bytes to spare for anything added.
    rlimit full{before.size() + 10, old.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &full);
    KVProject project;
    auto c = columns();
    // The result is kept and checked only after the limit and the handler are restored, so that
    // neither affects the checks or later tests.
    const int r =
        project.Create(data.c_str(), new KVAttributeArray(kvtest::makeDictionary(c)), "class");
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_NE(r, 0);
    const KVError& error = *project.GetError();
    ASSERT_GT(error.getMessages().getCount(), 0);
    EXPECT_EQ(std::string(error.getMessages()[0]),
              "An error occured while writing Orevane data file.\n" + data + ".");
    ASSERT_EQ(error.getFileNames().getCount(), 1);
    EXPECT_EQ(std::string(error.getFileNames()[0]), data);
    EXPECT_EQ(readFile(data), before);
    // With room again the same file makes the project.
    KVProject again;
    EXPECT_EQ(again.Create(data.c_str(), new KVAttributeArray(kvtest::makeDictionary(c)), "class"),
              0);
}

TEST(ProjectModel, OpenExpectsTheDataFileBesideTheProject) {
    for (const char* name : {"sales", "sales.vrp", "sales.old.vrp"}) {
        KVProject project;
        // With nothing to read, Open gives up with code 2, but by then it has already worked out
        // the name of the data file from the project's path.
        std::istringstream empty;
        KVBinStream in(&empty);
        const std::string path = "/work/" + std::string(name);
        EXPECT_EQ(project.Open(path.c_str(), in, nullptr), 2);
        // Only a final ".vrp" is exchanged for ".vrd", and a name without it gets ".vrd" added.
        // "sales" and "sales.vrp" thus give "sales.vrd", while the inner dot of "sales.old.vrp"
        // stays.
        const std::string expected =
            std::strcmp(name, "sales.old.vrp") ? "/work/sales.vrd" : "/work/sales.old.vrd";
        EXPECT_STREQ(project.GetDataFileName(), expected.c_str()) << name;
    }
}

// dir must stay declared before project, whose initializer uses it. A test has to assert that
// project is set before it calls tree, which dereferences it.
struct Names {
    std::string dir = testDir();
    std::unique_ptr<KVProject> project = newProject(dir, "names");
    KVIndTree* tree(const char* name) { return addTree(*project, name); }
};

// The last argument of UniqueTreeName and UniqueSetupName decides about the bare name: with 1 it
// is returned if free, with 0 a number is added in any case.
TEST(ProjectModel, UniqueNamesTakeTheFirstFreeNumber) {
    Names n;
    ASSERT_TRUE(n.project);
    KVProject& p = *n.project;
    cstr out;
    p.UniqueTreeName("Tree", &out, 0);
    EXPECT_STREQ(out.c(), "Tree 1");
    n.tree("Tree 1");
    // Number 3 is taken out of order and in lower case. The search must still find the gap at 2,
    // and once "TREE 2" fills it, go past 3 to 4.
    n.tree("tree 3");
    p.UniqueTreeName("Tree", &out, 0);
    EXPECT_STREQ(out.c(), "Tree 2");
    n.tree("TREE 2");
    p.UniqueTreeName("Tree", &out, 0);
    EXPECT_STREQ(out.c(), "Tree 4");
    p.UniqueTreeName("Tree", &out, 1);
    EXPECT_STREQ(out.c(), "Tree");

    p.UniqueSetupName("New", &out, 1);
    EXPECT_STREQ(out.c(), "New");
    // "new" already blocks "New", so the next answer needs a number.
    p.AddSetup(p.NewSetupPreferences(nullptr), "new");
    p.UniqueSetupName("New", &out, 1);
    EXPECT_STREQ(out.c(), "New 1");
    // "standard 1" shows that the result keeps the spelling asked for, not that of the existing
    // "Standard".
    p.UniqueSetupName("standard", &out, 0);
    EXPECT_STREQ(out.c(), "standard 1");

    p.UniqueResultName("Rules", &out);
    EXPECT_STREQ(out.c(), "Rules 1");
    p.AddResult(new KVReport(p.GetError(), 0, "rules 1"));
    p.UniqueResultName("Rules", &out);
    EXPECT_STREQ(out.c(), "Rules 2");
    auto* picture = new TestPicture;
    picture->name = "Chart 1";
    p.AddPicture(picture);
    p.UniquePictureName("Chart", &out);
    EXPECT_STREQ(out.c(), "Chart 2");
}

TEST(ProjectModel, CopyNamesCountFromTwo) {
    Names n;
    ASSERT_TRUE(n.project);
    KVProject& p = *n.project;
    cstr out;
    n.tree("A");
    p.CopyTreeName("A", &out);
    EXPECT_STREQ(out.c(), "Copy of A");
    n.tree("Copy of A");
    p.CopyTreeName("A", &out);
    EXPECT_STREQ(out.c(), "Copy (2) of A");
    // Index 1 is the tree "Copy of A", the second one added. Renaming it in another letter case
    // must not free the name, so the next copy gets number 3.
    p.RenameTree(p.GetTree(1), "copy of a");
    n.tree("Copy (2) of A");
    p.CopyTreeName("A", &out);
    EXPECT_STREQ(out.c(), "Copy (3) of A");

    p.AddResult(new KVReport(p.GetError(), 0, "Copy of Rules 1"));
    p.CopyResultName("Rules 1", &out);
    EXPECT_STREQ(out.c(), "Copy (2) of Rules 1");
    // No picture exists here: the name is built from the text alone, and the original need not be
    // in the project.
    p.CopyPictureName("Chart 1", &out);
    EXPECT_STREQ(out.c(), "Copy of Chart 1");
}

// The first argument is the item being renamed, and its own name does not count as taken. Tree 1
// may therefore become "TREE 1", while with nullptr every item of that kind counts. An empty name
// is refused.
TEST(ProjectModel, NameChecksExcludeTheItemRenamed) {
    Names n;
    ASSERT_TRUE(n.project);
    KVProject& p = *n.project;
    KVIndTree* a = n.tree("Tree 1");
    KVIndTree* b = n.tree("Tree 2");
    EXPECT_EQ(p.IsTreeNameFree(a, ""), 0);
    EXPECT_EQ(p.IsTreeNameFree(a, "TREE 1"), 1);
    EXPECT_EQ(p.IsTreeNameFree(a, "tree 2"), 0);
    EXPECT_EQ(p.IsTreeNameFree(nullptr, "Tree 3"), 1);
    // Renaming has to change both the tree's own name and the entry in the name list.
    p.RenameTree(b, "Other");
    EXPECT_STREQ(b->getName(), "Other");
    EXPECT_STREQ(p.GetTreeNames()[1], "Other");
    // Removal takes the tree out of both lists without deleting it, so "Other" moves to index 0
    // and the test frees the tree below.
    p.RemoveTree(a);
    ASSERT_EQ(p.GetTreeCount(), 1);
    EXPECT_STREQ(p.GetTreeNames()[0], "Other");
    delete a;

    auto* result = new KVReport(p.GetError(), 0, "Rules 1");
    p.AddResult(result);
    EXPECT_EQ(p.IsResultNameFree(result, "rules 1"), 1);
    EXPECT_EQ(p.IsResultNameFree(nullptr, "rules 1"), 0);
    auto* picture = new TestPicture;
    picture->name = "Chart 1";
    p.AddPicture(picture);
    EXPECT_EQ(p.IsPictureNameFree(nullptr, "CHART 1"), 0);
    EXPECT_EQ(p.IsPictureNameFree(picture, "CHART 1"), 1);
    p.RemovePicture(picture);
    EXPECT_EQ(p.GetPictureCount(), 0);
    delete picture;
}

TEST(ProjectModel, NewSetupTakesTheObjectToAnalyzeOfTheLastSetup) {
    Names n;
    ASSERT_TRUE(n.project);
    KVProject& p = *n.project;
    p.GetSetup(0)->set(KVIndPreferences::kConcept, int32_t(1));
    // The new setup is not added to the project, so the caller owns it.
    std::unique_ptr<KVIndPreferences> setup(p.NewSetupPreferences(nullptr));
    // An initial value that no setup has shows that get really fills the variable.
    int32_t target = -5;
    setup->get(KVIndPreferences::kConcept, &target);
    EXPECT_EQ(target, 1);
    // An object of -1 is not passed on; the new setup gets 0, as it does in a project without
    // setups.
    p.GetSetup(0)->set(KVIndPreferences::kConcept, int32_t(-1));
    setup.reset(p.NewSetupPreferences(nullptr));
    setup->get(KVIndPreferences::kConcept, &target);
    EXPECT_EQ(target, 0);
    KVProject empty;
    setup.reset(empty.NewSetupPreferences(nullptr));
    setup->get(KVIndPreferences::kConcept, &target);
    EXPECT_EQ(target, 0);
}

// The share of the largest weight gives three thresholds: 0, half the share, and the midpoint
// between the share and 100, the last two rounded. Weights 60 and 40 give a share of 60, hence 30
// and 80. A share of 99 gives 49.5 and 99.5, rounded up to 50 and 100. A threshold equal to the
// one before is left out, and of equal weights the first wins. With no weight above zero the
// result is -1 and nothing is added.
TEST(ProjectModel, AlerterThresholdsFromTheMajorityShare) {
    struct Case {
        std::vector<double> weights;
        int majority;
        std::vector<double> thresholds;
    } cases[] = {
        {{60, 40}, 0, {0, 30, 80}},
        {{0, 5}, 1, {0, 50, 100}},
        {{0.8, 0.2, 99}, 2, {0, 50, 100}},
        {std::vector<double>(125, 1.0), 0, {0, 50}}, // a share of 0.8: half of it rounds to 0
        {{3, 3}, 0, {0, 25, 75}},
        {{0, 0, 0}, -1, {}},
        {{}, -1, {}},
    };
    for (const Case& c : cases) {
        T_KVList<double> distribution(16, 16), thresholds(16, 16);
        for (double w : c.weights)
            distribution.push(w);
        EXPECT_EQ(KVProject::AlerterThresholds(distribution, &thresholds), c.majority);
        std::vector<double> got(thresholds.getList(), thresholds.getList() + thresholds.getCount());
        EXPECT_EQ(got, c.thresholds);
    }
}

TEST(ProjectModel, DefaultAlerterThresholdsOverTheWholeBase) {
    Names n;
    ASSERT_TRUE(n.project);
    T_KVList<double> thresholds(16, 16);
    // The value already in the list must survive: thresholds are appended, not put in place of
    // what is there.
    thresholds.push(7.0);
    // class: 6 yes, 6 no: the first value, share 50.
    EXPECT_EQ(n.project->GetDefaultAlerterThresholds(2, nullptr, &thresholds), 0);
    std::vector<double> got(thresholds.getList(), thresholds.getList() + thresholds.getCount());
    EXPECT_EQ(got, (std::vector<double>{7, 0, 25, 75}));
    EXPECT_EQ(n.project->GetDefaultAlerterThresholds(1, nullptr, &thresholds), -1);
    EXPECT_EQ(n.project->GetDefaultAlerterThresholds(9, nullptr, &thresholds), -1);
}

TEST(ProjectModel, DamagedFontsAreShownAsTheDefault) {
    KVProject project;
    // The stored font is kept byte for byte, however damaged, and GetShownFont returns a repaired
    // copy. Heights of 0, -2000000 and INT32_MIN are replaced by the default -100; the last could
    // not even be negated within 32 bits.
    struct Case {
        int32_t height;
        bool terminated;
        bool shownAsStored;
    } cases[] = {
        {-90, true, true},        {-80, false, false},     {0, true, false},
        {INT32_MIN, true, false}, {-2000000, true, false}, {95, true, true},
    };
    for (const Case& c : cases) {
        KVLogFont f = KVProject::DefaultFont(KVProject::kRecordsFont);
        f.lfHeight = c.height;
        // An unrelated field is set to an unusual value to show that the repair replaces the
        // damaged part alone.
        f.lfOutPrecision = 9;
        if (c.terminated)
            std::strcpy(f.lfFaceName, "Courier");
        else
            std::memset(f.lfFaceName, 'x', sizeof f.lfFaceName);
        project.SetWindowFont(KVProject::kRecordsFont, f);
        EXPECT_EQ(std::memcmp(&project.GetWindowFont(KVProject::kRecordsFont), &f, sizeof f), 0);
        const KVLogFont shown = project.GetShownFont(KVProject::kRecordsFont);
        EXPECT_EQ(shown.lfOutPrecision, 9);
        if (c.shownAsStored) {
            // A positive height is shown by its size alone, as every window reads it.
            EXPECT_EQ(shown.lfHeight, c.height > 0 ? -c.height : c.height);
            EXPECT_STREQ(shown.lfFaceName, "Courier");
        } else if (!c.terminated) {
            EXPECT_STREQ(shown.lfFaceName, "Arial");
        } else {
            EXPECT_EQ(shown.lfHeight, -100) << c.height;
        }
    }
}

TEST(ProjectModel, DefaultFontsFollowTheWindowTable) {
    const char* faces[] = {"MS Sans Serif", "MS Sans Serif",   "Arial",
                           "MS Sans Serif", "Times New Roman", "Arial"};
    const int32_t heights[] = {-80, -80, -100, -80, -100, -100};
    KVProject project;
    for (int i = 0; i < KVProject::kFontCount; ++i) {
        const KVLogFont& f = project.GetWindowFont(i);
        EXPECT_STREQ(f.lfFaceName, faces[i]);
        EXPECT_EQ(f.lfHeight, heights[i]);
        EXPECT_EQ(f.lfWeight, 400);
        EXPECT_EQ(f.lfItalic + f.lfUnderline + f.lfStrikeOut, 0);
    }
}

TEST(WindowLayout, RecordsOfEveryKindRoundTrip) {
    for (int kind = 0; kind <= 5; ++kind) {
        CWindowLayout layout;
        layout.placement = {44, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        layout.open = 1;
        layout.valid = 1;
        layout.extra = 77;
        layout.name = "Tree 1";
        std::ostringstream out(std::ios::binary);
        KVBinStream s(&out);
        ASSERT_EQ(layout.Write(s, kind), 0);
        // The fixed part takes 52 bytes. Kind 0 adds 4 for extra, and each kind but 5 adds 11 for
        // the name, which gives 67 bytes for kind 0, 63 for kinds 1 to 4 and 52 for kind 5.
        const size_t size = 52 + (kind == 0 ? 4 : 0) + (kind == 5 ? 0 : 4 + 7);
        EXPECT_EQ(out.str().size(), size) << kind;
        std::istringstream in(out.str(), std::ios::binary);
        KVBinStream r(&in);
        CWindowLayout back;
        // Read must overwrite what the object held before: for kind 5, which stores no name, the
        // old one has to be cleared.
        back.name = "stale";
        ASSERT_EQ(back.Read(r, kind), 0);
        EXPECT_EQ(back.placement, layout.placement);
        EXPECT_EQ(back.extra, kind == 0 ? 77 : 0);
        EXPECT_STREQ(back.name.c(), kind == 5 ? "" : "Tree 1");
    }
}

TEST(WindowLayout, FitScreenAndDegeneratePlacements) {
    CWindowLayout layout;
    layout.valid = 1;
    layout.placement.left = 2000;
    layout.placement.right = 2400;
    layout.placement.top = 1500;
    layout.placement.bottom = 1800;
    // A window outside the screen is moved to left 20 and top 100 and keeps its size: 400 wide
    // gives right 420, 300 high gives bottom 400. The second call below finds it on the screen and
    // leaves it there.
    layout.FitScreen(1280, 1024);
    EXPECT_EQ(layout.placement.left, 20);
    EXPECT_EQ(layout.placement.right, 420);
    EXPECT_EQ(layout.placement.top, 100);
    EXPECT_EQ(layout.placement.bottom, 400);
    EXPECT_TRUE(layout.HasUsablePlacement());
    layout.FitScreen(1280, 1024);
    EXPECT_EQ(layout.placement.left, 20);

    // In order: no width, a bottom edge above the top, and a width that does not fit into 32 bits.
    const KVWindowPlacement degenerate[] = {
        {44, 0, 1, 0, 0, 0, 0, 10, 10, 10, 200},
        {44, 0, 1, 0, 0, 0, 0, 10, 300, 200, 20},
        {44, 0, 1, 0, 0, 0, 0, INT32_MIN, 0, INT32_MAX, 100},
    };
    for (const KVWindowPlacement& p : degenerate) {
        layout.placement = p;
        EXPECT_FALSE(layout.HasUsablePlacement());
        layout.FitScreen(1280, 1024); // must not overflow
    }
    // A small window at the far end of the range has a valid size, so it must be moved like any
    // other, without its coordinates overflowing on the way.
    layout.placement = {44, 0, 1, 0, 0, 0, 0, INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX};
    layout.FitScreen(1280, 1024);
    EXPECT_EQ(layout.placement.left, 20);
}

} // namespace
