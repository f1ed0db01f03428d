// Tests of the program text: the text-mode translation, the loader with its blanking
// and limits, and the tokenizer with its ten blank cells.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/program_text.h"
#include "machine/token_list.h"
#include "support/test_support.h"

namespace {

using coretest::programTextBytes;

// Loads bytes as a file's into programText and returns all of it.
std::string loadInto(ProgramText& programText, const std::string& bytes) {
    // The explicit length lets zero bytes inside the string reach the loader; a C string would
    // stop at the first one.
    loadProgramText(programText, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return programTextBytes(programText);
}

// The framework builds a new fixture for each test, so a test starts with its own buffer and list.
// Loads within one test share programText, which the blanking tests below depend on.
class ProgramTextTest : public ::testing::Test {
protected:
    std::string load(const std::string& bytes) { return loadInto(programText, bytes); }

    void tokenize() { tokenizeProgramText(programText, tokenList); }

    ProgramText programText;
    TokenList tokenList;
};

std::string repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

// One input and what translation makes of it. Both are std::string so that they can hold zero
// bytes.
struct TranslationCase {
    const char* name;
    std::string in;
    std::string out;
};

TEST(TranslateTextModeTest, Cases) {
    using S = std::string;
    // Literals such as "\x1a" "cd" are split because a hex escape takes in as many hex digits as
    // follow, and c and d are hex digits. Strings holding zero bytes need their length given, or
    // they would end at the first zero.
    const TranslationCase cases[] = {
        {"plain", "q0,1", "q0,1"},
        {"crlf", "a\r\nb\r\n", "a\nb\n"},
        {"loneCr", "a\rb\r", "a\rb\r"},
        {"crCrLf", "a\r\r\nb", "a\r\nb"},
        {"lfCr", "a\n\rb", "a\n\rb"},
        {"ctrlZ", "ab\x1a" "cd", "ab"},
        {"crBeforeCtrlZ", "a\r\x1a\n", "a\r"},
        {"ctrlZFirst", "\x1a" "abc", ""},
        {"zeroBytesPass", S("a\0b\0", 4), S("a\0b\0", 4)},
        {"ffPasses", "a\xff" "b", "a\xff" "b"},
        {"empty", "", ""},
    };
    for (const TranslationCase& c : cases) {
        // The buffer is one byte longer than the input, so even the empty case has storage to
        // point at; the capacity passed is still the input's size.
        std::vector<unsigned char> out(c.in.size() + 1, 0xEE);
        size_t n = translateTextMode(reinterpret_cast<const unsigned char*>(c.in.data()),
                                     c.in.size(), out.data(), c.in.size());
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), n), c.out) << c.name;

        // Source and destination may be the same buffer because the output never outgrows what has
        // been read: "a\r\nb\r\n" shrinks from six bytes to four. In the empty case data() may be
        // null, with a size of 0.
        std::vector<unsigned char> inPlace(c.in.begin(), c.in.end());
        n = translateTextMode(inPlace.data(), inPlace.size(), inPlace.data(), inPlace.size());
        EXPECT_EQ(std::string(reinterpret_cast<char*>(inPlace.data()), n), c.out)
            << c.name << " in place";
    }
}

struct LoadCase {
    const char* name;
    std::string file;
    std::string stored;  // the text before END_MARKER
};

// Loads each case into a buffer as it starts: the text, END_MARKER, and the zero bytes of
// the initial buffer after them.
TEST_F(ProgramTextTest, LoadTranslatesAndCuts) {
    using S = std::string;
    // The limit of 999 bytes applies to the translated text. 998 letters and a CR LF are 1000 raw
    // bytes but 999 loaded, so the line feed is kept; 300 times "ab\r\n" is 1200 raw bytes and 900
    // loaded, so nothing is cut.
    const LoadCase cases[] = {
        {"crlf", "q0,1\r\nq1\r\n", "q0,1\nq1\n"},
        {"loneCr", "a\rb\r", "a\rb\r"},
        {"crCrLf", "a\r\r\nb", "a\r\nb"},
        {"ctrlZ", "ab\x1a" "cd", "ab"},
        {"ff", "ab\xff" "cd", "ab"},
        {"utf16WithBom", S("\xff\xfeq\0" "0\0", 6), ""},
        {"empty", "", ""},
        {"ctrlZFirst", "\x1a" "abc", ""},
        {"zeroInsideRun", S("ab\0cd", 5), S("ab\0cd", 5)},
        {"exactly999", S(999, 'a'), S(999, 'a')},
        {"text1200", S(1200, 'a'), S(999, 'a')},
        {"crlfCountsAfterTranslation", S(998, 'a') + "\r\n", S(998, 'a') + "\n"},
        {"raw1200Translated900", repeat("ab\r\n", 300), repeat("ab\n", 300)},
    };
    for (const LoadCase& c : cases) {
        // A new buffer for each case matters: in a reused one, the remains of a longer earlier
        // text would be blanked with spaces, and the check for zero bytes would fail.
        ProgramText fresh;
        std::string bytes = loadInto(fresh, c.file);
        size_t n = c.stored.size();
        EXPECT_EQ(bytes.substr(0, n), c.stored) << c.name;
        EXPECT_EQ(static_cast<unsigned char>(bytes[n]), END_MARKER) << c.name;
        EXPECT_EQ(bytes.substr(n + 1), std::string(PROGRAM_TEXT_SIZE - n - 1, '\0')) << c.name;
    }
}

// Where each loaded byte stood in the file: the CR of a CR LF pair is not loaded, and
// nothing after a 0x1A or 0xFF is.
TEST_F(ProgramTextTest, LoadOriginsPointIntoTheFileAsStored) {
    // The file offsets are a 0, CR 1, LF 2, b 3, CR 4, c 5 and 0xFF 6. Only offset 1 is skipped,
    // since the CR at 4 has no LF after it, and the length of 5 leaves out the end marker.
    const std::string file = "a\r\nb\rc\xff" "d";
    LoadOrigins origins;
    loadProgramText(programText, reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                    &origins);
    ASSERT_EQ(origins.length, 5u);
    const uint32_t expected[] = {0, 2, 3, 4, 5};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(origins.fileOffset[i], expected[i]) << i;
    EXPECT_EQ(programTextBytes(programText).substr(0, 6), "a\nb\rc\xff");

    // The tokenizer gives every token taken from the text the offset of its first byte.
    std::vector<uint32_t> offsets;
    tokenizeProgramText(programText, tokenList, &origins, &offsets);
    EXPECT_EQ(coretest::tokenTexts(tokenList).front(), "a\nb\rc");
    // The text is a single token, having no separator. The blank cells appended to the list add no
    // offsets, as they come from no file byte.
    EXPECT_EQ(offsets, std::vector<uint32_t>{0});
    tokenizeProgramText(programText, tokenList, &origins, nullptr);  // offsets are optional
}

TEST_F(ProgramTextTest, AShorterFileBlanksTheRestOfTheEarlierText) {
    std::string image(60, 'i');
    // The copy goes straight into the buffer without setting reach, so the blanking has to find
    // this text's end at its zero byte. The new text takes bytes 0 to 3 and the marker 4, leaving
    // 5 to 59, which is 55 blanks.
    std::memcpy(programText.text, image.c_str(), image.size() + 1);
    std::string bytes = load("q0,1");
    EXPECT_EQ(bytes.substr(0, 4), "q0,1");
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), END_MARKER);
    EXPECT_EQ(bytes.substr(5, 55), std::string(55, ' '));
    EXPECT_EQ(bytes.substr(60), std::string(PROGRAM_TEXT_SIZE - 60, '\0'));
}

// What stood behind a zero byte of the earlier text is blanked too, as far as that
// text reached.
TEST_F(ProgramTextTest, ALoadBlanksWhatTheEarlierTextHeldBehindAZeroByte) {
    using S = std::string;
    load(S("ab\0cd,e", 7));
    // Seven text bytes and the end marker make 8.
    EXPECT_EQ(programText.reach, 8);
    std::string bytes = load("x");
    EXPECT_EQ(bytes.substr(0, 2), "x\xff");
    EXPECT_EQ(bytes.substr(2, 6), S(6, ' '));
    EXPECT_EQ(bytes.substr(8), S(PROGRAM_TEXT_SIZE - 8, '\0'));
    // reach does not shrink with the shorter text, so it still covers the blanked bytes.
    EXPECT_EQ(programText.reach, 8);
}

TEST_F(ProgramTextTest, AShorterFileAfterAFullTextBlanksAllTheRest) {
    // With its marker this text takes 1000 bytes, so no zero bytes remain at the end of the
    // buffer.
    load(std::string(999, 'a'));
    std::string bytes = load("abcde");
    EXPECT_EQ(bytes.substr(0, 5), "abcde");
    EXPECT_EQ(static_cast<unsigned char>(bytes[5]), END_MARKER);
    EXPECT_EQ(bytes.substr(6), std::string(PROGRAM_TEXT_SIZE - 6, ' '));
}

// The ten blank cells "," "B" after the text tokens.
std::vector<std::string> withBlanks(std::vector<std::string> tokens) {
    for (int i = 0; i < BLANK_CELL_COUNT; ++i) {
        tokens.push_back(",");
        tokens.push_back("B");
    }
    return tokens;
}

// Walks the nodes strictly between head and tail, which carry no token. Positions must run from 1
// without gaps, and tokenCount must equal the last one.
void expectNumbered(const TokenList& tokenList) {
    int32_t expected = 1;
    for (TokenNode* n = tokenList.head->next; n != tokenList.tail; n = n->next)
        EXPECT_EQ(n->pos, expected++);
    EXPECT_EQ(tokenList.tokenCount, expected - 1);
}

// examples/flip_bits.txt, which turns every 0 into 1 and every 1 into 0.
const char kFlipBits[] = "q0,0,1,q1/q0,1,0,q1/q1,0,R,q0/q1,1,R,q0//q0,0,1";

TEST_F(ProgramTextTest, FlipBitsGives58Tokens) {
    loadProgramText(programText, reinterpret_cast<const unsigned char*>(kFlipBits),
                    std::strlen(kFlipBits));
    tokenize();
    // Each rule takes eight tokens including its closing slash, so rules start at 1, 9, 17 and 25.
    // The slash at 32 and the one at 33 form the marker, and 38 text tokens plus 20 for the blank
    // cells give 58.
    std::vector<std::string> expected = {
        "q0", ",", "0", ",", "1", ",", "q1", "/",  // 1 to 8
        "q0", ",", "1", ",", "0", ",", "q1", "/",  // 9 to 16
        "q1", ",", "0", ",", "R", ",", "q0", "/",  // 17 to 24
        "q1", ",", "1", ",", "R", ",", "q0", "/",  // 25 to 32
        "/", "q0", ",", "0", ",", "1",             // 33 to 38
    };
    EXPECT_EQ(coretest::tokenTexts(tokenList), withBlanks(expected));
    EXPECT_EQ(tokenList.tokenCount, 58);
    expectNumbered(tokenList);
}

struct TokenizeCase {
    const char* name;
    std::string file;
    std::vector<std::string> tokens;  // before the blank cells
};

TEST_F(ProgramTextTest, TokenizeCases) {
    using S = std::string;
    // One character of two bytes, used to check that a cut never falls between them.
    const S a = "\x82\xa0";  // あ
    // A token holds at most 255 bytes, and the rest of a longer run is dropped up to the next
    // separator. With 254 letters before the double-byte character, a cut at 255 would keep half
    // of it, so the token ends at 254. A zero byte ends a token's text but not the scan:
    // "ab\0cd,e" still yields the comma and e.
    const TokenizeCase cases[] = {
        {"longThenShort", "abcd,e", {"abcd", ",", "e"}},
        {"adjacentCommas", ",,a", {",", ",", "a"}},
        {"marker", "a//b", {"a", "/", "/", "b"}},
        {"startsWithSeparator", "/q0", {"/", "q0"}},
        {"spaceStartsNextToken", "a, b", {"a", ",", " b"}},
        {"lineBreakStaysInToken", "q0,1\r\n", {"q0", ",", "1\n"}},
        {"zeroEndsTokenText", S("ab\0cd,e", 7), {"ab", ",", "e"}},
        {"run255", S(255, 'x') + ",y", {S(255, 'x'), ",", "y"}},
        {"run300", S(300, 'x') + ",y", {S(255, 'x'), ",", "y"}},
        {"run300CutBeforeDoubleByte", S(254, 'x') + a + S(44, 'x') + ",y",
         {S(254, 'x'), ",", "y"}},
        {"doubleBytesAreNotSplitBySeparators", "q" + a + ",1", {"q" + a, ",", "1"}},
        {"empty", "", {}},
        {"utf16WithBom", S("\xff\xfeq\0", 4), {}},
    };
    for (const TokenizeCase& c : cases) {
        TokenList list = coretest::listFromText(c.file);
        EXPECT_EQ(coretest::tokenTexts(list), withBlanks(c.tokens)) << c.name;
        EXPECT_EQ(list.tokenCount, static_cast<int32_t>(c.tokens.size()) + 20) << c.name;
        expectNumbered(list);
    }
}

TEST_F(ProgramTextTest, WithoutEndMarkerTheTokenizerStopsAtTheFirstNul) {
    // The z filler would show up in the tokens if the scan ran past the zero byte copied in at
    // index 3.
    std::memset(programText.text, 'z', sizeof programText.text);
    std::memcpy(programText.text, "a,b\0", 4);
    tokenize();
    EXPECT_EQ(coretest::tokenTexts(tokenList), withBlanks({"a", ",", "b"}));
}

TEST_F(ProgramTextTest, WithoutEndMarkerOrNulTheTokenizerStopsAtTheEnd) {
    // Single letters and commas alternate, so each byte becomes one token and the token at
    // position p comes from index p - 1. The last index is odd, hence the comma at the last text
    // position.
    for (int i = 0; i < PROGRAM_TEXT_SIZE; ++i) programText.text[i] = i % 2 ? ',' : 'a';
    tokenize();
    EXPECT_EQ(tokenList.tokenCount, PROGRAM_TEXT_SIZE + 20);
    EXPECT_STREQ(tokenList.findToken(PROGRAM_TEXT_SIZE)->text, ",");
    EXPECT_STREQ(tokenList.findToken(PROGRAM_TEXT_SIZE - 1)->text, "a");
}

TEST_F(ProgramTextTest, ALongRunWithoutEndMarkerIsCut) {
    // One unbroken run fills the buffer, so the scan has to stop at the buffer's end as well as
    // cut the token to 255 bytes. The remainder must not start a second token.
    std::memset(programText.text, 'r', sizeof programText.text);
    tokenize();
    EXPECT_EQ(coretest::tokenTexts(tokenList), withBlanks({std::string(255, 'r')}));
}

}  // namespace
