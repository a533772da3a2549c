#!/usr/bin/env bash
# Prints an input script of FRAMES frames (default 20000) for long
# comparison runs: pushes of every size and direction, the camera keys
# (plain and grey) held and released, buttons; the same text every time.
#   scripts/long-input.sh 5000 > run.txt
set -euo pipefail
frames=${1:-20000}
awk -v frames="$frames" 'BEGIN {
  seed = 12345
  for (f = 0; f < frames; f += 3) {
    seed = (seed * 1103515245 + 12345) % 2147483648
    r = int(seed / 65536) % 32768
    if (r % 4 != 3) {
      printf "%d mouse %d %d\n", f, (r % 61) - 30, (int(r / 61) % 41) - 20
    }
    if (f % 600 == 0) {
      split("up down kp_plus kp_minus grey_up grey_down", keys, " ")
      k = keys[int(f / 600) % 6 + 1]
      printf "%d key %s down\n", f, k
      printf "%d key %s up\n", f + 40 + r % 50, k
    }
    if (f % 997 == 0) {
      printf "%d buttons %d\n", f, r % 8
    }
    if (f % 2501 == 0) {
      printf "%d mouse %d %d\n", f, (r % 801) - 400, (int(r / 7) % 601) - 300
    }
  }
}' | sort -n -s -k1,1
