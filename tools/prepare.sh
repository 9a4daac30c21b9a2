#!/usr/bin/env bash
# Makes a build folder ready for one make target: installs the Debian packages
# the target needs, then configures the folder when it is not configured as the
# target needs it. This table is the one place that says what each target
# builds and needs:
#
#   target       package groups (tools/install-deps.sh)   the folder has
#   build        build                                    what it has
#   run          build                                    the programs
#   bench        build readers bench                      the programs
#   check        build test workbooks readers             the programs and the tests
#   test         build test workbooks readers bench windows wine roots
#                                                         the programs and the tests
#   windows      build windows                            the Windows programs (x64)
#   windows-x86  build windows                            the Windows programs (x86)
#
# (make test's Windows tests configure build-win with its tests themselves:
# tools/test-windows.sh.)
#
# A folder is configured again when it has no build file (never configured, or
# a configure that failed or was cut off), when the target needs the tests and
# the folder has none, or when packages were installed just now (what CMake
# looked for and did not find is looked for again). A configure that fails or
# is interrupted removes its cache, so that no later target takes a half-made
# folder for a ready one.
# Usage: tools/prepare.sh TARGET BUILD_DIR [CMAKE_OPTION...]   (CMAKE_FLAGS and
# GENERATOR as the Makefile passes them; the options are used when configuring)
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: tools/prepare.sh TARGET BUILD_DIR [CMAKE_OPTION...]}
build=${2:?usage: tools/prepare.sh TARGET BUILD_DIR [CMAKE_OPTION...]}
shift 2
generator=${GENERATOR:-Ninja}

case "$target" in
  build|run)   groups=(build);         tests=keep ;;
  bench)       groups=(build readers bench); tests=keep ;;
  check)       groups=(build test workbooks readers); tests=ON ;;
  test)        groups=(build test workbooks readers bench windows wine roots); tests=ON ;;
  windows)     groups=(build windows); tests=keep; set -- --toolchain cmake/mingw-w64-x86_64.cmake "$@" ;;
  windows-x86) groups=(build windows); tests=keep; set -- --toolchain cmake/mingw-w64-i686.cmake "$@" ;;
  *) echo "prepare: unknown target '$target'" >&2; exit 2 ;;
esac

installed=$build/.packages-installed
rm -f "$installed"
VLK_INSTALLED_MARK=$installed tools/install-deps.sh "${groups[@]}"

case "$generator" in
  Ninja) build_file=$build/build.ninja ;;
  *) build_file=$build/Makefile ;;
esac
cache=$build/CMakeCache.txt
has_tests=$(sed -n 's/^VLK_BUILD_TESTS:BOOL=//p' "$cache" 2>/dev/null || true)

options=()
if [ ! -f "$cache" ] && [ "$tests" = keep ]; then
  # A fresh folder for the programs alone needs none of the test packages.
  options+=(-DVLK_BUILD_TESTS=OFF)
elif [ "$tests" = ON ] && [ "$has_tests" != ON ]; then
  options+=(-DVLK_BUILD_TESTS=ON)
fi
if [ -f "$build_file" ] && [ ${#options[@]} -eq 0 ] && [ ! -f "$installed" ]; then
  exit 0
fi
rm -f "$installed"

# shellcheck disable=SC2086  # CMAKE_FLAGS is a list of options
cmake_command=(cmake -S . -B "$build" -G "$generator" "$@" "${options[@]}" ${CMAKE_FLAGS:-})
trap 'rm -f "$cache" "$build_file"; exit 130' INT TERM HUP
if ! "${cmake_command[@]}"; then
  rm -f "$cache" "$build_file"
  echo "prepare: configuring $build failed (above); the next make configures it again" >&2
  exit 1
fi
