// The trace tool's command line.
#include "tools/trace_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/language.h"

namespace {

// Tells the mistake with the usage, in the language of the run; returns -1,
// takeOption's word for it.
int mistake(const TraceOptions& options, MessageId why, std::initializer_list<MessageArg> args = {}) {
    // Needs options.language already set, which parseOptions does before it takes the first
    // option.
    std::fprintf(stderr, "tapewright-trace: %s\n%s\n", text(options.language, why, args).c_str(),
                 text(options.language, MessageId::TRACE_USAGE).c_str());
    return -1;
}

// Turns a mistake into the false that modeFits returns; mistake's own -1 would convert to true.
bool refused(const TraceOptions& options, MessageId why) {
    mistake(options, why);
    return false;
}

// A count of displays, 1 to 18446744073709551615 in decimal digits (a run counts its
// displays in 64 bits).
bool parseCount(const char* text, uint64_t* out) {
    // strtoull would skip leading spaces and take a sign, reading "-1" as 18446744073709551615, so
    // the first character must be a digit.
    if (*text < '0' || *text > '9') return false;
    // strtoull sets errno on overflow but never clears it; an old error would refuse a good count.
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    // "12x" stops at the x, 18446744073709551616 sets errno, and "0" gives zero: each is refused
    // with *out untouched.
    if (*end != '\0' || errno != 0 || value == 0) return false;
    *out = value;
    return true;
}

struct ModeName {
    const char* option;
    Mode mode;
};
// Mode::RUN has no entry, because takeOption reads it as no mode chosen yet.
const ModeName MODES[] = {{"--tokens", Mode::TOKENS}, {"--check", Mode::CHECK}, {"--html", Mode::HTML},
                          {"--configs", Mode::CONFIGS}, {"--test", Mode::TEST},
                          {"--dot", Mode::DOT}};

// The options that name one file each, with the name the usage gives it.
struct FileOption {
    const char* option;
    // A pointer to member lets takeFile fill whichever field the option names; null there means
    // not given yet.
    const char* TraceOptions::*field;
    const char* file;
};
// --test is in MODES too: that table sets the mode, this one takes its file.
const FileOption FILE_OPTIONS[] = {{"-o", &TraceOptions::outPath, "OUT"},
                                   {"--page", &TraceOptions::pagePath, "PAGE"},
                                   {"--tests", &TraceOptions::pageTestsPath, "TESTS"},
                                   {"--csv", &TraceOptions::csvPath, "OUT"},
                                   {"--test", &TraceOptions::testsPath, "TESTS"}};
// The other options that take the word after them.
const char* const VALUE_OPTIONS[] = {"--max-displays", "--lang"};

// Must agree with takeOption on which options take a second word, or languageOfWords falls out of
// step with the real parse.
bool takesValue(const char* arg) {
    for (const FileOption& file : FILE_OPTIONS) {
        if (std::strcmp(arg, file.option) == 0) return true;
    }
    for (const char* option : VALUE_OPTIONS) {
        if (std::strcmp(arg, option) == 0) return true;
    }
    return false;
}

// The language of the run: the last valid --lang wherever it stands, so that a mistake
// before it is told in it too; else the locale's.
Language languageOfWords(int argc, char** argv) {
    Language language = languageOfEnvironment();
    // Stops before the last word, since a --lang there has no value after it.
    for (int i = 1; i + 1 < argc; ++i) {
        // A bad code is not told here; takeOption refuses it when the parse reaches it.
        if (std::strcmp(argv[i], "--lang") == 0) languageOfCode(argv[i + 1], &language);
        // Skips the value, so that in "-o --lang x" the word --lang is a file name and not an
        // option.
        if (takesValue(argv[i])) ++i;
    }
    return language;
}

// The file that a FILE_OPTIONS option names; returns the words taken, as takeOption does.
int takeFile(const FileOption& file, const char* value, TraceOptions& options) {
    const char*& slot = options.*file.field;
    // A missing word and a second use get the same message: "-o a -o b" ends at the second -o. The
    // word itself may start with a dash.
    if (value == nullptr || slot != nullptr) {
        return mistake(options, MessageId::TRACE_MISTAKE_NEEDS_FILE, {{"option", file.option}, {"file", file.file}});
    }
    slot = value;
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
        // The third character is enough to tell the two apart: 'h' or 'v'.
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
            return mistake(options, MessageId::TRACE_MISTAKE_MAX_DISPLAYS);
        }
        // Remembered apart from the count, so that modeFits can refuse the option whatever its
        // value.
        countGiven = true;
        return 2;
    }
    if (std::strcmp(arg, "--lang") == 0) {
        // Only checks the code: languageOfWords has already settled the run's language, so this
        // copy is dropped.
        Language language = options.language;
        if (value == nullptr || !languageOfCode(value, &language)) return mistake(options, MessageId::TRACE_MISTAKE_LANGUAGE);
        return 2;
    }
    for (const ModeName& name : MODES) {
        if (std::strcmp(arg, name.option) != 0) continue;
        // Also refuses the same mode given twice.
        if (options.mode != Mode::RUN) return mistake(options, MessageId::TRACE_MISTAKE_ONE_MODE);
        options.mode = name.mode;
        // --test goes on to the FILE_OPTIONS loop below, which stores its file and returns 2.
        if (name.mode != Mode::TEST) return 1;
    }
    for (const FileOption& file : FILE_OPTIONS) {
        if (std::strcmp(arg, file.option) == 0) return takeFile(file, value, options);
    }
    // Only two dashes make an unknown option; any other word left here is a machine file.
    if (arg[0] == '-' && arg[1] == '-') return mistake(options, MessageId::TRACE_MISTAKE_UNKNOWN_OPTION, {{"option", arg}});
    // path keeps the first file, for the modes that read one; paths collects them all for --test.
    if (options.path == nullptr) options.path = arg;
    options.paths.push_back(arg);
    return 1;
}

// The options that belong to some modes only.
bool modeFits(const TraceOptions& options, bool countGiven) {
    // The first check that fails is the only one told: --html with both --max-displays 5 and
    // --utf8 reports the count.
    const Mode mode = options.mode;
    if (mode != Mode::RUN && (options.run.pages || options.run.status)) {
        return refused(options, MessageId::TRACE_MISTAKE_PAGES_STATUS);
    }
    // Mode::TEST is left out because it has its own message further down.
    if ((mode == Mode::TOKENS || mode == Mode::CHECK || mode == Mode::HTML || mode == Mode::DOT) && countGiven) {
        return refused(options, MessageId::TRACE_MISTAKE_MAX_DISPLAYS_MODE);
    }
    if ((mode == Mode::HTML || mode == Mode::CHECK || mode == Mode::DOT) && options.run.utf8) {
        return refused(options, MessageId::TRACE_MISTAKE_UTF8_MODE);
    }
    if (mode != Mode::HTML && options.pagePath != nullptr) return refused(options, MessageId::TRACE_MISTAKE_PAGE_MODE);
    if (mode != Mode::HTML && options.pageTestsPath != nullptr) {
        return refused(options, MessageId::TRACE_MISTAKE_TESTS_MODE);
    }
    if (mode == Mode::TEST && (countGiven || options.run.utf8)) {
        return refused(options, MessageId::TRACE_MISTAKE_TEST_MODE);
    }
    if (mode != Mode::TEST && options.csvPath != nullptr) return refused(options, MessageId::TRACE_MISTAKE_CSV_MODE);
    // paths can be judged only after the whole command line is read, since --test may follow the
    // files.
    if (mode != Mode::TEST && options.paths.size() > 1) return refused(options, MessageId::TRACE_MISTAKE_ONE_FILE);
    return true;
}

int printed(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    // Flushing here brings a failed write to light while it can still change the exit status;
    // ferror also catches one from fputs.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? EXIT_HALTED : EXIT_USAGE;
}

}  // namespace

// Settles the language first, then takes the words from left to right, and checks how they fit
// together only at the end, because options may come in any order.
Parsed parseOptions(int argc, char** argv, TraceOptions& options) {
    bool countGiven = false;
    Parsed parsed = Parsed::RUN;
    options.language = languageOfWords(argc, argv);
    for (int i = 1; i < argc;) {
        const int took = takeOption(argc, argv, i, options, countGiven, parsed);
        if (took < 0) return Parsed::MISTAKE;
        // Help or version ends the parse at once: later words are not looked at and no file is
        // needed, but a mistake before it still wins.
        if (took == 0) return parsed;
        i += took;
    }
    // Without a file modeFits is not called, so just one mistake is told.
    const bool fits = options.path != nullptr ? modeFits(options, countGiven)
                                              : refused(options, MessageId::TRACE_MISTAKE_NO_FILE);
    return fits ? Parsed::RUN : Parsed::MISTAKE;
}

int printHelp(Language language) {
    std::string help = text(language, MessageId::TRACE_USAGE) + "\n";
    for (MessageId section : {MessageId::TRACE_HELP_ABOUT, MessageId::TRACE_HELP_MODES, MessageId::TRACE_HELP_OPTIONS,
                              MessageId::TRACE_HELP_LANGUAGE, MessageId::TRACE_HELP_TEXTS, MessageId::TRACE_HELP_OUTPUT,
                              MessageId::TRACE_HELP_EXIT}) {
        help += "\n" + text(language, section) + "\n";
    }
    return printed(help);
}

// The macro has to be a string literal, as it is joined to its neighbours at compile time.
int printVersion() { return printed("tapewright-trace " TAPEWRIGHT_VERSION "\n"); }
