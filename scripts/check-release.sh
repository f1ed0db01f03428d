#!/usr/bin/env bash
# Checks that the release of HEAD is made again byte for byte: clones HEAD into two
# temp folders (the second with a space and Japanese in its path), runs
# scripts/release.sh in each, one after the other (the second under another locale,
# time zone and umask), and compares the two zips.
#   scripts/check-release.sh [--keep DIR]
# --keep DIR copies the zip and its SHA256SUMS into DIR (the test command then tests
# that zip as a user gets it). Only what is committed is checked.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$TW_REPO"

keep=
case ${1:-} in
  --keep) keep=${2:?--keep needs a folder} ;;
  "") ;;
  *) tw_die "usage: scripts/check-release.sh [--keep DIR]" ;;
esac

TW_STAGE="cloning HEAD twice"
commit=$(git rev-parse --verify HEAD) || tw_die "no commit checked out in $TW_REPO"
git cat-file -e "$commit:scripts/release.sh" 2>/dev/null ||
  tw_die "commit $commit has no scripts/release.sh: commit it first (only HEAD is checked)"
git diff --quiet HEAD -- || tw_log "note: uncommitted changes are not checked, only commit $commit"
work=$(mktemp -d "${TMPDIR:-/tmp}/tapewright-check-release.XXXXXX")
# At exit the temp folder goes, then lib.sh's handler runs with the exit status in $?.
finish() { local rc=$?; set +e; rm -rf "$work"; (exit "$rc"); tw_on_exit; }
trap finish EXIT
first=$work/first/tapewright
second="$work/second try/テスト/tapewright"
for clone in "$first" "$second"; do
  git clone -q --no-checkout "$TW_REPO" "$clone"
  git -C "$clone" checkout -q --detach "$commit"
done

# The second build differs in all that must not matter: the folder, the time, the
# locale, the time zone and the umask.
other_locale=C.UTF-8
if locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then other_locale=ja_JP.UTF-8; fi
# release CLONE NAME UMASK VARIABLE=VALUE...: runs scripts/release.sh in CLONE under
# UMASK and the environment given; its output goes to a log, shown when it fails.
release() {
  local clone=$1 log=$work/release-$2.log umask=$3 started=$SECONDS
  shift 3
  if ! (cd "$clone" && umask "$umask" && env "$@" bash scripts/release.sh) >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    tw_die "scripts/release.sh failed in $clone (the end of its output is above)"
  fi
  tw_log "built in $((SECONDS - started)) s in $clone ($* umask $umask)"
}
TW_STAGE="the first release build (in $first)"
release "$first" first 0022 LC_ALL=C LANG=C TZ=UTC
TW_STAGE="the second release build (in $second)"
release "$second" second 0077 LC_ALL="$other_locale" LANG="$other_locale" TZ=Asia/Tokyo

TW_STAGE="comparing the two zips"
zips=("$first"/dist/tapewright-*-win32.zip)
(( ${#zips[@]} == 1 )) && [[ -f ${zips[0]} ]] || tw_die "the first build left no single zip in $first/dist"
zip_name=$(basename "${zips[0]}")
[[ -f $second/dist/$zip_name ]] || tw_die "the second build made no $zip_name"
if ! cmp "$first/dist/$zip_name" "$second/dist/$zip_name"; then
  mkdir "$work/a" "$work/b"
  unzip -q "$first/dist/$zip_name" -d "$work/a"
  unzip -q "$second/dist/$zip_name" -d "$work/b"
  diff -r "$work/a" "$work/b" >&2 || true
  diff <(unzip -Zv "$first/dist/$zip_name" | grep -v '^Archive:') \
       <(unzip -Zv "$second/dist/$zip_name" | grep -v '^Archive:') >&2 || true
  tw_die "the two builds of commit $commit made different zips (the differences are above)"
fi
cmp -s "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS" || tw_die "the two SHA256SUMS differ"
tw_log "the two builds of commit $commit made the same $zip_name:"
tw_log "  $first: $(cat "$first/dist/SHA256SUMS")"
tw_log "  $second: $(cat "$second/dist/SHA256SUMS")"
if [[ -n $keep ]]; then
  mkdir -p "$keep"
  cp "$first/dist/$zip_name" "$first/dist/SHA256SUMS" "$keep/"
  tw_log "kept in $keep"
fi
TW_STAGE=
