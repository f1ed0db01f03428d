#!/usr/bin/env bash
# The run command: installs what is missing, cross-builds tapewright.exe and opens it
# under Wine with the Japanese locale. Arguments are passed on (the program ignores them).
# The Wine prefix is $TAPEWRIGHT_WINEPREFIX when set, else $WINEPREFIX when set, else
# ~/.cache/tapewright/wine-prefix; it is made (wineboot) once if it was not made here
# before. Ctrl+C ends the program and the script (exit status 130).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$TW_REPO"
# Ctrl+C is how a user stops this command, not a failure: no stage is named.
trap 'TW_STAGE=; tw_log "interrupted"; exit 130' INT TERM

if [[ ${1:-} != --launch ]]; then
  tw_log "a first run installs the packages it needs and builds tapewright.exe, which takes a few minutes; later runs start in seconds"
  TW_STAGE="installing what the program needs"
  tw_install_packages g++ cmake make libgtest-dev googletest \
    g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386 \
    fonts-ipafont-gothic locales xvfb xauth x11-utils nlohmann-json3-dev gettext
  tw_ensure_japanese_locale
  if [[ -d build-win32 && ! -w build-win32 ]]; then
    tw_die "build-win32 belongs to another user (made by a run as root?): remove it, or run bash scripts/run.sh as that user"
  fi
  TW_STAGE="building tapewright.exe in build-win32"
  cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
  cmake --build build-win32 --target tapewright -j"$(nproc)"
  # Under sudo the build ran as root; the window belongs to the desktop's own user.
  # runuser keeps DISPLAY and XAUTHORITY and sets HOME to the user's own.
  if (( EUID == 0 )) && [[ -n ${SUDO_USER:-} && $SUDO_USER != root ]]; then
    tw_log "starting the program as $SUDO_USER"
    exec runuser -u "$SUDO_USER" -- bash "$TW_REPO/scripts/run.sh" --launch "$@"
  fi
  set -- --launch "$@"
fi
shift
TW_STAGE="starting tapewright.exe under Wine"

exe=$(find build-win32 -name tapewright.exe -not -path '*/CMakeFiles/*' | head -n 1)
[[ -n $exe ]] || tw_die "build-win32 holds no tapewright.exe"
tw_wine_env
if [[ -z ${DISPLAY:-} ]]; then
  tw_log "no DISPLAY: this is meant for a desktop; starting a virtual one (Xvfb) instead"
  tw_start_xvfb
  tw_log "see the window with: DISPLAY=$DISPLAY import -window root shot.png; Ctrl+C ends"
fi
tw_wine_prefix "${TAPEWRIGHT_WINEPREFIX:-${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/tapewright/wine-prefix}}"
page=$TW_REPO/build-web/tapewright.html
if [[ -f $page ]]; then
  tw_log "the browser page, which needs no Wine: $page"
else
  tw_log "the browser page, which needs no Wine, would be $page: bash scripts/web.sh builds it"
fi
tw_log "opening $exe in the Wine prefix $WINEPREFIX (examples to open from its file menu are in $TW_REPO/examples; Ctrl+C here ends it)"
# Wine ignores Ctrl+C in a program without a console, so the program runs in the
# background and the script, waiting for it, takes the signal and ends it.
interrupted=
trap 'interrupted=1' INT TERM
wine "$exe" "$@" &
app=$!
status=0
wait "$app" || status=$?
if [[ -n $interrupted ]]; then
  TW_STAGE=
  tw_log "interrupted: ending tapewright.exe"
  # Wine ends the process on SIGTERM; the wineserver then cleans up after it and leaves
  # by itself once the prefix has no other program.
  kill -TERM "$app" 2>/dev/null || true
  deadline=$((SECONDS + 10))
  while kill -0 "$app" 2>/dev/null && (( SECONDS < deadline )); do sleep 0.1; done
  kill -KILL "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  exit 130
fi
TW_STAGE=
tw_log "tapewright.exe ended (exit status $status)"
exit "$status"
