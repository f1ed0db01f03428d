// Benchmarks of the core, headless: one displayed step against copying its bytes, whole
// runs at speed 0, a load, and how soon a paused run acts on a command.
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
#include "interpreter/interpreter_run.h"
#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "machine/program_text.h"
#include "machine/token_list.h"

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

headless::ScratchDir& scratch() {
    static headless::ScratchDir dir("tapewright-bench");
    return dir;
}

headless::Recorder& window() {
    static headless::Recorder recorder;
    recorder.setKeepSteps(false);
    return recorder;
}

// A window whose paint never comes: after the first step's request every step finds a
// repaint pending, as the real window does at UltraHigh between two frames.
struct SlowWindow : Display {
    void repaintSoon() override {}
    void repaintNow() override {}
};

// Loads text and builds its list on this thread, as the interpreter thread would.
void buildList(const std::string& text) {
    headless::resetCoreForTests();
    mainWindow = &window();
    headless::loadText(text);
    buildLoadedList();
}

// The head walks back and forth over the middle of the list one token per display, as
// the run's walks do, so every step moves the brackets.
template <typename Shown>
void walkTheHead(benchmark::State& state, Display& display, Shown afterStep) {
    buildList(machineOfTokens(static_cast<int>(state.range(0))));
    stepDelayMs = 0;
    runMode = RUN_CONTINUOUS;
    const int32_t middle = tokenList.tokenCount.load() / 2;
    std::vector<const TokenNode*> path;
    for (int32_t pos = middle - 8; pos <= middle + 8; ++pos) path.push_back(findToken(pos));
    for (int32_t pos = middle + 7; pos > middle - 8; --pos) path.push_back(findToken(pos));
    std::size_t at = 0;
    for (auto _ : state) {
        showStep(display, path[at]);
        afterStep();
        if (++at == path.size()) at = 0;
    }
    runMode = RUN_PAUSED;
    state.counters["tokens"] = static_cast<double>(tokenList.tokenCount.load());
    state.counters["image_bytes"] = keptImage().length;
}

// The whole displayed step at speed 0 while a repaint is pending, as at UltraHigh in the
// window: the delay's clock check, the brackets moved in the kept image and programText.
void BM_ShowStep(benchmark::State& state) {
    SlowWindow slow;
    walkTheHead(state, slow, [] {});
}
BENCHMARK(BM_ShowStep)->Arg(40)->Arg(400)->Arg(1000);

// The same with every step's texts published and taken, as a headless recorder and
// every slower speed of the window have them.
void BM_ShowStepPublished(benchmark::State& state) {
    SlowWindow slow;
    walkTheHead(state, slow, [] { benchmark::DoNotOptimize(takeShownTexts().narrowPage[0]); });
}
BENCHMARK(BM_ShowStepPublished)->Arg(40)->Arg(400)->Arg(1000);

// The floor: copying as many bytes as the image of that list holds.
void BM_CopyFloor(benchmark::State& state) {
    buildList(machineOfTokens(static_cast<int>(state.range(0))));
    const std::size_t bytes = static_cast<std::size_t>(renderTapeImage(1).length) + 1;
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
    buildList(machineOfTokens(static_cast<int>(state.range(0))));
    const int32_t pos = tokenList.tokenCount.load() / 2;
    for (auto _ : state) benchmark::DoNotOptimize(renderTapeImage(pos).text);
}
BENCHMARK(BM_RenderAfresh)->Arg(40)->Arg(400)->Arg(1000);

// Displayed steps per second of a real interpreter thread at speed 0 with the headless
// recorder taking every step, counted after the run's fixed pause over 2,000,000
// displays.
void BM_ContinuousRun(benchmark::State& state) {
    headless::resetCoreForTests();
    headless::Recorder& w = window();
    mainWindow = &w;
    uint64_t displays = 0;
    for (auto _ : state) {
        state.PauseTiming();
        stepDelayMs = 0;
        headless::loadText(machineOfTokens(static_cast<int>(state.range(0))));
        startCommand();
        w.waitFor([] { return phase.load() == PHASE_HEAD_TO_START; }, 10s);
        state.ResumeTiming();
        uint32_t from = shownSteps.load();
        w.waitFor([&] { return shownSteps.load() - from >= 2000000; }, 60s);
        displays += shownSteps.load() - from;
        state.PauseTiming();
        stopCommand();
        state.ResumeTiming();
    }
    quitRunControl();
    state.counters["displays_per_s"] = benchmark::Counter(static_cast<double>(displays), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ContinuousRun)->Arg(40)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// examples/skip_ones.txt from load to halt (165 displays), the fixed pause included.
void BM_SkipOnesRun(benchmark::State& state) {
    headless::resetCoreForTests();
    headless::Recorder& w = window();
    mainWindow = &w;
    stepDelayMs = 0;
    uint64_t displays = 0;
    for (auto _ : state) {
        headless::loadText("q0,1,R,q0//q0,1,1");
        uint32_t from = shownSteps.load();
        startCommand();
        w.waitFor([] { return !interpreterThreadAlive(); }, 10s);
        displays += shownSteps.load() - from;
    }
    quitRunControl();
    state.counters["displays_per_s"] = benchmark::Counter(static_cast<double>(displays), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkipOnesRun)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// A load of a 999-byte file with no thread to end: read, narrow page, repaint.
void BM_Load(benchmark::State& state) {
    headless::resetCoreForTests();
    mainWindow = &window();
    std::string path = scratch().write("load.txt", machineOfTokens(1000));
    for (auto _ : state) headless::loadFile(path.c_str());
}
BENCHMARK(BM_Load);

// A load and the build of its 1000-token list, as the first start after it does.
void BM_LoadAndTokenize(benchmark::State& state) {
    headless::resetCoreForTests();
    mainWindow = &window();
    std::string path = scratch().write("load.txt", machineOfTokens(1000));
    for (auto _ : state) {
        headless::loadFile(path.c_str());
        buildLoadedList();
        // As a started run leaves it, so that the next load builds anew.
        stopCommand();
    }
}
BENCHMARK(BM_LoadAndTokenize);

// Median, 99th percentile and worst of the latencies, and the share above the bound a
// paused step keeps.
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
void pausedRun(headless::Recorder& w) {
    headless::loadText(machineOfTokens(40));
    startCommand();
    w.waitFor([] { return phase.load() == PHASE_HEAD_TO_START; }, 10s);
    stopCommand();
    w.waitFor([] { return runMode.load() == RUN_PAUSED; }, 10s);
    std::this_thread::sleep_for(5ms);
}

// The time from a command to a paused run until the run acts on it: a step until the
// next display, a start until the run goes on, a load until the old thread has ended.
// The commands come at spread moments after the pause began.
enum Command { STEP, START, LOAD };

void BM_PausedRunActsOn(benchmark::State& state) {
    headless::resetCoreForTests();
    headless::Recorder& w = window();
    mainWindow = &w;
    stepDelayMs = 0;
    const Command command = static_cast<Command>(state.range(0));
    pausedRun(w);
    std::vector<double> latencies;
    unsigned offset = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + (offset++ * 1237) % 10000));
        uint32_t from = shownSteps.load();
        auto start = Clock::now();
        if (command == LOAD) {
            headless::loadText(machineOfTokens(40));
        } else {
            command == STEP ? stepCommand() : startCommand();
            // Spinning, so that the figure is the thread's, not that of a wait here.
            while (shownSteps.load() == from) {
            }
        }
        double ms = msSince(start);
        latencies.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        if (command == START) stopCommand();
        if (command == LOAD) pausedRun(w);
        w.waitFor([] { return runMode.load() == RUN_PAUSED; }, 10s);
    }
    quitRunControl();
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

// A load while a run goes on continuously at a given speed: one displayed step at most.
void BM_LoadEndsRunningRun(benchmark::State& state) {
    headless::resetCoreForTests();
    headless::Recorder& w = window();
    mainWindow = &w;
    std::vector<double> latencies;
    for (auto _ : state) {
        state.PauseTiming();
        stepDelayMs = 0;
        headless::loadText(machineOfTokens(40));
        startCommand();
        w.waitFor([] { return phase.load() == PHASE_HEAD_TO_START; }, 10s);
        stepDelayMs = static_cast<int32_t>(state.range(0));
        uint32_t from = shownSteps.load();
        w.waitFor([&] { return shownSteps.load() - from >= 2; }, 10s);
        auto start = Clock::now();
        headless::loadText(machineOfTokens(40));
        double ms = msSince(start);
        latencies.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        state.ResumeTiming();
    }
    stepDelayMs = 0;
    reportLatencies(state, latencies);
}
BENCHMARK(BM_LoadEndsRunningRun)->Arg(0)->Arg(200)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
