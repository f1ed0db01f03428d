// Helpers shared by the core tests and the browser session's: examples, random machines,
// lists, runs, waits and expected display sequences.
#include "support/test_support.h"

#include <atomic>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "interpreter/narration.h"
#include "interpreter/shown_texts.h"

namespace coretest {

std::string fixturePath(const std::string& name) {
    return std::string(TAPEWRIGHT_CORE_FIXTURES) + "/" + name;
}

std::string exampleText(const std::string& name) {
    // Without TAPEWRIGHT_SOURCE_DIR, the examples folder is looked for below the working
    // directory.
    const char* root = std::getenv("TAPEWRIGHT_SOURCE_DIR");
    std::ifstream in(std::string(root != nullptr ? root : ".") + "/examples/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each rule is state,symbol,action,state and a slash, so one rule, one cell and their states may
// give "q0,1,R,q1//1" with "q0," before the last 1. Equal seeds give equal machines, as every
// choice draws from random.
std::string randomMachine(std::mt19937& random) {
    const char* states[] = {"q0", "q1", "q2", "q10"};
    const char* symbols[] = {"0", "1", "B", "xy"};
    const char* actions[] = {"0", "1", "B", "R", "L", "R", "L", "xy"};
    std::string text;
    const int rules = 1 + static_cast<int>(random() % 7);
    for (int i = 0; i < rules; ++i) {
        text += states[random() % 4];
        text += ',';
        text += symbols[random() % 4];
        text += ',';
        text += actions[random() % 8];
        text += ',';
        text += states[random() % 4];
        text += '/';
    }
    // The last rule has already added one slash, so this second one completes the "//" marker
    // before the tape.
    text += '/';
    const int cells = 1 + static_cast<int>(random() % 6);
    // The state token goes before one of the cells, so a sound machine has exactly one and it
    // never stands last.
    const int stateAt = static_cast<int>(random() % cells);
    for (int i = 0; i < cells; ++i) {
        if (i != 0) text += ',';
        if (i == stateAt) text += std::string(states[random() % 4]) + ",";
        // The modulus leaves "xy" off the tape, so that symbol gets there only when a rule writes
        // it.
        text += symbols[random() % 3];
    }
    return text;
}

namespace {

// Rules and a tape whose fields may be "/" or empty, which shifts every later rule, and
// a marker of two or three slashes: rules then reach past the marker, a rule starts at
// its first slash, and "/" becomes a state.
std::string shiftedMachine(std::mt19937& random) {
    // Few names, so that states and symbols often match wherever the stride falls.
    const std::vector<std::vector<const char*>> fields = {{"q0", "q0", "q0", "/", "q1"},
                                                          {"1", "1", "1", "/", "B", ""},
                                                          {"R", "L", "1", "/", "q0", ""},
                                                          {"q0", "q0", "/", "1", ""}};
    const char* cellTexts[] = {"1", "1", "1", "B", "/", "q0", ""};
    std::string text;
    const int rules = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < rules; ++i) {
        for (std::size_t field = 0; field < fields.size(); ++field) {
            text += fields[field][random() % fields[field].size()];
            text += field + 1 < fields.size() ? "," : "/";
        }
    }
    // Together with the slash that ends the last rule, this makes a marker of three slashes in one
    // case of three, otherwise of two.
    text += random() % 3 == 0 ? "//" : "/";
    const int cells = 1 + static_cast<int>(random() % 5);
    // With one cell and stateAt 1 the loop never reaches the state token, so some tapes have none
    // unless a cell text happens to be "q0".
    const int stateAt = static_cast<int>(random() % 2);
    for (int i = 0; i < cells; ++i) {
        if (i != 0) text += ',';
        if (i == stateAt) text += random() % 8 != 0 ? "q0," : "q1,";
        text += cellTexts[random() % (sizeof cellTexts / sizeof cellTexts[0])];
    }
    return text;
}

// A state of 255 or 200 bytes wherever q1 stands (q10 then holds 256 or 201, cut).
void lengthenStates(std::mt19937& random, std::string& text) {
    const std::string name = "q" + std::string(random() % 2 == 0 ? 254 : 199, 'x');
    // The search goes on behind the inserted name, and a text without q1 stays as it is.
    for (std::size_t at = text.find("q1"); at != std::string::npos; at = text.find("q1", at + name.size())) {
        text.replace(at, 2, name);
    }
}

}  // namespace

std::string oddMachine(std::mt19937& random) {
    static const char bytes[] = {'/', ',', 'q', '0', '1', 'B', 'R', 'L', ' ', '\n', '\r', '\0', 0x1A,
                                 static_cast<char>(0xFF), static_cast<char>(0x83)};
    // A shifted machine is returned as built, without the byte changes made below.
    if (random() % 3 == 0) return shiftedMachine(random);
    std::string text = randomMachine(random);
    if (random() % 8 == 0) lengthenStates(random, text);
    if (random() % 16 == 0) {
        // The fields of a random machine are neither empty nor "/", so the first "//" is the
        // marker. The copy ends with the last rule's own slash: "q0,1,R,q1//q0,1" gives
        // "q0,1,R,q1/", which can be put in front again and again without making a second marker.
        const std::string rules = text.substr(0, text.find("//") + 1);
        while (text.size() < 1100) text.insert(0, rules);
    }
    const int changes = 1 + static_cast<int>(random() % 4);
    // The test for an empty text keeps the modulus below from dividing by zero.
    for (int i = 0; i < changes && !text.empty(); ++i) {
        const std::size_t at = random() % text.size();
        const char byte = bytes[random() % sizeof bytes];
        switch (random() % 4) {
            case 0: text.erase(at, 1); break;
            case 1: text.insert(at, 1, byte); break;
            case 2: text[at] = byte; break;
            // Doubles a stretch of 1 to 9 bytes in place; substr cuts it short at the end of the
            // text.
            default: text.insert(at, text.substr(at, 1 + random() % 9)); break;
        }
    }
    return text;
}

std::vector<MachineFile> machineFiles() {
    namespace fs = std::filesystem;
    const char* rootText = std::getenv("TAPEWRIGHT_SOURCE_DIR");
    const fs::path root(rootText != nullptr ? rootText : ".");
    std::vector<MachineFile> files;
    for (const char* folder : {"examples", "tests"}) {
        for (auto it = fs::recursive_directory_iterator(root / folder); it != fs::recursive_directory_iterator();
             ++it) {
            const fs::path& path = it->path();
            // This must come before the iterator's increment, which would otherwise enter the
            // folder. The folder itself is then dropped by the test for regular files.
            if (it->is_directory() && path.filename() == "node_modules") it.disable_recursion_pending();
            const std::string extension = path.extension().string();
            if (!it->is_regular_file() || path.filename() == "CMakeLists.txt" ||
                (extension != ".txt" && extension != ".tm" && extension != ".bin")) {
                continue;
            }
            std::ifstream in(path, std::ios::binary);
            files.push_back(MachineFile{fs::relative(path, root).generic_string(),
                                        std::string(std::istreambuf_iterator<char>(in),
                                                    std::istreambuf_iterator<char>())});
        }
    }
    // Directory iteration has no specified order; sorting by path gives the tests the same
    // sequence on each system.
    std::sort(files.begin(), files.end(),
              [](const MachineFile& a, const MachineFile& b) { return a.path < b.path; });
    return files;
}

std::string programTextBytes(const ProgramText& programText) {
    // The explicit length keeps the zero bytes, at which a plain C string conversion would stop.
    return std::string(programText.text, PROGRAM_TEXT_SIZE);
}

std::vector<std::string> tokenTexts(const TokenList& list) {
    std::vector<std::string> texts;
    // A list without a head gives no texts. Otherwise the walk leaves out both sentinels, head and
    // tail.
    if (!list.head) return texts;
    for (TokenNode* n = list.head->next; n && n != list.tail; n = n->next) texts.emplace_back(n->text);
    return texts;
}

// Separators are tokens too, so nothing is added between texts: "a", ",", "b" at positions 1 to 3
// give ",b" from position 2.
std::string joinedTexts(const TokenList& list, int32_t fromPos) {
    std::string joined;
    if (!list.head) return joined;
    for (TokenNode* n = list.head->next; n && n != list.tail; n = n->next)
        if (n->pos >= fromPos) joined += n->text;
    return joined;
}

// The tokenizer's blank cells count as well: "q0,1,R,q1/q1,B,1,q2//1,q0,1" has 22 tokens of its
// own and becomes 42 with ten pairs of a comma and a B.
TokenList listFromText(const std::string& bytes) {
    ProgramText programText;
    loadProgramText(programText, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    TokenList list;
    tokenizeProgramText(programText, list);
    return list;
}

TokenList listOf(const std::vector<std::string>& texts) {
    TokenList list;
    list.resetTokenList();
    for (const std::string& t : texts) list.appendToken(t.c_str());
    return list;
}

void load(Run& run, const std::string& bytes) {
    run.load(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

void useList(Run& run, const TokenList& list) {
    // The order matters: building after the assignment would replace the given list.
    run.buildList();
    run.tokenList = list;
}

std::vector<ShownDisplay> advanceToEnd(Run& run, size_t limit) {
    std::vector<ShownDisplay> shown;
    ShownTexts texts = startupTexts();
    // Tested before each advance, so an ended run or a limit of 0 gives an empty result.
    while (!run.ended() && shown.size() < limit) {
        run.advance();
        fillDisplayTexts(run, texts);
        shown.push_back(ShownDisplay{texts.phase, texts.pos, texts.stateText, texts.valueText});
    }
    return shown;
}

std::string narrowPageOf(Recorder& recorder) { return recorder.lastTexts().narrowPage; }

std::string widePageOf(Recorder& recorder) { return recorder.lastTexts().widePage; }

void runBounded(const std::function<void()>& action, const char* what,
                std::chrono::milliseconds deadline) {
    // The worker holds its own reference to the flag, which it sets only after action has
    // returned.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([action, done] {
        action();
        *done = true;
    });
    auto end = std::chrono::steady_clock::now() + deadline;
    while (!*done) {
        if (std::chrono::steady_clock::now() > end) {
            std::fprintf(stderr, "FATAL: %s did not return within %lld ms\n", what,
                         static_cast<long long>(deadline.count()));
            std::fflush(stderr);
            // Returning here would destroy a thread that is still joinable, which calls
            // std::terminate, and joining could wait forever. _Exit ends the process without
            // running destructors.
            std::_Exit(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is tested before the clock, so it gets at least one test even with a deadline
    // of zero. A condition that blocks is not interrupted.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Both ends are included: 3 to 1 gives 3, 2, 1, and equal ends give one display. The texts stay
// empty, as expected sequences fix only phase and position.
Expected& Expected::range(int32_t phaseCode, int32_t from, int32_t to) {
    int32_t stride = from <= to ? 1 : -1;
    for (int32_t p = from;; p += stride) {
        seq_.push_back(ShownDisplay{phaseCode, p, {}, {}});
        if (p == to) break;
    }
    return *this;
}

Expected& Expected::at(int32_t phaseCode, std::initializer_list<int32_t> positions) {
    for (int32_t p : positions) seq_.push_back(ShownDisplay{phaseCode, p, {}, {}});
    return *this;
}

Expected& Expected::sweep(int32_t n) { return range(PHASE_HEAD_TO_END, 1, n); }

Expected& Expected::markerSearch(int32_t n, int32_t m) {
    return range(PHASE_SEEK_INITIAL_STATE, n, m);
}

// Starts one position after m, where markerSearch ended.
Expected& Expected::initialSearch(int32_t m, int32_t q) {
    return range(PHASE_SEEK_INITIAL_STATE, m + 1, q);
}

// The last position is shown twice.
Expected& Expected::initialFound(int32_t q) {
    return at(PHASE_INITIAL_STATE_FOUND, {q, q + 1, q + 2, q + 2});
}

Expected& Expected::walkBack(int32_t from) { return range(PHASE_HEAD_TO_START, from, 1); }

// A rule is eight tokens, four fields each with a separator, so r + 7 is its closing slash, shown
// twice. For r = 1 that is 1 in the seek phase, then 1 to 8 and 8 again as mismatch; the next rule
// starts at 9.
Expected& Expected::stateMismatch(int32_t r) {
    at(PHASE_SEEK_STATE, {r});
    range(PHASE_STATE_MISMATCH, r, r + 7);
    return at(PHASE_STATE_MISMATCH, {r + 7});
}

// The state at r matches, so the mismatch begins only at the symbol, r + 2, and runs on to the
// closing slash.
Expected& Expected::symbolMismatch(int32_t r) {
    at(PHASE_SEEK_STATE, {r});
    at(PHASE_STATE_MATCHED, {r, r + 1, r + 2});
    range(PHASE_VALUE_MISMATCH, r + 2, r + 7);
    return at(PHASE_VALUE_MISMATCH, {r + 7});
}

// Each stage begins at the position where the one before ended, so borders appear under two
// phases. For r = 1 and h = 20: 1 sought, 1 to 3 state matched, 3 to 5 value matched, 5 to 7 next
// value, 7 next state, then 7 to 20 to reach the state token on the tape.
Expected& Expected::matchToStateToken(int32_t r, int32_t h) {
    at(PHASE_SEEK_STATE, {r});
    at(PHASE_STATE_MATCHED, {r, r + 1, r + 2});
    at(PHASE_VALUE_MATCHED, {r + 2, r + 3, r + 4});
    at(PHASE_NEXT_VALUE, {r + 4, r + 5, r + 6});
    at(PHASE_NEXT_STATE, {r + 6});
    return range(PHASE_APPLY_RULE, r + 6, h);
}

// The state token exchanges texts with the cell two tokens on, so from h = 20 it lands on 22 and
// the cell it now reads is 24. The walk back runs from 24 to 1 and ends on the head sentinel, -1,
// with no display of 0.
Expected& Expected::moveRight(int32_t h) {
    at(PHASE_STATE_CHANGED, {h});
    at(PHASE_MOVE_RIGHT, {h, h + 2, h + 3, h + 4});
    at(PHASE_VALUE_CHANGED, {h + 4});
    range(PHASE_HEAD_TO_START, h + 4, 1);
    return at(PHASE_HEAD_TO_START, {-1});
}

// With no cell to move to, the run halts at h, without a changed value or a walk back.
Expected& Expected::moveRightAtEnd(int32_t h) {
    at(PHASE_STATE_CHANGED, {h});
    at(PHASE_MOVE_RIGHT, {h});
    return at(PHASE_HALT, {h});
}

// The state token lands on h - 2 and the cell it passed is now at h, so h is the cell read next
// and the start of the walk back.
Expected& Expected::moveLeft(int32_t h) {
    at(PHASE_STATE_CHANGED, {h});
    at(PHASE_MOVE_LEFT, {h, h - 2, h - 1, h});
    at(PHASE_VALUE_CHANGED, {h});
    range(PHASE_HEAD_TO_START, h, 1);
    return at(PHASE_HEAD_TO_START, {-1});
}

Expected& Expected::moveLeftAtStart(int32_t h) {
    at(PHASE_STATE_CHANGED, {h});
    at(PHASE_MOVE_LEFT, {h});
    return at(PHASE_HALT, {h});
}

// The state token stays at h; the written cell is h + 2, behind the comma.
Expected& Expected::write(int32_t h) {
    at(PHASE_STATE_CHANGED, {h, h + 1, h + 2});
    at(PHASE_VALUE_CHANGED, {h + 2});
    range(PHASE_HEAD_TO_START, h + 2, 1);
    return at(PHASE_HEAD_TO_START, {-1});
}

// The two moves off the tape add this display themselves, so they need no halt after them.
Expected& Expected::halt(int32_t p) { return at(PHASE_HALT, {p}); }

// Leaves out the state and value texts, so a recorded sequence can equal an expected one, whose
// texts are empty.
std::string describe(const std::vector<ShownDisplay>& displays) {
    std::ostringstream out;
    for (const ShownDisplay& d : displays) out << '(' << d.phase << ' ' << d.pos << ')';
    return out.str();
}

}  // namespace coretest
