// The trace tool's messages on stderr about files it cannot read.
#include "tools/trace_messages.h"

#include <cstdio>

void reportUnread(const char* path, const platform::FileStart& file) {
    // In the order of platform::FileKind.
    static const char* const kinds[] = {"a regular file", "a folder", "a device", "a pipe (FIFO)",
                                        "a socket", "a special file"};
    static_assert(sizeof kinds / sizeof kinds[0] == static_cast<int>(platform::FileKind::OTHER) + 1,
                  "a name for every kind");
    if (file.fault == platform::FileFault::NOT_REGULAR) {
        std::fprintf(stderr, "tapewright-trace: cannot open %s: it is %s, not a regular file\n", path,
                     kinds[static_cast<int>(file.kind)]);
    } else if (file.fault == platform::FileFault::NO_ANSWER) {
        std::fprintf(stderr, "tapewright-trace: cannot open %s: it did not answer\n", path);
    } else {
        std::fprintf(stderr, "tapewright-trace: cannot open %s: %s\n", path,
                     platform::errorText(file.error).c_str());
    }
}
