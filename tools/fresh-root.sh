#!/usr/bin/env bash
# Tries the README's commands as a new user would, on a fresh Debian 12: a
# minimal root (debootstrap --variant=minbase, with only make and sudo added),
# this checkout's commit cloned into it, then each make target given, in order,
# with no display and no LANG. After `run` it checks that the sample recording
# was converted. Needs root (debootstrap, chroot) and the network to the mirror.
# Usage: tools/fresh-root.sh [--user] [--preinstalled] [--keep] TARGET...
#   --user          run the targets as a user with sudo, not as root
#   --preinstalled  start from a Debian with a compiler, CMake and GoogleTest
#   --keep          keep the root afterwards (in build-fresh-root/, or FRESH_ROOT)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
# shellcheck source=tools/debian-root.sh
. tools/debian-root.sh

as_user=
include=make,sudo
keep=
while [ $# -gt 0 ]; do
  case "$1" in
    --user) as_user=yes ;;
    --preinstalled) include+=,g++,cmake,libgtest-dev ;;
    --keep) keep=yes ;;
    -*) echo "fresh-root: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
[ $# -gt 0 ] || { echo "usage: tools/fresh-root.sh [--user] [--preinstalled] [--keep] TARGET..." >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "fresh-root: needs root (debootstrap and chroot)" >&2; exit 1; }
tools/install-deps.sh roots

root=${FRESH_ROOT:-$repo/build-fresh-root}
rm -rf "$root"
mkdir -p "$root"
cleanup() { [ -n "$keep" ] || rm -rf "$root"; }
trap cleanup EXIT

start=$SECONDS
echo "fresh-root: making a minimal Debian 12 with $include"
make_debian_root "$root/fs" "$root/debootstrap.log" "$include"
echo "fresh-root: root made in $((SECONDS - start)) s"

if [ -n "$as_user" ]; then
  in_debian_root "$root/fs" 'useradd --create-home --shell /bin/bash user &&
    echo "user ALL=(ALL) NOPASSWD: ALL" >/etc/sudoers.d/user && chmod 440 /etc/sudoers.d/user'
  home=/home/user
else
  home=/root
fi
# Copies, not hard links of this checkout's objects: the clone is given to the user.
git clone -q --no-hardlinks "$repo" "$root/fs$home/vlkconv"
[ -z "$as_user" ] || in_debian_root "$root/fs" "chown -R user:user $home/vlkconv"

for target in "$@"; do
  step=$SECONDS
  echo "fresh-root: make $target${as_user:+ (as a user with sudo)}"
  command="cd $home/vlkconv && make $target"
  [ -z "$as_user" ] || command="su --login user --command 'cd $home/vlkconv && make $target'"
  if ! in_debian_root "$root/fs" "$command" 2>&1 | tee "$root/make-$target.log"; then
    echo "fresh-root: FAILED: make $target (log: $root/make-$target.log)" >&2
    keep=yes
    exit 1
  fi
  echo "fresh-root: make $target took $((SECONDS - step)) s"
  if [ "$target" = run ]; then
    csv=$root/fs$home/vlkconv/build/demo/sample.csv
    grep -q 'no display' "$root/make-run.log" ||
      { echo "fresh-root: FAILED: make run did not say that there is no display" >&2; keep=yes; exit 1; }
    # vlkgen --bins 16 --sweeps 50: a heading and 50 lines of seconds,
    # microseconds and 16 amplitudes.
    lines=$(wc -l <"$csv" 2>/dev/null || echo 0)
    fields=$(awk -F, 'NR == 2 { print NF }' "$csv" 2>/dev/null || echo 0)
    if [ "$lines" -ne 51 ] || [ "$fields" -ne 18 ]; then
      echo "fresh-root: FAILED: the sample's CSV has $lines lines of $fields fields, not 51 of 18 ($csv)" >&2
      keep=yes
      exit 1
    fi
    echo "fresh-root: the sample recording was converted: $lines lines of $fields fields"
  fi
done
echo "fresh-root: passed in $((SECONDS - start)) s"
