// The trace tool's command line: its modes and options, the usage on a mistake, and
// --help and --version.
#pragma once

#include <vector>

#include "i18n/catalog.h"
#include "tools/trace_run.h"

enum class Mode { RUN, TOKENS, CHECK, HTML, CONFIGS, TEST, DOT };

struct TraceOptions {
    Mode mode = Mode::RUN;
    RunOptions run;
    const char* path = nullptr;      // FILE, the first when --test takes several
    std::vector<const char*> paths;  // every FILE
    const char* testsPath = nullptr; // --test TESTS
    const char* csvPath = nullptr;   // --csv OUT
    const char* outPath = nullptr;   // -o OUT
    const char* pagePath = nullptr;  // --page PAGE
    const char* pageTestsPath = nullptr;  // --tests TESTS, of --html
    // Of every message: --lang, else the locale's (languageOfEnvironment).
    Language language = Language::ENGLISH;
};

// What the command line asks for.
enum class Parsed { RUN, HELP, VERSION, MISTAKE };

// Reads argv into options. A mistake is told on stderr with the usage, in the language
// of --lang wherever it stands.
Parsed parseOptions(int argc, char** argv, TraceOptions& options);

// The usage, every mode and option, how the language is chosen and what -o does with
// each kind of target, on stdout, in language; returns the exit status, 0, or
// EXIT_USAGE when stdout cannot take it.
int printHelp(Language language);
// "tapewright-trace VERSION" on stdout; the exit status as printHelp.
int printVersion();
