#!/usr/bin/env bash
# Builds the web page: installs what is missing (scripts/packages-web.txt),
# builds the wasm preset (clang-14 for wasm32-wasi) into OUT (default
# build-web/), and puts a static site in OUT/site/: index.html, the page's
# scripts, style, manifest and service worker (web/), the keymap.js the
# build writes from the PC key table, softbody-web.wasm, the icons and the
# demo's data files; the service worker is given the list of the site's
# files and their hash, its cache's name.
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
cp web/*.html web/*.css web/*.js web/*.webmanifest "$site/"
cp "$out/softbody-web.wasm" "$out/keymap.js" "$site/"
for size in 32 192 512; do
  cp "packaging/icons/softbody-$size.png" "$site/icon-$size.png"
done
# shellcheck disable=SC2046 # one name a line, none with a space
cp $(bash scripts/demo-files.sh data) "$site/data/"
# The toolkit's examples as pages of their own (softkit_add_web_page puts
# each in OUT/pages/), their index, and the toolkit's documents.
mkdir -p "$site/examples"
cp -r "$out"/pages/* "$site/examples/"
cp web/kit/examples.html "$site/examples/index.html"
/usr/bin/python3 scripts/render-docs.py "$site/docs"
files=$(cd "$site" && find . -type f ! -name sw.js | sed 's|^\./||' | LC_ALL=C sort)
# shellcheck disable=SC2086 # one name a line, none with a space
version=$(cd "$site" && cat $files | sha256sum | cut -c1-16)
list=$(printf "'%s', " $files)
sed -i "s|^const VERSION = 'unbuilt';|const VERSION = '$version';|; s|^const FILES = \[/\* the site's files \*/\];|const FILES = [${list%, }];|" "$site/sw.js"
grep -q "^const VERSION = '$version';" "$site/sw.js" || { echo "build-web: could not write the file list into sw.js"; exit 1; }
echo "build-web: $site/ ($(stat -c %s "$site/softbody-web.wasm") bytes of module)"
