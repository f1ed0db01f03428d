#!/bin/sh
# What tapewright-trace -o does with each kind of target, for the user running it and,
# when that is root, for an unprivileged user too: the tool accepts exactly the targets
# that the shell's ">" accepts for the same user (each case made twice, once for
# `: > TARGET`, once for the tool), and prints a table of each case's exit status and
# what the target holds afterwards. Then writes that fail (a full device, a FIFO whose
# reader goes, a pipe closed by `head -n 1`), and each ending signal in the middle of a
# run: no temporary file is left and the exit status is the signal's.
#   output_targets.sh TOOL SOURCE
# Everything happens in a scratch folder under the system's temporary folder.
set -u
# The tool's messages in English, whatever the caller's locale: the checks read them.
LC_ALL=C
export LC_ALL
tool=$1
source=$2
machine=$source/examples/skip_ones.txt
forever=$source/tests/trace/fixtures/forever.tm
# A run that would go on for hours unless something ends it.
endless=1000000000000
# Generous: the tool ends in far less, but a loaded machine may be slow.
deadline=60
ulimit -c 0

scratch=$(mktemp -d) || exit 1
trap 'chmod -R u+rwx "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

expected=$scratch/expected
"$tool" "$machine" >"$expected" || { echo "cannot run $tool"; exit 1; }

users=$(id -un)
if [ "$(id -u)" = 0 ]; then
  if command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    users="$users nobody"
  else
    echo "note: no setpriv or no user nobody, so the cases run as root alone"
  fi
fi

# as USER COMMAND...: runs the command as USER, who is the user running this or nobody.
as() {
  user=$1
  shift
  if [ "$user" = "$(id -un)" ]; then
    "$@"
  else
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"
  fi
}

# setup CASE DIR: makes DIR (owned by the user running it) and in it the case's target
# and what surrounds it; prints the target's path. Runs as the case's user.
setup='
case=$1; dir=$2
mkdir "$dir" && cd "$dir" || exit 1
case $case in
  new) echo "$dir/out.txt" ;;
  regular) echo old >out.txt; chmod 640 out.txt; echo "$dir/out.txt" ;;
  read_only_file) echo old >out.txt; chmod 444 out.txt; echo "$dir/out.txt" ;;
  read_only_folder_new) mkdir ro; chmod 555 ro; echo "$dir/ro/out.txt" ;;
  read_only_folder_existing) mkdir ro; echo old >ro/out.txt; chmod 555 ro; echo "$dir/ro/out.txt" ;;
  hard_link) echo old >out.txt; ln out.txt other.txt; echo "$dir/out.txt" ;;
  symlink) echo old >file.txt; ln -s file.txt out.txt; echo "$dir/out.txt" ;;
  dangling_symlink) ln -s file.txt out.txt; echo "$dir/out.txt" ;;
  dangling_into_no_folder) ln -s none/file.txt out.txt; echo "$dir/out.txt" ;;
  folder) mkdir out.txt; echo "$dir/out.txt" ;;
  no_folder) echo "$dir/none/out.txt" ;;
esac'
cases="new regular read_only_file read_only_folder_new read_only_folder_existing hard_link symlink
       dangling_symlink dangling_into_no_folder folder no_folder"

# holds FILE: what FILE holds, in a word for the table.
holds() {
  if [ -L "$1" ] && [ ! -e "$1" ]; then echo "a dangling link"
  elif [ -d "$1" ]; then echo "a folder"
  elif [ ! -e "$1" ]; then echo "nothing"
  elif cmp -s "$1" "$expected"; then echo "the output"
  elif [ "$(cat "$1")" = old ]; then echo "old"
  else echo "something else"
  fi
}

# The file that the target names, links followed.
named() { readlink -m "$1"; }

# check_kind CASE USER TARGET: what each kind keeps besides the bytes.
check_kind() {
  kind=$1
  target=$3
  dir=$(dirname "$target")
  case $kind in
    new) [ "$(stat -c %a "$target")" = "$(stat -c %a "$probe")" ] || fail "$kind $2: mode $(stat -c %a "$target"), the shell's $(stat -c %a "$probe")" ;;
    regular) [ "$(stat -c %a "$target")" = 640 ] || fail "$kind $2: mode $(stat -c %a "$target"), not 640" ;;
    read_only_file) [ "$(stat -c %a "$target")" = 444 ] || fail "$kind $2: mode $(stat -c %a "$target"), not 444" ;;
    hard_link)
      [ "$(stat -c %i "$target")" = "$(stat -c %i "$dir/other.txt")" ] || fail "$kind $2: the link was broken"
      cmp -s "$dir/other.txt" "$expected" || fail "$kind $2: the other name does not hold the output" ;;
    symlink | dangling_symlink)
      [ -L "$target" ] || fail "$kind $2: the link was replaced by a file"
      cmp -s "$dir/file.txt" "$expected" || fail "$kind $2: the file the link names does not hold the output" ;;
  esac
  leftover=$(find "$dir" -name '.*.??????' | head -n 1)
  [ -z "$leftover" ] || fail "$kind $2: a temporary file is left: $leftover"
}

printf '%-27s %-7s %-8s %-5s %s\n' target user shell exit "target holds afterwards"
for user in $users; do
  base=$scratch/$user
  mkdir "$base" && chmod 777 "$base"
  for kind in $cases; do
    probe=$(as "$user" sh -c "$setup" sh "$kind" "$base/$kind-shell")
    if as "$user" sh -c ': > "$1"' sh "$probe" 2>/dev/null; then shell=writes; else shell=refuses; fi
    target=$(as "$user" sh -c "$setup" sh "$kind" "$base/$kind")
    before=$(holds "$(named "$target")")
    as "$user" "$tool" -o "$target" "$machine" 2>"$base/$kind.err"
    status=$?
    after=$(holds "$(named "$target")")
    printf '%-27s %-7s %-8s %-5s %s\n' "$kind" "$user" "$shell" "$status" "$after"
    if [ "$shell" = writes ]; then
      [ "$status" = 0 ] && [ "$after" = "the output" ] ||
        fail "$kind $user: the shell writes it, the tool gave $status and left $after: $(cat "$base/$kind.err")"
      check_kind "$kind" "$user" "$target"
    else
      [ "$status" = 2 ] && grep -q "cannot write" "$base/$kind.err" && [ "$after" = "$before" ] ||
        fail "$kind $user: the shell refuses it, the tool gave $status and left $after (was $before)"
    fi
  done
done

# Owner and group stay: root replaces a file of nobody's, nobody writes into root's
# file in place (a new file could not have root as its owner).
if [ "$users" != "$(id -un)" ]; then
  dir=$scratch/owners
  mkdir "$dir" && chmod 777 "$dir"
  as nobody sh -c 'echo old >"$1"; chmod 664 "$1"' sh "$dir/nobodys.txt"
  "$tool" -o "$dir/nobodys.txt" "$machine"
  [ "$(stat -c %U:%a "$dir/nobodys.txt")" = "nobody:664" ] || fail "root's output took nobody's file: $(stat -c %U:%a "$dir/nobodys.txt")"
  echo old >"$dir/roots.txt" && chmod 666 "$dir/roots.txt"
  as nobody "$tool" -o "$dir/roots.txt" "$machine"
  [ "$(stat -c %U:%a "$dir/roots.txt")" = "root:666" ] || fail "nobody's output took root's file: $(stat -c %U:%a "$dir/roots.txt")"
  cmp -s "$dir/roots.txt" "$expected" || fail "nobody's output did not reach root's file"
fi

# Writes that fail end the run at once, with the system's reason and status 2, SIGPIPE
# ignored or not; a run that never halts would otherwise go on for hours.
# ended NAME STATUS REASON: the run of NAME ended with STATUS and REASON on stderr.
ended() {
  [ "$2" = 2 ] && grep -q "$3" "$scratch/$1.err" 2>/dev/null ||
    fail "$1: status $2, expected 2 and \"$3\": $(cat "$scratch/$1.err")"
  printf '%-27s %-7s %-8s %-5s %s\n' "$1" "$(id -un)" - "$2" "$(head -c 200 "$scratch/$1.err")"
}
timeout "$deadline" "$tool" --max-displays $endless -o /dev/full "$forever" 2>"$scratch/dev_full.err"
ended dev_full $? "writing /dev/full failed: No space left on device"

mkfifo "$scratch/fifo"
(head -c 1 <"$scratch/fifo" >/dev/null) &
timeout "$deadline" "$tool" --max-displays $endless -o "$scratch/fifo" "$forever" 2>"$scratch/fifo_reader_closes.err"
ended fifo_reader_closes $? "fifo failed: Broken pipe"
wait

for pipe in ignore default; do
  timeout "$deadline" sh -c '"$@" 2>"$0.err"; echo $? >"$0.status"' "$scratch/head_$pipe" \
    env --$pipe-signal=PIPE "$tool" --max-displays $endless "$forever" | head -n 1 >/dev/null
  ended "head_$pipe" "$(cat "$scratch/head_$pipe.status" 2>/dev/null)" "writing the output failed: Broken pipe"
done

# Each ending signal once the temporary file is there: none is left, the target keeps
# its text, and the tool ends as the signal ends it (a shell reports 128 + its number).
# The signals' default actions are given back first, as a shell's background job
# would ignore SIGINT and SIGQUIT.
dir=$scratch/signals
mkdir "$dir"
for signal in INT:130 TERM:143 HUP:129 QUIT:131; do
  name=${signal%:*}
  echo old >"$dir/out.txt"
  env --default-signal "$tool" --max-displays $endless -o "$dir/out.txt" "$forever" 2>/dev/null &
  pid=$!
  waited=0
  while [ -z "$(find "$dir" -name '.out.txt.*')" ] && [ $waited -lt $((deadline * 100)) ]; do
    sleep 0.01
    waited=$((waited + 1))
  done
  if [ -n "$(find "$dir" -name '.out.txt.*')" ]; then
    kill -s "$name" $pid
  else
    fail "SIG$name: no temporary file appeared"
    kill -s KILL $pid
  fi
  wait $pid
  status=$?
  left=$(find "$dir" -name '.out.txt.*')
  printf '%-27s %-7s %-8s %-5s %s\n' "SIG$name" "$(id -un)" - "$status" "$(holds "$dir/out.txt"), ${left:-no temporary file}"
  [ "$status" = "${signal#*:}" ] || fail "SIG$name: status $status, expected ${signal#*:}"
  [ -z "$left" ] || fail "SIG$name: the temporary file $left is left"
  [ "$(holds "$dir/out.txt")" = old ] || fail "SIG$name: the target changed"
done

[ $failures = 0 ] || { echo "$failures failures"; exit 1; }
