// The platform's files on POSIX: reading the start of a regular file without ever
// waiting on a FIFO or a device, telling whether two paths are one file, and the
// program's own folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/platform.h"

namespace platform {

namespace {

FileKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::REGULAR;
    if (S_ISDIR(mode)) return FileKind::FOLDER;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::DEVICE;
    if (S_ISFIFO(mode)) return FileKind::PIPE;
    if (S_ISSOCK(mode)) return FileKind::SOCKET;
    return FileKind::OTHER;
}

bool failed(FileStart& out, int error) {
    out.bytes.clear();
    out.fault = FileFault::SYSTEM;
    out.error = error != 0 ? error : EIO;
    return false;
}

bool notRegular(FileStart& out, mode_t mode) {
    out.bytes.clear();
    out.fault = FileFault::NOT_REGULAR;
    out.kind = kindOf(mode);
    out.error = out.kind == FileKind::FOLDER ? EISDIR : EINVAL;
    return false;
}

}  // namespace

bool readFileStart(const char* path, std::size_t limit, FileStart& out) {
    out.bytes.clear();
    out.error = 0;
    out.fault = FileFault::NONE;
    out.kind = FileKind::REGULAR;
    out.size = 0;
    // stat opens nothing, so a device or a FIFO is refused before any open could wait
    // on it or do something to it.
    struct stat info;
    if (stat(path, &info) != 0) return failed(out, errno);
    if (!S_ISREG(info.st_mode)) return notRegular(out, info.st_mode);
    // Should the path name something else by now, the open still returns at once and
    // fstat tells.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failed(out, errno);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int error = errno;
        close(fd);
        return S_ISREG(info.st_mode) ? failed(out, error) : notRegular(out, info.st_mode);
    }
    out.size = static_cast<uint64_t>(info.st_size);
    out.bytes.resize(limit);
    std::size_t got = 0;
    while (got < limit) {
        ssize_t count = read(fd, out.bytes.data() + got, limit - got);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            int error = errno;
            close(fd);
            return failed(out, error);
        }
        if (count == 0) break;
        got += static_cast<std::size_t>(count);
    }
    close(fd);
    out.bytes.resize(got);
    return true;
}

std::string errorText(int error) { return std::strerror(error); }

bool sameFile(const char* a, const char* b) {
    struct stat first;
    struct stat second;
    return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::string executableFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof path) return std::string();
    const std::string file(path, static_cast<std::size_t>(length));
    return file.substr(0, file.rfind('/') + 1);
}

}  // namespace platform
