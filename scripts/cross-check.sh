#!/usr/bin/env bash
# The headless program built for 64-bit ARM (aarch64 preset: Debian's
# cross compiler, static, no PNG, GIF or window) and run under
# qemu-aarch64-static, against the native x86 build: 5,000 scripted frames,
# dumps compared byte for byte, and the committed recordings replayed with
# every check equal (tests/app/recordings).  On aarch64 long double is a
# 128-bit format, so this is the software Extended meeting the x87.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(bash scripts/jobs.sh)
bash scripts/ensure-packages.sh scripts/packages.txt scripts/packages-cross.txt
cmake --preset default >/dev/null
cmake --build --preset default -j"$jobs" --target softbody
cmake --preset aarch64 >/dev/null
cmake --build --preset aarch64 -j"$jobs" --target softbody
file build-aarch64/softbody | grep -q 'ARM aarch64' || { echo "cross-check: build-aarch64/softbody is not an aarch64 program"; exit 1; }
qemu-aarch64-static build-aarch64/softbody --version
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash scripts/compare-runs.sh 5000 "0 1 60 299 1000 2499 4999" "$work" \
  build/softbody -- qemu-aarch64-static build-aarch64/softbody
bash scripts/replay-recordings.sh -- qemu-aarch64-static build-aarch64/softbody
