#!/usr/bin/env bash
# The test command: installs what is missing, builds the browser page, then builds and
# tests natively (plain, ASan+UBSan, TSan; the page in headless Chromium among them),
# cross-builds for 32-bit Windows and tests under Wine in Xvfb (the window tests under a
# Japanese and an English locale), makes the release twice and tests it as a user gets
# it, and runs the short fuzz session.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$TW_REPO"

TW_PACKAGES=(
  g++ cmake make libgtest-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386
  xvfb xauth xdotool imagemagick x11-utils fonts-ipafont-gothic locales
  chromium emscripten git zip unzip nlohmann-json3-dev graphviz gettext
)

started=$SECONDS
declare -a timings=()
stage() { tw_log "==> $*"; stage_start=$SECONDS; TW_STAGE=$*; }
stage_done() { timings+=("$(printf '%4d s  %s' $((SECONDS - stage_start)) "$TW_STAGE")"); TW_STAGE=; }

jobs=$(nproc)

# build_and_test PRESET [cmake options...]: configure, build and run ctest with one of
# the presets of CMakePresets.json.
build_and_test() {
  local preset=$1; shift
  cmake --preset "$preset" "$@"
  cmake --build --preset "$preset" -j"$jobs"
  ${TW_CTEST_PREFIX:-} ctest --preset "$preset" -j"$jobs"
}

stage "packages"
tw_install_packages "${TW_PACKAGES[@]}"
tw_ensure_japanese_locale
tw_ensure_locale en_US.UTF-8
stage_done

# The browser page's test drives chromium through the npm packages of tests/browser.
stage "npm packages of the browser page's test (tests/browser)"
if command -v npm >/dev/null; then
  npm ci --prefix tests/browser --no-audit --no-fund
else
  tw_log "note: npm not found; the browser page's test cannot run"
fi
stage_done

stage "the browser page (scripts/web.sh, build-web)"
bash scripts/web.sh
stage_done

stage "native build and tests (build)"
build_and_test native
stage_done

stage "AddressSanitizer + UndefinedBehaviorSanitizer build and tests (build-asan)"
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
build_and_test asan
stage_done

stage "ThreadSanitizer build and tests (build-tsan)"
export TSAN_OPTIONS=halt_on_error=1:abort_on_error=1:second_deadlock_stack=1
TW_CTEST_PREFIX=$(tw_no_aslr | tr '\n' ' ')
[[ -n $TW_CTEST_PREFIX ]] || tw_log "note: setarch -R is not available; TSan runs with address randomisation"
build_and_test tsan
TW_CTEST_PREFIX=
stage_done

stage "32-bit Windows build and tests under Wine (build-win32)"
# The window tests' copies under the English locale (gui_*_en) run in a prefix of their
# own, made in that locale.
english_prefix=${TAPEWRIGHT_WINEPREFIX_EN:-$TW_REPO/.wine-prefix-en}
cmake --preset win32 -DTAPEWRIGHT_WINEPREFIX_EN="$english_prefix"
cmake --build --preset win32 -j"$jobs"
tw_wine_env
tw_start_xvfb
tw_wine_prefix "${TAPEWRIGHT_WINEPREFIX:-$TW_REPO/.wine-prefix}"
tw_make_wine_prefix "$english_prefix" en_US.UTF-8
# Window tests (named gui_*) run after the others, one at a time: under Wine a test
# that holds a window can stall other processes' start and exit until it ends.
ctest --preset win32 -j"$jobs" -E '^gui_'
stage_done

stage "window tests under Wine, code page 932 (ja_JP.UTF-8), one at a time"
ctest --preset win32 -R '^gui_' -E '_en$'
stage_done

stage "window tests under Wine, code page 1252 (en_US.UTF-8), one at a time"
ctest --preset win32 -R '^gui_.*_en$'
stage_done

stage "the release of HEAD made twice from clean clones and compared (scripts/check-release.sh)"
release_dir=$(mktemp -d "${TMPDIR:-/tmp}/tapewright-release.XXXXXX")
bash scripts/check-release.sh --keep "$release_dir"
stage_done

stage "the release zip as a user gets it: unzipped, under Wine (ja_JP.UTF-8) and in Chromium"
release_zips=("$release_dir"/tapewright-*-win32.zip)
bash tests/release/unzipped_release_test.sh "${release_zips[0]}" build-win32/tests/gui/tapewright_probe.exe "$TW_REPO"
rm -rf "$release_dir"
stage_done

if [[ -f scripts/fuzz.sh ]]; then
  stage "short fuzz session (scripts/fuzz.sh --short)"
  bash scripts/fuzz.sh --short
  stage_done
fi

tw_log "all stages passed in $((SECONDS - started)) s:"
printf '  %s\n' "${timings[@]}"
