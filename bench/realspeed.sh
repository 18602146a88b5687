#!/bin/sh
# Real-speed benchmark: runs our board programs as the invaders ROM set under a private Xvfb,
# with and without -realspeed (and at real speed in a window scaled by three), and prints for each run the frames per second over ten seconds
# (RST 2, the vertical-blank interrupt, counts a frame), the standard deviation of the frame
# intervals and the share of one processor core the program took (from /proc).
#
#   bench/realspeed.sh [SECONDS]      (default 10; needs a Release build in build/)
set -eu
cd "$(dirname "$0")/.."
. tools/xvfb.sh
SECONDS_TO_RUN=${1:-10}
BIN=$PWD/build/kavrel
[ -x "$BIN" ] && [ -f build/boardtest.bin ] && [ -f build/speedtest.bin ] ||
    { echo "realspeed: build first (./dev.sh test or cmake --build build)" >&2; exit 2; }
TICKS=$(getconf CLK_TCK)

WORK=$(mktemp -d /tmp/kavrel-bench-XXXXXX)
XVFB_PID=""
KAVREL_PID=""
cleanup() {
    [ -n "$KAVREL_PID" ] && kill -9 "$KAVREL_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

start_xvfb 1024x1024

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure LABEL IMAGE [OPTIONS...]
measure() {
    label=$1 image=$2
    shift 2
    rm -rf "$WORK/run"
    boardtest_roms "$image" "$WORK/run"
    cd "$WORK/run"
    "$BIN" invaders -noini -framelog frames.log "$@" >/dev/null 2>&1 &
    KAVREL_PID=$!
    cd - >/dev/null
    win=$(find_window "$KAVREL_PID" 100)
    [ -n "$win" ] || { echo "realspeed: no window for $label" >&2; exit 1; }
    sleep 1
    before=$(cpu_ticks "$KAVREL_PID")
    start=$(date +%s.%N)
    sleep "$SECONDS_TO_RUN"
    after=$(cpu_ticks "$KAVREL_PID")
    end=$(date +%s.%N)
    xdotool windowfocus "$win" keydown Escape sleep 0.3 keyup Escape 2>/dev/null || true
    wait "$KAVREL_PID" || true
    KAVREL_PID=""
    cpu=$(echo "$before $after $start $end $TICKS" | awk '{ printf "%.1f", 100 * ($2 - $1) / $5 / ($4 - $3) }')
    # The frames of the measured span: the log's times are microseconds of the monotonic clock;
    # the first second (the window appearing) is left out, and SECONDS_TO_RUN taken after it.
    awk -v label="$label" -v cpu="$cpu" -v span="$SECONDS_TO_RUN" '
        NR == 1 { first = $1 }
        $1 >= first + 1e6 && $1 <= first + 1e6 + span * 1e6 {
            if (n > 0) { d = $1 - prev; sum += d; sumsq += d * d }
            if (n == 0) t0 = $1
            prev = $1; n++
        }
        END {
            if (n < 2) { printf "%-42s too few frames\n", label; exit }
            mean = sum / (n - 1)
            sd = sqrt(sumsq / (n - 1) - mean * mean)
            printf "%-42s %9.2f frames/s  interval %8.3f ms, sd %7.3f ms  CPU %5s %% of a core\n",
                   label, (n - 1) / ((prev - t0) / 1e6), mean / 1000, sd / 1000, cpu
        }' "$WORK/run/frames.log"
}

echo "Over ${SECONDS_TO_RUN} s each (frames/s, mean and standard deviation of the frame interval, CPU):"
measure "speed test program, -realspeed" build/speedtest.bin -realspeed
measure "board test program, -realspeed" build/boardtest.bin -realspeed
measure "speed test program, -realspeed -scale 3" build/speedtest.bin -realspeed -scale 3
measure "board test program, -realspeed -scale 3" build/boardtest.bin -realspeed -scale 3
measure "speed test program, as fast as it can" build/speedtest.bin
measure "board test program, as fast as it can" build/boardtest.bin
