#!/bin/sh
# Uninitialised memory check: runs build/kavrel under valgrind's memcheck, twice, under a
# private Xvfb: once with an empty ROM image (zero-length invaders ROM files, so the core runs
# through whatever memory holds) and once with the board test program as the ROM set. Each run
# lasts SECONDS, then F5 (state save), F6 (state load) and Escape are pressed.
#
# Valgrind's report also holds what the X and Allegro libraries do with their own memory. An
# error counts as ours when its stack passes through the kavrel binary (our code is linked
# into it statically; Allegro and the X libraries are shared objects). The script prints, per
# run, the number of uninitialised-value errors from our code (every occurrence, not only the
# distinct contexts) and the same for all code, and fails when ours is not zero.
#
#   tools/memcheck.sh [SECONDS]      (default 15; needs a Release build in build/)
#
# With MEMCHECK_LOGS=DIR, valgrind's logs are kept there (empty.log, boardtest.log).
set -eu
cd "$(dirname "$0")/.."
. tools/xvfb.sh
SECONDS_TO_RUN=${1:-15}
SRC=$PWD
BIN=$PWD/build/kavrel
ROM=$PWD/build/boardtest.bin
[ -x "$BIN" ] && [ -f "$ROM" ] || { echo "memcheck: build first (./dev.sh test or cmake --build build)" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "memcheck: valgrind is not installed" >&2; exit 2; }

WORK=$(mktemp -d /tmp/kavrel-memcheck-XXXXXX)
XVFB_PID=""
KAVREL_PID=""
cleanup() {
    if [ -n "${MEMCHECK_LOGS:-}" ]; then
        mkdir -p "$MEMCHECK_LOGS" && cp "$WORK"/*.log "$MEMCHECK_LOGS"/ 2>/dev/null || true
    fi
    [ -n "$KAVREL_PID" ] && kill -9 "$KAVREL_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

start_xvfb

press() {  # press WINDOW KEY: held long enough for the slowed-down program to poll it
    xdotool windowfocus "$1" keydown "$2" 2>/dev/null || true
    sleep 1
    xdotool keyup "$2" 2>/dev/null || true
}

# Sums, over valgrind's list of error contexts, the occurrences of uninitialised-value errors:
# prints "OURS ALL". A context is ours when one of its stack lines names the kavrel binary or a
# source file of this tree.
count_errors() {
    awk -v bin="(in $BIN)" -v src="($SRC/" '
        function finish() {
            if (n > 0 && uninit) { all += n; if (ours) mine += n }
            n = 0; uninit = 0; ours = 0
        }
        { sub(/^==[0-9]+== ?/, "") }
        /^[0-9]+ errors? in context [0-9]+ of [0-9]+:$/ { finish(); n = $1 + 0; next }
        n > 0 && /uninitialised/ { uninit = 1 }
        n > 0 && (index($0, bin) || index($0, src)) { ours = 1 }
        /^$/ { finish() }
        END { finish(); printf "%d %d\n", mine, all }
    ' "$1"
}

run() {  # run NAME: the ROM files are already in $WORK/NAME/roms/invaders
    name=$1
    cd "$WORK/$name"
    valgrind --tool=memcheck --error-limit=no --show-error-list=yes --fullpath-after= \
        --log-file="$WORK/$name.log" "$BIN" invaders -noini >"$WORK/$name.out" 2>/dev/null &
    KAVREL_PID=$!
    WIN=$(find_window "$KAVREL_PID" 600)
    if [ -z "$WIN" ]; then
        echo "memcheck: $name: no window"
        wait "$KAVREL_PID" || true
        KAVREL_PID=""
        return 1
    fi
    sleep "$SECONDS_TO_RUN"
    # F5 until the state file is there (a key can fall between the slowed-down program's
    # polls), then F6 loads it back.
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        press "$WIN" F5
        [ -f kavrel.sav ] && break
    done
    press "$WIN" F6
    press "$WIN" Escape
    status=0
    for _ in $(seq 600); do kill -0 "$KAVREL_PID" 2>/dev/null || break; sleep 0.1; done
    wait "$KAVREL_PID" || status=$?
    KAVREL_PID=""
    saved=absent
    [ -f kavrel.sav ] && saved="$(stat -c %s kavrel.sav) bytes"
    set -- $(count_errors "$WORK/$name.log")
    echo "memcheck: $name: exit status $status, kavrel.sav $saved; uninitialised-value errors: $1 from our code, $2 in all"
    [ "$status" -eq 0 ] && [ "$1" -eq 0 ]
}

mkdir -p "$WORK/empty/roms/invaders"
for name in h g f e; do
    : >"$WORK/empty/roms/invaders/invaders.$name"
done
boardtest_roms "$ROM" "$WORK/boardtest"

result=0
run empty || result=1
run boardtest || result=1
exit $result
