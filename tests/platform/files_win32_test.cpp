// Tests of the Win32 files: names that Windows takes for devices (with any extension, in
// any folder) are refused as devices without being read, even where a file of that name
// exists; a hard link is the file it links.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "headless/scratch_dir.h"
#include "platform/platform.h"

namespace {

// A file of that name in the folder, made through \\?\, which names the file itself.
std::string realFile(const headless::ScratchDir& dir, const char* name) {
    const std::string path = (dir.path() / name).lexically_normal().string();
    HANDLE file = CreateFileA(("\\\\?\\" + path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, "q0,1", 4, &written, nullptr);
        CloseHandle(file);
    }
    return path;
}

TEST(Win32FilesTest, RefusesDeviceNamesWithoutReading) {
    headless::ScratchDir dir("tapewright-platform");
    // A read of COM1 or AUX never returns; NUL reads as empty.
    for (const char* name : {"com1.txt", "aux.txt", "nul.txt", "con.txt", "nul"}) {
        SCOPED_TRACE(name);
        const std::string path = realFile(dir, name);
        platform::FileStart file;
        EXPECT_FALSE(platform::readFileStart(path.c_str(), 2000, file));
        // CON cannot even be opened for reading in a program without a console.
        if (file.fault != platform::FileFault::SYSTEM || std::string(name) != "con.txt") {
            EXPECT_EQ(file.fault, platform::FileFault::NOT_REGULAR);
            EXPECT_EQ(file.kind, platform::FileKind::DEVICE);
        }
        EXPECT_TRUE(file.bytes.empty());
        // Removed by the name that means the file: the folder's removal would take it
        // for the device.
        EXPECT_TRUE(DeleteFileA(("\\\\?\\" + path).c_str()));
    }
}

TEST(Win32FilesTest, AHardLinkIsTheFileItself) {
    headless::ScratchDir dir("tapewright-platform");
    const std::string file = dir.write("m.txt", "q0,1");
    const std::string hard = (dir.path() / "hard.txt").string();
    ASSERT_TRUE(CreateHardLinkA(hard.c_str(), file.c_str(), nullptr));
    EXPECT_TRUE(platform::sameFile(file.c_str(), hard.c_str()));
}

}  // namespace
