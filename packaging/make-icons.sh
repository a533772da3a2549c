#!/usr/bin/env bash
# Makes the desktop icons under packaging/icons/ (and the web page's, 192 and
# 512 pixels, which build-web.sh copies) from a frame of the demo:
# frame 119 of a headless run (the flag and the cube side by side), cut to
# a square around both and scaled in linear light to each icon size.  The
# PNGs are committed, so a build needs neither ImageMagick nor this script;
# run it again (after building build/softbody) when the picture should
# change.  Metadata is stripped, so the same frame gives the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/softbody}
[ -x "$exe" ] || { echo "make-icons: $exe not built (cmake --build --preset default --target softbody)"; exit 1; }
command -v convert >/dev/null || { echo "make-icons: needs ImageMagick's convert (apt-get install imagemagick)"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$exe" --headless --frames 120 --screenshot "119:$tmp/frame.png" >/dev/null
# The frame is 320x200; the flagpole and the cube lie within x 22-184,
# y 22-156, so a 176-pixel square from (15, 1) holds both.
convert "$tmp/frame.png" -crop 176x176+15+1 +repage "$tmp/square.png"
for size in 32 48 64 128 192 512; do
  convert "$tmp/square.png" -colorspace RGB -resize "${size}x${size}" -colorspace sRGB \
    -strip -define png:exclude-chunks=date,time "packaging/icons/softbody-$size.png"
  echo "packaging/icons/softbody-$size.png"
done
