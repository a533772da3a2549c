#!/usr/bin/env bash
# A 1,000-frame headless run of the demo under valgrind's memcheck: any
# invalid read or write or use of an uninitialised value fails it.  The
# blocks the program never frees on purpose (bodies, back buffer) are
# reported as still reachable and are fine.
#
# softbody is built first (the default preset, into build/), so the run is
# always of the sources as they are now.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(bash scripts/jobs.sh)
bash scripts/ensure-packages.sh scripts/packages.txt scripts/packages-checks.txt
[ -f build/CMakeCache.txt ] || cmake --preset default >/dev/null
cmake --build --preset default -j"$jobs" --target softbody
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
valgrind --tool=memcheck --error-exitcode=3 --track-origins=yes --errors-for-leak-kinds=definite \
  ./build/softbody --headless --frames 1000 --screenshot "999:$out/last.png" >"$out/stdout" 2>"$out/valgrind" \
  || status=$?
if [ "$status" -ne 0 ]; then
  tail -60 "$out/valgrind"
  echo "memcheck: softbody under valgrind ended with status $status"
  exit 1
fi
grep -E "ERROR SUMMARY|definitely lost|still reachable" "$out/valgrind"
tail -3 "$out/stdout"; echo
