#!/usr/bin/env bash
# The web page's checks: the module under Node's own WASI and the page in
# Debian's Chromium (headless, driven by playwright-core as pinned in
# tests/web/package-lock.json), each held to the native headless run built
# with the default preset: dumps byte for byte, pixels exactly, the
# program's text; the committed recordings (tests/app/recordings) replayed
# with every check equal in both; the bound on the events kept and memory
# that runs out; then pacing, the mouse, the keyboard and the ends of a run
# in the page; then the page on every device (page_devices.test.mjs): its
# layout at four sizes, touch, a gamepad, Esc and Pause, the help, axe-core's
# accessibility check, offline after one visit, ?embed; recordings in the
# page (page_recordings.test.mjs): its own verified by the native --replay,
# native ones opened and viewed, replay links, Take over, going on after a
# reload, APNG against the native screenshots; last the native
# program's captures read by Chromium's own decoders (capture.test.mjs).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(bash scripts/jobs.sh)
bash scripts/ensure-packages.sh scripts/packages.txt scripts/packages-web.txt scripts/packages-web-checks.txt
command -v npm >/dev/null || {
  echo "web-check: npm is missing (Debian: sudo apt-get install npm)"
  exit 1
}

cmake --preset default >/dev/null
cmake --build --preset default -j"$jobs" --target softbody picture_example sprites_example
bash scripts/build-web.sh build-web

module=build-web/site/softbody-web.wasm
target=$((150 * 1024))
size=$(stat -c %s "$module")
echo "web-check: $module is $size bytes (target $target)"
if [ "$size" -gt "$target" ]; then
  echo "web-check: the module is over its size target: $size bytes, at most $target"
  exit 1
fi

(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
export SOFTBODY_EXE=$PWD/build/softbody
export SOFTBODY_SITE=$PWD/build-web/site
export SOFTBODY_DATA=$PWD/data
export SOFTBODY_CHROMIUM=/usr/bin/chromium
export SOFTKIT_EXAMPLES=$PWD/build/examples

echo "--- the module under node:wasi against the native run"
(cd tests/web && node --no-warnings --test wasi_check.test.mjs)
echo "--- the page in Chromium"
(cd tests/web && node --test --test-concurrency=1 page.test.mjs)
echo "--- the toolkit's examples as pages in Chromium against their native runs"
(cd tests/web && node --test --test-concurrency=1 examples.test.mjs)
echo "--- the page on phones, tablets and desktops"
(cd tests/web && node --test --test-concurrency=1 page_devices.test.mjs)
echo "--- recordings and replay links in the page"
(cd tests/web && node --test --test-concurrency=1 page_recordings.test.mjs)
echo "--- the native captures in Chromium (animated PNG through ImageDecoder, WebM in a video element)"
(cd tests/web && node --test --test-concurrency=1 capture.test.mjs)
