// Benchmarks of the core, headless: one displayed step against the floor of copying its
// bytes, whole runs at speed 0, a load, and how fast a paused run notices a command.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "headless.h"
#include "interpreter/interpreter_run.h"
#include "interpreter/narration.h"
#include "interpreter/run_control.h"
#include "interpreter/step_display.h"
#include "machine/program_text.h"
#include "machine/token_list.h"

namespace {

using namespace std::chrono_literals;

// A never-halting machine whose list holds exactly `tokens` tokens (even, 32 to 1000):
// one rule, the marker, the state token and cells "1", then the 20 blank tokens.
std::string machineOfTokens(int tokens) {
    std::string text = "q0,1,1,q0//q0";
    for (int count = 10; count + 20 < tokens; count += 2) text += ",1";
    return text;
}

stress::ScratchDir& scratch() {
    static stress::ScratchDir dir("tapewright-bench");
    return dir;
}

stress::Window& window() {
    static stress::Window w;
    return w;
}

// Loads text and builds its list on this thread, as the interpreter thread would.
void buildList(const std::string& text) {
    std::string path = scratch().write("list.txt", text);
    loadProgramFile(window().handle(), path.c_str());
    tokenList.tokenCount = 0;
    threadState = THREAD_BUILT;
    tokenizeProgramText();
}

// Rendering the image with the middle token in brackets and choosing both pages.
void BM_RenderAndPages(benchmark::State& state) {
    buildList(machineOfTokens(static_cast<int>(state.range(0))));
    const int32_t pos = tokenList.tokenCount.load() / 2;
    int32_t length = 0;
    for (auto _ : state) {
        StepImage image = renderTapeImage(pos);
        int32_t start = 0;
        int32_t wide = 0;
        int32_t narrow = 0;
        choosePage(image.length, image.closeBracketIndex, WIDE_PAGE_WIDTH, &start, &wide);
        choosePage(image.length, image.closeBracketIndex, NARROW_PAGE_WIDTH, &start, &narrow);
        benchmark::DoNotOptimize(image.text);
        benchmark::DoNotOptimize(wide + narrow);
        length = image.length;
    }
    state.counters["tokens"] = static_cast<double>(tokenList.tokenCount.load());
    state.counters["image_bytes"] = length;
}
BENCHMARK(BM_RenderAndPages)->Arg(40)->Arg(400)->Arg(1000);

// The whole displayed step, as the run calls it: speed 0, running, a sink that does
// nothing. Includes the copies into programText and both pages and the yield of the
// zero delay.
void BM_ShowStep(benchmark::State& state) {
    buildList(machineOfTokens(static_cast<int>(state.range(0))));
    const int32_t pos = tokenList.tokenCount.load() / 2;
    static platform::RepaintSink quiet{[](void*) {}, nullptr};
    stepDelayMs = 0;
    runMode = RUN_CONTINUOUS;
    for (auto _ : state) showStep(&quiet, pos);
    runMode = RUN_PAUSED;
    state.counters["tokens"] = static_cast<double>(tokenList.tokenCount.load());
    state.counters["image_bytes"] = renderTapeImage(pos).length;
}
BENCHMARK(BM_ShowStep)->Arg(40)->Arg(400)->Arg(1000);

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

// Displayed steps per second of a real interpreter thread at speed 0, counted from a
// display after the run's fixed pause over the next 20,000 displays.
void BM_ContinuousRun(benchmark::State& state) {
    std::string path = scratch().write("run.txt", machineOfTokens(static_cast<int>(state.range(0))));
    stress::Window& w = window();
    mainWindow = w.handle();
    stepDelayMs = 0;
    uint64_t displays = 0;
    for (auto _ : state) {
        state.PauseTiming();
        loadProgramFile(w.handle(), path.c_str());
        startCommand();
        w.waitFor([] { return phase.load() == PHASE_HEAD_TO_START; }, 10s);
        state.ResumeTiming();
        uint32_t from = shownSteps.load();
        w.waitFor([&] { return shownSteps.load() - from >= 20000; }, 60s);
        displays += shownSteps.load() - from;
        state.PauseTiming();
        stopCommand();
        state.ResumeTiming();
    }
    quitRunControl();
    state.counters["displays_per_s"] = benchmark::Counter(static_cast<double>(displays), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ContinuousRun)->Arg(40)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A whole run of the worked example (165 displays), load to halt, fixed pause included.
void BM_WorkedExampleRun(benchmark::State& state) {
    std::string path = scratch().write("example.txt", "q0,1,R,q0//q0,1,1");
    stress::Window& w = window();
    mainWindow = w.handle();
    stepDelayMs = 0;
    uint64_t displays = 0;
    for (auto _ : state) {
        loadProgramFile(w.handle(), path.c_str());
        uint32_t from = shownSteps.load();
        startCommand();
        w.waitFor([] { return !interpreterThreadAlive(); }, 10s);
        displays += shownSteps.load() - from;
    }
    quitRunControl();
    state.counters["displays_per_s"] = benchmark::Counter(static_cast<double>(displays), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WorkedExampleRun)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// A load of a 999-byte file with no thread to end: read, narrow page, repaint.
void BM_Load(benchmark::State& state) {
    std::string path = scratch().write("load.txt", machineOfTokens(1000));
    for (auto _ : state) loadProgramFile(window().handle(), path.c_str());
}
BENCHMARK(BM_Load);

// A load and the build of its 1000-token list, as the first start after it does.
void BM_LoadAndTokenize(benchmark::State& state) {
    std::string path = scratch().write("load.txt", machineOfTokens(1000));
    for (auto _ : state) {
        loadProgramFile(window().handle(), path.c_str());
        tokenList.tokenCount = 0;
        tokenizeProgramText();
    }
}
BENCHMARK(BM_LoadAndTokenize);

// Median, 99th percentile and worst of the latencies, and the share above the poll period.
void reportLatencies(benchmark::State& state, std::vector<double>& latencies) {
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100];
    state.counters["worst_ms"] = latencies.back();
    double over = static_cast<double>(latencies.end() -
                                      std::upper_bound(latencies.begin(), latencies.end(), double{PAUSE_POLL_MS}));
    state.counters["over_10ms"] = over / static_cast<double>(latencies.size());
}

// Time from a command to a paused run until the run acts on it: a step until the next
// display, and a load until the old thread has ended. The command comes at a random
// moment of the pause's poll period.
void pausedRun(stress::Window& w, const std::string& path) {
    loadProgramFile(w.handle(), path.c_str());
    stepCommand();
    w.waitFor([] { return runMode.load() == RUN_PAUSED && shownSteps.load() > 0; }, 10s);
}

void BM_PausedNoticesStep(benchmark::State& state) {
    std::string path = scratch().write("paused.txt", machineOfTokens(40));
    stress::Window& w = window();
    mainWindow = w.handle();
    stepDelayMs = 0;
    pausedRun(w, path);
    // Past the run's fixed pause, so that no step measured includes it.
    startCommand();
    w.waitFor([] { return phase.load() == PHASE_HEAD_TO_START; }, 10s);
    stopCommand();
    w.waitFor([] { return runMode.load() == RUN_PAUSED; }, 10s);
    std::vector<double> latencies;
    unsigned offset = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + (offset++ * 1237) % 10000));
        uint32_t from = shownSteps.load();
        auto start = stress::Clock::now();
        stepCommand();
        w.waitFor([&] { return shownSteps.load() != from && runMode.load() == RUN_PAUSED; }, 10s);
        double ms = stress::msSince(start);
        latencies.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    quitRunControl();
    reportLatencies(state, latencies);
}
BENCHMARK(BM_PausedNoticesStep)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_LoadEndsPausedRun(benchmark::State& state) {
    std::string path = scratch().write("paused.txt", machineOfTokens(40));
    stress::Window& w = window();
    mainWindow = w.handle();
    stepDelayMs = 0;
    std::vector<double> latencies;
    unsigned offset = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pausedRun(w, path);
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + (offset++ * 1237) % 10000));
        auto start = stress::Clock::now();
        loadProgramFile(w.handle(), path.c_str());
        double ms = stress::msSince(start);
        latencies.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        state.ResumeTiming();
    }
    reportLatencies(state, latencies);
}
BENCHMARK(BM_LoadEndsPausedRun)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// A load while a run goes on continuously at a given speed: one displayed step at most.
void BM_LoadEndsRunningRun(benchmark::State& state) {
    std::string path = scratch().write("running.txt", machineOfTokens(40));
    stress::Window& w = window();
    mainWindow = w.handle();
    std::vector<double> latencies;
    for (auto _ : state) {
        state.PauseTiming();
        stepDelayMs = 0;
        loadProgramFile(w.handle(), path.c_str());
        startCommand();
        w.waitFor([] { return phase.load() == PHASE_HEAD_TO_START; }, 10s);
        stepDelayMs = static_cast<int32_t>(state.range(0));
        uint32_t from = shownSteps.load();
        w.waitFor([&] { return shownSteps.load() - from >= 2; }, 10s);
        auto start = stress::Clock::now();
        loadProgramFile(w.handle(), path.c_str());
        double ms = stress::msSince(start);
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
