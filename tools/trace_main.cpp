// tapewright-trace: runs, tokenizes or checks a machine file from the command line,
// prints its configuration trace or its state diagram, writes the browser page with it
// preloaded, or runs a test file on machine files.
#include <string>
#include <vector>

#include "machine/program_text.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "tools/check_report.h"
#include "tools/html_page.h"
#include "tools/line_output.h"
#include "tools/state_dot.h"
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
        case Mode::DOT: return printDot(file.bytes, out);
        case Mode::TEST: break;  // runTests reads its files itself
    }
    return EXIT_USAGE;
}

// The page of --html, with the test file of --tests when given.
bool makePage(const TraceOptions& options, const platform::FileStart& file, std::string& page) {
    TestFile tests;
    std::vector<unsigned char> testBytes;
    const bool withTests = options.pageTestsPath != nullptr;
    if (withTests && !readTests(options.pageTestsPath, options.language, tests, testBytes)) return false;
    return makeBrowserPage(findBrowserPage(options.pagePath), file.bytes, options.path,
                           withTests ? &testBytes : nullptr, options.language, page);
}

}  // namespace

int main(int argc, char** argv) {
    TraceOptions options;
    switch (parseOptions(argc, argv, options)) {
        case Parsed::HELP: return printHelp(options.language);
        case Parsed::VERSION: return printVersion();
        case Parsed::MISTAKE: return EXIT_USAGE;
        case Parsed::RUN: break;
    }
    if (options.mode == Mode::TEST) return runTests(options);
    // Read as a load reads it: only a regular file, never waiting on a FIFO or a device.
    platform::FileStart file;
    if (!platform::readFileStart(options.path, LOAD_READ_LIMIT, file)) {
        reportUnread(options.path, file, options.language);
        return EXIT_USAGE;
    }
    // The output would take the machine's place, or the tests'.
    if (options.outPath != nullptr && platform::sameFile(options.path, options.outPath)) {
        tell(options.language, MessageId::TRACE_OUTPUT_ONTO_FILE, {{"output", pathText(options.outPath)}});
        return EXIT_USAGE;
    }
    if (options.outPath != nullptr && options.pageTestsPath != nullptr &&
        platform::sameFile(options.pageTestsPath, options.outPath)) {
        tell(options.language, MessageId::TRACE_OUTPUT_ONTO_INPUT,
             {{"output", pathText(options.outPath)}, {"input", pathText(options.pageTestsPath)}});
        return EXIT_USAGE;
    }
    // The page before the output, so that a missing page or a test file with errors
    // leaves OUT as it was.
    std::string page;
    if (options.mode == Mode::HTML && !makePage(options, file, page)) return EXIT_USAGE;
    platform::Output output;
    int error = 0;
    if (options.outPath != nullptr && !output.open(options.outPath, error)) {
        tell(options.language, MessageId::TRACE_OUTPUT_CANNOT_WRITE,
             {{"path", pathText(options.outPath)}, {"reason", platform::errorText(error)}});
        return EXIT_USAGE;
    }
    LineOutput out(output);
    const int status = runMode(options, file, page, out);
    return endOutput(output, out, options.outPath, status, options.language);
}
