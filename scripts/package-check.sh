#!/usr/bin/env bash
# Builds the Debian package (the release preset, into build-release/, then
# cpack -G DEB) and tries it: its file list and control fields, then the
# package unpacked into a temporary root, where the installed softbody runs
# headless from another directory, bmaptool prints its usage, and the manual
# pages, desktop entry and icons are checked.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(bash scripts/jobs.sh)
bash scripts/ensure-packages.sh scripts/packages.txt scripts/packages-ci.txt

fail() { echo "package-check: $*"; exit 1; }

cmake --preset release >/dev/null
# cpack installs the build tree, and with the Makefile generators the
# install first builds every target (its preinstall step), one job at a
# time: build them all here in parallel, so that step finds nothing to do.
# softbody, bmaptool and the gzipped manual pages are what the package needs.
cmake --build --preset release -j"$jobs"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-release/CMakeCache.txt)
[ -n "$version" ] || fail "no project version in build-release/CMakeCache.txt"
deb=softbody_${version}_$(dpkg --print-architecture).deb
rm -f build-release/softbody_*.deb
(cd build-release && cpack -G DEB >/dev/null) || fail "cpack -G DEB failed"
[ -f "build-release/$deb" ] || fail "cpack made no build-release/$deb"
deb=build-release/$deb
echo "=== $deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- the files ----------------------------------------------------------------
dpkg-deb -c "$deb" | tee "$work/contents"
awk '{print $6}' "$work/contents" | sed 's|^\./|/|; s|/$||' >"$work/paths"
# shellcheck disable=SC2046 # one name a line, none with a space
for path in /usr/bin/softbody /usr/bin/bmaptool \
    $(bash scripts/demo-files.sh /usr/share/softbody) \
    /usr/share/man/man6/softbody.6.gz /usr/share/man/man1/bmaptool.1.gz \
    /usr/share/applications/softbody.desktop \
    /usr/share/icons/hicolor/64x64/apps/softbody.png \
    /usr/share/doc/softbody/copyright; do
  grep -qx "$path" "$work/paths" || fail "$path is not in the package"
done
# Only the program: none of the toolkit's libraries, headers or CMake files.
if grep -E '^/usr/(include|lib)(/|$)|\.a$' "$work/paths"; then
  fail "the package holds files of the toolkit (above)"
fi

# --- the control fields -------------------------------------------------------
dpkg-deb -I "$deb" | tee "$work/info"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = softbody ] || fail "Package is '$(field Package)', not softbody"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)', not games"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
# FFmpeg's libraries too: packages.txt brings them, so the build has the
# video captures.
for lib in libsdl2 libpng libgif libavcodec libavformat libswscale; do
  grep -q "$lib" <<<"$depends" || fail "Depends ($depends) does not name $lib"
done

# --- installed into a temporary root --------------------------------------------
root=$work/root
dpkg -x "$deb" "$root"
mkdir "$work/elsewhere"
cd "$work/elsewhere"

# No --data: the installed program finds share/softbody beside its bin/.
status=0
"$root/usr/bin/softbody" --headless --frames 30 \
  --screenshot "29:shot.png" >"$work/stdout" 2>"$work/stderr" || status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/stderr"
  fail "the installed softbody ended with status $status"
fi
tail -c 200 "$work/stdout" | tail -n 3
echo
tail -n 1 "$work/stdout" | grep -q '^Frames Per Second: ' \
  || fail "the installed softbody's output does not end with the frame statistics"
[ "$(head -c 8 shot.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] \
  || fail "the installed softbody wrote no PNG screenshot"

status=0
"$root/usr/bin/bmaptool" >"$work/stdout" 2>"$work/stderr" || status=$?
cat "$work/stderr"
[ "$status" -eq 2 ] || fail "bmaptool with no arguments ended with status $status, not 2"
grep -q '^bmaptool: usage: bmaptool list BANK' "$work/stderr" || fail "bmaptool printed no usage line"

# --- manual pages, desktop entry, icons ---------------------------------------
for page in man6/softbody.6 man1/bmaptool.1; do
  gz=$root/usr/share/man/$page.gz
  gzip -t "$gz" || fail "$page.gz is not gzipped"
  zcat "$gz" | head -n 3
  zcat "$gz" | grep -q '^\.TH ' || fail "$page.gz has no .TH line"
  MANWIDTH=80 man -l "$gz" 2>"$work/man-errors" >"$work/man-page" || fail "man -l $page.gz failed"
  [ -s "$work/man-errors" ] && { cat "$work/man-errors"; fail "man -l $page.gz warned"; }
  grep -q '^NAME' "$work/man-page" || fail "man -l $page.gz shows no NAME section"
  lexgrog "$gz" || fail "lexgrog finds no NAME line in $page.gz"
  mandoc -Tlint -W warning "$gz" || fail "mandoc -Tlint warns about $page.gz"
done
desktop-file-validate "$root/usr/share/applications/softbody.desktop" || fail "the desktop entry is not valid"
for icon in "$root"/usr/share/icons/hicolor/*/apps/softbody.png; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  read -r w h < <(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3 * 256 + $4, $7 * 256 + $8}')
  [ "${w}x${h}" = "$size" ] || fail "$icon is ${w}x${h}, not $size"
done
grep -q '^MIT License' "$root/usr/share/doc/softbody/copyright" || fail "no licence in the package"

echo "package-check: $deb is good"
