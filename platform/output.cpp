// The tools' output: what its POSIX and Win32 implementations share, the order of the
// steps and the keeping of the first failed write.
#include "platform/output.h"

namespace platform {

bool Output::write(const char* data, std::size_t size, int& error) {
    if (!failed_ && !writeNow(data, size, writeError_)) failed_ = true;
    if (failed_) error = writeError_;
    return !failed_;
}

bool Output::finish(bool complete, int& error) {
    finished_ = true;
    complete = complete && !failed_;
    bool ok = true;
    switch (way_) {
        case OutputWay::STDOUT: break;
        case OutputWay::DIRECT: ok = closeDirect(error); break;
        case OutputWay::REPLACE: ok = finishReplacing(complete, error); break;
        case OutputWay::IN_PLACE: ok = finishInPlace(complete, error); break;
    }
    if (failed_) error = writeError_;
    return ok && !failed_;
}

}  // namespace platform
