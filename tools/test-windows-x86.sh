#!/usr/bin/env bash
# Runs the 32-bit Windows programs of BUILD_DIR for real. This machine's Wine is
# 64-bit only (given an x86 program it prints nothing and exits 0) and adding
# wine32 here would add the i386 architecture to the machine itself, so they run
# in a Debian 12 root of their own with Wine's 32-bit half (made once and kept in
# BUILD_DIR/wine32-root), entered for each Wine command in a mount namespace of
# its own, as the calling user, with this checkout and /tmp at the same paths.
# In a 32-bit prefix (32-bit Windows) and under WoW64 in a 64-bit one:
# vlk2csv.exe, vlk2png.exe and vlkgen.exe against the Linux programs on the
# recordings and refusals of the x64 tests, byte for byte (judged by their
# outputs, never by Wine's status). In the 32-bit prefix: vlkconv.exe and
# vlkview.exe show their windows and end with status 0, and the setup installs
# silently, its vlk2csv.exe converts as the Linux one does, and the uninstaller
# removes it. Needs root or sudo (debootstrap, chroot).
# Usage: tools/test-windows-x86.sh [BUILD_DIR]   (default build-win-x86; LINUX_BIN
# default build/bin, the Linux programs to compare with)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build=$(cd "${1:-build-win-x86}" && pwd)
linux_bin=$(cd "${LINUX_BIN:-build/bin}" && pwd)
tag=test-windows-x86
out=$build/x86-smoke
app_log=$out/programs.log
# shellcheck source=tools/debian-root.sh
. tools/debian-root.sh

for program in vlkgen vlk2csv vlk2png; do
  [ -x "$linux_bin/$program" ] || { echo "$tag: $linux_bin/$program is missing: run make first" >&2; exit 1; }
  [ -f "$build/bin/$program.exe" ] || { echo "$tag: $build/bin/$program.exe is missing: run make windows-x86 first" >&2; exit 1; }
done
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "$tag: needs root or sudo (debootstrap, chroot)" >&2; exit 1; }
  as_root=(sudo)
fi
export LC_ALL=C.UTF-8

# The root, made again when its package list changes.
root=$build/wine32-root
packages="wine wine32 wine64 fonts-wine fonts-ipafont-gothic"
if [ "$(cat "$root/.vlk-packages" 2>/dev/null)" != "$packages" ]; then
  start=$SECONDS
  echo "$tag: making a Debian 12 root with Wine's 32-bit half in $root"
  "${as_root[@]}" rm -rf "$root"
  # shellcheck disable=SC2016  # expanded inside the root's shell
  "${as_root[@]}" bash -c '. tools/debian-root.sh && make_debian_root "$1" "$1.log" &&
    in_debian_root "$1" "dpkg --add-architecture i386 && apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $2 >/dev/null" &&
    echo "$2" >"$1/.vlk-packages"' make-root "$root" "$packages" ||
    { echo "$tag: could not make the root (log: $root.log)" >&2; exit 1; }
  echo "$tag: root made in $((SECONDS - start)) s"
fi

# wine, wineserver and wineboot of the root, as commands of this machine.
wrappers=$build/wine32-bin
mkdir -p "$wrappers"
for command in wine wineserver wineboot; do
  printf '#!/bin/sh\nexec "%s/tools/wine32-enter.sh" "%s" "%s" %s "$@"\n' "$repo" "$root" "$repo" "$command" \
    >"$wrappers/$command"
  chmod +x "$wrappers/$command"
done
export PATH=$wrappers:$PATH
export HOME=$out/home WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

rm -rf "$out"
mkdir -p "$HOME"
failures=0
fail_step() { echo "$tag: FAILED: $*" >&2; failures=$((failures + 1)); }

# A fresh prefix of each kind, and what the x64 tests compare for each.
for kind in win32 wow64; do
  prefix=$build/wine-$kind
  rm -rf "$prefix"
  start=$SECONDS
  if [ "$kind" = win32 ]; then arch=win32; else arch=win64; fi
  WINEPREFIX=$prefix WINEARCH=$arch wineboot -i >"$out/wineboot-$kind.log" 2>&1 || true
  WINEPREFIX=$prefix wineserver -w || true
  [ -f "$prefix/system.reg" ] || { fail_step "no $kind prefix was made (see $out/wineboot-$kind.log)"; continue; }
  printf '#!/bin/sh\nWINEPREFIX="%s" exec wine "$@"\n' "$prefix" >"$wrappers/run-$kind"
  chmod +x "$wrappers/run-$kind"
  if bash tests/cli/same_as_linux.sh "$linux_bin" "$build/bin" "$wrappers/run-$kind" "$out/same-$kind" \
      >"$out/same-$kind.log" 2>&1; then
    echo "$tag: $kind: $(tail -n 1 "$out/same-$kind.log") ($((SECONDS - start)) s)"
  else
    grep FAILED "$out/same-$kind.log" | head -n 10 >&2 || true
    fail_step "$kind: the x86 programs differ from the Linux ones (log: $out/same-$kind.log)"
  fi
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
done

# The windows and the setup, in the 32-bit prefix, on a display of their own with
# the dialog's Japanese fonts, as the x64 window tests have them.
if [ ! -f "$build/wine-win32/system.reg" ]; then
  fail_step "no 32-bit prefix: the windows and the setup are not tried"
  echo "$tag: $failures failure(s)" >&2
  exit 1
fi
wine_prefix=$build/wine-win32
# shellcheck source=tools/windows-display.sh
. tools/windows-display.sh
start_display_and_wine
ended() { ! kill -0 "$app_pid" 2>/dev/null; }

# Starts PROGRAM.exe with ARGS, waits for its window TITLE, presses KEYS in it
# and checks that it ends with status 0.  Usage: window_smoke TITLE KEYS PROGRAM ARGS...
window_smoke() {
  local title=$1 keys=$2 program=$3 status=0 window
  shift 3
  wine "$build/bin/$program.exe" "$@" >>"$app_log" 2>&1 &
  app_pid=$!
  if ! wait_until window_count_is "$title" 1; then
    fail_step "$program.exe showed no window titled '$title'"
    kill "$app_pid" 2>/dev/null || true
    app_pid=
    return
  fi
  import -window root "$out/$program.png" 2>/dev/null || true
  window=$(windows_named "$title" | head -n 1)
  # shellcheck disable=SC2086  # KEYS is a list of keys
  keys_to "$window" $keys
  wait_until ended || { fail_step "$program.exe did not end after $keys"; kill "$app_pid" 2>/dev/null || true; }
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" -eq 0 ] || { fail_step "$program.exe ended with status $status"; return; }
  echo "$tag: $program.exe showed '$title' and ended with status 0 after $keys"
}

"$linux_bin/vlkgen" --bins 256 --sweeps 200 "$out/smoke.vlk" >/dev/null
window_smoke vlkconv Escape vlkconv
window_smoke "vlkview - smoke.vlk" ctrl+q vlkview "Z:${out//\//\\}\\smoke.vlk"

dist=$(sed -n 's/^VLK_DIST_DIR:PATH=//p' "$build/CMakeCache.txt")
setup=$dist/vlkconv-setup-x86.exe
status=0
wine "$setup" /S /CurrentUser >>"$app_log" 2>&1 || status=$?
wineserver -w || true
folder=$(find "$WINEPREFIX/drive_c/users" -path '*/Programs/vlkconv' -type d 2>/dev/null | head -n 1)
if [ "$status" -ne 0 ] || [ -z "$folder" ] || [ ! -f "$folder/uninstall.exe" ]; then
  fail_step "the x86 setup did not install (status $status, folder '${folder:-none}')"
else
  "$linux_bin/vlk2csv" -q "$out/smoke.vlk" -o "$out/expected.csv"
  (cd "$out" && wine "$folder/vlk2csv.exe" -q smoke.vlk -o installed.csv >>"$app_log" 2>&1) || true
  cmp -s "$out/expected.csv" "$out/installed.csv" ||
    fail_step "the installed vlk2csv.exe did not write the Linux vlk2csv's CSV"
  status=0
  wine "$folder/uninstall.exe" /S >>"$app_log" 2>&1 || status=$?
  wineserver -w || true
  if [ "$status" -ne 0 ] || [ -e "$folder/vlk2csv.exe" ] || [ -e "$folder/uninstall.exe" ]; then
    fail_step "the x86 uninstaller left the programs (status $status)"
  else
    echo "$tag: the x86 setup installed silently, its vlk2csv.exe converted as on Linux, the uninstaller removed it"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "$tag: $failures failure(s)" >&2
  exit 1
fi
echo "$tag: the 32-bit programs ran under 32-bit Wine and WoW64 as on Linux"
