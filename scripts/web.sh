#!/usr/bin/env bash
# Builds the browser page, build-web/tapewright.html: the core compiled to WebAssembly
# with Debian's emscripten (installed when missing) and the layout library of its state
# diagram from npm (web/package-lock.json), one file that opens from disk.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$TW_REPO"

TW_STAGE="installing emscripten"
tw_install_packages emscripten g++ nlohmann-json3-dev gettext
TW_STAGE="installing the page's bundled libraries (npm ci in web)"
# dagre, the state diagram's layout, goes into the page at build time, as the lockfile
# names it.
command -v npm >/dev/null || tw_die "npm is needed to install the page's layout library (web/package.json); install Node.js with npm"
npm ci --prefix web --no-audit --no-fund
TW_STAGE="building the browser page in build-web"
# Debian's emscripten runs its optimizer on the system's node modules.
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web -j"$(nproc)"
TW_STAGE=
tw_log "the browser page: $TW_REPO/build-web/tapewright.html"
