// Test files for machines: the reader of the format (words split by blanks, quoted texts
// with their escapes, one test, limit or exercise line a line), the rules taken from a
// machine file, and a test run by rule applications and judged.
#include "tools/machine_tests.h"

#include <algorithm>
#include <cstring>

#include "interpreter/rule_run.h"
#include "machine/cp932.h"
#include "machine/program_text.h"
#include "tools/configurations.h"
#include "tools/text_escape.h"

namespace {

const char EXAMPLE_TEST[] = "q0,1,0,1,1 => tape 1,1,0,0";
const char EXPECTATIONS[] = "tape CELLS, config CONFIGURATION, state NAME, halts or runs";
const char LIMIT_NEEDS[] =
    "limit needs the most rule applications a test may take, a whole number from 1 to "
    "18446744073709551615, as limit 10000";

struct Word {
    bool arrow;         // the "=>" between a test's tape and its expectation
    bool quoted;
    long column;        // of its first byte
    std::string text;   // the bytes it stands for, escapes undone
};

struct Problem {
    long column = 0;
    std::string sentence;
};

bool isBlank(unsigned char byte) { return byte == ' ' || byte == '\t'; }
bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }
bool isTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

std::string quoted(const std::string& text) {
    std::string out = "\"";
    appendEscaped(out, text.c_str(), text.size());
    out += '"';
    return out;
}

std::string hexByte(unsigned char byte) {
    static const char hex[] = "0123456789abcdef";
    return std::string("\\x") + hex[byte >> 4] + hex[byte & 0x0F];
}

int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// How many bytes the character at line[i] takes: two for a code page 932 lead byte and
// its trail byte, so that a trail byte is never read as a quote, a backslash or a blank.
std::size_t characterLength(const std::string& line, std::size_t i) {
    const unsigned char byte = static_cast<unsigned char>(line[i]);
    if (isCp932LeadByte(byte) && i + 1 < line.size() && isTrailByte(static_cast<unsigned char>(line[i + 1]))) {
        return 2;
    }
    return 1;
}

bool arrowAt(const std::string& line, std::size_t i) {
    return i + 1 < line.size() && line[i] == '=' && line[i + 1] == '>';
}

// One line split into words; reports the first malformed word.
class WordSplitter {
public:
    explicit WordSplitter(const std::string& line) : line_(line) {}

    bool split(std::vector<Word>& words, Problem& problem) {
        while (true) {
            while (i_ < line_.size() && isBlank(static_cast<unsigned char>(line_[i_]))) ++i_;
            if (i_ == line_.size()) return true;
            Word word{false, false, column(i_), std::string()};
            if (arrowAt(line_, i_)) {
                word.arrow = true;
                i_ += 2;
            } else if (line_[i_] == '"') {
                if (!readQuoted(word, problem)) return false;
            } else if (!readBare(word, problem)) {
                return false;
            }
            words.push_back(word);
        }
    }

private:
    long column(std::size_t i) const { return static_cast<long>(i) + 1; }

    bool fail(Problem& problem, std::size_t at, const std::string& sentence) {
        problem.column = column(at);
        problem.sentence = sentence;
        return false;
    }

    bool readBare(Word& word, Problem& problem) {
        while (i_ < line_.size() && !isBlank(static_cast<unsigned char>(line_[i_])) && !arrowAt(line_, i_)) {
            const unsigned char byte = static_cast<unsigned char>(line_[i_]);
            if (byte == '"') {
                return fail(problem, i_,
                            "a double quote stands inside a word; write the whole text in double quotes, "
                            "with \\\" for the quote");
            }
            if (isControl(byte)) {
                return fail(problem, i_,
                            "the control character " + hexByte(byte) +
                                " cannot stand in a test file as it is; write the text in double quotes "
                                "with " + hexByte(byte) + " in its place");
            }
            const std::size_t length = characterLength(line_, i_);
            word.text.append(line_, i_, length);
            i_ += length;
        }
        return true;
    }

    bool readQuoted(Word& word, Problem& problem) {
        const std::size_t open = i_++;
        word.quoted = true;
        while (true) {
            if (i_ >= line_.size()) {
                return fail(problem, open,
                            "the text in double quotes has no closing quote; end it with \" on the same "
                            "line, and write a quote inside it as \\\"");
            }
            const unsigned char byte = static_cast<unsigned char>(line_[i_]);
            if (byte == '"') break;
            if (byte == '\\') {
                if (!readEscape(word, problem)) return false;
                continue;
            }
            if (isControl(byte)) {
                return fail(problem, i_,
                            "the control character " + hexByte(byte) + " stands in double quotes as it is; write " +
                                hexByte(byte) + " in its place");
            }
            const std::size_t length = characterLength(line_, i_);
            word.text.append(line_, i_, length);
            i_ += length;
        }
        ++i_;
        if (i_ < line_.size() && !isBlank(static_cast<unsigned char>(line_[i_])) && !arrowAt(line_, i_)) {
            return fail(problem, i_,
                        "a text in double quotes ends its word, but this follows the closing quote; put a "
                        "space after the quote, or write the whole text inside the quotes");
        }
        return true;
    }

    bool readEscape(Word& word, Problem& problem) {
        const std::size_t at = i_;
        const char next = at + 1 < line_.size() ? line_[at + 1] : '\0';
        if (next == '"' || next == '\\') {
            word.text += next;
            i_ += 2;
            return true;
        }
        if (next == 'x' && at + 3 < line_.size() && hexValue(static_cast<unsigned char>(line_[at + 2])) >= 0 &&
            hexValue(static_cast<unsigned char>(line_[at + 3])) >= 0) {
            word.text += static_cast<char>(hexValue(static_cast<unsigned char>(line_[at + 2])) * 16 +
                                           hexValue(static_cast<unsigned char>(line_[at + 3])));
            i_ += 4;
            return true;
        }
        return fail(problem, at,
                    "a backslash in double quotes begins an escape, and this is none; write \\\" for a "
                    "quote, \\\\ for a backslash and \\xHH for any byte");
    }

    const std::string& line_;
    std::size_t i_ = 0;
};

bool hasStateToken(const std::string& tape) {
    bool tokenStart = true;
    for (char c : tape) {
        if (tokenStart && c == 'q') return true;
        tokenStart = c == ',' || c == '/';
    }
    return false;
}

bool parseLimit(const std::string& text, uint64_t* out) {
    if (text.empty()) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    *out = value;
    return value != 0;
}

bool endsWithBlankCell(const std::string& cells) {
    return cells == "B" || (cells.size() >= 2 && cells.compare(cells.size() - 2, 2, ",B") == 0);
}

// The reader of a whole file, line by line.
class TestFileReader {
public:
    TestFile read(const std::vector<unsigned char>& bytes);

private:
    void readLine(const std::string& line);
    void readTest(const std::vector<Word>& words, long endColumn);
    bool readExpectation(const std::vector<Word>& words, long endColumn, MachineTest& test);
    void readLimit(const std::vector<Word>& words, long endColumn);
    void error(long column, const std::string& sentence) {
        file_.errors.push_back(TestFileError{line_, column, "error: " + sentence});
    }

    TestFile file_;
    long line_ = 0;
    uint64_t limit_ = DEFAULT_TEST_LIMIT;
    std::vector<TestFileError> unusedLimits_;  // where the limits that no test has followed yet stand
};

TestFile TestFileReader::read(const std::vector<unsigned char>& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    line_ = 1;
    const bool utf8 = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    if (utf8 || text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0) {
        error(1, std::string("the file is ") + (utf8 ? "UTF-8" : "UTF-16") +
                     " (it begins with a byte order mark), but a test file is Shift_JIS (code page 932), as "
                     "machine files are; save it as Shift_JIS");
        return file_;
    }
    for (std::size_t start = 0; start < text.size(); ++line_) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::size_t length = end - start;
        if (length > 0 && end < text.size() && text[end - 1] == '\r') --length;
        readLine(text.substr(start, length));
        start = end + 1;
    }
    for (const TestFileError& unused : unusedLimits_) {
        line_ = unused.line;
        error(unused.column, "no test follows this limit: a limit line sets the most rule applications of "
                             "the tests below it; move it above them");
    }
    if (file_.tests.empty() && file_.errors.empty()) {
        line_ = 1;
        error(1, std::string("the file holds no test; write one test a line, as ") + EXAMPLE_TEST);
    }
    std::stable_sort(file_.errors.begin(), file_.errors.end(),
                     [](const TestFileError& a, const TestFileError& b) { return a.line < b.line; });
    return file_;
}

void TestFileReader::readLine(const std::string& line) {
    if (!line.empty() && line[0] == '#') {
        file_.exercise.push_back(line.substr(line.size() > 1 && line[1] == ' ' ? 2 : 1));
        return;
    }
    std::vector<Word> words;
    Problem problem;
    if (!WordSplitter(line).split(words, problem)) return error(problem.column, problem.sentence);
    if (words.empty()) return;
    const long endColumn = static_cast<long>(line.size()) + 1;
    for (const Word& word : words) {
        if (word.arrow) return readTest(words, endColumn);
    }
    if (!words[0].quoted && words[0].text == "limit") return readLimit(words, endColumn);
    if (!words[0].quoted && words[0].text[0] == '#') {
        return error(words[0].column,
                     "the exercise's text begins with \"#\" at the very start of its line; remove the spaces "
                     "before it");
    }
    error(words[0].column, std::string("this line is no test: write a test as its tape, \"=>\" and what the "
                                       "machine must do, as ") +
                               EXAMPLE_TEST + ", and begin a line of the exercise's text with \"#\"");
}

void TestFileReader::readTest(const std::vector<Word>& words, long endColumn) {
    if (words[0].arrow) {
        return error(words[0].column, std::string("the line begins with \"=>\", but a test begins with its tape; "
                                                  "write the tape before it, as ") +
                                          EXAMPLE_TEST);
    }
    if (!words[1].arrow) {
        return error(words[1].column,
                     "the tape holds a space before this, which would be part of a cell; remove the space, or "
                     "write the tape in double quotes if a cell holds it");
    }
    for (std::size_t i = 2; i < words.size(); ++i) {
        if (words[i].arrow) {
            return error(words[i].column,
                         "\"=>\" stands twice; a test holds it once, so write a text that holds \"=>\" in "
                         "double quotes");
        }
    }
    MachineTest test;
    test.line = line_;
    test.tape = words[0].text;
    test.limit = limit_;
    if (!readExpectation(words, endColumn, test)) return;
    if (!hasStateToken(test.tape)) {
        return error(words[0].column,
                     "the tape has no state token: no cell begins with \"q\", so the machine never starts; "
                     "write the initial state before the cell it reads, as q0,1,0,1,1");
    }
    file_.tests.push_back(test);
    unusedLimits_.clear();
}

bool TestFileReader::readExpectation(const std::vector<Word>& words, long endColumn, MachineTest& test) {
    static const struct {
        const char* keyword;
        Expectation expectation;
        const char* value;  // what follows the keyword, as a sentence names it; null: nothing
    } kinds[] = {{"tape", Expectation::TAPE, "the cells hold"},
                 {"config", Expectation::CONFIG, "the configuration holds"},
                 {"state", Expectation::STATE, "the state's name holds"},
                 {"halts", Expectation::HALTS, nullptr},
                 {"runs", Expectation::RUNS, nullptr}};
    if (words.size() < 3) {
        error(endColumn, std::string("nothing follows \"=>\"; write what the machine must do: ") + EXPECTATIONS);
        return false;
    }
    const Word& keyword = words[2];
    for (const auto& kind : kinds) {
        if (keyword.quoted || keyword.text != kind.keyword) continue;
        test.expectation = kind.expectation;
        const std::size_t values = words.size() - 3;
        if (kind.value == nullptr && values > 0) {
            error(words[3].column, std::string(kind.keyword) + " takes nothing after it; remove " +
                                       quoted(words[3].text));
            return false;
        }
        if (kind.expectation == Expectation::STATE && values == 0) {
            error(endColumn, "state needs the name of the state the machine halts in, as state q3");
            return false;
        }
        if (values > 1) {
            error(words[4].column, std::string(kind.value) +
                                       " a space before this; remove the space, or write the whole text in "
                                       "double quotes if it holds one");
            return false;
        }
        if (values == 1) test.expected = words[3].text;
        if (kind.expectation == Expectation::TAPE && endsWithBlankCell(test.expected)) {
            error(words[3].column,
                  "the cells end with the blank cell \"B\", but trailing blank cells are cut from the final "
                  "tape before it is compared, so this test cannot pass; remove the trailing B cells (an "
                  "all-blank tape is tape with nothing after it)");
            return false;
        }
        return true;
    }
    error(keyword.column, quoted(keyword.text) + " is nothing a machine can do; write " + EXPECTATIONS +
                              " after \"=>\"");
    return false;
}

void TestFileReader::readLimit(const std::vector<Word>& words, long endColumn) {
    uint64_t limit = 0;
    if (words.size() < 2) return error(endColumn, LIMIT_NEEDS);
    if (words[1].quoted || !parseLimit(words[1].text, &limit)) return error(words[1].column, LIMIT_NEEDS);
    if (words.size() > 2) {
        return error(words[2].column, "limit takes one number; remove " + quoted(words[2].text));
    }
    limit_ = limit;
    unusedLimits_.push_back(TestFileError{line_, words[0].column, std::string()});
}

std::string applicationsText(uint64_t applications) {
    return std::to_string(applications) + (applications == 1 ? " rule application" : " rule applications");
}

}  // namespace

TestFile parseTestFile(const std::vector<unsigned char>& bytes) { return TestFileReader().read(bytes); }

bool machineRules(const std::vector<unsigned char>& raw, std::string& rules) {
    LoadOrigins origins;
    ProgramText programText;
    loadProgramText(programText, raw.data(), std::min(raw.size(), LOAD_READ_LIMIT), &origins);
    TokenList list;
    std::vector<uint32_t> offsets;
    tokenizeProgramText(programText, list, &origins, &offsets);
    const int32_t marker = list.findMarker();
    // The blank cells hold no "/", so a marker is always a token of the text.
    if (marker == 0 || static_cast<std::size_t>(marker) > offsets.size()) return false;
    rules.assign(raw.begin(), raw.begin() + offsets[marker - 1] + 1);
    return true;
}

std::string finalTape(const TokenList& list, int32_t markPos, int32_t headPos) {
    std::vector<const char*> cells;
    if (list.head == nullptr) return std::string();
    const int32_t marker = markPos != 0 ? markPos : list.findMarker();
    const int32_t state = stateTokenOf(list, markPos, headPos);
    // The state token's "," is the one after it, or before it when it ends the tape.
    int32_t separator = 0;
    if (state != 0) {
        const TokenNode* node = list.findToken(state);
        if (node->next != list.tail && std::strcmp(node->next->text, ",") == 0) {
            separator = state + 1;
        } else if (state - 1 > marker && std::strcmp(node->prev->text, ",") == 0) {
            separator = state - 1;
        }
    }
    for (const TokenNode* node = list.head->next; node != list.tail; node = node->next) {
        if (node->pos > marker && node->pos != state && node->pos != separator) cells.push_back(node->text);
    }
    while (!cells.empty() && std::strcmp(cells.back(), "B") == 0 &&
           (cells.size() == 1 || std::strcmp(cells[cells.size() - 2], ",") == 0)) {
        cells.pop_back();
        if (!cells.empty()) cells.pop_back();
    }
    std::string out;
    for (const char* cell : cells) out += cell;
    return out;
}

TestOutcome judgeTest(const MachineTest& test, const TestRunEnd& end) {
    TestOutcome outcome{false, end.halted, end.applications, std::string()};
    if (!end.halted) {
        outcome.passed = test.expectation == Expectation::RUNS;
        outcome.got = "still running after " + applicationsText(end.applications);
        return outcome;
    }
    switch (test.expectation) {
        case Expectation::TAPE:
            outcome.passed = end.tape == test.expected;
            outcome.got = "tape " + testFileWord(end.tape);
            break;
        case Expectation::CONFIG:
            outcome.passed = end.configuration == test.expected;
            outcome.got = "config " + testFileWord(end.configuration);
            break;
        case Expectation::STATE:
            outcome.passed = end.state == test.expected;
            outcome.got = "state " + testFileWord(end.state);
            break;
        case Expectation::HALTS:
        case Expectation::RUNS:
            outcome.passed = test.expectation == Expectation::HALTS;
            outcome.got = "halted after " + applicationsText(end.applications);
            break;
    }
    return outcome;
}

TestOutcome runTest(const std::string& rules, const MachineTest& test) {
    const std::string bytes = rules + test.tape;
    RuleRun run;
    run.load(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    run.runTo(test.limit);
    const TestRunEnd end{run.halted(), run.applications(), run.stateText,
                         finalTape(run.tokenList, run.markPos, run.headPos),
                         configurationOf(run.tokenList, run.markPos, run.headPos)};
    return judgeTest(test, end);
}

std::string expectationText(const MachineTest& test) {
    switch (test.expectation) {
        case Expectation::TAPE: return "tape " + testFileWord(test.expected);
        case Expectation::CONFIG: return "config " + testFileWord(test.expected);
        case Expectation::STATE: return "state " + testFileWord(test.expected);
        case Expectation::HALTS: return "halts";
        case Expectation::RUNS: return "runs";
    }
    return std::string();
}

std::string testFileWord(const std::string& text) {
    bool bare = !text.empty() && text[0] != '#' && text.find("=>") == std::string::npos;
    for (char c : text) bare = bare && c > ' ' && c < 0x7F && c != '"' && c != '\\';
    if (bare) return text;
    std::string out = "\"";
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') out += '\\';
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            out += hexByte(byte);
        }
    }
    out += '"';
    return out;
}
