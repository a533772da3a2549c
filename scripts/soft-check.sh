#!/usr/bin/env bash
# The demo with extended precision in software (the soft-extended preset)
# against the x87: the pinned run, the committed recordings replayed with
# every check equal (tests/app/recordings) and the software type's own tests
# in that build, then a 20,000-frame scripted run whose dumps must equal the
# native build's byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(bash scripts/jobs.sh)
bash scripts/ensure-packages.sh scripts/packages.txt
cmake --preset default >/dev/null
cmake --build --preset default -j"$jobs" --target softbody
cmake --preset soft-extended >/dev/null
cmake --build --preset soft-extended -j"$jobs" --target softbody test_app test_util
ctest --preset soft-extended -R 'Pinned|SoftExtended|Recordings' -j"$jobs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash scripts/compare-runs.sh 20000 "0 1 999 4999 9999 14999 19999" "$work" \
  build/softbody -- build-soft-extended/softbody
