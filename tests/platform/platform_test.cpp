// Tests of the portable platform: reading the start of a file, telling two paths of one
// file, the cores a process may use, and the wake-up that a paused step waits on.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "headless/scratch_dir.h"
#include "platform/platform.h"

namespace {

TEST(ReadFileStartTest, ReadsAtMostTheLimit) {
    headless::ScratchDir dir("tapewright-platform");
    std::string path = dir.write("machine.txt", std::string("q0,1\r\n") + std::string(3000, 'x'));
    platform::FileStart file;
    ASSERT_TRUE(platform::readFileStart(path.c_str(), 2000, file));
    EXPECT_EQ(file.bytes.size(), 2000u);
    EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.begin() + 6), "q0,1\r\n");
    EXPECT_EQ(file.error, 0);

    std::string empty = dir.write("empty.txt", "");
    ASSERT_TRUE(platform::readFileStart(empty.c_str(), 2000, file));
    EXPECT_TRUE(file.bytes.empty());
}

// A missing file cannot be read, with the system's code; a folder is no regular file
// and is refused as such, never read.
TEST(ReadFileStartTest, FailsForWhatCannotBeRead) {
    headless::ScratchDir dir("tapewright-platform");
    struct Row {
        std::string path;
        platform::FileFault fault;
        platform::FileKind kind;
    };
    const Row rows[] = {
        {(dir.path() / "missing.txt").string(), platform::FileFault::SYSTEM, platform::FileKind::REGULAR},
        {dir.path().string(), platform::FileFault::NOT_REGULAR, platform::FileKind::FOLDER},
    };
    for (const Row& row : rows) {
        platform::FileStart file;
        file.bytes.assign(3, 'x');
        EXPECT_FALSE(platform::readFileStart(row.path.c_str(), 2000, file)) << row.path;
        EXPECT_NE(file.error, 0) << row.path;
        EXPECT_TRUE(file.bytes.empty()) << row.path;
        EXPECT_EQ(file.fault, row.fault) << row.path;
        EXPECT_EQ(file.kind, row.kind) << row.path;
    }
}

// Two names of one file are one file; two files with the same bytes are not, nor is a
// missing one.
TEST(SameFileTest, TellsOneFileFromTwo) {
    headless::ScratchDir dir("tapewright-platform");
    const std::string first = dir.write("first.txt", "q0,1");
    const std::string second = dir.write("second.txt", "q0,1");
    const std::string respelled = (dir.path() / "." / "first.txt").string();
    EXPECT_TRUE(platform::sameFile(first.c_str(), first.c_str()));
    EXPECT_TRUE(platform::sameFile(first.c_str(), respelled.c_str()));
    EXPECT_FALSE(platform::sameFile(first.c_str(), second.c_str()));
    EXPECT_FALSE(platform::sameFile(first.c_str(), (dir.path() / "missing.txt").string().c_str()));
}

TEST(UsableCoresTest, CountsAtLeastOne) { EXPECT_GE(platform::usableCores(), 1u); }

// A signal that comes before the wait is kept for it; a wait without one times out.
// The long timeouts only matter when the wake-up is broken: the test then hangs until
// its deadline instead of passing.
TEST(WakeTest, ASignalBeforeTheWaitIsKept) {
    platform::Wake wake;
    wake.signal();
    wake.wait(600000);
    wake.wait(1);
}

TEST(WakeTest, ASignalFromAnotherThreadEndsTheWait) {
    platform::Wake wake;
    std::atomic<bool> waiting{false};
    std::thread waiter([&] {
        waiting = true;
        wake.wait(600000);
    });
    while (!waiting) std::this_thread::yield();
    wake.signal();
    waiter.join();
}

}  // namespace
