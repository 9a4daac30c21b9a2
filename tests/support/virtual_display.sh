# A virtual X display of a test's own (sourced by the scripts that look at
# windows). Xvfb picks a free display number itself (-displayfd) and says it
# once it takes connections, so tests started side by side never race for one.

# Exits 77 (a skip to CTest) unless the tools that drive and capture the
# screen are here. Usage: require_screen_tools TEST_NAME
require_screen_tools() {
  local tool
  for tool in Xvfb xdotool import convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$1: skipped: $tool is missing (Debian packages xvfb, xdotool, imagemagick)"
      exit 77
    fi
  done
}

# Starts Xvfb with a screen of GEOMETRY (WxHxDEPTH) and its messages in LOG;
# sets DISPLAY and xvfb_pid. False when it does not start within 60 s.
# Usage: start_virtual_display GEOMETRY LOG [XVFB_OPTION...]
start_virtual_display() {
  local geometry=$1 log=$2 number_file deadline
  shift 2
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp "$@" 3>"$number_file" >"$log" 2>&1 &
  xvfb_pid=$!
  deadline=$((SECONDS + 60))
  until grep -q '^[0-9]' "$number_file"; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      rm -f "$number_file"
      return 1
    fi
    sleep 0.1
  done
  DISPLAY=":$(head -n 1 "$number_file")"
  export DISPLAY
  rm -f "$number_file"
}

# Starts openbox on DISPLAY with its messages in LOG and waits until it has
# taken the screen (its own window stands on the root): a window mapped while
# it starts may be taken over half way and never show. Sets wm_pid. False,
# saying why in $why, when openbox or xwininfo is missing or it does not show
# up within 60 s.  Usage: start_window_manager LOG
start_window_manager() {
  local log=$1 deadline
  wm_pid=
  if ! command -v openbox >/dev/null 2>&1 || ! command -v xwininfo >/dev/null 2>&1; then
    why="openbox or xwininfo is missing (Debian packages openbox, x11-utils)"
    return 1
  fi
  openbox --sm-disable >"$log" 2>&1 &
  wm_pid=$!
  deadline=$((SECONDS + 60))
  until xwininfo -root -children 2>/dev/null | grep -q '"Openbox"'; do
    if ! kill -0 "$wm_pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      why="openbox did not show up within 60 s (see $log)"
      return 1
    fi
    sleep 0.1
  done
}
