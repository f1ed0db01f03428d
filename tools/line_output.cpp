// The trace tool's output, a buffer of whole lines at a time, and its end.
#include "tools/line_output.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "tools/trace_run.h"

void LineOutput::makeRoom(std::size_t room) {
    flush();
    if (room > pending_.size()) pending_.resize(room);
}

void LineOutput::writeLine(const std::string& line) {
    char* at = beginLine(line.size());
    std::memcpy(at, line.data(), line.size());
    endLineAt(at + line.size());
}

void LineOutput::write(const std::string& bytes) {
    if (flush()) output_.write(bytes.data(), bytes.size(), error_);
}

bool LineOutput::flush() {
    // After a failed write the lines are dropped: the run is stopping.
    if (used_ != 0 && error_ == 0) output_.write(pending_.data(), used_, error_);
    used_ = 0;
    return error_ == 0;
}

int endOutput(platform::Output& output, LineOutput& out, const char* outPath, int status) {
    const bool written = out.flush();
    int error = out.error();
    if (output.finish(written, error) && written) return status;
    if (outPath == nullptr) {
        std::fprintf(stderr, "tapewright-trace: writing the output failed: %s\n", platform::errorText(error).c_str());
        return EXIT_USAGE;
    }
    const bool kept = output.way() == platform::OutputWay::REPLACE ||
                      (output.way() == platform::OutputWay::IN_PLACE && !output.intoTarget());
    const char* left = kept ? "; it is left as it was"
                       : output.way() == platform::OutputWay::IN_PLACE ? "; it holds part of the output"
                                                                        : "";
    std::fprintf(stderr, "tapewright-trace: writing %s failed: %s%s\n", outPath, platform::errorText(error).c_str(),
                 left);
    return EXIT_USAGE;
}
