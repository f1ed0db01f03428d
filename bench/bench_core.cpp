// Benchmarks of the core, headless: each kind of display against copying its image's
// bytes, a run advanced display by display, a copy of a run, whole runs on an
// interpreter thread at speed 0, a load, and how soon a paused run acts on a command.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "headless/headless.h"
#include "headless/recorder.h"
#include "headless/scratch_dir.h"
#include "interpreter/narration.h"
#include "interpreter/run.h"
#include "interpreter/run_control.h"
#include "interpreter/tape_image.h"
#include "machine/program_text.h"
#include "machine/token_list.h"
#include "tests/core/support/run_control_peer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A never-halting machine whose list holds exactly `tokens` tokens (even, 32 to 1000):
// one rule, the marker, the state token and cells "1", then the 20 blank tokens.
std::string machineOfTokens(int tokens) {
    std::string text = "q0,1,1,q0//q0";
    for (int count = 10; count + 20 < tokens; count += 2) text += ",1";
    return text;
}

// A list as the run has it, its kept image and programText, shown as a display shows
// them: the brackets moved by one token in both at once, or else the image brought up
// to date and its changed bytes copied into programText.
struct Shown {
    explicit Shown(int tokens) {
        const std::string text = machineOfTokens(tokens);
        loadProgramText(programText, reinterpret_cast<const unsigned char*>(text.data()), text.size());
        tokenizeProgramText(programText, list);
        middle = list.tokenCount / 2;
        show(at(middle));
    }
    void show(const TokenNode* node) {
        image.showInto(list, node, programText);
    }
    // Found before the timing, as the run has its node at hand.
    TokenNode* at(int32_t pos) { return list.findToken(pos); }

    ProgramText programText;
    TokenList list;
    TapeImage image;
    int32_t middle = 0;
};

void countImage(benchmark::State& state, const Shown& shown) {
    state.counters["tokens"] = static_cast<double>(shown.list.tokenCount);
    state.counters["image_bytes"] = shown.image.image().length;
}

// The brackets move one token per display, back and forth over the middle of the list,
// as the run's walks do.
void BM_DisplayWalk(benchmark::State& state) {
    Shown shown(static_cast<int>(state.range(0)));
    std::vector<const TokenNode*> path;
    for (int32_t pos = shown.middle - 8; pos <= shown.middle + 8; ++pos) path.push_back(shown.at(pos));
    for (int32_t pos = shown.middle + 7; pos > shown.middle - 8; --pos) path.push_back(shown.at(pos));
    std::size_t at = 0;
    for (auto _ : state) {
        shown.show(path[at]);
        if (++at == path.size()) at = 0;
    }
    countImage(state, shown);
}
BENCHMARK(BM_DisplayWalk)->Arg(40)->Arg(400)->Arg(1000);

// A write of a text as long as the one it replaces, shown at the written token.
void BM_DisplayWriteSameLength(benchmark::State& state) {
    Shown shown(static_cast<int>(state.range(0)));
    TokenNode* cell = shown.at(shown.middle);
    const char* texts[] = {"0", "1"};
    int turn = 0;
    for (auto _ : state) {
        shown.list.setTokenText(cell, texts[turn ^= 1]);
        shown.show(cell);
    }
    countImage(state, shown);
}
BENCHMARK(BM_DisplayWriteSameLength)->Arg(40)->Arg(400)->Arg(1000);

// A write that changes a token's length, so that every later byte of the image moves.
void BM_DisplayWriteNewLength(benchmark::State& state) {
    Shown shown(static_cast<int>(state.range(0)));
    TokenNode* cell = shown.at(shown.middle);
    const char* texts[] = {"1", "111"};
    int turn = 0;
    for (auto _ : state) {
        shown.list.setTokenText(cell, texts[turn ^= 1]);
        shown.show(cell);
    }
    countImage(state, shown);
}
BENCHMARK(BM_DisplayWriteNewLength)->Arg(40)->Arg(400)->Arg(1000);

// A move: the state token and a cell of another length exchange texts, as a machine
// whose state and cell texts differ in length does at every move.
void BM_DisplayMove(benchmark::State& state) {
    Shown shown(static_cast<int>(state.range(0)));
    TokenNode* a = shown.at(shown.middle);
    TokenNode* b = shown.at(shown.middle + 2);
    shown.list.setTokenText(a, "q10");
    shown.show(a);
    for (auto _ : state) {
        shown.list.swapTokenText(a, b);
        shown.show(b);
    }
    countImage(state, shown);
}
BENCHMARK(BM_DisplayMove)->Arg(40)->Arg(400)->Arg(1000);

// The floor: copying as many bytes as the image of that list holds.
void BM_CopyFloor(benchmark::State& state) {
    Shown shown(static_cast<int>(state.range(0)));
    const std::size_t bytes = static_cast<std::size_t>(shown.image.image().length) + 1;
    std::vector<char> from(bytes, 'x');
    std::vector<char> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["image_bytes"] = static_cast<double>(bytes - 1);
}
BENCHMARK(BM_CopyFloor)->Arg(40)->Arg(400)->Arg(1000);

// The image rendered afresh from the list, as a check does it.
void BM_RenderAfresh(benchmark::State& state) {
    Shown shown(static_cast<int>(state.range(0)));
    std::string out;
    for (auto _ : state) benchmark::DoNotOptimize(renderTapeImage(shown.list, shown.middle, out).text);
}
BENCHMARK(BM_RenderAfresh)->Arg(40)->Arg(400)->Arg(1000);

// A run advanced display by display on this thread, as the trace tool and the browser
// page drive it: the walk, the kept image and programText, nothing handed over.
void BM_RunAdvance(benchmark::State& state) {
    const std::string text = machineOfTokens(static_cast<int>(state.range(0)));
    Run run;
    run.load(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    for (auto _ : state) benchmark::DoNotOptimize(run.advance().pos);
    state.counters["displays_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunAdvance)->Arg(40)->Arg(1000);

// The same in runs of 256 displays of which only the last is drawn, as the window's
// interpreter thread advances at UltraHigh.
void BM_RunAdvanceUpTo(benchmark::State& state) {
    const std::string text = machineOfTokens(static_cast<int>(state.range(0)));
    Run run;
    run.load(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    uint64_t displays = 0;
    for (auto _ : state) {
        const uint64_t before = run.displays();
        benchmark::DoNotOptimize(run.advanceUpTo(256).pos);
        displays += run.displays() - before;
    }
    state.counters["displays_per_s"] = benchmark::Counter(static_cast<double>(displays),
                                                          benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunAdvanceUpTo)->Arg(40)->Arg(1000);

// A copy of a run in the middle of its walk: what a snapshot for stepping back costs.
void BM_RunCopy(benchmark::State& state) {
    const std::string text = machineOfTokens(static_cast<int>(state.range(0)));
    Run run;
    run.load(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    for (int i = 0; i < 5000; ++i) run.advance();
    for (auto _ : state) {
        Run copy(run);
        benchmark::DoNotOptimize(copy.stateText[0]);
    }
    state.counters["tokens"] = static_cast<double>(run.tokenList.tokenCount);
}
BENCHMARK(BM_RunCopy)->Arg(40)->Arg(1000);

// Displays per second of a real interpreter thread at speed 0 with the headless
// recorder taking every display, counted after the run's fixed pause over 2,000,000
// displays. The count is polled every millisecond: a waiter woken at every display
// would measure its contention for the recorder's lock instead of the run.
void BM_ContinuousRun(benchmark::State& state) {
    headless::RecordedRun session;
    headless::Recorder& w = session.recorder;
    RunControl& control = session.control;
    w.setKeepDisplays(false);
    uint64_t displays = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Peer::setStepDelayMs(control, 0);
        headless::loadText(control, machineOfTokens(static_cast<int>(state.range(0))));
        control.startCommand();
        w.waitFor([&] { return w.lastTexts().phase == PHASE_HEAD_TO_START; }, 10s);
        state.ResumeTiming();
        uint64_t from = Peer::shownDisplays(control);
        while (Peer::shownDisplays(control) - from < 2000000) std::this_thread::sleep_for(1ms);
        displays += Peer::shownDisplays(control) - from;
        state.PauseTiming();
        control.stopCommand();
        state.ResumeTiming();
    }
    control.quit();
    state.counters["displays_per_s"] = benchmark::Counter(static_cast<double>(displays), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ContinuousRun)->Arg(40)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// examples/skip_ones.txt from load to halt (165 displays), the fixed pause included.
void BM_SkipOnesRun(benchmark::State& state) {
    headless::RecordedRun session;
    headless::Recorder& w = session.recorder;
    RunControl& control = session.control;
    w.setKeepDisplays(false);
    Peer::setStepDelayMs(control, 0);
    uint64_t displays = 0;
    for (auto _ : state) {
        headless::loadText(control, "q0,1,R,q0//q0,1,1");
        uint64_t from = Peer::shownDisplays(control);
        control.startCommand();
        w.waitFor([&] { return !Peer::interpreterThreadAlive(control); }, 10s);
        displays += Peer::shownDisplays(control) - from;
    }
    control.quit();
    state.counters["displays_per_s"] = benchmark::Counter(static_cast<double>(displays), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkipOnesRun)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// A load of a 999-byte file with no thread to end: read, narrow page, repaint.
void BM_Load(benchmark::State& state) {
    headless::RecordedRun session;
    const headless::ScratchDir scratch("tapewright-bench");
    const std::string path = scratch.write("load.txt", machineOfTokens(1000));
    for (auto _ : state) headless::loadFile(session.control, path.c_str());
}
BENCHMARK(BM_Load);

// A load and the build of its 1000-token list, as the first start after it does.
void BM_LoadAndTokenize(benchmark::State& state) {
    const std::string text = machineOfTokens(1000);
    Run run;
    for (auto _ : state) {
        run.load(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        run.buildList();
    }
}
BENCHMARK(BM_LoadAndTokenize);

// Median, 99th percentile and worst of the latencies, and the share above the bound a
// paused display keeps.
void reportLatencies(benchmark::State& state, std::vector<double>& latencies) {
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100];
    state.counters["worst_ms"] = latencies.back();
    double over = static_cast<double>(latencies.end() -
                                      std::upper_bound(latencies.begin(), latencies.end(), double{PAUSE_NOTICE_MS}));
    state.counters["over_bound"] = over / static_cast<double>(latencies.size());
}

// A run paused past its fixed pause, at speed 0.
void pausedRun(headless::RecordedRun& session) {
    RunControl& control = session.control;
    headless::loadText(control, machineOfTokens(40));
    control.startCommand();
    session.recorder.waitFor([&] { return session.recorder.lastTexts().phase == PHASE_HEAD_TO_START; }, 10s);
    control.stopCommand();
    session.recorder.waitFor([&] { return Peer::runMode(control) == RUN_PAUSED; }, 10s);
    std::this_thread::sleep_for(5ms);
}

// The time from a command to a paused run until the run acts on it: a step until the
// next display, a start until the run goes on, a load until the old thread has ended.
// The commands come at spread moments after the pause began.
enum Command { STEP, START, LOAD };

void BM_PausedRunActsOn(benchmark::State& state) {
    headless::RecordedRun session;
    RunControl& control = session.control;
    session.recorder.setKeepDisplays(false);
    Peer::setStepDelayMs(control, 0);
    const Command command = static_cast<Command>(state.range(0));
    pausedRun(session);
    std::vector<double> latencies;
    unsigned offset = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + (offset++ * 1237) % 10000));
        uint64_t from = Peer::shownDisplays(control);
        auto start = Clock::now();
        if (command == LOAD) {
            headless::loadText(control, machineOfTokens(40));
        } else {
            command == STEP ? control.stepCommand() : control.startCommand();
            // Spinning, so that the figure is the thread's, not that of a wait here.
            while (Peer::shownDisplays(control) == from) {
            }
        }
        double ms = msSince(start);
        latencies.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        if (command == START) control.stopCommand();
        if (command == LOAD) pausedRun(session);
        session.recorder.waitFor([&] { return Peer::runMode(control) == RUN_PAUSED; }, 10s);
    }
    control.quit();
    reportLatencies(state, latencies);
}
BENCHMARK(BM_PausedRunActsOn)->Arg(STEP)->Arg(START)->Arg(LOAD)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// The machine's own floor for the figures above: a thread that waits on a condition
// variable and is woken at the same spread moments, measured the same way; with an
// argument of 1 it keeps its processor busy for half a millisecond after each wake, as
// a run that goes on does.
void BM_ConditionVariableWake(benchmark::State& state) {
    const bool busyAfterWake = state.range(0) != 0;
    std::mutex lock;
    std::condition_variable changed;
    bool signalled = false;
    bool done = false;
    std::atomic<uint64_t> wakes{0};
    std::thread waiter([&] {
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait_for(guard, 1s, [&] { return signalled || done; });
                if (done) return;
                signalled = false;
            }
            wakes.store(wakes.load() + 1);
            if (busyAfterWake) {
                auto until = Clock::now() + 500us;
                while (Clock::now() < until) {
                }
            }
        }
    });
    std::vector<double> latencies;
    unsigned offset = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + (offset++ * 1237) % 10000));
        uint64_t from = wakes.load();
        auto start = Clock::now();
        {
            std::lock_guard<std::mutex> guard(lock);
            signalled = true;
        }
        changed.notify_one();
        while (wakes.load() == from) {
        }
        double ms = msSince(start);
        latencies.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    changed.notify_one();
    waiter.join();
    reportLatencies(state, latencies);
}
BENCHMARK(BM_ConditionVariableWake)->Arg(0)->Arg(1)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// A load while a run goes on continuously at a given speed: one display at most.
void BM_LoadEndsRunningRun(benchmark::State& state) {
    headless::RecordedRun session;
    headless::Recorder& w = session.recorder;
    RunControl& control = session.control;
    w.setKeepDisplays(false);
    std::vector<double> latencies;
    for (auto _ : state) {
        state.PauseTiming();
        Peer::setStepDelayMs(control, 0);
        headless::loadText(control, machineOfTokens(40));
        control.startCommand();
        w.waitFor([&] { return w.lastTexts().phase == PHASE_HEAD_TO_START; }, 10s);
        Peer::setStepDelayMs(control, static_cast<int32_t>(state.range(0)));
        uint64_t from = Peer::shownDisplays(control);
        w.waitFor([&] { return Peer::shownDisplays(control) - from >= 2; }, 10s);
        auto start = Clock::now();
        headless::loadText(control, machineOfTokens(40));
        double ms = msSince(start);
        latencies.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        state.ResumeTiming();
    }
    reportLatencies(state, latencies);
}
BENCHMARK(BM_LoadEndsRunningRun)->Arg(0)->Arg(200)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
