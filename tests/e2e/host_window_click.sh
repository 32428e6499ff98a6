#!/usr/bin/env bash
# End-to-end test of the host window: starts the demo application (HostWindowDemo) on a virtual X
# display, checks that no GL driver was loaded, clicks its button with a synthetic mouse event, grabs
# the display and checks that the status bar below the button turned from red to green; types into
# its text field (plain keys, and a dead key composed with the next one through the window's input
# method); then interrupts the application and checks that it quit through its life cycle. Exits 77 (skipped)
# when Xvfb, xdotool or xwd is missing.
set -euo pipefail

demo=${1:?usage: host_window_click.sh PATH-TO-HostWindowDemo}
here=$(cd "$(dirname "$0")" && pwd)
# The system's Python starts fastest (a version manager's shim can take a second per start).
python=python3
[[ -x /usr/bin/python3 ]] && python=/usr/bin/python3
for tool in Xvfb xdotool xwd "$python" timeout awk; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
xvfb=""
app=""
cleanup() {
  if [[ -n $app ]] && kill -0 "$app" 2>/dev/null; then kill -KILL "$app" 2>/dev/null || true; fi
  if [[ -n $xvfb ]]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*"
  for log in demo.out demo.err xvfb.log; do
    [[ -s $work/$log ]] && { echo "--- $log"; cat "$work/$log"; }
  done
  exit 1
}

# Xvfb chooses a free display and writes its number.
Xvfb -displayfd 3 -screen 0 800x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  sleep 0.1
done
[[ -s $work/display ]] || fail "Xvfb did not start"
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER LUMARO_APP_DIR LUMARO_CONTAINER LUMARO_DEVICE
export SDL_AUDIODRIVER=dummy
# Leaks of the X and font libraries are not this test's business (the unit tests check ours).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

"$demo" --device iphone --container "$work/container" >"$work/demo.out" 2>"$work/demo.err" &
app=$!

window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$app" 2>/dev/null | head -n 1) ||
  fail "the application's window did not appear"
[[ -n $window ]] || fail "the application's window did not appear"
eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT

# Screen points (390 x 844, the iphone profile) to display pixels, as the window letterboxes them.
to_display() {
  awk -v px="$1" -v py="$2" -v x="$X" -v y="$Y" -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN {
    f = w / 390; if (h / 844 < f) f = h / 844
    dw = int(390 * f + 0.5); dh = int(844 * f + 0.5)
    ox = int((w - dw) / 2); oy = int((h - dh) / 2)
    printf "%d %d\n", x + ox + px * dw / 390, y + oy + py * dh / 844 }'
}
read -r statusX statusY < <(to_display 20 540)
read -r buttonX buttonY < <(to_display 195 350)

# Waits until the status bar shows the colour that `test` (an arithmetic test of r, g, b) accepts.
r="" g="" b=""
wait_for_colour() {
  local test=$1
  for _ in $(seq 100); do
    if xwd -root -silent -display "$DISPLAY" -out "$work/screen.xwd" 2>/dev/null; then
      read -r r g b < <("$python" "$here/xwd_pixel.py" "$work/screen.xwd" "$statusX,$statusY")
      if (($test)); then
        return 0
      fi
    fi
    kill -0 "$app" 2>/dev/null || fail "the application ended early"
    sleep 0.1
  done
  fail "the status bar is ($r, $g, $b), expected $test"
}

wait_for_colour "r > 200 && g < 60 && b < 60"   # red: not tapped yet
# The window draws its picture into its own surface: no GL driver is loaded for it.
if grep -q -E 'libGL|_dri\.so' "/proc/$app/maps"; then
  fail "the window loaded a GL driver"
fi
xdotool mousemove --sync "$buttonX" "$buttonY" click 1
wait_for_colour "g > 200 && r < 60 && b < 60"   # green: the tap reached the button
grep -q "demo: tapped" "$work/demo.out" || fail "the button's action did not run"

# Waits until the demo has printed the line `$1`.
wait_for_line() {
  for _ in $(seq 100); do
    grep -qxF "$1" "$work/demo.out" && return 0
    kill -0 "$app" 2>/dev/null || fail "the application ended early"
    sleep 0.1
  done
  fail "the demo never printed \"$1\""
}

# Typing reaches the field being edited: plain keys, then a dead key that the input method composes
# with the next key (xdotool lends the dead key a spare key code for the moment).
read -r fieldX fieldY < <(to_display 195 690)
xdotool mousemove --sync "$fieldX" "$fieldY" click 1
xdotool type --delay 30 "ab"
wait_for_line "demo: text ab"
xdotool key --delay 30 dead_acute e
wait_for_line "demo: text abé"

# An interrupt quits the application through its life cycle.
kill -TERM "$app"
status=0
timeout 10 tail --pid="$app" -f /dev/null || fail "the application did not quit"
wait "$app" || status=$?
app=""
[[ $status -eq 0 ]] || fail "the application exited with $status"
grep -q "demo: willTerminate" "$work/demo.out" || fail "willTerminate was not called"
[[ $(tail -n 3 "$work/demo.out") == $'demo: willResignActive\ndemo: didEnterBackground\ndemo: willTerminate' ]] ||
  fail "the application did not quit in the platform's order"
echo "host window end-to-end test passed"
