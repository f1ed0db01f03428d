// Tests of the token list: links, sentinels, numbering, copies, exchanges, lookups
// and the 255-byte cut of texts at CP932 character boundaries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/cp932.h"
#include "machine/token_list.h"
#include "support/test_support.h"

namespace {

class TokenListTest : public ::testing::Test {
protected:
    void SetUp() override { coretest::resetCoreState(); }
    void TearDown() override { releaseTokenList(); }

    static void appendAll(const std::vector<std::string>& texts) {
        for (const std::string& t : texts) appendToken(t.c_str());
    }
};

// Walks the list both ways and checks every link, position and the sentinels.
void expectWellLinked(int32_t firstPos, size_t count) {
    ASSERT_NE(tokenList.head, nullptr);
    ASSERT_NE(tokenList.tail, nullptr);
    EXPECT_EQ(tokenList.head->prev, nullptr);
    EXPECT_EQ(tokenList.tail->next, nullptr);
    EXPECT_EQ(tokenList.head->pos, -1);
    EXPECT_EQ(tokenList.tail->pos, -1);
    EXPECT_STREQ(tokenList.head->text, "");
    EXPECT_STREQ(tokenList.tail->text, "");

    size_t forward = 0;
    int32_t expectedPos = firstPos;
    for (TokenNode* n = tokenList.head; n != tokenList.tail; n = n->next) {
        ASSERT_NE(n->next, nullptr);
        EXPECT_EQ(n->next->prev, n);
        if (n != tokenList.head) {
            EXPECT_EQ(n->pos, expectedPos++);
            ++forward;
        }
    }
    EXPECT_EQ(forward, count);
    size_t backward = 0;
    for (TokenNode* n = tokenList.tail->prev; n != tokenList.head; n = n->prev) {
        ASSERT_NE(n, nullptr);
        ++backward;
    }
    EXPECT_EQ(backward, count);
}

TEST_F(TokenListTest, ResetGivesAnEmptyListAndKeepsTheCount) {
    tokenList.tokenCount = 7;
    resetTokenList();
    expectWellLinked(1, 0);
    EXPECT_EQ(tokenList.head->next, tokenList.tail);
    EXPECT_EQ(tokenList.tail->prev, tokenList.head);
    EXPECT_EQ(tokenList.tokenCount.load(), 7);
}

TEST_F(TokenListTest, AppendNumbersFromOneInOrder) {
    resetTokenList();
    appendAll({"q0", ",", "1"});
    expectWellLinked(1, 3);
    EXPECT_EQ(tokenList.tokenCount.load(), 3);
    EXPECT_STREQ(tokenList.tail->prev->text, "1");
    EXPECT_EQ(tokenList.tail->prev->pos, 3);
    EXPECT_EQ(coretest::tokenTexts(), (std::vector<std::string>{"q0", ",", "1"}));
}

TEST_F(TokenListTest, ResetWithoutZeroingTheCountContinuesTheNumbering) {
    resetTokenList();
    for (int i = 0; i < 58; ++i) appendToken("x");
    resetTokenList();
    appendAll({"a", "b"});
    expectWellLinked(59, 2);
    EXPECT_EQ(tokenList.tokenCount.load(), 60);
}

TEST_F(TokenListTest, AnEmptyTextIsAToken) {
    resetTokenList();
    appendAll({"a", "", "b"});
    expectWellLinked(1, 3);
    EXPECT_STREQ(findToken(2)->text, "");
}

TEST_F(TokenListTest, AppendCopiesItsArgument) {
    resetTokenList();
    char buffer[8] = "abc";
    appendToken(buffer);
    std::strcpy(buffer, "xyz");
    EXPECT_STREQ(tokenList.head->next->text, "abc");
}

TEST_F(TokenListTest, SwapExchangesTextsOnlyAndTwiceRestores) {
    resetTokenList();
    appendAll({"q0", ",", "1"});
    TokenNode* a = findToken(1);
    TokenNode* b = findToken(3);
    TokenNode* aNext = a->next;
    TokenNode* bPrev = b->prev;

    swapTokenText(a, b);
    EXPECT_STREQ(a->text, "1");
    EXPECT_STREQ(b->text, "q0");
    EXPECT_EQ(a->pos, 1);
    EXPECT_EQ(b->pos, 3);
    EXPECT_EQ(a->next, aNext);
    EXPECT_EQ(b->prev, bPrev);
    expectWellLinked(1, 3);

    swapTokenText(a, b);
    EXPECT_STREQ(a->text, "q0");
    EXPECT_STREQ(b->text, "1");
}

TEST_F(TokenListTest, SwapMovesFullLengthTexts) {
    resetTokenList();
    std::string longText(255, 'L');
    appendAll({longText, ",", "s"});
    swapTokenText(findToken(1), findToken(3));
    EXPECT_EQ(std::string(findToken(3)->text), longText);
    EXPECT_STREQ(findToken(1)->text, "s");
}

TEST_F(TokenListTest, LookupByPosition) {
    resetTokenList();
    EXPECT_EQ(findToken(1), nullptr);
    appendAll({"a", "b", "c", "d"});
    struct Case {
        int32_t pos;
        const char* text;
    };
    for (Case c : {Case{-1, "a"}, Case{0, "a"}, Case{1, "a"}, Case{3, "c"}, Case{4, "d"},
                   Case{5, "d"}, Case{1000, "d"}}) {
        TokenNode* n = findToken(c.pos);
        ASSERT_NE(n, nullptr) << c.pos;
        EXPECT_STREQ(n->text, c.text) << c.pos;
    }
}

TEST_F(TokenListTest, ReleaseLeavesNoList) {
    resetTokenList();
    appendAll({"a", "b"});
    releaseTokenList();
    EXPECT_EQ(tokenList.head, nullptr);
    EXPECT_EQ(tokenList.tail, nullptr);
}

// Many lists in a row: the abandoned ones are released (the leak checker of the
// sanitizer build fails the program otherwise).
TEST_F(TokenListTest, RepeatedResetsReleaseAbandonedLists) {
    for (int list = 0; list < 200; ++list) {
        tokenList.tokenCount = 0;
        resetTokenList();
        for (int i = 0; i < 50; ++i) appendToken("cell");
    }
    expectWellLinked(1, 50);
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
    resetTokenList();
    appendToken("seed");
    for (const CutCase& c : cutCases()) {
        appendToken(c.text.c_str());
        TokenNode* appended = tokenList.tail->prev;
        EXPECT_EQ(std::string(appended->text), c.text.substr(0, c.expectedLength)) << c.name;

        TokenNode* first = tokenList.head->next;
        setTokenText(first, c.text.c_str());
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
