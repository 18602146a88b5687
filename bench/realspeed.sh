#!/bin/sh
# Real-speed benchmark: runs our board programs as a game's ROM set under a private Xvfb, at the
# arcade machine's pace ("-realspeed") at scale 1 and 3, on the common board (invaders) and on a
# game's own board (seawolf -board), and as fast as it can; every configuration RUNS times over
# SECONDS each. For each run it prints
#   - the share of one core the whole program took, and each of its threads (t1 is the main
#     thread; with Allegro's X driver t2 is Allegro's background thread and t3 its timer thread,
#     when there is one), and the X server's share on its behalf (the private server serves
#     nothing else meanwhile);
#   - the frames a second (RST 2, the vertical-blank interrupt, counts a frame), the mean and
#     the standard deviation of the frame interval, the standard deviation of the intervals
#     within 2 ms of the nominal 16.795 ms, and the share of the intervals more than 2 ms off;
#   - the wakeups a second of each thread (its voluntary context switches: each is one sleep);
#   - for a recording (-wavwrite), the seconds of sound recorded over the measured span;
# then the median of the runs of each configuration, and the floor: the main thread's CPU per
# frame with the frames run back to back, drawing and not drawing (build/framefloor).
#
#   bench/realspeed.sh [SECONDS] [RUNS]    (default 30 and 3; needs a Release build in build/)
#
# KAVREL=path runs another build of the program (to compare two versions); ONLY=pattern keeps
# the configurations whose label matches the grep pattern; FLOOR=0 leaves the floor out. The
# machine's load is printed first and last: figures are only comparable under a similar load.
set -eu
cd "$(dirname "$0")/.."
. tools/xvfb.sh
SECONDS_TO_RUN=${1:-30}
RUNS=${2:-3}
BIN=${KAVREL:-$PWD/build/kavrel}
ONLY=${ONLY:-.}
[ -x "$BIN" ] && [ -f build/speedtest.bin ] && [ -f build/boardtest.bin ] && [ -f build/upright.bin ] ||
    { echo "realspeed: build first (./dev.sh test or cmake --build build)" >&2; exit 2; }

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

# One line per thread of process $1: tid, CPU time in ns, voluntary context switches.
threads() {
    for t in /proc/"$1"/task/*; do
        tid=${t##*/}
        ns=$(cut -d' ' -f1 "$t/schedstat" 2>/dev/null) || continue
        vol=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t/status" 2>/dev/null) || continue
        echo "$tid $ns $vol"
    done
}
# The CPU time in ns of all threads of process $1.
cpu_ns() { threads "$1" | awk '{ s += $2 } END { print s + 0 }'; }

# The samples a recording's header counts (0 without one): the data size at byte 40, 2 bytes a sample.
recorded() { [ -f "$1" ] && od -An -tu4 -j40 -N4 "$1" | awk '{ print $1 / 2 }' || echo 0; }

# seawolf_roms IMAGE DIR: writes a program as the seawolf ROM set (four 1 KiB files).
seawolf_roms() {
    mkdir -p "$2/roms/seawolf"
    i=0
    for name in sw0041.h sw0042.g sw0043.f sw0044.e; do
        dd if="$1" of="$2/roms/seawolf/$name" bs=1024 skip=$i count=1 2>/dev/null
        truncate -s 1024 "$2/roms/seawolf/$name"
        i=$((i + 1))
    done
}

RESULTS=$WORK/results

# measure LABEL GAME IMAGE [OPTIONS...]
measure() {
    label=$1 game=$2 image=$3
    shift 3
    echo "$label" | grep -q -- "$ONLY" || return 0
    run=1
    while [ "$run" -le "$RUNS" ]; do
        measure_once "$label" "$game" "$image" "$run" "$@"
        run=$((run + 1))
    done
    echo "$label" >>"$WORK/labels"
}

measure_once() {
    label=$1 game=$2 image=$3 run=$4
    shift 4
    rm -rf "$WORK/run"
    mkdir -p "$WORK/run"
    if [ "$game" = seawolf ]; then seawolf_roms "$image" "$WORK/run"; else boardtest_roms "$image" "$WORK/run"; fi
    # The common board's samples, read with -sound or -wavwrite only.
    mkdir -p "$WORK/run/samples"
    cp -r build/samples/invaders "$WORK/run/samples/"
    cd "$WORK/run"
    "$BIN" "$game" -noini -framelog frames.log "$@" >/dev/null 2>&1 &
    KAVREL_PID=$!
    cd - >/dev/null
    win=$(find_window "$KAVREL_PID" 100)
    [ -n "$win" ] || { echo "realspeed: no window for $label" >&2; exit 1; }
    sleep 1
    threads "$KAVREL_PID" >"$WORK/before"
    x_before=$(cpu_ns "$XVFB_PID")
    start=$(date +%s.%N)
    sound_before=$(recorded "$WORK/run/sound.wav")
    sound_start=$(date +%s.%N)  # the header was read between start and sound_start
    sleep "$SECONDS_TO_RUN"
    threads "$KAVREL_PID" >"$WORK/after"
    x_after=$(cpu_ns "$XVFB_PID")
    sound_end=$(date +%s.%N)
    sound_after=$(recorded "$WORK/run/sound.wav")
    end=$(date +%s.%N)
    xdotool windowfocus "$win" keydown Escape sleep 0.3 keyup Escape 2>/dev/null || true
    wait "$KAVREL_PID" || true
    KAVREL_PID=""
    span=$(echo "$start $end" | awk '{ print $2 - $1 }')
    # Per thread, in the order the threads were made: share of a core, wakeups a second.
    per_thread=$(awk -v span="$span" '
        NR == FNR { run[$1] = $2; vol[$1] = $3; next }
        { printf "%s %.3f %.1f\n", $1, 100 * ($2 - run[$1]) / 1e9 / span, ($3 - vol[$1]) / span }
        ' "$WORK/before" "$WORK/after" | sort -n | awk '{ printf " t%d %s %s", NR, $2, $3 }')
    xserver=$(echo "$x_before $x_after $span" | awk '{ printf "%.3f", 100 * ($2 - $1) / 1e9 / $3 }')
    sound=$(echo "$sound_before $sound_after $start $sound_start $sound_end $end" |
        awk '$2 > 0 { printf "%.3f/%.3f", ($2 - $1) / 44100, ($5 + $6 - $3 - $4) / 2 }')
    # The frames of the measured span: the log's times are microseconds of the monotonic clock;
    # the first second (the window appearing) is left out, and SECONDS_TO_RUN taken after it.
    awk -v label="$label" -v run="$run" -v xs="$xserver" -v threads="$per_thread" -v sound="$sound" \
        -v span="$SECONDS_TO_RUN" '
        NR == 1 { first = $1 }
        $1 >= first + 1e6 && $1 <= first + 1e6 + span * 1e6 {
            if (n > 0) {
                d = $1 - prev; sum += d; sumsq += d * d
                if (d > nominal - 2000 && d < nominal + 2000) { near++; nsum += d; nsumsq += d * d } else off++
            }
            if (n == 0) t0 = $1
            prev = $1; n++
        }
        BEGIN { nominal = 1e6 * 33536 / 1996800 }
        END {
            split(threads, t, " ")
            cpu = 0; for (i = 2; i in t; i += 3) cpu += t[i]
            if (n < 2) { printf "%s|%d|too few frames\n", label, run; exit }
            mean = sum / (n - 1); sd = sqrt(sumsq / (n - 1) - mean * mean)
            nsd = near > 1 ? sqrt(nsumsq / near - (nsum / near) ^ 2) : 0
            # label|run|process %|X %|frames/s|mean ms|sd ms|sd near ms|off %|threads|sound
            printf "%s|%d|%.3f|%s|%.3f|%.3f|%.3f|%.3f|%.2f|%s|%s\n", label, run, cpu, xs,
                   (n - 1) / ((prev - t0) / 1e6), mean / 1000, sd / 1000, nsd / 1000, 100 * off / (n - 1),
                   threads, sound
        }' "$WORK/run/frames.log" | tee -a "$RESULTS" | show
}

# Prints result lines readably.
show() {
    awk -F'|' '
        NF < 4 { printf "%-40s run %s: %s\n", $1, $2, $3; next }
        {
            n = split($10, t, " "); th = ""
            for (i = 1; i + 2 <= n; i += 3) th = th sprintf("  %s %.2f%% %.0f/s", t[i], t[i + 1], t[i + 2])
            printf "%-40s %-6s CPU %6.2f%%  X %5.2f%%  %6.2f frames/s  interval %7.3f ms sd %6.3f  within 2 ms: sd %6.3f  off %5.2f%%%s%s\n",
                   $1, ($2 == "median" ? "median" : "run " $2), $3, $4, $5, $6, $7, $8, $9, th,
                   ($11 != "" ? "  sound " $11 " s" : "")
        }'
}

# The median of each figure over the runs of a configuration.
medians() {
    while read -r label; do
        grep -F -- "$label|" "$RESULTS" | awk -F'|' -v label="$label" '
            NF >= 10 {
                n++
                for (f = 3; f <= 9; f++) v[f, n] = $f
                k = split($10, t, " ")
                for (i = 1; i <= k; i++) tv[i, n] = t[i]
                if (k > kmax) kmax = k
            }
            function median(arr, f, count,   i, j, x, a) {
                for (i = 1; i <= count; i++) a[i] = arr[f, i]
                for (i = 2; i <= count; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
                return count % 2 ? a[(count + 1) / 2] : (a[count / 2] + a[count / 2 + 1]) / 2
            }
            END {
                if (!n) exit
                line = label "|median"
                for (f = 3; f <= 9; f++) line = line "|" median(v, f, n)
                th = ""
                for (i = 1; i <= kmax; i += 3) th = th " " tv[i, 1] " " median(tv, i + 1, n) " " median(tv, i + 2, n)
                print line "|" th "|"
            }' | show
    done <"$WORK/labels"
}

echo "Load: $(uptime)"
echo "Program: $BIN"
echo "Over ${SECONDS_TO_RUN} s each, ${RUNS} runs of each configuration (CPU: share of one core):"
measure "invaders, -realspeed" invaders build/speedtest.bin -realspeed
measure "invaders, -realspeed -scale 3" invaders build/speedtest.bin -realspeed -scale 3
measure "seawolf -board, -realspeed" seawolf build/upright.bin -board -realspeed
measure "seawolf -board, -realspeed -scale 3" seawolf build/upright.bin -board -realspeed -scale 3
measure "board test program, -realspeed" invaders build/boardtest.bin -realspeed
measure "board test program, -realspeed -wavwrite" invaders build/boardtest.bin -realspeed -wavwrite sound.wav
measure "speed test program, as fast as it can" invaders build/speedtest.bin
measure "board test program, as fast as it can" invaders build/boardtest.bin
measure "board test program, as fast as it can -wavwrite" invaders build/boardtest.bin -wavwrite sound.wav
if [ -s "$WORK/labels" ]; then
    echo
    echo "Median of the runs:"
    medians
fi

if [ "${FLOOR:-1}" != 0 ] && [ -x build/framefloor ]; then
    echo
    echo "Floor: the main thread's CPU per frame, frames back to back, no window:"
    rm -rf "$WORK/run"
    mkdir -p "$WORK/run"
    boardtest_roms build/speedtest.bin "$WORK/run"
    seawolf_roms build/upright.bin "$WORK/run"
    cd "$WORK/run"
    for drawing in draw nodraw; do
        for scale in 1 3; do
            "$OLDPWD/build/framefloor" invaders "$scale" "$drawing"
            "$OLDPWD/build/framefloor" seawolf -board "$scale" "$drawing"
        done
    done
    cd - >/dev/null
fi
echo "Load: $(uptime)"
