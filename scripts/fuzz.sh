#!/usr/bin/env bash
# Builds the libFuzzer target (clang, ASan + UBSan) and fuzzes the load and the run.
#   scripts/fuzz.sh --short       a bounded session of about a minute; fails on any report
#   scripts/fuzz.sh --seconds N   a session of N seconds
#   scripts/fuzz.sh               fuzzes until interrupted (Ctrl-C)
# Extra arguments after -- go to libFuzzer. Environment: TAPEWRIGHT_FUZZ_BUILD (build
# folder, default build-fuzz), TAPEWRIGHT_FUZZ_CORPUS (working corpus, default
# fuzz-corpus), TAPEWRIGHT_FUZZ_JOBS (parallel fuzzing processes, default: one per core).
# A crash leaves its input in <build>/artifacts/; add it to tests/bad-inputs/ with its
# expected result.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$TW_REPO"

seconds=0
while (( $# > 0 )); do
  case $1 in
    --short) seconds=60 ;;
    --seconds) seconds=${2:?--seconds needs a number}; shift ;;
    --) shift; break ;;
    *) tw_die "unknown argument $1 (try --short, --seconds N, or -- libFuzzer options)" ;;
  esac
  shift
done

build=${TAPEWRIGHT_FUZZ_BUILD:-build-fuzz}
corpus=${TAPEWRIGHT_FUZZ_CORPUS:-fuzz-corpus}
jobs=${TAPEWRIGHT_FUZZ_JOBS:-$(nproc)}
command -v clang++ >/dev/null || tw_die "clang++ not found: apt-get install clang libclang-rt-14-dev"

tw_log "building the fuzz target in $build"
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTAPEWRIGHT_FUZZ=ON -DTAPEWRIGHT_SANITIZE=address,undefined >/dev/null
cmake --build "$build" -j"$(nproc)" --target tapewright_fuzz_load_run
target=$build/fuzz/tapewright_fuzz_load_run

# Seeds: the examples and every fixture of the test suites (small files only).
mkdir -p "$corpus" "$build/artifacts"
find examples tests -type f -size -4k \
  ! -name '*.cpp' ! -name '*.h' ! -name 'CMakeLists.txt' ! -name '*.md' \
  -exec cp -f {} "$corpus"/ \; 2>/dev/null || true
if [[ -z $(ls -A "$corpus") ]]; then printf 'q0,1,R,q0//q0,1,1' >"$corpus/seed.txt"; fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1}
# A small quarantine, unless one is asked for: the run frees little, and the default one
# (256 MB) would be most of each process's resident size.
[[ $ASAN_OPTIONS == *quarantine_size_mb* ]] || ASAN_OPTIONS+=:quarantine_size_mb=16
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:abort_on_error=1:print_stacktrace=1}

# Parallel sessions leave many inputs that add nothing; running them all again at every
# start costs time and, under ASan, more than 100 MB of resident size. Past a few thousand
# files the corpus is merged down to the inputs that add coverage.
corpus_files=$(find "$corpus" -type f | wc -l)
if (( corpus_files > 2000 )); then
  merged=$(mktemp -d "${TMPDIR:-/tmp}/tapewright-corpus.XXXXXX")
  tw_log "merging the corpus ($corpus_files files)"
  "$target" -merge=1 -max_len=1200 "$merged" "$corpus" >"$build/merge.log" 2>&1 \
    || { rm -rf "$merged"; cat "$build/merge.log"; tw_die "merging the corpus failed"; }
  find "$corpus" -type f -delete
  cp -f "$merged"/* "$corpus"/ && rm -rf "$merged"
  tw_log "the corpus keeps $(find "$corpus" -type f | wc -l) files"
fi

# The bad inputs and earlier crashes first, each once: a regression fails at once.
mapfile -t fixtures < <(find tests/bad-inputs -type f ! -name '*.cpp' ! -name '*.md' \
  ! -name 'CMakeLists.txt' 2>/dev/null | sort)
if (( ${#fixtures[@]} > 0 )); then
  tw_log "replaying ${#fixtures[@]} fixtures"
  "$target" "${fixtures[@]}" >"$build/replay.log" 2>&1 || { cat "$build/replay.log"; tw_die "a fixture fails under the fuzz target"; }
fi

build_path=$(cd "$build" && pwd)
options=(-dict="$TW_REPO/fuzz/tapewright.dict" -max_len=1200 -timeout=20 -rss_limit_mb=2048
         -artifact_prefix="$build_path/artifacts/" -print_final_stats=1)
(( seconds > 0 )) && options+=(-max_total_time="$seconds")
# Parallel processes share the corpus folder; each writes fuzz-N.log into logs/.
logs=$build/logs
rm -rf "$logs" && mkdir -p "$logs"
if (( jobs > 1 )); then options+=(-jobs="$jobs" -workers="$jobs"); fi

if (( seconds > 0 )); then span="for $seconds s"; else span="until interrupted"; fi
tw_log "fuzzing $span with $jobs process(es) (corpus $corpus)"
corpus_path=$(cd "$corpus" && pwd)
status=0
(cd "$logs" && "$build_path/fuzz/tapewright_fuzz_load_run" "${options[@]}" "$@" "$corpus_path") || status=$?
if (( jobs > 1 )); then
  awk '/stat::number_of_executed_units/ { units += $2 } /DONE/ { done = $0 }
       END { printf "[tapewright] %d inputs in all; the last process: %s\n", units, done }' "$logs"/fuzz-*.log
fi
if (( status != 0 )); then
  if (( jobs > 1 )); then grep -l -E "ERROR|invariant broken|deadly signal" "$logs"/fuzz-*.log | head -n 1 | xargs -r cat; fi
  tw_die "the fuzzer reported a fault; the input is in $build/artifacts/"
fi
tw_log "no report"
