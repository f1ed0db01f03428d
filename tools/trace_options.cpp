// The trace tool's command line.
#include "tools/trace_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/language.h"

namespace {

const char USAGE[] =
    "usage: tapewright-trace [--pages] [--status] [--utf8] [--max-displays N] [-o OUT] FILE\n"
    "       tapewright-trace --tokens [--utf8] [-o OUT] FILE\n"
    "       tapewright-trace --configs [--utf8] [--max-displays N] [-o OUT] FILE\n"
    "       tapewright-trace --check [--lang ja|en] [-o OUT] FILE\n"
    "       tapewright-trace --html [--page PAGE] [-o OUT] FILE\n"
    "       tapewright-trace --test TESTS [--csv OUT] [-o OUT] FILE...\n"
    "       tapewright-trace --help | --version\n";

const char HELP[] =
    "\n"
    "Runs the machine in FILE on tapewright's own core, without a window, as the program\n"
    "loads and runs it, and prints what it does.\n"
    "\n"
    "Modes:\n"
    "  (none)      a run: one line per display, \"<phase> <pos>\", then \"end <halt|limit>\n"
    "              displays=<count> state=<state> value=<value> tape=<tape>\"\n"
    "  --tokens    the token list: \"<pos> TAB <text>\" per token, then \"count <count>\"\n"
    "  --configs   the configuration trace: the tape at the start and after each rule\n"
    "              application, in the program's own format\n"
    "  --check     what most often goes wrong in a machine, without running it:\n"
    "              \"FILE:LINE:COLUMN: error|warning: sentence\", in UTF-8, one line a\n"
    "              mistake, in Japanese or English (--lang)\n"
    "  --html      the browser page with FILE preloaded and its name as the title\n"
    "  --test      every test of the test file TESTS run on every FILE: a line\n"
    "              \"FILE:LINE: expected ..., got ...\" per failing test and \"FILE: k/n\n"
    "              passed\" per machine, in the order of the files, on every usable core\n"
    "              (docs/tests.md describes test files)\n"
    "\n"
    "Options:\n"
    "  --pages           each display's narrow and wide page, after a TAB each\n"
    "  --status          each display's narration and machine status, after a TAB each\n"
    "  --utf8            texts converted from code page 932 and printed as UTF-8\n"
    "  --max-displays N  stop a run after N displays, 1 to 18446744073709551615\n"
    "                    (default 1000000)\n"
    "  --page PAGE       the browser page that --html fills in; without it, the page\n"
    "                    named by the environment variable TAPEWRIGHT_PAGE, else\n"
    "                    tapewright.html in this program's own folder (bash scripts/web.sh\n"
    "                    builds it as build-web/tapewright.html)\n"
    "  --lang ja|en      the language of --check; without it, Japanese when the first of\n"
    "                    LC_ALL, LC_MESSAGES and LANG that is set begins with \"ja\" (as\n"
    "                    in LANG=ja_JP.UTF-8), else English. \"error\" and \"warning\"\n"
    "                    stay English in both\n"
    "  --csv OUT         with --test, a grade book in OUT: a row per machine and test\n"
    "                    (file, line, result, expected, got, rule applications), as -o\n"
    "                    writes its output\n"
    "  -o OUT            write the output to OUT instead of stdout (below)\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "\n"
    "Texts are escaped: printable ASCII as it is, a backslash as \\\\, every other byte as\n"
    "\\xHH (with --utf8, control characters alone). FILE must be a regular file.\n"
    "\n"
    "Output with -o OUT: OUT takes the output only once it is complete, so a run that\n"
    "fails or is interrupted leaves OUT as it was. By the kind of OUT:\n"
    "  - no such file yet: made, as the shell's \">\" would make it\n"
    "  - a regular file: a temporary file beside it, with its permission bits, owner\n"
    "    and group, replaces it\n"
    "  - a file with several hard links, or one that a new file cannot stand in for\n"
    "    (another owner, a folder you may not write): written through in place, the\n"
    "    output kept apart until it is complete\n"
    "  - a symbolic link: followed to the file it names, dangling or not\n"
    "  - a device or a FIFO: written as the output comes\n"
    "  - a file you may not write, a new file in a folder you may not write, a folder,\n"
    "    a folder that does not exist: refused, as the shell's \">\" refuses it\n"
    "  - FILE itself, by any name: refused before anything is written\n"
    "SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the temporary file before the tool ends\n"
    "as the signal ends it (not on Windows). A write that fails (a full disk, a closed\n"
    "pipe) ends the run at once.\n"
    "\n"
    "Exit status: 0 a halt, a check that finds nothing, or tests that all pass; 1 a check\n"
    "that finds warnings only, or a test that fails; 3 a run stopped by --max-displays;\n"
    "4 a check that finds errors; 2 a FILE or TESTS that cannot be read, a TESTS with\n"
    "errors, an OUT that cannot be written, a failed write or a usage mistake.\n";

// Tells the mistake with the usage; returns -1, takeOption's word for it.
int mistake(const char* why) {
    std::fprintf(stderr, "tapewright-trace: %s\n%s", why, USAGE);
    return -1;
}

bool refused(const char* why) {
    mistake(why);
    return false;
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

struct ModeName {
    const char* option;
    Mode mode;
};
const ModeName MODES[] = {{"--tokens", Mode::TOKENS}, {"--check", Mode::CHECK}, {"--html", Mode::HTML},
                          {"--configs", Mode::CONFIGS}, {"--test", Mode::TEST}};

// The options that name one file each.
struct FileOption {
    const char* option;
    const char* TraceOptions::*field;
    const char* mistake;
};
const FileOption FILE_OPTIONS[] = {{"-o", &TraceOptions::outPath, "-o needs one OUT file"},
                                   {"--page", &TraceOptions::pagePath, "--page needs one PAGE file"},
                                   {"--csv", &TraceOptions::csvPath, "--csv needs one OUT file"}};

// --test and its TESTS; returns the words taken, as takeOption does.
int takeTests(const char* value, TraceOptions& options) {
    if (value == nullptr) return mistake("--test needs one TESTS file");
    options.testsPath = value;
    return 2;
}

struct Flag {
    const char* option;
    bool RunOptions::*field;
};
const Flag FLAGS[] = {{"--pages", &RunOptions::pages}, {"--status", &RunOptions::status}, {"--utf8", &RunOptions::utf8}};

// The option at argv[i] with the word after it, when it takes one; returns how many
// words it took, 0 for Parsed::HELP or VERSION (in parsed), -1 after a mistake.
int takeOption(int argc, char** argv, int i, TraceOptions& options, bool& countGiven, Parsed& parsed) {
    const char* arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "--version") == 0) {
        parsed = arg[2] == 'h' ? Parsed::HELP : Parsed::VERSION;
        return 0;
    }
    for (const Flag& flag : FLAGS) {
        if (std::strcmp(arg, flag.option) != 0) continue;
        options.run.*flag.field = true;
        return 1;
    }
    if (std::strcmp(arg, "--max-displays") == 0) {
        if (value == nullptr || !parseCount(value, &options.run.maxDisplays)) {
            return mistake("--max-displays needs a whole number from 1 to 18446744073709551615");
        }
        countGiven = true;
        return 2;
    }
    if (std::strcmp(arg, "--lang") == 0) {
        if (value == nullptr || !languageOfCode(value, &options.language)) return mistake("--lang takes ja or en");
        return 2;
    }
    for (const FileOption& file : FILE_OPTIONS) {
        if (std::strcmp(arg, file.option) != 0) continue;
        const char*& slot = options.*file.field;
        if (value == nullptr || slot != nullptr) return mistake(file.mistake);
        slot = value;
        return 2;
    }
    for (const ModeName& name : MODES) {
        if (std::strcmp(arg, name.option) != 0) continue;
        if (options.mode != Mode::RUN) return mistake("give one of --tokens, --check, --html, --configs and --test");
        options.mode = name.mode;
        return name.mode == Mode::TEST ? takeTests(value, options) : 1;
    }
    if (arg[0] == '-' && arg[1] == '-') return mistake("unknown option");
    if (options.path == nullptr) options.path = arg;
    options.paths.push_back(arg);
    return 1;
}

// The options that belong to some modes only.
bool modeFits(const TraceOptions& options, bool countGiven) {
    const Mode mode = options.mode;
    if (mode != Mode::RUN && (options.run.pages || options.run.status)) {
        return refused("--pages and --status belong to a run");
    }
    if ((mode == Mode::TOKENS || mode == Mode::CHECK || mode == Mode::HTML) && countGiven) {
        return refused("--max-displays belongs to a run or --configs");
    }
    if ((mode == Mode::HTML || mode == Mode::CHECK) && options.run.utf8) {
        return refused("--utf8 belongs to a run, --tokens or --configs");
    }
    if (mode != Mode::HTML && options.pagePath != nullptr) return refused("--page belongs to --html");
    if (mode == Mode::TEST && (countGiven || options.run.utf8)) {
        return refused("--max-displays and --utf8 belong to a run or --configs");
    }
    if (mode != Mode::TEST && options.csvPath != nullptr) return refused("--csv belongs to --test");
    if (mode != Mode::TEST && options.paths.size() > 1) return refused("give one FILE");
    return true;
}

int printed(const char* text) {
    std::fputs(text, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? EXIT_HALTED : EXIT_USAGE;
}

}  // namespace

Parsed parseOptions(int argc, char** argv, TraceOptions& options) {
    bool countGiven = false;
    Parsed parsed = Parsed::RUN;
    options.language = languageOfEnvironment();
    for (int i = 1; i < argc;) {
        const int took = takeOption(argc, argv, i, options, countGiven, parsed);
        if (took < 0) return Parsed::MISTAKE;
        if (took == 0) return parsed;
        i += took;
    }
    const bool fits = options.path != nullptr ? modeFits(options, countGiven) : refused("no FILE given");
    return fits ? Parsed::RUN : Parsed::MISTAKE;
}

int printHelp() {
    std::fputs(USAGE, stdout);
    return printed(HELP);
}

int printVersion() { return printed("tapewright-trace " TAPEWRIGHT_VERSION "\n"); }
