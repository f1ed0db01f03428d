// tapewright-trace: runs, tokenizes or checks a machine file from the command line,
// prints its configuration trace, writes the browser page with it preloaded, or runs a
// test file's tests on machine files.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/program_text.h"
#include "platform/platform.h"
#include "tools/html_page.h"
#include "tools/machine_check.h"
#include "tools/test_command.h"
#include "tools/trace_output.h"
#include "tools/trace_run.h"

namespace {

const char USAGE[] =
    "usage: tapewright-trace [--pages] [--status] [--utf8] [--max-displays N] [-o OUT] FILE\n"
    "       tapewright-trace --html [-o OUT] FILE\n"
    "       tapewright-trace --tokens [--utf8] [-o OUT] FILE\n"
    "       tapewright-trace --configs [--utf8] [--max-displays N] [-o OUT] FILE\n"
    "       tapewright-trace --check [-o OUT] FILE\n"
    "       tapewright-trace --test TESTS [--csv OUT] [-o OUT] FILE...\n";

int usageError(const char* why) {
    std::fprintf(stderr, "tapewright-trace: %s\n%s", why, USAGE);
    return EXIT_USAGE;
}

// A count of displays, 1 to 18446744073709551615 in decimal digits (a run counts its
// displays in 64 bits).
bool parseCount(const char* text, uint64_t* out) {
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno != 0 || value == 0) return false;
    *out = value;
    return true;
}

// Why FILE was not read, as one line on stderr.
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

enum Mode { MODE_RUN, MODE_TOKENS, MODE_CHECK, MODE_HTML, MODE_CONFIGS };

}  // namespace

int main(int argc, char** argv) {
    if (asksForTests(argc, argv)) return runTestCommand(argc, argv, USAGE);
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
                return usageError("--max-displays needs a whole number from 1 to 18446744073709551615");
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
    // Read as a load reads it: only a regular file, never waiting on a FIFO or a device.
    platform::FileStart file;
    if (!platform::readFileStart(path, LOAD_READ_LIMIT, file)) {
        reportUnread(path, file);
        return EXIT_USAGE;
    }
    // The output would take the machine's place.
    if (outPath != nullptr && platform::sameFile(path, outPath)) {
        std::fprintf(stderr, "tapewright-trace: -o %s names FILE itself; the output would destroy it\n",
                     outPath);
        return EXIT_USAGE;
    }
    platform::ReplacingOutput output;
    int error = 0;
    if (outPath != nullptr && !platform::beginOutput(outPath, output, error)) {
        std::fprintf(stderr, "tapewright-trace: cannot write %s: %s\n", outPath,
                     platform::errorText(error).c_str());
        return EXIT_USAGE;
    }

    prepareStdout();
    int status = EXIT_HALTED;
    switch (mode) {
        case MODE_RUN: status = traceRun(file.bytes, run); break;
        case MODE_TOKENS: status = printTokens(file.bytes, run.utf8); break;
        case MODE_CHECK: status = checkMachine(path, file.bytes, file.size); break;
        case MODE_HTML: status = writeBrowserPage(file.bytes, path); break;
        case MODE_CONFIGS: status = printConfigurations(file.bytes, run.maxDisplays, run.utf8); break;
    }
    flushLines();
    // Output that did not come out whole (the page not built) leaves OUT as it was.
    const bool complete = status != EXIT_USAGE;
    if (outPath != nullptr) {
        const bool replacing = !output.temporary.empty();
        if (!platform::finishOutput(output, complete, error)) {
            std::fprintf(stderr, "tapewright-trace: writing %s failed: %s%s\n", outPath,
                         platform::errorText(error).c_str(), replacing ? "; it is left as it was" : "");
            return EXIT_USAGE;
        }
    } else if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("tapewright-trace: writing the output failed\n", stderr);
        return EXIT_USAGE;
    }
    return status;
}
