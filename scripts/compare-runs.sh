#!/usr/bin/env bash
# Runs two softbody commands on the same scripted input and compares their
# state dumps at the given frames byte for byte.
#   scripts/compare-runs.sh FRAMES "AT..." WORKDIR CMD_A -- CMD_B
# CMD_A and CMD_B are full command lines (an emulator in front is fine);
# both get --headless --frames FRAMES --input SCRIPT --dump N:FILE for each
# frame N.  Exits 1 on the first difference, naming the frame.
set -euo pipefail
frames=$1
at=$2
work=$3
shift 3
a=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do a+=("$1"); shift; done
[ "${1:-}" = "--" ] || { echo "compare-runs: expected -- between the two commands" >&2; exit 2; }
shift
b=("$@")
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$work/a" "$work/b"
bash "$here/scripts/long-input.sh" "$frames" >"$work/input.txt"
for side in a b; do
  args=(--headless --frames "$frames" --data "$here/data" --input "$work/input.txt")
  for n in $at; do args+=(--dump "$n:$work/$side/frame_$n.dump"); done
  if [ $side = a ]; then cmd=("${a[@]}"); else cmd=("${b[@]}"); fi
  "${cmd[@]}" "${args[@]}" >"$work/$side/stdout"
done
for n in $at; do
  if ! cmp -s "$work/a/frame_$n.dump" "$work/b/frame_$n.dump"; then
    echo "compare-runs: the dumps differ at frame $n ($work/a/frame_$n.dump, $work/b/frame_$n.dump)"
    diff "$work/a/frame_$n.dump" "$work/b/frame_$n.dump" | head -5
    exit 1
  fi
done
cmp -s "$work/a/stdout" "$work/b/stdout" || { echo "compare-runs: standard output differs"; exit 1; }
echo "compare-runs: $frames frames, dumps at $at identical, standard output identical"
