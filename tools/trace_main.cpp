// tapewright-trace: runs, tokenizes or checks a machine file from the command line,
// prints its configuration trace, writes the browser page with it preloaded, or runs a
// test file on machine files.
#include <cstdio>
#include <string>

#include "machine/program_text.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "tools/check_report.h"
#include "tools/html_page.h"
#include "tools/line_output.h"
#include "tools/test_command.h"
#include "tools/trace_messages.h"
#include "tools/trace_options.h"
#include "tools/trace_run.h"

namespace {

int runMode(const TraceOptions& options, const platform::FileStart& file, const std::string& page,
            LineOutput& out) {
    switch (options.mode) {
        case Mode::RUN: return traceRun(file.bytes, options.run, out);
        case Mode::TOKENS: return printTokens(file.bytes, options.run.utf8, out);
        case Mode::CHECK: return reportMistakes(options.path, file.bytes, file.size, options.language, out);
        case Mode::HTML: out.write(page); return EXIT_HALTED;
        case Mode::CONFIGS: return printConfigurations(file.bytes, options.run.maxDisplays, options.run.utf8, out);
        case Mode::TEST: break;  // runTests reads its files itself
    }
    return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    TraceOptions options;
    switch (parseOptions(argc, argv, options)) {
        case Parsed::HELP: return printHelp();
        case Parsed::VERSION: return printVersion();
        case Parsed::MISTAKE: return EXIT_USAGE;
        case Parsed::RUN: break;
    }
    if (options.mode == Mode::TEST) return runTests(options);
    // Read as a load reads it: only a regular file, never waiting on a FIFO or a device.
    platform::FileStart file;
    if (!platform::readFileStart(options.path, LOAD_READ_LIMIT, file)) {
        reportUnread(options.path, file);
        return EXIT_USAGE;
    }
    // The output would take the machine's place.
    if (options.outPath != nullptr && platform::sameFile(options.path, options.outPath)) {
        std::fprintf(stderr, "tapewright-trace: -o %s names FILE itself; the output would destroy it\n",
                     options.outPath);
        return EXIT_USAGE;
    }
    // The page before the output, so that a missing page leaves OUT as it was.
    std::string page;
    if (options.mode == Mode::HTML &&
        !makeBrowserPage(findBrowserPage(options.pagePath), file.bytes, options.path, page)) {
        return EXIT_USAGE;
    }
    platform::Output output;
    int error = 0;
    if (options.outPath != nullptr && !output.open(options.outPath, error)) {
        std::fprintf(stderr, "tapewright-trace: cannot write %s: %s\n", options.outPath,
                     platform::errorText(error).c_str());
        return EXIT_USAGE;
    }
    LineOutput out(output);
    const int status = runMode(options, file, page, out);
    return endOutput(output, out, options.outPath, status);
}
