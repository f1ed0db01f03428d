// tapewright-trace --test: the machines are graded by workers, one per usable core up to
// the number of files, each taking the next file in turn; the main thread prints each
// machine's lines and grade book rows as soon as it and every file before it is graded,
// so that the output keeps the order of the files whatever order they finish in.
#include "tools/test_command.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machine/program_text.h"
#include "platform/platform.h"
#include "tools/machine_tests.h"
#include "tools/trace_output.h"
#include "tools/trace_run.h"

namespace {

constexpr int EXIT_ALL_PASSED = 0;
constexpr int EXIT_SOME_FAILED = 1;
// A test file may be long, but not without bound: it is read whole.
constexpr std::size_t TEST_FILE_LIMIT = 8u << 20;

const char NO_RULES[] = "no \"//\" ends the rules";

struct Options {
    const char* tests = nullptr;
    const char* csv = nullptr;
    const char* out = nullptr;
    std::vector<const char*> files;
};

// Why a file was not read, as the tool says it in every mode.
std::string whyUnread(const platform::FileStart& file) {
    switch (file.fault) {
        case platform::FileFault::NOT_REGULAR: {
            const char* kind = file.kind == platform::FileKind::FOLDER   ? "a folder"
                               : file.kind == platform::FileKind::DEVICE ? "a device"
                               : file.kind == platform::FileKind::PIPE   ? "a pipe (FIFO)"
                               : file.kind == platform::FileKind::SOCKET ? "a socket"
                                                                         : "a special file";
            return std::string("it is ") + kind + ", not a regular file";
        }
        case platform::FileFault::NO_ANSWER: return "it did not answer";
        default: return platform::errorText(file.error);
    }
}

bool takeValue(int argc, char** argv, int& i, const char*& value) {
    if (i + 1 >= argc || value != nullptr) return false;
    value = argv[++i];
    return true;
}

bool refuse(std::string& why, const char* text) {
    why = text;
    return false;
}

// The options of --test; false with why set for a usage error.
bool readOptions(int argc, char** argv, Options& options, std::string& why) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--test") == 0) {
            if (!takeValue(argc, argv, i, options.tests)) return refuse(why, "--test needs one TESTS file");
        } else if (std::strcmp(arg, "--csv") == 0) {
            if (!takeValue(argc, argv, i, options.csv)) return refuse(why, "--csv needs one OUT file");
        } else if (std::strcmp(arg, "-o") == 0) {
            if (!takeValue(argc, argv, i, options.out)) return refuse(why, "-o needs one OUT file");
        } else if (arg[0] == '-' && arg[1] == '-') {
            return refuse(why, "--test takes only --csv and -o");
        } else {
            options.files.push_back(arg);
        }
    }
    if (options.files.empty()) return refuse(why, "--test needs at least one FILE");
    return true;
}

// An output may replace neither the test file, nor a machine, nor the other output.
bool outputsAreSafe(const Options& options) {
    for (const char* output : {options.out, options.csv}) {
        if (output == nullptr) continue;
        std::vector<const char*> inputs = options.files;
        inputs.push_back(options.tests);
        if (output == options.csv && options.out != nullptr) inputs.push_back(options.out);
        for (const char* input : inputs) {
            if (platform::sameFile(input, output)) {
                std::fprintf(stderr, "tapewright-trace: %s names %s itself; the output would destroy it\n",
                             output, input);
                return false;
            }
        }
    }
    return true;
}

// The test file read and parsed; false when it cannot be used, its errors printed.
bool readTests(const char* path, TestFile& tests) {
    platform::FileStart file;
    if (!platform::readFileStart(path, TEST_FILE_LIMIT, file)) {
        std::fprintf(stderr, "tapewright-trace: cannot open %s: %s\n", path, whyUnread(file).c_str());
        return false;
    }
    if (file.size > file.bytes.size()) {
        std::fprintf(stderr, "tapewright-trace: %s holds %llu bytes; a test file may hold at most %llu\n", path,
                     static_cast<unsigned long long>(file.size), static_cast<unsigned long long>(TEST_FILE_LIMIT));
        return false;
    }
    tests = parseTestFile(file.bytes);
    for (const TestFileError& error : tests.errors) {
        std::fprintf(stderr, "%s:%ld:%ld: %s\n", path, error.line, error.column, error.text.c_str());
    }
    return tests.errors.empty();
}

struct MachineGrade {
    bool read = false;
    std::string unread;      // why the file was not read
    bool hasRules = false;   // its text has a marker
    std::vector<TestOutcome> outcomes;
};

MachineGrade gradeMachine(const char* path, const TestFile& tests) {
    MachineGrade grade;
    platform::FileStart file;
    grade.read = platform::readFileStart(path, LOAD_READ_LIMIT, file);
    if (!grade.read) {
        grade.unread = whyUnread(file);
        return grade;
    }
    std::string rules;
    grade.hasRules = machineRules(file.bytes, rules);
    if (!grade.hasRules) return grade;
    for (const MachineTest& test : tests.tests) grade.outcomes.push_back(runTest(rules, test));
    return grade;
}

// The machines graded by workers, handed to the main thread in the order of the files.
class Grading {
public:
    Grading(const Options& options, const TestFile& tests)
        : options_(options), tests_(tests), grades_(options.files.size()), done_(options.files.size(), false) {
        const std::size_t workers = std::min<std::size_t>(platform::usableCores(), options.files.size());
        for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
    }
    ~Grading() {
        for (std::thread& worker : workers_) worker.join();
    }
    Grading(const Grading&) = delete;
    Grading& operator=(const Grading&) = delete;

    // The grade of file i, once it is done.
    MachineGrade take(std::size_t i) {
        std::unique_lock<std::mutex> lock(mutex_);
        graded_.wait(lock, [&] { return done_[i]; });
        return std::move(grades_[i]);
    }

private:
    void work() {
        for (std::size_t i = next_++; i < options_.files.size(); i = next_++) {
            MachineGrade grade = gradeMachine(options_.files[i], tests_);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                grades_[i] = std::move(grade);
                done_[i] = true;
            }
            graded_.notify_all();
        }
    }

    const Options& options_;
    const TestFile& tests_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable graded_;
    std::vector<MachineGrade> grades_;
    std::vector<bool> done_;
    std::vector<std::thread> workers_;
};

// A field of RFC 4180: in double quotes, with each quote doubled, when it holds a comma,
// a quote or a line end.
void appendCsvField(std::string& out, const std::string& field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void appendCsvRow(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) out += ',';
        appendCsvField(out, fields[i]);
    }
    out += "\r\n";
}

// Prints what one machine did and adds its rows; returns its exit status.
int report(const char* path, const MachineGrade& grade, const TestFile& tests, std::string& csv) {
    const std::size_t count = tests.tests.size();
    std::size_t passed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const MachineTest& test = tests.tests[i];
        const std::string expected = expectationText(test);
        std::string result = "fail";
        std::string got = grade.read ? NO_RULES : "cannot open it: " + grade.unread;
        std::string applications;
        if (!grade.read) result = "error";
        if (grade.hasRules) {
            const TestOutcome& outcome = grade.outcomes[i];
            result = outcome.passed ? "pass" : "fail";
            got = outcome.got;
            applications = std::to_string(outcome.applications);
            passed += outcome.passed;
            if (!outcome.passed) {
                writeLine(std::string(path) + ":" + std::to_string(test.line) + ": expected " + expected + ", got " + got);
            }
        }
        appendCsvRow(csv, {path, std::to_string(test.line), result, expected, got, applications});
    }
    if (!grade.read) {
        flushLines();
        std::fflush(stdout);
        std::fprintf(stderr, "tapewright-trace: cannot open %s: %s\n", path, grade.unread.c_str());
        return EXIT_USAGE;
    }
    if (!grade.hasRules) {
        writeLine(std::string(path) + ": error: " + NO_RULES +
                  ", so no test's tape can follow them; end the last rule's \"/\" with one more \"/\"");
    }
    writeLine(std::string(path) + ": " + std::to_string(passed) + "/" + std::to_string(count) + " passed");
    return passed == count ? EXIT_ALL_PASSED : EXIT_SOME_FAILED;
}

}  // namespace

bool asksForTests(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--test") == 0) return true;
    }
    return false;
}

int runTestCommand(int argc, char** argv, const char* usage) {
    Options options;
    std::string why;
    if (!readOptions(argc, argv, options, why)) {
        std::fprintf(stderr, "tapewright-trace: %s\n%s", why.c_str(), usage);
        return EXIT_USAGE;
    }
    TestFile tests;
    if (!readTests(options.tests, tests) || !outputsAreSafe(options)) return EXIT_USAGE;
    platform::ReplacingOutput output;
    int error = 0;
    if (options.out != nullptr && !platform::beginOutput(options.out, output, error)) {
        std::fprintf(stderr, "tapewright-trace: cannot write %s: %s\n", options.out, platform::errorText(error).c_str());
        return EXIT_USAGE;
    }
    prepareStdout();
    std::string csv = "file,line,result,expected,got,applications\r\n";
    int status = EXIT_ALL_PASSED;
    {
        Grading grading(options, tests);
        for (std::size_t i = 0; i < options.files.size(); ++i) {
            status = std::max(status, report(options.files[i], grading.take(i), tests, csv));
        }
    }
    flushLines();
    if (options.out != nullptr && !platform::finishOutput(output, true, error)) {
        std::fprintf(stderr, "tapewright-trace: writing %s failed: %s\n", options.out, platform::errorText(error).c_str());
        return EXIT_USAGE;
    }
    if (options.out == nullptr && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
        std::fputs("tapewright-trace: writing the output failed\n", stderr);
        return EXIT_USAGE;
    }
    if (options.csv != nullptr && !platform::writeReplacing(options.csv, csv, error)) {
        std::fprintf(stderr, "tapewright-trace: cannot write %s: %s\n", options.csv, platform::errorText(error).c_str());
        return EXIT_USAGE;
    }
    return status;
}
