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
