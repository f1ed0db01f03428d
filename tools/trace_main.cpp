// tapewright-trace: runs, tokenizes or checks a machine file from the command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/program_text.h"
#include "platform/platform.h"
#include "tools/machine_check.h"
#include "tools/trace_output.h"
#include "tools/trace_run.h"

namespace {

const char USAGE[] =
    "usage: tapewright-trace [--pages] [--max-displays N] FILE\n"
    "       tapewright-trace --tokens FILE\n"
    "       tapewright-trace --check FILE\n";

int usageError(const char* why) {
    std::fprintf(stderr, "tapewright-trace: %s\n%s", why, USAGE);
    return EXIT_USAGE;
}

bool parseCount(const char* text, uint32_t* out) {
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno != 0 || value == 0 || value > 0xFFFFFFFFull) return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

enum Mode { MODE_RUN, MODE_TOKENS, MODE_CHECK };

}  // namespace

int main(int argc, char** argv) {
    Mode mode = MODE_RUN;
    bool withPages = false;
    bool countGiven = false;
    uint32_t maxDisplays = 1000000;
    const char* path = nullptr;

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--pages") == 0) {
            withPages = true;
        } else if (std::strcmp(arg, "--max-displays") == 0) {
            if (i + 1 >= argc || !parseCount(argv[i + 1], &maxDisplays)) {
                return usageError("--max-displays needs a count of at least 1");
            }
            countGiven = true;
            ++i;
        } else if (std::strcmp(arg, "--tokens") == 0 || std::strcmp(arg, "--check") == 0) {
            if (mode != MODE_RUN) return usageError("give one of --tokens and --check");
            mode = arg[2] == 't' ? MODE_TOKENS : MODE_CHECK;
        } else if (arg[0] == '-' && arg[1] == '-') {
            return usageError("unknown option");
        } else if (path == nullptr) {
            path = arg;
        } else {
            return usageError("give one FILE");
        }
    }
    if (path == nullptr) return usageError("no FILE given");
    if (mode != MODE_RUN && (withPages || countGiven)) {
        return usageError("--pages and --max-displays belong to a run");
    }
    // Read as a load reads it; a folder counts as a file that cannot be read.
    platform::FileStart file;
    if (!platform::readFileStart(path, LOAD_READ_LIMIT, file)) {
        std::fprintf(stderr, "tapewright-trace: cannot open %s: %s\n", path, std::strerror(file.error));
        return EXIT_USAGE;
    }

    prepareStdout();
    int status = EXIT_HALTED;
    switch (mode) {
        case MODE_RUN: status = traceRun(file.bytes, withPages, maxDisplays); break;
        case MODE_TOKENS: status = printTokens(file.bytes); break;
        case MODE_CHECK: status = checkMachine(path, file.bytes); break;
    }
    std::fflush(stdout);
    return status;
}
