#!/usr/bin/env bash
# Takes docs/screenshot.png: builds tapewright.exe, opens it under Wine in an Xvfb of
# its own, opens an example from the file menu's dialog, runs it and photographs the
# window in the middle of the run.
#   scripts/screenshot.sh [--locale NAME] [--after-load | --refused] [EXAMPLE] [OUTPUT]
# --locale runs Wine under the locale NAME (ja_JP.UTF-8 by default; en_US.UTF-8 gives an
# English Windows, code page 1252) in a prefix made in it; --after-load photographs the
# window right after the load instead; --refused opens EXAMPLE, a file that the window
# refuses (a device name such as aux.txt, a FIFO), and photographs the box that says so. With SHOTS_DIR set, it also keeps start-up,
# loaded, mid-run and halt shots there.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$TW_REPO"

locale=ja_JP.UTF-8
after_load=
refused=
while [[ ${1:-} == --* ]]; do
  case $1 in
    --locale) locale=${2:?--locale needs a locale name}; shift 2 ;;
    --after-load) after_load=1; shift ;;
    --refused) refused=1; shift ;;
    *) tw_die "unknown option $1 (usage: scripts/screenshot.sh [--locale NAME] [--after-load | --refused] [EXAMPLE] [OUTPUT])" ;;
  esac
done
example=${1:-examples/binary_increment.txt}
output=${2:-docs/screenshot.png}
build=${BUILD_DIR:-build-win32}

TW_STAGE="building tapewright.exe and its probe in $build"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake >/dev/null
cmake --build "$build" --target tapewright tapewright_probe -j"$(nproc)"
build=$(cd "$build" && pwd)
exe=$build/shell/tapewright.exe
probe=$build/tests/gui/tapewright_probe.exe

TW_STAGE="starting Xvfb and Wine"
tw_ensure_locale "$locale"
tw_wine_env
export LANG=$locale LC_ALL=$locale
tw_start_xvfb
# A prefix of its own for each locale (a prefix keeps the locale it was made in), whose
# windows Wine frames itself (there is no window manager).
prefix=$build/screenshot-wineprefix
[[ $locale == ja_JP.UTF-8 ]] || prefix=$prefix-${locale%%.*}
tw_wine_prefix "${TAPEWRIGHT_SCREENSHOT_PREFIX:-$prefix}"
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

TW_STAGE="photographing the window"
wine "$exe" >/dev/null 2>&1 &
app=$!
geometry=$(wine "$probe" window-rect | tr -d '\r')
shot() {
  sleep 0.5
  import -window root -crop "$geometry" +repage "$1"
}
keep() { if [[ -n ${SHOTS_DIR:-} ]]; then mkdir -p "$SHOTS_DIR"; shot "$SHOTS_DIR/$1.png"; fi; }

keep startup
if [[ -n $refused ]]; then
  wine "$probe" open-refused "$(winepath -w "$example")"
  mkdir -p "$(dirname "$output")"
  shot "$output"
  wine "$probe" close-box
  wine "$probe" command 40002
  wait "$app" || true
  tw_log "wrote $output ($geometry)"
  exit 0
fi
wine "$probe" open "$(winepath -w "$TW_REPO/$example")"
keep loaded
if [[ -n $after_load ]]; then
  mkdir -p "$(dirname "$output")"
  shot "$output"
  wine "$probe" command 40002
  wait "$app" || true
  tw_log "wrote $output ($geometry)"
  exit 0
fi
# Into the run at High up to a matching rule, then at Low, so that a paint is rarely
# in progress when the picture is taken.
wine "$probe" command 40006
wine "$probe" command 123
wine "$probe" wait-running
wine "$probe" wait-match
wine "$probe" command 40008
mkdir -p "$(dirname "$output")"
shot "$output"
keep midrun
wine "$probe" command 40005
wine "$probe" wait-halt
keep halt
wine "$probe" command 40002
wait "$app" || true
tw_log "wrote $output ($geometry)"
