#!/usr/bin/env bash
# Builds the benchmarks (Release, native) and runs them; not part of the tests.
#   scripts/bench.sh                  all benchmarks
#   scripts/bench.sh --benchmark_filter=Display    any Google Benchmark options
#   scripts/bench.sh --gui            the real window's figures, cross-built and run
#                                     under Wine in a private Xvfb, with real X clicks
#   scripts/bench.sh --callgrind      instructions per display (valgrind's callgrind;
#                                     bench/display_instructions.cpp): a run advanced in
#                                     batches of 256 and one display at a time, and the
#                                     kept image's walk, writes and move
#   scripts/bench.sh --trace          displays per second of tapewright-trace on a machine
#                                     that never halts, plain and --pages --status
#   scripts/bench.sh --grade [N]      tapewright-trace --test grading 300 machines that never
#                                     halt against 20 tests, each to 10,000 rule
#                                     applications, on N cores (default 4, taskset)
#   scripts/bench.sh --wasm           rule applications a second of the run by rule
#                                     applications built with emscripten, in node
#   scripts/bench.sh --page [opts]    the browser page's figures in headless Chromium
#                                     (bench/page_bench.mjs; builds the page with
#                                     scripts/web.sh, npm ci in tests/browser if needed)
#   scripts/bench.sh --diagram [opts] the state diagram's figures in headless Chromium:
#                                     the page's size and opening, and the time from a
#                                     load of a 999-byte machine to its diagram drawn
#                                     (bench/diagram_bench.mjs; built as for --page)
# Environment: TAPEWRIGHT_BENCH_BUILD (build folder, default build-bench),
# TAPEWRIGHT_BENCH_WIN32_BUILD (default build-bench-win32), TAPEWRIGHT_WINEPREFIX.
# For steady figures run it on an otherwise idle machine; docs/performance.md lists
# the figures and the commands that produced them.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$TW_REPO"

if [[ ${1:-} == --gui ]]; then
  build=${TAPEWRIGHT_BENCH_WIN32_BUILD:-build-bench-win32}
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake >/dev/null
  cmake --build "$build" -j"$(nproc)" --target tapewright_gui_bench tapewright tapewright_probe
  tw_wine_env
  tw_start_xvfb
  tw_wine_prefix "${TAPEWRIGHT_WINEPREFIX:-$TW_REPO/.wine-prefix}"
  timeout 300 wine "$build/bench/tapewright_gui_bench.exe" | tr -d '\r'
  sh bench/gui_window.sh "$build/shell/tapewright.exe" "$build/tests/gui/tapewright_probe.exe"
  exit
fi

if [[ ${1:-} == --callgrind ]]; then
  build=${TAPEWRIGHT_BENCH_BUILD:-build-bench}
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j"$(nproc)" --target tapewright_display_instructions
  command -v valgrind >/dev/null || tw_die "valgrind not found: apt-get install valgrind"
  out=$(mktemp)
  trap 'rm -f "$out"; tw_on_exit' EXIT
  for mode in batches single walk write write-new move; do
    displays=$(valgrind --tool=callgrind --callgrind-out-file="$out" \
      "$build/bench/tapewright_display_instructions" "$mode" 2>/dev/null | awk '{ print $1 }')
    instructions=$(awk '/^summary:/ { print $2 }' "$out")
    awk -v m="$mode" -v d="$displays" -v i="$instructions" \
      'BEGIN { printf "%s: %d displays, %d instructions, %.1f a display\n", m, d, i, i / d }'
  done
  exit
fi

if [[ ${1:-} == --trace ]]; then
  build=${TAPEWRIGHT_BENCH_BUILD:-build-bench}
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j"$(nproc)" --target tapewright-trace
  machine=$(mktemp)
  trap 'rm -f "$machine"; tw_on_exit' EXIT
  # Moves right and left for ever: every kind of display but a write.
  printf 'q0,1,R,q1/q1,B,L,q0//q0,1' >"$machine"
  for options in "" "--pages" "--status" "--pages --status"; do
    for run in 1 2 3; do
      start=$(date +%s%N)
      # shellcheck disable=SC2086
      "$build/tools/tapewright-trace" $options --max-displays 10000000 "$machine" >/dev/null || true
      end=$(date +%s%N)
      awk -v ns=$((end - start)) -v o="${options:-plain}" 'BEGIN { printf "tapewright-trace %s: 10,000,000 displays in %.3f s, %.0f displays/s\n", o, ns / 1e9, 1e7 / (ns / 1e9) }'
    done
  done
  exit
fi

if [[ ${1:-} == --grade ]]; then
  cores=${2:-4}
  build=${TAPEWRIGHT_BENCH_BUILD:-build-bench}
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j"$(nproc)" --target tapewright-trace
  folder=$(mktemp -d)
  trap 'rm -rf "$folder"; tw_on_exit' EXIT
  # 300 machines: the six rules of a sweep that never halts after 0 to 19 rules that
  # never apply, so that each file differs and a pass tries up to 25 rules.
  sweep='q0,0,1,q1/q1,1,R,q0/q0,B,L,q2/q2,1,0,q3/q3,0,L,q2/q2,E,R,q0/'
  mkdir "$folder/answers"
  for ((i = 0; i < 300; i++)); do
    unused=''
    for ((k = 0; k < i % 20; k++)); do unused+="x$k,0,0,x$i/"; done
    printf '%s%s/E,q0,0' "$unused" "$sweep" >"$folder/answers/m$i.txt"
  done
  # 20 tests, each of a tape of 1 to 8 cells that the machine sweeps until the limit.
  { echo 'limit 10000'
    for ((i = 1; i <= 20; i++)); do
      tape='E,q0'
      for ((k = 0; k <= i % 8; k++)); do tape+=',0'; done
      echo "$tape => runs"
    done; } >"$folder/sweep.tests"
  for run in 1 2 3; do
    start=$(date +%s%N)
    # In English whatever the locale: the count below reads the words.
    taskset -c "0-$((cores - 1))" "$build/tools/tapewright-trace" --lang en --test "$folder/sweep.tests" \
      "$folder"/answers/*.txt --csv "$folder/grades.csv" >"$folder/out.txt"
    end=$(date +%s%N)
    passed=$(grep -c ': 20/20 passed$' "$folder/out.txt")
    awk -v ns=$((end - start)) -v c="$cores" -v p="$passed" 'BEGIN { printf "--test on %d core%s: 300 machines x 20 tests x 10,000 rule applications in %.3f s (%.1f M applications/s), %d machines passed\n", c, c == 1 ? "" : "s", ns / 1e9, 6e7 / (ns / 1e9) / 1e6, p }'
  done
  exit
fi

if [[ ${1:-} == --wasm ]]; then
  tw_install_packages emscripten nodejs
  export NODE_PATH=/usr/share/nodejs
  out=build-web/rule_run_bench.js
  mkdir -p build-web
  # Optimized as the page's Release build is (-O3).
  emcc -std=c++17 -O3 -I. bench/rule_run_wasm.cpp interpreter/rule_run.cpp machine/program_text.cpp \
    machine/token_list.cpp machine/cp932.cpp -sENVIRONMENT=node -sSINGLE_FILE=1 -o "$out"
  exec node "$out"
fi

if [[ ${1:-} == --page || ${1:-} == --diagram ]]; then
  bash scripts/web.sh
  [[ -d tests/browser/node_modules/puppeteer-core ]] || npm ci --prefix tests/browser --no-audit --no-fund
  exec node "bench/${1#--}_bench.mjs" --page build-web/tapewright.html "${@:2}"
fi

build=${TAPEWRIGHT_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target tapewright_bench
[[ -x $build/bench/tapewright_bench ]] || tw_die "Google Benchmark not found: apt-get install libbenchmark-dev"
"$build/bench/tapewright_bench" "$@"
