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

// A word is one of three kinds: the arrow, a quoted text or a bare text. A quoted "=>" has quoted
// set and arrow clear, so it counts as text. Only a quoted word can have empty text: a bare word
// takes at least one byte or is refused.
struct Word {
    bool arrow;         // the "=>" between a test's tape and its expectation
    bool quoted;
    long column;        // of its first byte
    std::string text;   // the bytes it stands for, escapes undone
};

// A malformed word: where, which error, and the byte it is about when it names one.
struct Problem {
    long column = 0;
    MessageId message{};
    std::string byte;  // as \\xHH
};

bool isBlank(unsigned char byte) { return byte == ' ' || byte == '\t'; }
bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }
bool isTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

// A word of the file as an error names it: printable ASCII as it is, other bytes as
// \xHH; the message quotes it as its language quotes.
std::string shown(const std::string& text) {
    std::string out;
    appendEscaped(out, text.c_str(), text.size());
    return out;
}

// Always two lower-case digits, so 0x0A gives \x0a. readEscape needs exactly two, and a digit that
// follows in the text is not taken into the escape.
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
    // The bytes 83 5C are one character although 5C alone is a backslash. A lead byte without a
    // valid trail byte counts as one byte, so in 83 22 the quote is still seen as a quote.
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
    // Keeps a reference to the line, which must outlive the splitter. The position is not reset,
    // so one splitter serves for one split.
    explicit WordSplitter(const std::string& line) : line_(line) {}

    // Blanks around the arrow are optional: 1,q0=>halts gives the words "1,q0" at column 1, the
    // arrow at column 5 and "halts" at column 7. On failure words keeps what was read before the
    // malformed word.
    bool split(std::vector<Word>& words, Problem& problem) {
        while (true) {
            while (i_ < line_.size() && isBlank(static_cast<unsigned char>(line_[i_]))) ++i_;
            if (i_ == line_.size()) return true;
            Word word{false, false, column(i_), std::string()};
            // The arrow has to be tried before a bare word. readBare stops at an arrow without
            // taking a byte, so it would return an empty word here and the loop would not advance.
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

    // The index must lie inside the line, since its byte is read for the message. The result is
    // always false, so that a reader can return the call itself.
    bool fail(Problem& problem, std::size_t at, MessageId message) {
        problem.column = column(at);
        problem.message = message;
        problem.byte = hexByte(static_cast<unsigned char>(line_[at]));
        return false;
    }

    bool readBare(Word& word, Problem& problem) {
        while (i_ < line_.size() && !isBlank(static_cast<unsigned char>(line_[i_])) && !arrowAt(line_, i_)) {
            const unsigned char byte = static_cast<unsigned char>(line_[i_]);
            // A quote that begins a word has already gone to readQuoted; this one follows other
            // bytes, as in a"b.
            if (byte == '"') return fail(problem, i_, MessageId::TESTS_ERROR_QUOTE_IN_WORD);
            if (isControl(byte)) return fail(problem, i_, MessageId::TESTS_ERROR_CONTROL_BARE);
            const std::size_t length = characterLength(line_, i_);
            word.text.append(line_, i_, length);
            i_ += length;
        }
        return true;
    }

    bool readQuoted(Word& word, Problem& problem) {
        // The opening quote's index is kept because a missing closing quote is noticed only at the
        // end of the line, where there is no byte to point at.
        const std::size_t open = i_++;
        word.quoted = true;
        while (true) {
            if (i_ >= line_.size()) return fail(problem, open, MessageId::TESTS_ERROR_NO_CLOSING_QUOTE);
            const unsigned char byte = static_cast<unsigned char>(line_[i_]);
            if (byte == '"') break;
            if (byte == '\\') {
                if (!readEscape(word, problem)) return false;
                continue;
            }
            // A tab is refused too, although it separates words outside quotes; in a quoted text
            // it has to be written \x09. A space is taken as it is.
            if (isControl(byte)) return fail(problem, i_, MessageId::TESTS_ERROR_CONTROL_QUOTED);
            const std::size_t length = characterLength(line_, i_);
            word.text.append(line_, i_, length);
            i_ += length;
        }
        ++i_;
        // A quoted text must be a whole word: "a"b and "a""b" are refused, while "a"=>halts is
        // accepted because an arrow may follow directly.
        if (i_ < line_.size() && !isBlank(static_cast<unsigned char>(line_[i_])) && !arrowAt(line_, i_)) {
            return fail(problem, i_, MessageId::TESTS_ERROR_AFTER_QUOTE);
        }
        return true;
    }

    bool readEscape(Word& word, Problem& problem) {
        const std::size_t at = i_;
        // A backslash at the end of the line gets a zero byte as its successor, which matches no
        // escape and so ends in the error below.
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
        return fail(problem, at, MessageId::TESTS_ERROR_BAD_ESCAPE);
    }

    const std::string& line_;
    std::size_t i_ = 0;
};

// A state token is a "q" at the start of the text or right after "," or "/": "1,q0,1" has one,
// "1q0" has none. Going byte by byte does no harm, because a trail byte follows a lead byte and so
// cannot stand at such a place.
bool hasStateToken(const std::string& tape) {
    bool tokenStart = true;
    for (char c : tape) {
        if (tokenStart && c == 'q') return true;
        tokenStart = c == ',' || c == '/';
    }
    return false;
}

// Accepts decimal digits only, without a sign, and refuses zero. For zero *out is still written,
// so the caller may use it only after true.
bool parseLimit(const std::string& text, uint64_t* out) {
    if (text.empty()) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, because unsigned arithmetic would wrap silently. With value
        // 1844674407370955161 the digit 5 still fits and gives UINT64_MAX; for the digit 6 the
        // bound is one lower and the number is refused.
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    *out = value;
    return value != 0;
}

// "B" and "1,B" end with a blank cell, "1B" does not. finalTape cuts such cells, so an expected
// tape that kept them could not equal its result.
bool endsWithBlankCell(const std::string& cells) {
    return cells == "B" || (cells.size() >= 2 && cells.compare(cells.size() - 2, 2, ",B") == 0);
}

// The reader of a whole file, line by line.
class TestFileReader {
public:
    explicit TestFileReader(Language language) : language_(language) {}
    TestFile read(const std::vector<unsigned char>& bytes);

private:
    void readLine(const std::string& line);
    void readTest(const std::vector<Word>& words, long endColumn);
    bool readExpectation(const std::vector<Word>& words, long endColumn, MachineTest& test);
    void readLimit(const std::vector<Word>& words, long endColumn);
    // The error gets the current line_, so code that reports about another line sets line_ first.
    void error(long column, MessageId message, std::initializer_list<MessageArg> args = {}) {
        file_.errors.push_back(TestFileError{line_, column, "error: " + text(language_, message, args)});
    }

    const Language language_;
    TestFile file_;
    long line_ = 0;
    // Stays in force for every later test until the next accepted limit line.
    uint64_t limit_ = DEFAULT_TEST_LIMIT;
    std::vector<TestFileError> unusedLimits_;  // where the limits that no test has followed yet stand
};

TestFile TestFileReader::read(const std::vector<unsigned char>& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    line_ = 1;
    const bool utf8 = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    // Such a file gets this one error and no line of it is read; otherwise the mark's bytes would
    // become part of the first word.
    if (utf8 || text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0) {
        error(1, MessageId::TESTS_ERROR_BYTE_ORDER_MARK, {{"encoding", utf8 ? "UTF-8" : "UTF-16"}});
        return file_;
    }
    // A line feed at the very end does not start another line, and an empty file has no lines at
    // all.
    for (std::size_t start = 0; start < text.size(); ++line_) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::size_t length = end - start;
        // The carriage return goes only when a line feed follows it. On a last line without a line
        // feed it stays, and WordSplitter refuses it as a control byte. The length test keeps an
        // empty line from looking at the byte before its start.
        if (length > 0 && end < text.size() && text[end - 1] == '\r') --length;
        readLine(text.substr(start, length));
        start = end + 1;
    }
    for (const TestFileError& unused : unusedLimits_) {
        line_ = unused.line;
        error(unused.column, MessageId::TESTS_ERROR_UNUSED_LIMIT);
    }
    // Only for a file without other errors: when a test line was refused, its own error already
    // says why there is no test.
    if (file_.tests.empty() && file_.errors.empty()) {
        line_ = 1;
        error(1, MessageId::TESTS_ERROR_NO_TEST);
    }
    // The unused limits were added after all other errors, so the list has to be put back in line
    // order.
    std::stable_sort(file_.errors.begin(), file_.errors.end(),
                     [](const TestFileError& a, const TestFileError& b) { return a.line < b.line; });
    return file_;
}

void TestFileReader::readLine(const std::string& line) {
    // Looked at before the line is split, so the exercise's text may hold unpaired quotes,
    // backslashes and arrows.
    if (!line.empty() && line[0] == '#') {
        // Takes off one space at most: "# a" and "#a" both give "a", "#  a" gives " a", and a lone
        // "#" gives an empty line.
        file_.exercise.push_back(line.substr(line.size() > 1 && line[1] == ' ' ? 2 : 1));
        return;
    }
    std::vector<Word> words;
    Problem problem;
    if (!WordSplitter(line).split(words, problem)) {
        return error(problem.column, problem.message, {{"byte", problem.byte}});
    }
    if (words.empty()) return;
    // One past the last byte, where a missing word would stand: 6 for the line "limit".
    const long endColumn = static_cast<long>(line.size()) + 1;
    // An arrow anywhere makes the line a test, before the first word is looked at. So "limit =>
    // halts" is read as a test with the tape "limit" and refused for its lack of a state token.
    for (const Word& word : words) {
        if (word.arrow) return readTest(words, endColumn);
    }
    if (!words[0].quoted && words[0].text == "limit") return readLimit(words, endColumn);
    if (!words[0].quoted && words[0].text[0] == '#') {
        return error(words[0].column, MessageId::TESTS_ERROR_EXERCISE_AFTER_BLANKS);
    }
    error(words[0].column, MessageId::TESTS_ERROR_NO_TEST_LINE);
}

void TestFileReader::readTest(const std::vector<Word>& words, long endColumn) {
    if (words[0].arrow) return error(words[0].column, MessageId::TESTS_ERROR_ARROW_FIRST);
    // The caller found an arrow and it is not the first word, so there is a second word. If that
    // is not the arrow, the tape was split by a blank; a tape with blanks has to be quoted.
    if (!words[1].arrow) return error(words[1].column, MessageId::TESTS_ERROR_SPACE_IN_TAPE);
    for (std::size_t i = 2; i < words.size(); ++i) {
        if (words[i].arrow) return error(words[i].column, MessageId::TESTS_ERROR_ARROW_TWICE);
    }
    MachineTest test;
    test.line = line_;
    test.tape = words[0].text;
    // The limit is copied into the test, so a later limit line does not change it.
    test.limit = limit_;
    if (!readExpectation(words, endColumn, test)) return;
    if (!hasStateToken(test.tape)) {
        return error(words[0].column, MessageId::TESTS_ERROR_NO_STATE_TOKEN);
    }
    file_.tests.push_back(test);
    // Reached only by an accepted test, which settles all limits noted so far; a refused test line
    // leaves them to be reported.
    unusedLimits_.clear();
}

bool TestFileReader::readExpectation(const std::vector<Word>& words, long endColumn, MachineTest& test) {
    // The empty messages of halts and runs are not used: a value after either is reported as
    // TESTS_ERROR_TAKES_NOTHING before spaceInValue is looked at.
    static const struct {
        const char* keyword;
        Expectation expectation;
        bool takesValue;
        MessageId spaceInValue;  // the error of a value of more than one word
    } kinds[] = {{"tape", Expectation::TAPE, true, MessageId::TESTS_ERROR_SPACE_IN_CELLS},
                 {"config", Expectation::CONFIG, true, MessageId::TESTS_ERROR_SPACE_IN_CONFIG},
                 {"state", Expectation::STATE, true, MessageId::TESTS_ERROR_SPACE_IN_STATE},
                 {"halts", Expectation::HALTS, false, {}},
                 {"runs", Expectation::RUNS, false, {}}};
    if (words.size() < 3) {
        error(endColumn, MessageId::TESTS_ERROR_NOTHING_AFTER_ARROW);
        return false;
    }
    const Word& keyword = words[2];
    for (const auto& kind : kinds) {
        // A keyword counts only when bare, so => "halts" is an unknown expectation.
        if (keyword.quoted || keyword.text != kind.keyword) continue;
        test.expectation = kind.expectation;
        const std::size_t values = words.size() - 3;
        if (!kind.takesValue && values > 0) {
            error(words[3].column, MessageId::TESTS_ERROR_TAKES_NOTHING,
                  {{"keyword", kind.keyword}, {"word", shown(words[3].text)}});
            return false;
        }
        // Only a state needs its value. A tape or config without one leaves expected empty, and
        // for a tape that means all blank, as finalTape gives "" for it.
        if (kind.expectation == Expectation::STATE && values == 0) {
            error(endColumn, MessageId::TESTS_ERROR_STATE_NEEDS_NAME);
            return false;
        }
        if (values > 1) {
            error(words[4].column, kind.spaceInValue);
            return false;
        }
        if (values == 1) test.expected = words[3].text;
        if (kind.expectation == Expectation::TAPE && endsWithBlankCell(test.expected)) {
            error(words[3].column, MessageId::TESTS_ERROR_BLANK_CELLS_AT_END);
            return false;
        }
        return true;
    }
    error(keyword.column, MessageId::TESTS_ERROR_UNKNOWN_EXPECTATION, {{"word", shown(keyword.text)}});
    return false;
}

void TestFileReader::readLimit(const std::vector<Word>& words, long endColumn) {
    uint64_t limit = 0;
    if (words.size() < 2) return error(endColumn, MessageId::TESTS_ERROR_LIMIT_NEEDS_COUNT);
    // The count must be bare, so limit "5" is refused like limit 0 and limit 5x.
    if (words[1].quoted || !parseLimit(words[1].text, &limit)) {
        return error(words[1].column, MessageId::TESTS_ERROR_LIMIT_NEEDS_COUNT);
    }
    if (words.size() > 2) {
        return error(words[2].column, MessageId::TESTS_ERROR_LIMIT_TAKES_ONE, {{"word", shown(words[2].text)}});
    }
    // Set only after all checks, so a refused limit line leaves the previous limit in force.
    limit_ = limit;
    unusedLimits_.push_back(TestFileError{line_, words[0].column, std::string()});
}

}  // namespace

TestFile parseTestFile(const std::vector<unsigned char>& bytes, Language language) {
    return TestFileReader(language).read(bytes);
}

bool machineRules(const std::vector<unsigned char>& raw, std::string& rules) {
    LoadOrigins origins;
    ProgramText programText;
    // At most LOAD_READ_LIMIT bytes are used, so a marker beyond them is not found.
    loadProgramText(programText, raw.data(), std::min(raw.size(), LOAD_READ_LIMIT), &origins);
    TokenList list;
    std::vector<uint32_t> offsets;
    tokenizeProgramText(programText, list, &origins, &offsets);
    const int32_t marker = list.findMarker();
    // The blank cells hold no "/", so a marker is always a token of the text.
    if (marker == 0 || static_cast<std::size_t>(marker) > offsets.size()) return false;
    // Token positions count from 1 and offsets from 0, hence marker - 1. The + 1 is there because
    // the end of the range is exclusive: with an offset of 9, ten raw bytes are copied.
    rules.assign(raw.begin(), raw.begin() + offsets[marker - 1] + 1);
    return true;
}

std::string finalTape(const TokenList& list, int32_t markPos, int32_t headPos) {
    // Holds pointers to the texts of the list's nodes, not copies, so the list must stay unchanged
    // until they are joined below.
    std::vector<const char*> cells;
    if (list.head == nullptr) return std::string();
    const int32_t marker = markPos != 0 ? markPos : list.findMarker();
    const int32_t state = stateTokenOf(list, markPos, headPos);
    // The state token's "," is the one after it, or before it when it ends the tape.
    int32_t separator = 0;
    // Exactly one comma goes with the state token, so that the cells stay separated: "1,q3,0"
    // becomes "1,0", and "1,q3" becomes "1". The comma before it is taken only when it lies after
    // the marker.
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
    // A "B" is a cell of its own when it is alone or follows a comma, and it goes together with
    // that comma: "1,B,B" becomes "1,B" and then "1". Blanks between other cells stay, as in
    // "1,B,0".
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
    // A machine still running can pass only a runs test, and its tape, state and configuration are
    // not compared.
    if (!end.halted) {
        outcome.passed = test.expectation == Expectation::RUNS;
        return outcome;
    }
    switch (test.expectation) {
        case Expectation::TAPE:
            outcome.passed = end.tape == test.expected;
            // The comparison uses the plain text; testFileWord only quotes it where needed, so
            // that the result reads as a line of a test file would.
            outcome.ended = "tape " + testFileWord(end.tape);
            break;
        case Expectation::CONFIG:
            outcome.passed = end.configuration == test.expected;
            outcome.ended = "config " + testFileWord(end.configuration);
            break;
        case Expectation::STATE:
            outcome.passed = end.state == test.expected;
            outcome.ended = "state " + testFileWord(end.state);
            break;
        case Expectation::HALTS:
        // Only a halted machine gets here, so a runs test fails.
        case Expectation::RUNS:
            outcome.passed = test.expectation == Expectation::HALTS;
            break;
    }
    return outcome;
}

std::string outcomeText(const TestOutcome& outcome, Language language) {
    if (outcome.halted && !outcome.ended.empty()) return outcome.ended;
    const MessageId said = outcome.halted ? MessageId::TESTS_GOT_HALTED : MessageId::TESTS_GOT_RUNNING;
    // The count is given twice: as a number to choose the plural form and as digits for the
    // sentence.
    return pluralText(language, said, outcome.applications, {{"count", std::to_string(outcome.applications)}});
}

// Nothing goes between the two, because the rules from machineRules already end with the marker.
std::string composedMachine(const std::string& rules, const MachineTest& test) { return rules + test.tape; }

TestOutcome runTest(const std::string& rules, const MachineTest& test) {
    TestRun run(rules, test);
    run.runFor(test.limit);
    return run.outcome();
}

// Keeps its own copy of the test, so the caller's may go away while the run goes on in slices.
TestRun::TestRun(const std::string& rules, const MachineTest& test) : test_(test) {
    const std::string bytes = composedMachine(rules, test);
    run_.load(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

bool TestRun::runFor(uint64_t applications) {
    const uint64_t made = run_.applications();
    const uint64_t left = test_.limit > made ? test_.limit - made : 0;
    // runTo is given a total, not an increment. With a limit of 10000 and 9500 made, a request for
    // 1000 runs to 10000, not 10500. Comparing with what is left before adding also keeps a huge
    // request from overflowing the sum.
    run_.runTo(applications >= left ? test_.limit : made + applications);
    return done();
}

TestOutcome TestRun::outcome() const {
    // The values must follow the order of TestRunEnd's fields. State, tape and configuration are
    // all strings, so a swap would compile and make the wrong comparison.
    const TestRunEnd end{run_.halted(), run_.applications(), run_.stateText,
                         finalTape(run_.tokenList, run_.markPos, run_.headPos),
                         configurationOf(run_.tokenList, run_.markPos, run_.headPos)};
    return judgeTest(test_, end);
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
    // Where char is signed, bytes from 0x80 up are negative and fail c > ' '; where it is
    // unsigned, they fail c < 0x7F. Either way they force the quoted form.
    for (char c : text) bare = bare && c > ' ' && c < 0x7F && c != '"' && c != '\\';
    if (bare) return text;
    std::string out = "\"";
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Adds only the backslash; the character itself follows through the branch below, so a
        // quote becomes \". A space is printable here and stays as it is.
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
