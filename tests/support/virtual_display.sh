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

# Starts openbox on DISPLAY with its messages in LOG and waits until it manages
# windows: a probe window (xmessage) must be framed by openbox (its
# _NET_FRAME_EXTENTS set). Openbox's own window on the root comes earlier than
# that, and a window mapped in between can stay unmapped and unmanaged, so a
# probe not framed within 2 s is closed and another one mapped. Sets wm_pid.
# False, saying why in $why, when openbox, xmessage, xprop or xwininfo is
# missing or openbox manages no probe within 60 s.  Usage: start_window_manager LOG
start_window_manager() {
  local log=$1 deadline probe_deadline probe_pid= probe_name tool managed=
  wm_pid=
  for tool in openbox xmessage xprop xwininfo; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      why="$tool is missing (Debian packages openbox, x11-utils)"
      return 1
    fi
  done
  openbox --sm-disable >"$log" 2>&1 &
  wm_pid=$!
  probe_name=vlk-wm-probe-$$
  deadline=$((SECONDS + 60))
  while [ -z "$managed" ] && kill -0 "$wm_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    if xwininfo -root -children 2>/dev/null | grep -q '"Openbox"'; then
      xmessage -name "$probe_name" -title "$probe_name" probe >/dev/null 2>&1 &
      probe_pid=$!
      probe_deadline=$((SECONDS + 2))
      while [ "$SECONDS" -lt "$probe_deadline" ]; do
        if xprop -name "$probe_name" _NET_FRAME_EXTENTS 2>/dev/null | grep -q ' = '; then
          managed=yes
          break
        fi
        sleep 0.1
      done
      kill "$probe_pid" 2>/dev/null || true
      wait "$probe_pid" 2>/dev/null || true
      # The next probe, or the test's first window, comes once this one is gone.
      while xwininfo -name "$probe_name" >/dev/null 2>&1 && [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.05
      done
    else
      sleep 0.1
    fi
  done
  if [ -z "$managed" ]; then
    why="openbox did not manage a window within 60 s (see $log)"
    return 1
  fi
}
