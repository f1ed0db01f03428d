// The numbered, doubly linked token list in which a loaded machine lives while it runs.
#include "machine/token_list.h"

#include <cstring>
#include <new>

#include "machine/cp932.h"

TokenList tokenList;

namespace {

const char MARKER_TEXT[] = "/";

TokenNode* newNode() {
    TokenNode* node = new (std::nothrow) TokenNode;
    if (node == nullptr) return nullptr;
    node->text[0] = '\0';
    node->pos = SENTINEL_POS;
    node->next = nullptr;
    node->prev = nullptr;
    return node;
}

void noteChange(TokenNode* node) {
    TokenChanges& changes = tokenList.changes;
    if (changes.count < MAX_TOKEN_CHANGES) {
        changes.nodes[changes.count++] = node;
    } else {
        changes.overflow = true;
    }
}

}  // namespace

void releaseTokenList() {
    TokenNode* node = tokenList.head;
    while (node != nullptr) {
        TokenNode* next = node->next;
        delete node;
        node = next;
    }
    tokenList.head = nullptr;
    tokenList.tail = nullptr;
    tokenList.changes = TokenChanges{};
    ++tokenList.generation;
}

void resetTokenList() {
    TokenNode* head = newNode();
    TokenNode* tail = newNode();
    if (head == nullptr || tail == nullptr) {
        // Without a new list the current one stays: better than no list at all.
        delete head;
        delete tail;
        return;
    }
    releaseTokenList();
    head->next = tail;
    tail->prev = head;
    tokenList.head = head;
    tokenList.tail = tail;
}

void appendToken(const char* text) {
    if (tokenList.tail == nullptr) return;
    TokenNode* node = newNode();
    if (node == nullptr) return;
    copyCp932(node->text, sizeof node->text, text);
    // Only the interpreter thread builds a list, so the count needs no atomic increment.
    node->pos = tokenList.tokenCount.load() + 1;
    tokenList.tokenCount.store(node->pos);
    ++tokenList.generation;
    TokenNode* last = tokenList.tail->prev;
    node->next = tokenList.tail;
    node->prev = last;
    last->next = node;
    tokenList.tail->prev = node;
}

void swapTokenText(TokenNode* a, TokenNode* b) {
    char temporary[TOKEN_TEXT_SIZE];
    std::memcpy(temporary, a->text, sizeof temporary);
    std::memcpy(a->text, b->text, sizeof temporary);
    std::memcpy(b->text, temporary, sizeof temporary);
    noteChange(a);
    noteChange(b);
}

void setTokenText(TokenNode* node, const char* text) {
    copyCp932(node->text, sizeof node->text, text);
    noteChange(node);
}

TokenChanges takeTokenChanges() {
    TokenChanges taken = tokenList.changes;
    tokenList.changes = TokenChanges{};
    return taken;
}

TokenNode* findToken(int32_t pos) {
    if (tokenList.head == nullptr || tokenList.head->next == tokenList.tail) return nullptr;
    TokenNode* node = tokenList.head->next;
    while (node->pos < pos && node->next != tokenList.tail) node = node->next;
    return node;
}

bool endsMarker(const TokenNode* node) {
    return node->prev != nullptr && std::strcmp(node->text, MARKER_TEXT) == 0 &&
           std::strcmp(node->prev->text, MARKER_TEXT) == 0;
}

int32_t findMarker() {
    if (tokenList.head == nullptr) return 0;
    for (const TokenNode* node = tokenList.tail->prev; node != tokenList.head; node = node->prev) {
        if (endsMarker(node)) return node->pos;
    }
    return 0;
}

void resetTokenListForTests() {
    releaseTokenList();
    tokenList.tokenCount.store(0);
}
