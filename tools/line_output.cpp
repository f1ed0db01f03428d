// The trace tool's output, a buffer of whole lines at a time, and its end.
#include "tools/line_output.h"

#include <cstring>

#include "platform/platform.h"
#include "tools/trace_messages.h"
#include "tools/trace_run.h"

// Lines collect in pending_, with used_ as the fill mark, and go to the output when the next line
// lacks room or on a flush. The first error stays in error_ and stops later writes; endOutput
// flushes, finishes the output and turns a failure into a message. Growing the buffer may move it,
// so a pointer from beginLine holds only until the next beginLine.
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
    // Flushing first keeps these bytes behind the lines already buffered.
    if (flush()) output_.write(bytes.data(), bytes.size(), error_);
}

bool LineOutput::flush() {
    // After a failed write the lines are dropped: the run is stopping.
    if (used_ != 0 && error_ == 0) output_.write(pending_.data(), used_, error_);
    // Reset even after a failure, so that later lines still find room.
    used_ = 0;
    return error_ == 0;
}

int endOutput(platform::Output& output, LineOutput& out, const char* outPath, int status, Language language) {
    const bool written = out.flush();
    int error = out.error();
    // The status stands only if both the last flush and the finish succeeded.
    if (output.finish(written, error) && written) return status;
    const std::string reason = platform::errorText(error);
    if (outPath == nullptr) {
        tell(language, MessageId::TRACE_OUTPUT_FAILED_STDOUT, {{"reason", reason}});
        return EXIT_USAGE;
    }
    const bool kept = output.way() == platform::OutputWay::REPLACE ||
                      (output.way() == platform::OutputWay::IN_PLACE && !output.intoTarget());
    const MessageId said = kept ? MessageId::TRACE_OUTPUT_FAILED_KEPT
                           : output.way() == platform::OutputWay::IN_PLACE ? MessageId::TRACE_OUTPUT_FAILED_PARTIAL
                                                                            : MessageId::TRACE_OUTPUT_FAILED;
    tell(language, said, {{"path", pathText(outPath)}, {"reason", reason}});
    return EXIT_USAGE;
}
