// The tape image of a display: the token list as one text with the visited token in
// brackets, kept from display to display so that a display rewrites only the bytes that
// change (the brackets that move and the token texts the run changed), and its pages.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "machine/program_text.h"
#include "machine/token_list.h"

constexpr int NARROW_PAGE_WIDTH = 34;
constexpr int WIDE_PAGE_WIDTH = 90;
constexpr int NARROW_PAGE_SIZE = NARROW_PAGE_WIDTH + 2;  // a load shows 35 bytes and a NUL
constexpr int WIDE_PAGE_SIZE = WIDE_PAGE_WIDTH + 2;

// memmove for the few bytes of most tokens, without a call: the bytes are all loaded
// before any is stored, so the ranges may overlap.
inline void moveSmall(char* to, const char* from, int32_t count) {
    if (count <= 0) return;
    if (count == 1) {
        *to = *from;
    } else if (count <= 4) {
        uint16_t head;
        uint16_t tail;
        std::memcpy(&head, from, 2);
        std::memcpy(&tail, from + count - 2, 2);
        std::memcpy(to, &head, 2);
        std::memcpy(to + count - 2, &tail, 2);
    } else if (count <= 8) {
        uint32_t head;
        uint32_t tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + count - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + count - 4, &tail, 4);
    } else if (count <= 16) {
        uint64_t head;
        uint64_t tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + count - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + count - 8, &tail, 8);
    } else {
        std::memmove(to, from, count);
    }
}

// An image and where its closing bracket stands.
struct DisplayImage {
    const char* text;  // NUL-terminated
    int32_t length;
    int32_t closeBracketIndex;
};

class TapeImage {
public:
    // The image with node in brackets: a token of list, or its head sentinel, for which
    // the first token is bracketed. Takes the list's pending changes; renders the list
    // anew after forget() and when more changed than the list logs. The list is the one
    // shown last, changed only through its own operations: a list built anew, or another
    // list, needs forget() first.
    void show(TokenList& list, const TokenNode* node);

    // A display's image, and the one way an image reaches programText. When the bracket
    // moves by one token, nothing else changed and programText is up to date (the walk's
    // display), the brackets move in the image and in programText alike, a few bytes;
    // otherwise the image is shown as show() does and the bytes that changed are copied
    // into programText, within its 999 bytes of text and its NUL.
    void showInto(TokenList& list, const TokenNode* node, ProgramText& programText) {
        if (stepOneToken(list, list.indexOf(node) - 1, programText)) return;
        show(list, node);
        copyInto(programText);
    }

    // The next show renders the list anew.
    void forget() { valid_ = false; }

    bool valid() const { return valid_; }
    DisplayImage image() const;
    const char* text() const { return valid_ ? bytes_.data() : ""; }
    int32_t length() const { return valid_ ? size_ : 0; }

    // Copies the page of width bytes that holds the closing bracket, and a NUL.
    void copyPage(int32_t width, char* out) const;

    // The same page where it stands in the image: its first byte and its length.
    struct Page {
        const char* text;
        int32_t length;
    };
    Page page(int32_t width) const;

private:
    // The bytes [from, to) that changed since the last copy; the image's NUL included
    // when it moved.
    struct Span {
        int32_t from;
        int32_t to;
    };

    // The walk's display: moves the bracket by one token in the image and in programText
    // (the bytes it rewrites lie within programText's text) and returns true, or does
    // nothing and returns false when anything else is to be done.
    bool stepOneToken(const TokenList& list, int32_t index, ProgramText& programText) {
        if (!valid_ || list.changes.count != 0 || list.changes.overflow || changed_.from != NO_CHANGE) {
            return false;
        }
        Neighbours two;
        if (!nextTo(index, two) || two.start + two.length + two.nextLength + 2 > PROGRAM_TEXT_SIZE - 1) {
            return false;
        }
        stepBrackets(bytes_.data(), index, two);
        stepBrackets(programText.text, index, two);
        current_ = index;
        return true;
    }

    // The two tokens that a move of the brackets by one token, to index, rewrites: where
    // the first of them starts, and the lengths of both. False when index is not next to
    // the bracketed token.
    struct Neighbours {
        int32_t start;
        int32_t length;
        int32_t nextLength;
    };
    bool nextTo(int32_t index, Neighbours& two) const {
        int32_t first;
        if (index == current_ + 1 && index < count_) {
            first = current_;
        } else if (index == current_ - 1 && index >= 0) {
            first = index;
        } else {
            return false;
        }
        two = Neighbours{offsetOf(first), length_[first], length_[first + 1]};
        return true;
    }
    // Moves the brackets in text, an image or its copy, by one token to index.
    void stepBrackets(char* text, int32_t index, const Neighbours& two) const {
        if (index > current_) {
            bracketsOn(text + two.start, two.length, two.nextLength);
        } else {
            bracketsBack(text + two.start, two.length, two.nextLength);
        }
    }

    // Copies the bytes that changed since the last copy into programText.
    void copyInto(ProgramText& programText);

    static constexpr int32_t BLOCK_SHIFT = 5;  // offsets kept per block of 32 tokens

    int32_t offsetOf(int32_t index) const {
        return blockBase_[index >> BLOCK_SHIFT] + local_[index];
    }
    // "[a]b" at at, a and b being length and nextLength bytes long, becomes "a[b]".
    static void bracketsOn(char* at, int32_t length, int32_t nextLength) {
        moveSmall(at, at + 1, length);
        at[length] = '[';
        moveSmall(at + length + 1, at + length + 2, nextLength);
        at[length + 1 + nextLength] = ']';
    }
    // "a[b]" at at becomes "[a]b".
    static void bracketsBack(char* at, int32_t length, int32_t nextLength) {
        moveSmall(at + length + 2, at + length + 1, nextLength);
        moveSmall(at + 1, at, length);
        at[0] = '[';
        at[1 + length] = ']';
    }
    int32_t bracketedStart(int32_t index) const;
    int32_t closeBracketIndex() const;
    void renderAnew(const TokenList& list, int32_t index);
    void applyChanges(const TokenList& list, const TokenChanges& changes);

    // The tokens the list's changes name, in the order of the list, with their new texts
    // and lengths, where each starts in the image, and the region of the image from the
    // first of them to the end of the last before the change.
    struct ChangedTokens {
        int count;
        int32_t index[MAX_TOKEN_CHANGES];
        const char* text[MAX_TOKEN_CHANGES];
        int32_t length[MAX_TOKEN_CHANGES];
        int32_t start[MAX_TOKEN_CHANGES];
        int32_t delta;  // the sum of their changes in length
        int32_t regionStart;
        int32_t oldRegionEnd;
    };
    // Two changed tokens at most this many bytes apart are rewritten in place.
    static constexpr int32_t MAX_KEPT_BETWEEN = 16;
    void rewriteToken(const TokenList& list, int32_t at);
    ChangedTokens changedTokens(const TokenList& list, const TokenChanges& changes) const;
    void rewriteTokens(const ChangedTokens& tokens);
    void rewriteTwo(const ChangedTokens& tokens, int32_t between);
    void rewriteRegion(const ChangedTokens& tokens);
    void shiftAfterChanges(const ChangedTokens& tokens);
    void shiftOffsets(int32_t from, int32_t to, int32_t delta);
    void moveTail(int32_t from, int32_t delta);
    void moveBrackets(int32_t index);
    void changed(int32_t from, int32_t to);

    // The bracketed image and its NUL; offsets are those of the image without
    // brackets, so the bracketed token and those after it stand one and two bytes on.
    std::vector<char> bytes_;
    std::vector<int32_t> blockBase_;  // the offset where each block of tokens begins
    std::vector<int32_t> local_;      // each token's offset from its block's base
    std::vector<uint8_t> length_;     // each token's text length (at most 255)
    int32_t count_ = 0;               // tokens in the list; 0 shows " []"
    int32_t current_ = 0;             // index of the bracketed token
    int32_t size_ = 0;                // the image's length
    bool valid_ = false;
    static constexpr int32_t NO_CHANGE = INT32_MAX;  // the from of a span with no byte
    Span changed_{NO_CHANGE, 0};
};

// The start and length of the page of width that holds closeBracketIndex.
void choosePage(int32_t imageLength, int32_t closeBracketIndex, int32_t width, int32_t* start,
                int32_t* length);

// Renders list afresh into out with the token at pos in brackets (the first for pos
// below 1, the last beyond it); the result points into out.
DisplayImage renderTapeImage(const TokenList& list, int32_t pos, std::string& out);
