#!/usr/bin/env bash
# Builds the benchmarks (Release, native) and runs them; not part of the tests.
#   scripts/bench.sh                  all benchmarks
#   scripts/bench.sh --benchmark_filter=ShowStep   any Google Benchmark options
# Environment: TAPEWRIGHT_BENCH_BUILD (build folder, default build-bench).
# For steady figures run it on an otherwise idle machine; docs/performance.md lists
# the figures and the commands that produced them.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$TW_REPO"

build=${TAPEWRIGHT_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target tapewright_bench
[[ -x $build/bench/tapewright_bench ]] || tw_die "Google Benchmark not found: apt-get install libbenchmark-dev"
"$build/bench/tapewright_bench" "$@"
