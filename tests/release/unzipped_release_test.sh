#!/usr/bin/env bash
# The release zip as a user gets it: checked against its SHA256SUMS, unzipped into a
# folder whose path has spaces and Japanese; its tapewright.exe, started from there under
# Wine, opens one of the zip's own examples through the file dialog, runs it to the
# halt and names the zip's version in its version box; its tapewright.html, opened from
# there in headless Chromium, loads an example from a link and runs it to the halt. Also
# checks the entries, that the exe needs only Windows' own DLLs, README.txt's encoding,
# line ends and contents, and that the examples are the commit's.
#   tests/release/unzipped_release_test.sh ZIP PROBE [SOURCE]
# ZIP: tapewright-<version>-win32.zip with SHA256SUMS next to it; PROBE:
# tapewright_probe.exe (tests/gui); SOURCE: the repository whose HEAD the zip was made
# from (this one by default). Needs DISPLAY (an X server with no window manager), a
# WINEPREFIX made under ja_JP.UTF-8 and LANG=ja_JP.UTF-8, node with tests/browser's npm
# packages, chromium and i686-w64-mingw32-objdump. Writes only under a temp folder.
set -euo pipefail
zip=$(realpath "$1")
probe=$(realpath "$2")
source_dir=$(realpath "${3:-$(dirname "${BASH_SOURCE[0]}")/../..}")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEDEBUG=${WINEDEBUG:--all}

fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
pass() { printf 'ok: %s\n' "$*"; }
[[ -n ${DISPLAY:-} ]] || fail "no DISPLAY"
[[ -n ${WINEPREFIX:-} ]] || fail "no WINEPREFIX"

work=$(mktemp -d "${TMPDIR:-/tmp}/tapewright-release-test.XXXXXX")
app=
cleanup() {
  if [[ -n $app ]] && kill -0 "$app" 2>/dev/null; then kill "$app" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

name=$(basename "$zip")
[[ $name =~ ^tapewright-([0-9A-Za-z.]+)-win32\.zip$ ]] || fail "$name is not named tapewright-<version>-win32.zip"
version=${BASH_REMATCH[1]}

# What a user does first: the zip against SHA256SUMS.
(cd "$(dirname "$zip")" && sha256sum -c --strict SHA256SUMS) || fail "sha256sum -c SHA256SUMS"
[[ $(wc -l <"$(dirname "$zip")/SHA256SUMS") -eq 1 ]] || fail "SHA256SUMS holds more than the zip's line"
pass "SHA256SUMS matches $name"

mapfile -t examples < <(git -C "$source_dir" ls-tree -r --name-only HEAD examples/ |
  grep -E '^examples/[^/]*\.txt$|^examples/exercises/' | LC_ALL=C sort)
(( ${#examples[@]} > 0 )) || fail "HEAD of $source_dir has no examples"
expected=$(printf '%s\n' README.txt THIRD-PARTY.txt "${examples[@]}" tapewright.exe tapewright.html | LC_ALL=C sort)
entries=$(unzip -Z1 "$zip" | LC_ALL=C sort)
[[ $entries == "$expected" ]] || fail "the zip's entries are $(echo $entries), not $(echo $expected)"
pass "the zip holds tapewright.exe, tapewright.html, README.txt, THIRD-PARTY.txt and examples/ with its exercises (${#examples[@]} files)"

dir="$work/Program Files/tapewright テスト 版"
mkdir -p "$dir"
unzip -q "$zip" -d "$dir"

for example in "${examples[@]}"; do
  cmp -s "$dir/$example" <(git -C "$source_dir" cat-file blob "HEAD:$example") ||
    fail "$example in the zip differs from the commit's"
done
pass "the examples are the commit's, byte for byte"

# The licence of the state diagram's layout library, in the zip and in the page itself.
for where in THIRD-PARTY.txt tapewright.html; do
  for text in "@dagrejs/dagre" "@dagrejs/graphlib" "Permission is hereby granted, free of charge"; do
    grep -qF -- "$text" "$dir/$where" || fail "$where does not say: $text"
  done
done
pass "THIRD-PARTY.txt and tapewright.html hold the licences of dagre and graphlib"

readme=$dir/README.txt
[[ $(head -c 3 "$readme" | od -An -tx1 | tr -d ' ') == efbbbf ]] || fail "README.txt does not start with a UTF-8 BOM"
iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null || fail "README.txt is not UTF-8"
lines=$(wc -l <"$readme")
crlf=$(LC_ALL=C grep -c $'\r$' "$readme" || true)
bare_cr=$(LC_ALL=C grep -c $'\r.' "$readme" || true)
(( lines > 0 && crlf == lines && bare_cr == 0 )) && [[ $(tail -c 2 "$readme" | od -An -tx1 | tr -d ' ') == 0d0a ]] ||
  fail "README.txt: $crlf of $lines lines end in CRLF ($bare_cr with a CR inside)"
for text in "tapewright $version" "tapewright ver $version" "file(&M)" "開く(&F)" "drop" "ドロップ" \
            "state,symbol,action,next/" "状態,記号,動作,次の状態/" "B is the blank" "B は空白" \
            "directly before the cell it reads" "それが読むセルの直前" "tapewright.html" \
            "これ以上定義されていません、終わりのようです"; do
  grep -qF -- "$text" "$readme" || fail "README.txt does not say: $text"
done
! grep -q '@VERSION@' "$readme" || fail "README.txt still holds @VERSION@"
pass "README.txt is UTF-8 with a BOM and CRLF line ends, in English and Japanese, for version $version"

# Only Windows' own DLLs, and a 32-bit GUI program with no link time in its header.
headers=$(LC_ALL=C TZ=UTC i686-w64-mingw32-objdump -p "$dir/tapewright.exe")
grep -q 'file format pei-i386' <<<"$headers" || fail "tapewright.exe is not a 32-bit PE"
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "tapewright.exe is not a GUI program"
grep -q 'Time/Date.*Thu Jan  1 00:00:00 1970' <<<"$headers" || fail "tapewright.exe has a link time in its header"
mapfile -t dlls < <(sed -n 's/^\s*DLL Name: //p' <<<"$headers")
(( ${#dlls[@]} > 0 )) || fail "objdump lists no DLL of tapewright.exe"
for dll in "${dlls[@]}"; do
  case ${dll,,} in
    kernel32.dll|user32.dll|gdi32.dll|comctl32.dll|comdlg32.dll|shell32.dll|msvcrt.dll|advapi32.dll|ole32.dll|shlwapi.dll|imm32.dll) ;;
    *) fail "tapewright.exe needs $dll, which Windows does not have" ;;
  esac
done
pass "tapewright.exe is a 32-bit GUI program that needs only ${dlls[*]}"

# The program, started from the unzipped folder.
cd "$dir"
wine ./tapewright.exe >"$work/wine.log" 2>&1 &
app=$!
deadline=$((SECONDS + 120))
until wine "$probe" window-rect >/dev/null 2>&1; do
  kill -0 "$app" 2>/dev/null || { cat "$work/wine.log" >&2; fail "tapewright.exe ended before its window showed"; }
  (( SECONDS < deadline )) || fail "no tapewright window within 120 s"
  sleep 0.5
done
example=examples/binary_increment.txt
wine "$probe" open "$(winepath -w "$dir/$example")" || fail "opening $example from the file dialog"
pass "the program in '$dir' opened $example through the file dialog"
wine "$probe" command 40005
wine "$probe" command 123
wine "$probe" wait-halt || fail "the run of $example did not reach the halt"
pass "the run halted: これ以上定義されていません、終わりのようです, all buttons disabled"
shown=$(wine "$probe" version-text | tr -d '\r') || fail "reading the version box"
[[ $shown == "tapewright ver $version" ]] || fail "the version box says '$shown', not 'tapewright ver $version'"
pass "the version box says $shown"
wine "$probe" command 40002
deadline=$((SECONDS + 60))
while kill -0 "$app" 2>/dev/null; do
  (( SECONDS < deadline )) || fail "tapewright.exe did not end within 60 s of its exit command"
  sleep 0.2
done
wait "$app" || fail "tapewright.exe ended with status $?"
app=
pass "the program ended from its menu"

node "$here/release_page.mjs" --page "$dir/tapewright.html" --example "$dir/$example" \
  --version "$version" --source "$source_dir" || fail "the browser page of the release"
pass "the browser page"
echo "PASS: the release $name as a user gets it"
