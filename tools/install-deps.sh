#!/usr/bin/env bash
# Installs the Debian packages the project needs, and only those that are missing.
# Each package is named once, in the group that first needs it; which groups
# each make target needs is said in tools/prepare.sh.
# Usage: tools/install-deps.sh GROUP...   (build, test, workbooks, readers, bench, windows, wine, roots, all)
# VLK_INSTALLED_MARK names a file touched when something was installed.
set -euo pipefail

# The programs, the dialog and the viewer (Qt 6 with the Japanese font and Qt's own
# Japanese texts), and their man pages (go-md2man).
build=(g++ make cmake ninja-build pkg-config libcli11-dev zlib1g-dev go-md2man
       qt6-base-dev qt6-qpa-plugins fonts-ipafont-gothic qt6-translations-l10n)
# The Linux tests: GoogleTest, clang for the fuzzer and its sanitizer runtime, the
# checkers of the desktop entry, the MIME type and the man pages, a PNG decoder, and
# a virtual display with a window manager, a keyboard driver and screenshots.
test=(libgtest-dev libgmock-dev clang libclang-rt-14-dev desktop-file-utils libstb-dev
      fonts-dejavu-core shared-mime-info libxml2-utils man-db groff-base
      xvfb xdotool imagemagick openbox x11-utils)
# The clients that read the workbooks back: openpyxl and LibreOffice Calc.
workbooks=(python3-openpyxl libreoffice-calc-nogui)
# The languages of the readers (python/, R/, matlab/), for their tests and their
# benchmarks: Python with numpy, pandas and xarray, R and Octave.
readers=(python3-numpy python3-pandas python3-xarray python3-setuptools python3-pip r-base-core octave)
# Google Benchmark, peak memory, and libxlsxwriter as the workbook's peer.
bench=(libbenchmark-dev time libxlsxwriter-dev)
# The Windows programs, cross-built for 64-bit and 32-bit Windows, and makensis for
# the setups.
windows=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix nsis libz-mingw-w64-dev)
# Their tests under the machine's own (64-bit) Wine, with GoogleTest's sources.
wine=(googletest wine wine64)
# Debian roots of the tests' own: the 32-bit Windows programs run in one, the
# README's commands are tried in another (tools/debian-root.sh).
roots=(debootstrap)

want=()
for group in "$@"; do
  case "$group" in
    build|test|workbooks|readers|bench|windows|wine|roots) declare -n list=$group; want+=("${list[@]}"); unset -n list ;;
    all) want+=("${build[@]}" "${test[@]}" "${workbooks[@]}" "${readers[@]}" "${bench[@]}" "${windows[@]}" "${wine[@]}" "${roots[@]}") ;;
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
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
command_line="apt-get update && apt-get install -y ${missing[*]}"

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: these Debian packages are missing: ${missing[*]}" >&2
    echo "install-deps: sudo is not installed; run as root: $command_line" >&2
    exit 1
  fi
  # sudo clears the environment, so the frontend goes through env.
  as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
# Another apt (a fresh machine's automatic upgrades) is waited for, up to ten minutes.
# An installation cut off earlier leaves dpkg half done, and apt refuses to go on until it is finished.
if [ -n "$(dpkg --audit 2>/dev/null)" ]; then
  "${as_root[@]}" dpkg --configure -a || true
fi
if ! "${as_root[@]}" apt-get update -qq ||
   ! "${as_root[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=600 "${missing[@]}"; then
  echo "install-deps: could not install ${missing[*]}; run as root: $command_line" >&2
  exit 1
fi
if [ -n "${VLK_INSTALLED_MARK:-}" ]; then
  mkdir -p "$(dirname "$VLK_INSTALLED_MARK")" && touch "$VLK_INSTALLED_MARK"
fi
