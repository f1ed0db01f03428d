// The tape image of a display, kept from display to display, and its pages. A display
// costs what it changes: a bracket that moves by one token rewrites the bytes of two
// tokens, and the texts the run changed move the bytes after them once.
#include "interpreter/tape_image.h"

#include <algorithm>
#include <cstring>

#include "machine/program_text.h"

namespace {

// strlen for the few bytes of most tokens, without a call.
inline int32_t textLength(const char* text) {
    int32_t length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

}  // namespace

int32_t TapeImage::bracketedStart(int32_t index) const {
    return offsetOf(index) + (index > current_ ? 2 : index == current_ ? 1 : 0);
}

int32_t TapeImage::closeBracketIndex() const {
    return count_ == 0 ? 2 : offsetOf(current_) + 1 + length_[current_];
}

DisplayImage TapeImage::image() const {
    if (!valid_) return DisplayImage{"", 0, 0};
    return DisplayImage{bytes_.data(), size_, closeBracketIndex()};
}

void TapeImage::changed(int32_t from, int32_t to) {
    changed_.from = std::min(changed_.from, from);
    changed_.to = std::max(changed_.to, to);
}

void TapeImage::renderAnew(const TokenList& list, int32_t index) {
    valid_ = true;
    count_ = list.size();
    const int32_t blocks = (count_ >> BLOCK_SHIFT) + 1;
    blockBase_.assign(blocks, 0);
    local_.resize(count_);
    length_.resize(count_);
    int32_t offset = 1;
    for (int32_t i = 0; i < count_; ++i) {
        if ((i & ((1 << BLOCK_SHIFT) - 1)) == 0) blockBase_[i >> BLOCK_SHIFT] = offset;
        const int32_t len = static_cast<int32_t>(std::strlen(list.nodeAt(i + 1)->text));
        local_[i] = offset - blockBase_[i >> BLOCK_SHIFT];
        length_[i] = static_cast<uint8_t>(len);
        offset += len;
    }
    size_ = offset + 2;
    if (bytes_.size() < static_cast<std::size_t>(size_) + 1) bytes_.resize(size_ + 1 + size_ / 2);
    char* out = bytes_.data();
    if (count_ == 0) {
        std::memcpy(out, " []", 4);
    } else {
        current_ = std::clamp(index, 0, count_ - 1);
        out[0] = ' ';
        for (int32_t i = 0; i < count_; ++i) {
            char* at = out + bracketedStart(i);
            if (i == current_) at[-1] = '[';
            std::memcpy(at, list.nodeAt(i + 1)->text, length_[i]);
            if (i == current_) at[length_[i]] = ']';
        }
        out[size_] = '\0';
    }
    changed(0, size_ + 1);
}

// The tokens from to to (not included) move by delta: within one block one by one; over
// several, the blocks in between by their base, the tokens of the first block after
// from and of the last before to one by one.
void TapeImage::shiftOffsets(int32_t from, int32_t to, int32_t delta) {
    if (from >= to || delta == 0) return;
    int32_t* local = local_.data();
    int32_t* base = blockBase_.data();
    const int32_t firstBlock = from >> BLOCK_SHIFT;
    const int32_t lastBlock = (to - 1) >> BLOCK_SHIFT;
    if (firstBlock == lastBlock) {
        for (int32_t i = from; i < to; ++i) local[i] += delta;
        return;
    }
    const int32_t firstEnd = (firstBlock + 1) << BLOCK_SHIFT;
    for (int32_t i = from; i < firstEnd; ++i) local[i] += delta;
    for (int32_t b = firstBlock + 1; b <= lastBlock; ++b) base[b] += delta;
    // The last block moved whole by its base; its tokens from to on stay.
    const int32_t lastEnd = std::min(count_, (lastBlock + 1) << BLOCK_SHIFT);
    for (int32_t i = to; i < lastEnd; ++i) local[i] -= delta;
}

// Moves the bytes from from to the end, the NUL included, by delta.
void TapeImage::moveTail(int32_t from, int32_t delta) {
    if (delta == 0) return;
    if (bytes_.size() < static_cast<std::size_t>(size_ + delta) + 1) bytes_.resize(size_ + delta + 1 + (size_ + delta) / 2);
    char* bytes = bytes_.data();
    std::memmove(bytes + from + delta, bytes + from, size_ - from + 1);
    size_ += delta;
}

// The steps of applyChanges() are always inlined into it: as members they keep a body
// of their own and are called, which costs a display that exchanges two texts about 40
// instructions more (6 %), and a write about 5.

// One token's new text: in its place when its length stays, else with what follows it
// moved once, and the offsets after it.
[[gnu::always_inline]] inline void TapeImage::rewriteToken(const TokenList& list, int32_t at) {
    const char* text = list.nodeAt(at + 1)->text;
    const int32_t length = textLength(text);
    const int32_t start = bracketedStart(at);
    const int32_t delta = length - length_[at];
    if (delta == 0) {
        moveSmall(bytes_.data() + start, text, length);
        changed(start, start + length);
        return;
    }
    moveTail(start + length_[at], delta);
    moveSmall(bytes_.data() + start, text, length);
    length_[at] = static_cast<uint8_t>(length);
    shiftOffsets(at + 1, count_, delta);
    changed(start, size_ + 1);
}

// The changed tokens in the order of the list (the log names each once), their new
// texts and where they stand.
[[gnu::always_inline]] inline TapeImage::ChangedTokens TapeImage::changedTokens(
    const TokenList& list, const TokenChanges& changes) const {
    ChangedTokens tokens;
    tokens.count = 0;
    for (int i = 0; i < changes.count; ++i) {
        const int32_t at = changes.indexes[i] - 1;
        int k = tokens.count++;
        for (; k > 0 && tokens.index[k - 1] > at; --k) tokens.index[k] = tokens.index[k - 1];
        tokens.index[k] = at;
    }
    tokens.delta = 0;
    for (int k = 0; k < tokens.count; ++k) {
        tokens.text[k] = list.nodeAt(tokens.index[k] + 1)->text;
        tokens.length[k] = textLength(tokens.text[k]);
        tokens.start[k] = bracketedStart(tokens.index[k]);
        tokens.delta += tokens.length[k] - length_[tokens.index[k]];
    }
    const int last = tokens.count - 1;
    tokens.regionStart = tokens.start[0];
    tokens.oldRegionEnd = tokens.start[last] + length_[tokens.index[last]];
    return tokens;
}

// Two tokens a few bytes apart: the bytes between them (a separator, the brackets) are
// kept aside, the tail moved out of the way, and the texts written in order.
[[gnu::always_inline]] inline void TapeImage::rewriteTwo(const ChangedTokens& tokens, int32_t between) {
    char kept[MAX_KEPT_BETWEEN];
    moveSmall(kept, bytes_.data() + tokens.start[0] + length_[tokens.index[0]], between);
    if (tokens.delta > 0) moveTail(tokens.oldRegionEnd, tokens.delta);
    char* at = bytes_.data() + tokens.regionStart;
    moveSmall(at, tokens.text[0], tokens.length[0]);
    moveSmall(at + tokens.length[0], kept, between);
    moveSmall(at + tokens.length[0] + between, tokens.text[1], tokens.length[1]);
    if (tokens.delta < 0) moveTail(tokens.oldRegionEnd, tokens.delta);
}

// Any other changes: the region from the first changed token to the end of the last
// made anew in a buffer of its own, then the tail moved and the region written back.
// Rare, and never inlined.
void TapeImage::rewriteRegion(const ChangedTokens& tokens) {
    const int32_t newRegionLength = tokens.oldRegionEnd - tokens.regionStart + tokens.delta;
    std::vector<char> region(static_cast<std::size_t>(newRegionLength));
    const char* old = bytes_.data();
    int32_t made = 0;
    for (int k = 0; k < tokens.count; ++k) {
        moveSmall(region.data() + made, tokens.text[k], tokens.length[k]);
        made += tokens.length[k];
        if (k + 1 < tokens.count) {
            const int32_t end = tokens.start[k] + length_[tokens.index[k]];
            const int32_t gap = tokens.start[k + 1] - end;
            moveSmall(region.data() + made, old + end, gap);
            made += gap;
        }
    }
    moveTail(tokens.oldRegionEnd, tokens.delta);
    moveSmall(bytes_.data() + tokens.regionStart, region.data(), newRegionLength);
}

// The new lengths of the changed tokens, and the offsets of the tokens after each: they
// move by the changes so far, up to the next changed one.
[[gnu::always_inline]] inline void TapeImage::shiftAfterChanges(const ChangedTokens& tokens) {
    int32_t moved = 0;
    for (int k = 0; k < tokens.count; ++k) {
        const int32_t at = tokens.index[k];
        moved += tokens.length[k] - length_[at];
        length_[at] = static_cast<uint8_t>(tokens.length[k]);
        shiftOffsets(at + 1, k + 1 < tokens.count ? tokens.index[k + 1] + 1 : count_, moved);
    }
}

// Several changed tokens: two a few bytes apart in place, any others through a region
// made anew.
[[gnu::always_inline]] inline void TapeImage::rewriteTokens(const ChangedTokens& tokens) {
    const int32_t between =
        tokens.count == 2 ? tokens.start[1] - (tokens.start[0] + length_[tokens.index[0]]) : 0;
    if (tokens.count == 2 && between <= MAX_KEPT_BETWEEN) {
        rewriteTwo(tokens, between);
    } else {
        rewriteRegion(tokens);
    }
    shiftAfterChanges(tokens);
    const int32_t newRegionEnd = tokens.oldRegionEnd + tokens.delta;
    changed(tokens.regionStart, tokens.delta != 0 ? size_ + 1 : newRegionEnd);
}

// Rewrites the texts of the changed tokens at once: the bytes from the first of them to
// the end of the last are made anew, and what follows moves once, by the sum of their
// changes in length. A write touches its token; an exchange of two texts two tokens
// apart moves nothing else.
void TapeImage::applyChanges(const TokenList& list, const TokenChanges& changes) {
    // A write keeps the length of the text it replaces more often than not: the run
    // writes the next state into the state token at every rule it applies.
    if (changes.count == 1) {
        rewriteToken(list, changes.indexes[0] - 1);
    } else if (changes.count != 0) {
        rewriteTokens(changedTokens(list, changes));
    }
}

// Moves the brackets to the token at index: the tokens between the old and the new
// place shift by a byte or two, nothing else changes.
void TapeImage::moveBrackets(int32_t index) {
    if (index == current_) return;
    char* b = bytes_.data();
    // One token on or back, as the walks go: the two tokens are next to each other.
    Neighbours two;
    if (nextTo(index, two)) {
        stepBrackets(b, index, two);
        current_ = index;
        changed(two.start, two.start + two.length + two.nextLength + 2);
        return;
    }
    const int32_t lo = std::min(index, current_);
    const int32_t hi = std::max(index, current_);
    const int32_t loStart = offsetOf(lo);
    const int32_t hiStart = offsetOf(hi);
    const int32_t loLength = length_[lo];
    const int32_t hiLength = length_[hi];
    const int32_t between = hiStart - (loStart + loLength);  // the tokens strictly between
    if (index > current_) {
        moveSmall(b + loStart, b + loStart + 1, loLength);
        moveSmall(b + loStart + loLength, b + loStart + loLength + 2, between);
        b[hiStart] = '[';
        moveSmall(b + hiStart + 1, b + hiStart + 2, hiLength);
        b[hiStart + 1 + hiLength] = ']';
    } else {
        moveSmall(b + hiStart + 2, b + hiStart + 1, hiLength);
        moveSmall(b + loStart + loLength + 2, b + loStart + loLength, between);
        moveSmall(b + loStart + 1, b + loStart, loLength);
        b[loStart] = '[';
        b[loStart + 1 + loLength] = ']';
    }
    current_ = index;
    changed(loStart, hiStart + hiLength + 2);
}

void TapeImage::show(TokenList& list, const TokenNode* node) {
    const int32_t index = list.indexOf(node) - 1;
    if (!valid_ || list.changes.overflow) {
        list.takeTokenChanges();
        renderAnew(list, index);
        return;
    }
    if (list.changes.count != 0) applyChanges(list, list.takeTokenChanges());
    if (count_ != 0) moveBrackets(std::clamp(index, 0, count_ - 1));
}

TapeImage::Page TapeImage::page(int32_t width) const {
    int32_t start = 0;
    int32_t length = 0;
    if (valid_) choosePage(size_, closeBracketIndex(), width, &start, &length);
    return Page{valid_ ? bytes_.data() + start : "", length};
}

void TapeImage::copyPage(int32_t width, char* out) const {
    const Page shown = page(width);
    if (shown.length > 0) std::memcpy(out, shown.text, shown.length);
    out[shown.length] = '\0';
}

void TapeImage::copyInto(ProgramText& programText) {
    constexpr int32_t MAX_TEXT = PROGRAM_TEXT_SIZE - 1;
    const Span span = changed_;
    changed_ = Span{NO_CHANGE, 0};
    const int32_t length = this->length();
    int32_t to = span.to < length + 1 ? span.to : length + 1;
    if (to > MAX_TEXT) to = MAX_TEXT;
    if (span.from < to) moveSmall(programText.text + span.from, text() + span.from, to - span.from);
    if (length >= MAX_TEXT) programText.text[MAX_TEXT] = '\0';
    programText.wrote(length + 1 < PROGRAM_TEXT_SIZE ? length + 1 : PROGRAM_TEXT_SIZE);
}

void choosePage(int32_t imageLength, int32_t closeBracketIndex, int32_t width, int32_t* start,
                int32_t* length) {
    *start = closeBracketIndex / width * width;
    int32_t rest = imageLength - *start;
    *length = rest < width ? rest : width;
}

DisplayImage renderTapeImage(const TokenList& list, int32_t pos, std::string& out) {
    out.assign(" ");
    const TokenNode* current = list.findToken(pos);
    const TokenNode* node = current ? list.head->next : nullptr;
    for (; node != current; node = node->next) out.append(node->text);
    out.push_back('[');
    if (current) out.append(current->text);
    const int32_t closeBracket = static_cast<int32_t>(out.size());
    out.push_back(']');
    if (current) {
        for (node = current->next; node != list.tail; node = node->next) out.append(node->text);
    }
    return DisplayImage{out.c_str(), static_cast<int32_t>(out.size()), closeBracket};
}
