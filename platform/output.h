// The tools' output: stdout, or a file named on the command line that takes the output
// only once it is complete, so that a run that fails leaves it as it was. Two
// implementations exist, POSIX (output_posix.cpp) and Win32 (output_win32.cpp); CMake
// links one of them.
#pragma once

#include <cstddef>
#include <memory>

namespace platform {

// How an output reaches its target.
enum class OutputWay {
    STDOUT,    // the process's standard output, written as it comes
    DIRECT,    // a device or a FIFO named as the target, written as it comes
    REPLACE,   // a temporary file beside the target, renamed over it once complete
    IN_PLACE,  // the output kept apart, then written into the target file itself once
               // complete: a file with several hard links, or one that a new file could
               // not stand in for (its owner, a folder the user may not write)
};

// One output of a process. Writes go straight to the system: a failed write is known
// at once, with the system's reason. On POSIX a closed pipe is such a failed write
// (SIGPIPE is ignored while an output exists), and while a temporary file exists
// SIGINT, SIGTERM, SIGHUP and SIGQUIT remove it before they end the process as they
// would have.
class Output {
public:
    // The output to stdout, until open names a target.
    Output();
    // An output never finished is finished as incomplete: the target stays as it was.
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Makes the output for target, a narrow path in the system's own encoding, following
    // every symbolic link to the file it names (dangling or not). False, with error set
    // to the system's reason, when the user may not write the target where the shell's
    // ">" would refuse it too (a file or a folder without write permission, a folder
    // given as the target, a folder that does not exist); nothing is then made or
    // changed. Called at most once.
    bool open(const char* target, int& error);

    // Writes all size bytes of data; false, with error set, when a write failed. A
    // failed output stays failed.
    bool write(const char* data, std::size_t size, int& error);

    // Ends the output. When complete and all went well, the target takes the output;
    // otherwise the target is left as it was and any temporary file is removed. False,
    // with error set, when a write, the close or the target's taking the output failed
    // (the target's folder moved or removed meanwhile, a full disk); then a target of
    // the way IN_PLACE may hold part of the output only when intoTarget() says so.
    bool finish(bool complete, int& error);

    OutputWay way() const { return way_; }
    // Whether a failed finish had begun writing into an IN_PLACE target.
    bool intoTarget() const;

    struct State;  // each implementation's own

private:
    // Each implementation's own steps; output.cpp holds what they share.
    bool writeNow(const char* data, std::size_t size, int& error);
    bool closeDirect(int& error);
    bool finishReplacing(bool complete, int& error);
    bool finishInPlace(bool complete, int& error);

    std::unique_ptr<State> state_;
    OutputWay way_ = OutputWay::STDOUT;
    bool failed_ = false;
    int writeError_ = 0;
    bool finished_ = false;
};

}  // namespace platform
