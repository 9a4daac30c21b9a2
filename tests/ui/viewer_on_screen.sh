#!/usr/bin/env bash
# Looks at vlkview as a person does: on a virtual X display of its own with
# openbox (when installed), vlkview opens a generated recording; a capture of
# the whole screen must show the waterfall painted in many colours, the keys
# must zoom (the title of the picture changes), the window title names the
# file, and Ctrl+Q must end the program. Captures are kept in WORK_DIR.
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
# Usage: tests/ui/viewer_on_screen.sh BIN_DIR WORK_DIR   (BIN_DIR holds vlkview and vlkgen)
set -euo pipefail
bin=$(cd "${1:?usage: viewer_on_screen.sh BIN_DIR WORK_DIR}" && pwd)
work=${2:?usage: viewer_on_screen.sh BIN_DIR WORK_DIR}
start_wait=15  # seconds for Xvfb, the window, a paint or the end of the program

say() { echo "viewer_on_screen: $*"; }
fail() {
  echo "viewer_on_screen: FAILED: $*" >&2
  [ -s "$work/vlkview.log" ] && sed 's/^/  vlkview: /' "$work/vlkview.log" >&2
  exit 1
}

for tool in Xvfb xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    say "skipped: $tool is missing (Debian packages xvfb, xdotool, imagemagick)"
    exit 77
  fi
done
for program in vlkview vlkgen; do
  [ -x "$bin/$program" ] || fail "$bin/$program is missing"
done

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

app_pid=
wm_pid=
xvfb_pid=
cleanup() {
  local pid
  for pid in $app_pid $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $app_pid $wm_pid $xvfb_pid; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

wait_until() {
  local deadline=$((SECONDS + start_wait))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

display=
for n in $(seq 240 339); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    display=$n
    break
  fi
done
[ -n "$display" ] || fail "no free X display number in 240..339"
Xvfb ":$display" -screen 0 1280x900x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
wait_until xdotool getmouselocation || fail "Xvfb did not start"
if command -v openbox >/dev/null 2>&1; then
  openbox >"$work/openbox.log" 2>&1 &
  wm_pid=$!
fi

"$bin/vlkgen" --bins 1024 --sweeps 20000 "$work/run1.vlk" >/dev/null
"$bin/vlkview" "$work/run1.vlk" >"$work/vlkview.log" 2>&1 &
app_pid=$!

window=
find_window() { window=$(xdotool search --onlyvisible --name '^vlkview - run1[.]vlk$' | head -n 1) && [ -n "$window" ]; }
wait_until find_window || fail "no window titled 'vlkview - run1.vlk'"
xdotool windowsize "$window" 1200 820 windowmove "$window" 0 0 >/dev/null 2>&1 || true

# Distinct colours of the middle of the screen: a painted waterfall has many.
colours() { import -window root -crop 600x300+300+250 +repage "$work/$1.png" && convert "$work/$1.png" -format '%k' info:; }
painted() { [ "$(colours "$1")" -gt 40 ]; }
wait_until painted whole || fail "the waterfall is not painted (colours: $(colours whole))"

# The picture's own title says what is in view: zooming in changes it.
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus "$window" >/dev/null 2>&1 || true
xdotool mousemove 600 400 click 4 click 4 click 4 >/dev/null
sleep 1
import -window root "$work/zoomed.png"
xdotool key Home >/dev/null
sleep 0.5
import -window root "$work/home.png"
if compare -metric AE "$work/zoomed.png" "$work/home.png" null: 2>/dev/null; then
  fail "the wheel and Home show the same picture"
fi

xdotool key ctrl+q >/dev/null
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_until ended || fail "Ctrl+Q did not end vlkview"
wait "$app_pid" || fail "vlkview ended with status $?"
app_pid=
say "painted, zoomed and closed; captures in $work"
