// The tools' output on POSIX: stdout, a device or FIFO written as it comes, or a file
// that takes the output only once it is complete, through a temporary file beside it
// that a rename puts in its place, or, where no new file can stand in for it, by
// writing the kept output into the file itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/output.h"

namespace platform {

namespace {

// The temporary file that a signal must remove before it ends the process: its folder
// and its name there, so that it is found even when the folder was moved meanwhile.
struct PendingTemporary {
    int folder = -1;
    char name[NAME_MAX + 1] = "";
};

// The one mutable global of the repository's C++. A signal handler can reach nothing but
// globals, and this is what it needs: the temporary file of the one output being made,
// or null. A lock-free atomic pointer, so that the handler reads it whole at any moment.
std::atomic<const PendingTemporary*> pendingTemporary{nullptr};
static_assert(std::atomic<const PendingTemporary*>::is_always_lock_free, "read whole by a handler");

// The signals that end the process and after which no temporary file may be left.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int SIGNAL_COUNT = sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0];

// Async-signal-safe: one atomic exchange, unlinkat and raise. SA_RESETHAND has given
// the signal its default action back, which raise then takes once the handler returns,
// so the process ends as the signal would have ended it (a shell reports 128 + its
// number) and nobody can tell the difference but by the missing temporary file.
extern "C" void removeTemporaryAndEnd(int signal) {
    const PendingTemporary* pending = pendingTemporary.exchange(nullptr);
    if (pending != nullptr) unlinkat(pending->folder, pending->name, 0);
    raise(signal);
}

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : ENDING_SIGNALS) sigaddset(&set, signal);
    return set;
}

// Holds the ending signals back while a temporary file is made or given up, so that
// none can come between the file and the record of it.
class SignalsHeld {
public:
    SignalsHeld() {
        const sigset_t set = endingSignals();
        sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// The folder part of path with its "/", or "" for a name alone.
std::string folderPart(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The path that target names once every symbolic link is followed, the last one
// dangling or not. What is no link, or cannot be read as one, ends the walk: opening it
// tells what is wrong with it.
bool followLinks(const char* target, std::string& path, int& error) {
    path = target;
    for (int links = 0; links < 40; ++links) {
        char link[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), link, sizeof link);
        if (length < 0) return true;
        if (static_cast<std::size_t>(length) == sizeof link) {
            error = ENAMETOOLONG;
            return false;
        }
        const std::string next(link, static_cast<std::size_t>(length));
        path = next[0] == '/' ? next : folderPart(path) + next;
    }
    error = ELOOP;
    return false;
}

// The mode a new file gets from the umask, as the shell's ">" would create it.
mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int fd, const char* data, std::size_t size, int& error) {
    while (size > 0) {
        const ssize_t count = ::write(fd, data, size);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            error = count < 0 ? errno : EIO;
            return false;
        }
        data += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

// Whether folderPath still names the folder open as folder.
bool sameFolder(const std::string& folderPath, int folder) {
    struct stat named;
    struct stat open;
    return stat(folderPath.c_str(), &named) == 0 && fstat(folder, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

}  // namespace

struct Output::State {
    int fd = STDOUT_FILENO;  // where the writes go
    int target = -1;         // IN_PLACE: the target itself
    std::string folderPath;  // REPLACE: the folder of the target and the temporary file
    std::string name;        // REPLACE: the target's name in it
    PendingTemporary temporary;
    struct sigaction previousPipe;
    struct sigaction previous[SIGNAL_COUNT];
    bool handling = false;  // the ending signals go to removeTemporaryAndEnd
    bool intoTarget = false;

    // REPLACE: makes the temporary file beside the target at path and records it for
    // the signals; existing, when given, is the target that it will replace, whose owner,
    // group and permission bits it takes. False when no such file can be made.
    bool beginReplacing(const std::string& path, const struct stat* existing, int& error);
    // Gives the temporary file up: removes it and forgets it.
    void dropTemporary();
    // IN_PLACE: keeps the output in a nameless file until it is complete.
    bool beginInPlace(int targetFd, const std::string& path, int& error);
    bool finishReplacing(bool complete, int& error);
    bool finishInPlace(bool complete, int& error);
    // Writes the kept output into the target, which takes its length.
    bool copyIntoTarget(int& error);
    void handleSignals();
    void restoreSignals();
};

Output::Output() : state_(new State) {
    // A closed pipe is a failed write like any other, with its reason, and not the end
    // of the process.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &state_->previousPipe);
}

Output::~Output() {
    int error = 0;
    if (!finished_) finish(false, error);
    sigaction(SIGPIPE, &state_->previousPipe, nullptr);
}

bool Output::intoTarget() const { return state_->intoTarget; }

bool Output::open(const char* target, int& error) {
    State& s = *state_;
    std::string path;
    if (!followLinks(target, path, error)) return false;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            error = errno;
            return false;
        }
        if (!s.beginReplacing(path, nullptr, error)) return false;
        way_ = OutputWay::REPLACE;
        return true;
    }
    if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
        return false;
    }
    // Opened as the shell's ">" opens it, with the user's rights: a file the user may
    // not write is refused here. Nothing is truncated yet.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        way_ = OutputWay::DIRECT;
        s.fd = fd;
        return true;
    }
    if (info.st_nlink == 1 && s.beginReplacing(path, &info, error)) {
        close(fd);
        way_ = OutputWay::REPLACE;
        return true;
    }
    if (!s.beginInPlace(fd, path, error)) return false;
    way_ = OutputWay::IN_PLACE;
    return true;
}

bool Output::State::beginReplacing(const std::string& path, const struct stat* existing, int& error) {
    const std::string folder = folderPart(path);
    name = path.substr(folder.size());
    folderPath = folder.empty() ? "." : folder;
    if (name.empty() || name.size() + 8 > NAME_MAX) {
        error = name.empty() ? EISDIR : ENAMETOOLONG;
        return false;
    }
    temporary.folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (temporary.folder < 0) {
        error = errno;
        return false;
    }
    std::string pattern = folder + "." + name + ".XXXXXX";
    SignalsHeld held;
    fd = mkostemp(&pattern[0], O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        close(temporary.folder);
        temporary.folder = -1;
        return false;
    }
    temporary.name[pattern.copy(temporary.name, sizeof temporary.name - 1, folder.size())] = '\0';
    handleSignals();
    // A new file takes what the one it replaces had; where it cannot (another owner),
    // the target is written in place instead.
    const bool same = existing == nullptr ? fchmod(fd, newFileMode()) == 0
                                          : fchown(fd, existing->st_uid, existing->st_gid) == 0 &&
                                                fchmod(fd, existing->st_mode & 07777) == 0;
    if (!same) {
        error = errno;
        dropTemporary();
        return false;
    }
    return true;
}

void Output::State::dropTemporary() {
    SignalsHeld held;
    if (fd >= 0) close(fd);
    fd = -1;
    unlinkat(temporary.folder, temporary.name, 0);
    restoreSignals();
    close(temporary.folder);
    temporary.folder = -1;
}

bool Output::State::beginInPlace(int targetFd, const std::string& path, int& error) {
    // Beside the target when its folder lets a file be made there, else in the system's
    // temporary folder; unlinked at once, so that nothing is ever left behind.
    const char* tmp = std::getenv("TMPDIR");
    const std::string places[] = {folderPart(path) + "." + path.substr(folderPart(path).size()) + ".XXXXXX",
                                  std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tapewright.XXXXXX"};
    for (std::string pattern : places) {
        SignalsHeld held;
        fd = mkostemp(&pattern[0], O_CLOEXEC);
        if (fd < 0) continue;
        unlink(pattern.c_str());
        target = targetFd;
        return true;
    }
    error = errno;
    close(targetFd);
    fd = -1;
    return false;
}

void Output::State::handleSignals() {
    struct sigaction action = {};
    action.sa_handler = removeTemporaryAndEnd;
    action.sa_mask = endingSignals();
    action.sa_flags = SA_RESETHAND;
    for (int i = 0; i < SIGNAL_COUNT; ++i) {
        sigaction(ENDING_SIGNALS[i], nullptr, &previous[i]);
        // A signal ignored from the start (nohup, a job in the background) stays ignored.
        if (previous[i].sa_handler != SIG_IGN) sigaction(ENDING_SIGNALS[i], &action, nullptr);
    }
    pendingTemporary.store(&temporary);
    handling = true;
}

void Output::State::restoreSignals() {
    if (!handling) return;
    pendingTemporary.store(nullptr);
    for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(ENDING_SIGNALS[i], &previous[i], nullptr);
    handling = false;
}

bool Output::writeNow(const char* data, std::size_t size, int& error) {
    return writeAll(state_->fd, data, size, error);
}

bool Output::closeDirect(int& error) {
    if (close(state_->fd) == 0) return true;
    error = errno;
    return false;
}

bool Output::finishReplacing(bool complete, int& error) { return state_->finishReplacing(complete, error); }

bool Output::finishInPlace(bool complete, int& error) { return state_->finishInPlace(complete, error); }

bool Output::State::finishReplacing(bool complete, int& error) {
    if (!complete) {
        dropTemporary();
        return true;
    }
    // On disk before it takes the target's name, so that a crash leaves the old file or
    // the new one, never an empty one.
    bool ok = fsync(fd) == 0;
    if (!ok) error = errno;
    if (close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    fd = -1;
    if (ok && !sameFolder(folderPath, temporary.folder)) {
        error = ENOENT;
        ok = false;
    }
    SignalsHeld held;
    if (ok && renameat(temporary.folder, temporary.name, temporary.folder, name.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) unlinkat(temporary.folder, temporary.name, 0);
    restoreSignals();
    close(temporary.folder);
    temporary.folder = -1;
    return ok;
}

bool Output::State::finishInPlace(bool complete, int& error) {
    // An ending signal waits until the target holds the whole output.
    SignalsHeld held;
    const bool ok = !complete || copyIntoTarget(error);
    close(fd);
    if (close(target) != 0 && ok) {
        error = errno;
        return false;
    }
    return ok;
}

bool Output::State::copyIntoTarget(int& error) {
    struct stat kept;
    struct stat old;
    if (fstat(fd, &kept) != 0 || fstat(target, &old) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
        error = errno;
        return false;
    }
    // Room first, so that a full disk leaves the target as it was: the file grows by
    // what the output adds, and shrinks back when that cannot be had.
    if (kept.st_size > old.st_size) {
        const int refused = posix_fallocate(target, old.st_size, kept.st_size - old.st_size);
        if (refused != 0) {
            error = refused;
            if (ftruncate(target, old.st_size) != 0) intoTarget = true;
            return false;
        }
    }
    intoTarget = true;
    if (lseek(target, 0, SEEK_SET) != 0) {
        error = errno;
        return false;
    }
    char buffer[1 << 16];
    for (off_t at = 0; at < kept.st_size;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            error = got < 0 ? errno : EIO;
            return false;
        }
        if (!writeAll(target, buffer, static_cast<std::size_t>(got), error)) return false;
        at += got;
    }
    if (ftruncate(target, kept.st_size) != 0 || fsync(target) != 0) {
        error = errno;
        return false;
    }
    return true;
}

}  // namespace platform
