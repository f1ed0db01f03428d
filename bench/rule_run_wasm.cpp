// Rule applications a second of the run by rule applications alone, built for node with
// emscripten by scripts/bench.sh --wasm (the page's build of the same core), on the
// machines that never halt of bench_rule_run.cpp.
#include <chrono>
#include <cstdio>
#include <string>

#include "interpreter/rule_run.h"

int main() {
    const std::string sweep = "q0,0,1,q1/q1,1,R,q0/q0,B,L,q2/q2,1,0,q3/q3,0,L,q2/q2,E,R,q0//E,q0,0,0,0,0,0,0,0";
    std::string unused;
    for (int i = 0; i < 100; ++i) unused += "x,0,0,x/";
    const std::string machines[] = {"q0,1,R,q1/q1,B,L,q0//q0,1", sweep, unused + sweep};
    constexpr uint64_t LIMIT = 50000000;
    for (int which = 0; which < 3; ++which) {
        for (int run = 0; run < 5; ++run) {
            const std::string& text = machines[which];
            const auto start = std::chrono::steady_clock::now();
            RuleRun machine;
            machine.load(reinterpret_cast<const unsigned char*>(text.data()), text.size());
            const bool halted = machine.runTo(LIMIT);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("machine %d run %d: %s, %.1f M rule applications/s\n", which, run + 1,
                        halted ? "HALTED (wrong machine)" : "to the limit", LIMIT / seconds / 1e6);
        }
    }
    return 0;
}
