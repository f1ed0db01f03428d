// The trace tool's output, a buffer of whole lines at a time.
#include "tools/line_output.h"

#include <cstring>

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
