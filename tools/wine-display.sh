# The parts of the Wine tests that drive Windows programs on a virtual display
# (sourced by tools/test-windows-dialog.sh and tools/test-windows-setup.sh).
# The sourcing script defines fail MESSAGE and wait_seconds, and kills
# $xvfb_pid when it ends.

# until COMMAND succeeds, at most wait_seconds; false when it never does.
wait_until() {
  local deadline=$((SECONDS + wait_seconds))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# The shown top-level windows titled exactly $1, one id a line.
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; }
window_count_is() { [ "$(windows_named "$1" | grep -c .)" -eq "$2" ]; }
window_count_above() { [ "$(windows_named "$1" | grep -c .)" -gt "$2" ]; }

# Focuses window $1 and presses the keys that follow.
keys_to() {
  local window=$1
  shift
  xdotool windowfocus --sync "$window" key --delay 50 "$@"
}

# The Windows path of a Linux path, through Wine's drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Starts Xvfb on the first free display number (its log in $1) and exports DISPLAY; sets xvfb_pid.
start_display() {
  local n display=
  for n in $(seq 90 199); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      display=$n
      break
    fi
  done
  [ -n "$display" ] || fail "no free X display number in 90..199"
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$1" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$display"
  wait_until xdotool getdisplaygeometry || fail "Xvfb did not start on :$display (see $1)"
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb on :$display ended at once (see $1)"
}

# Sets up the prefix $WINEPREFIX for the screen tests, once: the dialog font
# and its relatives as the IPA fonts, which are installed; Wine draws the title
# bars itself, as there is no window manager; the screen's DPI is $2 (96 unless
# given). regedit keeps the full-width names, which "wine reg add" mangles.
# The .reg file and regedit's output go into the folder $1.
set_up_wine_screen() {
  local dpi=${2:-96}
  if grep -q '^"MS UI Gothic"="IPAPGothic"' "$WINEPREFIX/user.reg" 2>/dev/null &&
     { [ "$dpi" -eq 96 ] || grep -q "^\"LogPixels\"=dword:$(printf '%08x' "$dpi")" "$WINEPREFIX/user.reg"; }; then
    return 0
  fi
  local settings=('Windows Registry Editor Version 5.00' ''
    '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]'
    '"ＭＳ Ｐゴシック"="IPAPGothic"' '"ＭＳ ゴシック"="IPAGothic"' '"MS UI Gothic"="IPAPGothic"' ''
    '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"Decorated"="N"' '')
  if [ "$dpi" -ne 96 ]; then
    settings+=('[HKEY_CURRENT_USER\Control Panel\Desktop]' "\"LogPixels\"=dword:$(printf '%08x' "$dpi")" '')
  fi
  { printf '\xff\xfe'; printf '%s\r\n' "${settings[@]}" | iconv -f UTF-8 -t UTF-16LE; } >"$1/wine-screen.reg"
  wine regedit /S "$(windows_path "$1/wine-screen.reg")" >>"$1/wineboot.log" 2>&1
  wineserver -w
  grep -q '^"MS UI Gothic"="IPAPGothic"' "$WINEPREFIX/user.reg" ||
    fail "the font replacements did not reach $WINEPREFIX/user.reg"
}
