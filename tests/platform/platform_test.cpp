// Tests of the portable platform: reading the start of a file, and the wake-up that a
// paused step waits on.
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

// A missing file and a folder cannot be read; the system's code says why.
TEST(ReadFileStartTest, FailsForWhatCannotBeRead) {
    headless::ScratchDir dir("tapewright-platform");
    for (const std::string& path : {(dir.path() / "missing.txt").string(), dir.path().string()}) {
        platform::FileStart file;
        file.bytes.assign(3, 'x');
        EXPECT_FALSE(platform::readFileStart(path.c_str(), 2000, file)) << path;
        EXPECT_NE(file.error, 0) << path;
        EXPECT_TRUE(file.bytes.empty()) << path;
    }
}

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
