#!/bin/sh
# Real-input check: a machine that never halts runs at UltraHigh, the stop button is
# clicked with the X mouse (xdotool), and the run must show as paused within 1 s.
# Usage: stop_latency.sh tapewright.exe tapewright_probe.exe
# Needs wine and xdotool; uses $DISPLAY, or an Xvfb of its own when none is set.
set -eu
exe=$1
probe=$2
wine=${WINE:-wine}
export WINEDEBUG=${WINEDEBUG:--all}
export LANG=${LANG:-ja_JP.UTF-8}

work=$(mktemp -d)
app_pid=
xvfb_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    Xvfb :93 -screen 0 1024x768x24 >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=:93
    sleep 1
fi

printf 'q0,1,1,q0//q0,1' >"$work/endless.txt"
"$wine" "$exe" >/dev/null 2>&1 &
app_pid=$!

"$wine" "$probe" open "$(winepath -w "$work/endless.txt")"
"$wine" "$probe" command 40005
"$wine" "$probe" command 123
"$wine" "$probe" wait-running
set -- $("$wine" "$probe" stop-center | tr -d '\r')
x=$1
y=$2

# The waiter polls the buttons from before the click on.
"$wine" "$probe" wait-paused 5000 >"$work/paused.txt" 2>&1 &
waiter=$!
i=0
until grep -q ready "$work/paused.txt" 2>/dev/null; do
    i=$((i + 1))
    [ $i -lt 300 ] || { echo "the waiter did not start"; exit 1; }
    sleep 0.05
done
xdotool mousemove "$x" "$y"
clicked=$(date +%s%3N)
xdotool click 1
status=0
wait "$waiter" || status=$?
cat "$work/paused.txt" | tr -d '\r'
[ $status -eq 0 ] || { echo "FAIL: the run did not pause and stay paused"; exit 1; }

paused=$(tr -d '\r' <"$work/paused.txt" | sed -n 's/^paused //p')
latency=$((paused - clicked))
echo "stop latency at UltraHigh: ${latency} ms"

"$wine" "$probe" command 40002
wait "$app_pid" || true
app_pid=
[ "$latency" -le 1000 ] || { echo "FAIL: slower than 1 s"; exit 1; }
echo "PASS"
