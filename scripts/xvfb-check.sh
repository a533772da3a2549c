#!/usr/bin/env bash
# Runs softbody in a real X window under Xvfb for a few seconds and checks
# what a person at the screen would see:
#  - two screenshots of the window taken from the X server (xwd), half a
#    second apart, hold the wireframe's colour (entry 100 of data/da.PAL)
#    and differ: the scene moves;
#  - mouse motion injected through the X server (xdotool) moves the cube:
#    the state after the run differs from a headless run of the same frames,
#    which a window run without input matches exactly;
#  - Esc pressed through the X server, and Ctrl+C (SIGINT) from the
#    terminal, each end a run with the statistics;
#  - the printed frame rate at the default --fps 70 is within 5 % of 70.
#
#   scripts/xvfb-check.sh             the check (about 5 s of demo)
#   scripts/xvfb-check.sh --measure   also 10 s under /usr/bin/time: CPU use
#                                     and the printed frame rate at --fps 70
# The screenshot is left in <build>/xvfb-check/window.png; the build
# directory is build/ unless SOFTBODY_BUILD_DIR names another.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
build=${SOFTBODY_BUILD_DIR:-build}
measure=0
[ "${1:-}" = "--measure" ] && measure=1

bash scripts/ensure-packages.sh scripts/packages.txt scripts/packages-ci.txt
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target softbody >/dev/null
out=$build/xvfb-check
rm -rf "$out"
mkdir -p "$out"

# A display number nobody uses.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
demo_pid=
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done
[ -e "/tmp/.X11-unix/X$display" ] || { echo "xvfb-check: Xvfb did not start"; cat "$out/xvfb.log"; exit 1; }
export DISPLAY=":$display"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# The spring colour as the window shows it: the DAC's 6 bits widened to 8.
want=$(od -An -j300 -N3 -tu1 data/da.PAL | awk '{ for (i = 1; i <= 3; i++) { v = $i; printf "%s%d", (i > 1 ? "," : ""), v * 4 + int(v / 16) } }')

fail() { echo "xvfb-check: $*"; exit 1; }

# 350 frames at 70 a second: 5 s.  The window is grabbed after 2 and 2.5 s,
# then the mouse moves.
"$build/softbody" --frames 350 --scale 2 --start-ticks 0 --dump "349:$out/window-state.txt" \
  >"$out/stdout.txt" 2>"$out/stderr.txt" &
demo_pid=$!
sleep 2
xwd -silent -name softbody >"$out/window.xwd"
sleep 0.5
xwd -silent -name softbody >"$out/window2.xwd"
for _ in 1 2 3 4 5; do
  xdotool mousemove_relative -- 40 0
  sleep 0.05
done
convert "xwd:$out/window.xwd" "$out/window.png"
convert "xwd:$out/window2.xwd" "$out/window2.png"
status=0
wait "$demo_pid" || status=$?
demo_pid=
[ "$status" -eq 0 ] || { cat "$out/stderr.txt"; fail "softbody ended with status $status"; }

size=$(identify -format '%wx%h' "$out/window.png")
hits=$(convert "$out/window.png" -format %c histogram:info:- | awk -v want="($want)" '
  { colour = $2; gsub(/ /, "", colour); if (colour == want) { sub(":", "", $1); print $1 } }')
echo "xvfb-check: window $size, $out/window.png; pixels in the wireframe colour ($want): ${hits:-0}"
[ "$size" = "640x400" ] || fail "expected a 640x400 window"
[ "${hits:-0}" -gt 100 ] || fail "the wireframe colour is not in the window"
cmp -s "$out/window.png" "$out/window2.png" && fail "the picture did not move between the two screenshots"
grep -q "Frames: 350" "$out/stdout.txt" || { tail -c 300 "$out/stdout.txt"; fail "no statistics for 350 frames"; }
rate=$(sed -n 's/.*Frames Per Second: \([0-9.]*\).*/\1/p' "$out/stdout.txt")
echo "xvfb-check: printed frame rate $rate"
awk -v r="$rate" 'BEGIN { exit !(r >= 66.5 && r <= 73.5) }' || fail "frame rate not within 5 % of 70"

# The same frames headless: without the mouse the states would be equal.
"$build/softbody" --headless --frames 350 --dump "349:$out/headless-state.txt" >/dev/null
# x of the cube's first point, from C hexadecimal floating point (bash's
# printf reads it).
cube_x() { printf '%f' "$(awk '$1 == 0 && $2 == 0 { print $3 }' "$1")"; }
moved=$(awk -v a="$(cube_x "$out/window-state.txt")" -v b="$(cube_x "$out/headless-state.txt")" \
  'BEGIN { d = a - b; if (d < 0) d = -d; print d }')
echo "xvfb-check: the mouse moved the cube's first point by $moved across"
awk -v d="$moved" 'BEGIN { exit !(d > 5) }' || fail "injected mouse motion did not move the cube"

# Esc through the X server ends a run that has no frame limit.
"$build/softbody" --scale 1 >"$out/esc.txt" 2>&1 &
demo_pid=$!
sleep 1.5
xdotool keydown Escape
sleep 0.2
xdotool keyup Escape
for _ in $(seq 50); do
  kill -0 "$demo_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$demo_pid" 2>/dev/null && fail "Esc did not end the run"
wait "$demo_pid" || fail "the run ended by Esc failed"
demo_pid=
grep -q "Shutting Down..." "$out/esc.txt" && grep -q "Frames Per Second: " "$out/esc.txt" \
  || fail "no statistics after Esc"
echo "xvfb-check: Esc ended the run: $(tail -c 200 "$out/esc.txt" | tr '\n' ' ' | sed 's/.*Shutting/Shutting/')"

# Ctrl+C in the terminal ends a run as Esc does.  A script's background job
# starts with SIGINT ignored; env gives it the default back, as a terminal
# would have it.
env --default-signal=INT "$build/softbody" --scale 1 >"$out/sigint.txt" 2>&1 &
demo_pid=$!
sleep 1.5
kill -INT "$demo_pid"
wait "$demo_pid" || fail "the run ended by SIGINT failed"
demo_pid=
grep -q "Frames Per Second: " "$out/sigint.txt" || fail "no statistics after SIGINT"
echo "xvfb-check: SIGINT ended the run: $(tail -c 200 "$out/sigint.txt" | tr '\n' ' ' | sed 's/.*Shutting/Shutting/')"

if [ "$measure" -eq 1 ]; then
  /usr/bin/time -f "%e s elapsed, %U s user, %S s system, %P CPU" -o "$out/time.txt" \
    "$build/softbody" --frames 700 --fps 70 --scale 4 >"$out/measure.txt" 2>&1
  echo "xvfb-check: 700 frames at --fps 70, scale 4: $(cat "$out/time.txt")"
  echo "xvfb-check: printed $(sed -n 's/.*\(Frames Per Second: [0-9.]*\).*/\1/p' "$out/measure.txt")"
fi
echo "xvfb-check: passed"
