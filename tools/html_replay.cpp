// The trace tool's --html mode: records a run compactly and writes it as a replay page.
//
// The page gets the token list of the first display, and per display its phase and the
// move of the bracketed position; the token texts, the state and the value only where
// they change. It rebuilds images, pages and status texts byte for byte as the core
// does and decodes them with a table that the system's converter made for this run.
// docs/replay.md describes the data.
#include "tools/html_replay.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "interpreter/narration.h"
#include "machine/cp932.h"
#include "machine/token_list.h"
#include "platform/codepage.h"
#include "tools/cp932_unicode.h"
#include "tools/trace_run.h"

extern const char REPLAY_PAGE[];  // tools/replay/replay_page.html, embedded by CMake

namespace {

constexpr int FORMAT_VERSION = 1;
const char TITLE_MARK[] = "@REPLAY_TITLE@";
const char DATA_MARK[] = "@REPLAY_DATA@";

// A move of the bracketed position by -12 to 13 is one letter, 'm' for none; any other
// stands as "#" position ";".
constexpr int MOVE_ZERO = 'm';
constexpr int MOVE_MIN = 'a' - MOVE_ZERO;
constexpr int MOVE_MAX = 'z' - MOVE_ZERO;

// A text that changed at a display: a token's (at pos), the state's or the value's.
struct TextEvent {
    uint32_t display;
    int32_t pos;
    std::string text;
};

struct Recording {
    ShownTexts loaded{};
    std::vector<std::string> firstTokens;  // positions 1 to N at the first display
    std::vector<std::string> tokens;       // as the last display showed them
    std::string phases;                    // one letter per display
    std::string moves;
    int32_t lastPos = 0;
    std::vector<TextEvent> tokenChanges;
    std::vector<TextEvent> states;
    std::vector<TextEvent> values;
    uint32_t count = 0;
    uint32_t lastStep = 0;  // shownSteps of the last display

    void take(const ShownTexts& texts);
    void takeTokens(bool everyToken);
};

void Recording::take(const ShownTexts& texts) {
    ++count;
    // A display that follows one never seen must compare every token: the changes of
    // the steps in between are not in lastStepChanges.
    takeTokens(count > 1 && texts.step != lastStep + 1);
    lastStep = texts.step;
    phases += static_cast<char>(texts.phase >= 0 && texts.phase < 26 ? 'A' + texts.phase : '~');
    int32_t move = texts.pos - lastPos;
    if (move >= MOVE_MIN && move <= MOVE_MAX) {
        moves += static_cast<char>(MOVE_ZERO + move);
    } else {
        moves += '#' + std::to_string(texts.pos) + ';';
    }
    lastPos = texts.pos;
    if (states.empty() || states.back().text != texts.stateText) {
        states.push_back({count, 0, texts.stateText});
    }
    if (values.empty() || values.back().text != texts.valueText) {
        values.push_back({count, 0, texts.valueText});
    }
}

// The token texts that the display took from the list, against those recorded so far.
void Recording::takeTokens(bool everyToken) {
    if (count == 1) {
        for (TokenNode* node = tokenList.head->next; node != tokenList.tail; node = node->next) {
            firstTokens.emplace_back(node->text);
        }
        tokens = firstTokens;
        return;
    }
    auto compare = [&](const TokenNode* node) {
        std::size_t index = static_cast<std::size_t>(node->pos - 1);
        if (index < tokens.size() && tokens[index] != node->text) {
            tokens[index] = node->text;
            tokenChanges.push_back({count, node->pos, node->text});
        }
    };
    const StepChanges& changes = lastStepChanges();
    if (changes.all || everyToken) {
        for (TokenNode* node = tokenList.head->next; node != tokenList.tail; node = node->next) {
            compare(node);
        }
        return;
    }
    for (int i = 0; i < changes.count; ++i) {
        if (const TokenNode* node = findToken(changes.positions[i])) compare(node);
    }
}

// JSON strings. A byte text becomes a string of the characters U+0000 to U+00FF, one per
// byte, so that the page works on the bytes; a UTF-8 text stays UTF-8. Both escape what
// could end the script element.
void appendJsonEscape(std::string& out, unsigned value) {
    static const char hex[] = "0123456789abcdef";
    out += "\\u00";
    out += hex[(value >> 4) & 0x0F];
    out += hex[value & 0x0F];
}

void appendJsonString(std::string& out, const std::string& text, bool bytes) {
    out += '"';
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || (bytes && byte >= 0x7F) || byte == '<' || byte == '>' ||
                   byte == '&') {
            appendJsonEscape(out, byte);
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendByteString(std::string& out, const std::string& bytes) {
    appendJsonString(out, bytes, true);
}

void appendUtf8String(std::string& out, const std::string& utf8) {
    appendJsonString(out, utf8, false);
}

void appendHtmlEscaped(std::string& out, const std::string& utf8) {
    for (char c : utf8) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
}

void appendPieces(std::string& out, const TextPiece* pieces, int count) {
    out += '[';
    for (int i = 0; i < count; ++i) {
        if (i != 0) out += ',';
        if (pieces[i].kind == PIECE_TEXT) {
            appendByteString(out, pieces[i].text);
        } else {
            out += std::to_string(pieces[i].kind);
        }
    }
    out += ']';
}

// Events as a flat list: the display's distance from the previous event's, then the
// event's fields.
void appendEvents(std::string& out, const std::vector<TextEvent>& events, bool withPos) {
    out += '[';
    uint32_t previous = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i != 0) out += ',';
        out += std::to_string(events[i].display - previous);
        out += ',';
        if (withPos) out += std::to_string(events[i].pos) + ',';
        appendByteString(out, events[i].text);
        previous = events[i].display;
    }
    out += ']';
}

void noteLeadBytes(std::set<unsigned char>& leads, const std::string& text) {
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (isCp932LeadByte(byte)) leads.insert(byte);
    }
}

// The decoding table: the Unicode of every byte alone, and of every pair that starts
// with a lead byte found in the texts of this run (0 where the converter rejects it).
void appendDecodingTable(std::string& out, Cp932Decoder& decoder,
                         const std::set<unsigned char>& leads) {
    out += "\"single\":[";
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != 0) out += ',';
        appendUtf8String(out, decoder.single(static_cast<unsigned char>(byte)));
    }
    out += "],\"pairs\":{";
    bool firstLead = true;
    for (unsigned char lead : leads) {
        if (!firstLead) out += ',';
        firstLead = false;
        out += '"' + std::to_string(lead) + "\":[";
        for (int trail = 0; trail < 256; ++trail) {
            if (trail != 0) out += ',';
            const std::string* text = decoder.pair(lead, static_cast<unsigned char>(trail));
            if (text != nullptr) {
                appendUtf8String(out, *text);
            } else {
                out += '0';
            }
        }
        out += ']';
    }
    out += '}';
}

std::string baseName(const std::string& utf8Path) {
    std::size_t cut = utf8Path.find_last_of("/\\");
    return cut == std::string::npos ? utf8Path : utf8Path.substr(cut + 1);
}

std::string pageData(const Recording& rec, RunEnd end, uint32_t maxDisplays,
                     const std::string& name) {
    std::string out;
    out.reserve(rec.phases.size() * 3 + 65536);
    std::set<unsigned char> leads;
    out += "{\"format\":" + std::to_string(FORMAT_VERSION) + ",\"file\":";
    appendUtf8String(out, name);
    out += ",\"displays\":" + std::to_string(rec.count);
    out += ",\"end\":\"";
    out += end == RunEnd::LIMIT ? "limit" : "halt";
    out += "\",\"maxDisplays\":" + std::to_string(maxDisplays);
    out += ",\"widths\":[" + std::to_string(NARROW_PAGE_WIDTH) + ',' +
           std::to_string(WIDE_PAGE_WIDTH) + ']';

    // What the window shows after the load, before the first display.
    out += ",\"loaded\":{\"phase\":" + std::to_string(rec.loaded.phase);
    const std::pair<const char*, const char*> loadedTexts[] = {
        {"narrow", rec.loaded.narrowPage}, {"wide", rec.loaded.widePage},
        {"state", rec.loaded.stateText}, {"value", rec.loaded.valueText}};
    for (const auto& [key, text] : loadedTexts) {
        out += ",\"";
        out += key;
        out += "\":";
        appendByteString(out, text);
        noteLeadBytes(leads, text);
    }
    out += '}';

    out += ",\"tokens\":[";
    for (std::size_t i = 0; i < rec.firstTokens.size(); ++i) {
        if (i != 0) out += ',';
        appendByteString(out, rec.firstTokens[i]);
        noteLeadBytes(leads, rec.firstTokens[i]);
    }
    out += "],\"phases\":\"" + rec.phases + "\",\"moves\":\"" + rec.moves + "\"";
    out += ",\"changes\":";
    appendEvents(out, rec.tokenChanges, true);
    out += ",\"states\":";
    appendEvents(out, rec.states, false);
    out += ",\"values\":";
    appendEvents(out, rec.values, false);
    for (const auto* events : {&rec.tokenChanges, &rec.states, &rec.values}) {
        for (const TextEvent& e : *events) noteLeadBytes(leads, e.text);
    }

    TextPiece pieces[MAX_TEXT_PIECES];
    out += ",\"narration\":[";
    for (int32_t code = PHASE_NO_INPUT; code <= PHASE_HALT; ++code) {
        if (code != PHASE_NO_INPUT) out += ',';
        int count = narrationPieces(code, pieces);
        appendPieces(out, pieces, count);
        for (int i = 0; i < count; ++i) {
            if (pieces[i].kind == PIECE_TEXT) noteLeadBytes(leads, pieces[i].text);
        }
    }
    int count = machineStatusPieces(pieces);
    out += "],\"status\":";
    appendPieces(out, pieces, count);
    for (int i = 0; i < count; ++i) {
        if (pieces[i].kind == PIECE_TEXT) noteLeadBytes(leads, pieces[i].text);
    }
    out += ",\"cutLength\":" + std::to_string(COMPOSED_TEXT_SIZE - 1) + ',';
    Cp932Decoder decoder;
    appendDecodingTable(out, decoder, leads);
    out += '}';
    return out;
}

}  // namespace

int writeHtmlReplay(const std::vector<unsigned char>& raw, const char* path, uint32_t maxDisplays) {
    Recording rec;
    uint32_t displays = 0;
    RunEnd end = runHeadless(raw, maxDisplays, [&](const ShownTexts& texts) { rec.take(texts); },
                             &rec.loaded, &displays);
    if (end == RunEnd::NO_RUN) return EXIT_NO_RUN;

    const std::string name = baseName(platform::fileNameToUtf8(path));
    std::string title;
    appendHtmlEscaped(title, name);
    // The template holds the title's mark before the data's, once each.
    const std::string page = REPLAY_PAGE;
    const std::size_t titleAt = page.find(TITLE_MARK);
    const std::size_t dataAt = page.find(DATA_MARK);
    if (titleAt == std::string::npos || dataAt == std::string::npos || dataAt < titleAt) {
        std::fputs("tapewright-trace: the page template lacks its marks\n", stderr);
        return EXIT_NO_RUN;
    }
    const std::size_t titleEnd = titleAt + std::strlen(TITLE_MARK);
    const std::string data = pageData(rec, end, maxDisplays, name);
    std::fwrite(page.data(), 1, titleAt, stdout);
    std::fwrite(title.data(), 1, title.size(), stdout);
    std::fwrite(page.data() + titleEnd, 1, dataAt - titleEnd, stdout);
    std::fwrite(data.data(), 1, data.size(), stdout);
    const std::size_t dataEnd = dataAt + std::strlen(DATA_MARK);
    std::fwrite(page.data() + dataEnd, 1, page.size() - dataEnd, stdout);
    return end == RunEnd::LIMIT ? EXIT_LIMIT : EXIT_HALTED;
}
