// tapewright-trace --test: the machines are graded by workers, one per usable core up to
// the number of files, each taking the next file in turn; the main thread prints each
// machine's lines and grade book rows as soon as it and every file before it is graded,
// so that the output keeps the order of the files whatever order they finish in.
#include "tools/test_command.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machine/program_text.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "tools/line_output.h"
#include "tools/machine_tests.h"
#include "tools/trace_messages.h"
#include "tools/trace_run.h"

namespace {

constexpr int EXIT_ALL_PASSED = 0;
constexpr int EXIT_SOME_FAILED = 1;
// A test file may be long, but not without bound: it is read whole.
constexpr std::size_t TEST_FILE_LIMIT = 8u << 20;

const char NO_RULES[] = "no \"//\" ends the rules";

// An output may replace neither the test file, nor a machine, nor the other output.
bool outputsAreSafe(const TraceOptions& options) {
    for (const char* output : {options.outPath, options.csvPath}) {
        if (output == nullptr) continue;
        std::vector<const char*> inputs = options.paths;
        inputs.push_back(options.testsPath);
        if (output == options.csvPath && options.outPath != nullptr) inputs.push_back(options.outPath);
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
        reportUnread(path, file);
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
    platform::FileStart unread;  // why the file was not read
    bool hasRules = false;   // its text has a marker
    std::vector<TestOutcome> outcomes;
};

MachineGrade gradeMachine(const char* path, const TestFile& tests) {
    MachineGrade grade;
    platform::FileStart file;
    grade.read = platform::readFileStart(path, LOAD_READ_LIMIT, file);
    if (!grade.read) {
        grade.unread = std::move(file);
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
    Grading(const std::vector<const char*>& paths, const TestFile& tests)
        : paths_(paths), tests_(tests), grades_(paths.size()), done_(paths.size(), false) {
        const std::size_t workers = std::min<std::size_t>(platform::usableCores(), paths.size());
        for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
    }
    // Takes no more files, and waits for the workers to finish the ones they have.
    ~Grading() {
        next_ = paths_.size();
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
        for (std::size_t i = next_++; i < paths_.size(); i = next_++) {
            MachineGrade grade = gradeMachine(paths_[i], tests_);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                grades_[i] = std::move(grade);
                done_[i] = true;
            }
            graded_.notify_all();
        }
    }

    const std::vector<const char*>& paths_;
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

// Writes what one machine did and adds its rows; returns its exit status.
int report(const char* path, const MachineGrade& grade, const TestFile& tests, LineOutput& out, std::string& csv) {
    const std::size_t count = tests.tests.size();
    std::size_t passed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const MachineTest& test = tests.tests[i];
        const std::string expected = expectationText(test);
        std::string result = "fail";
        std::string got = grade.read ? NO_RULES : "cannot open it: " + unreadReason(grade.unread);
        std::string applications;
        if (!grade.read) result = "error";
        if (grade.hasRules) {
            const TestOutcome& outcome = grade.outcomes[i];
            result = outcome.passed ? "pass" : "fail";
            got = outcome.got;
            applications = std::to_string(outcome.applications);
            passed += outcome.passed;
            if (!outcome.passed) {
                out.writeLine(std::string(path) + ":" + std::to_string(test.line) + ": expected " + expected + ", got " +
                              got);
            }
        }
        appendCsvRow(csv, {path, std::to_string(test.line), result, expected, got, applications});
    }
    if (!grade.read) {
        out.flush();
        reportUnread(path, grade.unread);
        return EXIT_USAGE;
    }
    if (!grade.hasRules) {
        out.writeLine(std::string(path) + ": error: " + NO_RULES +
                      ", so no test's tape can follow them; end the last rule's \"/\" with one more \"/\"");
    }
    out.writeLine(std::string(path) + ": " + std::to_string(passed) + "/" + std::to_string(count) + " passed");
    return passed == count ? EXIT_ALL_PASSED : EXIT_SOME_FAILED;
}

// Grades every machine, writing as each is done in the order of the files; stops at a
// failed write. Returns the exit status.
int gradeAll(const TraceOptions& options, const TestFile& tests, LineOutput& out, std::string& csv) {
    int status = EXIT_ALL_PASSED;
    Grading grading(options.paths, tests);
    for (std::size_t i = 0; i < options.paths.size() && !out.failed(); ++i) {
        status = std::max(status, report(options.paths[i], grading.take(i), tests, out, csv));
    }
    return status;
}

bool openOutput(platform::Output& output, const char* path) {
    int error = 0;
    if (path == nullptr || output.open(path, error)) return true;
    std::fprintf(stderr, "tapewright-trace: cannot write %s: %s\n", path, platform::errorText(error).c_str());
    return false;
}

}  // namespace

int runTests(const TraceOptions& options) {
    TestFile tests;
    if (!readTests(options.testsPath, tests) || !outputsAreSafe(options)) return EXIT_USAGE;
    platform::Output output;
    platform::Output book;
    if (!openOutput(output, options.outPath) || !openOutput(book, options.csvPath)) return EXIT_USAGE;
    LineOutput out(output);
    std::string csv = "file,line,result,expected,got,applications\r\n";
    const int graded = gradeAll(options, tests, out, csv);
    const int status = endOutput(output, out, options.outPath, graded);
    // A book only when the output was complete; otherwise it is left as it was.
    if (options.csvPath == nullptr || (status == EXIT_USAGE && graded != EXIT_USAGE)) return status;
    int error = 0;
    if (!book.write(csv.data(), csv.size(), error) || !book.finish(true, error)) {
        std::fprintf(stderr, "tapewright-trace: writing %s failed: %s; it is left as it was\n", options.csvPath,
                     platform::errorText(error).c_str());
        return EXIT_USAGE;
    }
    return status;
}
