#!/bin/sh
# Writes DIR/kavrel.ini, the settings for the games played from DIR (./dev.sh run gives play/),
# when there is none: whole or not at all. The text goes into a new file beside it, which is put
# in its place only once complete and only if no file has that name by then; a write that fails
# (a full disk, a file-size limit) leaves nothing, so that a later run writes it again. A file
# that is there, or a link by that name, is kept as it is.
#
#   tools/play_ini.sh DIR      (status 0 when the file is there afterwards)
set -eu
ini=$1/kavrel.ini
if [ -e "$ini" ] || [ -L "$ini" ]; then
    exit 0
fi
new=$ini.$$.new
trap 'rm -f "$new"' EXIT
# A write past the file-size limit then fails as on a full disk instead of killing the shell.
trap '' XFSZ
if ! cat > "$new" <<'EOF'
# Kavrel's settings for the games you play from this folder. ./dev.sh run wrote this file
# because there was none, and never writes it again: change it as you like. Each line is an
# option as on the command line, without its dash (see the README's "Settings file").
#
# realspeed: run each game at the arcade machine's own pace. Without it a game runs as fast
# as this computer allows, far too fast to play. Put a # before the line to turn it off.
realspeed
# board: run the games that were made for other boards of the family (seawolf, gunfight,
# boothill, 280zzzap, ...) on their own boards, with their own pictures and controls. Without
# it every game runs on the Space Invaders board. Put a # before the line to turn it off.
board
EOF
then
    echo "Unable to write $ini; the games start without it, and the next run tries again." >&2
    exit 1
fi
sync "$new" 2>/dev/null || true  # on the disk before it takes the name
mv -n "$new" "$ini"
