# Shared by the scripts that run build/kavrel under a private Xvfb (tools/soak.sh,
# tools/memcheck.sh, bench/realspeed.sh); they
# source it. The caller sets WORK to its temporary directory and stops XVFB_PID when done.

# start_xvfb [WIDTHxHEIGHT]: starts a private X server (320x320 unless given), sets XVFB_PID
# and exports DISPLAY.
start_xvfb() {
    exec 3>"$WORK/displayfd"
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${1:-320x320}x24" >/dev/null 2>&1 &
    XVFB_PID=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$WORK/displayfd" ] && break; sleep 0.1; done
    DISPLAY=:$(head -n1 "$WORK/displayfd")
    export DISPLAY
}

# boardtest_roms IMAGE DIR: writes one of our board programs (an assembled IMAGE) into
# DIR/roms/invaders as the four 2 KiB invaders ROM files.
boardtest_roms() {
    mkdir -p "$2/roms/invaders"
    i=0
    for name in h g f e; do
        dd if="$1" of="$2/roms/invaders/invaders.$name" bs=2048 skip=$i count=1 2>/dev/null
        truncate -s 2048 "$2/roms/invaders/invaders.$name"
        i=$((i + 1))
    done
}

# find_window PID TENTHS: prints the id of the program's window once it is open, or nothing
# when the program PID has ended or TENTHS tenths of a second have gone by.
find_window() {
    for _ in $(seq "$2"); do
        win=$(xdotool search --name '^Kavrel' 2>/dev/null | head -n1 || true)
        [ -n "$win" ] && { echo "$win"; return; }
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
}
