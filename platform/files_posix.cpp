// The platform's files on POSIX: reading the start of a regular file without ever
// waiting on a FIFO or a device, telling whether two paths are one file, and output that
// replaces its target only when complete, through stdout or written whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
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

// The mode a new file gets from the umask, for an output that replaces none.
mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Puts fd in stdout's place.
bool becomeStdout(int fd, int& error) {
    std::fflush(stdout);
    bool ok = dup2(fd, STDOUT_FILENO) >= 0;
    if (!ok) error = errno;
    close(fd);
    return ok;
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

namespace {

// The descriptor an output for target writes to: the target itself when it exists and is
// no regular file, otherwise a new temporary file beside it (out.temporary); -1, with
// error set, when neither can be opened.
int openOutput(const char* target, ReplacingOutput& out, int& error) {
    out.target = target;
    out.temporary.clear();
    struct stat info;
    mode_t mode = newFileMode();
    if (stat(target, &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            error = EISDIR;
            return -1;
        }
        if (!S_ISREG(info.st_mode)) {
            int fd = open(target, O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) error = errno;
            return fd;
        }
        mode = info.st_mode & 07777;
        // Through a symbolic link the file it names is replaced, not the link.
        char resolved[PATH_MAX];
        if (realpath(target, resolved) != nullptr) out.target = resolved;
    }
    // A hidden name in the target's folder, so that the rename stays on its file system.
    const std::string::size_type nameStart = out.target.rfind('/') + 1;  // 0 without a folder
    std::string temporary = out.target.substr(0, nameStart) + "." + out.target.substr(nameStart) +
                            ".XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    out.temporary = temporary;
    fchmod(fd, mode);
    return fd;
}

// Flushes and closes stream, then renames the temporary file over the target when the
// output is complete, or removes it.
bool finishStream(std::FILE* stream, ReplacingOutput& out, bool complete, int& error) {
    bool ok = true;
    if (std::fflush(stream) != 0 || std::ferror(stream)) {
        ok = false;
        error = errno != 0 ? errno : EIO;
    }
    // On disk before it takes the target's name, so that a crash leaves the old file or
    // the new one, never an empty one.
    if (ok && !out.temporary.empty() && fsync(fileno(stream)) != 0) {
        ok = false;
        error = errno;
    }
    if (std::fclose(stream) != 0 && ok) {
        ok = false;
        error = errno != 0 ? errno : EIO;
    }
    if (out.temporary.empty()) return ok;
    if (ok && complete && std::rename(out.temporary.c_str(), out.target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok || !complete) unlink(out.temporary.c_str());
    out.temporary.clear();
    return ok;
}

}  // namespace

bool beginOutput(const char* target, ReplacingOutput& out, int& error) {
    const int fd = openOutput(target, out, error);
    if (fd < 0) return false;
    if (!becomeStdout(fd, error)) {
        if (!out.temporary.empty()) unlink(out.temporary.c_str());
        out.temporary.clear();
        return false;
    }
    return true;
}

bool finishOutput(ReplacingOutput& out, bool complete, int& error) { return finishStream(stdout, out, complete, error); }

bool writeReplacing(const char* target, const std::string& bytes, int& error) {
    ReplacingOutput out;
    const int fd = openOutput(target, out, error);
    if (fd < 0) return false;
    std::FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr) {
        error = errno;
        close(fd);
        if (!out.temporary.empty()) unlink(out.temporary.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    if (!written) error = errno != 0 ? errno : EIO;
    return finishStream(stream, out, written, error) && written;
}

}  // namespace platform
