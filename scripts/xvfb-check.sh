#!/usr/bin/env bash
# Runs softbody in real X windows under Xvfb and checks what only a real X
# server shows; the rest of the window (its keys, titles, pause, restart,
# GIF, resizing) is held by its ctest under SDL's dummy video driver
# (tests/sdl/window_test.cpp).  The scenarios:
#   picture       two screenshots of a --scale 2 window taken from the X
#                 server (xwd) are 640x400, hold the wireframe's colour
#                 (entry 100 of data/da.PAL) and differ: the scene moves;
#   mouse_motion  mouse motion sent through the X server (xdotool) moves the
#                 cube: the state after the run differs from a headless run
#                 of the same frames;
#   esc_key       Esc pressed through the X server ends a run, with the
#                 statistics;
#   pointer       the captured pointer cannot leave the window, Ctrl+F10
#                 lets it go anywhere on the screen and a click in the
#                 window holds it again; the title, as X clients read it
#                 (_NET_WM_NAME in UTF-8, WM_NAME in Latin-1), says which;
#   fullscreen    --fullscreen with no window manager covers the screen and
#                 shows the frame at scale 3 centred, exactly as F12 saves
#                 it (paused, so that both are the same frame);
#   signals       SIGINT (Ctrl+C in a terminal) and SIGTERM to the process
#                 of a window each end the run with the statistics;
#   pacing        the printed frame rate at the default --fps 70 is within
#                 5 % of 70, and is the printed frame count over the
#                 printed clicks;
#   viewer        a recording played in the window (--replay): its keys
#                 pressed through the X server pause it, step it a frame on
#                 and back to the very same picture, seek a second on and
#                 back, go to the start and the end (the bar's marker at
#                 each end of its timeline, under the picture, which keeps
#                 its 640x400), and T takes over: the run goes on live, and
#                 the recording made of it (--record) replays headless with
#                 every check equal;
#   captures      Alt+F12 pressed through the X server twice makes an
#                 animated PNG of the frames between, numbered after the
#                 F12 screenshot before it, a line on standard error at its
#                 start and its end, the red dot in the corner of the
#                 picture that fills the window while it records (and not
#                 in the capture), the F12 screenshot at --screenshot-scale
#                 3; Shift+F12 after 10 s saves a clip of
#                 those 10 s as a WebM at scale 4 (--capture-format webm),
#                 rendered while the run goes on, and the run's printed frame
#                 rate is still within 5 % of 70 though the clip took most of
#                 the rest of the run to render.
#
#   scripts/xvfb-check.sh [--measure] [NAME...]
#       every scenario, or the ones named, in the order of SCENARIOS (about
#       15 s); --measure also runs 10 s under /usr/bin/time: CPU use and the
#       printed frame rate at --fps 70
#   scripts/xvfb-check.sh --list        the scenarios' names
#
# Each scenario prints one line, "xvfb-check: PASS NAME" or "xvfb-check:
# FAIL NAME: reason", and a failed one does not stop the rest; a summary
# line follows, and the exit status is 1 when any failed (2 for a name that
# is no scenario).  softbody is built with the default preset into build/
# (or in $XVFB_CHECK_BUILD, a build directory already configured); each
# scenario's files (softbody's output, the screenshots, its log: what it
# noted and why it failed) are left in its own xvfb-check/NAME/ there.
#
# Adding a scenario: write a function scenario_NAME and add NAME to
# SCENARIOS.  It runs in a subshell of its own under set -e, in its
# directory $dir (F12 writes there); `start OUTPUT ARGS...` starts softbody
# in the background ($demo_pid), `wait_until` polls for a condition,
# `fail REASON` ends the scenario as failed, `finish` waits for softbody to
# end with status 0 and `stop` ends it with SIGTERM.  A softbody still
# running, or a key still held (listed in held_keys), when it ends is taken
# care of.
#
# Nothing here sleeps for a fixed time to let something happen: every wait
# polls for its condition (the display reported, the window on the screen
# and drawn, a new frame, the process gone) and fails with a message naming
# the condition when its time runs out.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
jobs=$(bash scripts/jobs.sh)

SCENARIOS=(picture mouse_motion esc_key pointer fullscreen signals pacing viewer captures)

measure=0
chosen=()
for arg in "$@"; do
  case $arg in
    --measure) measure=1 ;;
    --list) printf '%s\n' "${SCENARIOS[@]}"; exit 0 ;;
    *)
      if [[ " ${SCENARIOS[*]} " != *" $arg "* ]]; then
        echo "xvfb-check: no scenario '$arg' (the scenarios: ${SCENARIOS[*]})" >&2
        exit 2
      fi
      chosen+=("$arg") ;;
  esac
done
if [ ${#chosen[@]} -gt 0 ]; then
  wanted=()
  for name in "${SCENARIOS[@]}"; do
    [[ " ${chosen[*]} " == *" $name "* ]] && wanted+=("$name")
  done
  SCENARIOS=("${wanted[@]}")
fi

bash scripts/ensure-packages.sh scripts/packages.txt scripts/packages-ci.txt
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

# --- waiting, failing ---------------------------------------------------------

# The scenario's directory and the file its reason to fail goes to (set by
# run_scenario).
dir=
reason_file=/dev/null

# Ends the scenario as failed; the first reason given is the one reported.
fail() {
  [ -s "$reason_file" ] || echo "$*" >"$reason_file"
  echo "fail: $*"
  exit 1
}

# What set -e stopped a scenario for, unless it had said why itself.
command_failed() {
  [ -s "$reason_file" ] || echo "line $3: \`$2\` exited with status $1" >"$reason_file"
}

# Microseconds on the shell's own clock.
now_us() { echo "${EPOCHREALTIME/./}"; }

# wait_until SECONDS WHAT COMMAND...: runs COMMAND every 20 ms until it
# succeeds, and fails the scenario naming WHAT once SECONDS have gone by.
wait_until() {
  local limit=$1 what=$2
  shift 2
  local deadline=$(($(now_us) + limit * 1000000))
  until "$@"; do
    [ "$(now_us)" -lt "$deadline" ] || fail "timed out after $limit s waiting for $what"
    sleep 0.02
  done
}

# --- the demo's process -------------------------------------------------------

demo_pid=
held_keys=()

# start OUTPUT ARGS...: softbody with ARGS in the background, in $dir (where
# F12 writes), its output in $dir/OUTPUT.txt.
start() {
  local name=$1
  shift
  launch "$name" "$softbody" "$@"
}
# launch OUTPUT COMMAND...: as start, for a command that execs softbody.
launch() {
  local name=$1
  shift
  (cd "$dir" && exec "$@") >"$dir/$name.txt" 2>&1 &
  demo_pid=$!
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
# Ends the demo with SIGTERM (a scenario that is not about how a run ends).
stop() {
  kill -TERM "$demo_pid" 2>/dev/null || true
  wait_until 10 "softbody to end after SIGTERM" ended
  wait "$demo_pid" || true
  demo_pid=
}
# Esc sent to the window, as a run that ends on it: the program ends on the
# make, and may have closed its window before a release could be sent to it
# (xdotool's `key` would then fail on the release), so only the press goes.
esc_to_window() { xdotool keydown --window "$window" Escape; }
# The printed statistics of a run's output.
has_statistics() { grep -q "Shutting Down..." "$1" && grep -q "Frames Per Second: " "$1"; }
statistics_of() { tail -c 200 "$1" | tr '\n' ' ' | sed 's/.*Shutting/Shutting/'; }

# Whatever a scenario leaves behind: keys held down, a softbody running.
scenario_cleanup() {
  local status=$?
  set +e
  for key in "${held_keys[@]}"; do
    xdotool keyup "$key" 2>/dev/null
  done
  if [ -n "$demo_pid" ] && kill -0 "$demo_pid" 2>/dev/null; then
    kill -TERM "$demo_pid" 2>/dev/null
    local deadline=$(($(now_us) + 5000000))
    while kill -0 "$demo_pid" 2>/dev/null && [ "$(now_us)" -lt "$deadline" ]; do
      sleep 0.02
    done
    kill -KILL "$demo_pid" 2>/dev/null
    wait "$demo_pid" 2>/dev/null
  fi
  exit "$status"
}

# --- the window as the X server has it ----------------------------------------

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
  grab "$dir/$name-0.xwd"
  for ((i = 1; i <= n; ++i)); do
    wait_until 5 "frame $i of $n ($name)" new_frame "$dir/$name-$((i - 1)).xwd" "$dir/$name-$i.xwd"
  done
}
# shown OUTPUT ARGS...: softbody started, its window on the screen and the
# scene drawn in it.
shown() {
  local name=$1
  shift
  start "$name" "$@"
  wait_until 20 "the softbody window to be shown" window_shown
  wait_until 20 "the window to show the wireframe colour ($want)" drawn "$dir/$name.xwd"
}

# The window's title as X clients read it: _NET_WM_NAME (xdotool takes it
# before WM_NAME), and WM_NAME.
captured_title="softbody — Ctrl+F10 releases the mouse"
released_title="softbody — click to capture the mouse"
paused_title="softbody — paused (Pause goes on)"
title_of() { xdotool getwindowname "$window" 2>/dev/null; }
title_is() { [ "$(title_of)" = "$1" ]; }
wm_name_of() { xprop -id "$window" WM_NAME 2>/dev/null | sed -n 's/^WM_NAME(STRING) = "\(.*\)"$/\1/p'; }
# Both say TITLE, the dash a hyphen in WM_NAME.
titled() { title_is "$1" && [ "$(wm_name_of)" = "${1//—/-}" ]; }
# The pointer: "X Y".  pointer_goes X Y WX WY: sent to X Y, it is at WX WY.
pointer() { xdotool getmouselocation --shell | awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 } END { print x, y }'; }
pointer_goes() {
  xdotool mousemove "$1" "$2"
  [ "$(pointer)" = "$3 $4" ]
}
# The window's place and size: "X Y WIDTH HEIGHT".
geometry() { xdotool getwindowgeometry --shell "$window" | awk -F= '{ v[$1] = $2 } END { print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"] }'; }
geometry_is() { [ "$(geometry)" = "$1" ]; }
# same_frame IMAGE GEOMETRY PNG: the region of IMAGE at GEOMETRY, taken one
# pixel in three across and down, is pixel for pixel the PNG F12 saved.
same_frame() {
  local differ
  convert "$1" -crop "$2" +repage -sample 320x200 "$dir/crop.png"
  differ=$(compare -metric AE "$dir/crop.png" "$3" null: 2>&1 || true)
  [ "$differ" = "0" ] || fail "the frame at $2 of $1 is not the screenshot $3 ($differ pixels differ)"
}
# black IMAGE GEOMETRY: that region of IMAGE is all black.
black() {
  [ "$(convert "$1" -crop "$2" +repage -format '%[fx:maxima]' info:)" = "0" ] || fail "$2 of $1 is not black"
}

# --- the scenarios ------------------------------------------------------------

# The pixel of an image at X Y as "R,G,B".
pixel_at() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }
# The picture (the 640x400 above the viewer's bar) of two grabs is the same.
same_picture() {
  convert "$1" -crop 640x400+0+0 +repage "$dir/a.png"
  convert "$2" -crop 640x400+0+0 +repage "$dir/b.png"
  [ "$(compare -metric AE "$dir/a.png" "$dir/b.png" null: 2>&1 || true)" = "0" ]
}
# key_then_grab KEY FILE: the key through the X server, then a grab once the
# window shows something new.
key_then_grab() {
  grab "$dir/before.xwd"
  xdotool key --window "$window" "$1"
  wait_until 5 "the window to answer $1" new_frame "$dir/before.xwd" "$2"
}

# The window is grabbed as soon as it has drawn the scene and again as
# soon as the picture changes.
scenario_picture() {
  shown picture --scale 2
  wait_until 5 "the window's picture to change" new_frame "$dir/picture.xwd" "$dir/picture2.xwd"
  stop
  convert "xwd:$dir/picture.xwd" "$dir/window.png"
  convert "xwd:$dir/picture2.xwd" "$dir/window2.png"
  local size hits
  size=$(identify -format '%wx%h' "$dir/window.png")
  hits=$(wireframe_pixels "$dir/window.png")
  echo "window $size, $dir/window.png; pixels in the wireframe colour ($want): $hits"
  [ "$size" = "640x400" ] || fail "the window is $size, not 640x400"
  if cmp -s "$dir/window.png" "$dir/window2.png"; then
    fail "the picture did not move between the two screenshots"
  fi
}

# 210 frames at 70 a second: 3 s.  Once the scene is drawn the mouse
# moves, one step a frame; the same frames headless, where nothing moves
# the mouse, end in another state.
scenario_mouse_motion() {
  shown motion --frames 210 --scale 2 --start-ticks 0 --dump "209:$dir/window-state.txt"
  local previous=$dir/motion.xwd step
  for step in 1 2 3 4 5; do
    xdotool mousemove_relative -- 40 0
    # The next step goes in once a new frame is up, so each lands in a
    # frame of its own.
    wait_until 5 "a frame after mouse step $step" new_frame "$previous" "$dir/step$step.xwd"
    previous=$dir/step$step.xwd
  done
  finish 30 "softbody to end after 210 frames" "$dir/motion.txt"
  "$softbody" --headless --frames 210 --dump "209:$dir/headless-state.txt" >"$dir/headless.txt"
  local moved
  moved=$(awk -v a="$(cube_x "$dir/window-state.txt")" -v b="$(cube_x "$dir/headless-state.txt")" \
    'BEGIN { d = a - b; if (d < 0) d = -d; print d }')
  echo "the mouse moved the cube's first point by $moved across"
  awk -v d="$moved" 'BEGIN { exit !(d > 5) }' || fail "mouse motion sent through the X server did not move the cube ($moved)"
}
# x of the cube's first point in a state dump, from C hexadecimal floating
# point (bash's printf reads it).
cube_x() { printf '%f' "$(awk '$1 == 0 && $2 == 0 { print $3 }' "$1")"; }

# The key is pressed once the scene is drawn and 20 more frames are up (at
# least 0.28 s, five clicks: enough for every statistics line) and held
# until the process is gone, so the loop's test sees it down whatever the
# frame rate; only then is it let go.
scenario_esc_key() {
  shown esc --scale 1
  frames_shown 20 esc
  held_keys=(Escape)
  xdotool keydown Escape
  wait_until 10 "Esc to end the run" ended
  xdotool keyup Escape
  held_keys=()
  finish 1 "the run ended by Esc" "$dir/esc.txt"
  has_statistics "$dir/esc.txt" || fail "no statistics after Esc"
  echo "Esc ended the run: $(statistics_of "$dir/esc.txt")"
}

# Captured, the pointer is held in the window: sent to the screen's corner
# it stops at the window's.  Ctrl+F10 lets it go anywhere; a click in the
# window captures it again.  No window manager gives focus here: keys go
# to the window under the pointer, so every key is sent with the pointer
# in the window.  Each move is sent again until the pointer is where it
# should be, so that none goes before the window has taken the one before.
scenario_pointer() {
  shown pointer --scale 1
  wait_until 5 "the title to say Ctrl+F10 releases the mouse" titled "$captured_title"
  local wx wy ww wh
  read -r wx wy ww wh <<<"$(geometry)"
  wait_until 5 "the captured pointer to stop at the window's corner ($wx $wy)" pointer_goes 0 0 "$wx" "$wy"
  xdotool key ctrl+F10
  wait_until 5 "the title to say a click captures the mouse" titled "$released_title"
  wait_until 5 "the released pointer to reach 0 0" pointer_goes 0 0 0 0
  wait_until 5 "the released pointer to reach 1000 700" pointer_goes 1000 700 1000 700
  echo "Ctrl+F10 released the mouse: the pointer went to 0 0 and 1000 700, the window is at $wx $wy (${ww}x${wh})"
  xdotool mousemove $((wx + ww / 2)) $((wy + wh / 2)) click 1
  wait_until 5 "a click to capture the mouse again" titled "$captured_title"
  wait_until 5 "the pointer captured again to stop at the window's corner" pointer_goes 0 0 "$wx" "$wy"
  echo "a click captured the mouse again"
  stop
}

# With no window manager the window covers the 1024x768 screen and the
# frame is at scale 3, centred at 32,84.  Paused, the picture stays as F12
# saves it.
scenario_fullscreen() {
  shown fullscreen --fullscreen
  wait_until 5 "the fullscreen window to cover the screen" geometry_is "0 0 1024 768"
  xdotool key Pause
  wait_until 5 "the title to say paused" title_is "$paused_title"
  xdotool key F12
  wait_until 5 "F12 to save the paused frame" test -s "$dir/softbody-0001.png"
  xwd -silent -root >"$dir/root.xwd"
  convert "xwd:$dir/root.xwd" "$dir/screen.png"
  stop
  same_frame "$dir/screen.png" 960x600+32+84 "$dir/softbody-0001.png"
  black "$dir/screen.png" 1024x84+0+0
  black "$dir/screen.png" 1024x84+0+684
  black "$dir/screen.png" 32x768+0+0
  black "$dir/screen.png" 32x768+992+0
  echo "1024x768 at 0,0, the frame at 32,84 is the F12 screenshot, black around it"
}

# A script's background job starts with SIGINT ignored; env gives it the
# default back, as a terminal would have it.  Each signal goes, as Esc
# does, once the scene is drawn and 20 more frames are up.
scenario_signals() {
  local sig
  for sig in INT TERM; do
    launch "sig$sig" env --default-signal=INT "$softbody" --scale 1
    wait_until 20 "the softbody window to be shown (SIG$sig run)" window_shown
    wait_until 20 "the window to show the wireframe colour (SIG$sig run)" drawn "$dir/sig$sig.xwd"
    frames_shown 20 "sig$sig"
    kill -"$sig" "$demo_pid"
    finish 10 "SIG$sig to end the run" "$dir/sig$sig.txt"
    has_statistics "$dir/sig$sig.txt" || fail "no statistics after SIG$sig"
    echo "SIG$sig ended the run: $(statistics_of "$dir/sig$sig.txt")"
  done
}

# The printed rate must be the printed frame count over the printed clicks
# at the program's 18.2 clicks a second; that holds however loaded the
# machine is.  Pacing never runs ahead of its slots, so a run is never
# faster than 70 a second beyond the one-tick rounding of the clicks (350
# frames span about 91 ticks: 1.1 %), and 73.5 is a hard ceiling.  A busy
# machine can only make a run slower, so a rate below 66.5 gets one more
# run: a pacer that sleeps too long is slow every time, a passing spike of
# load is not.
scenario_pacing() {
  start paced --frames 350 --scale 1
  finish 60 "softbody to end after 350 frames" "$dir/paced.txt"
  if ! rate_checks "$dir/paced.txt"; then
    echo "below 66.5; one more run of 350 frames"
    start paced-again --frames 350 --scale 1
    finish 60 "softbody to end after 350 frames (the second run)" "$dir/paced-again.txt"
    rate_checks "$dir/paced-again.txt" || fail "frame rate $(rate_of "$dir/paced-again.txt") is more than 5 % below 70, twice"
  fi
}
frames_of() { sed -n 's/.*Frames: \([0-9]*\).*/\1/p' "$1"; }
clicks_of() { sed -n 's/.*Clicks: \([0-9]*\).*/\1/p' "$1"; }
rate_of() { sed -n 's/.*Frames Per Second: \([0-9.]*\).*/\1/p' "$1"; }
# rate_checks OUTPUT: fails the scenario when the rate printed is too fast
# or is not the count over the clicks; false when it is too slow.
rate_checks() {
  local file=$1 frames clicks rate
  rate=$(rate_of "$file")
  [ -n "$rate" ] || { tail -c 300 "$file"; fail "no frame rate in $file"; }
  awk -v r="$rate" 'BEGIN { exit !(r <= 73.5) }' || fail "frame rate $rate is more than 5 % above 70: pacing ran ahead"
  frames=$(frames_of "$file")
  clicks=$(clicks_of "$file")
  if [ -z "$frames" ] || [ -z "$clicks" ]; then
    tail -c 300 "$file"
    fail "no frame count or no clicks in $file"
  fi
  echo "printed frame rate $rate ($frames frames over $clicks clicks)"
  awk -v f="$frames" -v c="$clicks" -v r="$rate" 'BEGIN {
      expected = f * 18.2 / c; d = r - expected; if (d < 0) d = -d; exit !(d < 0.001) }' \
    || fail "the printed rate $rate is not $frames frames over $clicks clicks"
  awk -v r="$rate" 'BEGIN { exit !(r >= 66.5) }'
}

# --- the run ------------------------------------------------------------------

xvfb_pid=
cleanup() {
  set +e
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
    echo "xvfb-check: Xvfb ended before it reported a display"
    exit 1
  fi
  grep -qE '^[0-9]+$' "$out/display"
}
deadline=$(($(now_us) + 20000000))
until display_reported; do
  [ "$(now_us)" -lt "$deadline" ] || { echo "xvfb-check: timed out after 20 s waiting for Xvfb to report its display"; exit 1; }
  sleep 0.02
done
display=$(head -1 "$out/display")
export DISPLAY=":$display"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
echo "xvfb-check: Xvfb on $DISPLAY"

# run_scenario NAME: scenario_NAME in a subshell of its own, its output in
# its directory's log.txt; one line says how it went.
passed=()
failed=()
# The replay viewer.  A --scale 2 window has the 640x400 picture and, under
# it, the bar: its timeline from x 8 to 631, the marker (white) 2 rows down.
scenario_viewer() {
  "$softbody" --headless --frames 700 --input examples/scripts/push.txt --record "$dir/r.rec" >"$dir/made.txt" 2>&1
  shown viewer --scale 2 --replay r.rec --record taken.rec
  geometry_is "0 0 640 428" || [ "$(geometry | cut -d' ' -f3-)" = "640 428" ] || fail "the viewer's window is $(geometry), not 640x428"
  key_then_grab space "$dir/paused.xwd"
  key_then_grab Home "$dir/start.xwd"
  [ "$(pixel_at "xwd:$dir/start.xwd" 8 404)" = "255,255,255" ] || fail "Home: the marker is not at the timeline's start"
  key_then_grab period "$dir/step1.xwd"
  same_picture "$dir/start.xwd" "$dir/step1.xwd" && fail "'.' did not step the picture on"
  key_then_grab comma "$dir/back1.xwd"
  same_picture "$dir/start.xwd" "$dir/back1.xwd" || fail "',' after '.' is not the picture it stepped from"
  key_then_grab Right "$dir/second.xwd"
  key_then_grab Left "$dir/back2.xwd"
  same_picture "$dir/start.xwd" "$dir/back2.xwd" || fail "Left after Right is not the picture it left"
  key_then_grab End "$dir/end.xwd"
  [ "$(pixel_at "xwd:$dir/end.xwd" 630 404)" = "255,255,255" ] || fail "End: the marker is not at the timeline's end"
  convert "xwd:$dir/end.xwd" "$dir/end.png"
  key_then_grab Home "$dir/again.xwd"
  same_picture "$dir/start.xwd" "$dir/again.xwd" || fail "Home again is not the first picture"
  # Take over: on from frame 0, the keys the user's from now on.
  xdotool key --window "$window" t
  xdotool key --window "$window" bracketright
  frames_shown 10 live
  held_keys=(Up)
  xdotool keydown Up
  frames_shown 20 camera
  xdotool keyup Up
  held_keys=()
  convert "xwd:$dir/camera-20.xwd" "$dir/live.png"
  esc_to_window
  finish 10 "Esc to end the run taken over" "$dir/viewer.txt"
  grep -q "diverges" "$dir/viewer.txt" && fail "the viewer said the recording diverges: $(grep diverges "$dir/viewer.txt")"
  "$softbody" --headless --replay "$dir/taken.rec" >"$dir/again.txt" 2>&1 || fail "the recording taken over does not replay: $(tail -1 "$dir/again.txt")"
  grep -q "checks, all equal" "$dir/again.txt" || fail "the recording taken over: $(tail -1 "$dir/again.txt")"
  grep -q " key grey_up down" "$dir/taken.rec" || fail "the recording taken over lacks the user's Up"
  echo "viewer: $(tail -1 "$dir/again.txt")"
}

# The number of frames an animated PNG's acTL says it has (0 when it is
# not one).
apng_frames() {
  python3 -c '
import struct, sys
d = open(sys.argv[1], "rb").read()
i = d.find(b"acTL")
print(struct.unpack(">I", d[i + 4:i + 8])[0] if d[:8] == b"\x89PNG\r\n\x1a\n" and i > 0 else 0)' "$1"
}
said() { grep -qF "$1" "$2"; }
past() { [ "$(now_us)" -ge "$1" ]; }
scenario_captures() {
  local started
  started=$(now_us)
  # --scale 4: the captures' scale (the window opens at what the screen
  # holds).
  shown captures --scale 4 --frames 1400 --capture-format webm
  xdotool key --window "$window" F12
  wait_until 5 "F12 to save softbody-0001.png" test -s "$dir/softbody-0001.png"
  wait_until 15 "10 s of the run" past $((started + 10000000))
  # Alt+F12 records in the --capture-format; this run's is WebM, so the
  # animated PNG comes from a second run below.
  xdotool key --window "$window" shift+F12
  local asked
  asked=$(now_us)
  wait_until 10 "Shift+F12 to start a clip" said "into $dir/softbody-0001.webm" "$dir/captures.txt"
  wait_until 60 "the clip to be saved" said "saved $dir/softbody-0001.webm" "$dir/captures.txt"
  echo "the clip: $(grep -o 'saving the last [^)]*)' "$dir/captures.txt"), saved after $((($(now_us) - asked) / 1000)) ms"
  [ "$(stat -c %s "$dir/softbody-0001.webm")" -gt 10000 ] || fail "the clip softbody-0001.webm is too small to be a video"
  finish 60 "softbody to end after 1400 frames" "$dir/captures.txt"
  rate_checks "$dir/captures.txt" || fail "frame rate $(rate_of "$dir/captures.txt") is more than 5 % below 70 with a clip rendered"
  shown apng --scale 2 --screenshot-scale 3 --frames 70000
  xdotool key --window "$window" F12
  wait_until 5 "F12 to save softbody-0002.png" test -s "$dir/softbody-0002.png"
  [ "$(identify -format %wx%h "$dir/softbody-0002.png")" = 960x600 ] ||
    fail "F12 at --screenshot-scale 3 saved $(identify -format %wx%h "$dir/softbody-0002.png"), not 960x600"
  xdotool key --window "$window" alt+F12
  wait_until 10 "Alt+F12 to start a capture" said "recording $dir/softbody-0003.png" "$dir/apng.txt"
  frames_shown 20 recorded
  # The picture fills this window: the capture's red dot is in its top
  # right corner (8 pixels square at scale 2, 4 in), in the window alone.
  [ "$(pixel_at "xwd:$dir/recorded-20.xwd" 632 8)" = "224,32,32" ] ||
    fail "no red dot at 632,8 of the window while it records: $(pixel_at "xwd:$dir/recorded-20.xwd" 632 8)"
  xdotool key --window "$window" alt+F12
  wait_until 10 "Alt+F12 to end the capture" said "saved $dir/softbody-0003.png" "$dir/apng.txt"
  [ "$(pixel_at "$dir/softbody-0003.png" 632 8)" != "224,32,32" ] || fail "the capture softbody-0003.png holds the red dot"
  local n
  n=$(apng_frames "$dir/softbody-0003.png")
  echo "Alt+F12 twice: softbody-0003.png, $n frames"
  [ "$n" -ge 20 ] || fail "softbody-0003.png holds $n frames, not the 20 and more shown while it recorded"
  esc_to_window
  finish 10 "Esc to end the run" "$dir/apng.txt"
}

run_scenario() {
  local name=$1 status
  dir=$out/$name
  reason_file=$dir/reason.txt
  mkdir -p "$dir"
  : >"$reason_file"
  set +e
  (
    set -eE
    trap scenario_cleanup EXIT
    trap 'command_failed $? "$BASH_COMMAND" $LINENO' ERR
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb has ended (its log: $out/xvfb.log)"
    "scenario_$name"
  ) >"$dir/log.txt" 2>&1
  status=$?
  set -e
  if [ "$status" -eq 0 ]; then
    echo "xvfb-check: PASS $name"
    passed+=("$name")
  else
    local reason
    reason=$(head -1 "$reason_file")
    echo "xvfb-check: FAIL $name: ${reason:-it ended with status $status}"
    failed+=("$name")
  fi
}

for name in "${SCENARIOS[@]}"; do
  run_scenario "$name"
done

if [ "$measure" -eq 1 ]; then
  /usr/bin/time -f "%e s elapsed, %U s user, %S s system, %P CPU" -o "$out/time.txt" \
    "$softbody" --frames 700 --fps 70 --scale 4 >"$out/measure.txt" 2>&1
  echo "xvfb-check: 700 frames at --fps 70, scale 4: $(cat "$out/time.txt")"
  echo "xvfb-check: printed $(sed -n 's/.*\(Frames Per Second: [0-9.]*\).*/\1/p' "$out/measure.txt")"
fi

total=$((${#passed[@]} + ${#failed[@]}))
if [ ${#failed[@]} -eq 0 ]; then
  echo "xvfb-check: $total of $total scenarios passed"
else
  echo "xvfb-check: ${#failed[@]} of $total scenarios failed: ${failed[*]} (their logs: $out/NAME/log.txt)"
  exit 1
fi
