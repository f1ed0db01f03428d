// Tests of the narration text of every phase and the machine status text, byte for
// byte in CP932, with the cut of long compositions at 255 bytes on a character boundary.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>

#include "interpreter/narration.h"
#include "machine/cp932.h"

namespace {

// The pieces in CP932, written as escapes; the Japanese is in the comment.
const std::string kNoInput = "\x93\xfc\x97\xcd\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";  // 入力はありません
// Each byte of these pieces is an escape, a plain space included (\x20). A hex escape takes in
// every hex digit that follows it, so a plain letter such as "a" right after one would become part
// of it.
const std::string kHeadToEnd =  // チューリングマシンのヘッドを最後までもっていきます
    "\x83\x60\x83\x85\x81\x5b\x83\x8a\x83\x93\x83\x4f\x83\x7d\x83\x56\x83\x93\x82\xcc\x83\x77"
    "\x83\x62\x83\x68\x82\xf0\x8d\xc5\x8c\xe3\x82\xdc\x82\xc5\x82\xe0\x82\xc1\x82\xc4\x82\xa2"
    "\x82\xab\x82\xdc\x82\xb7";
const std::string kTapeLoaded =  // チューリングテープを読み込みました
    "\x83\x60\x83\x85\x81\x5b\x83\x8a\x83\x93\x83\x4f\x83\x65\x81\x5b\x83\x76\x82\xf0\x93\xc7"
    "\x82\xdd\x8d\x9e\x82\xdd\x82\xdc\x82\xb5\x82\xbd";
const std::string kSeekInitial =  // 初期状態を探しています
    "\x8f\x89\x8a\xfa\x8f\xf3\x91\xd4\x82\xf0\x92\x54\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7";
const std::string kInitialFound =  // 初期状態を見つけました
    "\x8f\x89\x8a\xfa\x8f\xf3\x91\xd4\x82\xf0\x8c\xa9\x82\xc2\x82\xaf\x82\xdc\x82\xb5\x82\xbd";
// Only the four bytes 90 e6 93 aa differ from the 8d c5 8c e3 of kHeadToEnd, so both texts have 50
// bytes and the length alone can't tell them apart.
const std::string kHeadToStart =  // チューリングマシンのヘッドを先頭までもっていきます
    "\x83\x60\x83\x85\x81\x5b\x83\x8a\x83\x93\x83\x4f\x83\x7d\x83\x56\x83\x93\x82\xcc\x83\x77"
    "\x83\x62\x83\x68\x82\xf0\x90\xe6\x93\xaa\x82\xdc\x82\xc5\x82\xe0\x82\xc1\x82\xc4\x82\xa2"
    "\x82\xab\x82\xdc\x82\xb7";
const std::string kWhereIs = "\x82\xcd\x82\xc7\x82\xb1\x82\xc5\x82\xb7\x82\xa9\x82\xcb\x82\xa6";  // はどこですかねえ
const std::string kStateMatched = "\x8f\xf3\x91\xd4\x82\xaa\x88\xea\x92\x76\x82\xb5\x82\xdc\x82\xb5\x82\xbd";  // 状態が一致しました
const std::string kValueMatched = "\x92\x6c\x82\xe0\x88\xea\x92\x76\x82\xb5\x82\xdc\x82\xb5\x82\xbd";  // 値も一致しました
// The fixed parts of the apply-rule text are 10, 6 and 8 bytes, 24 in all, with the state after
// the first and the value after the second.
const std::string kThenState = "\x82\xc5\x82\xcd\x8f\xf3\x91\xd4\x82\xf0";  // では状態を
const std::string kCommaValue = "\x81\x41\x92\x6c\x82\xf0";  // 、値を
const std::string kMake = "\x82\xc9\x82\xb5\x82\xdc\x82\xb7";  // にします
const std::string kNextValue = "\x8e\x9f\x82\xcc\x92\x6c\x82\xcd";  // 次の値は
const std::string kIsIt = "\x82\xc5\x82\xb7\x82\xa9";  // ですか
const std::string kNextState = "\x8e\x9f\x8f\xf3\x91\xd4\x82\xcd";  // 次状態は
const std::string kStateTo = "\x8f\xf3\x91\xd4\x82\xf0";  // 状態を
const std::string kChanged = "\x82\xc9\x95\xcf\x8d\x58\x82\xb5\x82\xdc\x82\xb5\x82\xbd";  // に変更しました
const std::string kValueTo = "\x92\x6c\x82\xf0";  // 値を
const std::string kMoveRight = "\x89\x45\x82\xd6\x88\xda\x93\xae\x82\xb5\x82\xdc\x82\xb7";  // 右へ移動します
const std::string kMoveLeft = "\x8d\xb6\x82\xd6\x88\xda\x93\xae\x82\xb5\x82\xdc\x82\xb7";  // 左へ移動します
const std::string kStateMismatch =  // 状態が違うようです、次にいきましょう
    "\x8f\xf3\x91\xd4\x82\xaa\x88\xe1\x82\xa4\x82\xe6\x82\xa4\x82\xc5\x82\xb7\x81\x41\x8e\x9f"
    "\x82\xc9\x82\xa2\x82\xab\x82\xdc\x82\xb5\x82\xe5\x82\xa4";
const std::string kValueMismatch =  // 値が違うようです、次にいきましょう
    "\x92\x6c\x82\xaa\x88\xe1\x82\xa4\x82\xe6\x82\xa4\x82\xc5\x82\xb7\x81\x41\x8e\x9f\x82\xc9"
    "\x82\xa2\x82\xab\x82\xdc\x82\xb5\x82\xe5\x82\xa4";
const std::string kHalt =  // これ以上定義されていません、終わりのようです
    "\x82\xb1\x82\xea\x88\xc8\x8f\xe3\x92\xe8\x8b\x60\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc"
    "\x82\xb9\x82\xf1\x81\x41\x8f\x49\x82\xed\x82\xe8\x82\xcc\x82\xe6\x82\xa4\x82\xc5\x82\xb7";
// The first line of the literal ends between the two bytes of a character (91 d4). Adjacent
// literals are joined, so the character is whole in the string. The prefix has 25 bytes, an odd
// number because of its one space, and the cut cases count on that.
const std::string kStatusPrefix =  // マシンの持っている 状態：
    "\x83\x7d\x83\x56\x83\x93\x82\xcc\x8e\x9d\x82\xc1\x82\xc4\x82\xa2\x82\xe9\x20\x8f\xf3\x91"
    "\xd4\x81\x46";
const std::string kStatusValue = "\x92\x6c\x81\x46";  // 値：
const std::string kA = "\x82\xa0";  // あ

std::string narration(int32_t code, const std::string& state, const std::string& value) {
    char out[COMPOSED_TEXT_SIZE];
    std::memset(out, '#', sizeof out);
    out[sizeof out - 1] = '\0';
    if (!formatNarration(code, state.c_str(), value.c_str(), out)) return "<none>";
    return out;
}

// There is no result to test here, and the buffer starts uninitialised, so the returned string
// depends on the formatter ending its text with a terminator.
std::string status(const std::string& state, const std::string& value) {
    char out[COMPOSED_TEXT_SIZE];
    formatMachineStatus(state.c_str(), value.c_str(), out);
    return out;
}

// Repeats a whole string, since the count constructor of std::string repeats a single byte and kA
// has two.
std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct NarrationCase {
    int32_t code;
    std::string text;
    // Written out as a number, apart from the text, so that a byte lost from a piece above is
    // noticed by its length as well.
    size_t bytes;
};

// The narration of every phase, with the state q1 (S = 2) and the value B (V = 1).
TEST(NarrationTest, EveryPhaseWithItsByteLength) {
    // Sums give the fixed bytes first, then those of the state and value the phase uses: 24 + 3 is
    // 24 fixed bytes, 2 for q1 and 1 for B.
    const NarrationCase cases[] = {
        {PHASE_NO_INPUT, kNoInput, 16},
        {PHASE_HEAD_TO_END, kHeadToEnd, 50},
        {PHASE_TAPE_LOADED, kTapeLoaded, 34},
        {PHASE_SEEK_INITIAL_STATE, kSeekInitial, 22},
        {PHASE_INITIAL_STATE_FOUND, kInitialFound, 22},
        {PHASE_HEAD_TO_START, kHeadToStart, 50},
        {PHASE_SEEK_STATE, "q1" + kWhereIs, 16 + 2},
        {PHASE_STATE_MATCHED, kStateMatched, 18},
        {PHASE_VALUE_MATCHED, kValueMatched, 16},
        {PHASE_APPLY_RULE, kThenState + "q1" + kCommaValue + "B" + kMake, 24 + 3},
        {PHASE_NEXT_VALUE, kNextValue + "B" + kIsIt, 14 + 1},
        {PHASE_NEXT_STATE, kNextState + "q1" + kIsIt, 14 + 2},
        {PHASE_STATE_CHANGED, kStateTo + "q1" + kChanged, 20 + 2},
        {PHASE_VALUE_CHANGED, kValueTo + "B" + kChanged, 18 + 1},
        {PHASE_MOVE_RIGHT, kMoveRight, 14},
        {PHASE_MOVE_LEFT, kMoveLeft, 14},
        {PHASE_STATE_MISMATCH, kStateMismatch, 36},
        {PHASE_VALUE_MISMATCH, kValueMismatch, 34},
        {PHASE_HALT, kHalt, 44},
    };
    // Fails when a row is dropped. A new phase needs a row here and a new count.
    ASSERT_EQ(sizeof cases / sizeof cases[0], 19u);
    for (const NarrationCase& c : cases) {
        // Every phase is given both texts, so the rows without q1 or B also show that the phase
        // ignores them.
        std::string got = narration(c.code, "q1", "B");
        EXPECT_EQ(got, c.text) << "code " << c.code;
        EXPECT_EQ(got.size(), c.bytes) << "code " << c.code;
    }
}

TEST(NarrationTest, CodesOutsideTheTableGiveNoTextAndLeaveTheBuffer) {
    // 19 is the number of rows in the table above, so a phase given that code would need another
    // value here.
    for (int32_t code : {19, 100, -1}) {
        char out[COMPOSED_TEXT_SIZE] = "previous";
        EXPECT_FALSE(formatNarration(code, "q1", "B", out)) << code;
        EXPECT_STREQ(out, "previous") << code;
    }
}

TEST(NarrationTest, ComposedTexts) {
    EXPECT_EQ(narration(PHASE_SEEK_STATE, "q1", "B"), "q1" + kWhereIs);
    EXPECT_EQ(narration(PHASE_APPLY_RULE, "q2", "R"),
              kThenState + "q2" + kCommaValue + "R" + kMake);
    EXPECT_EQ(narration(PHASE_APPLY_RULE, "q2", "R").size(), 27u);
    // An empty state adds nothing, not even a space or a placeholder.
    EXPECT_EQ(narration(PHASE_SEEK_STATE, "", "B"), kWhereIs);
}

TEST(MachineStatusTest, Texts) {
    EXPECT_EQ(status(" ", " "), kStatusPrefix + " " + kStatusValue + " ");
    // 25 bytes of prefix, 1 space, 4 bytes of value label and 1 space make 31; the blanks are
    // kept, not trimmed.
    EXPECT_EQ(status(" ", " ").size(), 31u);
    EXPECT_EQ(status("q1", "B"), kStatusPrefix + "q1" + kStatusValue + "B");
    EXPECT_EQ(status("", "B"), kStatusPrefix + kStatusValue + "B");
}

struct CutCase {
    const char* name;
    int32_t code;  // -1 for the machine status text
    std::string state;
    std::string value;
    std::string whole;  // the uncut composition
    // 255 when the cut falls between characters or the text just fits, 254 when byte 255 would be
    // the first half of a double-byte character.
    size_t expectedBytes;
};

// The three seek cases show the rule. kWhereIs has 16 bytes, so 239 + 16 = 255 fits whole. With
// 240 the total is 256, and a cut at 255 would leave half of the last character, so the text ends
// at 254. With 241 the total is 257, and the cut at 255 keeps 14 bytes of the piece, seven whole
// characters.
TEST(NarrationTest, LongCompositionsAreCutAt255OnACharacterBoundary) {
    using S = std::string;
    // The leading "x" makes the length odd: 1 + 2 * 118 = 237, and 4 + 237 + 14 = 255 just fits.
    const S dbc237 = "x" + times(kA, 118);
    // 1 + 2 * 115 = 231 bytes, which after the 25 of the status prefix end at 256. The last
    // character straddles the limit and is dropped, leaving 254 bytes, and the value label and
    // value never appear.
    const S dbc231 = "x" + times(kA, 115);
    const CutCase cases[] = {
        {"seek239Whole", PHASE_SEEK_STATE, S(239, 's'), "", S(239, 's') + kWhereIs, 255},
        {"seek240Straddles", PHASE_SEEK_STATE, S(240, 's'), "", S(240, 's') + kWhereIs, 254},
        {"seek241CutsBetweenChars", PHASE_SEEK_STATE, S(241, 's'), "", S(241, 's') + kWhereIs,
         255},
        {"apply231Whole", PHASE_APPLY_RULE, S(200, 's'), S(31, 'v'),
         kThenState + S(200, 's') + kCommaValue + S(31, 'v') + kMake, 255},
        {"applyLongest", PHASE_APPLY_RULE, S(255, 's'), S(255, 'v'),
         kThenState + S(255, 's') + kCommaValue + S(255, 'v') + kMake, 255},
        {"nextValue241Whole", PHASE_NEXT_VALUE, "", S(241, 'v'), kNextValue + S(241, 'v') + kIsIt,
         255},
        {"nextState241Whole", PHASE_NEXT_STATE, S(241, 's'), "", kNextState + S(241, 's') + kIsIt,
         255},
        {"nextState242Straddles", PHASE_NEXT_STATE, S(242, 's'), "",
         kNextState + S(242, 's') + kIsIt, 254},
        {"stateChanged235Whole", PHASE_STATE_CHANGED, S(235, 's'), "",
         kStateTo + S(235, 's') + kChanged, 255},
        {"stateChanged236Straddles", PHASE_STATE_CHANGED, S(236, 's'), "",
         kStateTo + S(236, 's') + kChanged, 254},
        {"valueChangedDoubleBytes237Whole", PHASE_VALUE_CHANGED, "", dbc237,
         kValueTo + dbc237 + kChanged, 255},
        {"status226Whole", -1, S(200, 's'), S(26, 'v'),
         kStatusPrefix + S(200, 's') + kStatusValue + S(26, 'v'), 255},
        {"statusValueStraddles", -1, S(225, 's'), kA,
         kStatusPrefix + S(225, 's') + kStatusValue + kA, 254},
        {"statusStateStraddles", -1, dbc231, "v", kStatusPrefix + dbc231 + kStatusValue + "v", 254},
        {"statusLongest", -1, S(255, 's'), S(255, 'v'),
         kStatusPrefix + S(255, 's') + kStatusValue + S(255, 'v'), 255},
    };
    for (const CutCase& c : cases) {
        // A negative code picks the status text; -1 can't clash with a phase, as the narration
        // refuses it.
        std::string got = c.code < 0 ? status(c.state, c.value) : narration(c.code, c.state, c.value);
        EXPECT_EQ(got, c.whole.substr(0, c.expectedBytes)) << c.name;
        // substr quietly stops at the end of a shorter string, so only this check catches an
        // expectedBytes larger than the whole text.
        EXPECT_EQ(got.size(), c.expectedBytes) << c.name;
    }
}

// The English lines say the same for every phase, with the state and the value in
// their places, and are cut as the Japanese ones are.
TEST(NarrationTest, EnglishBesideEveryPhase) {
    char text[COMPOSED_TEXT_SIZE];
    const int32_t withState[] = {PHASE_SEEK_STATE, PHASE_APPLY_RULE, PHASE_NEXT_STATE, PHASE_STATE_CHANGED};
    const int32_t withValue[] = {PHASE_APPLY_RULE, PHASE_NEXT_VALUE, PHASE_VALUE_CHANGED};
    // Relies on the phase codes running without a gap from PHASE_NO_INPUT to PHASE_HALT.
    for (int32_t code = PHASE_NO_INPUT; code <= PHASE_HALT; ++code) {
        // The made-up words can't occur in an ordinary English sentence, so finding one means it
        // was inserted. A failure ends the test, since the buffer would hold no text to read.
        ASSERT_TRUE(formatNarrationEnglish(code, "qState", "vValue", text)) << code;
        const std::string english = text;
        EXPECT_FALSE(english.empty()) << code;
        const bool state = std::find(std::begin(withState), std::end(withState), code) != std::end(withState);
        const bool value = std::find(std::begin(withValue), std::end(withValue), code) != std::end(withValue);
        // Compared in both directions: a listed phase must show the state, and an unlisted one
        // must not.
        EXPECT_EQ(english.find("qState") != std::string::npos, state) << code << ": " << english;
        EXPECT_EQ(english.find("vValue") != std::string::npos, value) << code << ": " << english;
    }
    EXPECT_TRUE(formatNarrationEnglish(PHASE_APPLY_RULE, "q2", "R", text));
    EXPECT_STREQ(text, "Then I make the state q2 and the value R.");
    EXPECT_TRUE(formatNarrationEnglish(PHASE_HALT, "q2", "R", text));
    EXPECT_STREQ(text, "Nothing more is defined; this seems to be the end.");
    // A known text in the reused buffer shows that a refused code leaves it untouched.
    std::strcpy(text, "kept");
    for (int32_t code : {19, 100, -1}) {
        EXPECT_FALSE(formatNarrationEnglish(code, "q1", "B", text)) << code;
        EXPECT_STREQ(text, "kept");
    }
    formatMachineStatusEnglish("q1", "B", text);
    EXPECT_STREQ(text, "The machine's state: q1 value: B");
    // The temporary strings live until the end of the call, so their c_str() pointers stay valid
    // throughout it.
    formatMachineStatusEnglish(std::string(255, 's').c_str(), std::string(255, 'v').c_str(), text);
    // These are all single-byte characters, so the cut lands at exactly 255.
    EXPECT_EQ(std::strlen(text), 255u);
}

}  // namespace
