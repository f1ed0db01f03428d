#!/bin/sh
# The real program under real X input (run by scripts/bench.sh --gui): at UltraHigh, the
# share of screenshots in which the stop button and the status bar are drawn, and the
# time from a click on stop (xdotool) until the window shows the pause, over many
# clicks; then the CPU time that the paused program and its Wine server take in 30 s,
# and what the Wine server takes meanwhile with only a sleeping program to serve.
# Usage: gui_window.sh tapewright.exe tapewright_probe.exe [CLICKS] [SHOTS]
# Needs wine, xdotool and ImageMagick, and DISPLAY and WINEPREFIX set.
set -eu
exe=$1
probe=$2
clicks=${3:-30}
shots=${4:-10}
wine=${WINE:-wine}

work=$(mktemp -d)
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

printf 'q0,1,1,q0//q0,1' >"$work/endless.txt"
"$wine" "$exe" >/dev/null 2>&1 &
app_pid=$!
"$wine" "$probe" open "$(winepath -w "$work/endless.txt")"
"$wine" "$probe" command "${TAPEWRIGHT_CLICK_SPEED:-40005}"
stop_rect=$("$wine" "$probe" control-rect 124 | tr -d '\r')
status_rect=$("$wine" "$probe" control-rect 1 | tr -d '\r')

# A region is drawn when it is not the white of the window's own background.
drawn() {
    mean=$(convert "$1" -crop "$2" +repage -colorspace gray -format '%[fx:mean]' info:)
    awk -v m="$mean" 'BEGIN { exit !(m < 0.97) }'
}

"$wine" "$probe" command 123
"$wine" "$probe" wait-running
both=0
i=0
while [ $i -lt "$shots" ]; do
    sleep 0.3
    import -window root "$work/shot.png"
    if drawn "$work/shot.png" "$stop_rect" && drawn "$work/shot.png" "$status_rect"; then
        both=$((both + 1))
    elif [ -n "${TAPEWRIGHT_KEEP_SHOTS:-}" ]; then
        cp "$work/shot.png" "$TAPEWRIGHT_KEEP_SHOTS/undrawn-$i.png"
    fi
    i=$((i + 1))
done
echo "UltraHigh screenshots with the stop button and the status bar drawn: $both of $shots"

set -- $("$wine" "$probe" stop-center | tr -d '\r')
x=$1
y=$2
: >"$work/latencies"
i=0
while [ $i -lt "$clicks" ]; do
    "$wine" "$probe" command 123
    "$wine" "$probe" wait-running
    sleep 0.2
    "$wine" "$probe" wait-paused 5000 >"$work/paused.txt" 2>&1 &
    waiter=$!
    until grep -q ready "$work/paused.txt" 2>/dev/null; do sleep 0.02; done
    xdotool mousemove "$x" "$y"
    clicked=$(date +%s%3N)
    xdotool click 1
    if ! wait "$waiter"; then
        echo "the window did not show the pause after click $i:"
        tr -d '\r' <"$work/paused.txt"
        exit 1
    fi
    paused=$(tr -d '\r' <"$work/paused.txt" | sed -n 's/^paused //p')
    echo $((paused - clicked)) >>"$work/latencies"
    [ -z "${TAPEWRIGHT_EACH_CLICK:-}" ] || echo "click $i: $((paused - clicked)) ms"
    i=$((i + 1))
done
sort -n "$work/latencies" | awk '
    { v[NR] = $1 }
    END {
        p90 = v[int((NR * 9 + 9) / 10)]
        printf "Stop clicked at UltraHigh, shown as a pause after: median %d ms, 90th percentile %d ms, worst %d ms (%d clicks)\n",
               v[int((NR + 1) / 2)], p90, v[NR], NR
    }'
# CPU ticks of a process: user and system time.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# The program this script started, not another tapewright.exe on the machine.
program=$app_pid
server=
for pid in $(pgrep wineserver); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then server=$pid; fi
done
"$wine" "$probe" command 125
sleep 1
program_from=$(ticks "$program")
server_from=$(ticks "$server")
sleep 30
program_used=$(($(ticks "$program") - program_from))
server_used=$(($(ticks "$server") - server_from))
hz=$(getconf CLK_TCK)
awk -v p="$program_used" -v s="$server_used" -v hz="$hz" 'BEGIN {
    printf "Paused for 30 s: the program %.2f s CPU (%.3f %% of a core), the Wine server %.2f s (%.3f %%)\n",
           p / hz, p / hz / 30 * 100, s / hz, s / hz / 30 * 100 }'

"$wine" "$probe" command 40002
wait "$app_pid" || true
app_pid=

# The same Wine server serving only a program that sleeps: what Wine itself costs.
"$wine" "$probe" sleep 40000 &
sleeper=$!
sleep 5
server_from=$(ticks "$server")
sleep 30
server_used=$(($(ticks "$server") - server_from))
awk -v s="$server_used" -v hz="$hz" 'BEGIN {
    printf "The Wine server with only a sleeping program, 30 s: %.2f s (%.3f %% of a core)\n", s / hz, s / hz / 30 * 100 }'
wait "$sleeper" || true
