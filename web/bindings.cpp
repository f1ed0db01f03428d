// The browser page's way into the core: C functions that the page's script calls, each
// on one page object (a session and the buffers its answers are handed back in). Texts
// cross as UTF-8; the machine's bytes as a pointer and a length into the module's memory.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tools/machine_check.h"
#include "tools/trace_output.h"
#include "web/cp932_text.h"
#include "web/session.h"

namespace {

double now() { return emscripten_get_now(); }

std::string quoted(const std::string& utf8) {
    std::string out;
    appendJsonString(out, utf8);
    return out;
}

}  // namespace

// One page: its session, and the last answer of each kind, valid until the next call.
struct Page {
    WebSession session{now};
    std::string answer;
    Cp932Encoding encoded;
};

extern "C" {

EMSCRIPTEN_KEEPALIVE Page* tw_page_new() { return new Page; }

EMSCRIPTEN_KEEPALIVE const char* tw_version() { return TAPEWRIGHT_VERSION; }

EMSCRIPTEN_KEEPALIVE void tw_load(Page* page, const char* bytes, int size) {
    page->session.load(std::string(bytes, static_cast<std::size_t>(size)));
}

EMSCRIPTEN_KEEPALIVE double tw_display(Page* page) { return static_cast<double>(page->session.display()); }

EMSCRIPTEN_KEEPALIVE double tw_known(Page* page) { return static_cast<double>(page->session.known()); }

EMSCRIPTEN_KEEPALIVE int tw_finished(Page* page) { return page->session.finished() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void tw_seek(Page* page, double display) {
    page->session.seek(static_cast<uint64_t>(display));
}

// Runs on for at most count displays and budgetMs: 0 when the count or the time ran
// out, 1 at a breakpoint, 2 after a display that the run's own pause follows, 3 at the
// halt (WebSession::Stop).
EMSCRIPTEN_KEEPALIVE int tw_run_for(Page* page, double count, double budgetMs) {
    return static_cast<int>(page->session.runFor(static_cast<uint64_t>(count), budgetMs));
}

EMSCRIPTEN_KEEPALIVE void tw_next_machine_step(Page* page) { page->session.nextMachineStep(); }

EMSCRIPTEN_KEEPALIVE void tw_previous_machine_step(Page* page) { page->session.previousMachineStep(); }

// rules: positions separated by ","; states: UTF-8 names, one per line.
EMSCRIPTEN_KEEPALIVE void tw_set_breakpoints(Page* page, const char* rules, const char* states) {
    std::vector<int32_t> rulePositions;
    for (const char* at = rules; *at != '\0';) {
        char* end = nullptr;
        long pos = std::strtol(at, &end, 10);
        if (end == at) break;
        rulePositions.push_back(static_cast<int32_t>(pos));
        at = *end == ',' ? end + 1 : end;
    }
    std::vector<std::string> stateNames;
    std::string line;
    for (const char* at = states;; ++at) {
        if (*at == '\n' || *at == '\0') {
            if (!line.empty()) stateNames.push_back(utf8ToCp932(line).bytes);
            line.clear();
            if (*at == '\0') break;
        } else {
            line += *at;
        }
    }
    page->session.setBreakpoints(rulePositions, stateNames);
}

EMSCRIPTEN_KEEPALIVE const char* tw_display_json(Page* page) {
    page->answer = page->session.displayJson();
    return page->answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* tw_rules_json(Page* page) {
    page->answer = page->session.rulesJson();
    return page->answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* tw_configurations(Page* page, double limit) {
    page->answer = page->session.configurationTrace(static_cast<uint64_t>(limit));
    return page->answer.c_str();
}

// The findings of the check for bytes, as a JSON array of {"line","column","error",
// "text","from","to"}: from and to place the token the finding names in the decoded
// text, in UTF-16 units (also when the finding points at a byte inside or after it).
EMSCRIPTEN_KEEPALIVE const char* tw_check(Page* page, const char* bytes, int size) {
    const std::vector<unsigned char> raw(bytes, bytes + size);
    const std::vector<Finding> findings = findMistakes(raw, raw.size(), Language::ENGLISH, cp932CharacterToUtf8);
    std::string& out = page->answer;
    out = "[";
    for (const Finding& finding : findings) {
        if (out.size() > 1) out += ',';
        const std::size_t start = std::min(raw.size(), finding.tokenOffset);
        const std::size_t end = std::min(raw.size(), finding.tokenOffset + finding.length);
        out += "{\"line\":" + std::to_string(finding.line) + ",\"column\":" + std::to_string(finding.column) +
               ",\"error\":" + (finding.error ? "true" : "false") + ",\"text\":" +
               quoted(std::to_string(finding.line) + ':' + std::to_string(finding.column) + ": " + finding.text) +
               ",\"from\":" + std::to_string(cp932Utf16Length(bytes, start)) +
               ",\"to\":" + std::to_string(cp932Utf16Length(bytes, end)) + '}';
    }
    out += ']';
    return out.c_str();
}

// Decodes bytes to UTF-8 for the editor; a zero byte stays a character of the text, so
// the page reads the answer by its size.
EMSCRIPTEN_KEEPALIVE const char* tw_decode(Page* page, const char* bytes, int size) {
    page->answer = cp932ToUtf8(bytes, static_cast<std::size_t>(size));
    return page->answer.c_str();
}

// The size in bytes of the last answer.
EMSCRIPTEN_KEEPALIVE int tw_answer_size(Page* page) { return static_cast<int>(page->answer.size()); }

// Encodes size bytes of the editor's UTF-8 text (a U+0000 in it is marked as rejected);
// the bytes and the places of what code page 932 cannot hold are then read with the
// three functions after it.
EMSCRIPTEN_KEEPALIVE void tw_encode(Page* page, const char* utf8, int size) {
    page->encoded = utf8ToCp932(std::string(utf8, static_cast<std::size_t>(size)));
}

EMSCRIPTEN_KEEPALIVE const char* tw_encoded_bytes(Page* page) { return page->encoded.bytes.data(); }

EMSCRIPTEN_KEEPALIVE int tw_encoded_size(Page* page) { return static_cast<int>(page->encoded.bytes.size()); }

EMSCRIPTEN_KEEPALIVE const char* tw_encoded_rejected(Page* page) {
    std::string& out = page->answer;
    out = "[";
    for (uint32_t unit : page->encoded.rejected) {
        if (out.size() > 1) out += ',';
        out += std::to_string(unit);
    }
    out += ']';
    return out.c_str();
}

}  // extern "C"
