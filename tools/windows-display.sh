# What the tests of the Windows programs with windows share (sourced by
# tools/test-windows-dialog.sh and tools/test-windows-viewer.sh): a virtual X
# display of their own, Wine on it in the build's prefix with the Japanese
# fonts, waits bounded generously, windows found by title, keys sent to them.
# The sourcing script sets `tag` (its name in messages), `build` (the build
# folder), `out` (a fresh folder for its files) and `app_log` (the program's
# output, shown when a check fails), and keeps the program's id in `app_pid`;
# it may set `wine_prefix` (a prefix other than the build's) and `screen_dpi`
# (the screen's DPI, 96 unless set).

# shellcheck source=tests/support/virtual_display.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tests/support/virtual_display.sh"

# Every wait is bounded this generously, so only a hang fails it; nothing is timed.
wait_seconds=${VLK_DIALOG_WAIT:-120}

say() { echo "$tag: $*"; }
fail() {
  echo "$tag: FAILED: $*" >&2
  if [ -s "$app_log" ]; then sed "s/^/  $(basename "$app_log" .log): /" "$app_log" >&2; fi
  exit 1
}

app_pid=
xvfb_pid=
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill "$app_pid" 2>/dev/null || true; fi
  wineserver -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}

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

# A path of this machine as Wine's drive Z: shows it.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Checks the tools, starts Xvfb on a free display (DISPLAY is set) and Wine's
# server for it in the prefix of the build, made first if need be.
start_display_and_wine() {
  local tool
  for tool in Xvfb xdotool import wine wineserver iconv; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (tools/install-deps.sh windows installs it)"
  done
  # No Mono or Gecko; no menus or file types of the desktop around Wine (winemenubuilder).
  export WINEPREFIX=${wine_prefix:-$build/wine} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  trap cleanup EXIT

  start_virtual_display 1024x768x24 "$out/xvfb.log" || fail "Xvfb did not start (see $out/xvfb.log)"
  wait_until xdotool getdisplaygeometry || fail "Xvfb did not start on $DISPLAY (see $out/xvfb.log)"
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb on $DISPLAY ended at once (see $out/xvfb.log)"

  local start=$SECONDS
  # The prefix's server may have been started without a display (the test
  # suites); the programs need one that knows this display.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    say "initialising the Wine prefix $WINEPREFIX"
    wineboot -i >"$out/wineboot.log" 2>&1
    wineserver -w
  fi
  # The dialog font and its relatives as the IPA fonts, which are installed;
  # Wine draws the title bars itself, as there is no window manager; the
  # screen's DPI (LogPixels) when not 96. regedit keeps the full-width names,
  # which "wine reg add" mangles.
  local dpi=${screen_dpi:-96} dpi_value=()
  [ "$dpi" -eq 96 ] || dpi_value=('[HKEY_CURRENT_USER\Control Panel\Desktop]' "\"LogPixels\"=dword:$(printf '%08x' "$dpi")" '')
  if ! grep -q '^"MS UI Gothic"="IPAPGothic"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    {
      printf '\xff\xfe'
      printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
        '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
        '"ＭＳ Ｐゴシック"="IPAPGothic"' '"ＭＳ ゴシック"="IPAGothic"' '"MS UI Gothic"="IPAPGothic"' '' \
        '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"Decorated"="N"' '' "${dpi_value[@]}" | iconv -f UTF-8 -t UTF-16LE
    } >"$out/wine-fonts.reg"
    wine regedit /S "Z:${out//\//\\}\\wine-fonts.reg" >>"$out/wineboot.log" 2>&1
    wineserver -w
    grep -q '^"MS UI Gothic"="IPAPGothic"' "$WINEPREFIX/user.reg" || fail "the font replacements did not reach $WINEPREFIX/user.reg"
  fi
  say "Wine and the display ready in $((SECONDS - start)) s"
}
