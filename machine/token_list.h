// The numbered, doubly linked token list in which a loaded machine lives while it runs.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int TOKEN_TEXT_SIZE = 256;  // 255 bytes of text and a NUL
constexpr int32_t SENTINEL_POS = -1;

struct TokenNode {
    char text[TOKEN_TEXT_SIZE];
    int32_t pos;
    TokenNode* next;
    TokenNode* prev;
};

// The tokens whose texts changed since the step display last took them, so that it
// rewrites only those in the image it keeps. When more change between two displays
// than it holds, overflow says so and the display renders the whole list anew.
constexpr int MAX_TOKEN_CHANGES = 4;
struct TokenChanges {
    TokenNode* nodes[MAX_TOKEN_CHANGES];
    int count = 0;
    bool overflow = false;
};

struct TokenList {
    TokenNode* head = nullptr;  // sentinel before the first token
    TokenNode* tail = nullptr;  // sentinel after the last token
    // Also the last position handed out. Written by a load (window thread) while no
    // interpreter thread runs and by the build of the list (interpreter thread).
    std::atomic<int32_t> tokenCount{0};
    // Changes whenever a list is made or a token appended; the step display renders the
    // list anew when it differs from the one it has shown.
    uint32_t generation = 0;
    TokenChanges changes;
};

extern TokenList tokenList;

// Starts a new, empty list and makes it current; tokenCount is left as it is. The
// nodes of the previous list are released: no thread walks it any more by then.
void resetTokenList();

// Appends a copy of text (cut to 255 bytes at a character boundary) before the tail
// and gives it the next position. A node that cannot be allocated is not appended.
void appendToken(const char* text);

// Exchanges the texts of two tokens; positions and links stay.
void swapTokenText(TokenNode* a, TokenNode* b);

// Overwrites a token's text in place, cut to 255 bytes at a character boundary.
void setTokenText(TokenNode* node, const char* text);

// The changes since the last call, which forgets them.
TokenChanges takeTokenChanges();

// The first token whose position is at least pos, walking from the head; the last
// token when pos lies beyond it; null when the list has no token.
TokenNode* findToken(int32_t pos);

// Whether node is the later "/" of a pair of adjacent "/" tokens; the head sentinel's
// empty text never completes a pair.
bool endsMarker(const TokenNode* node);

// The marker: the position of the later "/" of the last such pair, 0 when there is none.
int32_t findMarker();

// Releases every node of the current list and leaves no list (head and tail null).
void releaseTokenList();

// For tests: no list, tokenCount 0, no changes, as at program start.
void resetTokenListForTests();
