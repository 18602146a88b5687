#!/bin/sh
# The Debian package, end to end: built as ./dev.sh package builds it (into BUILD/package, a
# place of its own per build tree, so that ccache finds its earlier work), checked by lintian (no
# error), installed with dpkg -i, and the installed program run from an empty folder with a
# HOME of its own holding ROM images in ~/.local/share/kavrel/roms: kavrel -list finds them,
# and our board test program runs as invaders under a private Xvfb until Escape ends it;
# man -w finds the page. The package is purged afterwards, its configuration file with it.
# When a kavrel package is installed already (a developer's own), or without root, the
# package's extracted tree is checked instead and the system is left alone.
#
#   tests/e2e/package_test.sh SOURCE_DIR BUILD_DIR BOARDTEST_BIN
set -eu
SOURCE=$1 BUILD=$2 BOARDTEST=$3
WORK=$(mktemp -d)
INSTALLED=""
XVFB_PID=""
cleanup() {
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    [ -n "$INSTALLED" ] && dpkg -P kavrel >/dev/null 2>&1
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }
. "$SOURCE/tools/xvfb.sh"  # boardtest_roms, find_window

# Built.
start=$(date +%s)
KAVREL_PACKAGE_DIR="$BUILD/package" "$SOURCE/dev.sh" package > "$WORK/build.log" 2>&1 ||
    { tail -n 30 "$WORK/build.log"; fail "the package did not build"; }
deb=$(tail -n 1 "$WORK/build.log")
[ -f "$deb" ] || fail "no package at '$deb'"
echo "built $deb ($(stat -c %s "$deb") bytes) in $(($(date +%s) - start)) s"

# Checked: lintian says no error.
lintian "$deb" > "$WORK/lintian.log" 2>&1 || true
cat "$WORK/lintian.log"
! grep -q '^E: ' "$WORK/lintian.log" || fail "lintian reports errors"

# Installed, or extracted.
ROOT=""
if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W -f='${Status}' kavrel 2>/dev/null | grep -q "ok installed"; then
    INSTALLED=yes
    dpkg -i "$deb" > "$WORK/dpkg.log" 2>&1 || { cat "$WORK/dpkg.log"; fail "dpkg -i failed"; }
    [ "$(command -v kavrel)" = /usr/games/kavrel ] || [ -x /usr/games/kavrel ] || fail "no /usr/games/kavrel"
    man -w kavrel > "$WORK/man.log" 2>&1 || fail "man -w does not find kavrel: $(cat "$WORK/man.log")"
    grep -q '/usr/share/man/man6/kavrel.6.gz' "$WORK/man.log" || fail "man -w: $(cat "$WORK/man.log")"
    dpkg-query -W -f='${Conffiles}\n' kavrel | grep -q /etc/xdg/kavrel/kavrel.ini ||
        fail "/etc/xdg/kavrel/kavrel.ini is not a configuration file"
    echo "installed; man -w: $(cat "$WORK/man.log")"
else
    ROOT=$WORK/tree
    dpkg-deb -x "$deb" "$ROOT"
    MANPATH=$ROOT/usr/share/man man -w kavrel > "$WORK/man.log" 2>&1 || fail "man -w does not find kavrel"
    echo "extracted (a kavrel package is installed already, or not root)"
fi
KAVREL=$ROOT/usr/games/kavrel
for f in etc/xdg/kavrel/kavrel.ini usr/share/games/kavrel/samples/invaders/0.wav \
         usr/lib/x86_64-linux-gnu/libretro/kavrel_libretro.so usr/share/doc/kavrel/copyright; do
    [ -f "$ROOT/$f" ] || fail "the package lacks /$f"
done

# The ROM images where a player keeps them, and nothing in the working folder.
mkdir -p "$WORK/empty"
boardtest_roms "$BOARDTEST" "$WORK/home/.local/share/kavrel"
cd "$WORK/empty"
export HOME="$WORK/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CONFIG_DIRS DISPLAY
[ -z "$ROOT" ] || export XDG_CONFIG_DIRS="$ROOT/etc/xdg"
"$KAVREL" -list > "$WORK/list.log" || fail "kavrel -list ended with status $?"
grep -q '^invaders   ready' "$WORK/list.log" || fail "kavrel -list: $(grep '^invaders' "$WORK/list.log")"
grep -q '^pong       built in' "$WORK/list.log" || fail "kavrel -list does not list pong"

# The board test program as invaders, on a display of its own: an explicit number that no
# other server holds, reached before the program starts.
n=$((200 + $$ % 500))
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -noreset -nolisten tcp -screen 0 320x320x24 > /dev/null 2>&1 &
XVFB_PID=$!
export DISPLAY=":$n"
for _ in $(seq 100); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo > /dev/null 2>&1 || fail "Xvfb :$n did not start"
"$KAVREL" invaders > "$WORK/run.log" 2>&1 &
pid=$!
win=$(find_window "$pid" 100)
[ -n "$win" ] || { cat "$WORK/run.log"; fail "no window"; }
sleep 1
kill -0 "$pid" 2>/dev/null || { cat "$WORK/run.log"; fail "the game ended by itself"; }
xdotool windowfocus "$win" keydown Escape sleep 0.3 keyup Escape 2>/dev/null || true
status=0
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "Escape did not end the game"; }
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { cat "$WORK/run.log"; fail "the game ended with status $status"; }
grep -q '^Kavrel v' "$WORK/run.log" || fail "no closing banner: $(cat "$WORK/run.log")"
echo "kavrel -list and kavrel invaders (the board test program) ran from the package"
