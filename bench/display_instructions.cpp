// A run advanced without a timer, for an instruction count per display under callgrind
// (scripts/bench.sh --callgrind): a 40-token machine that never halts, in 4000 batches
// of up to 256 displays, or with "single" 1,024,000 displays one by one. Prints the
// displays it made.
#include <cstdio>
#include <cstring>
#include <string>

#include "interpreter/run.h"

int main(int argc, char** argv) {
    std::string text = "q0,1,1,q0//q0";
    for (int count = 10; count + 20 < 40; count += 2) text += ",1";
    Run run;
    run.load(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    if (argc > 1 && std::strcmp(argv[1], "single") == 0) {
        for (int display = 0; display < 4000 * 256; ++display) run.advance();
    } else {
        for (int batch = 0; batch < 4000; ++batch) run.advanceUpTo(256);
    }
    std::printf("%llu displays\n", static_cast<unsigned long long>(run.displays()));
    return 0;
}
