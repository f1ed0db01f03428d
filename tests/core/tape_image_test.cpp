// Tests of the tape image of a display: the image rendered afresh and the image kept from
// display to display, the page choice, the texts each display takes from the list, and
// what the displays of a run leave in programText and its pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "interpreter/run.h"
#include "interpreter/tape_image.h"
#include "machine/program_text.h"
#include "machine/token_list.h"
#include "support/test_support.h"

namespace {

using coretest::listOf;

// A machine whose cells stand before its state token, and whose images page as the
// cases below show.
const char* const kPagesExample = "q0,1,R,q1/q1,B,1,q2//1,q0,1";

// The node that a run shows for pos: -1 is the head sentinel.
const TokenNode* nodeAt(const TokenList& list, int32_t pos) {
    return pos == SENTINEL_POS ? list.head : list.findToken(pos);
}

std::string fresh(const TokenList& list, int32_t pos) {
    std::string out;
    renderTapeImage(list, pos, out);
    return out;
}

// The image as a display must render it: the texts run together after one space,
// the current token in brackets.
std::string expectedImage(const TokenList& list, int32_t current) {
    std::string image = " ";
    for (TokenNode* n = list.head->next; n != list.tail; n = n->next) {
        if (n->pos == current) image += std::string("[") + n->text + "]";
        else image += n->text;
    }
    return image;
}

std::string narrowPageOf(const TapeImage& image) {
    char page[NARROW_PAGE_SIZE];
    image.copyPage(NARROW_PAGE_WIDTH, page);
    return page;
}

std::string widePageOf(const TapeImage& image) {
    char page[WIDE_PAGE_SIZE];
    image.copyPage(WIDE_PAGE_WIDTH, page);
    return page;
}

std::string narrowPageOf(const Run& run) {
    char page[NARROW_PAGE_SIZE];
    run.narrowPage(page);
    return page;
}

std::string widePageOf(const Run& run) {
    char page[WIDE_PAGE_SIZE];
    run.widePage(page);
    return page;
}

// The text in programText, up to its first zero byte.
std::string programTextOf(const Run& run) { return run.programText.text; }

// Advances run until it shows pos.
void advanceTo(Run& run, int32_t pos) {
    do {
        ASSERT_FALSE(run.ended()) << "no display of " << pos;
        run.advance();
    } while (run.lastDisplay().pos != pos);
}

// The kept image of run's last display must be the image rendered afresh, and
// programText and both pages must follow it.
void expectShowsItsImage(const Run& run) {
    const int32_t pos = run.lastDisplay().pos;
    std::string out;
    DisplayImage expected = renderTapeImage(run.tokenList, pos, out);
    DisplayImage kept = run.image().image();
    ASSERT_EQ(std::string(kept.text, kept.length), out) << pos;
    ASSERT_EQ(kept.closeBracketIndex, expected.closeBracketIndex) << pos;
    ASSERT_EQ(programTextOf(run), out.substr(0, PROGRAM_TEXT_SIZE - 1)) << pos;
    int32_t start = 0, length = 0;
    choosePage(expected.length, expected.closeBracketIndex, NARROW_PAGE_WIDTH, &start, &length);
    ASSERT_EQ(narrowPageOf(run), out.substr(start, length)) << pos;
    choosePage(expected.length, expected.closeBracketIndex, WIDE_PAGE_WIDTH, &start, &length);
    ASSERT_EQ(widePageOf(run), out.substr(start, length)) << pos;
}

struct PageCase {
    int32_t pos;
    std::string image;
    int32_t closeBracketIndex;
    int32_t narrowStart;
    std::string narrow;
};

const PageCase kPageCases[] = {
    {-1, " [q0],1,R,q1/q1,B,1,q2//1,q0,1,B,B,B,B,B,B,B,B,B,B", 4, 0,
     " [q0],1,R,q1/q1,B,1,q2//1,q0,1,B,B"},
    {20, " q0,1,R,q1/q1,B,1,q2//1,[q0],1,B,B,B,B,B,B,B,B,B,B", 27, 0,
     " q0,1,R,q1/q1,B,1,q2//1,[q0],1,B,B"},
    {24, " q0,1,R,q1/q1,B,1,q2//1,q0,1,[B],B,B,B,B,B,B,B,B,B", 31, 0,
     " q0,1,R,q1/q1,B,1,q2//1,q0,1,[B],B"},
    {27, " q0,1,R,q1/q1,B,1,q2//1,q0,1,B,B[,]B,B,B,B,B,B,B,B", 34, 34, "]B,B,B,B,B,B,B,B"},
    {28, " q0,1,R,q1/q1,B,1,q2//1,q0,1,B,B,[B],B,B,B,B,B,B,B", 35, 34, "B],B,B,B,B,B,B,B"},
    {30, " q0,1,R,q1/q1,B,1,q2//1,q0,1,B,B,B,[B],B,B,B,B,B,B", 37, 34, ",[B],B,B,B,B,B,B"},
};

TEST(TapeImageTest, ThePagesOfTheCellsBeforeTheStateMachine) {
    TokenList list = coretest::listFromText(kPagesExample);
    ASSERT_EQ(list.tokenCount, 42);
    TapeImage kept;
    for (const PageCase& c : kPageCases) {
        std::string out;
        DisplayImage image = renderTapeImage(list, c.pos, out);
        EXPECT_EQ(std::string(image.text), c.image) << c.pos;
        EXPECT_EQ(image.length, 50) << c.pos;
        EXPECT_EQ(image.closeBracketIndex, c.closeBracketIndex) << c.pos;
        int32_t start = -1, length = -1;
        choosePage(image.length, image.closeBracketIndex, NARROW_PAGE_WIDTH, &start, &length);
        EXPECT_EQ(start, c.narrowStart) << c.pos;
        EXPECT_EQ(length, static_cast<int32_t>(c.narrow.size())) << c.pos;

        kept.show(list, nodeAt(list, c.pos));
        EXPECT_EQ(std::string(kept.image().text), c.image) << c.pos;
        EXPECT_EQ(kept.image().closeBracketIndex, c.closeBracketIndex) << c.pos;
        EXPECT_EQ(narrowPageOf(kept), c.narrow) << c.pos;
        EXPECT_EQ(widePageOf(kept), c.image) << c.pos;
    }
}

// The run's sweep shows the same images in programText and the pages, one display per
// token; the head sentinel brackets the first token, as the sweep's first display does.
TEST(TapeImageTest, TheSweepLeavesEachImageInProgramTextAndThePages) {
    ::Run run;
    coretest::load(run, kPagesExample);
    for (const PageCase& c : kPageCases) {
        const int32_t sweepPos = c.pos == SENTINEL_POS ? 1 : c.pos;
        advanceTo(run, sweepPos);
        EXPECT_EQ(run.lastDisplay().phase, PHASE_HEAD_TO_END) << c.pos;
        EXPECT_EQ(run.lastDisplay().display, static_cast<uint64_t>(sweepPos)) << c.pos;
        EXPECT_EQ(narrowPageOf(run), c.narrow) << c.pos;
        EXPECT_EQ(widePageOf(run), c.image) << c.pos;
        EXPECT_EQ(programTextOf(run), c.image) << c.pos;
    }
}

TEST(TapeImageTest, EveryPositionRendersTheWholeListByteForByte) {
    TokenList list = listOf({"q0", ",", "1\r\n", " ", "\x82\xa0", ",", "B"});
    for (int32_t pos = 1; pos <= 7; ++pos) {
        std::string out;
        DisplayImage image = renderTapeImage(list, pos, out);
        std::string expected = expectedImage(list, pos);
        EXPECT_EQ(std::string(image.text), expected) << pos;
        EXPECT_EQ(image.length, static_cast<int32_t>(expected.size())) << pos;
        EXPECT_EQ(image.closeBracketIndex, static_cast<int32_t>(expected.find(']'))) << pos;
    }
}

TEST(TapeImageTest, PositionsBelowOneAndAboveTheLast) {
    TokenList list = listOf({"a", ",", "b", ",", "c"});
    for (int32_t pos : {-1, 0, 1}) EXPECT_EQ(fresh(list, pos), " [a],b,c") << pos;
    for (int32_t pos : {5, 6, 1000}) EXPECT_EQ(fresh(list, pos), " a,b,[c]") << pos;
}

struct ChooseCase {
    int32_t length, closeBracketIndex, width, start, pageLength;
};

TEST(ChoosePageTest, Cases) {
    const ChooseCase cases[] = {
        {50, 4, 34, 0, 34},    {50, 33, 34, 0, 34},  {50, 34, 34, 34, 16},
        {50, 49, 90, 0, 50},   {120, 95, 90, 90, 30}, {120, 95, 34, 68, 34},
        {34, 33, 34, 0, 34},   {35, 34, 34, 34, 1},   {180, 89, 90, 0, 90},
        {180, 90, 90, 90, 90}, {1, 0, 34, 0, 1},
    };
    for (const ChooseCase& c : cases) {
        int32_t start = -1, length = -1;
        choosePage(c.length, c.closeBracketIndex, c.width, &start, &length);
        EXPECT_EQ(start, c.start) << c.length << "/" << c.closeBracketIndex << "/" << c.width;
        EXPECT_EQ(length, c.pageLength) << c.length << "/" << c.closeBracketIndex << "/" << c.width;
    }
}

// One image shows two lists in turn, as a display shows a list and then the next load's.
TEST(TapeImageTest, ImagesOf34And35BytesAtTheNarrowBoundary) {
    TapeImage kept;
    TokenList shorter = listOf({std::string(30, 'x'), "y"});
    kept.show(shorter, nodeAt(shorter, 2));
    EXPECT_EQ(narrowPageOf(kept), " " + std::string(30, 'x') + "[y]");

    TokenList longer = listOf({std::string(31, 'x'), "y"});
    kept.forget();
    kept.show(longer, nodeAt(longer, 2));
    EXPECT_EQ(narrowPageOf(kept), "]");
    EXPECT_EQ(widePageOf(kept), " " + std::string(31, 'x') + "[y]");
}

TEST(TapeImageTest, AnImageFarLongerThan999BytesIsPagedWhole) {
    std::vector<std::string> texts;
    for (int i = 0; i < 20; ++i) texts.push_back(std::string(255, static_cast<char>('a' + i)));
    TokenList list = listOf(texts);
    // The run's sweep shows every token in turn, so its displays are those of 1 to 20.
    ::Run run;
    coretest::useList(run, list);
    TapeImage kept;
    for (int32_t pos : {1, 10, 20}) {
        std::string expected = expectedImage(list, pos);
        std::string out;
        DisplayImage image = renderTapeImage(list, pos, out);
        ASSERT_EQ(std::string(image.text), expected) << pos;
        int32_t close = static_cast<int32_t>(expected.find(']'));
        EXPECT_EQ(image.closeBracketIndex, close);

        int32_t wideStart = close / WIDE_PAGE_WIDTH * WIDE_PAGE_WIDTH;
        int32_t narrowStart = close / NARROW_PAGE_WIDTH * NARROW_PAGE_WIDTH;
        kept.show(list, nodeAt(list, pos));
        EXPECT_EQ(std::string(kept.image().text), expected) << pos;
        EXPECT_EQ(widePageOf(kept), expected.substr(wideStart, WIDE_PAGE_WIDTH)) << pos;
        EXPECT_EQ(narrowPageOf(kept), expected.substr(narrowStart, NARROW_PAGE_WIDTH)) << pos;

        advanceTo(run, pos);
        EXPECT_EQ(widePageOf(run), expected.substr(wideStart, WIDE_PAGE_WIDTH)) << pos;
        EXPECT_EQ(narrowPageOf(run), expected.substr(narrowStart, NARROW_PAGE_WIDTH)) << pos;
        std::string bytes = coretest::programTextBytes(run.programText);
        EXPECT_EQ(bytes.substr(0, 999), expected.substr(0, 999)) << pos;
        EXPECT_EQ(bytes[999], '\0') << pos;
    }
}

// The image kept from display to display must be the image rendered afresh, and both
// pages must follow it, whatever happens to the list between two displays: walks,
// jumps, texts made longer or shorter or exchanged, images of more than 999 bytes, and
// more changes at once than the list logs.
TEST(TapeImageTest, TheKeptImageIsAlwaysTheImageRenderedAfresh) {
    const char* const texts[] = {"", "1", "q0", "B", ",", "\x82\xa0\x82\xa2", "abcdefgh"};
    std::mt19937 random(20261220);
    TapeImage kept;
    for (int round = 0; round < 20; ++round) {
        std::vector<std::string> initial;
        int count = 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) initial.push_back(texts[random() % 7]);
        TokenList list = listOf(initial);
        kept.forget();
        int32_t pos = 1;
        for (int step = 0; step < 300; ++step) {
            SCOPED_TRACE("list " + std::to_string(round) + " step " + std::to_string(step));
            int changes = static_cast<int>(random() % 8 == 0 ? random() % 7 : 0);
            for (int c = 0; c < changes; ++c) {
                TokenNode* node = list.findToken(1 + static_cast<int32_t>(random() % count));
                if (random() % 2) {
                    list.setTokenText(node, random() % 10 == 0 ? std::string(255, 'L').c_str()
                                                               : texts[random() % 7]);
                } else {
                    list.swapTokenText(node,
                                       list.findToken(1 + static_cast<int32_t>(random() % count)));
                }
            }
            int move = static_cast<int>(random() % 10);
            pos = move < 4 ? pos + 1 : move < 8 ? pos - 1 : static_cast<int32_t>(random() % (count + 2)) - 1;
            pos = std::max<int32_t>(-1, std::min<int32_t>(pos, count));
            kept.show(list, nodeAt(list, pos));

            std::string out;
            DisplayImage expected = renderTapeImage(list, pos, out);
            DisplayImage image = kept.image();
            ASSERT_EQ(std::string(image.text, image.length), out);
            ASSERT_EQ(image.closeBracketIndex, expected.closeBracketIndex);
            int32_t start = 0, length = 0;
            choosePage(expected.length, expected.closeBracketIndex, NARROW_PAGE_WIDTH, &start, &length);
            ASSERT_EQ(narrowPageOf(kept), out.substr(start, length));
            choosePage(expected.length, expected.closeBracketIndex, WIDE_PAGE_WIDTH, &start, &length);
            ASSERT_EQ(widePageOf(kept), out.substr(start, length));
        }
    }
}

// At every display of a run, programText and the pages follow the kept image: through
// sweeps, searches, walks back to the head sentinel, moves that exchange texts of other
// lengths, writes, and images of more than 999 bytes.
TEST(TapeImageTest, EveryDisplayOfARunLeavesItsImageInProgramTextAndThePages) {
    const char* const texts[] = {
        "q0,1,R,q0//q0,1,1",
        "q0,1,R,q0/q0,B,R,q0//q0,1",
        "q0,1,L,q1//1,q0,1",
        "q0,1,R,q1/q1,B,1,q2//1,q0,1",
        "q1,1,X,q2/q10,1,Y,q3/q100,1,Z,q4//q10,1",
        "q0,1,R//q0,1",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ::Run run;
        coretest::load(run, text);
        while (!run.ended()) {
            run.advance();
            expectShowsItsImage(run);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
    // Cells of 200 bytes that a state token of 2 bytes moves over, then a write of 255.
    const std::string cell(200, 's');
    const std::string written(255, 'w');
    ::Run run;
    coretest::useList(run, listOf({"q0", ",", cell,    ",", "R", ",", "q0", "/",
                                   "q0", ",", "B",     ",", written, ",", "q1", "/",
                                   "/",  "q0", ",", cell, ",", cell, ",", cell, ",", "B", ",", "B"}));
    int32_t longest = 0;
    while (!run.ended()) {
        run.advance();
        longest = std::max(longest, run.image().image().length);
        expectShowsItsImage(run);
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_GT(longest, PROGRAM_TEXT_SIZE);
    EXPECT_EQ(run.lastDisplay().phase, PHASE_HALT);
    EXPECT_STREQ(run.stateText, "q1");
}

// A load blanks every byte that an earlier image reached, also those behind the zero
// byte of a later, shorter image.
TEST(TapeImageTest, ALoadBlanksEveryByteAnEarlierImageReached) {
    const std::string cell(100, 'x');
    ::Run run;
    coretest::useList(run, listOf({"q0", ",", cell, ",", "s", ",", "q1", "/", "/", "q0", ",", cell}));
    int32_t longest = 0;
    while (!run.ended()) {
        run.advance();
        longest = std::max(longest, run.image().image().length);
    }
    ASSERT_EQ(coretest::joinedTexts(run.tokenList, 10), "q1,s");
    ASSERT_LT(run.image().image().length, longest);
    coretest::load(run, "q0");
    std::string bytes = coretest::programTextBytes(run.programText);
    EXPECT_EQ(bytes.substr(0, 3), "q0\xff");
    EXPECT_EQ(bytes.substr(3, longest + 1 - 3), std::string(longest + 1 - 3, ' '));
    EXPECT_EQ(bytes.substr(longest + 1), std::string(PROGRAM_TEXT_SIZE - longest - 1, '\0'));
}

// An exchange of texts of other lengths two tokens apart, as a move makes it, and two
// changes of the same token before one display.
TEST(TapeImageTest, ChangesBetweenTwoDisplaysAreRewrittenAtOnce) {
    TokenList list = listOf({"q10", ",", "1", ",", "1"});
    TapeImage kept;
    kept.show(list, nodeAt(list, 1));
    list.swapTokenText(list.findToken(1), list.findToken(3));
    kept.show(list, nodeAt(list, 3));
    EXPECT_STREQ(kept.image().text, " 1,[q10],1");
    list.setTokenText(list.findToken(5), "long");
    list.setTokenText(list.findToken(5), "");
    list.setTokenText(list.findToken(1), "ab");
    kept.show(list, nodeAt(list, 5));
    EXPECT_STREQ(kept.image().text, " ab,q10,[]");
}

}  // namespace
