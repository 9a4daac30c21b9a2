#!/usr/bin/env bash
# Installs the Debian packages the project needs, and only those that are missing.
# Usage: tools/install-deps.sh [build|test|run|bench|windows|all]...   (default: all)
set -euo pipefail

# go-md2man makes the man pages from docs/ at build time.
build=(g++ make cmake ninja-build pkg-config libcli11-dev zlib1g-dev go-md2man)
ui=(qt6-base-dev qt6-qpa-plugins fonts-ipafont-gothic qt6-translations-l10n)
test=(libgtest-dev libgmock-dev clang libclang-rt-14-dev desktop-file-utils libstb-dev fonts-dejavu-core shared-mime-info libxml2-utils
      man-db groff-base xvfb xdotool imagemagick openbox x11-utils python3-openpyxl)
bench=(libbenchmark-dev time libxlsxwriter-dev)
# The Windows cross builds, 64-bit and 32-bit (with the host compiler for the tools it runs,
# and GoogleTest from its Debian sources), makensis for the setups, Wine to test them, and a
# virtual display, keyboard driver, screenshots and the dialog's Japanese font for the
# dialog's test.
windows=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix nsis libz-mingw-w64-dev libstb-dev g++ cmake
         ninja-build libcli11-dev googletest wine wine64 xvfb xdotool imagemagick fonts-ipafont-gothic)

want=()
for group in "${@:-all}"; do
  case "$group" in
    build) want+=("${build[@]}" "${ui[@]}") ;;
    run)   want+=("${build[@]}" "${ui[@]}") ;;
    test)  want+=("${build[@]}" "${ui[@]}" "${test[@]}" "${bench[@]}" "${windows[@]}") ;;
    bench) want+=("${build[@]}" "${ui[@]}" "${bench[@]}") ;;
    windows) want+=("${windows[@]}") ;;
    all)   want+=("${build[@]}" "${ui[@]}" "${test[@]}" "${bench[@]}" "${windows[@]}") ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Deduplicate, keep order.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
echo "install-deps: installing ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${missing[@]}"
