#!/usr/bin/env bash
# Cross-builds the Windows programs and every test suite with MinGW-w64, and
# runs them under Wine in a fresh prefix of the build's own: the suites of the
# conversion, the file layer, the application layer, vlk2csv, vlkgen and the
# reliability checks, and the comparison of the Linux and the Windows programs
# byte for byte, the dialog vlkconv.exe and the viewer vlkview.exe on a
# virtual display (tools/test-windows-dialog.sh, tools/test-windows-viewer.sh),
# and the setup, its file type and its uninstaller in a prefix of their own
# (tools/test-windows-setup.sh). As root (as in CI) a small full tmpfs is lent
# to Wine as drive X:, so that a full disk is met for real.
# Usage: tools/test-windows.sh [BUILD_DIR]     (default build-win)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
jobs=${JOBS:-2}

for tool in x86_64-w64-mingw32-g++-posix wine makensis; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "test-windows: $tool is missing (tools/install-deps.sh windows installs it)" >&2
    exit 1
  fi
done

# shellcheck disable=SC2086  # CMAKE_FLAGS is a list of options
cmake -S . -B "$build" -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVLK_BUILD_TESTS=ON ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$build" -j "$jobs"
cmake --build "$build" -j "$jobs" --target windows-dist

build=$(cd "$build" && pwd)
# Wine maps file names and console texts through the locale: without a UTF-8
# one (no LANG, as in a container, or C) the Japanese names turn into '?'.
export LC_ALL=C.UTF-8
export WINEPREFIX=$build/wine WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "test-windows: initialising the Wine prefix $WINEPREFIX"
  start=$(date +%s)
  wineboot -i >"$build/wineboot.log" 2>&1
  wineserver -w
  echo "test-windows: Wine prefix ready in $(( $(date +%s) - start )) s"
fi

full=$build/full-disk
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -f "$WINEPREFIX/dosdevices/x:"
  if mountpoint -q "$full" 2>/dev/null; then umount "$full" || true; fi
}
trap cleanup EXIT
# One server for the many short Wine processes, not one each; the first
# program after its start waits for Wine's own services, so start one now.
wineserver -p 2>/dev/null || true  # (one may already be running)
"$build/wine-run" "$build/bin/vlk2csv.exe" --version >/dev/null

mkdir -p "$full"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=256k tmpfs "$full" 2>/dev/null; then
  # Filled to the last byte: every write there fails with "disk full".
  dd if=/dev/zero of="$full/filler" bs=4k status=none 2>/dev/null || true
  ln -sfn "$full" "$WINEPREFIX/dosdevices/x:"
  export VLK_FULL_DRIVE=X
else
  echo "test-windows: no full disk for Wine (mounting a tmpfs needs root); those checks are skipped"
fi

start=$(date +%s)
# Now and then Wine fails to start a program at all (the test ends in 0.01 s
# with no output, and passes when run again): a test fails only if it fails
# twice. CTest still names every first failure in its log.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --repeat until-pass:2
echo "test-windows: the Windows tests took $(( $(date +%s) - start )) s under Wine"

# The dialog and the viewer, driven by keyboard on a virtual display of their own.
tools/test-windows-dialog.sh "$build"
tools/test-windows-viewer.sh "$build"

# The setup: installed, used through its file type, uninstalled.
start=$(date +%s)
tools/test-windows-setup.sh "$build"
echo "test-windows: the setup's test took $(( $(date +%s) - start )) s"
