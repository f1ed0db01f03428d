// Tests of test files: how lines are read (every expectation, quoting and its escapes,
// code page 932, spaces, line ends, the exercise's text, limits) and every error of the
// format with its place; the rules taken from a machine file; the final tape; and that
// a test's outcome is the walk's: for every machine file and a few hundred random
// machines, runTest judges exactly as the composed file walked display by display does,
// and so does a TestRun made in slices of rule applications.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "interpreter/narration.h"
#include "interpreter/run.h"
#include "support/test_support.h"
#include "tools/configurations.h"
#include "tools/machine_tests.h"

namespace {

// Checks the path of a test from text to verdict. parseTestFile must turn lines into tests, or
// into errors with a fixed place and wording; machineRules and finalTape are held against small
// tables; runTest then joins rules and a parsed test into an outcome. The last tests reach the
// same outcome in two more ways: walkTest advances a Run over the rules with the tape appended,
// and runInSlices resumes a TestRun until it is done. All three must agree for each machine, tape,
// limit and expectation tried.
TestFile parse(const std::string& text, Language language = Language::ENGLISH) {
    return parseTestFile(std::vector<unsigned char>(text.begin(), text.end()), language);
}

// Copies by length, so zero bytes inside the text are kept.
std::vector<unsigned char> bytesOf(const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); }

// Puts each error as "LINE:COLUMN: text" on a line of its own; the text already begins with
// "error: ". A file without errors gives an empty string, so comparing with "" both checks this
// and prints the errors when it fails.
std::string errorsOf(const TestFile& file) {
    std::string out;
    for (const TestFileError& e : file.errors) {
        out += std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.text + "\n";
    }
    return out;
}

// Each row is a whole file of one line. Spaces and tabs around "=>" are optional, and a bare tape
// means the same as tape "": all cells blank.
TEST(TestFileTest, ReadsEveryKindOfLine) {
    const struct {
        const char* line;
        std::string tape;
        Expectation expectation;
        // The text after quotes and escapes are resolved, empty for halts and runs. Escapes count
        // only inside quotes: there \x0a becomes a line feed, while the unquoted a\b keeps its
        // backslash.
        std::string expected;
    } rows[] = {
        {"q0,1,0,1,1 => tape 1,1,0,0", "q0,1,0,1,1", Expectation::TAPE, "1,1,0,0"},
        {"q0,1=>tape 1", "q0,1", Expectation::TAPE, "1"},
        {"  q0,1 \t=>\t tape   1  ", "q0,1", Expectation::TAPE, "1"},
        {"q0,1 => tape", "q0,1", Expectation::TAPE, ""},
        {"q0,1 => tape \"\"", "q0,1", Expectation::TAPE, ""},
        {"B,q0,1 => config q3,1,0", "B,q0,1", Expectation::CONFIG, "q3,1,0"},
        {"q0,1 => state q3", "q0,1", Expectation::STATE, "q3"},
        {"q0,1 => halts", "q0,1", Expectation::HALTS, ""},
        {"q0,1 => runs", "q0,1", Expectation::RUNS, ""},
        {"\"q0, 1 \" => state \"q 1\"", "q0, 1 ", Expectation::STATE, "q 1"},
        {"\"q0,=>,1\" => halts", "q0,=>,1", Expectation::HALTS, ""},
        {"\"q0,\\\"\\\\\\x0a\\xFF\" => halts", "q0,\"\\\n\xff", Expectation::HALTS, ""},
        {"q0,a\\b => tape a\\b", "q0,a\\b", Expectation::TAPE, "a\\b"},
        // A double-byte character whose trail byte is a backslash, bare and quoted.
        {"q0,\x83\x5c => tape \"\x83\x5c\"", "q0,\x83\x5c", Expectation::TAPE, "\x83\x5c"},
    };
    for (const auto& row : rows) {
        const TestFile file = parse(row.line);
        SCOPED_TRACE(row.line);
        // Fatal, since a line with an error may leave no test to look at below.
        ASSERT_EQ(errorsOf(file), "");
        ASSERT_EQ(file.tests.size(), 1u);
        EXPECT_EQ(file.tests[0].tape, row.tape);
        EXPECT_EQ(file.tests[0].expectation, row.expectation);
        EXPECT_EQ(file.tests[0].expected, row.expected);
        EXPECT_EQ(file.tests[0].line, 1);
        EXPECT_EQ(file.tests[0].limit, DEFAULT_TEST_LIMIT);
    }
}

TEST(TestFileTest, KeepsTheExerciseAndSetsLimitsForTheTestsBelow) {
    const TestFile file = parse(
        "# Binary increment\r\n#\r\n#  indented\r\n\r\n   \r\nq0,1 => halts\r\nlimit 5\n"
        "q0,0 => runs\nlimit 18446744073709551615\n#,q0 => halts\nq0,B => halts");
    ASSERT_EQ(errorsOf(file), "");
    // A line that begins with "#" is the exercise's text, whatever else it holds.
    EXPECT_EQ(file.exercise, (std::vector<std::string>{"Binary increment", "", " indented", ",q0 => halts"}));
    // A limit holds from its line down to the next limit: the first test keeps the default, the
    // second gets 5, the third the largest value of 64 bits. One space after "#" is dropped from
    // the exercise, a second one is kept.
    ASSERT_EQ(file.tests.size(), 3u);
    EXPECT_EQ(file.tests[0].line, 6);
    EXPECT_EQ(file.tests[0].limit, DEFAULT_TEST_LIMIT);
    EXPECT_EQ(file.tests[1].line, 8);
    EXPECT_EQ(file.tests[1].limit, 5u);
    EXPECT_EQ(file.tests[2].line, 11);
    EXPECT_EQ(file.tests[2].limit, 18446744073709551615u);
}

// Every error, at its line and column, with the start of its sentence in English and in
// Japanese: the same place in both.
TEST(TestFileTest, ReportsEveryErrorWhereItIs) {
    // Where something is missing at the end of a line, the column is one past its last character:
    // "q0,1 =>" has seven characters and the error is at 1:8. The limit 18446744073709551616 is
    // one more than 64 bits hold, and is refused like 0 or a word.
    const struct {
        std::string text;
        const char* error;  // "LINE:COLUMN: error: start of the sentence"
        const char* ja;     // the start of the Japanese sentence
    } rows[] = {
        {"1011 => tape 1100", "1:1: error: the tape has no state token", "テープに状態がありません"},
        {"q0, 1 => halts", "1:5: error: the tape holds a space before this", "テープのここより前にスペースがあり"},
        {"q0,1 => tape 1,B", "1:14: error: the cells end with the blank cell \"B\"", "マスの並びが空白のマス「B」で終わっています"},
        {"q0,1 => tape B", "1:14: error: the cells end with the blank cell \"B\"", "マスの並びが空白のマス「B」で終わっています"},
        {"q0,1 => sings", "1:9: error: \"sings\" is nothing a machine can do", "「sings」はマシンがすることではありません"},
        {"q0,1 => \"tape\" 1", "1:9: error: \"tape\" is nothing a machine can do", "「tape」はマシンがすることではありません"},
        {"q0,1 =>", "1:8: error: nothing follows \"=>\"", "「=>」のあとに何もありません"},
        {"q0,1 => halts now", "1:15: error: halts takes nothing after it", "「halts」のあとには何も書きません。「now」を消して"},
        {"q0,1 => runs now", "1:14: error: runs takes nothing after it", "「runs」のあとには何も書きません。「now」を消して"},
        {"q0,1 => state", "1:14: error: state needs the name of the state", "「state」のあとに、マシンが止まるときの状態の名前を"},
        {"q0,1 => state q 1", "1:17: error: the state's name holds a space before this", "状態の名前のここより前にスペースがあります"},
        {"q0,1 => tape 1, 1", "1:17: error: the cells hold a space before this", "マスの並びのここより前にスペースがあります"},
        {"q0,1 => config q0, 1", "1:20: error: the configuration holds a space before this", "様相のここより前にスペースがあります"},
        {"\"q0,1 => halts", "1:1: error: the text in double quotes has no closing quote", "「\"」で始めた文字列を閉じる「\"」がありません"},
        {"\"q0,1\"x => halts", "1:7: error: a text in double quotes ends its word", "「\"」で囲んだ文字列で語は終わりますが"},
        {"\"q0\\q\" => halts", "1:4: error: a backslash in double quotes begins an escape", "「\"」の中のバックスラッシュはエスケープの始まりですが"},
        {"\"q0\\x4\" => halts", "1:4: error: a backslash in double quotes begins an escape", "「\"」の中のバックスラッシュはエスケープの始まりですが"},
        {"\"q0\t\" => halts", "1:4: error: the control character \\x09 stands in double quotes", "「\"」の中に制御文字 \\x09 がそのまま入っています"},
        {"q0,1\x1a => halts", "1:5: error: the control character \\x1a cannot stand in a test file", "制御文字 \\x1a はテストファイルにそのまま書けません"},
        {"q0,1\r => halts", "1:5: error: the control character \\x0d cannot stand in a test file", "制御文字 \\x0d はテストファイルにそのまま書けません"},
        {"q0,\"1 => halts", "1:4: error: a double quote stands inside a word", "語の途中に「\"」があります"},
        {"q0,1=>halts=>runs", "1:12: error: \"=>\" stands twice", "「=>」が2つあります"},
        {"q0,1=>2 => halts", "1:9: error: \"=>\" stands twice", "「=>」が2つあります"},
        {"=> halts", "1:1: error: the line begins with \"=>\"", "行が「=>」で始まっていますが"},
        {"  # note", "1:3: error: the exercise's text begins with \"#\"", "課題文の行は、行のいちばん最初の「#」で始まります"},
        {"what is this", "1:1: error: this line is no test", "この行はテストになっていません"},
        {"limit", "1:6: error: limit needs the most rule applications", "「limit」のあとに、テストが規則を適用できる最大の回数を"},
        {"limit 0\nq0 => halts", "1:7: error: limit needs the most rule applications", "「limit」のあとに、テストが規則を適用できる最大の回数を"},
        {"limit 18446744073709551616\nq0 => halts", "1:7: error: limit needs the most rule applications", "「limit」のあとに、テストが規則を適用できる最大の回数を"},
        {"limit ten\nq0 => halts", "1:7: error: limit needs the most rule applications", "「limit」のあとに、テストが規則を適用できる最大の回数を"},
        {"limit \"5\"\nq0 => halts", "1:7: error: limit needs the most rule applications", "「limit」のあとに、テストが規則を適用できる最大の回数を"},
        {"limit 5 6\nq0 => halts", "1:9: error: limit takes one number", "「limit」のあとの数は1つだけです。「6」を消して"},
        {"q0 => halts\n\nlimit 5", "3:1: error: no test follows this limit", "この「limit」のあとにテストがありません"},
        {"", "1:1: error: the file holds no test", "ファイルにテストがありません"},
        {"# only the exercise\n", "1:1: error: the file holds no test", "ファイルにテストがありません"},
        {"\xef\xbb\xbfq0 => halts", "1:1: error: the file is UTF-8", "ファイルがUTF-8です"},
        {"\xff\xfeq\0", "1:1: error: the file is UTF-16", "ファイルがUTF-16です"},
        {"\xfe\xff\0q", "1:1: error: the file is UTF-16", "ファイルがUTF-16です"},
    };
    for (const auto& row : rows) {
        const TestFile file = parse(row.text);
        // Exactly one error for each text: a file whose only line is bad is not reported a second
        // time as holding no test.
        ASSERT_EQ(file.errors.size(), 1u) << row.text << "\n" << errorsOf(file);
        const std::string error = errorsOf(file);
        // Compares only the beginning, so the rest of the sentence can be reworded without
        // touching the table.
        EXPECT_EQ(error.compare(0, std::strlen(row.error), row.error), 0) << row.text << "\n" << error;
        const std::string english = row.error;
        // Keeps everything up to and including "error: ", whose length is 7. For "1:5: error: the
        // tape" the word is found at 5, and the first 12 characters, "1:5: error: ", must also
        // begin the Japanese line.
        const std::string place = english.substr(0, english.find("error: ") + 7);
        const std::string japanese = errorsOf(parse(row.text, Language::JAPANESE));
        EXPECT_EQ(japanese.compare(0, place.size() + std::strlen(row.ja), place + row.ja), 0)
            << row.text << "\n" << japanese;
    }
}

TEST(TestFileTest, ReportsAnErrorOnEveryBadLineInOrder) {
    const TestFile file = parse("limit 0\nq0 => halts\nq0,1 => sings\n\"x\nq0 => runs\n");
    EXPECT_EQ(file.errors.size(), 3u);
    EXPECT_EQ(file.errors[0].line, 1);
    EXPECT_EQ(file.errors[1].line, 3);
    EXPECT_EQ(file.errors[2].line, 4);
    EXPECT_EQ(file.tests.size(), 2u);
}

// A text written as testFileWord writes it reads back as itself, whatever its bytes.
TEST(TestFileTest, WordsReadBackAsTheirTexts) {
    // The seed is fixed, so a failure comes back on the next run.
    std::mt19937 random(77);
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 6);
        // Any byte value may occur, among them zero, line ends, quotes and halves of double-byte
        // characters.
        for (int k = 0; k < length; ++k) text += static_cast<char>(random() % 256);
        // One text in three is replaced by a piece of the format's own syntax, which random bytes
        // would seldom hit. The string has 7 characters and the start is at most 6, so substr
        // stays in range; it cuts the length at the end by itself.
        if (random() % 3 == 0) text = std::string("q=>\"\\# ").substr(random() % 7, random() % 4);
        // A state expectation takes one word. An empty text has to be written as "" because state
        // with nothing after it is an error.
        const TestFile file = parse("q0,1 => state " + testFileWord(text));
        ASSERT_EQ(errorsOf(file), "") << testFileWord(text);
        ASSERT_EQ(file.tests.size(), 1u);
        EXPECT_EQ(file.tests[0].expected, text) << testFileWord(text);
    }
    // Plain words stay bare; a space or a backslash brings quotes. In the last line byte 83 is
    // escaped and 65 is written as the letter e. That reads back correctly because an escape takes
    // exactly two hex digits, so the e is not drawn into it.
    EXPECT_EQ(testFileWord("1,1,0,0"), "1,1,0,0");
    EXPECT_EQ(testFileWord(""), "\"\"");
    EXPECT_EQ(testFileWord("q 1"), "\"q 1\"");
    EXPECT_EQ(testFileWord("a\\b"), "\"a\\\\b\"");
    EXPECT_EQ(testFileWord("\x83\x65"), "\"\\x83e\"");
}

// The rules are the file's bytes up to the marker its load finds, its own tape left out.
TEST(MachineRulesTest, TakesTheTextUpToTheMarker) {
    // With two markers the last one counts, and line breaks among the rules are kept. The marker
    // must lie within the first 999 bytes: 997 characters and "//" just fit, while after 999
    // characters the marker begins at byte 1000 and is not found.
    const struct {
        std::string file;
        bool found;
        std::string rules;
    } rows[] = {
        {"q0,1,R,q0//q0,1,1", true, "q0,1,R,q0//"},
        {"q0,1,R,q0/\r\nq0,B,1,q1//q0,1\r\n", true, "q0,1,R,q0/\r\nq0,B,1,q1//"},
        {"q0,1,R,q0//q0,1//q0,1", true, "q0,1,R,q0//q0,1//"},
        {"q0,1,R,q0/q0,1", false, ""},
        {"q0,1,R,q0/", false, ""},
        {"", false, ""},
        {"q0,1\x1a,R,q0//q0,1", false, ""},
        {std::string(999, 'x') + "//q0", false, ""},
        {std::string(997, 'x') + "//q0", true, std::string(997, 'x') + "//"},
    };
    for (const auto& row : rows) {
        std::string rules;
        EXPECT_EQ(machineRules(bytesOf(row.file), rules), row.found) << row.file;
        // The text is compared only where a marker was found; otherwise the result alone matters.
        if (row.found) {
            EXPECT_EQ(rules, row.rules) << row.file;
        }
    }
}

// In the second row the tape 1,q0,1,B,1 becomes 1,1,q0,B,1 and the machine halts on the blank.
// Without the state token this is 1,1,B,1: a blank between cells stays, only those at the end are
// cut.
TEST(FinalTapeTest, TakesTheStateTokenOutAndCutsTrailingBlanks) {
    const struct {
        const char* text;
        const char* tape;
    } rows[] = {
        {"q0,1,R,q0//q0,1,1", "1,1"},        // the machine halts on the first blank
        {"q0,1,R,q0//1,q0,1,B,1", "1,1,B,1"},
        {"q0,1,B,q0//q0,1", ""},             // all blank
        {"q0,1,R,q0/q0,B,R,q0//q0,1", "1"},  // the state token ends the tape
        {"q0,1,L,q1//q0,1", "1"},            // halted at the start
        {"q0,1,R,q0//1,1", "1,1"},           // no state token: nothing taken out
        {"B,q0,1", "B,1"},                   // no marker: from the first token on
    };
    for (const auto& row : rows) {
        ::Run run;
        // The run is advanced to its own end with no limit, so a machine added to this table has
        // to end by itself.
        coretest::load(run, row.text);
        while (!run.ended()) run.advance();
        EXPECT_EQ(finalTape(run.tokenList, run.markPos, run.headPos), row.tape) << row.text;
    }
}

// Every kind of expectation, passing and failing, on examples/binary_increment.txt.
TEST(RunTestTest, JudgesEveryKindOfExpectation) {
    // All rows share these rules and bring their own tapes; the tape in the example file is not
    // used.
    std::string rules;
    ASSERT_TRUE(machineRules(bytesOf(coretest::exampleText("binary_increment.txt")), rules));
    const struct {
        // May hold a limit line before the test. Only the first test of the parsed text is run.
        const char* line;
        bool passed;
        // What the machine did, worded alike whether the test passed or failed. The limit is
        // inclusive: B,q0,1 halts after 5 applications, so limit 5 sees the halt and limit 4
        // reports a machine still running, which fails every expectation but runs. A leading blank
        // counts in a tape, so B,1,1,0,0 is not 1,1,0,0.
        const char* got;
    } rows[] = {
        {"B,q0,1,0,1,1 => tape B,1,1,0,0", true, "tape B,1,1,0,0"},
        {"B,q0,1,0,1,1 => tape 1,1,0,0", false, "tape B,1,1,0,0"},
        {"B,q0,1,1 => config q3,1,0,0", true, "config q3,1,0,0"},
        {"B,q0,1,1 => config 1,0,0", false, "config q3,1,0,0"},
        {"B,q0,1 => state q3", true, "state q3"},
        {"B,q0,1 => state q2", false, "state q3"},
        {"B,q0,1 => halts", true, "halted after 5 rule applications"},
        {"B,q0,1 => runs", false, "halted after 5 rule applications"},
        {"limit 4\nB,q0,1 => runs", true, "still running after 4 rule applications"},
        {"limit 4\nB,q0,1 => halts", false, "still running after 4 rule applications"},
        {"limit 4\nB,q0,1 => tape 1,0", false, "still running after 4 rule applications"},
        {"limit 5\nB,q0,1 => tape 1,0", true, "tape 1,0"},
        {"limit 1\nq1,B => halts", true, "halted after 1 rule application"},
        {"B,q0,1 => state \"q 3\"", false, "state q3"},
        {"q1,B => tape 1", true, "tape 1"},
    };
    for (const auto& row : rows) {
        const TestFile file = parse(row.line);
        ASSERT_EQ(errorsOf(file), "") << row.line;
        const TestOutcome outcome = runTest(rules, file.tests.at(0));
        EXPECT_EQ(outcome.passed, row.passed) << row.line;
        EXPECT_EQ(outcomeText(outcome, Language::ENGLISH), row.got) << row.line;
    }
}

// What a machine did, in either language: its rule applications in the language's
// plural forms, and what it ended with in the test file's notation whatever the language.
TEST(RunTestTest, SaysWhatTheMachineDidInEitherLanguage) {
    const struct {
        // Holds passed, halted, applications and ended, in this order. If ended is not empty it is
        // the whole text and the count is left out, as in the last row. The rows vary passed to
        // show that it does not change the words.
        TestOutcome outcome;
        const char* en;
        const char* ja;
    } rows[] = {
        {{true, true, 1, ""}, "halted after 1 rule application", "規則を1回適用して停止"},
        {{false, true, 5, ""}, "halted after 5 rule applications", "規則を5回適用して停止"},
        {{false, false, 1, ""}, "still running after 1 rule application", "規則を1回適用してもまだ実行中"},
        {{true, false, 10000, ""}, "still running after 10000 rule applications", "規則を10000回適用してもまだ実行中"},
        {{false, true, 7, "tape \"1, 0\""}, "tape \"1, 0\"", "tape \"1, 0\""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(outcomeText(row.outcome, Language::ENGLISH), row.en);
        EXPECT_EQ(outcomeText(row.outcome, Language::JAPANESE), row.ja);
    }
}

// The walk's side of a test: the composed file advanced display by display to its halt
// or to the display where application limit + 1 begins, its configuration the last line
// that --configs prints.
TestRunEnd walkTest(const std::string& bytes, uint64_t limit) {
    ::Run run;
    // The bytes are rules and tape already joined, loaded like any machine file.
    coretest::load(run, bytes);
    MachineStepEnds ends;
    std::string lastConfiguration;
    // Stops at a halt or as soon as the count goes past the limit. One application beyond the
    // limit has to begin before the machine is known not to have halted within it.
    while (!run.ended() && run.machineSteps() <= limit) {
        run.advance();
        // The first display is taken so that a machine that applies no rule has a configuration
        // too. After that only the ends of machine steps count, and the displays in the middle of
        // a step are passed over.
        if (run.displays() == 1 || ends.after(run)) lastConfiguration = configurationOf(run);
    }
    // The loop can leave the count within the limit only by a halt. With a machine of 5
    // applications and limit 4, the count reaches 5 and halted is false; the result then reports
    // the limit, 4, and not the 5 that was begun.
    const bool halted = run.machineSteps() <= limit;
    return TestRunEnd{halted, halted ? run.machineSteps() : limit, run.stateText,
                      finalTape(run.tokenList, run.markPos, run.headPos), lastConfiguration};
}

// Compares what the machine did as well as the verdict, so two outcomes that fail for different
// reasons are not taken as equal.
bool sameOutcome(const TestOutcome& a, const TestOutcome& b) {
    return a.passed == b.passed && a.halted == b.halted && a.applications == b.applications && a.ended == b.ended;
}

// The test run in slices of 1, 3, 7, ... rule applications.
TestOutcome runInSlices(const std::string& rules, const MachineTest& test) {
    // The TestRun keeps its state between calls; each runFor goes on where the last one stopped
    // and returns true once the test is decided.
    TestRun run(rules, test);
    // The uneven sizes put the breaks at different points of a run. The totals are 1, 4, 11, 26,
    // 57, 120, 247 and 502, so a limit of 40 falls inside the fifth slice and one of 400 inside
    // the eighth.
    for (uint64_t slice = 1; !run.runFor(slice); slice = slice * 2 + 1) {
    }
    return run.outcome();
}

// One tape, every kind of expectation, at a few limits: runTest, and the same test run
// in slices, against the walk, with the expectation both what the walk got and
// something else.
void expectJudgedAsTheWalk(const std::string& rules, const std::string& tape, const std::string& what) {
    // From a single application to a few hundred, so that many machines are cut off at the small
    // limits and have room to halt at the large ones.
    for (uint64_t limit : {1u, 3u, 40u, 400u}) {
        // Walked once for each limit; its end is then judged against all ten expectations below.
        // The rules end with the marker, so adding the tape gives a complete file.
        const TestRunEnd walked = walkTest(rules + tape, limit);
        // In step with kinds: the same index picks the value and its expectation. Halts and runs
        // need no value, hence the empty strings.
        const std::string expected[] = {walked.tape, walked.configuration, walked.state, "", ""};
        const Expectation kinds[] = {Expectation::TAPE, Expectation::CONFIG, Expectation::STATE, Expectation::HALTS,
                                     Expectation::RUNS};
        for (std::size_t k = 0; k < 5; ++k) {
            // The value the walk reached should match, and the same value with an x added should
            // not, so both verdicts are exercised. For five kinds and four limits this makes 40
            // tests for each tape.
            for (const std::string& value : {expected[k], expected[k] + "x"}) {
                MachineTest test;
                test.tape = tape;
                test.expectation = kinds[k];
                test.expected = value;
                test.limit = limit;
                const TestOutcome fast = runTest(rules, test);
                const TestOutcome walk = judgeTest(test, walked);
                const TestOutcome sliced = runInSlices(rules, test);
                // Both ways of running are held against the walk, and the message shows all three
                // outcomes, so it is plain which one differs.
                EXPECT_TRUE(sameOutcome(fast, walk) && sameOutcome(sliced, walk))
                    << what << " tape " << tape << " limit " << limit << " expecting " << expectationText(test)
                    << "\n fast: " << outcomeText(fast, Language::ENGLISH)
                    << "\n sliced: " << outcomeText(sliced, Language::ENGLISH)
                    << "\n walk: " << outcomeText(walk, Language::ENGLISH);
            }
        }
    }
}

// Makes 1 to 7 cells with a state token in front of one of them, so at least one cell follows it.
// With three cells and the state at 1 the tape may be "1,q0,0,B". The cells themselves can be q0
// or q1, which gives tapes with more than one state token.
std::string randomTape(std::mt19937& random) {
    const char* cells[] = {"0", "1", "B", "1", "+", "q0", "q1", "E"};
    std::string tape;
    const int count = 1 + static_cast<int>(random() % 7);
    const int stateAt = static_cast<int>(random() % count);
    for (int i = 0; i < count; ++i) {
        if (i != 0) tape += ',';
        if (i == stateAt) tape += random() % 4 == 0 ? "q1," : "q0,";
        tape += cells[random() % 8];
    }
    return tape;
}

TEST(RunTestTest, EveryMachineFileIsJudgedAsTheWalkJudgesIt) {
    std::mt19937 random(31337);
    int withRules = 0;
    for (const coretest::MachineFile& file : coretest::machineFiles()) {
        std::string rules;
        // A file without a marker has no rules to test and is passed over. Otherwise rules is the
        // beginning of the file's bytes, and what follows it is the file's own tape.
        if (!machineRules(bytesOf(file.bytes), rules)) continue;
        ++withRules;
        // The machine's own tape, and random ones.
        expectJudgedAsTheWalk(rules, file.bytes.substr(rules.size()), file.path);
        for (int i = 0; i < 3; ++i) expectJudgedAsTheWalk(rules, randomTape(random), file.path);
    }
    // Keeps the test from passing with nothing checked, should the machine files not be found or
    // their rules no longer be recognised.
    EXPECT_GE(withRules, 30);
}

TEST(RunTestTest, RandomMachinesAreJudgedAsTheWalkJudgesThem) {
    std::mt19937 random(2718);
    for (int i = 0; i < 300; ++i) {
        // Takes turns between the two generators, so each supplies half of the 300 machines.
        const std::string machine = i % 2 == 0 ? coretest::randomMachine(random) : coretest::oddMachine(random);
        std::string rules;
        if (!machineRules(bytesOf(machine), rules)) continue;
        // The whole machine goes into the message, so that a failing one can be run again by
        // itself.
        expectJudgedAsTheWalk(rules, randomTape(random), "machine " + machine);
    }
}

}  // namespace
