// The check of a machine file: a table of mistaken machines, each with the findings it
// must give (what, where, which rule), the same in English and in Japanese; and how
// the machine's own characters appear in a finding.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tools/machine_check.h"

namespace {

// Runs findMistakes over a table of small mistaken machines and compares the result, finding by
// finding, with the expected kind, severity, place and rule. Each case gives its bytes inline or
// names a fixture on disk; bytesOf turns either into raw bytes, and check passes them on with the
// code page 932 converter. The main test asks in both languages and requires the two lists to
// agree in everything but the text. A second test walks the fixture folder, so a fixture left out
// of the table fails. The others pin wording: how far shifted rules reach, and how a machine's
// bytes are shown.
struct Expected {
    MessageId kind;
    bool error;
    // Line and column count from 1. In "q0,1,R/q0,B,R,q1" the R is the sixth character, so the
    // slash that stands where a comma was needed is at 1:7.
    long line;
    long column;
    // Counts from 1; 0 stands for a finding that belongs to no single rule, such as one in the
    // tape. A stray line break or slash between rules 1 and 2 counts for rule 2.
    int32_t rule;
};

struct Case {
    const char* name;
    // Filled from a literal, which ends at its first zero byte, so a machine that holds a zero
    // byte has to be a fixture.
    std::string bytes;          // the machine, or empty for fixture
    const char* fixture;        // a file of tests/trace/check
    // The complete list in the order findMistakes gives it: a finding too many fails as surely as
    // one missing. Two findings may share a place, as in spaced_lowercase_action, where the space
    // comes before the lowercase action at 1:6.
    std::vector<Expected> findings;
};

const bool E = true;   // error
const bool W = false;  // warning
using M = MessageId;

// The mistakes, one machine each. The bytes are code page 932 unless the case is of a
// file saved as UTF-8.
const std::vector<Case>& cases() {
    // Built on the first call and shared by the tests that walk it. Some literals are split in two
    // because a hex escape takes in every hex digit after it: "\x43" "1" is two bytes, while
    // "\x431" would be one escape too large for a char. Before a q no split is needed.
    static const std::vector<Case> table = {
        {"a missing token", "q0,1,R/q0,B,R,q1/q1,1,L,q0/q1,B,1,q0/q0,0,R,q0//q0,1,1", nullptr,
         {{M::CHECK_RULE_TOO_FEW_PARTS, E, 1, 7, 1}}},
        {"an extra token", "q0,1,R,q0/q0,B,R,q0,1/q0,0,L,q0//q0,1", nullptr, {{M::CHECK_RULE_TOO_MANY_PARTS, E, 1, 20, 2}}},
        {"a missing part", "q0,1,R,q0/q0,,L,q1//q0,1", nullptr, {{M::CHECK_RULE_MISSING_PART, E, 1, 14, 2}}},
        {"two separators in a row", "q0,1,R,,q0//q0,1", nullptr, {{M::CHECK_RULE_EXTRA_SEPARATOR, E, 1, 8, 1}}},
        {"an extra slash between rules", "q0,1,R,q0//q0,B,L,q0//q0,1", nullptr, {{M::CHECK_RULE_EXTRA_SLASH, E, 1, 11, 2}}},
        {"three slashes", "q0,1,R,q0///q0,1", nullptr, {{M::CHECK_RULE_EXTRA_SLASH_AT_END, E, 1, 11, 0}}},
        {"two rules joined by a comma", "q0,1,R,q0,q0,B,L,q0//q0,1", nullptr, {{M::CHECK_RULE_TWO_RULES, W, 1, 10, 1}}},
        {"no rules", "//q0,1", nullptr, {{M::CHECK_RULES_NONE, W, 1, 1, 0}}},
        {"no slash at all", "q0,1,R,q0", nullptr, {{M::CHECK_MARKER_NO_SLASH, E, 1, 1, 0}}},
        {"spaces after every comma", "q0, 1, R, q0/q0, B, 1, q1//q0, 1", nullptr, {{M::CHECK_SPACE_MANY, E, 1, 4, 1}}},
        {"rules one per line", "q0,1,R,q0/\nq0,B,1,q0/\nq0,0,L,q0//q0,1", nullptr,
         {{M::CHECK_LINE_BREAK_RULES_ON_LINES, E, 1, 11, 2}}},
        {"tabs", "q0,\t1,R,q0//q0,\t1", nullptr, {{M::CHECK_TAB, E, 1, 4, 1}}},
        {"a full-width comma", "q0\x81\x43" "1,R,q0/q0,B,R,q1//q0,1", nullptr, {{M::CHECK_FULLWIDTH_COMMA, E, 1, 3, 1}}},
        {"a Japanese comma", "q0,1,R\x81\x41q0//q0,1", nullptr, {{M::CHECK_FULLWIDTH_IDEOGRAPHIC_COMMA, E, 1, 7, 1}}},
        {"a full-width slash between rules", "q0,1,R,q0\x81\x5eq0,B,R,q0//q0,1", nullptr, {{M::CHECK_FULLWIDTH_SLASH, E, 1, 10, 1}}},
        {"full-width slashes for the end of the rules", "q0,1,R,q0\x81\x5e\x81\x5eq0,1", nullptr,
         {{M::CHECK_FULLWIDTH_SLASH, E, 1, 10, 0}}},
        {"a full-width space for a comma", "q0,1,R\x81\x40q0//q0,1", nullptr, {{M::CHECK_FULLWIDTH_SPACE_FOR_COMMA, E, 1, 7, 1}}},
        {"a full-width space before the initial state", "q0,1,R,q0//\x81\x40q0,1", nullptr, {{M::CHECK_FULLWIDTH_SPACE, E, 1, 12, 0}}},
        {"a file saved as UTF-8", "q0,\xe3\x81\x82,R,q0//q0,\xe3\x81\x82", nullptr, {{M::CHECK_FILE_UTF8, W, 1, 4, 1}}},
        {"a file saved as UTF-8 with a byte order mark", "\xef\xbb\xbfq0,1,R,q0//q0,1", nullptr, {{M::CHECK_FILE_UTF8_BOM, E, 1, 1, 1}}},
        // Every fixture of the trace tool's check.
        {"crlf_line_ends", "", "crlf_line_ends.tm", {{M::CHECK_LINE_BREAK_RULES_ON_LINES, E, 1, 12, 2}}},
        {"duplicate_rule", "", "duplicate_rule.tm", {{M::CHECK_RULE_DUPLICATE, W, 1, 11, 2}}},
        {"fullwidth_comma", "", "fullwidth_comma.tm", {{M::CHECK_FULLWIDTH_COMMA, E, 1, 3, 1}}},
        {"incomplete_rule", "", "incomplete_rule.tm", {{M::CHECK_RULE_ONE_PART, E, 1, 13, 2}}},
        {"leading_space", "", "leading_space.tm", {{M::CHECK_SPACE_LEADING, E, 1, 4, 1}}},
        {"line_break", "", "line_break.tm", {{M::CHECK_LINE_BREAK_AFTER_SLASH, E, 1, 11, 2}}},
        {"lowercase_action", "", "lowercase_action.tm", {{M::CHECK_RULE_LOWERCASE_RIGHT, W, 1, 6, 1}}},
        {"missing_token", "", "missing_token.tm", {{M::CHECK_RULE_TOO_FEW_PARTS, E, 1, 7, 1}}},
        {"no_initial_state", "", "no_initial_state.tm", {{M::CHECK_INITIAL_MISSING, E, 1, 11, 0}}},
        {"no_marker", "", "no_marker.tm", {{M::CHECK_MARKER_MISSING, E, 1, 10, 0}}},
        {"rule_separator", "", "rule_separator.tm", {{M::CHECK_RULE_SLASH_FOR_COMMA, W, 1, 7, 1}}},
        {"spaced_lowercase_action", "", "spaced_lowercase_action.tm",
         {{M::CHECK_SPACE_LEADING, E, 1, 6, 1}, {M::CHECK_RULE_LOWERCASE_RIGHT, W, 1, 6, 1}}},
        {"spaces_after_commas", "", "spaces_after_commas.tm", {{M::CHECK_SPACE_MANY, E, 1, 4, 1}}},
        {"tab", "", "tab.tm", {{M::CHECK_TAB, E, 1, 17, 0}}},
        {"tape_alternation", "", "tape_alternation.tm", {{M::CHECK_TAPE_CELL_MISSING, E, 1, 17, 0}}},
        {"tape_ends_with_separator", "", "tape_ends_with_separator.tm", {{M::CHECK_TAPE_ENDS_WITH_SEPARATOR, E, 1, 16, 0}}},
        {"too_long", "", "too_long.tm", {{M::CHECK_FILE_TOO_LONG, E, 1, 1000, 0}}},
        {"trailing_line_break", "", "trailing_line_break.tm", {{M::CHECK_LINE_BREAK_AT_END, E, 1, 16, 0}}},
        {"trailing_space", "", "trailing_space.tm", {{M::CHECK_SPACE_TRAILING, E, 1, 5, 1}}},
        {"unreachable_rule", "", "unreachable_rule.tm", {{M::CHECK_RULE_UNREACHABLE, W, 1, 11, 2}}},
        {"unused_initial_state", "", "unused_initial_state.tm", {{M::CHECK_INITIAL_NO_RULE, W, 1, 12, 0}}},
        {"utf8_file", "", "utf8_file.tm", {{M::CHECK_FILE_UTF8, W, 1, 6, 1}}},
        {"zero_byte", "", "zero_byte.tm", {{M::CHECK_ZERO_BYTE, W, 1, 18, 0}}},
    };
    return table;
}

// TAPEWRIGHT_SOURCE_DIR must be set to the root of the sources before the tests run; the path is
// built from it and there is no fallback.
std::string checkFolder() { return std::string(std::getenv("TAPEWRIGHT_SOURCE_DIR")) + "/tests/trace/check"; }

// A fixture takes precedence over the inline bytes, which stay empty in those cases.
std::vector<unsigned char> bytesOf(const Case& c) {
    if (c.fixture == nullptr) return std::vector<unsigned char>(c.bytes.begin(), c.bytes.end());
    // Binary mode keeps the bytes as they are stored. In text mode Windows would turn each CR LF
    // into LF, and the case of CR LF line ends would no longer test them.
    std::ifstream in(checkFolder() + "/" + c.fixture, std::ios::binary);
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value. A fixture that cannot be opened is reported here and then read as an empty machine.
    EXPECT_TRUE(in) << c.fixture;
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The converter lets a finding show double-byte characters as characters. The test of shown
// characters calls findMistakes directly to see the text without one.
std::vector<Finding> check(const std::vector<unsigned char>& raw, Language language) {
    return findMistakes(raw, raw.size(), language, platform::convertCp932Character);
}

std::vector<Finding> check(const std::string& machine, Language language) {
    return check(std::vector<unsigned char>(machine.begin(), machine.end()), language);
}

// The rule as a finding names it: "rule 2", "規則2".
void expectNamesRule(const Finding& en, const Finding& ja, const char* name) {
    // Only kinds whose key begins with "check.rule." have to name their rule; rfind with position
    // 0 is a test of the prefix. The extra slash at the end has such a key but carries rule 0, so
    // there is no number to look for.
    const std::string key = messageKey(en.kind);
    if (key.rfind("check.rule.", 0) != 0 || en.kind == MessageId::CHECK_RULE_EXTRA_SLASH_AT_END) return;
    EXPECT_NE(en.text.find("rule " + std::to_string(en.rule)), std::string::npos) << name << ": " << en.text;
    EXPECT_NE(ja.text.find("規則" + std::to_string(ja.rule)), std::string::npos) << name << ": " << ja.text;
}

}  // namespace

// Takes every case through both languages. The English findings are held against the table, the
// Japanese ones against the English, so the table needs each place only once.
TEST(MachineCheck, EachMistakeGivesItsFindingsInEnglishAndJapanese) {
    for (const Case& c : cases()) {
        const std::vector<unsigned char> raw = bytesOf(c);
        const std::vector<Finding> english = check(raw, Language::ENGLISH);
        const std::vector<Finding> japanese = check(raw, Language::JAPANESE);
        // Both size checks are fatal because the loop below uses one index for all three lists.
        // The first finding's text is added to the message only if there is one.
        ASSERT_EQ(english.size(), c.findings.size()) << c.name << (english.empty() ? "" : ": " + english[0].text);
        ASSERT_EQ(japanese.size(), english.size()) << c.name;
        for (std::size_t i = 0; i < english.size(); ++i) {
            const Finding& en = english[i];
            const Finding& ja = japanese[i];
            const Expected& want = c.findings[i];
            // Compares the keys, so that a failure prints names that can be read. Making one side
            // a std::string ensures that contents are compared.
            EXPECT_EQ(messageKey(en.kind), std::string(messageKey(want.kind))) << c.name << ": " << en.text;
            EXPECT_EQ(en.error, want.error) << c.name;
            EXPECT_EQ(en.line, want.line) << c.name;
            EXPECT_EQ(en.column, want.column) << c.name;
            EXPECT_EQ(en.rule, want.rule) << c.name;
            // The Japanese finding names the same place and kind.
            EXPECT_EQ(ja.kind, en.kind) << c.name;
            EXPECT_EQ(ja.error, en.error) << c.name;
            EXPECT_EQ(ja.offset, en.offset) << c.name;
            EXPECT_EQ(ja.line, en.line) << c.name;
            EXPECT_EQ(ja.column, en.column) << c.name;
            EXPECT_EQ(ja.rule, en.rule) << c.name;
            EXPECT_EQ(ja.pos, en.pos) << c.name;
            // The severity word is the same in both languages: a Japanese finding too begins with
            // "error: " or "warning: ".
            const std::string severity = en.error ? "error: " : "warning: ";
            EXPECT_EQ(en.text.rfind(severity, 0), 0u) << c.name;
            EXPECT_EQ(ja.text.rfind(severity, 0), 0u) << c.name;
            // The Japanese full stop shows that the text really came out in Japanese and did not
            // fall back to English.
            EXPECT_NE(ja.text.find("。"), std::string::npos) << c.name << ": " << ja.text;
            // A finding is not tied to the language it was found in: the English one, put into
            // words again in Japanese, must give exactly the text of the Japanese run.
            EXPECT_EQ(findingText(en, Language::JAPANESE, platform::convertCp932Character), ja.text) << c.name;
            expectNamesRule(en, ja, c.name);
        }
    }
}

// Checks from the disk to the table. The other direction is covered by bytesOf, which fails for a
// case whose fixture does not exist.
TEST(MachineCheck, TheTableHoldsEveryFixtureOfTheToolsCheck) {
    std::set<std::string> inTable;
    for (const Case& c : cases()) {
        if (c.fixture != nullptr) inTable.insert(c.fixture);
    }
    for (const auto& entry : std::filesystem::directory_iterator(checkFolder())) {
        const std::string file = entry.path().filename().string();
        // Files with another extension may lie in the folder without needing a case. The order in
        // which the folder is listed does not matter.
        if (entry.path().extension() == ".tm") {
            EXPECT_EQ(inTable.count(file), 1u) << file;
        }
    }
}

// The consequence of a rule that the run does not read as written is said once, on
// the mistake that caused it, naming the rules it reaches.
TEST(MachineCheck, SaysOnceHowFarTheRunReadsRulesShifted) {
    // Each machine, and what its first finding says last.
    const std::pair<const char*, const char*> shifts[] = {
        {"q0,1,R/q0,B,R,q1/q1,1,L,q0//q0,1", "so it does not read rule 1 or any rule after it as written"},
        {"q0,1,R,q0/q0\x81\x43" "B,R,q1//q0,1", "so it does not read rule 2 as written"},
        {"q0,1\x81\x40R,q0/q0,B,R,q1/q1,1,L,q0/q1,B,1,q1//q0,1", "so it does not read rule 1 or any rule after it as written"},
        // Rule 1 takes a token more, rule 2 one less: rule 3 is read as written again.
        {"q0,1,,R,q0/q0,,R,q1/q1,1,L,q0//q0,1", "so it does not read rules 1 to 2 as written"},
    };
    // Only the last words of the first finding are compared. In the first machine rule 1 has three
    // tokens, so each later rule is read one token off; in the second the short rule is the last
    // one, and the sentence names rule 2 alone.
    for (const auto& [machine, saidLast] : shifts) {
        const std::vector<Finding> findings = check(std::string(machine), Language::ENGLISH);
        ASSERT_FALSE(findings.empty()) << machine;
        const std::string& text = findings[0].text;
        // Compares the end of the text. Were the text shorter than saidLast, the start position
        // would wrap round and substr would throw, which fails the test as well.
        EXPECT_EQ(text.substr(text.size() - std::strlen(saidLast)), saidLast) << text;
        // Counts the shift sentences over all findings by their keys, not their words, so a
        // repetition on a later finding is noticed however it is phrased.
        int said = 0;
        for (const Finding& finding : findings) {
            for (const Sentence& sentence : finding.sentences) {
                const std::string key = messageKey(sentence.id);
                said += key.rfind("check.shift.", 0) == 0 ? 1 : 0;
            }
        }
        EXPECT_EQ(said, 1) << machine;
    }
}

// The machine's characters stand as characters, control characters by name, and a byte
// that is no character of code page 932 as \xHH; without a converter every byte beyond
// ASCII is escaped. A file saved as UTF-8 is told apart in the finding's data.
TEST(MachineCheck, ShowsTheMachinesCharactersAsCharacters) {
    struct Shown {
        const char* machine;
        Language language;
        // A part of the finding's text, not the whole of it.
        const char* shown;
    };
    // The bytes 82 A0 are あ in code page 932. In the last two rows あ is written in UTF-8 as E3 81
    // 82: read as code page 932, E3 81 is the one character 縺, and 82 before a comma is half a
    // character, so it is shown as \x82.
    const Shown cases[] = {
        {"q0,1,R,q0//q0, \x82\xa0", Language::ENGLISH, "\" あ\" begins with a space"},
        {"q0,1,R,q0//q0, \x82\xa0", Language::JAPANESE, "「 あ」の先頭にスペース"},
        {"q0,1,R,q0//q0,\t1", Language::ENGLISH, "\"<tab>1\" holds a tab"},
        {"q0,1,R,q0//q0,\t1", Language::JAPANESE, "「<タブ>1」にタブ"},
        {"q0,1,R,q0//q0,1\x1b\t", Language::ENGLISH, "\"1<control character U+001B><tab>\""},
        {"q0,1,\xe3\x81\x82,q0//q0,1", Language::ENGLISH, "so \"あ\" shows as \"縺\\x82\""},
        {"q0,1,\xe3\x81\x82,q0//q0,1", Language::JAPANESE, "「あ」が「縺\\x82」と表示されます"},
    };
    for (const Shown& c : cases) {
        const std::string machine = c.machine;
        const std::vector<Finding> findings = check(machine, c.language);
        ASSERT_EQ(findings.size(), 1u) << machine;
        EXPECT_NE(findings[0].text.find(c.shown), std::string::npos) << findings[0].text;
        // The flag and the kind must agree in both directions: set for the UTF-8 finding, clear
        // for the others.
        EXPECT_EQ(findings[0].savedAsUtf8, findings[0].kind == MessageId::CHECK_FILE_UTF8) << machine;
    }
    const std::string machine = "q0,1,R,q0//q0, \x82\xa0";
    const std::vector<unsigned char> raw(machine.begin(), machine.end());
    // Leaves out the language and the converter, so the defaults apply: the sentence is English
    // and the two bytes of あ appear as \x82\xa0.
    EXPECT_NE(findMistakes(raw, raw.size()).at(0).text.find("\" \\x82\\xa0\" begins"), std::string::npos);
    // 82 cannot begin a character in UTF-8, so these bytes are not UTF-8. The last check has only
    // ASCII, which is valid UTF-8 but holds nothing beyond ASCII, and must give false too.
    EXPECT_FALSE(isUtf8BeyondAscii(raw));
    EXPECT_TRUE(isUtf8BeyondAscii({0x71, 0xe3, 0x81, 0x82}));
    EXPECT_FALSE(isUtf8BeyondAscii({0x71, 0x30}));
}
