// tapewright-trace: runs, tokenizes or checks a machine file from the command line,
// prints its configuration trace, or writes the browser page with it preloaded.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/program_text.h"
#include "platform/platform.h"
#include "tools/html_page.h"
#include "tools/machine_check.h"
#include "tools/trace_output.h"
#include "tools/trace_run.h"

namespace {

const char USAGE[] =
    "usage: tapewright-trace [--pages] [--status] [--utf8] [--max-displays N] [-o OUT] FILE\n"
    "       tapewright-trace --html [-o OUT] FILE\n"
    "       tapewright-trace --tokens [--utf8] [-o OUT] FILE\n"
    "       tapewright-trace --configs [--utf8] [--max-displays N] [-o OUT] FILE\n"
    "       tapewright-trace --check [-o OUT] FILE\n";

int usageError(const char* why) {
    std::fprintf(stderr, "tapewright-trace: %s\n%s", why, USAGE);
    return EXIT_USAGE;
}

bool parseCount(const char* text, uint64_t* out) {
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno != 0 || value == 0 || value > 0xFFFFFFFFull) return false;
    *out = value;
    return true;
}

enum Mode { MODE_RUN, MODE_TOKENS, MODE_CHECK, MODE_HTML, MODE_CONFIGS };

}  // namespace

int main(int argc, char** argv) {
    Mode mode = MODE_RUN;
    RunOptions run;
    bool countGiven = false;
    const char* path = nullptr;
    const char* outPath = nullptr;

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--pages") == 0) {
            run.pages = true;
        } else if (std::strcmp(arg, "--status") == 0) {
            run.status = true;
        } else if (std::strcmp(arg, "--utf8") == 0) {
            run.utf8 = true;
        } else if (std::strcmp(arg, "--max-displays") == 0) {
            if (i + 1 >= argc || !parseCount(argv[i + 1], &run.maxDisplays)) {
                return usageError("--max-displays needs a count of at least 1");
            }
            countGiven = true;
            ++i;
        } else if (std::strcmp(arg, "-o") == 0) {
            if (i + 1 >= argc || outPath != nullptr) return usageError("-o needs one OUT file");
            outPath = argv[++i];
        } else if (std::strcmp(arg, "--tokens") == 0 || std::strcmp(arg, "--check") == 0 ||
                   std::strcmp(arg, "--html") == 0 || std::strcmp(arg, "--configs") == 0) {
            if (mode != MODE_RUN) return usageError("give one of --tokens, --check, --html and --configs");
            mode = std::strcmp(arg, "--tokens") == 0   ? MODE_TOKENS
                   : std::strcmp(arg, "--check") == 0  ? MODE_CHECK
                   : std::strcmp(arg, "--html") == 0   ? MODE_HTML
                                                       : MODE_CONFIGS;
        } else if (arg[0] == '-' && arg[1] == '-') {
            return usageError("unknown option");
        } else if (path == nullptr) {
            path = arg;
        } else {
            return usageError("give one FILE");
        }
    }
    if (path == nullptr) return usageError("no FILE given");
    if (mode != MODE_RUN && (run.pages || run.status)) {
        return usageError("--pages and --status belong to a run");
    }
    if ((mode == MODE_TOKENS || mode == MODE_CHECK || mode == MODE_HTML) && countGiven) {
        return usageError("--max-displays belongs to a run or --configs");
    }
    if ((mode == MODE_HTML || mode == MODE_CHECK) && run.utf8) {
        return usageError("--utf8 belongs to a run, --tokens or --configs");
    }
    // Read as a load reads it; a folder counts as a file that cannot be read.
    platform::FileStart file;
    if (!platform::readFileStart(path, LOAD_READ_LIMIT, file)) {
        std::fprintf(stderr, "tapewright-trace: cannot open %s: %s\n", path, std::strerror(file.error));
        return EXIT_USAGE;
    }
    if (outPath != nullptr && std::freopen(outPath, "wb", stdout) == nullptr) {
        std::fprintf(stderr, "tapewright-trace: cannot write %s: %s\n", outPath, std::strerror(errno));
        return EXIT_USAGE;
    }

    prepareStdout();
    int status = EXIT_HALTED;
    switch (mode) {
        case MODE_RUN: status = traceRun(file.bytes, run); break;
        case MODE_TOKENS: status = printTokens(file.bytes, run.utf8); break;
        case MODE_CHECK: status = checkMachine(path, file.bytes, file.bytes.size()); break;
        case MODE_HTML: status = writeBrowserPage(file.bytes, path); break;
        case MODE_CONFIGS: status = printConfigurations(file.bytes, run.maxDisplays, run.utf8); break;
    }
    flushLines();
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("tapewright-trace: writing the output failed\n", stderr);
        return EXIT_USAGE;
    }
    return status;
}
