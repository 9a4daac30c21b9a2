#!/usr/bin/env bash
# Looks at the progress window of vlkconv as a person does: on a virtual X
# display of its own, vlkconv BIG.vlk converts a long recording, and captures of
# the whole screen (what the display shows, not what the window holds) must show
# the window painted (not black) and its figures moving. Once on a quiet display
# without a window manager, once under openbox (when installed) beside heavy
# writes and CPU hogs that the test starts itself. Captures are kept in WORK_DIR.
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
# Usage: tests/ui/progress_on_screen.sh BIN_DIR WORK_DIR   (BIN_DIR holds vlkconv, vlkgen, vlk2csv)
set -euo pipefail
# shellcheck source=tests/support/virtual_display.sh
. "$(dirname "$0")/../support/virtual_display.sh"
bin=$(cd "${1:?usage: progress_on_screen.sh BIN_DIR WORK_DIR}" && pwd)
work=${2:?usage: progress_on_screen.sh BIN_DIR WORK_DIR}
# Each wait is bounded; the checks retry within these, so only a fault fails.
start_wait=10   # for Xvfb, a window to appear or to go
look_seconds=10 # for a painted window whose figures move

say() { echo "progress_on_screen: $*"; }
fail() {
  echo "progress_on_screen: FAILED: $*" >&2
  [ -s "$work/vlkconv.log" ] && sed 's/^/  vlkconv: /' "$work/vlkconv.log" >&2
  [ -s "$work/xvfb.log" ] && sed 's/^/  Xvfb: /' "$work/xvfb.log" >&2
  exit 1
}

require_screen_tools progress_on_screen
for program in vlkconv vlkgen vlk2csv; do
  [ -x "$bin/$program" ] || fail "$bin/$program is missing"
done

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

pids=()  # everything started here, ended by its id
app_pid=
xvfb_pid=
stop_pids() {
  local pid
  for pid in "$@"; do kill "$pid" 2>/dev/null || true; done
  for pid in "$@"; do wait "$pid" 2>/dev/null || true; done
}
cleanup() {
  stop_pids ${app_pid:+"$app_pid"} ${pids[@]+"${pids[@]}"} ${xvfb_pid:+"$xvfb_pid"}
  rm -f "$work"/ballast.*
}
trap cleanup EXIT

# Until COMMAND succeeds, at most start_wait seconds; false when it never does.
wait_until() {
  local deadline=$((SECONDS + start_wait))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# The shown windows titled vlkconv, one id a line.
dialog_windows() { xdotool search --onlyvisible --name '^vlkconv$' 2>/dev/null || true; }
window_count_is() { [ "$(dialog_windows | grep -c .)" -eq "$1" ]; }

# -noreset: the server would otherwise start afresh, refusing connections for
# a moment, each time its last client (a probe of xdotool) goes.
start_virtual_display 1024x768x24 "$work/xvfb.log" -noreset || fail "Xvfb did not start (see $work/xvfb.log)"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
wait_until xdotool getdisplaygeometry || fail "Xvfb did not start on $DISPLAY (see $work/xvfb.log)"

# A recording of 64 GiB of zero sweeps that takes no room (a sparse file): its
# conversion outlasts the looking on any machine, and Esc ends it.
"$bin/vlkgen" --sweeps 1 --bins 1024 "$work/one.vlk"
head -c 34 "$work/one.vlk" >"$work/big.vlk"
truncate -s 64G "$work/big.vlk"

# The share of the pixels of region WxH+X+Y of a capture that are not black (0..1).
lit_share() { convert "$1" -crop "$2" +repage -alpha off -fill white +opaque black -format '%[fx:mean]' info:; }
# The band of the progress window's figures (below the bar, above キャンセル) of region WxH+X+Y.
figures_band() {
  local w=${1%%x*} rest=${1#*x}
  local h=${rest%%+*} x=${rest#*+}
  local y=${x#*+}
  x=${x%%+*}
  echo "${w}x$((h * 21 / 100))+$x+$((y + h * 45 / 100))"
}
# Where window $1 is on the screen, as WxH+X+Y. xdotool misplaces a window a
# window manager has framed, so xwininfo answers where there is one.
window_region() {
  if [ -n "$window_manager" ]; then
    xwininfo -id "$1" | awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
                             /Width:/ { w = $NF } /Height:/ { h = $NF } END { printf "%dx%d+%d+%d\n", w, h, x, y }'
  else
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "${WIDTH}x$HEIGHT+$X+$Y"
  fi
}
is_lit() { awk -v share="$1" 'BEGIN { exit !(share >= 0.5) }'; }
# The top quarter of region WxH+X+Y (the heading 変換中…, which stands still), and of a
# grab of the window alone (WxH+0+0).
heading_band() {
  local w=${1%%x*} rest=${1#*x}
  local h=${rest%%+*} x=${rest#*+}
  local y=${x#*+}
  x=${x%%+*}
  echo "${w}x$((h / 4))+$x+$y"
}
# True when the screen shows what the window holds: its heading band in
# capture $1 at $2 and in the window's own grab $3 differ in under 5% of pixels.
screen_shows_window() {
  local band=$2 own=${2%%+*}+0+0 differing
  differing=$(compare -fuzz 10% -metric AE "$1[$band]" "$3[$own]" null: 2>&1 >/dev/null || true)
  local w=${own%%x*} rest=${own#*x}
  awk -v n="${differing%% *}" -v all="$((w * ${rest%%+*}))" 'BEGIN { exit !(n + 0 < all * 0.05) }'
}

# Converts big.vlk in the dialog and looks at the progress window; NAME names the captures.
look_at_a_run() {
  local name=$1
  "$bin/vlkconv" "$work/big.vlk" >"$work/vlkconv.log" 2>&1 &
  app_pid=$!
  wait_until window_count_is 1 || fail "$name: no window titled vlkconv appeared$(kill -0 "$app_pid" 2>/dev/null || echo " (vlkconv has ended)")$(kill -0 "$xvfb_pid" 2>/dev/null || echo " (Xvfb has ended)")"
  local main
  main=$(dialog_windows)
  # From 終了: the input field, its Browse, the output field (all of it
  # selected); /dev/null over the proposal; its Browse, VLK⇒CSV.
  xdotool windowfocus --sync "$main" key --delay 50 Tab Tab Tab ctrl+a
  xdotool type --delay 10 /dev/null
  xdotool key --delay 50 Tab Tab space
  # Its CSV passes a spreadsheet's sheet: the question comes first, and Return (はい) goes on.
  wait_until window_count_is 2 || fail "$name: the question before a large CSV did not appear"
  local question
  question=$(dialog_windows | grep -vx "$main" | head -1)
  xdotool windowfocus --sync "$question" key Return
  wait_until eval '! dialog_windows | grep -qx "$question"' || fail "$name: Return did not answer the question"
  wait_until window_count_is 2 || fail "$name: the progress window did not appear"
  local progress
  progress=$(dialog_windows | grep -vx "$main" | head -1)
  local region band heading
  region=$(window_region "$progress")
  band=$(figures_band "$region")
  heading=$(heading_band "$region")

  # Two whole-screen captures about a second apart: both lit, the first
  # showing what the window holds (a window never painted on the screen keeps
  # the pixels that were there before, which may be lit), and the figures
  # changed. Retried within look_seconds, as the first may come before the
  # window is mapped or between two refreshes.
  local deadline=$((SECONDS + look_seconds)) attempt=0 ok= first own second lit1 lit2 seen=
  while [ -z "$ok" ] && [ "$SECONDS" -lt "$deadline" ]; do
    attempt=$((attempt + 1))
    first=$work/$name-$attempt-a.png
    own=$work/$name-$attempt-window.png
    second=$work/$name-$attempt-b.png
    import -window root "$first"
    import -window "$progress" "$own"
    sleep 1
    import -window root "$second"
    lit1=$(lit_share "$first" "$region")
    lit2=$(lit_share "$second" "$region")
    seen="lit $lit1 then $lit2"
    if ! screen_shows_window "$first" "$heading" "$own"; then
      seen="$seen, the screen does not show what the window holds ($own)"
    elif is_lit "$lit1" && is_lit "$lit2"; then
      if compare -metric AE "$first[$band]" "$second[$band]" null: >/dev/null 2>&1; then
        seen="$seen, the figures did not change"
      else
        ok=1
      fi
    fi
    say "$name: capture $attempt of the window at $region: $seen"
  done
  [ -n "$ok" ] || fail "$name: the progress window at $region is not painted on the screen, or its figures stand still ($seen; see $first and $second)"

  xdotool windowfocus --sync "$progress" key Escape
  wait_until window_count_is 1 || fail "$name: Esc did not stop the run"
  xdotool windowfocus --sync "$main" key Escape
  wait_until eval '! kill -0 "$app_pid"' || fail "$name: Esc did not end vlkconv"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" -eq 0 ] || fail "$name: vlkconv ended with status $status"
  say "$name: painted and moving on the screen ($first, $second)"
}

window_manager=
look_at_a_run quiet

if start_window_manager "$work/openbox.log"; then
  window_manager=openbox
else
  say "$why: the loaded run is without a window manager"
fi
if [ -n "$wm_pid" ]; then pids+=("$wm_pid"); fi
# Heavy writes beside the dialog (where the disk has room for them): a second
# conversion into a file and a copy of zeros, about 3.5 GB in all; and a CPU
# hog per processor.
if [ "$(df -Pk "$work" | awk 'NR == 2 { print $4 }')" -gt $((8 * 1024 * 1024)) ]; then
  head -c 34 "$work/one.vlk" >"$work/ballast.vlk"
  truncate -s 300M "$work/ballast.vlk"  # about 1.5 GB of CSV
  "$bin/vlk2csv" -q "$work/ballast.vlk" -o "$work/ballast.csv" 2>/dev/null &
  pids+=($!)
  dd if=/dev/zero of="$work/ballast.bin" bs=1M count=2048 status=none &
  pids+=($!)
else
  say "less than 8 GB free beside $work: the loaded run has CPU hogs only"
fi
for _ in $(seq "$(nproc)"); do
  sh -c 'while :; do :; done' &
  pids+=($!)
done
sleep 1
look_at_a_run loaded
stop_pids "${pids[@]}"
pids=()
say "passed in $SECONDS s"
