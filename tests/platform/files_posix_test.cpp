// Tests of the POSIX files: a FIFO, with or without a writer, and character devices are
// refused at once as what they are, never read; a hard link is the file it links.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "headless/scratch_dir.h"
#include "platform/platform.h"

namespace {

TEST(PosixFilesTest, RefusesFifosAndDevicesWithoutWaiting) {
    headless::ScratchDir dir("tapewright-platform");
    const std::string fifo = (dir.path() / "f.txt").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        const char* what;
        std::string path;
        bool writer;
        platform::FileKind kind;
    };
    const Row rows[] = {
        {"a FIFO without a writer", fifo, false, platform::FileKind::PIPE},
        // A read would wait for as long as the writer stays idle.
        {"a FIFO whose writer is idle", fifo, true, platform::FileKind::PIPE},
        {"/dev/null", "/dev/null", false, platform::FileKind::DEVICE},
        {"/dev/zero", "/dev/zero", false, platform::FileKind::DEVICE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Opened for reading and writing, which never waits for the other end.
        int writer = row.writer ? open(row.path.c_str(), O_RDWR | O_NONBLOCK) : -1;
        ASSERT_EQ(row.writer, writer >= 0);
        platform::FileStart file;
        EXPECT_FALSE(platform::readFileStart(row.path.c_str(), 2000, file));
        EXPECT_EQ(file.fault, platform::FileFault::NOT_REGULAR);
        EXPECT_EQ(file.kind, row.kind);
        EXPECT_NE(file.error, 0);
        EXPECT_TRUE(file.bytes.empty());
        if (writer >= 0) close(writer);
    }
}

TEST(PosixFilesTest, AHardLinkAndASymbolicLinkAreTheFileItself) {
    headless::ScratchDir dir("tapewright-platform");
    const std::string file = dir.write("m.txt", "q0,1");
    const std::string hard = (dir.path() / "hard.txt").string();
    const std::string symbolic = (dir.path() / "symbolic.txt").string();
    ASSERT_EQ(link(file.c_str(), hard.c_str()), 0);
    ASSERT_EQ(symlink(file.c_str(), symbolic.c_str()), 0);
    EXPECT_TRUE(platform::sameFile(file.c_str(), hard.c_str()));
    EXPECT_TRUE(platform::sameFile(symbolic.c_str(), file.c_str()));
}

}  // namespace
