#!/usr/bin/env bash
# Takes docs/screenshot.png: builds tapewright.exe, opens it under Wine in an Xvfb of
# its own, opens an example from the file menu's dialog, runs it and photographs the
# window in the middle of the run.
#   scripts/screenshot.sh [EXAMPLE] [OUTPUT]
# With SHOTS_DIR set, it also keeps start-up, loaded, mid-run and halt shots there.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$TW_REPO"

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
tw_wine_env
tw_start_xvfb
# A prefix of its own, whose windows Wine frames itself (there is no window manager).
tw_wine_prefix "${TAPEWRIGHT_SCREENSHOT_PREFIX:-$build/screenshot-wineprefix}"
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
wine "$probe" open "$(winepath -w "$TW_REPO/$example")"
keep loaded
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
