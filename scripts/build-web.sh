#!/usr/bin/env bash
# Builds the web page: installs what is missing (scripts/packages-web.txt),
# builds the wasm preset (clang-14 for wasm32-wasi) into OUT (default
# build-web/), and puts a static site in OUT/site/: index.html, the page's
# scripts and style, the keymap.js the build writes from the PC key table,
# softbody-web.wasm and the demo's data files.
#   bash scripts/build-web.sh [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(bash scripts/jobs.sh)
out=${1:-build-web}
bash scripts/ensure-packages.sh scripts/packages-web.txt
cmake --preset wasm -B "$out" >/dev/null
cmake --build "$out" -j"$jobs"

site=$out/site
rm -rf "$site"
mkdir -p "$site/data"
cp web/index.html web/style.css web/softbody.js web/wasi.js web/png.js "$site/"
cp "$out/softbody-web.wasm" "$out/keymap.js" "$site/"
# shellcheck disable=SC2046 # one name a line, none with a space
cp $(bash scripts/demo-files.sh data) "$site/data/"
echo "build-web: $site/ ($(stat -c %s "$site/softbody-web.wasm") bytes of module)"
