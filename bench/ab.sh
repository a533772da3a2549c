#!/bin/sh
# Runs one benchmark program from two builds in turn, ROUNDS times each,
# pinned to one core, one JSON file a process, and prints the tables:
# before against after, and the after build's ours/peers/ratio table.
#
#   bench/ab.sh BEFORE_BUILD AFTER_BUILD PROGRAM ROUNDS CORE OUTDIR [benchmark flags...]
#   bench/ab.sh /tmp/speed-before/build build-speed bench_sprites 5 3 /tmp/ab-sprites
#
# Alternating the two programs spreads whatever else the machine is doing
# over both; the per-process spread in the tables shows how much one
# process differs from the next.
set -eu
if [ $# -lt 6 ]; then
    sed -n '2,12p' "$0"
    exit 2
fi
before=$1
after=$2
program=$3
rounds=$4
core=$5
out=$6
shift 6
here=$(dirname "$0")
mkdir -p "$out"
i=1
while [ "$i" -le "$rounds" ]; do
    for side in before after; do
        if [ "$side" = before ]; then build=$before; else build=$after; fi
        taskset -c "$core" "$build/bench/$program" --benchmark_repetitions=3 \
            --benchmark_out="$out/$side-$i.json" --benchmark_out_format=json "$@" >/dev/null 2>&1
    done
    i=$((i + 1))
done
python3 "$here/table.py" "$out"/after-*.json --before "$out"/before-*.json
echo
python3 "$here/table.py" "$out"/after-*.json
