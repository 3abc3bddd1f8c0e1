/*
 * Tests the path class and the free file helpers, first as pure string work on Windows and POSIX
 * paths, then on real files. The disk tests use the FileTest fixture, which makes a folder named
 * after the running test and removes it before and after. Many path operations rewrite the
 * KVFileName they are called on, so within a test each step starts from the name the previous one
 * left. The disk tests check the returned code and, where contents matter, read the files back as
 * well.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "util/KVFileName.h"
#include "util/KVSortStrList.h"
#include "util/KVStrList.h"
#include "util/cstr.h"

namespace {

// The operation's own return value is ignored: what counts is the text the object holds
// afterwards. It is copied into a std::string before f is destroyed.
std::string win(const char* path, void (*op)(KVFileName&)) {
    KVFileName f(path, KVPathStyle::Windows);
    op(f);
    return f.c();
}

// A fresh folder under the test's build folder.
class FileTest : public ::testing::Test {
protected:
    // The folder name comes from the test name, so different tests never share files, but two
    // simultaneous runs of the same test in one build folder would.
    void SetUp() override {
        std::string base = std::string(KV_TEST_BINARY_DIR) + "/fs_";
        base += ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an interrupted run may have left, since mkdir fails on an existing folder.
        // The result is ignored because normally there is nothing to remove.
        KVRemoveDir(base.c_str());
        ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
        dir = base;
    }
    void TearDown() override { KVRemoveDir(dir.c_str()); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    void write(const std::string& name, const std::string& content) const {
        // The temporary stream is closed at the end of this statement, so the content is on disk
        // before the code under test opens the file. An existing file is truncated.
        std::ofstream(path(name), std::ios::binary) << content;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        // A missing file also reads as an empty string, so a test that expects empty content has
        // to check present() too.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // access() follows symbolic links, so a link whose target is gone counts as absent.
    bool present(const std::string& name) const { return ::access(path(name).c_str(), F_OK) == 0; }
    std::string dir;
};

} // namespace

TEST(KVFileName, WindowsPathOperations) {
    auto getFile = [](KVFileName& f) { f.getFile(); };
    EXPECT_EQ(win("C:\\dir\\", getFile), "C:\\dir");
    EXPECT_EQ(win("C:\\", getFile), "C:\\");
    // A bare drive gains its root backslash. A trailing separator is dropped unless it is the root
    // itself, and forward slashes become backslashes.
    EXPECT_EQ(win("C:", getFile), "C:\\");
    EXPECT_EQ(win("\\", getFile), "\\");
    EXPECT_EQ(win("a/b/", getFile), "a\\b");
    EXPECT_EQ(win("", getFile), "");
    auto up = [](KVFileName& f) { f.up(); };
    EXPECT_EQ(win("C:\\dir\\file", up), "C:\\dir");
    // A single name has no parent to cut back to, so the result is the current folder and not an
    // empty string.
    EXPECT_EQ(win("file", up), ".");
    // The trailing separator counts as the end of an empty last part, so up() removes only that
    // and "file" stays.
    EXPECT_EQ(win("file\\", up), "file");
    auto addX = [](KVFileName& f) { f.add("x"); };
    EXPECT_EQ(win("", addX), "x");
    EXPECT_EQ(win("C:", addX), "C:\\x");
    EXPECT_EQ(win("C:\\d\\", addX), "C:\\d\\x");
    auto getDir = [](KVFileName& f) { f.getDir(); };
    // Unlike getFile, getDir leaves a separator at the end, but an empty path stays empty and does
    // not turn into a root.
    EXPECT_EQ(win("C:/d", getDir), "C:\\d\\");
    EXPECT_EQ(win("", getDir), "");

    KVFileName e("C:\\dir.x\\file", KVPathStyle::Windows);
    // The only dot belongs to a folder name, so it must not be taken for the start of an
    // extension.
    EXPECT_EQ(e.getExt(), nullptr);
    KVFileName abc("a.b.c", KVPathStyle::Windows);
    EXPECT_STREQ(abc.getExt(), ".c");
    EXPECT_STREQ(abc.getExtNoDot(), "c");
    KVFileName v("C:\\data\\a.vrp", KVPathStyle::Windows);
    EXPECT_STREQ(v.last(), "a.vrp");
    // lastNoExt cuts the extension off the stored path as well, as the next check shows. The
    // addExt call further down relies on that and supplies the dot itself.
    EXPECT_STREQ(v.lastNoExt(), "a");
    EXPECT_STREQ(v.c(), "C:\\data\\a");
    v.addExt("vrd");
    EXPECT_STREQ(v.c(), "C:\\data\\a.vrd");
    KVFileName b("C:\\data\\a.vrp", KVPathStyle::Windows);
    b.setBackupName();
    EXPECT_STREQ(b.c(), "C:\\data\\backup of a.vrp");
}

// Without a style argument the path follows POSIX rules here: a backslash is an ordinary character
// in a name, and only the slash separates.
TEST(KVFileName, APosixPathKeepsItsBackslashes) {
    KVFileName f("data\\sub/na\\me.vrp");
    EXPECT_STREQ(f.getFile(), "data\\sub/na\\me.vrp");
    EXPECT_STREQ(f.last(), "na\\me.vrp");
    f.rmExt();
    f.addExt("vrd");
    EXPECT_STREQ(f.c(), "data\\sub/na\\me.vrd");
    f.setBackupName();
    EXPECT_STREQ(f.c(), "data\\sub/backup of na\\me.vrd");
    f.up();
    EXPECT_STREQ(f.c(), "data\\sub");
    // What is left, "data\sub", is one single name under POSIX rules, so going up gives "." and
    // not "data".
    f.up();
    EXPECT_STREQ(f.c(), ".");
    KVFileName g("a\\b");
    g.add("x.txt");
    EXPECT_STREQ(g.c(), "a\\b/x.txt");
    KVFileName root("/");
    EXPECT_STREQ(root.getFile(), "/");
    root.up();
    EXPECT_STREQ(root.c(), "/");
    KVFileName top("/etc");
    top.up();
    EXPECT_STREQ(top.c(), "/");
    // Stored names of projects made on Windows are taken apart at either separator.
    EXPECT_STREQ(KVBaseName("a\\b/c"), "c");
    // A name whose only backslash is its first character comes back whole.
    EXPECT_STREQ(KVBaseName("\\c"), "\\c");
}

TEST(KVFileName, ValidNames) {
    EXPECT_EQ(KVValidFileName("DATA_1.TXT", 0), 1);
    EXPECT_EQ(KVValidFileName("NAME", 0), 1);
    // With 0 as second argument a name needs something before the dot, may have only one dot, and
    // cannot have a four-letter extension.
    EXPECT_EQ(KVValidFileName(".TXT", 0), 0);
    EXPECT_EQ(KVValidFileName("A.TEXT", 0), 0);
    EXPECT_EQ(KVValidFileName("A.B.C", 0), 0);
    // With 1 the extension is refused, although "DATA_1.TXT" passes with 0.
    EXPECT_EQ(KVValidFileName("A.TXT", 1), 0);
    EXPECT_EQ(KVValidFileName("A B", 0), 0);
    EXPECT_EQ(KVIsSpecialDir(".."), 1);
    EXPECT_EQ(KVIsSpecialDir("..."), 0);
    EXPECT_EQ(strfilecmp("A.TXT", "a.txt"), 0);
    // Only the first three characters are compared, ignoring case, so the differing x and y are
    // never reached.
    EXPECT_EQ(strnfilecmp("ABCx", "abcy", 3), 0);
}

TEST_F(FileTest, ExistsAndCreate) {
    KVFileName d(dir.c_str());
    EXPECT_EQ(d.exists(), KVFileIsDirectory);
    // KVFileOk is returned only when the folder was really made. An existing folder gives
    // KVFileIsDirectory, and a regular file in the way gives KVFileDirNotCreated.
    EXPECT_EQ(d.createIfNotExist(), KVFileIsDirectory);
    write("f", "x");
    KVFileName f(path("f").c_str());
    EXPECT_EQ(f.exists(), KVFileIsRegular);
    EXPECT_EQ(f.createIfNotExist(), KVFileDirNotCreated);
    KVFileName n(path("new").c_str());
    // From exists(), KVFileOk means that nothing has this name; anything found is reported by its
    // kind.
    EXPECT_EQ(n.exists(), KVFileOk);
    EXPECT_EQ(n.createIfNotExist(), KVFileOk);
    EXPECT_EQ(n.exists(), KVFileIsDirectory);
    KVFileName dev("/dev/null");
    EXPECT_EQ(dev.exists(), KVFileIsOther);
    EXPECT_EQ(f.remove(), KVFileOk);
    EXPECT_EQ(f.remove(), KVFileNotDeleted);
}

TEST_F(FileTest, DupCopiesAndRefusesItself) {
    write("empty", "");
    KVFileName e(path("empty").c_str()), e2(path("empty2").c_str());
    EXPECT_EQ(e.dup(e2), KVFileOk);
    EXPECT_TRUE(present("empty2"));
    EXPECT_EQ(read("empty2"), "");

    std::string big(250000, 0);
    // Because 7 is odd, the pattern runs through all 256 byte values, zero included, before it
    // repeats. A copy that stops at a zero byte or loses its last partial block would show.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    write("big", big);
    write("old", "previous content");
    KVFileName b(path("big").c_str()), o(path("old").c_str());
    // The destination already has content, which must be replaced completely.
    EXPECT_EQ(b.dup(o), KVFileOk);
    EXPECT_EQ(read("old"), big);

    write("self", "keep me");
    KVFileName s(path("self").c_str());
    // The same file under another spelling: comparing the two path strings would not notice it.
    // Opening the destination for writing would empty the source before it was read, so the
    // content is checked after the refusal.
    KVFileName same((dir + "/./self").c_str());
    EXPECT_EQ(s.dup(same), KVFileDestinationNotCreated);
    EXPECT_EQ(read("self"), "keep me");
    ASSERT_EQ(::symlink(path("self").c_str(), path("link").c_str()), 0);
    KVFileName l(path("link").c_str());
    EXPECT_EQ(s.dup(l), KVFileDestinationNotCreated);
    EXPECT_EQ(read("self"), "keep me");

    KVFileName missing(path("nothing").c_str());
    // A source that cannot be read must leave the existing destination alone; the last check of
    // "old" confirms it.
    EXPECT_EQ(missing.dup(o), KVFileSourceUnreadable);
    KVFileName noFolder(path("no/such/file").c_str());
    EXPECT_EQ(b.dup(noFolder), KVFileDestinationNotCreated);
    EXPECT_EQ(read("old"), big);
}

TEST_F(FileTest, BackupKeepsOldBackupWhenRenameFails) {
    write("a.vrp", "new");
    write("backup of a.vrp", "older");
    KVFileName f(path("a.vrp").c_str());
    EXPECT_EQ(f.makeBackup(), KVFileOk);
    // The backup name is used only for the rename; the object still names the original path
    // afterwards.
    EXPECT_STREQ(f.c(), path("a.vrp").c_str());
    EXPECT_FALSE(present("a.vrp"));
    EXPECT_EQ(read("backup of a.vrp"), "new");

    // A directory under the backup name makes the rename fail; the file must stay.
    write("b.vrp", "data");
    ASSERT_EQ(::mkdir(path("backup of b.vrp").c_str(), 0755), 0);
    // The file inside shows that the folder in the way was not emptied to make room for the
    // backup.
    write("backup of b.vrp/inside", "x");
    KVFileName g(path("b.vrp").c_str());
    EXPECT_EQ(g.makeBackup(), KVFileBackupFailed);
    EXPECT_EQ(read("b.vrp"), "data");
    EXPECT_EQ(read("backup of b.vrp/inside"), "x");

    KVFileName none(path("absent.vrp").c_str());
    // With no file there is nothing to back up, which counts as success, so callers need not test
    // for existence first.
    EXPECT_EQ(none.makeBackup(), KVFileOk);
}

TEST_F(FileTest, MakeVersionCreatesNextFreeNameExclusively) {
    KVFileName first(path("vrt.tmp").c_str());
    EXPECT_EQ(first.makeVersion(), 1);
    EXPECT_STREQ(first.c(), path("vrt1.tmp").c_str());
    EXPECT_TRUE(present("vrt1.tmp")); // taken at once
    // The next number is one above the highest in use, not the first gap. Here 1, 3 and 7 count,
    // the last despite its upper case, while vrt9.txt has another extension and vrtx12.tmp has no
    // plain number after the stem. So the result is 7 + 1 = 8.
    write("vrt3.tmp", "");
    write("VRT7.TMP", "");
    write("vrt9.txt", "");
    write("vrtx12.tmp", "");
    KVFileName next(path("vrt.tmp").c_str());
    EXPECT_EQ(next.makeVersion(), 8);
    EXPECT_TRUE(present("vrt8.tmp"));
    KVFileName again(path("vrt.tmp").c_str());
    EXPECT_EQ(again.makeVersion(), 9);
    KVFileName nowhere(path("missing/vrt.tmp").c_str());
    // Zero means that no file could be created, here because the folder is missing; real versions
    // start at 1.
    EXPECT_EQ(nowhere.makeVersion(), 0);
}

TEST_F(FileTest, CheckMagicReadsWholeMagics) {
    KVStrList magics;
    magics.addva("VorelDKavod-Data-0100", " VOREL_PROJECT_FILE VERSION 4", nullptr);
    // The magic only has to stand at the start, so the four bytes after it do not matter. The
    // length is given explicitly so that the bytes are taken as they are.
    write("data.vrd", std::string("VorelDKavod-Data-0100") + std::string("\x78\x56\x34\x12", 4));
    write("proj.vrp", " VOREL_PROJECT_FILE VERSION 4");
    write("short", "VorelDKavod-Data-01");     // a prefix of a magic is no match
    write("differs", "VorelDKavod-Data-0101"); // differs in the 21st byte
    write("binary", std::string("\0\0\0", 3));
    // Starts at a value that is no valid index, so a call that forgets to set it is noticed.
    int index = 7;
    KVFileName d(path("data.vrd").c_str());
    EXPECT_EQ(d.checkMagic(magics, index), KVFileOk);
    EXPECT_EQ(index, 0);
    KVFileName p(path("proj.vrp").c_str());
    EXPECT_EQ(p.checkMagic(magics, index), KVFileOk);
    EXPECT_EQ(index, 1);
    for (const char* bad : {"short", "differs", "binary"}) {
        KVFileName f(path(bad).c_str());
        EXPECT_EQ(f.checkMagic(magics, index), KVFileNoMagic) << bad;
        // The index still held 1 from the last match, so a failed search has to reset it.
        EXPECT_EQ(index, -1);
    }
    KVFileName folder(dir.c_str());
    EXPECT_EQ(folder.checkMagic(magics, index), KVFileNotRegular);
    KVFileName missing(path("none").c_str());
    EXPECT_EQ(missing.checkMagic(magics, index), KVFileSourceUnreadable);
}

TEST_F(FileTest, ListSeparatesFilesAndFolders) {
    write("b.txt", "");
    write("A.txt", "");
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
    KVFileName d(dir.c_str());
    KVSortStrList files, dirs;
    EXPECT_EQ(d.ls("*.*", 0, files), KVFileOk);
    ASSERT_EQ(files.getCount(), 2);
    EXPECT_STREQ(files[0], "A.txt");
    EXPECT_EQ(d.ls("*.*", 1, dirs), KVFileOk);
    // "*.*" also matches names without a dot, as on Windows; otherwise "sub" would not be listed.
    EXPECT_EQ(dirs.find("sub") >= 0, true);
    KVFileName missing(path("none").c_str());
    EXPECT_EQ(missing.ls("", 0, files), KVFileDirNotListed);
}

TEST_F(FileTest, TreeWalksStayInsideTheTree) {
    ASSERT_EQ(::mkdir(path("outside").c_str(), 0755), 0);
    write("outside/precious", "keep");
    ASSERT_EQ(::mkdir(path("tree").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(path("tree/sub").c_str(), 0755), 0);
    write("tree/a", "A");
    write("tree/.hidden", "H");
    write("tree/sub/b", "B");
    // One link to a folder and one to a file, both leading out of the tree. Following either while
    // copying or removing would touch "precious".
    ASSERT_EQ(::symlink(path("outside").c_str(), path("tree/sub/dirlink").c_str()), 0);
    ASSERT_EQ(::symlink(path("outside/precious").c_str(), path("tree/filelink").c_str()), 0);

    EXPECT_EQ(KVDupDir(path("tree").c_str(), path("copy").c_str()), KVFileOk);
    EXPECT_EQ(read("copy/a"), "A");
    EXPECT_EQ(read("copy/.hidden"), "H");
    EXPECT_EQ(read("copy/sub/b"), "B");
    struct stat st {};
    // lstat looks at the link itself; stat would describe the folder behind it.
    ASSERT_EQ(::lstat(path("copy/sub/dirlink").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)); // copied as a link, not followed
    // The target now exists, so a second copy is refused and nothing is merged into it.
    EXPECT_EQ(KVDupDir(path("tree").c_str(), path("copy").c_str()), KVFileDirNotCreated);

    EXPECT_EQ(KVRemoveDir(path("tree").c_str()), KVFileOk);
    EXPECT_FALSE(present("tree"));
    EXPECT_EQ(read("outside/precious"), "keep");
    KVFileName c(path("copy").c_str());
    EXPECT_EQ(c.removeDir(), KVFileOk);
    EXPECT_EQ(read("outside/precious"), "keep");

    // A link given as the root is not walked.
    ASSERT_EQ(::symlink(path("outside").c_str(), path("rootlink").c_str()), 0);
    EXPECT_EQ(KVRemoveDir(path("rootlink").c_str()), KVFileDirNotRemoved);
    EXPECT_EQ(read("outside/precious"), "keep");
    EXPECT_EQ(KVRemoveDir(path("none").c_str()), KVFileDirNotRemoved);
    EXPECT_EQ(KVDupDir(path("none").c_str(), path("x").c_str()), KVFileSourceDirUnreadable);
}

TEST_F(FileTest, CopyIntoItselfTerminates) {
    ASSERT_EQ(::mkdir(path("t").c_str(), 0755), 0);
    write("t/f", "1");
    EXPECT_EQ(KVDupDir(path("t").c_str(), path("t/inner").c_str()), KVFileOk);
    EXPECT_EQ(read("t/inner/f"), "1");
    // The target is created inside the folder being read. If the walk picked it up as part of the
    // source, it would copy inner into inner without end.
    EXPECT_FALSE(present("t/inner/inner"));
}

TEST_F(FileTest, LargeFolderIsWalkedWhole) {
    ASSERT_EQ(::mkdir(path("many").c_str(), 0755), 0);
    for (int i = 0; i < 1100; ++i)
        write("many/f" + std::to_string(i), "");
    EXPECT_EQ(KVDupDir(path("many").c_str(), path("many2").c_str()), KVFileOk);
    EXPECT_TRUE(present("many2/f1099"));
    EXPECT_EQ(KVRemoveDir(path("many").c_str()), KVFileOk);
    // rmdir refuses a folder that still has entries, so its absence proves that all 1100 files
    // were found and deleted.
    EXPECT_FALSE(present("many"));
}
