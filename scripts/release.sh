#!/usr/bin/env bash
# Makes the Windows release of the checked-out commit (HEAD; uncommitted changes are
# left out): dist/tapewright-<version>-win32.zip with tapewright.exe, tapewright.html,
# examples/ (with its exercises and their tests), README.txt and THIRD-PARTY.txt (the licences of what the page bundles),
# and dist/SHA256SUMS. The commit is exported to
# build-release-src and built in build-release-win32 and build-release-web, each made
# anew. The same commit gives the same zip byte for byte, wherever and whenever it is
# built (scripts/check-release.sh checks that).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$TW_REPO"

TW_STAGE="installing what the release needs"
tw_install_packages git cmake make g++ googletest g++-mingw-w64-i686 binutils-mingw-w64-i686 \
  emscripten zip nlohmann-json3-dev gettext

TW_STAGE="exporting the commit"
commit=$(git rev-parse --verify HEAD) || tw_die "no commit checked out in $TW_REPO"
tw_log "making the release of commit $commit ($(git log -1 --format=%s "$commit"))"
for needed in cmake/release.cmake docs/release-readme.txt; do
  git cat-file -e "$commit:$needed" 2>/dev/null || tw_die "commit $commit has no $needed: commit it first (the release is made from the commit)"
done
if ! git diff --quiet HEAD --; then
  tw_log "warning: these tracked files have uncommitted changes, which are NOT in the release (it is made from commit $commit):"
  git status --short --untracked-files=no | sed 's/^/[tapewright]   /'
fi
# The commit's time stands for any date a compiler would embed, and for the zip's entries.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH
src=$TW_REPO/build-release-src
win32=$TW_REPO/build-release-win32
web=$TW_REPO/build-release-web
stage_dir=$TW_REPO/build-release-zip
rm -rf "$src" "$win32" "$web" "$stage_dir"
mkdir -p "$src"
git archive --format=tar "$commit" | tar -x -C "$src"

# Release only: the settings of cmake/release.cmake (no build path in the exe or the
# wasm, no link time in the PE header, no symbols; the version for the zip's name), and
# the tested builds' optimisation (RelWithDebInfo's) without the debug information.
release_options=(
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_PROJECT_tapewright_INCLUDE="$src/cmake/release.cmake"
)

TW_STAGE="building tapewright.exe in build-release-win32"
cmake -S "$src" -B "$win32" "${release_options[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-i686.cmake" \
  "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" >/dev/null
cmake --build "$win32" --target tapewright -j"$(nproc)"

TW_STAGE="building the browser page in build-release-web"
# The layout library the page bundles, exactly as the commit's lockfile names it.
command -v npm >/dev/null || tw_die "npm is needed to install the page's layout library (web/package.json); install Node.js with npm"
npm ci --prefix "$src/web" --no-audit --no-fund
# Debian's emscripten runs its optimizer on the system's node modules.
export NODE_PATH=/usr/share/nodejs
cmake -S "$src" -B "$web" "${release_options[@]}" \
  -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake >/dev/null
cmake --build "$web" --target tapewright_page -j"$(nproc)"

TW_STAGE="packing the zip"
version=$(cat "$win32/tapewright-version.txt")
[[ $version == "$(cat "$web/tapewright-version.txt")" ]] ||
  tw_die "the Windows build says version $version, the page's build $(cat "$web/tapewright-version.txt")"
[[ $version =~ ^[0-9A-Za-z.]+$ ]] || tw_die "CMake gave no usable version: '$version'"
content=$stage_dir/content
mkdir -p "$content/examples"
cp "$win32/shell/tapewright.exe" "$web/tapewright.html" "$content/"
cp "$src"/examples/*.txt "$content/examples/"
cp -R "$src/examples/exercises" "$content/examples/"
# Notepad before Windows 10 1903 reads a file without a BOM as the ANSI code page, which
# would garble the Japanese half; with the BOM every Notepad reads it as UTF-8.
{
  printf '\xef\xbb\xbf'
  sed -e 1d -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$src/docs/release-readme.txt"
} >"$content/README.txt"
# The licences of what the page bundles (dagre), with CRLF line ends like README.txt.
sed -e 's/$/\r/' "$web/THIRD-PARTY.txt" >"$content/THIRD-PARTY.txt"
# Fixed permissions and times, the entries in a fixed order, no extra attributes (-X: no
# owner, no Unix times), no folder entries (-D); zip writes local times, so TZ=UTC.
find "$content" -type d -exec chmod 0755 {} +
find "$content" -type f -exec chmod 0644 {} +
find "$content" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
zip_name=tapewright-$version-win32.zip
(cd "$content" && find . -type f | sed 's|^\./||' | LC_ALL=C sort |
  TZ=UTC zip -X -D -9 -q "$stage_dir/$zip_name" -@)
mkdir -p dist
cp "$stage_dir/$zip_name" "dist/$zip_name.part"
mv -f "dist/$zip_name.part" "dist/$zip_name"
(cd dist && sha256sum "$zip_name" >SHA256SUMS)
TW_STAGE=
tw_log "release $version of commit $commit ($(TZ=UTC date -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC')):"
tw_log "  $TW_REPO/dist/$zip_name"
tw_log "  $TW_REPO/dist/SHA256SUMS: $(cat dist/SHA256SUMS)"
