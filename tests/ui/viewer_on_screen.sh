#!/usr/bin/env bash
# Looks at vlkview as a person does: on a virtual X display of its own with
# openbox (when installed), vlkview opens a generated recording; a capture of
# the whole screen must show the waterfall painted in many colours, the keys
# must zoom (the title of the picture changes), the window title names the
# file; M draws a marker; a Shift+drag selects a part that Ctrl+E, Return (the export dialog's
# values) and Return (the Save dialog's proposal) write as run1.csv, which must be what vlk2csv writes of the same
# window; and Ctrl+Q must end the program. Captures are kept in WORK_DIR.
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
# Usage: tests/ui/viewer_on_screen.sh BIN_DIR WORK_DIR   (BIN_DIR holds vlkview, vlkgen and vlk2csv)
set -euo pipefail
# shellcheck source=tests/support/virtual_display.sh
. "$(dirname "$0")/../support/virtual_display.sh"
bin=$(cd "${1:?usage: viewer_on_screen.sh BIN_DIR WORK_DIR}" && pwd)
work=${2:?usage: viewer_on_screen.sh BIN_DIR WORK_DIR}
start_wait=15  # seconds for Xvfb, the window, a paint or the end of the program

say() { echo "viewer_on_screen: $*"; }
fail() {
  echo "viewer_on_screen: FAILED: $*" >&2
  [ -s "$work/vlkview.log" ] && sed 's/^/  vlkview: /' "$work/vlkview.log" >&2
  exit 1
}

require_screen_tools viewer_on_screen
for program in vlkview vlkgen vlk2csv; do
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

start_virtual_display 1280x900x24 "$work/xvfb.log" -noreset || fail "Xvfb did not start (see $work/xvfb.log)"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
wait_until xdotool getmouselocation || fail "Xvfb did not start"
start_window_manager "$work/openbox.log" || say "$why: going on without a window manager"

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
# Each step waits for what it changes on the screen, however loaded the machine.
# (The middle of the screen as capture $1 differs from capture $2.)
differs() { colours "$1" >/dev/null && ! compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>/dev/null; }
active_is() { [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "$1" ]; }
xdotool mousemove 600 400 click 4 click 4 click 4 >/dev/null
wait_until differs zoomed whole || fail "the wheel changed nothing on the screen"
xdotool key Home >/dev/null
wait_until differs home zoomed || fail "the wheel and Home show the same picture"

# M puts a marker and its table on the plot: the window still paints, and differently.
xdotool mousemove 600 400 key m >/dev/null
wait_until differs marked home || fail "M changed nothing on the screen"
painted marked || fail "the waterfall is not painted after M (colours: $(colours marked))"
xdotool key Delete >/dev/null
wait_until differs unmarked marked || fail "Delete left the marker on the screen"

# Shift+drag selects whole sweeps and bins; Ctrl+E, Return takes the dialog's values, Return the proposed run1.csv.
xdotool mousemove 420 300 keydown shift mousedown 1 mousemove 500 380 mousemove 560 430 mouseup 1 keyup shift \
  >/dev/null
wait_until differs selected unmarked || fail "Shift+drag showed no selection"
import -window root "$work/selected.png"
xdotool key ctrl+e >/dev/null
wait_until active_is "CSVに書き出し" || fail "Ctrl+E showed no export dialog"
import -window root "$work/export-dialog.png"
xdotool key Return >/dev/null
# Then the Save dialog, whatever its title.
save_dialog() { ! active_is "CSVに書き出し" && ! active_is "vlkview - run1.vlk" && [ -n "$(xdotool getactivewindow 2>/dev/null)" ]; }
wait_until save_dialog || fail "Return in the export dialog showed no Save dialog"
import -window root "$work/save-dialog.png"
xdotool key Return >/dev/null
written() { [ -s "$work/run1.csv" ]; }
wait_until written || fail "Ctrl+E and Return wrote no run1.csv"
wait_until active_is vlkview || fail "no message named the file written"
import -window root "$work/exported.png"
xdotool key Return >/dev/null  # the message that names the file
# The same window from vlk2csv: the first and last frequency of the heading, the first and last time + 1 µs.
heading=$(head -n 1 "$work/run1.csv" | tr -d '\r')
first=$(sed -n 2p "$work/run1.csv" | tr -d '\r')
last=$(tail -n 1 "$work/run1.csv" | tr -d '\r')
fmin=$(echo "$heading" | cut -d, -f3)
fmax=$(echo "$heading" | awk -F, '{ print $NF }')
from=$(echo "$first" | awk -F, '{ printf "%d.%06d", $1, $2 }')
to=$(echo "$last" | awk -F, '{ us = $2 + 1; printf "%d.%06d", $1 + int(us / 1000000), us % 1000000 }')
"$bin/vlk2csv" -q "$work/run1.vlk" -o "$work/cli.csv" --fmin "$fmin" --fmax "$fmax" --from "$from" --to "$to" ||
  fail "vlk2csv refused the window $fmin..$fmax, $from..$to"
cmp -s "$work/run1.csv" "$work/cli.csv" || fail "run1.csv differs from vlk2csv's table of $fmin..$fmax, $from..$to"
lines=$(wc -l <"$work/run1.csv")
[ "$lines" -gt 2 ] && [ "$lines" -lt 20000 ] || fail "run1.csv has $lines lines: not a selection"

xdotool key ctrl+q >/dev/null
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_until ended || fail "Ctrl+Q did not end vlkview"
wait "$app_pid" || fail "vlkview ended with status $?"
app_pid=
say "painted, zoomed, exported $((lines - 1)) sweeps as vlk2csv does, and closed; captures in $work"
