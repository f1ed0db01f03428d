// The browser page's way into the core: C functions that the page's script calls, each
// on one page object (a session and the buffers its answers are handed back in). The
// script forwards the page's commands and calls tw_frame once a frame and after each
// command; the view it answers holds everything the page draws. Texts cross as UTF-8;
// the machine's bytes as a pointer and a length into the module's memory.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "i18n/catalog.h"
#include "machine/program_text.h"
#include "web/cp932_text.h"
#include "web/page_texts.h"
#include "web/session.h"
#include "web/test_panel.h"

namespace {

using nlohmann::json;

std::string dumped(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// "9,17" as rule positions.
std::vector<int32_t> positionsOf(const char* list) {
    std::vector<int32_t> positions;
    for (const char* at = list; *at != '\0';) {
        char* end = nullptr;
        long pos = std::strtol(at, &end, 10);
        if (end == at) break;
        positions.push_back(static_cast<int32_t>(pos));
        at = *end == ',' ? end + 1 : end;
    }
    return positions;
}

// UTF-8 names, one a line, in code page 932.
std::vector<std::string> namesOf(const char* lines) {
    std::vector<std::string> names;
    std::string line;
    for (const char* at = lines;; ++at) {
        if (*at == '\n' || *at == '\0') {
            if (!line.empty()) names.push_back(utf8ToCp932(line).bytes);
            line.clear();
            if (*at == '\0') break;
        } else {
            line += *at;
        }
    }
    return names;
}

}  // namespace

// One page: its session, and the last answer of each kind, valid until the next call.
struct Page {
    // The page's clock: performance.now(), the time base of its animation frames.
    WebSession session{emscripten_get_now};
    TestPanel tests{emscripten_get_now};
    std::string answer;
    Cp932Encoding encoded;
    PageTextRequest text;
};

extern "C" {

EMSCRIPTEN_KEEPALIVE Page* tw_page_new() { return new Page; }

EMSCRIPTEN_KEEPALIVE const char* tw_version() { return TAPEWRIGHT_VERSION; }

EMSCRIPTEN_KEEPALIVE void tw_load(Page* page, const char* bytes, int size) {
    page->session.load(std::string(bytes, static_cast<std::size_t>(size)));
}

// The bytes the editor holds, after every change; start and step load them while they
// are not the machine loaded.
EMSCRIPTEN_KEEPALIVE void tw_set_editor(Page* page, const char* bytes, int size) {
    page->session.setEditor(std::string(bytes, static_cast<std::size_t>(size)));
}

// The most bytes of a file a load uses: the page reads no more of a file than these.
EMSCRIPTEN_KEEPALIVE int tw_load_read_limit() { return static_cast<int>(LOAD_READ_LIMIT); }

// A machine opened from the first size bytes of a file of fileSize bytes, as
// {"bytes":[...],"note"} (see openedMachine; the note, in the page's language, is null
// for the file's own bytes).
EMSCRIPTEN_KEEPALIVE const char* tw_open(Page* page, const char* bytes, int size, double fileSize) {
    const OpenedMachine opened = openedMachine(std::string(bytes, static_cast<std::size_t>(size)),
                                               countOf(fileSize), page->session.language());
    json bytesJson = json::array();
    for (char b : opened.bytes) bytesJson.push_back(static_cast<unsigned char>(b));
    page->answer = dumped({{"bytes", std::move(bytesJson)},
                           {"note", opened.note.empty() ? json(nullptr) : json(opened.note)}});
    return page->answer.c_str();
}

// The commands of the page's buttons, keys, speeds and timeline.
EMSCRIPTEN_KEEPALIVE void tw_start(Page* page) { page->session.start(); }
EMSCRIPTEN_KEEPALIVE void tw_stop(Page* page) { page->session.stop(); }
EMSCRIPTEN_KEEPALIVE void tw_step(Page* page) { page->session.step(); }
EMSCRIPTEN_KEEPALIVE void tw_back(Page* page) { page->session.back(); }
EMSCRIPTEN_KEEPALIVE void tw_end(Page* page) { page->session.runToEnd(); }
EMSCRIPTEN_KEEPALIVE void tw_seek(Page* page, double display) { page->session.seek(countOf(display)); }
EMSCRIPTEN_KEEPALIVE void tw_next_machine_step(Page* page) { page->session.nextMachineStep(); }
EMSCRIPTEN_KEEPALIVE void tw_previous_machine_step(Page* page) { page->session.previousMachineStep(); }

// name: "UltraHigh", "High", "Normal" or "Low"; any other changes nothing.
EMSCRIPTEN_KEEPALIVE void tw_speed(Page* page, const char* name) {
    if (const SpeedRow* row = findSpeed(name)) page->session.setSpeed(row->speed);
}

EMSCRIPTEN_KEEPALIVE void tw_toggle_rule(Page* page, int rulePos) { page->session.toggleRuleBreakpoint(rulePos); }

EMSCRIPTEN_KEEPALIVE void tw_toggle_state(Page* page, const char* utf8) {
    page->session.toggleStateBreakpoint(utf8ToCp932(utf8).bytes);
}

// A state of the diagram, by its place in the graph's states.
EMSCRIPTEN_KEEPALIVE void tw_toggle_graph_state(Page* page, int state) {
    if (state >= 0) page->session.toggleGraphStateBreakpoint(static_cast<std::size_t>(state));
}

// rules: positions separated by ","; states: UTF-8 names, one per line.
EMSCRIPTEN_KEEPALIVE void tw_set_breakpoints(Page* page, const char* rules, const char* states) {
    page->session.setBreakpoints(positionsOf(rules), namesOf(states));
}

// One frame at now (performance.now()): what is due runs, and the view comes back.
EMSCRIPTEN_KEEPALIVE const char* tw_frame(Page* page, double at) {
    page->session.frame(at);
    page->answer = page->session.viewJson();
    return page->answer.c_str();
}

// As far as End goes: to the halt, or END_RUN_DISPLAYS displays.
EMSCRIPTEN_KEEPALIVE const char* tw_configurations(Page* page) {
    page->answer = page->session.configurationTrace(END_RUN_DISPLAYS);
    return page->answer.c_str();
}

// The page's language ("ja" or "en") from a link's l, the one kept in the browser's
// storage and the reader's first language; each may be "".
EMSCRIPTEN_KEEPALIVE const char* tw_choose_language(const char* link, const char* kept, const char* reader) {
    return languageCode(pageLanguage(link, kept, reader));
}

// The language of everything the page's own words say from now on: "ja" or "en"; any
// other changes nothing.
EMSCRIPTEN_KEEPALIVE void tw_set_language(Page* page, const char* code) {
    Language language = Language::ENGLISH;
    if (!languageOfCode(code, &language)) return;
    page->session.setLanguage(language);
    page->tests.setLanguage(language);
}

// The page's labels in its language, {"key":"text",...}.
EMSCRIPTEN_KEEPALIVE const char* tw_labels(Page* page) {
    page->answer = pageLabelsJson(page->session.language());
    return page->answer.c_str();
}

// A page message in the page's language: tw_text_begin with its key, tw_text_arg for
// each argument and tw_text_item for each item of a list, then tw_text_end answers it.
EMSCRIPTEN_KEEPALIVE void tw_text_begin(Page* page, const char* key) { page->text.begin(key); }
EMSCRIPTEN_KEEPALIVE void tw_text_arg(Page* page, const char* name, const char* value) { page->text.add(name, value); }
EMSCRIPTEN_KEEPALIVE void tw_text_item(Page* page, const char* name, const char* item) { page->text.addItem(name, item); }
EMSCRIPTEN_KEEPALIVE const char* tw_text_end(Page* page) {
    page->answer = page->text.text(page->session.language());
    return page->answer.c_str();
}

// The findings of the check for the first size bytes of a file of fileSize bytes (see
// WebSession::checkJson), in the page's language.
EMSCRIPTEN_KEEPALIVE const char* tw_check(Page* page, const char* bytes, int size, double fileSize) {
    page->answer = page->session.checkJson(std::string(bytes, static_cast<std::size_t>(size)), countOf(fileSize));
    return page->answer.c_str();
}

// Decodes bytes to UTF-8 for the editor; a zero byte stays a character of the text, so
// the page reads the answer by its size.
EMSCRIPTEN_KEEPALIVE const char* tw_decode(Page* page, const char* bytes, int size) {
    page->answer = cp932ToUtf8(bytes, static_cast<std::size_t>(size));
    return page->answer.c_str();
}

// The Tests panel: the test file's bytes and the machine's as the editor holds them;
// either starts the tests again when it changes what they run.
EMSCRIPTEN_KEEPALIVE void tw_tests_set(Page* page, const char* bytes, int size) {
    page->tests.setTests(std::string(bytes, static_cast<std::size_t>(size)));
}
EMSCRIPTEN_KEEPALIVE void tw_tests_machine(Page* page, const char* bytes, int size) {
    page->tests.setMachine(std::string(bytes, static_cast<std::size_t>(size)));
}
EMSCRIPTEN_KEEPALIVE void tw_tests_run(Page* page) { page->tests.rerun(); }
EMSCRIPTEN_KEEPALIVE void tw_tests_stop(Page* page) { page->tests.stop(); }

// One frame's work on the tests at now (performance.now()), and the panel's view.
EMSCRIPTEN_KEEPALIVE const char* tw_tests_frame(Page* page, double at) {
    page->tests.frame(at);
    page->answer = page->tests.viewJson();
    return page->answer.c_str();
}

// The machine file the test at index runs, its bytes read by their size.
EMSCRIPTEN_KEEPALIVE const char* tw_tests_composed(Page* page, int index) {
    page->answer = page->tests.composed(static_cast<std::size_t>(std::max(0, index)));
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
    page->answer = dumped(json(page->encoded.rejected));
    return page->answer.c_str();
}

}  // extern "C"
