// Tests of the token list: links, sentinels, numbering, copies of texts and of whole
// lists, packed lists and moves, exchanges, lookups, the marker and the 255-byte cut of
// texts at CP932 character boundaries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "machine/cp932.h"
#include "machine/token_list.h"
#include "support/test_support.h"

namespace {

class TokenListTest : public ::testing::Test {
protected:
    void appendAll(const std::vector<std::string>& texts) {
        for (const std::string& t : texts) list.appendToken(t.c_str());
    }

    TokenList list;
};

// Walks the list both ways and checks every link, position and the sentinels.
void expectWellLinked(const TokenList& list, int32_t firstPos, size_t count) {
    ASSERT_NE(list.head, nullptr);
    ASSERT_NE(list.tail, nullptr);
    EXPECT_EQ(list.head->prev, nullptr);
    EXPECT_EQ(list.tail->next, nullptr);
    EXPECT_EQ(list.head->pos, -1);
    EXPECT_EQ(list.tail->pos, -1);
    EXPECT_STREQ(list.head->text, "");
    EXPECT_STREQ(list.tail->text, "");

    size_t forward = 0;
    int32_t expectedPos = firstPos;
    for (TokenNode* n = list.head; n != list.tail; n = n->next) {
        ASSERT_NE(n->next, nullptr);
        EXPECT_EQ(n->next->prev, n);
        if (n != list.head) {
            EXPECT_EQ(n->pos, expectedPos++);
            ++forward;
        }
    }
    EXPECT_EQ(forward, count);
    size_t backward = 0;
    for (TokenNode* n = list.tail->prev; n != list.head; n = n->prev) {
        ASSERT_NE(n, nullptr);
        ++backward;
    }
    EXPECT_EQ(backward, count);
}

TEST_F(TokenListTest, ResetGivesAnEmptyListAndKeepsTheCount) {
    list.tokenCount = 7;
    list.resetTokenList();
    expectWellLinked(list, 1, 0);
    EXPECT_EQ(list.head->next, list.tail);
    EXPECT_EQ(list.tail->prev, list.head);
    EXPECT_EQ(list.tokenCount, 7);
}

TEST_F(TokenListTest, AppendNumbersFromOneInOrder) {
    list.resetTokenList();
    appendAll({"q0", ",", "1"});
    expectWellLinked(list, 1, 3);
    EXPECT_EQ(list.tokenCount, 3);
    EXPECT_STREQ(list.tail->prev->text, "1");
    EXPECT_EQ(list.tail->prev->pos, 3);
    EXPECT_EQ(coretest::tokenTexts(list), (std::vector<std::string>{"q0", ",", "1"}));
}

TEST_F(TokenListTest, ResetWithoutZeroingTheCountContinuesTheNumbering) {
    list.resetTokenList();
    for (int i = 0; i < 58; ++i) list.appendToken("x");
    list.resetTokenList();
    appendAll({"a", "b"});
    expectWellLinked(list, 59, 2);
    EXPECT_EQ(list.tokenCount, 60);
}

TEST_F(TokenListTest, AnEmptyTextIsAToken) {
    list.resetTokenList();
    appendAll({"a", "", "b"});
    expectWellLinked(list, 1, 3);
    EXPECT_STREQ(list.findToken(2)->text, "");
}

TEST_F(TokenListTest, AppendCopiesItsArgument) {
    list.resetTokenList();
    char buffer[8] = "abc";
    list.appendToken(buffer);
    std::strcpy(buffer, "xyz");
    EXPECT_STREQ(list.head->next->text, "abc");
}

TEST_F(TokenListTest, SwapExchangesTextsOnlyAndTwiceRestores) {
    list.resetTokenList();
    appendAll({"q0", ",", "1"});
    TokenNode* a = list.findToken(1);
    TokenNode* b = list.findToken(3);
    TokenNode* aNext = a->next;
    TokenNode* bPrev = b->prev;

    list.swapTokenText(a, b);
    EXPECT_STREQ(a->text, "1");
    EXPECT_STREQ(b->text, "q0");
    EXPECT_EQ(a->pos, 1);
    EXPECT_EQ(b->pos, 3);
    EXPECT_EQ(a->next, aNext);
    EXPECT_EQ(b->prev, bPrev);
    expectWellLinked(list, 1, 3);

    list.swapTokenText(a, b);
    EXPECT_STREQ(a->text, "q0");
    EXPECT_STREQ(b->text, "1");
}

TEST_F(TokenListTest, SwapMovesFullLengthTexts) {
    list.resetTokenList();
    std::string longText(255, 'L');
    appendAll({longText, ",", "s"});
    list.swapTokenText(list.findToken(1), list.findToken(3));
    EXPECT_EQ(std::string(list.findToken(3)->text), longText);
    EXPECT_STREQ(list.findToken(1)->text, "s");
}

TEST_F(TokenListTest, LookupByPosition) {
    list.resetTokenList();
    EXPECT_EQ(list.findToken(1), nullptr);
    appendAll({"a", "b", "c", "d"});
    struct Case {
        int32_t pos;
        const char* text;
    };
    for (Case c : {Case{-1, "a"}, Case{0, "a"}, Case{1, "a"}, Case{3, "c"}, Case{4, "d"},
                   Case{5, "d"}, Case{1000, "d"}}) {
        TokenNode* n = list.findToken(c.pos);
        ASSERT_NE(n, nullptr) << c.pos;
        EXPECT_STREQ(n->text, c.text) << c.pos;
    }
}

// A list made before any reset, or assigned from one, has no list: no sentinels, and
// appends add nothing.
TEST_F(TokenListTest, AssigningAListWithoutSentinelsLeavesNoList) {
    EXPECT_EQ(list.head, nullptr);
    list.appendToken("a");
    EXPECT_EQ(list.tokenCount, 0);
    EXPECT_EQ(list.findToken(1), nullptr);
    EXPECT_EQ(list.findMarker(), 0);

    list.resetTokenList();
    appendAll({"a", "b"});
    list = TokenList();
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
}

// Many lists in a row: the abandoned ones are released (the leak checker of the
// sanitizer build fails the program otherwise).
TEST_F(TokenListTest, RepeatedResetsReleaseAbandonedLists) {
    for (int round = 0; round < 200; ++round) {
        list.tokenCount = 0;
        list.resetTokenList();
        for (int i = 0; i < 50; ++i) list.appendToken("cell");
    }
    expectWellLinked(list, 1, 50);
}

// Appends that move the nodes keep every link; a node's index names it in any copy.
TEST_F(TokenListTest, ACopyIsAListOfItsOwn) {
    list.resetTokenList();
    for (int i = 0; i < 300; ++i) list.appendToken(std::to_string(i).c_str());
    expectWellLinked(list, 1, 300);
    list.setTokenText(list.findToken(7), "seven");

    TokenList copy(list);
    expectWellLinked(copy, 1, 300);
    EXPECT_EQ(coretest::tokenTexts(copy), coretest::tokenTexts(list));
    EXPECT_EQ(copy.tokenCount, list.tokenCount);
    ASSERT_EQ(copy.changes.count, 1);
    EXPECT_EQ(copy.changes.indexes[0], 7);
    for (int32_t index : {0, 1, 150, 300, 301}) {
        EXPECT_EQ(copy.indexOf(copy.nodeAt(index)), index) << index;
        EXPECT_EQ(list.indexOf(list.nodeAt(index)), index) << index;
        EXPECT_NE(copy.nodeAt(index), list.nodeAt(index)) << index;
    }
    EXPECT_EQ(copy.nodeAt(0), copy.head);
    EXPECT_EQ(copy.nodeAt(301), copy.tail);
    EXPECT_EQ(copy.nodeAt(150)->pos, 150);

    copy.setTokenText(copy.findToken(1), "changed");
    copy.appendToken("more");
    EXPECT_STREQ(list.findToken(1)->text, "0");
    EXPECT_EQ(list.size(), 300);
    EXPECT_EQ(copy.size(), 301);

    TokenList assigned;
    assigned = copy;
    expectWellLinked(assigned, 1, 301);
    EXPECT_EQ(coretest::tokenTexts(assigned), coretest::tokenTexts(copy));
    const TokenList& same = assigned;
    assigned = same;
    expectWellLinked(assigned, 1, 301);
}

// A packed list made a list again has the same texts (empty and 255-byte ones too),
// positions (from wherever the numbering stood) and pending changes; a list that never
// had a reset stays without one. A move takes the nodes and leaves no list behind.
TEST_F(TokenListTest, APackedListAndAMovedOneAreTheListAgain) {
    list.tokenCount = 58;
    list.resetTokenList();
    const std::string full(255, 'x');
    appendAll({"q0", "", full, ",", "B"});
    list.setTokenText(list.findToken(61), "q1");
    const PackedTokens packed = list.packed();

    TokenList unpacked;
    unpacked.unpack(packed);
    expectWellLinked(unpacked, 59, 5);
    EXPECT_EQ(coretest::tokenTexts(unpacked), coretest::tokenTexts(list));
    EXPECT_EQ(unpacked.tokenCount, 63);
    ASSERT_EQ(unpacked.changes.count, 1);
    EXPECT_EQ(unpacked.changes.indexes[0], 3);
    // Unpacking over a longer list leaves none of it.
    TokenList longer;
    longer.resetTokenList();
    for (int i = 0; i < 40; ++i) longer.appendToken("cell");
    longer.unpack(packed);
    expectWellLinked(longer, 59, 5);

    TokenList never;
    never.unpack(TokenList().packed());
    EXPECT_EQ(never.head, nullptr);

    TokenList moved(std::move(unpacked));
    expectWellLinked(moved, 59, 5);
    EXPECT_EQ(coretest::tokenTexts(moved), coretest::tokenTexts(list));
    EXPECT_EQ(unpacked.head, nullptr);
    EXPECT_EQ(unpacked.size(), 0);
    longer = std::move(moved);
    expectWellLinked(longer, 59, 5);
    EXPECT_EQ(moved.head, nullptr);
}

// The marker is the later "/" of the last pair of adjacent "/" tokens; the head
// sentinel never completes a pair.
TEST_F(TokenListTest, TheMarkerIsTheLaterSlashOfTheLastPair) {
    struct Case {
        std::vector<std::string> tokens;
        std::vector<int32_t> pairEnds;  // the positions for which endsMarker holds
    };
    const Case cases[] = {
        {{}, {}},
        {{"/"}, {}},
        {{"/", "/"}, {2}},
        {{"a", "/", "b", "/"}, {}},
        {{"a", "/", "/", "b", "/", "/", "c"}, {3, 6}},
        {{"/", "/", "/"}, {2, 3}},
    };
    for (const Case& c : cases) {
        list.tokenCount = 0;
        list.resetTokenList();
        appendAll(c.tokens);
        const std::string name = "\"" + coretest::joinedTexts(list, 1) + "\"";
        EXPECT_EQ(list.findMarker(), c.pairEnds.empty() ? 0 : c.pairEnds.back()) << name;
        std::vector<int32_t> ends;
        for (TokenNode* n = list.head; n != list.tail; n = n->next)
            if (endsMarker(n)) ends.push_back(n->pos);
        EXPECT_EQ(ends, c.pairEnds) << name;
    }
}

// A text that ends with `count` copies of a double-byte character after `prefix`
// single bytes.
std::string mixed(const std::string& prefix, const std::string& dbc, int count,
                  const std::string& suffix = "") {
    std::string s = prefix;
    for (int i = 0; i < count; ++i) s += dbc;
    return s + suffix;
}

struct CutCase {
    const char* name;
    std::string text;
    size_t expectedLength;
};

std::vector<CutCase> cutCases() {
    const std::string a = "\x82\xa0";  // あ
    const std::string lookalike = "\x81\x81";  // ≠ : its trail byte is also a lead byte
    return {
        {"short", "abc", 3},
        {"exactly255", std::string(255, 'x'), 255},
        {"ascii300", std::string(300, 'x'), 255},
        {"dbcEndsAt255", mixed(std::string(253, 'x'), a, 1), 255},
        {"dbcStraddles255", mixed(std::string(254, 'x'), a, 1), 254},
        {"allDoubleByte", mixed("", a, 200), 254},
        {"trailLooksLikeLead", mixed("x", lookalike, 127, "b"), 255},
        {"trailLooksLikeLeadStraddles", mixed("xx", lookalike, 127), 254},
        {"halfWidthKanaIsSingle", std::string(300, '\xb1'), 255},
    };
}

TEST_F(TokenListTest, AppendAndOverwriteCutAt255WithoutSplittingACharacter) {
    list.resetTokenList();
    list.appendToken("seed");
    for (const CutCase& c : cutCases()) {
        list.appendToken(c.text.c_str());
        TokenNode* appended = list.tail->prev;
        EXPECT_EQ(std::string(appended->text), c.text.substr(0, c.expectedLength)) << c.name;

        TokenNode* first = list.head->next;
        list.setTokenText(first, c.text.c_str());
        EXPECT_EQ(std::string(first->text), c.text.substr(0, c.expectedLength)) << c.name;
    }
}

TEST(Cp932Test, LeadBytes) {
    for (int b = 0; b < 256; ++b) {
        bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(isCp932LeadByte(static_cast<unsigned char>(b)), lead) << b;
    }
}

TEST(Cp932Test, BoundedCopyAndAppend) {
    for (const CutCase& c : cutCases()) {
        char out[256];
        copyCp932(out, sizeof out, c.text.c_str());
        EXPECT_EQ(std::string(out), c.text.substr(0, c.expectedLength)) << c.name;
        EXPECT_EQ(cp932CutLength(c.text.c_str(), c.text.size(), 255), c.expectedLength)
            << c.name;
    }
    char out[6] = "ab";
    appendCp932(out, sizeof out, "cd\x82\xa0" "e");  // cdあe: あ would pass the 5 bytes
    EXPECT_STREQ(out, "abcd");
    char tiny[1];
    copyCp932(tiny, sizeof tiny, "abc");
    EXPECT_STREQ(tiny, "");
}

}  // namespace
