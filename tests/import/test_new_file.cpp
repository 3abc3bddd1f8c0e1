#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "ImportTestFiles.h"
#include "import/KVNewFile.h"

TEST(NewFile, AppearsOnlyWhenCommitted) {
    ScratchDir dir;
    std::string target = dir.write("data.vrd", "old contents");
    {
        KVNewFile f;
        ASSERT_EQ(f.create(target.c_str()), 0);
        *f.stream() << "new";
        EXPECT_EQ(readBytes(target), "old contents");
        EXPECT_EQ(dir.files().size(), 2u);
        // Dropped without commit: the old file stays as it was and no temporary is left.
    }
    EXPECT_EQ(readBytes(target), "old contents");
    EXPECT_EQ(dir.files().size(), 1u);

    KVNewFile f;
    ASSERT_EQ(f.create(target.c_str()), 0);
    *f.stream() << "new";
    EXPECT_EQ(f.commit(), 0);
    EXPECT_EQ(readBytes(target), "new");
    EXPECT_EQ(dir.files().size(), 1u);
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
