#!/bin/sh
# Times one benchmark program of two builds at several placements: each
# build's program is linked again with a padding object in front of the
# libraries (TEXT bytes of code and DATA bytes of data), which moves every
# function and every static of the program; each placement is run in turn,
# before then after, pinned to one core, one JSON file each.
#
#   bench/placements.sh BEFORE_BUILD AFTER_BUILD PROGRAM CORE OUTDIR [benchmark flags...]
#   bench/placements.sh /tmp/speed-before/build build-speed bench_demo 5 /tmp/place-demo \
#       --benchmark_filter=Demo
#
# The same code can run several per cent faster or slower only for where
# the linker put it (in this program the frame's projection, which changes
# the coprocessor's control word four times a point, swings most), so a
# before/after comparison from one link of each says little; the medians
# over all placements, and their spread, say more.  bench/table.py pools
# the files: python3 bench/table.py OUTDIR/after-*.json --before OUTDIR/before-*.json
set -eu
if [ $# -lt 5 ]; then
    sed -n '2,17p' "$0"
    exit 2
fi
before=$(cd "$1" && pwd)
after=$(cd "$2" && pwd)
program=$3
core=$4
out=$5
shift 5
mkdir -p "$out"
placements="0:0 1024:0 2048:0 3072:0 0:2048 1024:2048 2048:2048 3072:2048"
for side in before after; do
    if [ "$side" = before ]; then build=$before; else build=$after; fi
    dir="$build/bench/CMakeFiles/$program.dir"
    for p in $placements; do
        text=${p%%:*}
        data=${p##*:}
        pad="$out/pad-$text-$data.o"
        if [ ! -f "$pad" ]; then
            printf '%s\n' \
                "asm(\".text\\n.globl bench_placement_text\\nbench_placement_text:\\n.skip $text + 1\\n\");" \
                "alignas(64) char bench_placement_data[$data + 1] = {1};" > "$out/pad-$text-$data.cpp"
            c++ -c -O2 "$out/pad-$text-$data.cpp" -o "$pad"
        fi
        # The program's own link line, the padding object after its main
        # object, the output renamed.
        (cd "$build/bench" && sh -c "$(sed -e "s#\\(CMakeFiles/$program.dir/[^ ]*\\.o\\)#\\1 $pad#" \
            -e "s# -o $program # -o $out/$program-$side-$text-$data #" "$dir/link.txt")")
    done
done
for p in $placements; do
    text=${p%%:*}
    data=${p##*:}
    for side in before after; do
        taskset -c "$core" "$out/$program-$side-$text-$data" --benchmark_repetitions=3 \
            --benchmark_out="$out/$side-$text-$data.json" --benchmark_out_format=json "$@" >/dev/null 2>&1
    done
done
python3 "$(dirname "$0")/table.py" "$out"/after-*.json --before "$out"/before-*.json
