// The trace tool's output: whole lines gathered in a large buffer and handed to the
// output (stdout, or the file of -o) a buffer at a time. The first failed write is
// kept: failed() tells a run to stop at once, error() gives the system's reason, and
// nothing more is written.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "i18n/catalog.h"
#include "platform/output.h"

class LineOutput {
public:
    explicit LineOutput(platform::Output& output) : output_(output), pending_(BUFFER_BYTES) {}
    LineOutput(const LineOutput&) = delete;
    LineOutput& operator=(const LineOutput&) = delete;

    // A line made in place in the buffer, for the lines of every display: beginLine
    // gives room for at most maxBytes, endLineAt ends the line (with a LF) where its
    // bytes end.
    char* beginLine(std::size_t maxBytes) {
        // The LF, and the three bytes an escape may write past what it keeps.
        const std::size_t room = maxBytes + 4;
        if (used_ + room > pending_.size()) makeRoom(room);
        return pending_.data() + used_;
    }
    void endLineAt(char* end) {
        *end++ = '\n';
        used_ = static_cast<std::size_t>(end - pending_.data());
    }

    // Writes line and a LF.
    void writeLine(const std::string& line);
    // Writes bytes as they are.
    void write(const std::string& bytes);

    // Hands what is buffered to the output; false once a write has failed.
    bool flush();
    bool failed() const { return error_ != 0; }
    int error() const { return error_; }

private:
    static constexpr std::size_t BUFFER_BYTES = 1 << 20;
    // Flushes, and grows the buffer for a line longer than it.
    void makeRoom(std::size_t room);

    platform::Output& output_;
    std::vector<char> pending_;
    std::size_t used_ = 0;
    int error_ = 0;
};

// Hands out's lines and then output over, or tells on stderr in language why it could
// not be (and what became of outPath, -o's target, or null for stdout); returns status,
// or EXIT_USAGE when the output failed.
int endOutput(platform::Output& output, LineOutput& out, const char* outPath, int status, Language language);
