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

// The grade book's language, whatever the run's: an ASCII book that every spreadsheet
// reads alike, in any locale, with the words its formulas compare.
constexpr Language BOOK = Language::ENGLISH;

// An output may replace neither the test file, nor a machine, nor the other output.
bool outputsAreSafe(const TraceOptions& options) {
    for (const char* output : {options.outPath, options.csvPath}) {
        if (output == nullptr) continue;
        std::vector<const char*> inputs = options.paths;
        inputs.push_back(options.testsPath);
        if (output == options.csvPath && options.outPath != nullptr) inputs.push_back(options.outPath);
        for (const char* input : inputs) {
            if (platform::sameFile(input, output)) {
                tell(options.language, MessageId::TRACE_OUTPUT_ONTO_INPUT,
                     {{"output", pathText(output)}, {"input", pathText(input)}});
                return false;
            }
        }
    }
    return true;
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

// The rows of a machine whose tests did not run: errors for a file that was not read,
// failures for one without a marker.
void addUnrunRows(const char* path, const MachineGrade& grade, const TestFile& tests, std::string& csv) {
    const std::string got = grade.read ? text(BOOK, MessageId::TESTS_GOT_NO_RULES)
                                       : text(BOOK, MessageId::TRACE_TESTS_UNREAD, {{"reason", unreadReason(grade.unread, BOOK)}});
    for (const MachineTest& test : tests.tests) {
        appendCsvRow(csv, {path, std::to_string(test.line), grade.read ? "fail" : "error", expectationText(test), got, ""});
    }
}

// Writes what one machine did, in language, and adds its rows; returns its exit status.
int report(const char* path, const MachineGrade& grade, const TestFile& tests, Language language, LineOutput& out,
           std::string& csv) {
    const std::string name = pathText(path);
    const std::size_t count = tests.tests.size();
    std::size_t passed = 0;
    if (!grade.hasRules) addUnrunRows(path, grade, tests, csv);
    for (std::size_t i = 0; i < count && grade.hasRules; ++i) {
        const MachineTest& test = tests.tests[i];
        const TestOutcome& outcome = grade.outcomes[i];
        const std::string expected = expectationText(test);
        passed += outcome.passed;
        if (!outcome.passed) {
            out.writeLine(name + ":" + std::to_string(test.line) + ": " +
                          text(language, MessageId::TRACE_TESTS_FAILED,
                               {{"expected", expected}, {"got", outcomeText(outcome, language)}}));
        }
        appendCsvRow(csv, {path, std::to_string(test.line), outcome.passed ? "pass" : "fail", expected,
                           outcomeText(outcome, BOOK), std::to_string(outcome.applications)});
    }
    if (!grade.read) {
        out.flush();
        reportUnread(path, grade.unread, language);
        return EXIT_USAGE;
    }
    if (!grade.hasRules) out.writeLine(name + ": error: " + text(language, MessageId::TRACE_TESTS_NO_RULES));
    out.writeLine(name + ": " + text(language, MessageId::TRACE_TESTS_PASSED,
                                     {{"passed", std::to_string(passed)}, {"count", std::to_string(count)}}));
    return passed == count ? EXIT_ALL_PASSED : EXIT_SOME_FAILED;
}

// Grades every machine, writing as each is done in the order of the files; stops at a
// failed write. Returns the exit status.
int gradeAll(const TraceOptions& options, const TestFile& tests, LineOutput& out, std::string& csv) {
    int status = EXIT_ALL_PASSED;
    Grading grading(options.paths, tests);
    for (std::size_t i = 0; i < options.paths.size() && !out.failed(); ++i) {
        status = std::max(status, report(options.paths[i], grading.take(i), tests, options.language, out, csv));
    }
    return status;
}

bool openOutput(platform::Output& output, const char* path, Language language) {
    int error = 0;
    if (path == nullptr || output.open(path, error)) return true;
    tell(language, MessageId::TRACE_OUTPUT_CANNOT_WRITE, {{"path", pathText(path)}, {"reason", platform::errorText(error)}});
    return false;
}

}  // namespace

bool readTests(const char* path, Language language, TestFile& tests, std::vector<unsigned char>& bytes) {
    platform::FileStart file;
    if (!platform::readFileStart(path, TEST_FILE_LIMIT, file)) {
        reportUnread(path, file, language);
        return false;
    }
    if (file.size > file.bytes.size()) {
        tell(language, MessageId::TRACE_TESTS_TOO_LARGE,
             {{"path", pathText(path)}, {"size", std::to_string(file.size)}, {"limit", std::to_string(TEST_FILE_LIMIT)}});
        return false;
    }
    tests = parseTestFile(file.bytes, language);
    const std::string name = pathText(path);
    for (const TestFileError& error : tests.errors) {
        std::fprintf(stderr, "%s:%ld:%ld: %s\n", name.c_str(), error.line, error.column, error.text.c_str());
    }
    bytes = std::move(file.bytes);
    return tests.errors.empty();
}

int runTests(const TraceOptions& options) {
    TestFile tests;
    std::vector<unsigned char> bytes;
    if (!readTests(options.testsPath, options.language, tests, bytes) || !outputsAreSafe(options)) return EXIT_USAGE;
    platform::Output output;
    platform::Output book;
    if (!openOutput(output, options.outPath, options.language) || !openOutput(book, options.csvPath, options.language)) {
        return EXIT_USAGE;
    }
    LineOutput out(output);
    // The columns' names are the book's own, for the programs that import it.
    std::string csv = "file,line,result,expected,got,applications\r\n";
    const int graded = gradeAll(options, tests, out, csv);
    const int status = endOutput(output, out, options.outPath, graded, options.language);
    // A book only when the output was complete; otherwise it is left as it was.
    if (options.csvPath == nullptr || (status == EXIT_USAGE && graded != EXIT_USAGE)) return status;
    int error = 0;
    if (!book.write(csv.data(), csv.size(), error) || !book.finish(true, error)) {
        tell(options.language, MessageId::TRACE_OUTPUT_FAILED_KEPT,
             {{"path", pathText(options.csvPath)}, {"reason", platform::errorText(error)}});
        return EXIT_USAGE;
    }
    return status;
}
