#!/bin/sh
# Soak test: the board test program under Xvfb for a while, with the game controls and the
# state keys pressed at random; Escape only at the end. Reports whether the program survived,
# how it exited, and its resident memory over time.
#
#   tools/soak.sh [SECONDS]      (default 300; needs a Release build in build/)
set -eu
cd "$(dirname "$0")/.."
. tools/xvfb.sh
SECONDS_TO_RUN=${1:-300}
BIN=$PWD/build/kavrel
ROM=$PWD/build/boardtest.bin
[ -x "$BIN" ] && [ -f "$ROM" ] || { echo "soak: build first (./dev.sh test or cmake --build build)" >&2; exit 2; }

WORK=$(mktemp -d /tmp/kavrel-soak-XXXXXX)
XVFB_PID=""
KAVREL_PID=""
cleanup() {
    [ -n "$KAVREL_PID" ] && kill -9 "$KAVREL_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

boardtest_roms "$ROM" "$WORK"
start_xvfb

cd "$WORK"
"$BIN" invaders -noini >"$WORK/out.txt" 2>/dev/null &
KAVREL_PID=$!
WIN=$(find_window "$KAVREL_PID" 100)
[ -n "$WIN" ] || { echo "soak: no window"; exit 1; }

rss() { awk '/^VmRSS/ { print $2 }' "/proc/$KAVREL_PID/status" 2>/dev/null || echo 0; }
KEYS="1 2 3 space Left Right t g F5 F6"
start=$(date +%s)
first_rss=$(rss)
max_rss=$first_rss
presses=0
samples="$first_rss"
next_sample=$((start + 30))
while [ $(( $(date +%s) - start )) -lt "$SECONDS_TO_RUN" ]; do
    kill -0 "$KAVREL_PID" 2>/dev/null || { echo "soak: the program died after $presses presses"; wait "$KAVREL_PID" || true; exit 1; }
    n=$(od -An -N1 -tu1 /dev/urandom | tr -d ' ')
    k=$(echo $KEYS | cut -d' ' -f$((n % 10 + 1)))
    hold=$(( (n % 4) * 50 + 50 ))
    xdotool windowfocus "$WIN" keydown "$k" 2>/dev/null || true
    sleep "0.$(printf '%03d' $hold)"
    xdotool keyup "$k" 2>/dev/null || true
    presses=$((presses + 1))
    r=$(rss)
    [ "$r" -gt "$max_rss" ] && max_rss=$r
    if [ "$(date +%s)" -ge "$next_sample" ]; then
        samples="$samples $r"
        next_sample=$((next_sample + 30))
    fi
done
last_rss=$(rss)

xdotool windowfocus "$WIN" keydown Escape 2>/dev/null || true
sleep 0.3
xdotool keyup Escape 2>/dev/null || true
status=0
for _ in $(seq 100); do kill -0 "$KAVREL_PID" 2>/dev/null || break; sleep 0.1; done
wait "$KAVREL_PID" || status=$?
KAVREL_PID=""

echo "soak: ${SECONDS_TO_RUN}s, $presses key presses, exit status $status"
echo "soak: resident memory (KiB) first $first_rss, last $last_rss, max $max_rss"
echo "soak: every 30s: $samples"
[ -f kavrel.sav ] && echo "soak: kavrel.sav is $(stat -c %s kavrel.sav) bytes"
[ "$status" -eq 0 ]
