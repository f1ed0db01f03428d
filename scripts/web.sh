#!/usr/bin/env bash
# Builds the browser page, build-web/tapewright.html: the core compiled to WebAssembly
# with Debian's emscripten (installed when missing), one file that opens from disk.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$TW_REPO"

TW_STAGE="installing emscripten"
tw_install_packages emscripten g++ nlohmann-json3-dev gettext
TW_STAGE="building the browser page in build-web"
# Debian's emscripten runs its optimizer on the system's node modules.
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web -j"$(nproc)"
TW_STAGE=
tw_log "the browser page: $TW_REPO/build-web/tapewright.html"
