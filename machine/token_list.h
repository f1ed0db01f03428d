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

struct TokenList {
    TokenNode* head = nullptr;  // sentinel before the first token
    TokenNode* tail = nullptr;  // sentinel after the last token
    std::atomic<int32_t> tokenCount{0};  // also the last position handed out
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

// The first token whose position is at least pos, walking from the head; the last
// token when pos lies beyond it; null when the list has no token.
TokenNode* findToken(int32_t pos);

// Releases every node of the current list and leaves no list (head and tail null).
void releaseTokenList();
