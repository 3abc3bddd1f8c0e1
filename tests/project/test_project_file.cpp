/*
 * Saves a project built in memory, loads the file into a second project, and compares the two
 * object by object and as serialized bytes, which must also be the bytes on disk. Further tests
 * follow what saving does to a file already at the path, and which bytes single sections of the
 * format produce. The tests share no state: each makes its own project in a test directory.
 */
#include "ProjectFixture.h"

#include "data/KVDataBase.h"
#include "util/KVText.h"

#include <cstring>
#include <sys/stat.h>

using namespace kvproject;

namespace {

// An ASSERT in this void helper leaves only the helper, so the calling test goes on after a count
// mismatch. Each count is asserted before its loop so that the loop cannot index past the end of a
// shorter list in b. Pictures are compared by count alone.
void expectSameProject(KVProject& a, KVProject& b) {
    ASSERT_EQ(a.GetSetupCount(), b.GetSetupCount());
    for (int32_t i = 0; i < a.GetSetupCount(); ++i) {
        EXPECT_STREQ(a.GetSetupName(i), b.GetSetupName(i));
        EXPECT_TRUE(*a.GetSetup(i) == *b.GetSetup(i)) << i;
    }
    ASSERT_EQ(a.GetTreeCount(), b.GetTreeCount());
    for (int32_t i = 0; i < a.GetTreeCount(); ++i) {
        EXPECT_STREQ(a.GetTreeNames()[i], b.GetTreeNames()[i]);
        // A tree's name is held both in the project's list and in the tree itself, and loading has
        // to fill the two alike.
        EXPECT_STREQ(b.GetTree(i)->getName(), b.GetTreeNames()[i]);
        EXPECT_EQ(kvtest::treeRecord(*a.GetTree(i)), kvtest::treeRecord(*b.GetTree(i))) << i;
    }
    ASSERT_EQ(a.GetResultCount(), b.GetResultCount());
    for (int32_t i = 0; i < a.GetResultCount(); ++i)
        EXPECT_EQ(a.GetResult(i)->getText(), b.GetResult(i)->getText());
    ASSERT_EQ(a.GetPictureCount(), b.GetPictureCount());
    // Comparing the whole struct also covers the bytes after the terminator of the face name.
    for (int i = 0; i < KVProject::kFontCount; ++i)
        EXPECT_EQ(std::memcmp(&a.GetWindowFont(i), &b.GetWindowFont(i), sizeof(KVLogFont)), 0);
    EXPECT_TRUE(*a.GetDisplayDefaults() == *b.GetDisplayDefaults());
    EXPECT_EQ(a.GetAlerterFlag(), b.GetAlerterFlag());
    EXPECT_EQ(a.GetDataBase()->getLabelFlag(), b.GetDataBase()->getLabelFlag());
    EXPECT_EQ(a.GetDataBase()->getLabelValFlag(), b.GetDataBase()->getLabelValFlag());
}

TEST(ProjectFile, SavedProjectReadsBackEqualAndWritesTheSameBytes) {
    SavedProject s;
    ASSERT_TRUE(s.project);
    ASSERT_EQ(s.project->Save(s.path.c_str(), &s.layouts), 0);
    const std::string bytes = readFile(s.path);
    EXPECT_EQ(bytes, projectBytes(*s.project, &s.layouts));

    KVProject back;
    TestProgress progress;
    // The progress object has to be in place before Load, since the checks below expect loading to
    // have reported to it, ended at 100 and closed what it opened.
    back.SetServices(&progress, nullptr);
    KVWindowLayouts layouts;
    ASSERT_EQ(back.Load(s.path.c_str(), &layouts), 0) << back.GetError()->getFatalMessage();
    EXPECT_EQ(back.GetFileVersion(), 4);
    expectSameProject(*s.project, back);
    // This compares pointers: the motor must use the loaded project's own second setup, and an
    // equal copy would not do.
    EXPECT_EQ(back.GetMotor()->getPreferences(), back.GetSetup(1));
    EXPECT_EQ(layouts.expansion[KVWindowLayouts::kReserved], 7);
    EXPECT_EQ(layouts.Layouts(0)[0]->extra, 123);
    EXPECT_STREQ(layouts.Layouts(4)[0]->name.c(), "Rules 1");
    EXPECT_EQ(layouts.projectWindow.placement, s.layouts.projectWindow.placement);
    EXPECT_EQ(progress.open, 0);
    EXPECT_EQ(progress.positions.back(), 100);

    EXPECT_EQ(projectBytes(back, &layouts), bytes);
    // The trees take their records when first drawn; saved before or after, they are the same.
    for (int32_t i = 0; i < back.GetTreeCount(); ++i)
        EXPECT_TRUE(back.GetTree(i)->hasPendingRecords()) << i;
    // Asking for a label makes a tree take its pending records. When the call returns nonzero, the
    // label belongs to the caller, hence the free.
    for (int32_t i = 0; i < back.GetTreeCount(); ++i) {
        char* label = nullptr;
        if (back.GetTree(i)->_calcLabel(nullptr, &label)) KVStrFree(label);
        EXPECT_FALSE(back.GetTree(i)->hasPendingRecords()) << i;
        EXPECT_GT(back.GetTree(i)->getNumberOfExamples(0), 0.0) << i;
    }
    EXPECT_EQ(projectBytes(back, &layouts), bytes);
}

TEST(ProjectFile, SaveKeepsTheFormerFileAsItsBackup) {
    SavedProject s;
    ASSERT_TRUE(s.project);
    writeFile(s.path, "former");
    ASSERT_EQ(s.project->Save(s.path.c_str(), &s.layouts), 0);
    EXPECT_EQ(readFile(s.dir + "/backup of sales.vrp"), "former");
    // The mode is changed between the two saves, so the second one has to carry 0640 over to the
    // file it writes.
    ASSERT_EQ(::chmod(s.path.c_str(), 0640), 0);
    ASSERT_EQ(s.project->Save(s.path.c_str(), &s.layouts), 0);
    struct stat st {};
    ASSERT_EQ(::stat(s.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(readFile(s.path), projectBytes(*s.project, &s.layouts));
    // Nothing is left beside it but the data file, the project and its backup.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.dir), {}), 3);
}

} // namespace

namespace {

TEST(ProjectFile, TheCurrentSetupIsWrittenByItsIndexOrMinusOne) {
    SavedProject s;
    ASSERT_TRUE(s.project);
    KVProject& p = *s.project;
    // WriteSetups writes the current index last, so it is found in the final four bytes whatever
    // the setups before it take up.
    auto currentIndex = [&] {
        std::ostringstream out(std::ios::binary);
        KVBinStream b(&out);
        EXPECT_EQ(p.WriteSetups(b), 0);
        const std::string bytes = out.str();
        int32_t v = 0;
        std::memcpy(&v, bytes.data() + bytes.size() - 4, 4);
        return v;
    };
    EXPECT_EQ(currentIndex(), 1);
    p.GetMotor()->setPreferences(p.GetSetup(0));
    EXPECT_EQ(currentIndex(), 0);
    T_KVList<int32_t> all(16, 16);
    p.GetDataBase()->getAttributes(all);
    KVIndPreferences outside(&all);
    p.GetMotor()->setPreferences(&outside);
    EXPECT_EQ(currentIndex(), -1);
    // The local preferences are destroyed before s, so the motor is pointed back at a setup of the
    // project; otherwise it would hold a dangling pointer while the project is torn down.
    p.GetMotor()->setPreferences(p.GetSetup(0));
}

TEST(ProjectFile, AnEmptyProjectWritesEmptySectionsAsCountZero) {
    const std::string dir = testDir();
    auto project = newProject(dir, "empty");
    ASSERT_TRUE(project);
    std::ostringstream out(std::ios::binary);
    KVBinStream b(&out);
    ASSERT_EQ(project->WriteTrees(b), 0);
    ASSERT_EQ(project->WriteResults(b), 0);
    ASSERT_EQ(project->WritePictures(b), 0);
    // Three sections with a 4-byte count each make 12 zero bytes.
    EXPECT_EQ(out.str(), std::string(12, '\0'));
}

} // namespace
