#!/usr/bin/env bash
# Makes the committed recordings of tests/app/recordings/ with the native
# headless program (default build/softbody): each run from its own start
# ticks and input script, recorded with --record.  The same program gives
# the same files byte for byte; a change that alters the numbers or the
# recording format makes them anew (say why in the commit).
#   bash scripts/make-recordings.sh [SOFTBODY]
# Also writes planted/pushes-one-bit.rec: pushes.rec with one bit of one
# recorded event flipped, which every replay must find diverging at the
# first check after that event (frame 70).
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/softbody}
out=tests/app/recordings
[ -x "$exe" ] || { echo "make-recordings: $exe is not a program (build it: cmake --build --preset default --target softbody)"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/planted"

# record NAME START_TICKS FRAMES: the input script on standard input.
record() {
  local name=$1 ticks=$2 frames=$3
  cat >"$work/$name.input"
  "$exe" --headless --data data --start-ticks "$ticks" --frames "$frames" \
    --input "$work/$name.input" --record "$out/$name.rec" >/dev/null
  echo "make-recordings: $out/$name.rec ($frames frames from tick $ticks, $(grep -c '^check ' "$out/$name.rec") checks)"
}

# Across midnight: the BIOS count wraps at 0x1800B0 ticks a day; the run
# starts 90 ticks (about 4.9 s, 346 frames) before it and goes on 10 s
# past it, pushed and the camera moved on both sides of the wrap.
record midnight $((0x1800B0 - 90)) 1050 <<'EOF'
10 mouse 0 -60
150 key kp_minus down
170 key kp_minus up
300 buttons 1
330 mouse 45 20
340 mouse -15 35
346 key grey_left down
350 buttons 0
360 key grey_left up
400 mouse -80 -10
700 key up down
760 key up up
900 buttons 2
905 mouse 0 90
960 buttons 0
EOF

# Heavy pushes: the mickey counters' extremes and every button mask, held
# and changed while the cube flies, and two camera keys held among them.
record pushes 31337 1400 <<'EOF'
0 buttons 1
2 mouse 32767 0
3 mouse 0 -32768
4 mouse -32768 32767
20 buttons 3
21 mouse 20000 -20000
22 mouse 20000 -20000
40 buttons 7
41 mouse -30000 -30000
60 buttons 0
61 key kp_plus down
62 mouse 12000 12000
90 key kp_plus up
200 buttons 5
201 mouse -32768 -32768
202 mouse -32768 -32768
203 mouse 32767 32767
300 buttons 6
301 mouse 5000 -25000
400 buttons 4
500 buttons 2
501 mouse 0 32767
600 buttons 0
700 mouse 32767 -32768
701 mouse 32767 -32768
702 mouse 32767 -32768
800 buttons 7
801 mouse -20000 10000
900 buttons 0
1000 key grey_down down
1001 mouse 30000 0
1100 key grey_down up
1200 buttons 1
1201 mouse -32768 0
1300 buttons 0
EOF

# Long-ish: a minute of the comparison runs' input (scripts/long-input.sh),
# an event every few frames.
bash scripts/long-input.sh 4200 | record long 654321 4200

# One bit of the first recorded event of frame 21 flipped (20000 is 4e20h,
# 20001 4e21h).
sed '0,/^21 mouse 20000 -20000$/s//21 mouse 20001 -20000/' "$out/pushes.rec" >"$out/planted/pushes-one-bit.rec"
cmp -s "$out/pushes.rec" "$out/planted/pushes-one-bit.rec" &&
  { echo "make-recordings: pushes.rec holds no '21 mouse 20000 -20000' to flip"; exit 1; }
echo "make-recordings: $out/planted/pushes-one-bit.rec"
