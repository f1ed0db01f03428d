// The numbered, doubly linked token list in which a loaded machine lives while it runs.
#include "machine/token_list.h"

#include <cstring>
#include <utility>

#include "machine/cp932.h"

namespace {

// Keeps the tokens in one vector and threads links through them, with two sentinels inside the
// list object as its ends. Because those links are raw addresses, copying, moving, unpacking or a
// growing vector leaves them pointing at old places, and relink rebuilds them all from the storage
// order. A reset must come before the first append, since a null head means there is no list. Text
// edits go through noteChange, which logs token indexes for the tape image to pick up.
const char MARKER_TEXT[] = "/";

void clearNode(TokenNode& node) {
    node.text[0] = '\0';
    node.pos = SENTINEL_POS;
    node.next = nullptr;
    node.prev = nullptr;
}

}  // namespace

TokenList::TokenList(const TokenList& other)
    : tokenCount(other.tokenCount), changes(other.changes),
      nodes_(other.nodes_) {
    // The copied nodes still point into the other list until this runs.
    if (other.head != nullptr) relink();
}

TokenList& TokenList::operator=(const TokenList& other) {
    if (this == &other) return *this;
    tokenCount = other.tokenCount;
    changes = other.changes;
    nodes_ = other.nodes_;
    if (other.head != nullptr) {
        relink();
    } else {
        head = nullptr;
        tail = nullptr;
    }
    return *this;
}

TokenList::TokenList(TokenList&& other) noexcept { *this = std::move(other); }

TokenList& TokenList::operator=(TokenList&& other) noexcept {
    if (this == &other) return *this;
    tokenCount = other.tokenCount;
    changes = other.changes;
    // Read before other.head is cleared below, or the moved list would look as if it had never
    // been reset.
    const bool listed = other.head != nullptr;
    nodes_ = std::move(other.nodes_);
    other.nodes_.clear();
    other.head = nullptr;
    other.tail = nullptr;
    if (listed) {
        // Even when the vector hands over its storage unchanged, the first and last nodes still
        // point at the other object's sentinels.
        relink();
    } else {
        head = nullptr;
        tail = nullptr;
    }
    return *this;
}

PackedTokens TokenList::packed() const {
    PackedTokens out;
    out.size = size();
    out.firstPos = nodes_.empty() ? 0 : nodes_.front().pos;
    out.tokenCount = tokenCount;
    out.changes = changes;
    out.listed = head != nullptr;
    std::size_t bytes = 0;
    for (const TokenNode& node : nodes_) bytes += std::strlen(node.text) + 1;
    out.texts.reserve(bytes);
    // The NUL goes along because unpack finds each text's end by it: the tokens "/" and "B" take
    // four bytes.
    for (const TokenNode& node : nodes_) out.texts.append(node.text, std::strlen(node.text) + 1);
    return out;
}

void TokenList::unpack(const PackedTokens& packed) {
    tokenCount = packed.tokenCount;
    changes = packed.changes;
    nodes_.resize(static_cast<std::size_t>(packed.size));
    const char* text = packed.texts.data();
    for (int32_t i = 0; i < packed.size; ++i) {
        const std::size_t length = std::strlen(text) + 1;
        std::memcpy(nodes_[i].text, text, length);
        // Positions are not stored one by one: with firstPos 1, the third token (i = 2) gets 3.
        nodes_[i].pos = packed.firstPos + i;
        text += length;
    }
    if (packed.listed) {
        relink();
    } else {
        head = nullptr;
        tail = nullptr;
    }
}

// The links follow from the order of the nodes, so they are made anew wherever the
// nodes now stand.
void TokenList::relink() {
    clearNode(ends_[0]);
    clearNode(ends_[1]);
    head = &ends_[0];
    tail = &ends_[1];
    TokenNode* last = head;
    for (TokenNode& node : nodes_) {
        node.prev = last;
        last->next = &node;
        last = &node;
    }
    last->next = tail;
    tail->prev = last;
}

void TokenList::noteChange(const TokenNode* node) {
    // A token changed again is logged once: a run that skips displays rewrites the same
    // state token and cell again and again between two images.
    const int32_t index = indexOf(node);
    for (int i = 0; i < changes.count; ++i) {
        if (changes.indexes[i] == index) return;
    }
    if (changes.count < MAX_TOKEN_CHANGES) {
        changes.indexes[changes.count++] = index;
    } else {
        // A fifth different token sets this; the four indexes already logged stay.
        changes.overflow = true;
    }
}

void TokenList::resetTokenList() {
    nodes_.clear();
    changes = TokenChanges{};
    relink();
}

void TokenList::appendToken(const char* text) {
    if (tail == nullptr) return;
    const TokenNode* oldData = nodes_.data();
    nodes_.emplace_back();
    TokenNode& node = nodes_.back();
    copyCp932(node.text, sizeof node.text, text);
    node.pos = ++tokenCount;
    // A changed address means the vector moved its nodes, so every link is stale; relink also
    // takes in the new node, which is already stored.
    if (nodes_.data() != oldData) {
        relink();
        return;
    }
    TokenNode* last = tail->prev;
    node.next = tail;
    node.prev = last;
    last->next = &node;
    tail->prev = &node;
}

void TokenList::swapTokenText(TokenNode* a, TokenNode* b) {
    // The texts with their NULs; what stands after a NUL is never read.
    char temporary[TOKEN_TEXT_SIZE];
    // Measured before a's text is overwritten, as the last copy needs the old length.
    const std::size_t aSize = std::strlen(a->text) + 1;
    std::memcpy(temporary, a->text, aSize);
    std::memcpy(a->text, b->text, std::strlen(b->text) + 1);
    std::memcpy(b->text, temporary, aSize);
    noteChange(a);
    noteChange(b);
}

void TokenList::setTokenText(TokenNode* node, const char* text) {
    copyCp932(node->text, sizeof node->text, text);
    noteChange(node);
}

// With positions 1 to 5, asking for 3 gives the third token, 0 the first and 9 the fifth.
TokenNode* TokenList::findToken(int32_t pos) const {
    if (head == nullptr || head->next == tail) return nullptr;
    TokenNode* node = head->next;
    while (node->pos < pos && node->next != tail) node = node->next;
    return node;
}

int32_t TokenList::findMarker() const {
    if (head == nullptr) return 0;
    // Walking backwards makes the last pair win: with "/" at 4, 5 and 6 the result is 6.
    for (const TokenNode* node = tail->prev; node != head; node = node->prev) {
        if (endsMarker(node)) return node->pos;
    }
    return 0;
}

bool endsMarker(const TokenNode* node) {
    // The head sentinel has no prev, so that test must come before the prev text is read.
    return node->prev != nullptr && std::strcmp(node->text, MARKER_TEXT) == 0 &&
           std::strcmp(node->prev->text, MARKER_TEXT) == 0;
}
