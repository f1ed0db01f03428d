// The trace tool's messages on stderr about files it cannot read.
#include "tools/trace_messages.h"

#include <cstdio>

std::string unreadReason(const platform::FileStart& file) {
    // In the order of platform::FileKind.
    static const char* const kinds[] = {"a regular file", "a folder", "a device", "a pipe (FIFO)",
                                        "a socket", "a special file"};
    static_assert(sizeof kinds / sizeof kinds[0] == static_cast<int>(platform::FileKind::OTHER) + 1,
                  "a name for every kind");
    if (file.fault == platform::FileFault::NOT_REGULAR) {
        return std::string("it is ") + kinds[static_cast<int>(file.kind)] + ", not a regular file";
    }
    if (file.fault == platform::FileFault::NO_ANSWER) return "it did not answer";
    return platform::errorText(file.error);
}

void reportUnread(const char* path, const platform::FileStart& file) {
    std::fprintf(stderr, "tapewright-trace: cannot open %s: %s\n", path, unreadReason(file).c_str());
}
