#!/usr/bin/env bash
# A 1,000-frame headless run of the demo under valgrind's memcheck: any
# invalid read or write or use of an uninitialised value fails it.  The
# blocks the program never frees on purpose (bodies, back buffer) are
# reported as still reachable and are fine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh scripts/packages-checks.txt
[ -x build/softbody ] || cmake --build build -j"$(nproc)" --target softbody
out=$(mktemp -d)
valgrind --tool=memcheck --error-exitcode=3 --track-origins=yes --errors-for-leak-kinds=definite \
  ./build/softbody --headless --frames 1000 --screenshot "999:$out/last.png" >"$out/stdout" 2>"$out/valgrind"
grep -E "ERROR SUMMARY|definitely lost|still reachable" "$out/valgrind"
tail -3 "$out/stdout"; echo
rm -rf "$out"
