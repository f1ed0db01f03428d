// The numbered, doubly linked token list in which a loaded machine lives while it runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int TOKEN_TEXT_SIZE = 256;  // 255 bytes of text and a NUL
constexpr int32_t SENTINEL_POS = -1;

struct TokenNode {
    char text[TOKEN_TEXT_SIZE];
    int32_t pos;
    TokenNode* next;
    TokenNode* prev;
};

// The tokens whose texts changed since the tape image last took them, so that it
// rewrites only those. Tokens are named by their index (see TokenList::indexOf), which
// stays valid in a copy of the list; each is named once. When more change between two
// displays than this holds, overflow says so and the image renders the whole list anew.
constexpr int MAX_TOKEN_CHANGES = 4;
struct TokenChanges {
    int32_t indexes[MAX_TOKEN_CHANGES];
    int count = 0;
    bool overflow = false;
};

// A list's texts in their own bytes, for keeping many copies of a run: a token takes its
// text and a NUL here, where a node takes more than 256 bytes.
struct PackedTokens {
    std::string texts;      // each token's text and its NUL, in list order
    int32_t size = 0;       // the tokens
    int32_t firstPos = 0;   // the first token's position; the others follow it one by one
    int32_t tokenCount = 0;
    TokenChanges changes;
    bool listed = false;    // there is a list (a reset has been done)
};

// One list and its nodes. Nodes are only ever appended before the tail, so the order
// of the list is the order in which the nodes are stored; a copy is a list of its own
// with the same texts, positions and pending changes.
class TokenList {
public:
    TokenList() = default;
    TokenList(const TokenList& other);
    TokenList& operator=(const TokenList& other);
    // A move takes the nodes along; the list moved from has no list.
    TokenList(TokenList&& other) noexcept;
    TokenList& operator=(TokenList&& other) noexcept;

    // The list in a few bytes a token, and the list made again from them: the same
    // texts, positions and pending changes.
    PackedTokens packed() const;
    void unpack(const PackedTokens& packed);

    TokenNode* head = nullptr;  // sentinel before the first token; null before any list
    TokenNode* tail = nullptr;  // sentinel after the last token
    // The last position handed out; a load sets it to 0 so that a list numbers from 1.
    int32_t tokenCount = 0;
    TokenChanges changes;

    // Starts a new, empty list and makes it current; tokenCount is left as it is. The
    // nodes of the previous list are released.
    void resetTokenList();

    // Appends a copy of text (cut to 255 bytes at a character boundary) before the tail
    // and gives it the next position. Without a list (before the first reset) nothing
    // is appended. The nodes may move: a node pointer holds until the next append.
    void appendToken(const char* text);

    // Exchanges the texts of two tokens; positions and links stay.
    void swapTokenText(TokenNode* a, TokenNode* b);

    // Overwrites a token's text in place, cut to 255 bytes at a character boundary.
    void setTokenText(TokenNode* node, const char* text);

    // Makes room for count tokens, so that appending them moves no node.
    void reserve(int32_t count) { nodes_.reserve(static_cast<std::size_t>(count)); }

    // The changes since the last call, which forgets them.
    TokenChanges takeTokenChanges() {
        TokenChanges taken = changes;
        changes = TokenChanges{};
        return taken;
    }

    // The first token whose position is at least pos, walking from the head; the last
    // token when pos lies beyond it; null when the list has no token.
    TokenNode* findToken(int32_t pos) const;

    // The marker: the position of the later "/" of the last pair of adjacent "/"
    // tokens, 0 when there is none.
    int32_t findMarker() const;

    // The number of tokens in the list (the sentinels not counted).
    int32_t size() const { return static_cast<int32_t>(nodes_.size()); }

    // A node's place in the list, kept across copies: 0 for the head sentinel, 1 to
    // size() for the tokens in order, size() + 1 for the tail sentinel.
    int32_t indexOf(const TokenNode* node) const {
        if (node == head) return 0;
        if (node == tail) return size() + 1;
        return static_cast<int32_t>(node - nodes_.data()) + 1;
    }
    TokenNode* nodeAt(int32_t index) {
        if (index <= 0) return head;
        if (index > size()) return tail;
        return &nodes_[index - 1];
    }
    const TokenNode* nodeAt(int32_t index) const { return const_cast<TokenList*>(this)->nodeAt(index); }

private:
    void relink();
    void noteChange(const TokenNode* node);

    TokenNode ends_[2];              // the head and the tail sentinel
    std::vector<TokenNode> nodes_;   // the tokens, in list order
};

// Whether node is the later "/" of a pair of adjacent "/" tokens; the head sentinel's
// empty text never completes a pair.
bool endsMarker(const TokenNode* node);
