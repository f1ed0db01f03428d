#!/usr/bin/env bash
# The run command: installs what is missing, cross-builds tapewright.exe and opens it
# under Wine with the Japanese locale. Arguments are passed on (the program ignores them).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$TW_REPO"

if [[ ${1:-} != --launch ]]; then
  TW_STAGE="installing what the program needs"
  tw_install_packages g++ cmake make libgtest-dev googletest \
    g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386 \
    fonts-ipafont-gothic locales xvfb xauth x11-utils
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
tw_wine_prefix "${TAPEWRIGHT_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/tapewright/wine-prefix}"
tw_log "opening $exe (examples to open from its file menu are in $TW_REPO/examples)"
status=0
wine "$exe" "$@" || status=$?
TW_STAGE=
tw_log "tapewright.exe ended (exit status $status)"
exit "$status"
