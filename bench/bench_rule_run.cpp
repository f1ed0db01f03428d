// Benchmarks of rule applications a second: the run by rule applications alone against
// the walk (advanced in batches of 256 displays, its fastest), on machines that never
// halt, and a test file's tests on one machine as --test runs them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "interpreter/rule_run.h"
#include "interpreter/run.h"
#include "tools/machine_tests.h"

namespace {

// Machines that never halt: 0, right and left over two cells; 1, six rules that sweep a
// tape of nine cells to and fro, writing as they go; 2, the same rules after 100 that
// never apply (880 bytes in all), so that a pass of the walk tries 100 rules before the
// one that applies.
std::string machine(int which) {
    const std::string sweep = "q0,0,1,q1/q1,1,R,q0/q0,B,L,q2/q2,1,0,q3/q3,0,L,q2/q2,E,R,q0//E,q0,0,0,0,0,0,0,0";
    if (which == 0) return "q0,1,R,q1/q1,B,L,q0//q0,1";
    if (which == 1) return sweep;
    std::string unused;
    for (int i = 0; i < 100; ++i) unused += "x,0,0,x/";
    return unused + sweep;
}

const unsigned char* bytesOf(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// Runs machine state.range(0) from its load to limit applications with run(text, limit),
// which returns whether the machine halted (it must not).
template <typename RunTo>
void countApplications(benchmark::State& state, uint64_t limit, RunTo run) {
    const std::string text = machine(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (run(text, limit)) state.SkipWithError("the machine halted");
    }
    state.counters["applications/s"] =
        benchmark::Counter(static_cast<double>(limit) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_RuleRunApplications(benchmark::State& state) {
    countApplications(state, 10000000, [](const std::string& text, uint64_t limit) {
        RuleRun run;
        run.load(bytesOf(text), text.size());
        return run.runTo(limit);
    });
}
BENCHMARK(BM_RuleRunApplications)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_WalkApplications(benchmark::State& state) {
    countApplications(state, 20000, [](const std::string& text, uint64_t limit) {
        Run run;
        run.load(bytesOf(text), text.size());
        while (run.machineSteps() < limit && !run.ended()) run.advanceUpTo(256);
        return run.ended();
    });
}
BENCHMARK(BM_WalkApplications)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Twenty tests of the sweep, each to 10,000 applications, with the test file read and
// the rules taken from the machine's text each time, as a worker of --test grades a
// machine.
void BM_GradeOneMachine(benchmark::State& state) {
    std::string tests = "limit 10000\n";
    for (int i = 1; i <= 20; ++i) {
        std::string tape = "E,q0";
        for (int k = 0; k < 1 + i % 8; ++k) tape += ",0";
        tests += tape + " => runs\n";
    }
    const std::vector<unsigned char> bytes(tests.begin(), tests.end());
    const std::string text = machine(1);
    const std::vector<unsigned char> raw(text.begin(), text.end());
    for (auto _ : state) {
        const TestFile parsed = parseTestFile(bytes, Language::ENGLISH);
        std::string rules;
        machineRules(raw, rules);
        for (const MachineTest& test : parsed.tests) benchmark::DoNotOptimize(runTest(rules, test).passed);
    }
    state.counters["applications/s"] =
        benchmark::Counter(20.0 * 10000 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GradeOneMachine)->Unit(benchmark::kMillisecond);

}  // namespace
