#!/bin/sh
# Real-speed benchmark: runs our board programs as the invaders ROM set under a private Xvfb,
# with and without -realspeed (and at real speed in a window scaled by three, and recording its
# sound with -wavwrite), and prints for each run the frames per second over ten seconds
# (RST 2, the vertical-blank interrupt, counts a frame), the standard deviation of the frame
# intervals and the share of one processor core the program took (from /proc); for a recording,
# also the seconds of sound recorded over the measured span.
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

# The samples a recording's header counts (0 without one): the data size at byte 40, 2 bytes a sample.
recorded() { [ -f "$1" ] && od -An -tu4 -j40 -N4 "$1" | awk '{ print $1 / 2 }' || echo 0; }

# measure LABEL IMAGE [OPTIONS...]
measure() {
    label=$1 image=$2
    shift 2
    rm -rf "$WORK/run"
    boardtest_roms "$image" "$WORK/run"
    # The common board's samples, read with -sound or -wavwrite only.
    mkdir -p "$WORK/run/samples"
    cp -r build/samples/invaders "$WORK/run/samples/"
    cd "$WORK/run"
    "$BIN" invaders -noini -framelog frames.log "$@" >/dev/null 2>&1 &
    KAVREL_PID=$!
    cd - >/dev/null
    win=$(find_window "$KAVREL_PID" 100)
    [ -n "$win" ] || { echo "realspeed: no window for $label" >&2; exit 1; }
    sleep 1
    before=$(cpu_ticks "$KAVREL_PID")
    start=$(date +%s.%N)
    sound_before=$(recorded "$WORK/run/sound.wav")
    sound_start=$(date +%s.%N)  # the header was read between start and sound_start
    sleep "$SECONDS_TO_RUN"
    after=$(cpu_ticks "$KAVREL_PID")
    sound_end=$(date +%s.%N)
    sound_after=$(recorded "$WORK/run/sound.wav")
    end=$(date +%s.%N)
    xdotool windowfocus "$win" keydown Escape sleep 0.3 keyup Escape 2>/dev/null || true
    wait "$KAVREL_PID" || true
    KAVREL_PID=""
    cpu=$(echo "$before $after $start $end $TICKS" | awk '{ printf "%.1f", 100 * ($2 - $1) / $5 / ($4 - $3) }')
    sound=$(echo "$sound_before $sound_after $start $sound_start $sound_end $end" |
        awk '$2 > 0 { printf "  sound %.3f s in %.3f s", ($2 - $1) / 44100, ($5 + $6 - $3 - $4) / 2 }')
    # The frames of the measured span: the log's times are microseconds of the monotonic clock;
    # the first second (the window appearing) is left out, and SECONDS_TO_RUN taken after it.
    awk -v label="$label" -v cpu="$cpu" -v sound="$sound" -v span="$SECONDS_TO_RUN" '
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
            printf "%-42s %9.2f frames/s  interval %8.3f ms, sd %7.3f ms  CPU %5s %% of a core%s\n",
                   label, (n - 1) / ((prev - t0) / 1e6), mean / 1000, sd / 1000, cpu, sound
        }' "$WORK/run/frames.log"
}

echo "Over ${SECONDS_TO_RUN} s each (frames/s, mean and standard deviation of the frame interval, CPU):"
measure "speed test program, -realspeed" build/speedtest.bin -realspeed
measure "board test program, -realspeed" build/boardtest.bin -realspeed
measure "speed test program, -realspeed -scale 3" build/speedtest.bin -realspeed -scale 3
measure "board test program, -realspeed -scale 3" build/boardtest.bin -realspeed -scale 3
measure "board test program, -realspeed -wavwrite" build/boardtest.bin -realspeed -wavwrite sound.wav
measure "speed test program, as fast as it can" build/speedtest.bin
measure "board test program, as fast as it can" build/boardtest.bin
measure "board test program, as fast as it can -wavwrite" build/boardtest.bin -wavwrite sound.wav
