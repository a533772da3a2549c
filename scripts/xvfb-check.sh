#!/usr/bin/env bash
# Runs softbody in a real X window under Xvfb for a few seconds and checks
# what a person at the screen would see:
#  - two screenshots of the window taken from the X server (xwd), one after
#    the other, hold the wireframe's colour (entry 100 of data/da.PAL) and
#    differ: the scene moves;
#  - mouse motion injected through the X server (xdotool) moves the cube:
#    the state after the run differs from a headless run of the same frames,
#    which a window run without input matches exactly;
#  - Esc pressed through the X server, and Ctrl+C (SIGINT) from the
#    terminal, each end a run with the statistics;
#  - the printed frame rate at the default --fps 70 is within 5 % of 70, and
#    is the printed frame count over the printed clicks.
#
#   scripts/xvfb-check.sh             the check (about 5 s of demo)
#   scripts/xvfb-check.sh --measure   also 10 s under /usr/bin/time: CPU use
#                                     and the printed frame rate at --fps 70
# softbody is built with the default preset into build/; the screenshots are
# left in build/xvfb-check/ (window.png, window2.png).
#
# Nothing here sleeps for a fixed time to let something happen: every wait
# polls for its condition (the display reported, the window on the screen
# and drawn, a new frame, the process gone) and fails with a message naming
# the condition when its time runs out.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
measure=0
[ "${1:-}" = "--measure" ] && measure=1

bash scripts/ensure-packages.sh scripts/packages.txt scripts/packages-ci.txt
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target softbody >/dev/null
softbody=build/softbody
out=build/xvfb-check
rm -rf "$out"
mkdir -p "$out"

fail() { echo "xvfb-check: $*"; exit 1; }

# Microseconds on the shell's own clock.
now_us() { echo "${EPOCHREALTIME/./}"; }

# wait_until SECONDS WHAT COMMAND...: runs COMMAND every 20 ms until it
# succeeds, and fails the check naming WHAT once SECONDS have gone by.
wait_until() {
  local limit=$1 what=$2
  shift 2
  local deadline=$(($(now_us) + limit * 1000000))
  until "$@"; do
    [ "$(now_us)" -lt "$deadline" ] || fail "timed out after $limit s waiting for $what"
    sleep 0.02
  done
}

demo_pid=
xvfb_pid=
cleanup() {
  # Either may have ended already: nothing here may stop the rest.
  set +e
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
}
trap cleanup EXIT

# Xvfb chooses a free display itself and writes its number, followed by a
# newline, to the descriptor -displayfd names once it accepts connections.
exec {display_fd}>"$out/display"
Xvfb -displayfd "$display_fd" -screen 0 1024x768x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {display_fd}>&-
display_reported() {
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    cat "$out/xvfb.log"
    fail "Xvfb ended before it reported a display"
  fi
  grep -qE '^[0-9]+$' "$out/display"
}
wait_until 20 "Xvfb to report its display" display_reported
export DISPLAY=":$(head -1 "$out/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
echo "xvfb-check: Xvfb on $DISPLAY"

# The spring colour as the window shows it: the DAC's 6 bits widened to 8.
want=$(od -An -j300 -N3 -tu1 data/da.PAL | awk '{ for (i = 1; i <= 3; i++) { v = $i; printf "%s%d", (i > 1 ? "," : ""), v * 4 + int(v / 16) } }')

# The demo's window, once it is mapped: its id in $window.
window=
window_shown() {
  kill -0 "$demo_pid" 2>/dev/null || fail "softbody ended before its window was shown"
  window=$(xdotool search --all --onlyvisible --pid "$demo_pid" --name '^softbody$' 2>/dev/null | head -1)
  [ -n "$window" ]
}
# The number of pixels of an image in the wireframe colour.
wireframe_pixels() {
  local n
  n=$(convert "$1" -format %c histogram:info:- | awk -v want="($want)" '
    { colour = $2; gsub(/ /, "", colour); if (colour == want) { sub(":", "", $1); print $1 } }')
  echo "${n:-0}"
}
# grab FILE: the window as the X server shows it, into FILE (xwd).
grab() {
  kill -0 "$demo_pid" 2>/dev/null || fail "softbody ended while its window was being watched"
  xwd -silent -id "$window" >"$1"
}
# The window has drawn the scene: a grab holds the wireframe's colour.
drawn() {
  grab "$1"
  [ "$(wireframe_pixels "xwd:$1")" -gt 100 ]
}
# A grab into $2 that differs from the one in $1: a new frame is up.
new_frame() {
  grab "$2"
  ! cmp -s "$1" "$2"
}
# frames_shown N NAME: N pictures after the one in NAME, each different from
# the one before.  Pacing holds the demo to 70 frames a second at most, so
# N new pictures take at least N / 70 s of its clock.
frames_shown() {
  local n=$1 name=$2 i
  grab "$out/$name-0.xwd"
  for ((i = 1; i <= n; ++i)); do
    wait_until 5 "frame $i of $n ($name)" new_frame "$out/$name-$((i - 1)).xwd" "$out/$name-$i.xwd"
  done
}
ended() { ! kill -0 "$demo_pid" 2>/dev/null; }
# finish SECONDS WHAT OUTPUT: waits for the demo to end and for its status,
# which must be 0; OUTPUT is shown when it is not.
finish() {
  wait_until "$1" "$2" ended
  local status=0
  wait "$demo_pid" || status=$?
  demo_pid=
  [ "$status" -eq 0 ] || { tail -c 2000 "$3"; fail "softbody ended with status $status ($2)"; }
}

# The printed statistics of a run's output: Frames, Clicks, rate.
frames_of() { sed -n 's/.*Frames: \([0-9]*\).*/\1/p' "$1"; }
clicks_of() { sed -n 's/.*Clicks: \([0-9]*\).*/\1/p' "$1"; }
rate_of() { sed -n 's/.*Frames Per Second: \([0-9.]*\).*/\1/p' "$1"; }

# 350 frames at 70 a second: 5 s.  The window is grabbed as soon as it has
# drawn the scene and again as soon as the picture changes; then the mouse
# moves, one step a frame.
"$softbody" --frames 350 --scale 2 --start-ticks 0 --dump "349:$out/window-state.txt" \
  >"$out/stdout.txt" 2>"$out/stderr.txt" &
demo_pid=$!
wait_until 20 "the softbody window to be shown" window_shown
wait_until 20 "the window to show the wireframe colour ($want)" drawn "$out/window.xwd"
wait_until 5 "the window's picture to change" new_frame "$out/window.xwd" "$out/window2.xwd"
previous=$out/window2.xwd
for step in 1 2 3 4 5; do
  xdotool mousemove_relative -- 40 0
  # The next step goes in once a new frame is up, so each lands in a frame
  # of its own.
  wait_until 5 "a frame after mouse step $step" new_frame "$previous" "$out/step$step.xwd"
  previous=$out/step$step.xwd
done
convert "xwd:$out/window.xwd" "$out/window.png"
convert "xwd:$out/window2.xwd" "$out/window2.png"
finish 60 "softbody to end after 350 frames" "$out/stderr.txt"

size=$(identify -format '%wx%h' "$out/window.png")
hits=$(wireframe_pixels "$out/window.png")
echo "xvfb-check: window $size, $out/window.png; pixels in the wireframe colour ($want): $hits"
[ "$size" = "640x400" ] || fail "expected a 640x400 window"
[ "$hits" -gt 100 ] || fail "the wireframe colour is not in the window"
cmp -s "$out/window.png" "$out/window2.png" && fail "the picture did not move between the two screenshots"
grep -q "Frames: 350" "$out/stdout.txt" || { tail -c 300 "$out/stdout.txt"; fail "no statistics for 350 frames"; }

# The frame rate.  The printed rate must be the printed frame count over
# the printed clicks at the program's 18.2 clicks a second; that holds
# however loaded the machine is.  Pacing never runs ahead of its slots, so a run is
# never faster than 70 a second beyond the one-tick rounding of the clicks
# (350 frames span about 91 ticks: 1.1 %), and 73.5 is a hard ceiling.  A
# busy machine can only make a run slower, so a rate below 66.5 gets one
# more run of 350 frames with nothing else going on beside it (no grabs, no
# xdotool), and only a second slow run fails: a pacer that sleeps too long
# is slow every time, a passing spike of load is not.
rate_checks() {
  local file=$1 frames clicks rate
  frames=$(frames_of "$file")
  clicks=$(clicks_of "$file")
  rate=$(rate_of "$file")
  [ -n "$frames" ] && [ -n "$clicks" ] && [ -n "$rate" ] || { tail -c 300 "$file"; fail "no frame statistics in $file"; }
  echo "xvfb-check: printed frame rate $rate ($frames frames over $clicks clicks)"
  awk -v f="$frames" -v c="$clicks" -v r="$rate" 'BEGIN {
      expected = f * 18.2 / c; d = r - expected; if (d < 0) d = -d; exit !(d < 0.001) }' \
    || fail "the printed rate $rate is not $frames frames over $clicks clicks"
  awk -v r="$rate" 'BEGIN { exit !(r <= 73.5) }' || fail "frame rate $rate is more than 5 % above 70: pacing ran ahead"
  awk -v r="$rate" 'BEGIN { exit !(r >= 66.5) }'
}
if ! rate_checks "$out/stdout.txt"; then
  echo "xvfb-check: below 66.5; one more run of 350 frames"
  "$softbody" --frames 350 --scale 2 >"$out/rate-retry.txt" 2>&1 &
  demo_pid=$!
  finish 60 "softbody to end the second run of 350 frames" "$out/rate-retry.txt"
  rate_checks "$out/rate-retry.txt" || fail "frame rate not within 5 % of 70, twice"
fi

# The same frames headless: without the mouse the states would be equal.
"$softbody" --headless --frames 350 --dump "349:$out/headless-state.txt" >/dev/null
# x of the cube's first point, from C hexadecimal floating point (bash's
# printf reads it).
cube_x() { printf '%f' "$(awk '$1 == 0 && $2 == 0 { print $3 }' "$1")"; }
moved=$(awk -v a="$(cube_x "$out/window-state.txt")" -v b="$(cube_x "$out/headless-state.txt")" \
  'BEGIN { d = a - b; if (d < 0) d = -d; print d }')
echo "xvfb-check: the mouse moved the cube's first point by $moved across"
awk -v d="$moved" 'BEGIN { exit !(d > 5) }' || fail "injected mouse motion did not move the cube"

# Esc through the X server ends a run that has no frame limit.  The key is
# pressed once the scene is drawn and 20 more frames are up (at least
# 0.28 s, five clicks: enough for every statistics line) and held until the
# process is gone, so the loop's test sees it down whatever the frame rate;
# only then is it let go.
"$softbody" --scale 1 >"$out/esc.txt" 2>&1 &
demo_pid=$!
wait_until 20 "the softbody window to be shown (Esc run)" window_shown
wait_until 20 "the window to show the wireframe colour (Esc run)" drawn "$out/esc.xwd"
frames_shown 20 esc
xdotool keydown Escape
wait_until 10 "Esc to end the run" ended
xdotool keyup Escape
finish 1 "the run ended by Esc" "$out/esc.txt"
grep -q "Shutting Down..." "$out/esc.txt" && grep -q "Frames Per Second: " "$out/esc.txt" \
  || fail "no statistics after Esc"
echo "xvfb-check: Esc ended the run: $(tail -c 200 "$out/esc.txt" | tr '\n' ' ' | sed 's/.*Shutting/Shutting/')"

# Ctrl+C in the terminal ends a run as Esc does.  A script's background job
# starts with SIGINT ignored; env gives it the default back, as a terminal
# would have it.  The signal goes, as Esc does, once the scene is drawn and
# 20 more frames are up.
env --default-signal=INT "$softbody" --scale 1 >"$out/sigint.txt" 2>&1 &
demo_pid=$!
wait_until 20 "the softbody window to be shown (SIGINT run)" window_shown
wait_until 20 "the window to show the wireframe colour (SIGINT run)" drawn "$out/sigint.xwd"
frames_shown 20 sigint
kill -INT "$demo_pid"
finish 10 "SIGINT to end the run" "$out/sigint.txt"
grep -q "Frames Per Second: " "$out/sigint.txt" || fail "no statistics after SIGINT"
echo "xvfb-check: SIGINT ended the run: $(tail -c 200 "$out/sigint.txt" | tr '\n' ' ' | sed 's/.*Shutting/Shutting/')"

if [ "$measure" -eq 1 ]; then
  /usr/bin/time -f "%e s elapsed, %U s user, %S s system, %P CPU" -o "$out/time.txt" \
    "$softbody" --frames 700 --fps 70 --scale 4 >"$out/measure.txt" 2>&1
  echo "xvfb-check: 700 frames at --fps 70, scale 4: $(cat "$out/time.txt")"
  echo "xvfb-check: printed $(sed -n 's/.*\(Frames Per Second: [0-9.]*\).*/\1/p' "$out/measure.txt")"
fi
echo "xvfb-check: passed"
