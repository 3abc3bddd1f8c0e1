/*
 * Runs a small data file through the operations that rewrite it (renaming or retyping objects,
 * adding or removing example sets) and checks the bytes, the folder and the base's answers. The
 * fixture gives each test a fresh folder and a base already open on a three-record file. A rename
 * edits the base's attributeArray in memory, then changeNames carries it to disk; a second base
 * over the same file then shows what was really written. Where an operation is refused or breaks
 * off, the original bytes must be unchanged.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "DataFileFixture.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

std::vector<int32_t> values(const T_KVList<int32_t>& l) {
    return std::vector<int32_t>(l.getList(), l.getList() + l.getCount());
}

// A is Symbolic (type 0), its codes 0 and 1 standing for x and y; B is Real (type 3), with -2 and
// 1.5 as the extremes of the values the fixture writes.
KVAttributeArray twoObjects() {
    return dictionary({{"A", 0, {"x", "y"}}, {"B", 3, {}, -2, 1.5}});
}

class RecordSetTest : public ::testing::Test {
protected:
    // The folder bears the test's name, so tests do not share files, and it is emptied first
    // because an earlier run may have left some. The file must be written before create reads it.
    // A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        m_dir = path("sets_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_file = m_dir + "/data.vrd";
        m_dict = twoObjects();
        // Records are numbered from 1. By B the known order is 3 (-2), then 1 (1.5), with record 2
        // unknown; by A, record 3 is the unknown one. The last list holds the records' weights.
        writeBytes(m_file, dataFileBytes(m_dict, {{0, 1.5}, {1, kUnknown}, {kUnknown, -2}},
                                         {1.0, 2.0, 0.5}));
        ASSERT_EQ(m_db.create(m_dict, m_file.c_str()), 0);
    }
    // Lists subfolders as well as files, so a forgotten temporary file shows up in any exact
    // comparison. Directory iteration has no set order, hence the sort.
    std::vector<std::string> folder() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string m_dir, m_file;
    KVAttributeArray m_dict;
    KVError m_error;
    // Declared after m_error, whose address it takes: members are built in this order and
    // destroyed in reverse, so the error object outlives the base.
    KVDataBase m_db{&m_error};
};

TEST_F(RecordSetTest, RenamingRewritesTheHeaderAndKeepsABackup) {
    T_KVList<int32_t> known, unknown;
    ASSERT_EQ(m_db.getExamplesOrdered(0, 1, known, unknown), 0); // a cached order travels along
    const std::string before = readBytes(m_file);
    m_db.attributeArray.names.replaceIndex("Alpha", 0);
    ASSERT_EQ(m_db.changeNames(1), 0);
    const std::string after = readBytes(m_file);
    // "Alpha" is four characters longer than "A", so everything behind the name moves by 4 and
    // each stored offset must grow by 4 as well. The set-section offset field, at 73 before, now
    // sits at 77 and holds 81, the byte right after itself.
    ASSERT_EQ(after.size(), before.size() + 4);
    EXPECT_EQ(after.substr(41, 10), str("Alpha"));
    EXPECT_EQ(getLE32(after, 73 + 4), 81);                        // set-section offset
    EXPECT_EQ(getLE32(after, 105 + 4), 125);                      // set 0's data offset
    EXPECT_EQ(getLE32(after, 117 + 4), getLE32(before, 117) + 4); // end offset
    // From the set's data on, the content is the same, only 4 bytes later: records, weights and
    // the cached order are copied unchanged.
    EXPECT_EQ(after.substr(125), before.substr(121));
    EXPECT_EQ(readBytes(m_dir + "/backup of data.vrd"), before);
    EXPECT_EQ(folder(), (std::vector<std::string>{"backup of data.vrd", "data.vrd"}));

    // The base reads the new file, cached order included; so does a new base.
    T_KVList<double> b;
    ASSERT_EQ(m_db.getValueList(1, 0, b), 0);
    EXPECT_EQ(b[2], -2.0);
    KVError e;
    KVDataBase reopened(&e);
    ASSERT_EQ(reopened.create(m_db.getAttributeArray(), m_file.c_str()), 0);
    T_KVList<int32_t> k2, u2;
    ASSERT_EQ(reopened.getExamplesOrdered(0, 1, k2, u2), 0);
    EXPECT_EQ(values(k2), values(known));
    EXPECT_EQ(values(u2), values(unknown));
}

TEST_F(RecordSetTest, RenamingWithoutBackupLeavesNoOtherFile) {
    // These files belong to someone else: the rewrite may neither overwrite nor remove them,
    // whatever name it needs for its own use.
    writeBytes(m_dir + "/vrt1.tmp", "mine");
    writeBytes(m_dir + "/vrt4.tmp", "mine too");
    m_db.attributeArray.names.replaceIndex("Be", 1);
    ASSERT_EQ(m_db.changeNames(0), 0);
    EXPECT_EQ(folder(), (std::vector<std::string>{"data.vrd", "vrt1.tmp", "vrt4.tmp"}));
    EXPECT_EQ(readBytes(m_dir + "/vrt1.tmp"), "mine");
    EXPECT_EQ(readBytes(m_dir + "/vrt4.tmp"), "mine too");
    KVError e;
    KVDataBase reopened(&e);
    EXPECT_EQ(reopened.create(m_db.getAttributeArray(), m_file.c_str()), 0);
}

TEST_F(RecordSetTest, ABackslashIsACharacterOfTheName) {
    const std::string odd = m_dir + "/a\\b.vrd";
    ASSERT_EQ(::rename(m_file.c_str(), odd.c_str()), 0);
    const std::string before = readBytes(odd);
    KVError e;
    KVDataBase db(&e);
    ASSERT_EQ(db.create(m_dict, odd.c_str()), 0);
    db.attributeArray.names.replaceIndex("Alpha", 0);
    // The fatal message can be null, so an empty text stands in for it in the failure output.
    ASSERT_EQ(db.changeNames(1), 0) << (e.getFatalMessage() ? e.getFatalMessage() : "");
    EXPECT_EQ(folder(), (std::vector<std::string>{"a\\b.vrd", "backup of a\\b.vrd"}));
    EXPECT_EQ(readBytes(m_dir + "/backup of a\\b.vrd"), before);
    KVDataBase reopened(&e);
    EXPECT_EQ(reopened.create(db.getAttributeArray(), odd.c_str()), 0);
}

TEST_F(RecordSetTest, AKilledRewriteLeavesNothingBehind) {
    const std::string before = readBytes(m_file);
    // The child dies of its file size limit while it writes the new file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action is to kill the process. Were the signal ignored, the write would
        // merely fail and the child would live on.
        signal(SIGXFSZ, SIG_DFL);
        rlimit small{64, 64};
        setrlimit(RLIMIT_FSIZE, &small);
        m_db.attributeArray.names.replaceIndex("Alpha", 0);
        m_db.changeNames(0);
        // Reached only if the limit did not kill the child; the WIFSIGNALED check then fails.
        // _exit keeps the child from running the rest of the test program.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(folder(), (std::vector<std::string>{"data.vrd"}));
    EXPECT_EQ(readBytes(m_file), before);
}

TEST_F(RecordSetTest, TypeChangesMustKeepTheRecordsReadable) {
    const std::string before = readBytes(m_file);
    m_db.attributeArray.types[1] = 2; // a Real's 8 bytes cannot be read as an Integer
    EXPECT_EQ(m_db.changeNames(0), KVDataBase::kInvalidObjects);
    EXPECT_EQ(readBytes(m_file), before);
    m_db.attributeArray.types[1] = 3;
    m_db.attributeArray.types[0] = 1; // Symbolic to Ordered Symbolic keeps the field
    ASSERT_EQ(m_db.changeNames(0), 0);
    KVError e;
    KVDataBase reopened(&e);
    EXPECT_EQ(reopened.create(m_db.getAttributeArray(), m_file.c_str()), 0);
    // The records hold no field for a third object, so the dictionary no longer fits the file.
    m_db.attributeArray.addObject("C", "C", 3);
    EXPECT_EQ(m_db.changeNames(0), KVDataBase::kInvalidObjects);
}

TEST_F(RecordSetTest, FailedReplacementKeepsTheOriginalWhole) {
    const std::string before = readBytes(m_file);
    // The data file's name now holds a folder the new file cannot replace; the base still
    // has the original open.
    ASSERT_EQ(::rename(m_file.c_str(), (m_dir + "/moved.vrd").c_str()), 0);
    fs::create_directories(m_file + "/inside");
    m_db.attributeArray.names.replaceIndex("Alpha", 0);
    EXPECT_EQ(m_db.changeNames(0), KVDataBase::kFileError);
    EXPECT_STREQ(m_error.getFatalMessage(), "A file error occured.");
    EXPECT_EQ(readBytes(m_dir + "/moved.vrd"), before);
    EXPECT_EQ(folder(),
              (std::vector<std::string>{"data.vrd", "moved.vrd"})); // no temporary file left
    T_KVList<double> b;
    // Had the failed rename left offsets shifted by 4 in memory, this would read the wrong bytes
    // of the original.
    ASSERT_EQ(m_db.getValueList(1, 0, b), 0); // tables still match the open file
    EXPECT_EQ(b[0], 1.5);
}

TEST_F(RecordSetTest, FailedBackupKeepsTheOriginal) {
    const std::string before = readBytes(m_file);
    // A folder with something in it takes the backup's name, so the backup cannot be put there,
    // and the rewrite must stop before it touches the data file.
    fs::create_directories(m_dir + "/backup of data.vrd/inside");
    m_db.attributeArray.names.replaceIndex("Alpha", 0);
    EXPECT_EQ(m_db.changeNames(1), KVDataBase::kBackupError);
    EXPECT_EQ(readBytes(m_file), before);
    EXPECT_EQ(folder(), (std::vector<std::string>{"backup of data.vrd", "data.vrd"}));
    T_KVList<double> w;
    ASSERT_EQ(m_db.getFrequencies(0, w), 0);
    EXPECT_EQ(w[1], 2.0);
}

TEST_F(RecordSetTest, AddAndRemoveASet) {
    const std::string before = readBytes(m_file);
    const int32_t oldEnd = getLE32(before, 117);
    T_KVList<int32_t> records;
    records.push(3);
    records.push(1);
    T_KVList<double> weights;
    weights.push(0.5);
    weights.push(4.0);
    int32_t id = -1;
    ASSERT_EQ(m_db.addExampleSet("S1", records, weights, id, 0), 0);
    EXPECT_EQ(id, 1);
    const std::string added = readBytes(m_file);
    // The set section grows by 23 bytes for the new entry, which pushes the old end to oldEnd +
    // 23. There the set's data starts: two 4-byte record numbers, then two 8-byte weights, 24
    // bytes in all.
    ASSERT_EQ(added.size(), before.size() + 23 + 24);
    EXPECT_EQ(added.substr(size_t(oldEnd) + 23), le32(3) + le32(1) + le64(0.5) + le64(4.0));

    T_KVList<int32_t> got;
    ASSERT_EQ(m_db.getExamples(1, got), 0);
    EXPECT_EQ(values(got), (std::vector<int32_t>{3, 1}));
    T_KVList<double> w;
    ASSERT_EQ(m_db.getFrequencies(1, w), 0);
    EXPECT_EQ(w[1], 4.0);
    T_KVList<double> b;
    // Values come in the set's own order: record 3 first (-2), then record 1 (1.5).
    ASSERT_EQ(m_db.getValueList(1, 1, b), 0);
    ASSERT_EQ(b.getCount(), 2);
    EXPECT_EQ(b[0], -2.0);
    EXPECT_EQ(b[1], 1.5);
    cstr name;
    m_db.getExampleSetName(1, name);
    EXPECT_STREQ(name.c(), "S1");

    // A new base reads both sets from the file.
    KVError e;
    KVDataBase reopened(&e);
    ASSERT_EQ(reopened.create(m_dict, m_file.c_str()), 0);
    ASSERT_EQ(reopened.getExamples(1, got), 0);
    EXPECT_EQ(values(got), (std::vector<int32_t>{3, 1}));

    ASSERT_EQ(m_db.removeExampleSet(1, 0), 0);
    // Removal undoes the addition to the byte, offsets included.
    EXPECT_EQ(readBytes(m_file), before);
    EXPECT_EQ(m_db.getExamples(1, got), KVDataBase::kUnknownSet);
}

TEST_F(RecordSetTest, OrdersWithSeveralSets) {
    T_KVList<int32_t> records, known, unknown;
    T_KVList<double> weights;
    // Listed backwards so that record numbers and positions in the set differ: the orders below
    // hold record numbers, and position 1 is record 3.
    for (int32_t k : {3, 2, 1}) {
        records.push(k);
        weights.push(1.0);
    }
    int32_t id;
    ASSERT_EQ(m_db.addExampleSet("all backwards", records, weights, id, 0), 0);
    const std::string before = readBytes(m_file);
    // Set 0 is not the last set: its order is given but not cached, so set 1 stays intact.
    ASSERT_EQ(m_db.getExamplesOrdered(0, 1, known, unknown), 0);
    EXPECT_EQ(values(known), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(readBytes(m_file), before);
    // The last set's order is cached in its own segment.
    ASSERT_EQ(m_db.getExamplesOrdered(id, 1, known, unknown), 0);
    EXPECT_EQ(values(known), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(values(unknown), (std::vector<int32_t>{2}));
    ASSERT_EQ(m_db.getExamplesOrdered(id, 0, known, unknown), 0);
    EXPECT_EQ(values(known), (std::vector<int32_t>{1, 2, 3})); // value codes keep the unknown last
    EXPECT_GT(readBytes(m_file).size(), before.size());
    KVError e;
    KVDataBase reopened(&e);
    ASSERT_EQ(reopened.create(m_dict, m_file.c_str()), 0);
    ASSERT_EQ(reopened.getExamplesOrdered(id, 1, known, unknown), 0);
    EXPECT_EQ(values(known), (std::vector<int32_t>{3, 1}));
    // Caching the orders must leave the set's own sequence of records alone.
    ASSERT_EQ(reopened.getExamples(id, records), 0);
    EXPECT_EQ(values(records), (std::vector<int32_t>{3, 2, 1}));
}

TEST_F(RecordSetTest, BadSetsAreRefused) {
    const std::string before = readBytes(m_file);
    T_KVList<int32_t> records;
    T_KVList<double> weights;
    int32_t id = -1;
    // The file has three records, so 4 is just past the range and 0, tried next, just below it.
    // The third attempt has a valid record but two weights for it.
    records.push(4);
    weights.push(1.0);
    EXPECT_EQ(m_db.addExampleSet("x", records, weights, id, 0), KVDataBase::kInvalidSet);
    records[0] = 0;
    EXPECT_EQ(m_db.addExampleSet("x", records, weights, id, 0), KVDataBase::kInvalidSet);
    records[0] = 1;
    weights.push(1.0);
    EXPECT_EQ(m_db.addExampleSet("x", records, weights, id, 0), KVDataBase::kInvalidSet);
    // Set 0 exists but may not be removed, which is a different answer from that for a set that
    // does not exist.
    EXPECT_EQ(m_db.removeExampleSet(0, 0), KVDataBase::kInvalidSet);
    EXPECT_EQ(m_db.removeExampleSet(5, 0), KVDataBase::kUnknownSet);
    // A refused addition leaves the caller's id untouched, and neither the file nor the list of
    // sets changes.
    EXPECT_EQ(id, -1);
    EXPECT_EQ(readBytes(m_file), before);
    T_KVList<int32_t> ids;
    m_db.getExampleSetId(ids);
    EXPECT_EQ(ids.getCount(), 1);
}

} // namespace
