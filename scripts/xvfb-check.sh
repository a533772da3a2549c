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
#  - the mouse: captured on start (the pointer cannot leave the window, the
#    title says Ctrl+F10 releases it), released by Ctrl+F10 (the pointer
#    goes anywhere on the screen, the title says a click captures it) and
#    captured again by a click in the window;
#  - a quick tap of Esc (press and release sent together) ends a run;
#  - a window resized to 1000x700 shows the frame at scale 3, centred on
#    black; Pause stops the picture and the title says so, the process
#    sleeps, F12 still saves the frame and it is exactly what the window
#    shows; Pause again goes on; Esc while paused ends the run;
#  - fullscreen with no window manager covers the screen and shows the
#    frame at scale 3 centred, exactly as F12 saves it;
#  - the printed frame rate at the default --fps 70 is within 5 % of 70, and
#    is the printed frame count over the printed clicks.
#
#   scripts/xvfb-check.sh             the check (about 10 s)
#   scripts/xvfb-check.sh --measure   also 10 s under /usr/bin/time: CPU use
#                                     and the printed frame rate at --fps 70
# softbody is built with the default preset into build/ (or in
# $XVFB_CHECK_BUILD); the screenshots are left in its xvfb-check/
# (window.png, window2.png, resized.png, fullscreen.png).
#
# Nothing here sleeps for a fixed time to let something happen: every wait
# polls for its condition (the display reported, the window on the screen
# and drawn, a new frame, the process gone) and fails with a message naming
# the condition when its time runs out.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
jobs=$(bash scripts/jobs.sh)
measure=0
[ "${1:-}" = "--measure" ] && measure=1

bash scripts/ensure-packages.sh scripts/packages.txt scripts/packages-ci.txt
# XVFB_CHECK_BUILD=DIR checks the softbody of a build directory already
# configured (any preset) instead of the default preset's build/.
build=${XVFB_CHECK_BUILD:-}
if [ -z "$build" ]; then
  cmake --preset default >/dev/null
  build=build
fi
cmake --build "$build" -j"$jobs" --target softbody >/dev/null
build=$(cd "$build" && pwd)
softbody=$build/softbody
out=$build/xvfb-check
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
  window=$(xdotool search --all --onlyvisible --pid "$demo_pid" --name '^softbody' 2>/dev/null | head -1)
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

# The window's title as a window manager reads it (xdotool takes
# _NET_WM_NAME, UTF-8, before WM_NAME).
captured_title="softbody — Ctrl+F10 releases the mouse"
released_title="softbody — click to capture the mouse"
paused_title="softbody — paused (Pause goes on)"
title_of() { xdotool getwindowname "$window" 2>/dev/null; }
title_is() { [ "$(title_of)" = "$1" ]; }
# The pointer: "X Y"; pointer_at X Y.
pointer() { xdotool getmouselocation --shell | awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 } END { print x, y }'; }
pointer_at() { [ "$(pointer)" = "$1 $2" ]; }
# The window's place and size: "X Y WIDTH HEIGHT".
geometry() { xdotool getwindowgeometry --shell "$window" | awk -F= '{ v[$1] = $2 } END { print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"] }'; }
geometry_is() { [ "$(geometry)" = "$1" ]; }
# start_in DIR NAME ARGS...: softbody started in DIR (where F12 writes),
# its output in $out/NAME.txt.
start_in() {
  local dir=$1 name=$2
  shift 2
  mkdir -p "$dir"
  (cd "$dir" && exec "$softbody" "$@") >"$out/$name.txt" 2>&1 &
  demo_pid=$!
}
# same_frame IMAGE GEOMETRY PNG: the region of IMAGE at GEOMETRY, taken one
# pixel in three across and down, is pixel for pixel the PNG F12 saved.
same_frame() {
  local differ
  convert "$1" -crop "$2" +repage -sample 320x200 "$out/crop.png"
  differ=$(compare -metric AE "$out/crop.png" "$3" null: 2>&1 || true)
  [ "$differ" = "0" ] || fail "the frame at $2 of $1 is not the screenshot $3 ($differ pixels differ)"
}
# black IMAGE GEOMETRY: that region of IMAGE is all black.
black() {
  [ "$(convert "$1" -crop "$2" +repage -format '%[fx:maxima]' info:)" = "0" ] || fail "$2 of $1 is not black"
}
# CPU time of the demo so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$demo_pid/stat"; }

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

# The mouse.  Captured, the pointer is held in the window: sent to the
# screen's corner it stops at the window's.  Ctrl+F10 lets it go anywhere;
# a click in the window captures it again.  No window manager gives focus
# here: keys go to the window under the pointer, so every key is sent with
# the pointer in the window.
start_in "$out/mouse" mouse --scale 1
wait_until 20 "the softbody window to be shown (mouse run)" window_shown
wait_until 20 "the window to show the wireframe colour (mouse run)" drawn "$out/mouse.xwd"
wait_until 5 "the title to say Ctrl+F10 releases the mouse" title_is "$captured_title"
read -r wx wy ww wh <<<"$(geometry)"
xdotool mousemove 0 0
wait_until 5 "the captured pointer to stop at the window's corner ($wx $wy)" pointer_at "$wx" "$wy"
xdotool key ctrl+F10
wait_until 5 "the title to say a click captures the mouse" title_is "$released_title"
xdotool mousemove 0 0
wait_until 5 "the released pointer to reach 0 0" pointer_at 0 0
xdotool mousemove 1000 700
wait_until 5 "the released pointer to reach 1000 700" pointer_at 1000 700
echo "xvfb-check: Ctrl+F10 released the mouse: the pointer went from 0 0 to $(pointer), the window is at $wx $wy (${ww}x${wh})"
xdotool mousemove $((wx + ww / 2)) $((wy + wh / 2)) click 1
wait_until 5 "a click to capture the mouse again" title_is "$captured_title"
xdotool mousemove 0 0
wait_until 5 "the pointer captured again to stop at the window's corner" pointer_at "$wx" "$wy"
echo "xvfb-check: a click captured the mouse again"
# A quick tap: press and release go out together, and the run still ends.
frames_shown 5 mouse
xdotool key --delay 0 Escape
finish 10 "a quick tap of Esc to end the run" "$out/mouse.txt"
grep -q "Frames Per Second: " "$out/mouse.txt" || fail "no statistics after a quick tap of Esc"
echo "xvfb-check: a quick tap of Esc ended the run: $(tail -c 200 "$out/mouse.txt" | tr '\n' ' ' | sed 's/.*Shutting/Shutting/')"

# Resized and paused.  With no window manager the window takes the size it
# is given; 1000x700 holds the frame at scale 3 (960x600), centred at 20,50.
start_in "$out/pause" pause --scale 1
wait_until 20 "the softbody window to be shown (pause run)" window_shown
wait_until 20 "the window to show the wireframe colour (pause run)" drawn "$out/pause.xwd"
xdotool windowmove "$window" 0 0 windowsize "$window" 1000 700
wait_until 5 "the window to be 1000x700 at 0 0" geometry_is "0 0 1000 700"
frames_shown 3 resized
xdotool mousemove 500 350
xdotool key Pause
wait_until 5 "the title to say paused" title_is "$paused_title"
xdotool key F12
wait_until 5 "F12 to save the paused frame" test -s "$out/pause/softbody-0001.png"
grab "$out/paused.xwd"
convert "xwd:$out/paused.xwd" "$out/resized.png"
same_frame "$out/resized.png" 960x600+20+50 "$out/pause/softbody-0001.png"
black "$out/resized.png" 20x700+0+0
black "$out/resized.png" 1000x50+0+0
black "$out/resized.png" 20x700+980+0
black "$out/resized.png" 1000x50+0+650
# Paused for a second (a span to measure, not a wait for anything): the
# picture stays as it was and the process sleeps.
ticks_before=$(cpu_ticks)
sleep 1
ticks_paused=$(($(cpu_ticks) - ticks_before))
grab "$out/paused2.xwd"
cmp -s "$out/paused.xwd" "$out/paused2.xwd" || fail "the picture changed while paused"
[ "$ticks_paused" -lt $(($(getconf CLK_TCK) / 5)) ] || fail "paused, softbody used $ticks_paused clock ticks of CPU in a second"
echo "xvfb-check: resized to 1000x700 and paused: the frame at 20,50 is the F12 screenshot, black around it; $ticks_paused clock ticks of CPU in a paused second"
xdotool key Pause
wait_until 5 "the title to say the mouse is captured after the pause" title_is "$captured_title"
wait_until 5 "the picture to move after the pause" new_frame "$out/paused.xwd" "$out/going-on.xwd"
xdotool key Pause
wait_until 5 "the title to say paused again" title_is "$paused_title"
xdotool key Escape
finish 10 "Esc while paused to end the run" "$out/pause.txt"
grep -q "Frames Per Second: " "$out/pause.txt" || fail "no statistics after Esc while paused"
echo "xvfb-check: Pause went on; Esc while paused ended the run: $(tail -c 200 "$out/pause.txt" | tr '\n' ' ' | sed 's/.*Shutting/Shutting/')"

# Fullscreen with no window manager: the window covers the 1024x768 screen
# and the frame is at scale 3, centred at 32,84.
start_in "$out/fullscreen" fullscreen --fullscreen
wait_until 20 "the softbody window to be shown (fullscreen run)" window_shown
wait_until 20 "the window to show the wireframe colour (fullscreen run)" drawn "$out/fullscreen.xwd"
wait_until 5 "the fullscreen window to cover the screen" geometry_is "0 0 1024 768"
xdotool key Pause
wait_until 5 "the title to say paused (fullscreen)" title_is "$paused_title"
xdotool key F12
wait_until 5 "F12 to save the paused frame (fullscreen)" test -s "$out/fullscreen/softbody-0001.png"
xwd -silent -root >"$out/fullscreen-root.xwd"
convert "xwd:$out/fullscreen-root.xwd" "$out/fullscreen.png"
same_frame "$out/fullscreen.png" 960x600+32+84 "$out/fullscreen/softbody-0001.png"
black "$out/fullscreen.png" 1024x84+0+0
black "$out/fullscreen.png" 1024x84+0+684
echo "xvfb-check: fullscreen without a window manager: 1024x768 at 0,0, the frame at 32,84 is the F12 screenshot"
xdotool key Escape
finish 10 "Esc to end the fullscreen run" "$out/fullscreen.txt"

# Ctrl+F5 starts the program over from its start-up; Alt+F12 starts a GIF
# recording and, pressed again, puts it in place beside the screenshots.
starts_of() { grep -o "Calling Initialize" "$1" | wc -l; }
started_twice() { [ "$(starts_of "$out/reboot.txt")" -ge 2 ]; }
start_in "$out/reboot" reboot --scale 1
wait_until 20 "the softbody window to be shown (restart run)" window_shown
wait_until 20 "the window to show the wireframe colour (restart run)" drawn "$out/reboot.xwd"
frames_shown 5 reboot
xdotool key ctrl+F5
wait_until 10 "the start-up listing again after Ctrl+F5" started_twice
frames_shown 5 rebooted
xdotool key alt+F12
wait_until 5 "the title to say recording" eval '[[ "$(title_of)" == *recording* ]]'
frames_shown 10 recording
xdotool key alt+F12
wait_until 5 "the GIF to be put in place" test -s "$out/reboot/softbody-0001.gif"
identify "$out/reboot/softbody-0001.gif" >"$out/reboot-gif.txt" 2>&1 || fail "the recorded GIF does not read: $(cat "$out/reboot-gif.txt")"
xdotool key Escape
finish 10 "Esc to end the restart run" "$out/reboot.txt"
grep -q "Frames Per Second: " "$out/reboot.txt" || fail "no statistics after the restarted run"
echo "xvfb-check: Ctrl+F5 started the demo over ($(starts_of "$out/reboot.txt") start-ups), Alt+F12 recorded $(wc -l <"$out/reboot-gif.txt") frames into softbody-0001.gif"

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
