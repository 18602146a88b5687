#!/bin/sh
# Frame-step benchmark: 10,000 frames (or FRAMES) of our board test program through the
# frame-step library without a window (build/framestep), beside the standalone program at
# -realspeed, whose pacing sleeps between frames: its processor time over SECONDS seconds in
# a private Xvfb, divided by the frames it ran then (59.54 a second), is its cost of a frame.
# Prints both, with the machine's load average.
#
#   bench/framestep.sh [FRAMES] [SECONDS]    (defaults 10000 and 10; needs a Release build in build/)
set -eu
cd "$(dirname "$0")/.."
. tools/xvfb.sh
FRAMES=${1:-10000}
SECONDS_TO_RUN=${2:-10}
[ -x build/framestep ] && [ -x build/kavrel ] && [ -f build/boardtest.bin ] ||
    { echo "framestep: build first (cmake --build build)" >&2; exit 2; }
TICKS=$(getconf CLK_TCK)

WORK=$(mktemp -d /tmp/kavrel-framestep-XXXXXX)
XVFB_PID=""
KAVREL_PID=""
cleanup() {
    [ -n "$KAVREL_PID" ] && kill -9 "$KAVREL_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

boardtest_roms build/boardtest.bin "$WORK/run"
mkdir -p "$WORK/run/samples"
cp -r build/samples/invaders "$WORK/run/samples/"

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-48s ' "frame-step library, sound and samples:"
build/framestep "$WORK/run/roms" "$FRAMES" "$WORK/run/samples"
printf '%-48s ' "frame-step library, sound, no samples:"
build/framestep "$WORK/run/roms" "$FRAMES"

# The standalone program at -realspeed, recording its sound as the library makes it.
start_xvfb
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
cd "$WORK/run"
"$OLDPWD/build/kavrel" invaders -noini -realspeed -wavwrite sound.wav >/dev/null 2>&1 &
KAVREL_PID=$!
cd "$OLDPWD"
win=$(find_window "$KAVREL_PID" 100)
[ -n "$win" ] || { echo "framestep: no window for the standalone program" >&2; exit 1; }
sleep 1
# At -realspeed the program runs 1,996,800 / 33,536 frames a second (bench/realspeed.sh counts
# them).
t0=$(date +%s.%N)
before=$(cpu_ticks "$KAVREL_PID")
sleep "$SECONDS_TO_RUN"
after=$(cpu_ticks "$KAVREL_PID")
t1=$(date +%s.%N)
frames_before=0
frames_after=$(echo "$t0 $t1" | awk '{ printf "%d", ($2 - $1) * 1996800 / 33536 }')
xdotool windowfocus "$win" keydown Escape sleep 0.3 keyup Escape 2>/dev/null || true
wait "$KAVREL_PID" || true
KAVREL_PID=""
printf '%-48s ' "standalone -realspeed -wavwrite, in a window:"
echo "$before $after $frames_before $frames_after $TICKS" |
    awk '{ f = $4 - $3; cpu = ($2 - $1) / $5
           printf "%d frames: processor %.2f s, %.2f us/frame (%.0f frames/s of processor time)\n", f, cpu, 1e6 * cpu / f, f / cpu }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
