#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ImportTestFiles.h"
#include "import/KVNewFile.h"

TEST(NewFile, AppearsOnlyWhenCommitted) {
    // Unnamed until complete, and the named form of file systems that cannot do that.
    for (bool named : {false, true}) {
        SCOPED_TRACE(named);
        KVTempFile::s_namedOnly = named;
        ScratchDir dir;
        std::string target = dir.write("data.vrd", "old contents");
        {
            KVNewFile f;
            ASSERT_EQ(f.create(target.c_str()), 0);
            *f.stream() << "new";
            EXPECT_EQ(readBytes(target), "old contents");
            EXPECT_EQ(dir.files().size(), named ? 2u : 1u);
            // Dropped without commit: the old file stays as it was and nothing is left.
        }
        EXPECT_EQ(readBytes(target), "old contents");
        EXPECT_EQ(dir.files().size(), 1u);

        KVNewFile f;
        ASSERT_EQ(f.create(target.c_str()), 0);
        *f.stream() << "new";
        EXPECT_EQ(f.commit(), 0);
        EXPECT_EQ(readBytes(target), "new");
        EXPECT_EQ(dir.files().size(), 1u);
        struct stat st;
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    }
    KVTempFile::s_namedOnly = false;
}

TEST(NewFile, AKilledWriteLeavesNothingBehind) {
    ScratchDir dir;
    std::string target = dir.write("data.vrd", "old contents");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KVNewFile f;
        if (f.create(target.c_str()) == 0) *f.stream() << "new";
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(dir.files().size(), 1u);
    EXPECT_EQ(readBytes(target), "old contents");
}

TEST(NewFile, RefusesWhatIsNotAFileAndMissingFolders) {
    ScratchDir dir;
    KVNewFile f;
    EXPECT_NE(f.create("/dev/null"), 0);
    EXPECT_NE(f.create(dir.path().c_str()), 0);
    EXPECT_NE(f.create(dir.file("no/such/folder.vrd").c_str()), 0);
}

TEST(NewFile, FullDiskIsAnErrorNotSuccess) {
    int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    {
        KVFdOutBuf buf(fd, 4096);
        std::ostream out(&buf);
        out << std::string(10000, 'x');
        out.flush();
        EXPECT_TRUE(out.bad());
        EXPECT_EQ(buf.failed(), ENOSPC);
    }
    {
        // A small write that only the final flush sends must fail too.
        KVFdOutBuf buf(fd, 4096);
        std::ostream out(&buf);
        out << "abc";
        EXPECT_FALSE(out.bad());
        out.flush();
        EXPECT_TRUE(out.bad());
    }
    ::close(fd);
}

// A process killed at any step of committing an adopted file leaves the old file or the whole
// new one. Only a kill between link and rename leaves a name beside it, which the next file
// made for the destination takes away.
TEST(NewFile, AKilledCommitOfAnAdoptedFileLeavesTheOldOrTheNewFile) {
    ScratchDir dir, elsewhere;
    const std::string target = dir.write("data.vrd", "old contents");
    for (const char* stop : {"adopt", "sync", "link", "rename", ""}) {
        SCOPED_TRACE(stop);
        dir.write("data.vrd", "old contents");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string at = stop;
            KVTempFile::StepHook() = [at](const char* step) {
                if (at == step) ::kill(::getpid(), SIGKILL);
            };
            const int fd = ::open(elsewhere.path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            KVNewFile f;
            if (fd < 0 || ::pwrite(fd, "rows", 4, 5) != 4 || f.create(target.c_str()) != 0 ||
                f.adopt(fd) != 0)
                ::_exit(2);
            *f.stream() << "HEAD:";
            ::_exit(f.commit() == 0 ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (*stop) {
            EXPECT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(readBytes(target), "old contents");
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(readBytes(target), "HEAD:rows");
        }
        if (std::string(stop) == "rename") {
            EXPECT_EQ(dir.files().size(), 2u);
            KVTempFile::removeStale(target);
        }
        EXPECT_EQ(dir.files().size(), 1u);
        EXPECT_TRUE(elsewhere.files().empty());
    }
}

// A file made unnamed in another folder of the same file system becomes the new file, what is
// already in it kept after what the stream writes; it is named only when committed.
TEST(NewFile, AdoptsAnUnnamedFileOfTheSameFileSystem) {
    ScratchDir dir, elsewhere;
    const std::string target = dir.write("data.vrd", "old contents");
    auto unnamed = [&] {
        const int fd = ::open(elsewhere.path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            EXPECT_EQ(::pwrite(fd, "rows", 4, 5), 4);
        }
        return fd;
    };
    // Also in place of the named form that create takes where there are no unnamed files.
    for (int run = 0; run < 4; ++run) {
        const bool commit = run % 2 == 0;
        KVTempFile::s_namedOnly = run >= 2;
        SCOPED_TRACE(run);
        const int fd = unnamed();
        ASSERT_GE(fd, 0);
        {
            KVNewFile f;
            ASSERT_EQ(f.create(target.c_str()), 0);
            ASSERT_EQ(f.adopt(fd), 0);
            *f.stream() << "HEAD:";
            ASSERT_TRUE(f.skip(4));
            EXPECT_EQ(readBytes(target), "old contents");
            // No name beside it before commit: a stop here leaves nothing.
            EXPECT_EQ(dir.files().size(), 1u);
            if (commit) {
                EXPECT_EQ(f.commit(), 0);
            }
        }
        KVTempFile::s_namedOnly = false;
        ::close(fd);
        EXPECT_EQ(readBytes(target), commit ? "HEAD:rows" : "old contents");
        EXPECT_EQ(dir.files().size(), 1u);
        EXPECT_TRUE(elsewhere.files().empty());
        if (commit) {
            struct stat st;
            ASSERT_EQ(::stat(target.c_str(), &st), 0);
            const mode_t mask = ::umask(0);
            ::umask(mask);
            EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
        }
        dir.write("data.vrd", "old contents");
    }

    // Refused: once the stream wrote, and a file that can have no name again (one unlinked).
    // The file create made stays the new file.
    const std::string gone = elsewhere.write("gone", "");
    const int unlinked = ::open(gone.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(unlinked, 0);
    ::unlink(gone.c_str());
    const int fd = unnamed();
    ASSERT_GE(fd, 0);
    KVNewFile f;
    ASSERT_EQ(f.create(target.c_str()), 0);
    EXPECT_NE(f.adopt(unlinked), 0);
    *f.stream() << "new";
    EXPECT_EQ(f.adopt(fd), EINVAL);
    EXPECT_EQ(f.commit(), 0);
    EXPECT_EQ(readBytes(target), "new");
    EXPECT_EQ(dir.files().size(), 1u);
    EXPECT_TRUE(elsewhere.files().empty());
    ::close(unlinked);
    ::close(fd);
}
