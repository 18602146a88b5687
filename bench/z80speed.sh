#!/bin/sh
# Z80 core speed, an earlier commit against this tree: builds cpmrun and z80bench from BASE
# (by default cd9b4b6, the last main before the core read and wrote plain memory pages
# itself) in a temporary directory and from the working tree in build/, runs the instruction
# exerciser zexdoc through both tools of both builds, alternating, for ROUNDS rounds, and
# prints every run and, per tool, the medians and their ratio (this tree / BASE) in millions
# of instructions per second. cpmrun runs the whole exerciser and gives wall-clock speed;
# z80bench runs its first 2000 million instructions and gives processor-time speed, the
# steadier figure on a busy machine. The two builds' exerciser reports must be identical.
#
#   bench/z80speed.sh [BASE] [ROUNDS]      (defaults cd9b4b6 and 3; ZEXDOC=path overrides
#                                           ../shared/testdata/zexdoc.com)
set -eu
cd "$(dirname "$0")/.."
BASE=${1:-cd9b4b6}
ROUNDS=${2:-3}
ZEXDOC=${ZEXDOC:-$PWD/../shared/testdata/zexdoc.com}
[ -f "$ZEXDOC" ] || { echo "z80speed: no exerciser at $ZEXDOC" >&2; exit 2; }
JOBS=$(nproc 2>/dev/null || echo 2)

WORK=$(mktemp -d /tmp/kavrel-z80speed-XXXXXX)
trap 'rm -rf "$WORK"' EXIT INT TERM

echo "Building $BASE and the working tree (Release, cpmrun and z80bench only)..."
mkdir "$WORK/base"
git archive "$BASE" | tar -x -C "$WORK/base"
cmake -S "$WORK/base" -B "$WORK/base-build" -DCMAKE_BUILD_TYPE=Release -DKAVREL_TESTS=OFF >/dev/null
cmake --build "$WORK/base-build" -j "$JOBS" --target cpmrun z80bench >/dev/null
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$JOBS" --target cpmrun z80bench >/dev/null

# run TREE TOOL: one run; prints the speed and keeps it in $WORK/TOOL.TREE.
run() {
    tree=$1 tool=$2
    case $tree in base) dir=$WORK/base-build ;; *) dir=build ;; esac
    case $tool in
    cpmrun)
        "$dir/cpmrun" "$ZEXDOC" >"$WORK/report.$tree" 2>"$WORK/line" ||
            { echo "z80speed: $tree cpmrun did not end by warm boot" >&2; exit 1; }
        ;;
    z80bench)
        "$dir/z80bench" "$ZEXDOC" >"$WORK/line"
        ;;
    esac
    mips=$(awk '{ print $(NF - 1) }' "$WORK/line")
    echo "$mips" >>"$WORK/$tool.$tree"
    printf "round %s  %-8s  %-8s  %7s M instructions/s   (%s)\n" "$round" "$tool" \
        "$([ "$tree" = base ] && echo "$BASE" || echo current)" "$mips" "$(cat "$WORK/line")"
}

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

round=1
while [ "$round" -le "$ROUNDS" ]; do
    # Alternate which build goes first, so that a drift of the machine's load favours neither.
    if [ $((round % 2)) -eq 1 ]; then order="base current"; else order="current base"; fi
    for tool in cpmrun z80bench; do
        for tree in $order; do
            run "$tree" "$tool"
        done
    done
    if ! cmp -s "$WORK/report.base" "$WORK/report.current"; then
        echo "z80speed: the two builds' exerciser reports differ" >&2
        exit 1
    fi
    round=$((round + 1))
done

echo "Exerciser reports of both builds identical."
for tool in cpmrun z80bench; do
    b=$(median "$WORK/$tool.base")
    c=$(median "$WORK/$tool.current")
    echo "$b $c" | awk -v tool="$tool" -v base="$BASE" \
        '{ printf "%-8s  median %s %.1f, current %.1f M instructions/s: ratio %.2f\n", tool, base, $1, $2, $2 / $1 }'
done
